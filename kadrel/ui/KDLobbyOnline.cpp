// The set-up lobby's online tabs, list and chat.
#include "kadrel/ui/KDLobbyOnline.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UITypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
constexpr uint32_t kLOReplyString = 34549;
// Shown on the set-up tab only: the help line, the difficulty labels and
// slider and the two check boxes of the options with their captions. The
// channel tab's list and its two buttons stand in their place.
constexpr uint32_t kLOSetupOnly[] = {kkdlcChatLines,         kkdlcHelp,       kkdlcDifficultyLabel,
                                     kkdlcDifficultyCaption, kkdlcDifficulty, kkdlcLockTeams,
                                     kkdlcWonders,           kkdlcOnlineWondersCaption, kkdlcOnlineLockTeamsCaption};
constexpr uint32_t kLOChannelOnly[] = {kkdlcOnlineChat, kkdlcOnlinePlayersTab, kkdlcOnlineBuddiesTab, kkdlcOnlineList};

/// Interface thread only.
bool sChatTabShown = false;

void LOShow(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* const theControl = inForm->GetControlByID(inID)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

void LOAttach(UIForm* inForm, uint32_t inID, KDUIELEGameSpyTabEvent::Kind inKind) {
  SetControlTriggerEvent(inForm->GetControlByID(inID), kuitrReleased, new KDUIELEGameSpyTabEvent(inKind));
}

void LOShowLobbyTab(UIForm* inForm) {
  sChatTabShown = false;
  for (uint32_t theID : kLOChannelOnly) LOShow(inForm, theID, false);
  LOShow(inForm, kkdlcOnlineMenu, false);
  for (uint32_t theID : kLOSetupOnly) LOShow(inForm, theID, true);
  // Start comes back on the host unless the countdown runs.
  const bool theHost = inForm->GetControlByID(kkdlcStart) != nullptr &&
                       inForm->GetControlByID(kkdlcStart)->GetTriggerEvent(kuitrReleased) != nullptr;
  LOShow(inForm, kkdlcStart, theHost && !KDLobbyIsCountdownActive());
  SetLobbyTabButtonLook(inForm, kkdlcOnlineLobbyTab, true);
  SetLobbyTabButtonLook(inForm, kkdlcOnlineChannelTab, false);
}

void LOShowChannelTab(UIForm* inForm) {
  sChatTabShown = true;
  for (uint32_t theID : kLOSetupOnly) LOShow(inForm, theID, false);
  LOShow(inForm, kkdlcStart, false);
  for (uint32_t theID : kLOChannelOnly) LOShow(inForm, theID, true);
  SetLobbyTabButtonLook(inForm, kkdlcOnlineChannelTab, true);
  SetLobbyTabButtonLook(inForm, kkdlcOnlineLobbyTab, false);
  bool theBuddies = false;
  {
    KDGameSpyLockGuard theGuard;
    theBuddies = gGameSpy != nullptr && gGameSpy->GetListShowsBuddies();
  }
  SetLobbyTabButtonLook(inForm, kkdlcOnlineBuddiesTab, theBuddies);
  SetLobbyTabButtonLook(inForm, kkdlcOnlinePlayersTab, !theBuddies);
}
}  // namespace

bool KDLobbyOnlineChatTabShown() { return sChatTabShown; }

void KDLobbyActivateOnline(UIForm* inForm, bool inHost) {
  if (inForm == nullptr) return;
  sChatTabShown = false;
  const bool theOnline = gGameSpy != nullptr;
  for (uint32_t theID : {kkdlcOnlineLobbyTab, kkdlcOnlineChannelTab}) LOShow(inForm, theID, theOnline);
  for (uint32_t theID : kLOChannelOnly) LOShow(inForm, theID, false);
  LOShow(inForm, kkdlcOnlineMenu, false);
  if (!theOnline) return;
  LOAttach(inForm, kkdlcOnlineLobbyTab, KDUIELEGameSpyTabEvent::kLobbyTab);
  LOAttach(inForm, kkdlcOnlineChannelTab, KDUIELEGameSpyTabEvent::kChannelTab);
  LOAttach(inForm, kkdlcOnlinePlayersTab, KDUIELEGameSpyTabEvent::kPlayersTab);
  LOAttach(inForm, kkdlcOnlineBuddiesTab, KDUIELEGameSpyTabEvent::kBuddyTab);
  KDGSAttachSetupLobbyListEvents(inForm);
  SetLobbyTabButtonLook(inForm, kkdlcOnlineLobbyTab, true);
  SetLobbyTabButtonLook(inForm, kkdlcOnlineChannelTab, false);
  if (UIControl* const theChat = inForm->GetControlByID(kkdlcOnlineChat)) {
    if (auto* const theLabel = dynamic_cast<UITextLabel*>(theChat)) theLabel->SetText("");
  }
  // The host's hosting flag is the object's own (set when it hosted its
  // room); the list starts sorted by name.
  (void)inHost;
  KDGameSpyLockGuard theGuard;
  gGameSpy->SortPlayerList(0);
  KDGSDrawLobbyPlayers();
}

bool KDLobbyOnlineChat(const std::string& inLine, const std::string& inSender) {
  if (gGameSpy == nullptr) return false;
  if (sChatTabShown) {
    KDGSSendChatLine(inLine, nullptr, true);
    return true;
  }
  if (inLine.size() < 3 || (inLine.compare(0, 3, "/r ") != 0 && inLine.compare(0, 3, "/R ") != 0)) return false;
  const std::string theText = inLine.substr(3);
  {
    KDGameSpyLockGuard theGuard;
    if (gGameSpy->GetLastWhisperSender().empty()) return false;
    gGameSpy->TakeReplyTarget();
    if (gGameSpy->GetReplyTargetProfile() != 0) {
      gGameSpy->SendBuddyMessageToProfile(gGameSpy->GetReplyTargetProfile(), theText);
    } else {
      gGameSpy->SendPrivateMessageByName(gGameSpy->GetReplyTargetName(), theText);
    }
  }
  if (gUserInterfaceThread != nullptr) {
    auto* const theLine = new KDAAddChatMessage(UWideString(inSender + KDGetString(kLOReplyString).ToUTF8()),
                                                UWideString(theText), 1, true);
    gUserInterfaceThread->QueueAction(theLine);
    theLine->Dereference();
  }
  return true;
}

const char* KDUIELEGameSpyTabEvent::GetClassName() const {
  static const char* const kNames[] = {"KDUIELEGameSpyLobbyTabButtonEvent", "KDUIELEGameSpyChannelTabButtonEvent",
                                       "KDUIELEGameSpyPlayersTabButtonEvent", "KDUIELEGameSpyBuddyTabButtonEvent"};
  return kNames[mKind];
}

int32_t KDUIELEGameSpyTabEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr || gGameSpy == nullptr) return kuieFailed;
  switch (mKind) {
    case kLobbyTab: LOShowLobbyTab(inForm); break;
    case kChannelTab: LOShowChannelTab(inForm); break;
    case kPlayersTab: KDGSShowListTab(inForm, false); break;
    case kBuddyTab: KDGSShowListTab(inForm, true); break;
  }
  return kuieDone;
}
