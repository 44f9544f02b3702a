// The map controls of the game view. KDUICCommandUnits turns a right-button
// gesture into an order: a plain click goes to the mouse-click action; a
// drag that leaves a small circle round the press point chooses the units'
// facing (an arrow turns with the cursor); a drag with modifier bit 1 draws
// a box whose hostile units are attacked. KDUICSelectUnits turns a
// left-button gesture into a selection: a click, a box of at least 10
// pixels, or a double click on an own selected unit (all of its type in
// view).
//
// Interface thread: the gestures run in the form's mouse handling while the
// control holds the mouse; CopyDrawState is the per-frame copy for drawing
// and CopyData hands the box outline to the interface layer. Pixels of the
// game window throughout; ground points in tile units.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"

class GEModel;
class GETexture;
class KDAMouseClick;
class KDALasso;
class KDUnit;

/// UI-database control types of the two map controls.
inline constexpr uint32_t kkduiSelectUnitsControl = 1007;
inline constexpr uint32_t kkduiCommandUnitsControl = 1008;
/// The smallest drag, pixels, that makes a box.
inline constexpr float kkduiBoxThreshold = 10.0f;

/// The box outline of both controls: eight one-pixel lines, the first four
/// (black shadow) only when the box has width and height.
struct KDBoxLines {
  struct Line {
    GE2DPoint mStart;
    GE2DPoint mEnd;
    bool mWhite = false;
  };
  std::array<Line, 8> mLines{};
  uint32_t mCount = 0;
  /// Lays the outline of inBox out.
  void Build(const GERectangle& inBox);
  /// The lines as thin rectangles of the interface layer.
  void Append(UIDrawList& outItems) const;
};

/// Whether units of a class kind can be given a facing.
bool KDIsFacingKind(int32_t inKind);
/// The game view's rectangle, pixels.
GERectangle KDGetGameViewRectangle();
/// The point clamped to the game view (the bottom one pixel inside) and
/// rounded as floor(v + 0.5).
GE2DPoint KDClampToGameView(const GE2DPoint& inPoint);
GE2DPoint KDRoundPoint(const GE2DPoint& inPoint);
GERectangle KDSpanRectangle(const GE2DPoint& inA, const GE2DPoint& inB);

/// Shared by the two map controls: the modifier word, the capture flag and
/// the box state.
class KDUIMapControl : public UIControl {
 public:
  KDUIMapControl(UIForm* inForm, uint32_t inID, uint32_t inType, KDAMouseClick* inClick, KDALasso* inLasso);
  ~KDUIMapControl() override;

  bool GetHasMouseCapture() const { return mHasCapture; }
  bool IsBoxActive() const { return mBoxActive; }
  bool IsBoxDrawn() const { return mDrawBox; }
  const GERectangle& GetBoxRectangle() const { return mBoxRectangle; }
  /// The box lines (graphics thread, manager lock held).
  void CopyData(UIDrawList& outItems) const override;

 protected:
  /// The keyboard's modifier word (bit 0 and bit 1 are read).
  virtual uint32_t ReadModifiers() const;
  /// Moves the box's corner to the cursor; true when the box changed or
  /// just became active.
  bool MoveBoxCorner(const GE2DPoint& inPoint);
  /// The per-frame copy of the box: drawn while the mouse is held and
  /// inKeep, removed once it is not.
  void CopyBox(bool inKeep, bool inDraw);
  void Capture(const GE2DPoint& inPoint);
  void ReleaseCapture();
  /// Tells the frame whether this control's box is being dragged (inSource:
  /// KDRenderObject's drag source); a control that goes away mid-drag
  /// takes its box back.
  void PublishDragBox(uint32_t inSource, bool inActive);

  KDAMouseClick* mMouseClickAction;
  KDALasso* mLassoAction;
  GERectangle mBoxRectangle{};
  GE2DPoint mBoxStart{};
  GE2DPoint mBoxCorner{};
  bool mBoxActive = false;
  bool mDrawBox = false;
  bool mHasCapture = false;
  bool mJustActivated = false;  ///< set by MoveBoxCorner
  bool mDragPublished = false;  ///< an active box was published last
  uint32_t mDragSource = 0;
};

class KDUICCommandUnits : public KDUIMapControl {
 public:
  KDUICCommandUnits(UIForm* inForm, uint32_t inID, KDAMouseClick* inClick, KDALasso* inLasso);
  ~KDUICCommandUnits() override;
  KDUICCommandUnits(const KDUICCommandUnits&) = delete;
  KDUICCommandUnits& operator=(const KDUICCommandUnits&) = delete;

  /// The flat arrow laid on the ground: a quad half a unit wide from the
  /// origin half a unit along +y, the picture's top row at its tip. One
  /// reference for the caller; null when the model cannot be built.
  static GEModel* CreateArrowModel();
  /// The box, or else (while a facing is being dragged) the arrow at the
  /// clicked point turned to the facing, over terrain and units.
  void CopyData(UIDrawList& outItems) const override;

  /// The right button went down over the game view.
  virtual void BeginCommand(const GE2DPoint& inPoint);
  int32_t MouseMove(const GE2DPoint& inPoint);
  int32_t MouseRButtonUp();
  virtual void ReleaseCapturedMouse();
  /// The per-frame copy for drawing.
  void CopyDrawState();

  bool IsFacingSet() const { return mFacingSet; }
  bool IsFacingAllowed() const { return mFacingAllowed; }
  float GetFacingAngle() const { return mFacingAngle; }
  const GE3DPoint& GetClickPoint() const { return mClickPoint; }
  bool IsArrowDrawn() const { return mDrawArrow; }
  float GetDrawAngle() const { return mDrawAngle; }

 private:
  GE2DPoint mStartPoint{};
  GE3DPoint mClickPoint{};
  float mFacingAngle = 0.0f;
  bool mFacingAllowed = false;
  bool mFacingSet = false;
  float mDrawAngle = 0.0f;
  bool mDrawArrow = false;
  bool mBoxModifier = false;
  GEModel* mArrowModel = nullptr;      ///< one reference
  GETexture* mArrowTexture = nullptr;  ///< one reference; null when the picture is missing
};

class KDUICSelectUnits : public KDUIMapControl {
 public:
  KDUICSelectUnits(UIForm* inForm, uint32_t inID, KDAMouseClick* inClick, KDALasso* inLasso)
      : KDUIMapControl(inForm, inID, kkduiSelectUnitsControl, inClick, inLasso) {}
  ~KDUICSelectUnits() override;

  int32_t MouseMove(const GE2DPoint& inPoint);
  /// The editor's map controls give these their own meaning.
  virtual int32_t MouseLButtonUp();
  virtual int32_t MouseLButtonDoublePressed();
  virtual void ReleaseCapturedMouse();
  void CopyDrawState();
  /// The pointer is kept inside the game view during a drag.
  bool IsPointerConfined() const { return mPointerConfined; }

  /// The debug unit placement offered a plain click first (null: none);
  /// true when it used the click.
  std::function<bool(const GE2DPoint& inPoint)> mDebugPlacement;

 protected:
  void ConfinePointer(bool inToGameView);

  GE2DPoint mLastPoint{};  ///< the cursor at the last move, pixels

 private:
  friend void KDBeginUnitDragAtPoint(KDUICSelectUnits& ioControl, const GE2DPoint& inPoint);

  KDUnit* mPressedUnit = nullptr;
  bool mPointerConfined = false;
};

/// Starts a left-button drag of the selection control at inPoint.
void KDBeginUnitDragAtPoint(KDUICSelectUnits& ioControl, const GE2DPoint& inPoint);
