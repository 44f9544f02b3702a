// The editor's Elevation tab (tab 1, entity group 2): a paint surface over
// the view that sets the ground under the brush to a level, or raises and
// lowers it while the right button drags up or down; three tools (fine,
// coarse, slopes) and a fourth hidden one that drags with the left button;
// the level sliders and their label. Interface thread.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ge/GE3DPlane.h"
#include "engine/ui/UISlider.h"
#include "kadrel/editor/KDSEAPaintElevation.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/editor/KDUIFSEPaint.h"
#include "kadrel/editor/KDUIFSETerrain.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDUIFSEElevation;

inline constexpr uint32_t kSEElevationGroup = 2;
enum KDSEElevationControl : uint32_t {
  kSEEToolFine = 150,
  kSEEToolCoarse = 151,
  kSEECaption1 = 152,
  kSEECaption2 = 153,
  kSEELevelSlider = 157,
  kSEELevelLabel = 159,
  kSEEToolSlopes = 160,
  kSEEPaint = 161,
  kSEECoarseLevelSlider = 162,
  kSEEToolDrag = 166,
  kSEECliffList = 167,
  kSEECliffLabel = 168,
};

/// A tool button; checking one unchecks the others and runs the tool event.
class KDSEUIElevationToolButton : public UICheckBox {
 public:
  KDSEUIElevationToolButton(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                            KDUIFSEElevation* inTab)
      : UICheckBox(inForm, inRecord, inRectangle), mTab(inTab) {}
  void Check();
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDUIFSEElevation* mTab;
};

/// The tool buttons' event: shows the sliders and labels of the checked tool.
class KDUIEElevationTool : public KDUINamedEvent {
 public:
  explicit KDUIEElevationTool(KDUIFSEElevation* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEElevationTool"; }

 private:
  KDUIFSEElevation* mTab;
};

/// The cliff list's selection event: the map takes the chosen cliff terrain,
/// whose media are held instead of the old one's.
class KDUIECliffTerrainTypeChange : public KDUINamedEvent {
 public:
  explicit KDUIECliffTerrainTypeChange(KDUIFSEElevation* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIECliffTerrainTypeChange"; }

 private:
  KDUIFSEElevation* mTab;
};

/// The fine level slider: its label shows the level it stands for.
class KDUIFSEESElevation : public UISlider {
 public:
  KDUIFSEESElevation(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle,
                     KDUIFSEElevation* inTab)
      : UISlider(inForm, inRecord, inRectangle), mTab(inTab) {}
  /// Moves to inValue, showing the level when it changes.
  void ChangeRange(uint32_t inValue);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDUIFSEElevation* mTab;
};

/// The Elevation tab's paint surface: strokes and the height drag.
class KDUIFSEPaintElevation : public KDUIFSEPaint {
 public:
  KDUIFSEPaintElevation(UIForm* inForm, const UIRectangle& inRectangle, KDSEBrushBar* inBrushBar, KDAScroll* inScroll,
                        KDUIFSEElevation* inTab)
      : KDUIFSEPaint(inForm, kSEEPaint, inRectangle, inBrushBar, inScroll), mTab(inTab) {}
  KDSEAPaint* CreateStrokeAction() override;
  bool MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  void MouseMove(const GE2DPoint& inPoint) override;
  /// A drag starts at the tile nearest the hit point (world units).
  void StartDrag(const GE3DPoint& inHit);
  /// A drag step with the pick line crossing the drag plane at inHeight:
  /// queues the brush area at the new level. False when the level is out of
  /// range or unchanged.
  bool DragTo(float inHeight);
  bool GetDragging() const { return mDragging != 0; }

 private:
  KDUIFSEElevation* mTab;
  GE3DPlane mDragPlane;
  GE3DPoint mDragPoint;
  GE2DPoint mDragMouse;  ///< the mouse at the last drag step: a still mouse drags nothing
  int32_t mDragColumn = 0, mDragRow = 0, mDragBrushSize = 0;
  int32_t mDragStartLevel = 0;
  int32_t mDragLastLevel = 0;
  uint8_t mDragging = 0;
};

class KDUIFSEElevation : public KDUIFSEMainGroup {
 public:
  explicit KDUIFSEElevation(KDUIFScenarioEditor* inForm);
  void Update() override;
  void Activate() override;
  void Deactivate() override;
  void UpdateMouse(GE2DPoint* inMouse) override;

  KDSEElevationTool GetTool() const;
  /// Checks the tool's button (as a click does).
  void ChooseTool(KDSEElevationTool inTool);
  /// The level the sliders give the current tool.
  int32_t GetSliderLevel() const;
  /// Shows the sliders and labels the tool uses.
  void ShowToolControls(uint32_t inButtonID);
  void ShowLevel(int32_t inLevel);
  /// A stroke's level: the drag tile's with the right button down, the
  /// level under the cursor with the space bar held, else the slider's.
  int32_t ChooseStrokeLevel(const GE2DPoint& inMouse) const;

  KDUIFSEPaintElevation* GetPaint() const { return mPaint; }
  KDUIFSEESElevation* GetLevelSlider() const { return mLevelSlider; }
  UISlider* GetCoarseLevelSlider() const { return mCoarseLevelSlider; }
  UITextLabel* GetLevelLabel() const { return mLevelLabel; }
  KDSEUIElevationToolButton* GetToolButton(KDSEElevationTool inTool) const { return mTools[inTool]; }
  KDSEUITerrainTypeLB* GetCliffList() const { return mCliffList; }
  /// The cliff table index of list line inLine, -1 for none.
  int32_t GetCliffAt(int32_t inLine) const;
  /// Gives up the media of the cliff line held so far and holds inLine's
  /// (-1: none); the map takes the line's cliff terrain.
  void ChooseCliff(int32_t inLine);
  int32_t GetHeldCliff() const { return mHeldCliff; }

 private:
  void SetShown(UIControl* inControl, bool inShown);
  /// Posts the media hold or release of the cliff line's terrain.
  void PostCliffMedia(int32_t inLine, bool inAcquire);

  KDUIFSEPaintElevation* mPaint = nullptr;  ///< controls: the engine form's
  std::array<KDSEUIElevationToolButton*, 4> mTools{};
  UITextLabel* mCaption1 = nullptr;
  UITextLabel* mCaption2 = nullptr;
  UITextLabel* mLevelLabel = nullptr;
  KDUIFSEESElevation* mLevelSlider = nullptr;
  UISlider* mCoarseLevelSlider = nullptr;
  KDSEUITerrainTypeLB* mCliffList = nullptr;
  std::vector<int32_t> mCliffs;  ///< the cliff table index of each list line
  /// The line whose media are held, -1 for none: only what was taken is
  /// given back.
  int32_t mHeldCliff = -1;
};
