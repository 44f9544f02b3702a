// The in-game options menu's events.
#include "kadrel/ui/KDUIEOptionsMenu.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIESaveLoadEvents.h"
#include "kadrel/ui/KDUIEScenarioEvents.h"
#include "kadrel/ui/KDUIESettingsEvents.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Runs the menu a player opens during a game. The open event takes a snapshot of the situation,
// decides from it which buttons show, and ties each button to an event holding one action.
// Pressing a button carries that action out, mostly by posting work to the interface thread;
// resigning, restarting, exiting and returning to the editor ask a question first, and the
// function passed with the question does the work. The state can change while a question is open,
// so some of these functions test it again.
constexpr uint32_t kOEKeyEscape = 1;
constexpr uint32_t kOEChatLogForm = 29, kOESettingsForm = 5;
constexpr uint32_t kOEGameFormOptionsButton = 3;
constexpr uint32_t kOECentred = 2;
constexpr uint32_t kOEMainScreenForm = 12;
constexpr uint32_t kOEPostGameForm = 25;

KDUIManager* OEManager() { return KDGetUIManager(); }

// A test play is a game run while the scenario editor is active. Without a manager the answer is
// no.
bool OETestPlay() {
  const KDUIManager* const theManager = OEManager();
  return theManager != nullptr && theManager->GetScenarioEditorActive();
}

void OEPopToGame() {
  KDUIManager* const theManager = OEManager();
  if (gUserInterfaceThread != nullptr) {
    // Names the main game form as the target, so whatever lies above it goes with the menu.
    // Without a manager the target is null.
    gUserInterfaceThread->PostPopForm(theManager != nullptr ? theManager->GetMainGameForm() : nullptr, true);
  }
}

// inConfirmed is the one callback given, so an answer other than yes changes nothing here. Without
// a manager no question appears and the action is not taken.
void OEAsk(uint32_t inString, void (*inConfirmed)(void*)) {
  if (KDUIManager* const theManager = OEManager()) {
    theManager->CreateQuestionBox(KDGetString(inString).ToUTF8(), kOECentred, nullptr, inConfirmed, nullptr, nullptr,
                                  nullptr);
  }
}

// Takes over the caller's reference, which lets callers pass a new event directly. It is dropped
// even when there is no thread to post to, so the event does not leak.
void OEPostScreen(UIEvent* inEvent) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEvent(inEvent, 0);
  inEvent->Dereference();
}

void OEConfirmRestart(void*) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostHostNewSession();
}

void OEConfirmReturnToEditor(void*) {
  KDSaveChannel& theChannel = KDGetSaveChannel();
  // Tested when the answer comes, not when the question is put. Only a host outside multiplayer
  // with a request value other than 0 may go back; otherwise the answer has no effect.
  if (!theChannel.IsHost() || theChannel.GetRequestValue() == 0 || theChannel.IsMultiplayer()) return;
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostRestartOrReturnToEditor(OETestPlay());
    gUserInterfaceThread->PostPauseGameScreenMedia(true);
  }
}

void OEConfirmExit(void*) {
  // The session ends as on a lost connection: a joining machine still
  // connected leaves its host, and the end of its game follows from that.
  if (const auto* theClient = dynamic_cast<const KDClient*>(gCommunications);
      theClient != nullptr && theClient->IsConnected()) {
    KDHandleLostConnection();
    return;
  }
  // Otherwise a running game shows its post-game summary, anything else
  // goes back to the main screen.
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->PostEndSessionToForm(gWorld.mGameInProgress ? kOEPostGameForm : kOEMainScreenForm);
  }
}

// Without a communications object nothing can be migrating, so a resignation is not held back.
bool OEMigrating() { return gCommunications != nullptr && gCommunications->IsMigrating(); }
}  // namespace

// Works from the situation alone and reads no globals. On a joining machine in multiplayer whose
// player is still in the game, restart, both loads and save are hidden and the rest stay. In a
// single-player replay it is resign, pause and save that are hidden.
std::array<bool, kkdoeButtons> KDOptionsMenuShown(const KDOptionsMenuSituation& inSituation) {
  std::array<bool, kkdoeButtons> theShown{};
  theShown.fill(true);
  theShown[kkdoeResign] = !inSituation.mLocalLeft && !inSituation.mReplay;
  theShown[kkdoePause] = !inSituation.mReplay;
  for (const uint32_t theButton : {kkdoeRestart, kkdoeLoadSaved, kkdoeLoadScenario}) {
    theShown[theButton] = !inSituation.mMultiplayer;
  }
  // Saving depends on being the server, not on the number of players, so a multiplayer host keeps
  // the button.
  theShown[kkdoeSave] = inSituation.mServer && !inSituation.mReplay;
  return theShown;
}

KDOptionsMenuSituation KDGetOptionsMenuSituation() {
  KDOptionsMenuSituation theSituation;
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  // Without a local player this is false, and the resign button stays unless a replay is playing.
  theSituation.mLocalLeft = theLocal != nullptr && theLocal->mHasLeft != 0;
  theSituation.mServer = KDGetSaveChannel().IsHost();
  // Uses mServer, so it must follow that line. A machine that is not the server does not count as
  // replaying, whatever the communications object says.
  theSituation.mReplay = theSituation.mServer && gCommunications != nullptr && gCommunications->mPlayingBack;
  theSituation.mMultiplayer = KDGetSaveChannel().IsMultiplayer();
  theSituation.mTestPlay = OETestPlay();
  return theSituation;
}

void KDOptionsMenuConfirmResign(void*) {
  // A migration that began while the question was open still wins.
  if (!OEMigrating()) KDSendToAllPlayers(new KDMResign());
  // The menu closes even when a migration has stopped the resignation from being sent.
  OEPopToGame();
}

const char* KDUIEMGOEEvent::GetClassName() const {
  static const char* const kNames[] = {
      "KDUIEMGOEReturnToGame",   "KDUIEMGOEResign",         "KDUIEMGOEPauseGame",     "KDUIEMGOERestartGame",
      "KDUIEMGOEPreviousMessages", "KDUIEMGOELoadSavedGame", "KDUIEMGOELoadScenario",  "KDUIEMGOESaveGame",
      "KDUIEMGOEGameBriefing",   "KDUIEMGOEGameSettings",   "KDUIEMGOEExitGame",      "KDUIEMGOEReturnToEditor",
      "KDUIEMGOECloseOptions"};
  // The action is the index, so the names must keep the order of the Action enum, and a new action
  // needs its name at the same place.
  return kNames[mAction];
}

int32_t KDUIEMGOEEvent::ProcessEvent(UIForm*, uintptr_t) {
  KDUIManager* const theManager = OEManager();
  switch (mAction) {
    case kReturnToGame: OEPopToGame(); break;
    case kResign:
      // During a migration the press does nothing. KDOptionsMenuConfirmResign repeats the test for
      // one that begins later.
      if (!OEMigrating()) OEAsk(kkdoeResignQuestion, &KDOptionsMenuConfirmResign);
      break;
    case kPauseGame: {
      const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
      // A client's pause request travels with the network game's own
      // message, which the engine does not have yet.
      if (KDGetSaveChannel().IsHost() && KDGetSaveChannel().GetRequestValue() != 0 && theLocal != nullptr &&
          gUserInterfaceThread != nullptr) {
        gUserInterfaceThread->QueueAction(new KDAUserPauseGame(static_cast<int32_t>(theLocal->GetNumber())));
      }
      // The menu closes whether or not a pause was queued, so on a joining machine the button does
      // no more than that.
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostPopForm(nullptr, true);
      break;
    }
    case kPreviousMessages:
      if (gUserInterfaceThread != nullptr && theManager != nullptr) {
        gUserInterfaceThread->PostSwapForm(theManager->GetFormByID(kOEChatLogForm), true);
      }
      break;
    case kSaveGame:
      // In a test play the save writes a scenario, otherwise a saved game. The open event changes
      // the button's text by the same condition, so the two must stay in step.
      if (OETestPlay()) {
        OEPostScreen(new KDUIESLSaveScreen(".scn", "data\\Scenarios\\"));
      } else {
        OEPostScreen(new KDUIESLSaveScreen(".kds", "data\\Saved Games\\"));
      }
      break;
    case kLoadSavedGame: OEPostScreen(new KDUIESLLoadScreen(".kds", "data\\Saved Games\\")); break;
    case kRestartGame: OEAsk(kkdoeRestartQuestion, &OEConfirmRestart); break;
    case kReturnToEditor: OEAsk(kkdoeEditorQuestion, &OEConfirmReturnToEditor); break;
    case kExitGame:
      // The scenario manager changes the wording alone; both questions lead to OEConfirmExit.
      OEAsk(gWorld.GetScenarioManager() != nullptr ? kkdoeScenarioExitQuestion : kkdoeExitQuestion, &OEConfirmExit);
      break;
    case kGameSettings:
      if (gUserInterfaceThread != nullptr && theManager != nullptr) {
        // Opened from a game, the settings screen pauses a hosted game and
        // hides what cannot change while one runs.
        UIForm* const theSettings = theManager->GetFormByID(kOESettingsForm);
        UIEvent* const theOpen = KDCreateSettingsOpenEvent(true);
        // The open event must be on the form before the swap is posted, or settings would open
        // with the event left by an earlier visit, such as the one the main screen gives it.
        if (theSettings != nullptr) theSettings->SetFormOpenEvent(theOpen);
        theOpen->Dereference();
        gUserInterfaceThread->PostSwapForm(theSettings, true);
      }
      break;
    // The briefing takes the menu's place; a scenario with nothing to show
    // leaves the menu open.
    case kGameBriefing: KDShowScenarioInformation(); break;
    // The scenario picker is the scenario screens' (not in this build); the
    // close does nothing.
    case kLoadScenario:
    case kCloseOptions: break;
  }
  return kuieDone;
}

int32_t KDUIEMGOEOpenOptionsScreen::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieDone;
  const KDOptionsMenuSituation theSituation = KDGetOptionsMenuSituation();
  const KDCommunicationsLink& theLink = KDGetCommunicationsLink();
  // The pause is asked for only by a server outside multiplayer, so opening the menu does not stop
  // the game for other players. The link's function may be unset and is tested before the call.
  if (theSituation.mServer && !theSituation.mMultiplayer && theLink.mRequestServerPause) theLink.mRequestServerPause(true);
  if (KDGetPauseTally().mPaused) {
    if (auto* const thePause = inForm->GetControl<UIButton>(kkdoePause)) thePause->SetText(KDGetString(kkdoePausedString).ToUTF8());
  }
  auto* const theClose = new KDUIEMGOEEvent(KDUIEMGOEEvent::kCloseOptions);
  inForm->SetFormCloseEvent(theClose);
  theClose->Dereference();
  const std::array<bool, kkdoeButtons> theShown = KDOptionsMenuShown(theSituation);
  // Indexed by button, and each button's index is also its control id on the form. The order must
  // follow the kkdoe constants: a swapped pair would make one button do the other's work.
  static constexpr KDUIEMGOEEvent::Action kActions[kkdoeButtons] = {
      KDUIEMGOEEvent::kReturnToGame,   KDUIEMGOEEvent::kResign,        KDUIEMGOEEvent::kPauseGame,
      KDUIEMGOEEvent::kRestartGame,    KDUIEMGOEEvent::kPreviousMessages, KDUIEMGOEEvent::kLoadSavedGame,
      KDUIEMGOEEvent::kLoadScenario,   KDUIEMGOEEvent::kSaveGame,      KDUIEMGOEEvent::kGameBriefing,
      KDUIEMGOEEvent::kGameSettings,   KDUIEMGOEEvent::kExitGame};
  for (uint32_t theButton = 0; theButton < kkdoeButtons; ++theButton) {
    KDUIEMGOEEvent::Action theAction = kActions[theButton];
    // In a test play the exit button leads back to the editor; its text is changed to match after
    // the loop.
    if (theButton == kkdoeExit && theSituation.mTestPlay) theAction = KDUIEMGOEEvent::kReturnToEditor;
    UIControl* const theControl = inForm->GetControlByID(theButton);
    // Hidden buttons get their event as well, and showing or hiding is set on every opening, so
    // nothing remains from an earlier situation.
    SetControlTriggerEvent(theControl, kuitrReleased, new KDUIEMGOEEvent(theAction));
    if (theControl != nullptr) theControl->SetDisplayMode(theShown[theButton] ? 1 : 0);
  }
  if (theSituation.mTestPlay) {
    if (auto* const theExit = inForm->GetControl<UIButton>(kkdoeExit)) theExit->SetText(KDGetString(kkdoeEditorString).ToUTF8());
    if (auto* const theSave = inForm->GetControl<UIButton>(kkdoeSave)) {
      theSave->SetText(KDGetString(kkdoeSaveScenarioString).ToUTF8());
    }
  }
  // Cleared before Escape is added, so reopening the menu does not pile up hot keys.
  inForm->RemoveAllHotKeys();
  auto* const theEscape = new KDUIEMGOEEvent(KDUIEMGOEEvent::kReturnToGame);
  inForm->AddHotKey(kOEKeyEscape, kuiNoKey, kuiNoKey, kuiNoKey, theEscape, nullptr, nullptr, nullptr, 0);
  // AddHotKey leaves the maker's reference with this function, unlike SetControlTriggerEvent
  // above, so it is dropped here.
  theEscape->Dereference();
  return kuieDone;
}
