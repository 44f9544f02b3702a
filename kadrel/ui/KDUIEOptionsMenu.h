// The in-game options menu (form 28): back to the game, resign, pause, the
// chat log, the game settings, save, load, restart, and exit or back to the
// editor. Every change of the running game is asked first. Interface
// thread; the events run under the UI manager's lock and the world read
// lock.
#pragma once

#include <array>
#include <cstdint>

#include "kadrel/ui/KDUIScreenEvents.h"

/// Form 28's buttons 0..10.
inline constexpr uint32_t kkdoeForm = 28, kkdoeButtons = 11;
inline constexpr uint32_t kkdoeReturn = 0, kkdoeResign = 1, kkdoePause = 2, kkdoeRestart = 3, kkdoePrevious = 4,
                          kkdoeLoadSaved = 5, kkdoeLoadScenario = 6, kkdoeSave = 7, kkdoeBriefing = 8,
                          kkdoeSettings = 9, kkdoeExit = 10;
/// Strings of the menu.
inline constexpr uint32_t kkdoePausedString = 30666, kkdoeResignQuestion = 10044, kkdoeRestartQuestion = 10045,
                          kkdoeEditorQuestion = 10046, kkdoeScenarioExitQuestion = 10043, kkdoeExitQuestion = 10095,
                          kkdoeEditorString = 31257, kkdoeSaveScenarioString = 30513;

/// What decides which buttons form 28 shows.
struct KDOptionsMenuSituation {
  bool mLocalLeft = false;    ///< the local player has left the game
  bool mReplay = false;       ///< a server playing a recording back
  bool mMultiplayer = false;
  bool mServer = true;
  bool mTestPlay = false;     ///< the scenario editor's test play
};
/// Whether each of buttons 0..10 is shown.
std::array<bool, kkdoeButtons> KDOptionsMenuShown(const KDOptionsMenuSituation& inSituation);
/// The situation of the running game.
KDOptionsMenuSituation KDGetOptionsMenuSituation();

/// The menu's events: the class name says which button.
class KDUIEMGOEEvent : public KDUINamedEvent {
 public:
  enum Action : uint8_t {
    kReturnToGame, kResign, kPauseGame, kRestartGame, kPreviousMessages, kLoadSavedGame, kLoadScenario,
    kSaveGame, kGameBriefing, kGameSettings, kExitGame, kReturnToEditor, kCloseOptions
  };
  explicit KDUIEMGOEEvent(Action inAction) : mAction(inAction) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;
  Action GetAction() const { return mAction; }

 private:
  Action mAction;
};

/// Form 28's open event: pauses a one-machine hosted game, sets the button
/// events and which are shown, and binds Escape.
class KDUIEMGOEOpenOptionsScreen : public KDUINamedEvent {
 public:
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override { return "KDUIEMGOEOpenOptionsScreen"; }
};

/// The resign question's confirmation: resigns unless a host migration has
/// begun meanwhile, and goes back to the game form.
void KDOptionsMenuConfirmResign(void* inData);
