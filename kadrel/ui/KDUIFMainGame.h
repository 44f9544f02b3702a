// The main game form (form 11): the game view with its two map controls
// (98 command units, 99 select units) and the actions they and the pointer
// modes fill: mouse click, lasso, build, power and scroll. In the normal
// pointer mode a right press starts a command and a left press a selection
// drag; in a placement mode every mouse update goes to the mode.
//
// Interface thread, inside the manager's update (its lock held); the
// actions are performed by the action runner afterwards.
//
// This form holds the view's input only: the game screen's panels, buttons
// and help line belong to the game screen.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/ge/GETypes.h"
#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDDebugUnitList.h"

class KDABuild;
class KDACalamity;
class KDALasso;
class KDAMouseClick;
class KDAScroll;
class KDUICCommandUnits;
class KDUICSelectUnits;
class KDUIPointerMode;
class KDUIBuildWall;
class KDUIBuildGate;
class KDUIPatrol;

/// The keys (keyboard scan codes, no modifier) that enter the wall, gate
/// and patrol modes.
inline constexpr uint32_t kkduiWallModeKey = 17;    ///< W
inline constexpr uint32_t kkduiGateModeKey = 34;    ///< G
inline constexpr uint32_t kkduiPatrolModeKey = 25;  ///< P

/// The map controls' ids on the form.
inline constexpr uint32_t kkduiCommandUnitsControlID = 1008;
inline constexpr uint32_t kkduiSelectUnitsControlID = 1007;

class KDUIFMainGame : public UIForm {
 public:
  KDUIFMainGame(UIManager* inManager, const UIFormRecord& inRecord);
  ~KDUIFMainGame() override;

  void MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  void MouseUp(const UIPoint& inPoint, uint32_t inButton) override;
  void DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  /// The pass's mouse moves, the current mode's update, the edge scroll and
  /// the map controls' copy for drawing.
  void Update() override;
  void Open() override;
  void Close() override;

  /// Makes inMode current (null: the normal mode): the old mode ends, the
  /// new one is set first and then begun for the local player.
  void SetPointerMode(KDUIPointerMode* inMode);
  /// Enters the wall (6), gate (11) or patrol (22) mode; other numbers
  /// return to the normal mode.
  void EnterPointerMode(uint32_t inModeNumber);
  KDUIPointerMode* GetPointerMode() const { return mPointerMode; }
  uint32_t GetPointerModeNumber() const;
  /// Hands a placement to the build action.
  void PlaceGate(int32_t inColumn, int32_t inRow, uint32_t inOrientation);
  void PlaceWall(const GE2DPoint& inStart, const GE2DPoint& inEnd);

  KDAMouseClick& GetMouseClickAction() const { return *mMouseClick; }
  KDALasso& GetLassoAction() const { return *mLasso; }
  KDABuild& GetBuildAction() const { return *mBuild; }
  KDACalamity& GetCalamityAction() const { return *mCalamity; }
  KDAScroll& GetScrollAction() const { return *mScroll; }
  KDUICCommandUnits* GetCommandControl() const { return mCommand; }
  KDUICSelectUnits* GetSelectControl() const { return mSelect; }
  KDUIBuildWall& GetWallMode() const { return *mWallMode; }
  KDUIBuildGate& GetGateMode() const { return *mGateMode; }
  KDUIPatrol& GetPatrolMode() const { return *mPatrolMode; }
  KDDebugUnitList& GetDebugUnitList() { return mDebugUnitList; }

  /// While set the view takes no mouse input (a dialog is up).
  bool mBlocked = false;
  /// Set by a mode's click so that the click is not also taken as an order.
  bool mModeClick = false;
  /// Set while a placement ghost follows the cursor.
  bool mPlacing = false;

 private:
  bool InGameView(const UIPoint& inPoint) const;

  KDAMouseClick* mMouseClick;
  KDALasso* mLasso;
  KDABuild* mBuild;
  KDACalamity* mCalamity;
  KDAScroll* mScroll;
  KDUICCommandUnits* mCommand = nullptr;  ///< owned by the form's control list
  KDUICSelectUnits* mSelect = nullptr;
  std::unique_ptr<KDUIBuildWall> mWallMode;
  std::unique_ptr<KDUIBuildGate> mGateMode;
  std::unique_ptr<KDUIPatrol> mPatrolMode;
  KDUIPointerMode* mPointerMode = nullptr;
  KDDebugUnitList mDebugUnitList;
  UIPoint mLastMouse{-1.0f, -1.0f};
  // The clicks of this pass for the current mode.
  bool mLeftClicked = false;
  bool mRightClicked = false;
};
