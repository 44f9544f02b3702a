// The editor's Units tab (tab 3): the list of placeable unit classes with
// its type, owner, civilization-filter and sort choices; the start and end
// of placement; the cargo list of the selected units; the Delete keys.
// Interface thread; the form's update holds the world lock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIRadioButton.h"
#include "kadrel/editor/KDSEUIBuildGate.h"
#include "kadrel/editor/KDSEUIBuildWall.h"
#include "kadrel/editor/KDUIFSEBRotation.h"
#include "kadrel/editor/KDUIFSELBUnitList.h"
#include "kadrel/editor/KDUIFSEMainGroup.h"
#include "kadrel/ui/KDUIHelpSource.h"
#include "kadrel/ui/KDUIScreenEvents.h"

class KDPlayer;
class KDSEUnit;
class KDSEALasso;
class KDSEAMouseClick;
class KDSEAMoveUnit;
class KDSEAPlaceGate;
class KDSEAPlaceUnit;
class KDSEAPlaceWall;
class KDSEARotateUnits;
class KDUnit;
class KDUnitClass;
class KDUIFMGStatusBox;
class UIBackground;

/// Unit-type buttons and what sorts a class onto them.
inline constexpr int32_t kSEUnitTypeCount = 6;
/// The keys the tab reads.
inline constexpr uint32_t kSEKeyDelete = 211, kSEKeyShift = 225, kSEKeySpace = 57, kSEKeyCopy = 226;
/// No civilization (the filter is off or the owner is nature).
inline constexpr int32_t kSENoCivilization = 13;
/// The tab's entity group and its drawn controls' ids.
inline constexpr uint32_t kSEUnitsGroup = 6;
inline constexpr uint32_t kSEUFirstTypeButton = 220;  ///< 220..225, one per type
inline constexpr uint32_t kSEUUnitList = 226, kSEUCivFilterCheck = 227, kSEUCivFilterCaption = 228;
/// The owner radios (nature, player) and the sort radios (name, epoch,
/// category), each followed by its caption.
inline constexpr uint32_t kSEUNatureRadio = 229, kSEUPlayerRadio = 230, kSEUFirstSortRadio = 231;  ///< 231..233
inline constexpr uint32_t kSEUFirstRadioCaption = 234;                                                ///< 234..238
/// The facing button, the cargo list and its remove button, and the
/// civilization box of the current player.
inline constexpr uint32_t kSEURotationButton = 239, kSEUCargoList = 240, kSEURemoveCargo = 241,
                          kSEUCivilizationBox = 1016;
/// The status box's 22 controls: the picture, the name, the hit-point and
/// second bars, nine attribute icons, then their nine value labels.
/// The tab's panel picture among the form's backgrounds (the form's own are 1 and 2).
inline constexpr uint32_t kSEUPanelBackground = 3;
inline constexpr uint32_t kSEUStatusPortrait = 1050, kSEUStatusName = 1051, kSEUStatusHitPoints = 1052,
                          kSEUStatusSecondBar = 1053, kSEUStatusFirstAttribute = 1054, kSEUStatusFirstValue = 1063,
                          kSEUStatusLast = 1071;

/// A unit-type button: its release lists the classes of its type.
class KDUIFSEBUnitType : public UIButton, public KDUIHelpSource {
 public:
  KDUIFSEBUnitType(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEUnit* inTab,
                   int32_t inType);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;
  /// The help line names the classes the type lists.
  bool SetHelpString(std::string& outText) const override;
  /// The help string of type inType (0..5).
  static uint32_t GetHelpString(int32_t inType);

 private:
  KDSEUnit* mTab;
  int32_t mType;
};

/// The civilization filter box changed: the list is refilled with or
/// without the owner's civilization as a condition.
class KDSEUCivFilterToggle : public KDUINamedEvent {
 public:
  explicit KDSEUCivFilterToggle(KDSEUnit* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEUCivFilterToggle"; }

 private:
  KDSEUnit* mTab;
};

/// An owner or sort radio was checked: the list is refilled for the
/// owner (0 nature, 1 a player) or the sort mode it stands for.
class KDUIFSEESortUnitList : public KDUINamedEvent {
 public:
  KDUIFSEESortUnitList(KDSEUnit* inTab, bool inOwner, int32_t inValue) : mTab(inTab), mOwner(inOwner), mValue(inValue) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIFSEESortUnitList"; }

 private:
  KDSEUnit* mTab;
  bool mOwner;
  int32_t mValue;
};

/// The cargo list: a click chooses the line the remove button takes.
class KDUIFSELBCargoList : public UIListBox {
 public:
  KDUIFSELBCargoList(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEUnit* inTab);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSEUnit* mTab;
};

/// The remove-cargo button: its release deletes the chosen cargo line's unit.
class KDUIFSEBRemoveCargo : public UIButton {
 public:
  KDUIFSEBRemoveCargo(UIForm* inForm, const UIControlRecord& inRecord, const UIRectangle& inRectangle, KDSEUnit* inTab);
  bool MouseUp(const UIPoint& inPoint, uint32_t inButton, bool inInside) override;

 private:
  KDSEUnit* mTab;
};

/// The civilization box chose a line: the current player's civilization
/// change to it is queued.
class KDSEUChangeCiv : public KDUINamedEvent {
 public:
  explicit KDSEUChangeCiv(KDSEUnit* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDSEUChangeCiv"; }

 private:
  KDSEUnit* mTab;
};

/// The drawn class list's choice: the line is selected and placement of
/// its class begins.
class KDUIEUnitListChange : public KDUINamedEvent {
 public:
  explicit KDUIEUnitListChange(KDSEUnit* inTab) : mTab(inTab) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEUnitListChange"; }

 private:
  KDSEUnit* mTab;
};

class KDSEUnit : public KDUIFSEMainGroup {
 public:
  explicit KDSEUnit(KDUIFScenarioEditor* inForm);
  ~KDSEUnit() override;

  // Tab operations.
  void Update() override;
  void Deactivate() override;
  void Activate() override;
  /// The map view's mouse: placing, moving, selecting, turning, deleting.
  void UpdateMouse(GE2DPoint* inMouse) override;
  void UpdateKeyboard() override;
  /// A typed character chooses the next class line that starts with it, and
  /// placement of that class begins as a click on the line starts it. Not
  /// while the keyboard is released: what it still delivers is stale.
  bool UpdateTranslatedKey(uint32_t inKey, uint32_t inValue) override;

  /// The type button (0..5) a class belongs on.
  static int32_t ClassifyUnitType(const KDUnitClass& inClass);
  /// The current type filter (kept for the whole run).
  static int32_t GetUnitTypeFilter() { return sSEUnitTypeFilter; }
  /// A type button was chosen: the filter changes and the list is refilled.
  void ChooseUnitType(int32_t inType);

  /// 0 the nature radio is checked, 1 the player radio, 2 neither.
  int32_t GetOwnerMode() const;
  /// 0 name, 1 epoch, 2 category, 3 none checked.
  int32_t GetSortMode() const { return mSortRadio; }
  /// The owner radios, the sort radios and the civilization filter: each
  /// choice refills the list when it changed something.
  void SetOwnerRadios(bool inNature, bool inPlayer);
  void SetSortRadio(int32_t inMode);
  void SetCivilizationFilter(bool inOn);
  bool GetCivilizationFilter() const { return mCivFilter; }
  /// The owner of new units: 0 with the nature radio, else the editor's
  /// current player.
  int32_t GetPlacementOwner() const;
  /// The editor's current player (the player combo box's line + 1).
  int32_t GetCurrentPlayerIndex() const;

  /// Refills the list when its inputs changed (or inForce); with
  /// inKeepIfSameCivilization nothing happens while the civilization is
  /// the one listed last.
  void FillUnitList(bool inForce, bool inKeepIfSameCivilization);
  KDUIFSELBUnitList& GetUnitList() { return mUnitList; }
  /// The drawn list (null without a form): the lines of the class list.
  UIListBox* GetUnitListBox() const { return mUnitListBox; }
  /// A line of the drawn list was chosen: it is selected and placement of
  /// its class begins (a line past the end ends placement).
  void ChooseLine(int32_t inLine);
  /// The player's civilization changed elsewhere, or the current player.
  void RefreshAll();

  // Placement.
  /// A line was chosen: placement of its class starts for the owner.
  void BeginPlacement();
  /// Ends any placement: gate and wall mode, the ghosts, a move.
  void EndPlacement();
  /// The wall and gate pointers' ends: their ghosts go and their mode ends
  /// (the gate pointer's marks are cleared).
  void EndWallPlacement();
  void EndGatePlacement();
  /// The wall pointer's commit: the line between its points is laid.
  void PlaceWallSegment();
  /// The gate pointer's commit: the gate is set at its tile.
  void PlaceGateAtPointer();
  /// A double click on a gate: gate placement starts for its class and
  /// owner and the gate goes, so that it can be set into another wall.
  void ReplaceGate(KDUnit* inGatePart);
  bool GetPlacing() const { return mPlacing != 0; }
  bool GetWallMode() const { return mWallMode != 0; }
  bool GetGateMode() const { return mGateMode != 0; }
  bool GetGateWaitForRelease() const { return mGateWaitForRelease != 0; }
  KDSEUIBuildWall& GetWallPointer() { return mWallPointer; }
  KDSEUIBuildGate& GetGatePointer() { return mGatePointer; }
  int32_t GetPlacingClassID() const { return mPlacingClassID; }
  /// The facing step's facing, for new units and their first ghost.
  float GetPlacementFacing() const { return mRotation->GetFacing(); }
  KDUIFSEBRotation& GetRotation() { return *mRotation; }
  int32_t GetHoverUnitID() const { return mHoverUnitID; }

  /// The civilization combo box chose the civilization at line inLine of
  /// the current player's list: the change is queued.
  void ChangeCivilization(int32_t inLine);
  /// The civilizations the current player may take (the combo box's lines).
  std::vector<int32_t> CollectCivilizations() const;
  /// The civilization box (null without a form): the current player's
  /// civilizations with its own chosen, shown while the player radio is.
  UIComboBox* GetCivilizationBox() const { return mCivilizationBox; }
  void ShowCivilizationBox();

  // The tab's actions (one reference each, for the life of the tab).
  KDSEAMouseClick* GetClickAction() const { return mClickAction; }
  KDSEALasso* GetLasso() const { return mLasso; }
  KDSEAPlaceUnit* GetPlaceUnitAction() const { return mPlaceUnitAction; }
  KDSEAPlaceWall* GetPlaceWallAction() const { return mPlaceWallAction; }
  KDSEAPlaceGate* GetPlaceGateAction() const { return mPlaceGateAction; }
  KDSEARotateUnits* GetRotateAction() const { return mRotateAction; }
  KDSEAMoveUnit* GetMoveAction() const { return mMoveAction; }

  /// The 3D view's rectangle while the tab is current, in the 800 x 600 layout.
  static bool InView(const GE2DPoint& inLayoutPoint);

  // Selection display.
  /// Rebuilds the cargo list from the selected units' passengers.
  void ShowSelection();
  /// The drawn cargo list and remove button show while a selected unit
  /// carries or can carry passengers.
  void ShowCargoControls();
  UIListBox* GetCargoListBox() const { return mCargoListBox; }
  /// The cargo lines: the carried units' ids, ordered by class name.
  const std::vector<uint32_t>& GetCargoIDs() const { return mCargoIDs; }
  int32_t GetCargoSelectedLine() const { return mCargoSelected; }
  void SelectCargoLine(int32_t inLine);
  /// The status box shows inUnit (null: none) while the tab is current; the
  /// form's selection operations choose the unit.
  void SetStatusUnit(KDUnit* inUnit);
  /// The panel picture behind the tab's left controls (null without a
  /// form); shown while the tab is current.
  const UIBackground* GetPanelBitmap() const { return mPanelBitmap; }
  /// Null without a form.
  const KDUIFMGStatusBox* GetStatusBox() const { return mStatusBox.get(); }
  /// The id of the unit the box shows, 0 for none.
  uint32_t GetStatusUnitID() const { return mStatusUnitID; }
  /// The remove button: deletes the selected cargo line's unit when it
  /// still lives.
  void DeleteSelectedCargo();

 private:
  /// A left press and release that moved less than the drag threshold.
  void ClickSelect(const GE2DPoint& inPoint, uint32_t inModifiers);
  void BoxSelect(const GE2DPoint& inFrom, const GE2DPoint& inTo, uint32_t inModifiers);
  /// The wall or gate ghosts at the cursor (once per pass).
  void UpdateWallGhosts(const GE2DPoint& inMouse);
  void UpdateGateGhosts(const GE2DPoint& inMouse);
  void BeginTurnDrag(const GE2DPoint& inPoint);
  void UpdateTurnDrag(const GE2DPoint& inPoint);
  void EndTurnDrag(const GE2DPoint& inPoint);
  bool ClassListed(const KDUnitClass& inClass, bool inFilter, int32_t inOwnerMode, int32_t inType,
                   const KDPlayer* inPlayer) const;

  /// The form's player box under the owner radios while the tab is current.
  void ShowPlayerBox(bool inShown);
  /// The type buttons and the drawn list, owned by the form.
  void BuildControls();
  /// The status box's controls in the lower panel, hidden until a unit shows.
  void BuildStatusBox();
  /// The drawn list shows the class list's lines and selection.
  void ShowUnitList();

  /// The panel picture over the tab's left panel, owned by the form.
  void BuildPanelBitmap();
  void ShowPanelBitmap(bool inShown);

  KDUIFSELBUnitList mUnitList;
  /// "textures\scenunit" over the left panel; owned by the form.
  UIBackground* mPanelBitmap = nullptr;
  UIListBox* mUnitListBox = nullptr;
  UICheckBox* mCivFilterCheck = nullptr;
  UIComboBox* mCivilizationBox = nullptr;
  KDUIFSELBCargoList* mCargoListBox = nullptr;
  KDUIFSEBRemoveCargo* mRemoveCargoButton = nullptr;
  std::array<UIRadioButton*, 2> mOwnerRadios{};  ///< nature, player
  std::array<UIRadioButton*, 3> mSortRadios{};   ///< name, epoch, category
  // Presentation: the tab's choices (the radio buttons keep their state
  // with the form), and the values the list was filled with last.
  bool mNatureRadio = false;
  bool mPlayerRadio = true;
  bool mCivFilter = true;
  int32_t mSortRadio = kSEUnitSortName;
  int32_t mLastUnitType = 6;
  int32_t mLastSortMode = 3;
  int32_t mLastOwnerMode = 2;
  int32_t mLastCivilization = kSENoCivilization;
  int32_t mHoverUnitID = -1;
  int32_t mPlacingClassID = -1;
  uint8_t mPlacing = 0;
  uint8_t mWallMode = 0;
  uint8_t mGateMode = 0;
  /// The double click that picked a gate up still has its release to come.
  uint8_t mGateWaitForRelease = 0;
  KDSEUIBuildWall mWallPointer{*this};
  KDSEUIBuildGate mGatePointer{*this};
  /// The line the wall ghosts show (tiles), to remake them only on a change.
  U2DPoint mWallGhostFrom{-99, -99};
  U2DPoint mWallGhostTo{-99, -99};
  // Unit ids rather than pointers: a carried unit may die while its line shows.
  std::vector<uint32_t> mCargoIDs;
  int32_t mCargoSelected = -1;
  std::unique_ptr<KDUIFMGStatusBox> mStatusBox;
  uint32_t mStatusUnitID = 0;
  /// Owned by the form, or by the tab when there is no form.
  KDUIFSEBRotation* mRotation = nullptr;
  std::unique_ptr<KDUIFSEBRotation> mOwnRotation;
  KDSEAMouseClick* mClickAction = nullptr;
  KDSEALasso* mLasso = nullptr;
  KDSEAPlaceUnit* mPlaceUnitAction = nullptr;
  KDSEAPlaceWall* mPlaceWallAction = nullptr;
  KDSEAPlaceGate* mPlaceGateAction = nullptr;
  KDSEARotateUnits* mRotateAction = nullptr;
  KDSEAMoveUnit* mMoveAction = nullptr;
  // The map view's drags (presentation).
  GE2DPoint mLeftStart{};
  GE2DPoint mRightStart{};
  GE3DPoint mRightGround{};
  uint8_t mLeftDrag = 0;
  uint8_t mRightDrag = 0;
  uint8_t mFacingDrag = 0;

  static int32_t sSEUnitTypeFilter;
};
