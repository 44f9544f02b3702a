// The game screen's commands on the interface, the camera and the running
// game: opening the chat, diplomacy, options and message-log forms, the
// Escape key, the flare mode, pause and game speed, the camera's tilt and
// zoom style, following a unit, the clock, the one-message shortcuts, the
// debug displays and the scenario's decision dialog; and the camera keys
// (keyboard scroll, zoom, field of view, rotation).
//
// Interface thread, from the game form's hot keys and controls, under the
// UI manager's lock; each answers kuieDone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kadrel/ui/KDUIScreenEvents.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"

class KDAScroll;
class UIForm;

/// Forms the commands open.
inline constexpr uint32_t kkduiChatForm = 18;
inline constexpr uint32_t kkduiOptionsMenuForm = 28;
inline constexpr uint32_t kkduiChatLogForm = 29;
inline constexpr uint32_t kkduiDecisionForm = 37;
/// The notices of the camera's tilt presets 0, 1, 2 and view modes 0, 1, 2.
inline constexpr int32_t kkduiTiltNotices[3] = {8624, 8625, 8626};
inline constexpr int32_t kkduiViewModeNotices[3] = {8615, 8616, 8617};
/// The world-table records of the game speed's limits and step.
inline constexpr int64_t kkduiSpeedLimitsRecord = 43;
inline constexpr int64_t kkduiSpeedStepRecord = 44;

/// Whether more than one machine plays this game.
bool KDIsMultiplayerGame();

/// Makes the game-command event of UI-database event id inID (list 5), or
/// null for an id these commands do not make.
UIEvent* KDCreateGameCommandEvent(uint32_t inID);

/// The new game speed of a speed key, or 0 when the key does nothing (the
/// speed locked, or the step would leave inLowest..inHighest).
float KDComputeGameSpeedChange(float inSpeed, bool inIncrease, float inLowest, float inHighest, float inStep,
                               bool inLocked);

/// A command with no parameter, told apart by its kind.
class KDUIEGameCommand : public KDUINamedEvent {
 public:
  const char* GetClassName() const override;
  enum Kind : uint8_t {
    kDisplayDiplomacy,
    kDisplayOptions,
    kShowPreviousMessages,
    kCancelUpdateState,
    kFlareMode,
    kReturnToHomeRotation,
    kEndScenarioDialog,
    kToggleGameClock,
    kSwapSelectedGroup,
    kImmediateUnload,
    kEnterShiftMode,
    kExitShiftMode,
    kToggleCameraView,
    kTogglePerspective,
    kToggleCivTechTree,
    kToggleWorldVisible,
    kAttackMove,
    kToggleGhostUnitRotations,
    kDisplayScenarioIntro,
    kEnterScenarioEditor,
  };
  explicit KDUIEGameCommand(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  Kind GetKind() const { return mKind; }

 private:
  int32_t ToggleCamera(UIForm* inForm, bool inTilt);
  int32_t EnterScenarioEditor();
  Kind mKind;
};

/// Opens the chat form in mode mMode (0 to 4).
class KDUIEMGDisplayChat : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGDisplayChat"; }
  explicit KDUIEMGDisplayChat(int32_t inMode) : mMode(inMode) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mMode;
};

/// Raises (mIncrease) or lowers the game speed by the world table's step.
class KDUIEMGChangeGameSpeed : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGChangeGameSpeed"; }
  explicit KDUIEMGChangeGameSpeed(bool inIncrease) : mIncrease(inIncrease ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mIncrease;
};

/// Pauses or resumes the game for player mPlayer (0: the local player).
class KDUIEMGPauseGame : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGPauseGame"; }
  explicit KDUIEMGPauseGame(int32_t inPlayer) : mPlayer(inPlayer) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mPlayer;
};

/// Moves the camera to the next selected unit (or the focus unit); with
/// mFollow it keeps following it.
class KDUIEMGFollowUnit : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGFollowUnit"; }
  explicit KDUIEMGFollowUnit(bool inFollow) : mFollow(inFollow ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mFollow;
};

/// Fires the first shown command button whose technology has the special
/// action flag, the panel's command row before its other buttons (list
/// entries skipped), and counts a hot-key use; refuses when none shows.
class KDUIEMGSpecialActionCast : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGSpecialActionCast"; }
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
};

/// Kills the selected unit (mAll: every selected unit).
class KDUIEMGKillUnits : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGKillUnits"; }
  explicit KDUIEMGKillUnits(bool inAll) : mAll(inAll ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mAll;
};

/// Outside multiplayer: the computer players attack the local player.
class KDUIEMGAttackPlayer : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGAttackPlayer"; }
  KDUIEMGAttackPlayer(int32_t inWord, bool inFlag) : mWord(inWord), mFlag(inFlag ? 1 : 0) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mWord;
  uint8_t mFlag;
};

/// A building in the selection changes its rally timer by mStep.
class KDUIEMGIncrementRallyTimer : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGIncrementRallyTimer"; }
  explicit KDUIEMGIncrementRallyTimer(uint8_t inStep) : mStep(inStep) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  uint8_t mStep;
};

/// Steps a debug display forward or back: the terrain overlay (mLabels) or
/// the form's debug output pages.
class KDUIEMGToggleDebugPage : public KDUINamedEvent {
 public:
  /// The three debug displays the editor's test game steps by key.
  enum Page : uint8_t { kMainScreenOutput, kTerrainLabels, kSelectionCircle };
  const char* GetClassName() const override {
    switch (mPage) {
      case kTerrainLabels: return "KDUIEMGToggleTerrainLabels";
      case kSelectionCircle: return "KDUIEMGToggleSelectionCircle";
      default: return "KDUIEMGToggleMainScreenOutput";
    }
  }
  KDUIEMGToggleDebugPage(Page inPage, bool inForward) : mPage(inPage), mForward(inForward) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  Page mPage;
  bool mForward;
};

/// Writes the media report to "Media Dump.txt" beside the program.
class KDUIEMGDumpLoadedMedia : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGDumpLoadedMedia"; }
  KDUIEMGDumpLoadedMedia(bool inDeleteFirst, bool inDetail) : mDeleteFirst(inDeleteFirst), mDetail(inDetail) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The folder the file goes to; empty for the program's start-up folder.
  static std::string sFolder;
  bool mDeleteFirst;
  bool mDetail;
};

// ---- The scenario's decision dialog (form 37).

/// Lays out the decision tree mTree on form 37 and pauses a single-player game.
class KDUIEMGOpenDesicionTree : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGOpenDesicionTree"; }
  explicit KDUIEMGOpenDesicionTree(int32_t inTree) : mTree(inTree) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mTree;
};

/// An option of the dialog was chosen: the choice goes to the chat log and
/// its effect fires.
class KDUIEMGFireDesicionTreeEffect : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGFireDesicionTreeEffect"; }
  KDUIEMGFireDesicionTreeEffect(int32_t inEffect, int32_t inTree, int32_t inOption)
      : mEffect(inEffect), mTree(inTree), mOption(inOption) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mEffect;
  int32_t mTree;
  int32_t mOption;
};

/// The dialog offered nothing: its caption goes to the chat log.
class KDUIEMGLeaveDesicionTree : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEMGLeaveDesicionTree"; }
  explicit KDUIEMGLeaveDesicionTree(int32_t inTree) : mTree(inTree) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mTree;
};

/// One decision tree as the dialog shows it: a caption and its options
/// (text, scenario effect id); an option with an empty text is not offered.
struct KDUIDecisionTree {
  std::string mCaption;
  struct Option {
    std::string mText;
    int32_t mEffect = -1;
  };
  std::vector<Option> mOptions;
};
/// When set, finds decision tree inTree in place of the scenario's questions
/// (tests set it).
extern std::function<bool(int32_t inTree, KDUIDecisionTree& outTree)> gKDFindDecisionTree;
/// When set, takes the decision dialogs' lines in place of the chat log.
extern std::function<void(const std::string& inText)> gKDAddChatLogLine;
/// Takes the oldest question the scenario put to the local player that no
/// dialog has shown yet; false when none waits. Graphics thread, world read
/// lock held.
bool KDTakeWaitingDecisionTree(int32_t& outTree);

// ---- Camera keys.

/// Scrolls one keyboard step in mDirection (0 up, 1 down, 2 left, 3 right,
/// 4 to 7 the fine steps) while the key is held.
class KDUIEKeyboardScroll : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEKeyboardScroll"; }
  KDUIEKeyboardScroll(KDAScroll* inScroll, int32_t inDirection);
  ~KDUIEKeyboardScroll() override;
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  KDAScroll* mScroll;  ///< one reference held
  int32_t mDirection;
};

/// Zooms one key step: 0 in, 1 out, 2 and 3 a tenth of a step.
class KDUIEHotKeyZoom : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHotKeyZoom"; }
  explicit KDUIEHotKeyZoom(int32_t inDirection) : mDirection(inDirection) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The zoom after one step from inZoom.
  static float StepZoom(float inZoom, int32_t inDirection);
  int32_t mDirection;
};

/// Widens (direction 0) or narrows the field of view by 0.1 degree.
class KDUIEHotKeyFieldOfView : public KDUINamedEvent {
 public:
  const char* GetClassName() const override { return "KDUIEHotKeyFieldOfView"; }
  explicit KDUIEHotKeyFieldOfView(int32_t inDirection) : mDirection(inDirection) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  int32_t mDirection;
};

/// The camera-rotate key: press locks the pointer, hold turns the camera
/// by the mouse's movement, release frees the pointer (view mode 2 only).
class KDUIECameraRotateKey : public KDUINamedEvent {
 public:
  const char* GetClassName() const override {
    return mPhase == kDisableMouseMove ? "KDUIEDisableMouseMove" : mPhase == kRotateCamera ? "KDUIERotateCamera" : "KDUIEEnableMouseMove";
  }
  enum Phase : uint8_t { kDisableMouseMove, kRotateCamera, kEnableMouseMove };
  explicit KDUIECameraRotateKey(Phase inPhase) : mPhase(inPhase) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  /// The turn (yaw, pitch) of a mouse movement at zoom inZoom.
  static void ComputeTurn(float inMoveX, float inMoveY, float inZoom, float& outYaw, float& outPitch);
  Phase mPhase;
};
