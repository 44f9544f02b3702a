// The main game form (form 11): the view of the map framed by the heads-up
// display. It owns what turns pointer input into orders: the two map
// controls (98 command units, 99 select units), the actions (mouse click,
// lasso, build, power, scroll) and the pointer modes 0..28. In mode 0 a
// right press starts a command and a left press a selection drag; in every
// other mode the mode's mouse handler reads the pointer once per update,
// shows whether a click would be taken and sends the order.
//
// Interface thread, inside the manager's update (its lock held), except
// CopyData (graphics thread, inside the manager's data copy) and
// SetErrorLine (any thread).
//
// KDUIFMainGame.cpp: life cycle, display areas, notice lines, skin.
// KDUIFMainGameModes.cpp: the mode number and the operations that enter modes.
// KDUIFMainGameMouse.cpp: the keyboard and mouse updates and the mode handlers.
// KDUIFMainGameFeedback.cpp: the pointer shape, the hover unit, the help text.
// KDUIFMainGameWaypoints.cpp: the minimap's marks of the selection's orders.
// KDUIFMainGameControls.cpp: the heads-up controls: icon bar, portrait, chat.
#pragma once

#include <atomic>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/tm/TMPoll.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ui/UIForm.h"
#include "kadrel/ui/KDDebugUnitList.h"
#include "kadrel/ui/KDUIChatColumn.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

class GETexture;
class KDABuild;
class KDACalamity;
class KDALasso;
class KDAMouseClick;
class KDAScroll;
class KDComplexUnit;
class KDGameFormOperations;
class KDGoalQueueContainer;
class KDUICCommandUnits;
class KDUICSelectUnits;
class KDUICUnitIconBar;
class KDUICMainScreenOutput;
class KDUIBUpgrade;
class KDUIFMGMainGroup;
class KDUIPointerMode;
class KDUIBuildWall;
class KDUIBuildGate;
class KDUIPatrol;
class KDUIUnitImprovement;
class KDUIGuardEscort;
class KDUnit;
class KDUnitGoal;

/// The keys (keyboard scan codes, no modifier) that enter the wall, gate
/// and patrol modes.
inline constexpr uint32_t kkduiWallModeKey = 17;    ///< W
inline constexpr uint32_t kkduiGateModeKey = 34;    ///< G
inline constexpr uint32_t kkduiPatrolModeKey = 25;  ///< P
/// The Pause key, which also pauses a cinematic.
inline constexpr uint32_t kkduiPauseKey = 197;

/// The map controls' ids on the form.
inline constexpr uint32_t kkduiCommandUnitsControlID = 1008;
inline constexpr uint32_t kkduiSelectUnitsControlID = 1007;

/// The form's pointer modes (the number is the mode's).
enum KDUIFormPointerMode : int32_t {
  kkdpmNormal = 0,
  kkdpmPlaceBuilding = 1,
  kkdpmRallyPoint = 2,
  kkdpmUnload = 3,
  kkdpmFollowStop = 4,
  kkdpmPowerTarget = 5,
  kkdpmWall = 6,
  kkdpmGarrison = 7,
  kkdpmFighterRally = 8,
  kkdpmBomberRally = 9,
  kkdpmAtomicRally = 10,
  kkdpmGate = 11,
  kkdpmTimedAtomicRally = 12,
  kkdpmTimedBomberRally = 13,
  kkdpmTimedFighterRally = 14,
  kkdpmTimedGlobalRally = 15,
  kkdpmHeal = 16,
  kkdpmCinematic = 17,
  kkdpmFlare = 18,
  kkdpmAttackGround = 19,
  kkdpmConvert = 20,
  kkdpmParatroopers = 21,
  kkdpmPatrol = 22,
  kkdpmGuardEscort = 23,
  kkdpmUnitImprovement = 24,
  kkdpmParatrooperBomberRally = 25,
  kkdpmParatrooperAirStrike = 26,
  kkdpmAttackMove = 27,
  kkdpmMove = 28,
};
inline constexpr int32_t kkduiPointerModeCount = 29;
/// The help line: what the pointer is over.
inline constexpr uint32_t kkduiHelpLineControl = 471;
/// The scenario objectives list.
inline constexpr uint32_t kkduiObjectivesControl = 403;
/// The game messages' lines, 383 to 389.
inline constexpr uint32_t kkduiFirstMessageLine = 383, kkduiMessageLineCount = 7;
/// The improvement button beside the portrait (made by the form; 472 to
/// 475 are the effect icons).
inline constexpr uint32_t kkduiUpgradeButtonControl = 476;
/// The button that opens and closes the civilization's technology page.
inline constexpr uint32_t kkduiCivTechToggleControl = 380;
/// The cancel-mode button: shown while a targeting mode waits.
inline constexpr uint32_t kkduiCancelModeControl = 244;
/// The prefix of the game form's named hot-key commands ("Global_Flare").
inline constexpr const char* kkduiHotKeyPrefix = "Global";
/// The status bar: the research progress with the epoch's name over it.
inline constexpr uint32_t kkduiStatusBarControl = 25;
/// The notice list's line count (control 27).
inline constexpr uint32_t kkduiErrorLineCount = 36;

/// One mouse button's state in one update of the form.
struct KDUIButtonState {
  bool mPressed = false;   ///< went down this update
  bool mReleased = false;  ///< went up this update
  bool mDouble = false;    ///< double-pressed this update
  bool mHeld = false;
};

class KDUIFMainGame : public UIForm {
 public:
  using MouseHandler = int32_t (KDUIFMainGame::*)(const UIPoint& inPoint);
  using KeyboardHandler = int32_t (KDUIFMainGame::*)();

  KDUIFMainGame(UIManager* inManager, const UIFormRecord& inRecord);
  ~KDUIFMainGame() override;

  // ---- The engine's form operations.
  void MouseDown(const UIPoint& inPoint, uint32_t inButton) override;
  void MouseUp(const UIPoint& inPoint, uint32_t inButton) override;
  void DoubleClick(const UIPoint& inPoint, uint32_t inButton) override;
  bool KeyPressed(uint32_t inKey, uint32_t inModifiers) override;
  /// The mouse update of the pass (UpdateMouse), the edge scroll and the
  /// map controls' copy for drawing.
  void Update() override;
  /// Prepares the form ahead of opening: media, spawn panel, skin.
  void PreOpenForm();
  /// Gives every message line the smallest font among them (the form opens).
  void UniteMessageLineFonts();
  void Open() override;
  void Activate() override;
  /// The form stops receiving input: the mode ends, the pointer is freed.
  void Deactivate() override;
  void Close() override;
  void CopyData(UIDrawList& outItems) const override;
  void UpdateHelpString() override { mHelpTextDirty = true; }
  void SetHelpTextPopupLocation() { mHelpPopupMoved = true; }

  // ---- The display.
  /// The three display areas and the four text clip areas for a window of
  /// inWidth × inHeight pixels.
  void ComputeDisplayAreas(uint32_t inWidth, uint32_t inHeight);
  const GERectangle& GetBottomRightArea() const { return mBottomRightArea; }
  const GERectangle& GetBottomLeftArea() const { return mBottomLeftArea; }
  const GERectangle& GetTopStripArea() const { return mTopStripArea; }
  const std::vector<GERectangle>& GetTextClipAreas() const { return mTextClipAreas; }
  /// Inside the view and outside the display areas (the bottom-left one
  /// only while the local player has a selection).
  bool IsPointInGameView(const UIPoint& inPoint) const;
  /// Line inIndex (0..35) of the notice list; any thread. Other indexes are
  /// ignored.
  void SetErrorLine(const std::string& inText, uint32_t inIndex);
  /// The notice lines as the list shows them (after the last copy).
  std::vector<std::string> GetShownErrorLines() const;
  /// The interface textures by name (each one reference held while loaded).
  bool GetResourceTexturesLoaded() const { return mTexturesLoaded; }
  uint32_t GetResourceTextureLoads() const { return mTextureLoads; }
  void LoadResourceTextures();
  /// The texture loaded under inName with one more reference, or null.
  GETexture* GetResourceTexture(const std::string& inName) const;
  void UnloadResourceTextures();
  /// The local player's interface skin on the frame's backgrounds; only
  /// while the form is shown.
  void ApplyCivilizationSkin(bool inTakeWorldLock);
  int32_t GetSkinCivilization() const { return mSkinCivilization; }
  /// The scenario-information buttons blink; saved with the world's values
  /// (the form hands it to the save and takes it from a load).
  uint8_t mScenarioInfoBlinking = 0;
  void RequestPanelRefresh() { mRefreshPanel = true; }
  /// The command panel shows page inPage of unit inUnitID's behaviours.
  void SetBehaviorPage(uint32_t inUnitID, int32_t inPage);
  /// The text of status bar 25 (the local player's epoch while a game runs).
  void SetStatusBarText(const std::string& inText);
  std::string GetStatusBarText() const;

  // ---- Pointer modes.
  /// Ends the current mode's object and stores inMode (17 while a cinematic
  /// runs). Never begins a mode object: the entry operations do.
  void SetPointerMode(int32_t inMode);
  int32_t GetPointerModeNumber() const { return mPointerMode; }
  /// The object the current mode delegates to, or null.
  KDUIPointerMode* GetPointerModeObject() const;
  /// Enters the wall (6), gate (11) or patrol (22) mode with the objects'
  /// current records; other numbers return to mode 0. The hot keys use it.
  void EnterPointerMode(int32_t inModeNumber);
  /// Starts placing a building; a refusal shows the reason as a player event.
  void EnterPlacementMode(uint32_t inBuilderID, int32_t inRecordID);
  void EnterGateMode(int32_t inRecordID);
  void EnterWallMode(int32_t inRecordID);
  void EnterCalamityTargeting(int32_t inTechID);
  /// The minimap's hover test in the power mode: an existing tile that the
  /// armed power's class takes as an infiltration target.
  bool CanCastAtTile(int32_t inX, int32_t inY) const;
  /// The minimap's click: casts the armed power at the tile and ends the
  /// mode (0), or the refusal pointer shape 9 when CanCastAtTile fails.
  int32_t CastAtTile(int32_t inX, int32_t inY);
  void EnterConvertMode() { EnterTargetMode(kkdpmConvert); }
  void EnterHealMode() { EnterTargetMode(kkdpmHeal); }
  void EnterGuardEscortMode();
  void EnterPatrolMode();
  /// Mode 24: the player picks the unit that takes improvement inTechID.
  void EnterUnitImprovementMode(int32_t inTechID);
  void ToggleCivTechPage();
  /// The cancel button or Escape: back to mode 0, the button hidden.
  void CancelPointerMode();
  bool GetCivTechPageShown() const;
  /// Hands a placement to the build action.
  void BuildGateAt(int32_t inColumn, int32_t inRow, uint32_t inOrientation);
  void BuildWallAt(const GE2DPoint& inStart, const GE2DPoint& inEnd);
  /// The player event type that shows a building refusal of reason inReason.
  static int32_t GetRefusalEventType(int32_t inReason);

  // ---- Mouse and keyboard.
  /// The mode's keyboard handler first; 0 when the key went on.
  int32_t UpdateKeyboard();
  /// The current mode's mouse handler, the civilization page, mouse look,
  /// the pointer shape and the help text.
  int32_t UpdateMouse();
  bool GetMouseLookActive() const { return mMouseLook; }
  const KDUIButtonState& GetButton(uint32_t inButton) const { return mButtons[inButton < mButtons.size() ? inButton : 0]; }

  // ---- Pointer feedback.
  void UpdateContextPointer();
  void UpdateHoverUnit();
  void RebuildHelpText();
  KDUnit* GetHoverUnit() const { return mHoverUnit; }
  /// The help line's text and whether it shows.
  const std::string& GetHelpText() const { return mHelpText; }
  bool GetHelpShown() const { return mHelpShown; }
  /// The shape last set by UpdateContextPointer.
  int32_t GetContextPointer() const { return mContextPointer; }

  // ---- The heads-up controls (KDUIFMainGameControls.cpp).
  /// A shown control other than the map controls lies under the point: it
  /// takes the press before the map beneath it.
  bool IsPointOverHeadsUpControl(const UIPoint& inPoint) const;
  /// Once a pass: the icon bar follows the selection and the pointer.
  void UpdateHeadsUpControls();
  /// The spell icons show the powers and area effects acting on inUnit
  /// (null: none).
  void ShowEffectIcons(const KDComplexUnit* inUnit);
  /// The form's unit icon bar, or null when the form has none.
  KDUICUnitIconBar* GetUnitIconBar() const;
  /// The improvement button beside the portrait (null until a portrait shows).
  KDUIBUpgrade* GetUpgradeButton() const { return mUpgradeButton; }
  /// A game message joins the chat column: the sender's name in the
  /// message's colour, the text (the game's markup) and the extra text
  /// (shown literally) for its display time; dropped when the same text
  /// came within its repeat-suppression time.
  void AddGameMessage(const KDGameMessageRecord& inRecord);
  KDUIChatColumn& GetChatColumn();
  /// While held (a screen over the form) the chat lines' time stands still.
  void HoldMessages(bool inHeld);
  /// The debug output pages (made with the form).
  KDUICMainScreenOutput& GetMainScreenOutput() const { return *mMainScreenOutput; }
  /// The form takes the interface thread's game-form operations while
  /// nobody else holds them (made with the form, let go with it).
  void RegisterOperations();
  void UnregisterOperations();

  // ---- Key bindings (KDUIFMainGameHotKeys.cpp).
  /// Binds the fixed keys and the player's named commands (a cinematic
  /// binds Escape only); run when the form opens and on the re-bind message.
  void BindGameHotKeys();
  /// Removes the bindings of groups 1, 0 and 4.
  void RemoveGameHotKeys();
  /// Binds "_Immediate Unload" (hot-key group 2) from the player's keys;
  /// nothing during a cinematic. Group 2 is shared with the command panel,
  /// which clears it at every rebuild: whatever clears the group calls this
  /// again, so the key stays bound exactly once.
  void BindImmediateUnloadKey();
  /// Which hot-key groups answer: 0 the game (0, 2, 4), 1 the cinematic's
  /// Escape (1, 2), 2 all; other modes leave groups 0, 1 and 4 as they are.
  void SetHotKeyGroupMode(int32_t inMode);
  int32_t GetHotKeyGroupMode() const { return mHotKeyGroupMode; }
  /// The engine's listing of the bindings after the last BindGameHotKeys.
  const std::vector<std::string>& GetHotKeyListing() const { return mHotKeyListing; }

  // ---- The status area (KDUIFMainGameStatus.cpp; graphics thread).
  void RefreshStatusArea() const;
  /// Bar 25: the remaining part of the work in the local player's research
  /// building, in percent.
  void UpdateResearchProgressBar() const;
  void ShowGameResultNotice(bool inVictory) const;
  void UpdateScenarioTimerLabel(int32_t& ioIndex) const;
  /// Interface thread, UI manager and world read locks held.
  void RefreshPlayerEventButtons();
  void RefreshPlayerEventButton(int32_t inTechnology);
  void RefreshObjectivesList();

  // ---- Messages, dialogs and the cinematic display (KDUIFMainGameMessages.cpp).
  void ShowDialogMessage(const KDDialogMessageRecord& inMessage);
  void PauseScreenMedia();
  void ResumeScreenMedia();
  void StopScreenTexts(bool inNotify);
  /// The pass's step of the dialog line: once it has scrolled its time
  /// (paused time not counted; inNow ms of TMGetTime) it ends, and the
  /// simulation learns the line is done.
  void AdvanceDialogScroll(uint32_t inNow);
  void SetMessageLineOffset(float inValue);
  void EnterCinematicDisplay();
  void LeaveCinematicDisplay();
  void ResetAfterGame();
  void RefreshMessageLabels();
  int32_t GetNarrationSound() const { return mNarrationSound; }
  int32_t GetNarrationSoundFile() const { return mNarrationSoundFile; }
  uint32_t GetNarrationPosition() const { return mNarrationPosition; }
  uint32_t GetDialogScrollTime() const { return mDialogScrollTime; }
  bool GetDialogScrollPaused() const { return mDialogScrollPaused; }
  bool GetCinematicDisplay() const { return mCinematicDisplay; }

  /// Whether the objectives list shows (the objectives key flips it).
  bool mObjectivesShown = true;
  /// 1: the game clock shows (the clock key flips it; stored as "ClockDisplay").
  int32_t mClockDisplay = 0;

  // ---- Way-point markers.
  void RebuildWaypointMarkers() const;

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
  KDUIGuardEscort& GetGuardEscortMode() const { return *mGuardEscort; }
  KDUIUnitImprovement& GetUnitImprovementMode() const { return *mUnitImprovement; }
  KDUIFMGMainGroup& GetMainGroup() const { return *mMainGroup; }
  KDDebugUnitList& GetDebugUnitList() { return mDebugUnitList; }

  /// While set the view takes no mouse input (a dialog is up).
  bool mBlocked = false;
  /// Set by a mode's click so that the click is not also taken as an order.
  bool mModeClick = false;
  /// Set while a placement ghost follows the cursor.
  bool mPlacing = false;
  /// The current handler owns the pointer shape this update.
  bool mPointerBusy = false;

 private:
  int32_t HandleNone(const UIPoint& inPoint);
  int32_t HandlePlacement(const UIPoint& inPoint);
  int32_t HandleRallyPoint(const UIPoint& inPoint);
  int32_t HandleUnload(const UIPoint& inPoint);
  int32_t HandleFollowStop(const UIPoint& inPoint);
  int32_t HandlePowerTarget(const UIPoint& inPoint);
  int32_t HandleModeObject(const UIPoint& inPoint);
  int32_t HandleGarrison(const UIPoint& inPoint);
  int32_t HandleAirportCommand(const UIPoint& inPoint);
  int32_t HandleHeal(const UIPoint& inPoint);
  int32_t HandleFlare(const UIPoint& inPoint);
  int32_t HandleAttackGround(const UIPoint& inPoint);
  int32_t HandleConvert(const UIPoint& inPoint);
  int32_t HandleParatroopers(const UIPoint& inPoint);
  int32_t HandleUnitImprovement(const UIPoint& inPoint);
  int32_t HandleParatrooperAirStrike(const UIPoint& inPoint);
  int32_t HandleAttackMove(const UIPoint& inPoint);
  int32_t HandleMove(const UIPoint& inPoint);
  /// Modes 27 and 28: a move (plain or attacking) to the ground point.
  int32_t HandleGroundMove(const UIPoint& inPoint, int32_t inShape, bool inPlainMove);
  int32_t HandleCinematicKeys();
  int32_t HandleNoKeys() { return 0; }
  /// Modes 16 and 20: only with a selection, the cancel button shown.
  void EnterTargetMode(int32_t inMode);
  void ShowCancelButton();
  /// Returns to mode 0 and frees the pointer shape.
  void Leave();
  void UpdateMouseLook();
  void TakeEventPoint(const UIPoint& inPoint);
  bool SelectionNotEmpty() const;
  /// The data copy's step: the oldest waiting scenario question opens the
  /// decision dialog (form 37) while the game form is on top.
  void OpenWaitingDecision() const;

  // Presentation state of the interface thread; never saved.
  std::array<std::string, kkduiErrorLineCount> mErrorLines;
  mutable bool mErrorLinesChanged = false;  ///< guarded by mErrorSection
  mutable TSCriticalSection mErrorSection;
  mutable std::array<std::string, kkduiErrorLineCount> mShownErrorLines;  ///< control 27's lines
  std::unique_ptr<KDUIBuildWall> mWallMode;
  std::unique_ptr<KDUIBuildGate> mGateMode;
  std::unique_ptr<KDUIPatrol> mPatrolMode;
  std::unique_ptr<KDUIGuardEscort> mGuardEscort;
  std::unique_ptr<KDUIUnitImprovement> mUnitImprovement;
  std::map<std::string, GETexture*> mResourceTextures;  ///< one reference each; null when missing
  std::vector<GERectangle> mTextClipAreas;
  GERectangle mBottomRightArea, mBottomLeftArea, mTopStripArea;
  std::unique_ptr<KDUIFMGMainGroup> mMainGroup;
  mutable TMPoll mStatusPoll;          ///< 200 ms: status refresh and way-point marks
  mutable int32_t mStatusPollCount = 0;
  KDAScroll* mScroll;
  KDAMouseClick* mMouseClick;
  KDALasso* mLasso;
  KDABuild* mBuild;
  KDACalamity* mCalamity;
  KDUnit* mHoverUnit = nullptr;  ///< one reference held
  std::array<KeyboardHandler, kkduiPointerModeCount> mKeyboardHandlers{};
  std::array<MouseHandler, kkduiPointerModeCount> mMouseHandlers{};
  int32_t mPointerMode = kkdpmNormal;
  int32_t mSkinCivilization = -1;
  int32_t mContextPointer = 0;
  int32_t mLoggedContextPointer = 0;  ///< the shape the debug output last named
  std::string mHelpText;
  const UIControl* mHelpControl = nullptr;  ///< the control under the pointer when the help line was last rebuilt
  bool mHelpShown = false;
  /// Read and cleared by the data copy; set also from the simulation's
  /// thread when a unit's timed mode ends.
  mutable std::atomic<bool> mRefreshPanel{true};
  /// Set by the data copy when it posted the decision dialog's push;
  /// cleared when the form is active again.
  mutable std::atomic<bool> mDecisionPosted{false};
  bool mHelpPopupMoved = false;
  bool mHelpTextDirty = true;
  bool mTexturesLoaded = false;
  bool mPrepared = false;
  uint32_t mTextureLoads = 0;
  // The Shift latches of the airport commands and of the rally point.
  bool mAirportShiftLatch = false;
  bool mRallyShiftLatch = false;
  bool mMouseLook = false;
  std::array<KDUIButtonState, 4> mButtons{};  ///< left, right, middle (drag scroll), side (mouse look)
  uint32_t mMouseHolder = 0;                  ///< id of the control a press went to; 0 none
  uint32_t mPressedKey = 0;                   ///< the key the keyboard handlers read
  KDUICCommandUnits* mCommand = nullptr;  ///< owned by the form's control list
  KDUICSelectUnits* mSelect = nullptr;
  KDDebugUnitList mDebugUnitList;
  KDUIChatColumn mChatColumn;
  std::unique_ptr<KDUICMainScreenOutput> mMainScreenOutput;
  KDUIBUpgrade* mUpgradeButton = nullptr;  ///< owned by the form's control list
  bool mChatColumnFound = false;
  bool mChatHeld = false;  ///< a screen covers the form: its messages wait
  int32_t mHotKeyGroupMode = 0;
  std::vector<std::string> mHotKeyListing;
  void BindNamedGameHotKeys();
  /// The wall, gate and patrol keys (group 0).
  void BindModeKeys();
  // The status area's and the messages' presentation state; never saved.
  mutable int32_t mMessageLabelLineCount = -1;
  mutable uint32_t mPausedNoticeDeadline = 0;  ///< ms of TMGetTime; 0 no result notice yet
  std::map<std::string, uint32_t> mTimedNoticeExpiry;  ///< text → ms from which it may show again
  int32_t mNarrationSound = -1;      ///< playing instance
  int32_t mNarrationSoundFile = -1;  ///< loaded sound
  uint32_t mNarrationPosition = 0;   ///< ms into the narration when paused
  uint32_t mDialogScrollTime = 0;    ///< ms the dialog line scrolls over; 0 none
  uint32_t mDialogScrolled = 0;      ///< ms it has scrolled
  uint32_t mDialogScrollStep = 0;    ///< TMGetTime ms of its last step
  bool mDialogScrollPaused = false;
  bool mCinematicDisplay = false;
  std::vector<uint32_t> mCinematicHidden;  ///< controls the cinematic display hid
  /// What the interface thread asks of the game form, while no other
  /// screen has taken that place.
  std::unique_ptr<KDGameFormOperations> mOperations;
  UIPoint mLastMouse{-1.0f, -1.0f};     ///< the pointer of this pass
  UIPoint mManagerMouse{-1.0f, -1.0f};  ///< the manager's pointer at the last pass
};
