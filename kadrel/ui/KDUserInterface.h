// The user-interface object, gUserInterfaceThread: the main thread after
// start-up. It owns the thread's mailbox, the queue of actions with its undo
// and redo lists, and the loop that drains the mailbox, dispatches the
// messages, watches the display device, polls keyboard and mouse, updates
// the forms and performs the queued actions. Other threads only post
// messages (the Post… functions) or queue actions. Times are TMGetTime ms.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ts/TSCriticalSection.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

class FSFileSpec;
class KDCommandLineServices;
class KDHotKeyTable;
class ISInputScript;
class KDOnlineScript;
class KDAction;
class TSEvent;
class TSThread;
class UIEvent;
class UIForm;
struct KDViewRectangle;

/// The hot keys as the loop loads them before it starts and saves them after
/// it ends. Load answers 0 when the stored keys could be opened (or created).
struct KDHotKeyStore {
  std::function<int32_t()> mLoad;
  std::function<void()> mSave;
};

class KDUserInterface {
 public:
  /// Takes the calling thread (the main thread) as its own.
  KDUserInterface();
  virtual ~KDUserInterface();
  KDUserInterface(const KDUserInterface&) = delete;
  KDUserInterface& operator=(const KDUserInterface&) = delete;

  // ---- The loop (KDUserInterface.cpp).
  /// Runs the loop until a quit message; 0 for a normal end, non-zero when
  /// the hot keys could not be loaded (the loop never ran).
  int32_t Run(const UWideString& inCommandLine);
  /// Set-up before the loop: the interface layer, start-up nodes 41 and 6,
  /// the hot keys. Returns the hot keys' load result.
  int32_t PrepareRun();
  /// One pass of the loop (Run calls it until the quit flag is set).
  void RunPass();
  void UpdateInput();
  void HandleLostDevice();
  /// Stops drawing around work that changes forms; drops and re-takes the
  /// online service's lock and the UI lock when this thread holds them.
  void WaitForGraphicsIdle();
  void ResumeGraphics();
  /// From another thread: returns once every message posted before has been
  /// dispatched and, with inWaitForPass, once that pass has finished.
  ESResult RequestFinish(bool inWaitForPass);
  /// RequestFinish(true), then a finished graphics frame.
  ESResult WaitForNextPass();

  // ---- Focus and the window (KDUserInterfaceWindow.cpp).
  void SuspendOnFocusLoss();
  void ResumeAfterFocusLoss();
  /// Takes this pass's window events and typed text (the window procedure).
  void HandleWindowEvents();
  /// A typed character by the character rules (Ctrl without Alt types nothing).
  void HandleTypedCharacter(uint32_t inCharacter, uint32_t inModifiers);

  // ---- Messages (KDUserInterfaceMessages.cpp, KDUserInterfaceDispatch.cpp).
  void DispatchMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);
  ESResult PostGraphicsRequestAndWait(int32_t inKind, bool inValue, uint8_t inFlag);
  ESResult PostForwardPreload(int32_t inTechnologyID);
  ESResult PostShowCivilizationName();
  ESResult PostSetCommandGroupPage(uintptr_t inObject, uintptr_t inPage);
  ESResult PostScenarioFinished(int32_t inOutcome, bool inAsk);
  ESResult PostLobbyCountdownTick(uint32_t inSeconds, bool inFlag);
  ESResult PostAddChatMessage(const KDDialogMessageRecord& inMessage);
  /// The editor form switches to tab inTab, enabling entity group inGroup.
  ESResult PostEditorEnableGroup(uint32_t inGroup, uint32_t inTab);
  ESResult PostEndCinematic(const KDViewRectangle& inRectangle, bool inApply);
  ESResult PostBeginCinematic();
  ESResult PostTestScenarioFromCopy();
  ESResult PostPopFormSynchronized(bool inFlag, UIForm* inForm);
  ESResult PostEndSessionToForm(uint32_t inFormID);
  ESResult PostCancelJoin(bool inFlag);
  ESResult PostLeaveEditor();
  ESResult PostRestartOrReturnToEditor(bool inFlag);
  ESResult PostQuit();
  ESResult PostPauseGameScreenMedia(bool inPause);
  ESResult PostCloseOnlineService(UIForm* inForm);
  ESResult PostShowLoadedMainScreen();
  ESResult PostGameFormTick();
  ESResult PostOnlineServiceError(UIForm* inForm, uint32_t inStringID);
  ESResult PostOpenLoadingScreen();
  ESResult PostLoadGameFile(const FSFileSpec& inFile);
  ESResult PostEvent(UIEvent* inEvent, uintptr_t inArgument);
  ESResult PostStopGameScreenText();
  ESResult PostPopForm(UIForm* inForm, bool inFlag);
  ESResult PostPushForm(UIForm* inForm, bool inFlag);
  ESResult PostQueueLoadedAction(KDAction* inAction);
  ESResult PostDestroyClosedForm(UIForm* inForm, void (*inFunction)(void*), void* inData);
  ESResult PostHostNewSession();
  ESResult PostTestScenarioInPlace();
  ESResult PostSwapForm(UIForm* inForm, bool inFlag);
  ESResult PostChangeRasterizer(uint32_t inRasterizer, uint32_t inScreen);
  /// 0 without posting outside a game (and outside the editor's own game).
  ESResult PostGameMessage(float inRed, float inGreen, float inBlue, const UWideString& inText,
                           const UWideString& inExtraText, uint32_t inDisplayTime, int32_t inDisplayMode,
                           uint32_t inRepeatInterval);
  ESResult PostGameMessageWithSender(float inRed, float inGreen, float inBlue, const UWideString& inText,
                                     const UWideString& inSender, const UWideString& inExtraText,
                                     uint32_t inDisplayTime, int32_t inDisplayMode, uint32_t inRepeatInterval);
  ESResult PostWhiteGameMessage(const UWideString& inText, uint32_t inRepeatInterval);
  ESResult PostCloseCommandPage();
  ESResult PostToggleCommandPage();
  ESResult PostRefreshObjectives();
  /// The game screen's briefing buttons start blinking (a scenario text
  /// changed).
  ESResult PostBlinkBriefingButtons();
  ESResult PostRefreshGameStatus();
  ESResult PostUpdateHelpString();
  ESResult PostUpdatePlayerEventButton(uint32_t inEvent);
  ESResult PostRefreshPlayerEventButtons();
  ESResult PostRefreshDiplomacy();
  ESResult PostSetForm42Progress(int32_t inValue);
  ESResult PostLobbyRefreshSlot(uint32_t inSlot, uintptr_t inValue);
  ESResult PostLobbyRefreshOptions();
  ESResult PostLagStatus(uint16_t inLagState, bool inNotify);
  ESResult PostSetPlayerLoadProgress(uint32_t inSlot, int32_t inValue);
  ESResult PostLobbySlotState(uint8_t inSlot, uint8_t inState);
  ESResult PostLobbyRefreshAll();
  ESResult PostRefreshScores();
  /// Shows the loading fraction (0..1) and, in a network game, tells the
  /// other players at every new step of 20 percent.
  ESResult SetLoadPercent(float inFraction);
  ESResult PostSetLoadText(uint32_t inStringID);
  ESResult PostRefreshGameStatusLocked();
  ESResult PostSetInputEnabled(bool inEnabled);
  /// The screenshot key: a capture when screenshots are allowed.
  void RequestScreenshot();

  // ---- Game start and end (KDUserInterfaceGameFlow.cpp). Each transition
  // stops drawing first and resumes it last; locks are taken in the order
  // UI lock, world write lock, options lock.
  /// The game-flow messages of the mailbox (the screen hooks' game flow).
  void HandleGameFlow(uint32_t inID, uintptr_t inA, uintptr_t inB);
  /// Changes the display mode when the current screen's differs.
  void SetVideoMode(uint32_t inWidth, uint32_t inHeight, uint32_t inDepth);
  /// Switches to rasterizer inIndex of the engine's list on screen inScreen
  /// (drawing stopped by the caller).
  void ChangeRasterizer(uint32_t inIndex, uint32_t inScreen);
  void OpenLoadingScreen();
  /// Opens the set-up game behind the loading screen and tells the host: on
  /// the pre-loading thread when it runs, this thread waiting for it.
  void LoadSetUpGame();
  /// The opening itself, on the calling thread; true when the game opened.
  bool OpenSetUpGame();
  void WaitForKeyBeforeMainScreen();
  void ShowLoadedMainScreen();
  /// Tears down the current game and shows inForm (null: pops the top form);
  /// with inRestoreMode the stored video mode comes back.
  void EndGame(UIForm* inForm, bool inRestoreMode);
  void EndSessionToForm(uint32_t inFormID);
  /// Loads the saved game inFile over the running game; an unreadable file
  /// is reported and the running game goes on.
  void LoadGameFile(FSFileSpec& inFile);
  /// inOutcome 1: won. With inAsk the player is asked before the next
  /// campaign scenario loads. The game's options name the campaign; the
  /// scenario played is found by its packed file name or by its title.
  void ScenarioFinished(int32_t inOutcome, bool inAsk);
  /// Loads the campaign scenario inName (a bare file name without its
  /// extension, stored in the package under its packed name) of the chosen
  /// campaign, hands it to the information screen as a campaign scenario and
  /// opens that screen.
  void LoadCampaignScenario(const UWideString& inName);
  /// 1039: saves the edited scenario as the test copy and starts a
  /// one-machine game on it; a copy that cannot be saved is reported and
  /// the editor comes back.
  void TestScenarioFromCopy();
  /// 1064 (inInGame true) and the editor's own load (false): ends the
  /// current game and hosts a new one-machine game on the same set-up
  /// options, behind the loading screen; the in-game flag becomes inInGame.
  void HostNewSession(bool inInGame);
  /// 1043: the loading screen of a game loaded for the editor (the in-game
  /// flag cleared; the editor form follows it).
  void OpenLoadingScreenInGame();
  /// 1041: ends the test game. With inFromCopy the editor gets the test
  /// copy back (the scenario as it was when the test began); without it the
  /// editor goes on with the test game's world.
  void RestartOrReturnToEditor(bool inFromCopy);

  // ---- Actions (KDUserInterfaceActions.cpp).
  void QueueAction(KDAction* inAction);
  void PerformQueuedActions();
  /// 0, or 7 when the list is empty.
  int32_t Undo();
  int32_t Redo();
  uint32_t GetActionCount() const;
  uint32_t GetUndoCount() const;
  uint32_t GetRedoCount() const;
  /// Releases every queued, undoable and redoable action.
  void ClearActions();

  TSThread* GetThread() const { return mThread; }
  uint32_t GetRandomSeed() const { return mRandomSeed; }
  /// The loading screen's bar of the local player: 0..7 for a new game's
  /// two columns, the row for a loaded game, -1 when no bar shows it. The
  /// loading screen sets it as it lays out the players; the load percent
  /// goes to that bar here and, as the player index of the load-percent
  /// message, to the same bar on every other machine.
  int32_t GetOwnBarIndex() const { return mOwnBarIndex.load(); }
  void SetOwnBarIndex(int32_t inIndex) { mOwnBarIndex.store(inIndex); }
  /// The seed of the editor's next random map (the Map tab writes it).
  int32_t GetRandomMapSeed() const { return mRandomMapSeed; }
  void SetRandomMapSeed(int32_t inSeed) { mRandomMapSeed = inSeed; }
  void SetRandomSeed(uint32_t inSeed) { mRandomSeed = inSeed; }
  bool GetInputEnabled() const { return mInputEnabled != 0; }
  bool GetQuit() const { return mQuit != 0; }
  bool GetDeviceLost() const { return mDeviceLost != 0; }
  bool GetFocusLost() const { return mFocusLost != 0; }
  bool GetPausedByFocusLoss() const { return mPausedByFocusLoss != 0; }
  KDHotKeyStore& GetHotKeyStore() { return mHotKeys; }
  /// The hot keys in use: filled before the loop, saved after it.
  KDHotKeyTable& GetHotKeyTable() { return *mHotKeyTable; }
  /// Passes run so far.
  uint64_t GetPassCount() const { return mPassCount; }
  /// How often a working device is tested (ms; 1000 unless a test shortens it).
  void SetDeviceCheckInterval(uint32_t inInterval) { mDeviceCheckInterval = inInterval; }
  /// An input script run once per pass (tests under a virtual display).
  void SetInputScript(std::unique_ptr<ISInputScript> inScript);

 private:
  void DrainMailbox(std::vector<std::array<uintptr_t, 3>>& outMessages);
  void HandleQuit();
  void HandleGraphicsRequest(uintptr_t inRequest, uintptr_t inFlag);
  void HandleGameMessage(uintptr_t inRecord);
  void HandleDestroyClosedForm(uintptr_t inForm, uintptr_t inRecord);
  void HandleFormStack(uint32_t inID, uintptr_t inA, uintptr_t inB);
  void HandleCinematic(uint32_t inID, uintptr_t inA);
  void HandleLoadingForm(uint32_t inID, uintptr_t inA, uintptr_t inB);
  bool HandleGameFormMessage(uint32_t inID, uintptr_t inA, uintptr_t inB);
  ESResult Post(uint32_t inID, uintptr_t inA, uintptr_t inB, bool inSecond = false);
  /// Alt+Tab and Alt+Escape key-ups minimise in full screen.
  void HandleSystemKeys();
  /// The editor's own load: reads the scenario inFile into the editor's
  /// world and shows the editor again; a failure is reported over it.
  void LoadScenarioIntoEditor(FSFileSpec& inFile);
  /// Shows the editor form again in place of the current form (its Open
  /// takes input again and starts a new loader thread).
  void ReopenScenarioEditor();
  /// Makes this object the game-flow handler of the mailbox and links the
  /// interface's sends to the communications object, where nothing else
  /// has; ReleaseGameFlow undoes what it did.
  void InstallGameFlow();
  void ReleaseGameFlow();
  /// Acts on what the communications object told the interface since the
  /// last pass: loading, the main screen, chat lines, pauses and boots.
  void HandleCommunicationsPosts();
  /// Puts the game form in its normal pointer mode once the game begins.
  void LeaveStartPointerMode();
  /// Queues an action this object made and lets go of its reference.
  void QueueOwnAction(KDAction* inAction);

  // Presentation: interface thread only unless said otherwise.
  std::deque<KDAction*> mActionQueue;  ///< one reference each; mActionLock
  std::deque<KDAction*> mUndoList;     ///< oldest first, at most 100; mUndoLock
  std::deque<KDAction*> mRedoList;     ///< mRedoLock
  TSThread* mThread;
  mutable TSCriticalSection mActionLock, mUndoLock, mRedoLock;
  TSEvent* mMessageQueueDone = nullptr;  ///< manual reset; set by 1073
  TSEvent* mThreadFinished = nullptr;    ///< manual reset; set after a finishing pass
  std::unique_ptr<KDHotKeyTable> mHotKeyTable;
  KDHotKeyStore mHotKeys;
  uint32_t mRandomSeed;  ///< the game's seed until a start-loading message brings one
  /// Presentation: written on the interface thread, read by the loading
  /// thread's load percent.
  std::atomic<int32_t> mOwnBarIndex{-1};
  /// Why this machine's game is about to end (booted or out of step), shown
  /// before it ends; 0 none.
  uint32_t mEndOfGameNotice = 0;
  int32_t mRandomMapSeed = 0;
  uint8_t mInputEnabled = 1;
  uint8_t mQuit = 0;
  uint8_t mDeviceLost = 0;
  /// The unit layer had its box buffers when the device was lost, so the
  /// restore makes them again.
  bool mUnitBuffersReleased = false;
  uint8_t mFinishRequested = 0;
  uint8_t mPausedByFocusLoss = 0;
  uint8_t mFocusLost = 0;
  bool mOwnsGameLoader = false;  ///< this interface installed the pre-loader's game loader
  bool mDeviceCheckStarted = false;
  uint32_t mLastDeviceCheck = 0;
  uint32_t mDeviceCheckInterval = 1000;
  uint64_t mPassCount = 0;
  std::unique_ptr<ISInputScript> mInputScript;
  std::unique_ptr<KDOnlineScript> mOnlineScript;
  /// The players' media lists the next loading screen is opened with.
  std::vector<std::vector<std::string>> mLoadList;
  bool mOwnsGameFlow = false;
  bool mOwnsScenarioPresentation = false;
  /// The command-line services this object put in front (owned).
  KDCommandLineServices* mCommandLineServices = nullptr;
  bool mOwnsCommunicationsLink = false;
};

extern KDUserInterface* gUserInterfaceThread;

/// The end of the network session from this machine's side. A joining
/// machine that is still connected leaves: in a started game as a silent
/// drop of its own player, before it with a leaving notice to the host. The
/// host ends a running game to the post-game summary; otherwise, in game
/// states 0, 3 and 4, it queues its own machine's removal (254).
void KDHandleLostConnection();

/// The hooks through which the entry makes, runs and deletes the
/// user-interface object.
KDUserInterfaceHooks KDGetUserInterfaceHooks();

/// Window state kept beside the object: the focus bits, the foreground and
/// minimised flags (the window procedure's statics).
struct KDWindowState {
  bool mWindowActive = true;
  bool mApplicationActive = true;
  bool mForeground = true;
  bool mMinimized = false;
  bool mHotKeyMinimized = false;
  bool mSavedScreenSaver = true;
};
KDWindowState& KDGetWindowState();
