// The set-up lobby's online tabs, list and chat.
#include "kadrel/ui/KDLobbyOnline.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UITypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDButtonLook.h"
#include "kadrel/ui/KDLobby.h"
#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"
#include "kadrel/ui/KDUserInterface.h"

// Keeps the hosted room in step with the set-up, switches the lobby form between its set-up and
// channel tabs, and decides where a typed or countdown line goes. Opening the lobby attaches the
// tab events, and their ProcessEvent then swaps the two groups of controls or the list's contents.
// The tab code records its state in sChatTabShown, which the chat and countdown functions read to
// choose the channel. The online object may be absent, so its pointer is tested before use, and
// its methods are called here under KDGameSpyLockGuard.
int32_t KDLobbyRoomGameType(int32_t inGameVariant, int32_t inDeathMatch) {
  return (inDeathMatch != 0 ? 2 : 0) + (inGameVariant == 2 ? 1 : 0);
}

void KDLobbyTellRoomKeys(const KDGameOptions& inSetup, uint32_t inKeys, const UWideString& inMapType) {
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  // A room that is not ours, or a lost login, leaves the keys alone.
  if (!gGameSpy->IsHosting() || !gGameSpy->IsLoggedIn()) return;
  if ((inKeys & kkdlrkGameType) != 0) {
    // Nonzero starting resources stand for death match here: with variant 2 they give 3, without
    // it 2.
    gGameSpy->SetRoomGameType(KDLobbyRoomGameType(inSetup.mGameVariant, inSetup.mStartingResources));
  }
  // The room lists the starting epoch as its entry in the epoch list.
  if ((inKeys & kkdlrkEpoch) != 0) gGameSpy->SetRoomGameEpoch(inSetup.mStartingEpoch - KDGameOptions::kkdgoFirstEpoch);
  uint32_t theType = 0;
  // FindType returns 0 on a match and puts the index in theType. The key bit is tested first, so
  // no name is looked up unless the map was asked for.
  if ((inKeys & kkdlrkMap) != 0 && KDRandomMap::FindType(inMapType, theType) == 0) {
    gGameSpy->SetRoomGameMap(static_cast<int32_t>(theType));
  }
}

void KDLobbyTellRoomLimits(const KDGameOptions& inSetup) {
  if (gGameSpy == nullptr) return;
  int32_t theSlots = 0;
  for (const KDPlayerSlotOptions& theSlot : inSetup.mPlayerSlots) {
    // Two humans, three open slots and one closed slot make room for 5.
    if (theSlot.mState == kkdssOpen || KDLobbySlot::IsHuman(theSlot)) ++theSlots;
  }
  // Taken after the counting, so the online lock is held only for the two calls that need it.
  KDGameSpyLockGuard theGuard;
  if (gGameSpy->IsHosting()) gGameSpy->SetStagingRoomLimits(theSlots);
}

namespace {
constexpr uint32_t kLOReplyString = 34549;
// Shown on the set-up tab only: the help line, the difficulty labels and
// slider and the two check boxes of the options with their captions. The
// channel tab's list and its two buttons stand in their place.
constexpr uint32_t kLOSetupOnly[] = {kkdlcChatLines,         kkdlcHelp,       kkdlcDifficultyLabel,
                                     kkdlcDifficultyCaption, kkdlcDifficulty, kkdlcLockTeams,
                                     kkdlcWonders,           kkdlcOnlineWondersCaption, kkdlcOnlineLockTeamsCaption};
// The pop-up menu is not in this list because the tab code only hides it; showing the channel tab
// must not open it.
constexpr uint32_t kLOChannelOnly[] = {kkdlcOnlineChat, kkdlcOnlinePlayersTab, kkdlcOnlineBuddiesTab, kkdlcOnlineList};

/// Interface thread only.
bool sChatTabShown = false;

// A control the form lacks is passed over, so the lists above may name controls that are not on
// it.
void LOShow(UIForm* inForm, uint32_t inID, bool inShown) {
  if (UIControl* const theControl = inForm->GetControlByID(inID)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

void LOShowTab(UIForm* inForm, uint32_t inID, bool inSelected) {
  KDShowTabButtonSelected(inForm->GetControl<UIButton>(inID), inSelected);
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
  // A release event on the Start button is taken as the sign of the host. Attaching one on a
  // joined machine would make Start appear there when the player returns to this tab.
  LOShow(inForm, kkdlcStart, theHost && !KDLobbyIsCountdownActive());
  LOShowTab(inForm, kkdlcOnlineLobbyTab, true);
  LOShowTab(inForm, kkdlcOnlineChannelTab, false);
}

void LOShowChannelTab(UIForm* inForm) {
  sChatTabShown = true;
  for (uint32_t theID : kLOSetupOnly) LOShow(inForm, theID, false);
  // Hidden for the host too; LOShowLobbyTab works out whether to bring it back.
  LOShow(inForm, kkdlcStart, false);
  for (uint32_t theID : kLOChannelOnly) LOShow(inForm, theID, true);
  LOShowTab(inForm, kkdlcOnlineChannelTab, true);
  LOShowTab(inForm, kkdlcOnlineLobbyTab, false);
  bool theBuddies = false;
  {
    // The flag is copied out so that the lock is free again before the buttons are redrawn.
    KDGameSpyLockGuard theGuard;
    theBuddies = gGameSpy != nullptr && gGameSpy->GetListShowsBuddies();
  }
  LOShowTab(inForm, kkdlcOnlineBuddiesTab, theBuddies);
  LOShowTab(inForm, kkdlcOnlinePlayersTab, !theBuddies);
}
}  // namespace

bool KDLobbyOnlineChatTabShown() { return sChatTabShown; }

void KDLobbyActivateOnline(UIForm* inForm, bool inHost) {
  if (inForm == nullptr) return;
  // The flag outlives the form. Without this reset, a lobby last left on the channel tab would
  // send the next lobby's first lines to the channel.
  sChatTabShown = false;
  const bool theOnline = gGameSpy != nullptr;
  // Runs without the online object as well, since that is what hides the online controls in an
  // offline game.
  for (uint32_t theID : {kkdlcOnlineLobbyTab, kkdlcOnlineChannelTab}) LOShow(inForm, theID, theOnline);
  for (uint32_t theID : kLOChannelOnly) LOShow(inForm, theID, false);
  LOShow(inForm, kkdlcOnlineMenu, false);
  if (!theOnline) return;
  LOAttach(inForm, kkdlcOnlineLobbyTab, KDUIELEGameSpyTabEvent::kLobbyTab);
  LOAttach(inForm, kkdlcOnlineChannelTab, KDUIELEGameSpyTabEvent::kChannelTab);
  LOAttach(inForm, kkdlcOnlinePlayersTab, KDUIELEGameSpyTabEvent::kPlayersTab);
  LOAttach(inForm, kkdlcOnlineBuddiesTab, KDUIELEGameSpyTabEvent::kBuddyTab);
  KDGSAttachSetupLobbyListEvents(inForm);
  LOShowTab(inForm, kkdlcOnlineLobbyTab, true);
  LOShowTab(inForm, kkdlcOnlineChannelTab, false);
  if (UIControl* const theChat = inForm->GetControlByID(kkdlcOnlineChat)) {
    if (auto* const theLabel = dynamic_cast<UITextLabel*>(theChat)) theLabel->SetText("");
  }
  // The host's hosting flag is the object's own (set when it hosted its
  // room); the list starts sorted by name.
  (void)inHost;
  // Held to the end of the function, so the list is drawn in the order just sorted.
  KDGameSpyLockGuard theGuard;
  gGameSpy->SortPlayerList(0);
  KDGSDrawLobbyPlayers();
}

bool KDLobbyOnlineChat(const std::string& inLine, const std::string& inSender) {
  if (gGameSpy == nullptr) return false;
  if (sChatTabShown) {
    // On the channel tab the whole line goes this way, even one that begins with "/r ".
    KDGSSendChatLine(inLine, nullptr, true);
    return true;
  }
  // The length is tested first, so that three characters are there to compare. A line that is no
  // answer returns false and goes to the game's own chat.
  if (inLine.size() < 3 || (inLine.compare(0, 3, "/r ") != 0 && inLine.compare(0, 3, "/R ") != 0)) return false;
  // "/r hello" leaves "hello".
  const std::string theText = inLine.substr(3);
  {
    KDGameSpyLockGuard theGuard;
    if (gGameSpy->GetLastWhisperSender().empty()) return false;
    // Must come before the reads below, which use the target it sets.
    gGameSpy->TakeReplyTarget();
    // A profile number other than 0 is answered as a buddy; otherwise the name is used.
    if (gGameSpy->GetReplyTargetProfile() != 0) {
      gGameSpy->SendBuddyMessageToProfile(gGameSpy->GetReplyTargetProfile(), theText);
    } else {
      gGameSpy->SendPrivateMessageByName(gGameSpy->GetReplyTargetName(), theText);
    }
  }
  // The echo is queued after the online lock is released. Without an interface thread the line is
  // still reported as handled, because the answer has already gone out.
  if (gUserInterfaceThread != nullptr) {
    auto* const theLine = new KDAAddChatMessage(UWideString(inSender + KDGetString(kLOReplyString).ToUTF8()),
                                                UWideString(theText), 1, true);
    gUserInterfaceThread->QueueAction(theLine);
    theLine->Dereference();
  }
  return true;
}

bool KDLobbyOnlineCountdownLine(const std::string& inLine) {
  if (!sChatTabShown || gGameSpy == nullptr || gUIManager == nullptr) return false;
  const UIForm* const theCurrent = gUIManager->GetCurrentForm();
  // The tab flag can still be set while another form is in front, so the form itself is checked as
  // well.
  if (theCurrent == nullptr || theCurrent->GetID() != kkdgsSetupLobbyForm) return false;
  KDGSAppendLobbyChat(inLine);
  return true;
}

void KDLobbyEnableChannelTab(UIForm* inForm, bool inEnabled) {
  if (inForm == nullptr || gGameSpy == nullptr) return;
  auto* const theTab = inForm->GetControl<UIButton>(kkdlcOnlineChannelTab);
  // A hidden tab button means the lobby is not online, and it is left as it is.
  if (theTab == nullptr || theTab->GetDisplayMode() == 0) return;
  theTab->SetEnabled(inEnabled);
  SetButtonEnabledLook(theTab, inEnabled);
}

void KDLobbyLeaveHostedRoom() {
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  gGameSpy->EndHostedGame();
}

const char* KDUIELEGameSpyTabEvent::GetClassName() const {
  // The names stand in the order of the Kind values, which index them; a new kind needs its name
  // at the same place.
  static const char* const kNames[] = {"KDUIELEGameSpyLobbyTabButtonEvent", "KDUIELEGameSpyChannelTabButtonEvent",
                                       "KDUIELEGameSpyPlayersTabButtonEvent", "KDUIELEGameSpyBuddyTabButtonEvent"};
  return kNames[mKind];
}

int32_t KDUIELEGameSpyTabEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr || gGameSpy == nullptr) return kuieFailed;
  switch (mKind) {
    case kLobbyTab: LOShowLobbyTab(inForm); break;
    case kChannelTab: LOShowChannelTab(inForm); break;
    // The two list tabs change only what the list shows; sChatTabShown stays as it was.
    case kPlayersTab: KDGSShowListTab(inForm, false); break;
    case kBuddyTab: KDGSShowListTab(inForm, true); break;
  }
  return kuieDone;
}
