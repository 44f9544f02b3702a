// The playback controls of the game screen.
#include "kadrel/ui/KDUIEReplayControls.h"

#include "engine/es/ESDebugOut.h"
#include "engine/ne/NERecordPlayback.h"
#include "engine/ui/UIBlinkingButton.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDUIFMainGame.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceLocks.h"
#include "kadrel/ui/KDUserInterfaceTypes.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr uint32_t kRCSpeedButtons[] = {kkdrcSlow, kkdrcPlay, kkdrcFast};

UIBlinkingButton* RCBlinking(UIForm& inForm, uint32_t inID) {
  return dynamic_cast<UIBlinkingButton*>(inForm.GetControlByID(inID));
}

void RCStopSpeedBlinking(UIForm& inForm) {
  for (uint32_t theID = kkdrcRestart; theID <= kkdrcFast; ++theID) {
    if (UIBlinkingButton* const theButton = RCBlinking(inForm, theID)) theButton->SetIsBlinking(false);
  }
}

void RCBlinkOnly(UIForm& inForm, uint32_t inID) {
  RCStopSpeedBlinking(inForm);
  if (UIBlinkingButton* const theButton = RCBlinking(inForm, inID)) theButton->SetIsBlinking(true);
}

void RCQueue(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) {
    gUserInterfaceThread->QueueAction(inAction);
  } else {
    inAction->Perform();
  }
  inAction->Dereference();
}

/// The controls the record-controls button shows and hides.
constexpr uint32_t kRCShownControls[] = {kkdrcRestart, kkdrcPause, kkdrcSlow,  kkdrcPlay,
                                       kkdrcFast,    kkdrcShowFog, kkdrcLoop, kkdrcPlayerSelector};

void RCToggleRecordControls(UIForm& ioForm) {
  UIBlinkingButton* const theButton = RCBlinking(ioForm, kkdrcRecordControls);
  if (theButton == nullptr || !theButton->GetIsBlinking()) {
    for (uint32_t theID : kRCShownControls) {
      if (UIControl* const theControl = ioForm.GetControlByID(theID)) theControl->SetDisplayMode(theControl->IsShown() ? 0 : 1);
    }
    return;
  }
  // The first press: the controls show and get their events.
  theButton->SetIsBlinking(false);
  for (uint32_t theID : kRCShownControls) {
    UIControl* const theControl = ioForm.GetControlByID(theID);
    if (theControl == nullptr) continue;
    theControl->SetDisplayMode(1);
    SetControlTriggerEvent(theControl, theID == kkdrcPlayerSelector ? kuitrChanged : kuitrReleased,
                           KDCreateReplayControlEvent(theID));
  }
}

void RCPause(UIForm& ioForm) {
  KDServer* const theHost = KDGetPlaybackHost();
  if (theHost == nullptr) return;
  RCStopSpeedBlinking(ioForm);
  if (theHost->IsPaused()) {
    ESDebugOut("KDUIEReplayControl: the playback goes on\n");
    theHost->ResumeGame();
    RCBlinkOnly(ioForm, kRCSpeedButtons[theHost->GetPlaybackSpeed()]);
  } else {
    ESDebugOut("KDUIEReplayControl: the playback pauses\n");
    theHost->PauseGame(kNEAddressServer);
    RCBlinkOnly(ioForm, kkdrcPause);
  }
}

void RCSetSpeed(UIForm& ioForm, uint8_t inSpeed) {
  KDServer* const theHost = KDGetPlaybackHost();
  if (theHost == nullptr) return;
  UIControl* const theButton = ioForm.GetControlByID(kRCSpeedButtons[inSpeed]);
  const bool theShown = theButton != nullptr && theButton->IsShown();
  RCStopSpeedBlinking(ioForm);
  theHost->ResumeGame();
  theHost->SetPlaybackSpeed(inSpeed);
  static const char* const kSpeedNames[] = {"slow", "normal", "fast"};
  ESDebugOut("KDUIEReplayControl: the playback plays %s\n", kSpeedNames[inSpeed]);
  RCBlinkOnly(ioForm, kRCSpeedButtons[inSpeed]);
  if (theShown) theButton->SetDisplayMode(1);
}

/// The host of the playback, playing or run out; else null.
KDServer* RCPlaybackServer() {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  return theHost != nullptr && theHost->mPlayingBack ? theHost : nullptr;
}

/// The controls' state, carried to the next playback of the recording.
void RCKeepReplaySettings(UIForm& inForm) {
  const KDServer* const theHost = RCPlaybackServer();
  if (theHost == nullptr) return;
  KDReplaySettings& theSettings = KDGetReplaySettings();
  const auto* const theFog = dynamic_cast<const UICheckBox*>(inForm.GetControlByID(kkdrcShowFog));
  const auto* const theLoop = dynamic_cast<const UICheckBox*>(inForm.GetControlByID(kkdrcLoop));
  theSettings.mShowFogOfWar = theFog != nullptr && theFog->GetChecked() ? 1 : 0;
  theSettings.mLoop = theLoop != nullptr && theLoop->GetChecked() ? 1 : 0;
  theSettings.mSpeedCode = static_cast<uint8_t>(theHost->GetPlaybackSpeed() + 1);
  const auto* const theSelector = dynamic_cast<const UIComboBox*>(inForm.GetControlByID(kkdrcPlayerSelector));
  int32_t theEntry = 0;
  theSettings.mSelectedEntry = theSelector != nullptr && theSelector->GetCurrentSelection(theEntry) == 0 ? theEntry : 0;
  theSettings.mSelectorShown = theSelector != nullptr && theSelector->IsShown();
}

void RCPlayAgain(void*) {
  ESDebugOut("KDUIEReplayControl: the recording plays again\n");
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostHostNewSession();
}

void RCEndPlayback(void*) {
  ESDebugOut("KDUIEReplayControl: the playback ends\n");
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostEndSessionToForm(kkduiPostGameForm);
}

void RCAsk(uint32_t inString, void (*inYes)(void*), void (*inNo)(void*)) {
  if (KDUIManager* const theManager = KDGetUIManager()) {
    constexpr uint32_t kCentred = 2;
    theManager->CreateQuestionBox(KDGetString(inString).ToUTF8(), kCentred, nullptr, inYes, inNo, nullptr, nullptr);
  }
}

void RCSelectPlayer(UIForm& ioForm) {
  auto* const theSelector = dynamic_cast<UIComboBox*>(ioForm.GetControlByID(kkdrcPlayerSelector));
  int32_t theEntry = 0;
  if (theSelector == nullptr || theSelector->GetCurrentSelection(theEntry) != 0) return;
  const auto theIndex = static_cast<uint32_t>(theEntry + 1);
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  const uint32_t theLocalIndex = theLocal != nullptr ? theLocal->mNumber : 1;
  if (theIndex == theLocalIndex || theIndex >= gWorld.mNumberOfPlayers) return;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(theIndex);
  if (thePlayer != nullptr && thePlayer->IsHuman()) {
    RCQueue(new KDASwitchLocalPlayers(static_cast<uint8_t>(theIndex)));
    return;
  }
  theSelector->SetCurrentSelection(static_cast<int32_t>(theLocalIndex) - 1);
  KDShowMessageBox(KDGetString(kkdrcNotAPersonString).ToUTF8());
}
}  // namespace

void KDRequestPlaybackRestart(UIForm& inForm) {
  if (RCPlaybackServer() == nullptr) return;
  RCKeepReplaySettings(inForm);
  RCAsk(kkdrcRestartString, &RCPlayAgain, nullptr);
}

void KDHandlePlaybackEnded() {
  if (RCPlaybackServer() == nullptr) return;
  KDUIManager* const theManager = KDGetUIManager();
  KDUILockGuard theGuard(theManager);
  UIForm* const theForm = theManager != nullptr ? theManager->GetFormByID(kkduiGameForm) : nullptr;
  if (theForm != nullptr) RCKeepReplaySettings(*theForm);
  if (KDGetReplaySettings().mLoop != 0) {
    RCPlayAgain(nullptr);
    return;
  }
  RCAsk(kkdrcPlayAgainString, &RCPlayAgain, &RCEndPlayback);
}

KDReplaySettings& KDGetReplaySettings() {
  static KDReplaySettings sSettings;
  return sSettings;
}

KDServer* KDGetPlaybackHost() {
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  return theHost != nullptr && theHost->mRecordPlayback.GetState() == NERecordPlayback::kPlayingBack ? theHost : nullptr;
}

void KDPrepareReplayControls(UIForm& ioForm) {
  UIBlinkingButton* const theButton = RCBlinking(ioForm, kkdrcRecordControls);
  auto* const theHost = dynamic_cast<KDServer*>(gCommunications);
  const bool thePlayback = theHost != nullptr && theHost->mPlayingBack;
  if (!thePlayback) {
    gKDNoFogOfWar = false;
    if (theButton != nullptr) {
      theButton->SetIsBlinking(false);
      theButton->SetDisplayMode(0);
    }
    return;
  }
  if (theButton != nullptr) {
    theButton->SetIsBlinking(true);
    theButton->SetDisplayMode(1);
  }
  // The playback starts as the settings carried to it say.
  const KDReplaySettings& theSettings = KDGetReplaySettings();
  if (auto* const theFog = dynamic_cast<UICheckBox*>(ioForm.GetControlByID(kkdrcShowFog))) {
    theFog->SetChecked(theSettings.mShowFogOfWar != 0);
  }
  if (auto* const theLoop = dynamic_cast<UICheckBox*>(ioForm.GetControlByID(kkdrcLoop))) theLoop->SetChecked(theSettings.mLoop != 0);
  gKDNoFogOfWar = theSettings.mShowFogOfWar == 0;
  theHost->SetPlaybackSpeed(static_cast<uint8_t>(theSettings.mSpeedCode >= 1 ? theSettings.mSpeedCode - 1 : 1));
  if (auto* const theSelector = dynamic_cast<UIComboBox*>(ioForm.GetControlByID(kkdrcPlayerSelector))) {
    theSelector->DeleteAllEntries();
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      theSelector->AppendLine(thePlayer != nullptr ? thePlayer->mName.ToUTF8() : std::string());
    }
    const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    if (theLocal != nullptr && theLocal->mNumber >= 1) theSelector->SetCurrentSelection(static_cast<int32_t>(theLocal->mNumber) - 1);
    // A recording played again follows the player its viewer followed.
    const int32_t theKept = theSettings.mSelectedEntry;
    if (theLocal != nullptr && theKept >= 0 && static_cast<uint32_t>(theKept) + 1 != theLocal->mNumber &&
        static_cast<uint32_t>(theKept) + 1 < gWorld.mNumberOfPlayers) {
      theSelector->SetCurrentSelection(theKept);
      RCSelectPlayer(ioForm);
    }
  }
  RCBlinkOnly(ioForm, kRCSpeedButtons[theHost->GetPlaybackSpeed()]);
  if (theSettings.mSelectorShown) RCToggleRecordControls(ioForm);
}

int32_t KDUIEReplayControl::ProcessEvent(UIForm* inForm, uintptr_t) {
  UIForm* theForm = mForm != nullptr ? mForm : inForm;
  if (theForm == nullptr && gUIManager != nullptr) theForm = gUIManager->GetFormByID(kkduiGameForm);
  if (theForm == nullptr) return kuieDone;
  switch (mID) {
    case kkdrcToggleEvent: RCToggleRecordControls(*theForm); break;
    case kkdrcPause: RCPause(*theForm); break;
    case kkdrcSlow: RCSetSpeed(*theForm, 0); break;
    case kkdrcPlay: RCSetSpeed(*theForm, 1); break;
    case kkdrcFast: RCSetSpeed(*theForm, 2); break;
    case kkdrcShowFog: {
      const auto* const theBox = dynamic_cast<const UICheckBox*>(theForm->GetControlByID(kkdrcShowFog));
      RCQueue(new KDASwitchFOW(theBox != nullptr && !theBox->GetChecked() ? 1 : 0));
      break;
    }
    case kkdrcPlayerSelector: RCSelectPlayer(*theForm); break;
    case kkdrcRestart: KDRequestPlaybackRestart(*theForm); break;
    // The loop box is read when the playback starts again.
    default: break;
  }
  return kuieDone;
}

UIEvent* KDCreateReplayControlEvent(uint32_t inID) {
  switch (inID) {
    case kkdrcToggleEvent: return new KDUIEReplayControl("KDUIEMGToggleRecordControls", inID);
    case kkdrcRestart: return new KDUIEReplayControl("KDUIERRGERestartButtonPressed", inID);
    case kkdrcPause: return new KDUIEReplayControl("KDUIERRGEPauseButtonPressed", inID);
    case kkdrcSlow: return new KDUIEReplayControl("KDUIERRGESlowPlayButtonPressed", inID);
    case kkdrcPlay: return new KDUIEReplayControl("KDUIERRGEPlayButtonPressed", inID);
    case kkdrcFast: return new KDUIEReplayControl("KDUIERRGEFastPlayButtonPressed", inID);
    case kkdrcShowFog: return new KDUIEReplayControl("KDUIERRGEShowFOWUpdated", inID);
    case kkdrcLoop: return new KDUIEReplayControl("KDUIERRGELoopGameUpdated", inID);
    case kkdrcPlayerSelector: return new KDUIEReplayControl("KDUIERRGESelectPlayerUpdated", inID);
    default: return nullptr;
  }
}

void KDASwitchFOW::Perform() {
  gKDNoFogOfWar = mNoFog != 0;
  if (gMiniMap != nullptr) gMiniMap->InvalidateAll();
}

void KDASwitchLocalPlayers::Perform() {
  const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
  if (theLocal == nullptr) return;
  // The local player's id names the slot the local one; no player is
  // looked up by id, so that no id or name moves.
  gWorld.AssignPlayerSlot(RTSPlayer::kNoCommID, theLocal->mCommID, mIndex, UWideString(), 0, false);
  if (gUIManager != nullptr) {
    if (auto* const theGame = dynamic_cast<KDUIFMainGame*>(gUIManager->GetFormByID(kkduiGameForm))) theGame->SetPointerMode(0);
  }
}
