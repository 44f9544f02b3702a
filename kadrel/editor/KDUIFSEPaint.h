// The paint surface: an invisible control over the editor's 3D view that
// turns a left-button drag into a stroke of brush steps. The subclass makes
// the stroke's one action; every tile the cursor passes, interpolated at
// one-tile steps so that fast moves leave no gaps, adds a brush rectangle to
// it and queues it. Interface thread.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIControl.h"

class KDAScroll;
class KDSEAPaint;
class KDSEBrushBar;

class KDUIFSEPaint : public UIControl {
 public:
  /// The ground under a screen point: true when the point hits the map
  /// (a unit or a tile), with the ground point.
  using PickFunction = bool (*)(const GE2DPoint& inPoint, GE3DPoint& outGround);
  /// Null gives back the game's pick through the view.
  static void SetPickFunction(PickFunction inPick);

  KDUIFSEPaint(UIForm* inForm, uint32_t inID, const UIRectangle& inRectangle, KDSEBrushBar* inBrushBar,
               KDAScroll* inScroll);
  ~KDUIFSEPaint() override;

  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// A stroke step; also run every frame with the mouse standing still.
  virtual void MouseMove(const GE2DPoint& inPoint);
  /// Ends the stroke and gives edge scrolling back.
  virtual void ReleaseCapturedMouse();
  /// The tile under the point becomes the stroke's last point.
  void RepickLastPoint(const GE2DPoint& inPoint);
  /// The stroke's action (one reference held), or null for none.
  virtual KDSEAPaint* CreateStrokeAction() = 0;

  bool GetStroking() const { return mStroking != 0; }
  KDSEAPaint* GetStrokeAction() const { return mStrokeAction; }

 protected:
  /// Picks as the surface does (the tile at the rounded point in tile mode).
  bool Pick(const GE2DPoint& inPoint, GE3DPoint& outGround, int32_t& outColumn, int32_t& outRow) const;
  void StartStroke(const GE2DPoint& inPoint);
  void SetEdgeScrolling(bool inOn);

  KDSEBrushBar* mBrushBar;  ///< the form's
  KDAScroll* mScroll;       ///< the form's
  KDSEAPaint* mStrokeAction = nullptr;
  int32_t mStrokeBrushSize = 0;
  int32_t mLastColumn = 0;
  int32_t mLastRow = 0;
  uint8_t mTileMode = 0;  ///< stroke points must be tiles of the map
  uint8_t mStroking = 0;  ///< the left button went down on the surface
};
