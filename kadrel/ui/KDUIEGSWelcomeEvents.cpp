// The online welcome and automatch waiting forms.
#include "kadrel/ui/KDUIEGSWelcomeEvents.h"

#include <utility>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/ui/KDGSAutomatchSettings.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Controls of form 49.
enum : uint32_t {
  kWSChannels = 0, kWSChatLine = 1, kWSJoin = 2, kWSChannelsTab = 3, kWSBuddiesTab = 4, kWSAutomatch = 5, kWSChatText = 7, kWSEditAccount = 11, kWSLogOff = 12,
  kWSStartAutomatch = 24,
};
// Control numbers count within one form, so the waiting form's cancel button can be 11 although 11
// is the account button on form 49.
constexpr uint32_t kWSWaitingCancel = 11, kWSEscapeKey = 1, kWSWaitingForm = 71;
constexpr uint32_t kWSChannelsPending = 34204, kWSGreeting = 11020;

// Every call makes a fresh event, so two controls given the same kind still have separate objects
// with separate flags. WSJoin depends on this when it looks for the one latch that counts.
void WSAttach(UIForm* inForm, uint32_t inControl, KDUIEGSWelcomeEvent::Kind inKind) {
  SetControlTriggerEvent(inForm->GetControlByID(inControl), kuitrReleased, new KDUIEGSWelcomeEvent(inKind));
}

// The event's creating reference is dropped once the hot key has been added. Callers run
// RemoveAllHotKeys first, because this only adds: opening a form a second time would otherwise
// leave two Escape entries on it.
void WSEscape(UIForm* inForm, KDUIEGSWelcomeEvent::Kind inKind) {
  auto* const theEvent = new KDUIEGSWelcomeEvent(inKind);
  inForm->AddHotKey(kWSEscapeKey, kuiNoKey, kuiNoKey, kuiNoKey, theEvent, nullptr, nullptr, nullptr, 0);
  theEvent->Dereference();
}

// A null form, a missing control or a control that is not a UIButton is passed over, so callers
// need no checks of their own.
void WSEnable(UIForm* inForm, uint32_t inControl, bool inEnabled) {
  if (auto* const theButton = inForm != nullptr ? inForm->GetControl<UIButton>(inControl) : nullptr) {
    theButton->SetEnabled(inEnabled);
  }
}

// Null without a UI manager as well as for an unknown form. Code that got a form from here may
// therefore use gUIManager without testing it again, as the pushes below do.
UIForm* WSForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// Runs when the welcome form is activated. It first makes sure the log-on still stands, then
// clears the state that a join or an automatch start left behind.
void WSActivate(UIForm* inForm) {
  if (gGameSpy != nullptr) {
    bool theLoggedIn = true;
    {
      // The lock covers just the question to the online object; the posts to the interface thread
      // below are made after it is released.
      KDGameSpyLockGuard theGuard;
      theLoggedIn = gGameSpy->IsLoggedIn();
    }
    if (!theLoggedIn && gUserInterfaceThread != nullptr) {
      UIForm* const theMultiplayer = WSForm(kkdgsMultiplayerForm);
      gUserInterfaceThread->PostOnlineServiceError(theMultiplayer, 0);
      gUserInterfaceThread->PostCloseOnlineService(theMultiplayer);
    }
  }
  // WSJoin and WSStartAutomatch both switch buttons off and leave them off, so this activation is
  // where they come back.
  WSEnable(inForm, kWSStartAutomatch, true);
  WSEnable(inForm, kWSLogOff, true);
  if (UIControl* const theJoin = inForm->GetControlByID(kWSJoin)) {
    // The latch sits on the join button's event whichever control began the join, so clearing this
    // one flag frees the double click and the Enter key too.
    if (auto* const theEvent = dynamic_cast<KDUIEGSWelcomeEvent*>(theJoin->GetTriggerEvent(kuitrReleased))) {
      theEvent->mJoinInProgress = false;
    }
  }
}

// Joins the selected channel; the join button's event latches until the
// form is activated again, so one join runs at a time.
void WSJoin(UIForm* inForm, KDUIEGSWelcomeEvent& ioEvent) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kWSChannels);
  UIControl* const theJoin = inForm->GetControlByID(kWSJoin);
  // The join button's visibility doubles as the sign that real channels are listed. Until then the
  // list holds a placeholder line, and a double click on it would otherwise try to join channel 0.
  if (theList == nullptr || theJoin == nullptr || !theJoin->IsShown() || gGameSpy == nullptr) return;
  int32_t theIndex = -1;
  // A result other than 0 means that no line is selected.
  if (theList->GetCurrentSelection(theIndex) != 0) return;
  auto* const theButtonEvent = dynamic_cast<KDUIEGSWelcomeEvent*>(theJoin->GetTriggerEvent(kuitrReleased));
  // Three events lead here: the button's, the list's double click and the list's Enter. Each has
  // its own flag but only the button's is ever set, so the button's event is tested as well as the
  // one being processed.
  if (ioEvent.mJoinInProgress || (theButtonEvent != nullptr && theButtonEvent->mJoinInProgress)) return;
  WSEnable(inForm, kWSStartAutomatch, false);
  WSEnable(inForm, kWSLogOff, false);
  if (theButtonEvent != nullptr) theButtonEvent->mJoinInProgress = true;
  bool theJoined = false;
  {
    KDGameSpyLockGuard theGuard;
    const gsGroupRoom* const theRow = gGameSpy->GetChannel(theIndex);
    // A refused join still counts when the selected row is the channel the player is already in:
    // with group id 12 in the row and 12 as the current channel, the lobby opens. The row is read
    // under the same lock as the join.
    theJoined = gGameSpy->JoinChannel(theIndex) ||
                (theRow != nullptr && static_cast<uint32_t>(theRow->mGroupId) == gGameSpy->GetCurrentChannel());
  }
  // After a failed join the latch and the two disabled buttons stay as they are until WSActivate
  // runs.
  if (!theJoined) return;
  // The channel is entered: the chat lobby opens on it.
  auto* const theOpen = new KDUIEGSCLSEOpen();
  KDGameSpy::GetScreens().PushForm(kkdgsChatLobbyForm, theOpen);
  theOpen->Dereference();
}

void WSStartAutomatch(UIForm* inForm) {
  // The settings must be stored first: the waiting form's labels and KDGSStartStoredAutomatch both
  // read the stored values, not the combos.
  KDGSStoreSettingsFromCombos(*inForm, false);
  WSEnable(inForm, kWSLogOff, false);
  // The join button does nothing while the automatch runs.
  if (UIControl* const theJoin = inForm->GetControlByID(kWSJoin)) {
    if (auto* const theEvent = dynamic_cast<KDUIEGSWelcomeEvent*>(theJoin->GetTriggerEvent(kuitrReleased))) {
      theEvent->mJoinInProgress = true;
    }
  }
  UIForm* const theWaiting = WSForm(kWSWaitingForm);
  if (theWaiting == nullptr) return;
  auto* const theOpen = new KDUIEGSWelcomeEvent(KDUIEGSWelcomeEvent::kGALEOpen);
  // The open event has to be in place before the push, since it is what attaches the cancel
  // button, the Escape key and the labels of the waiting form.
  theWaiting->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theWaiting, true);
  // Started after the push, so the waiting form and its way to cancel are requested before the
  // automatch runs.
  KDGSStartStoredAutomatch();
}

// A line to the welcome room: the players on this screen, in no channel.
void WSSendChat(UIForm* inForm) {
  auto* const theLine = inForm->GetControl<UIEditBox>(kWSChatLine);
  if (theLine == nullptr) return;
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->SendRoomChat(theLine->GetText(), kkdgsWelcomeRoom);
  }
  // The line is emptied even when there is no online object to send it to.
  theLine->SetText("");
}

void WSOpenWaiting(UIForm* inForm) {
  if (inForm == nullptr) return;
  // Clears the keys of an earlier opening before WSEscape adds the cancel key again.
  inForm->RemoveAllHotKeys();
  WSAttach(inForm, kWSWaitingCancel, KDUIEGSWelcomeEvent::kGALECancel);
  WSEscape(inForm, KDUIEGSWelcomeEvent::kGALECancel);
  KDGSShowSettingLabels(*inForm, false);
}
}  // namespace

void KDGSDrawWelcomeChannels(UIForm* inForm) {
  auto* const theList = inForm != nullptr ? inForm->GetControl<UIListBoxBase>(kWSChannels) : nullptr;
  // With no channels the list is left untouched, so the pending line from KDGSOpenWelcome stays
  // and the join button stays hidden.
  if (theList == nullptr || gGameSpy == nullptr || gGameSpy->GetChannelCount() == 0) return;
  theList->DeleteAllEntries();
  // Lines are added in the object's own order, which makes a line's index equal its channel index.
  // WSJoin passes the selected index straight to GetChannel and JoinChannel, so sorting or
  // skipping rows here would join the wrong channel.
  for (int32_t i = 0; i < gGameSpy->GetChannelCount(); ++i) theList->AppendLine(KDGSChannelRowText(*gGameSpy->GetChannel(i)));
  if (UIControl* const theJoin = inForm->GetControlByID(kWSJoin)) theJoin->SetDisplayMode(1);
}

namespace {
// The two tabs are coloured only: the chosen one white, the other grey.
void WSColourTabs(UIForm* inForm, bool inBuddies) {
  // With inBuddies true, control 4 gets level 1.0 and control 3 gets 0.29; with false the two
  // levels change places.
  for (const auto [theID, theChosen] : {std::pair{kWSBuddiesTab, inBuddies}, std::pair{kWSChannelsTab, !inBuddies}}) {
    UIControl* const theButton = inForm->GetControlByID(theID);
    if (theButton == nullptr) continue;
    const float theLevel = theChosen ? 1.0f : 0.29f;
    // The background colour is read back and passed on unchanged, so just the text colour differs
    // between the tabs.
    theButton->SetColours(UIColour{theLevel, theLevel, theLevel, 1.0f}, theButton->GetBackColour());
    theButton->Invalidate();
  }
}

// The object keeps which list the player looks at.
void WSShowTab(UIForm* inForm, bool inBuddies) {
  // The colours change before the object is looked for, so the tabs answer a click even without
  // one.
  WSColourTabs(inForm, inBuddies);
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  gGameSpy->SetListShowsBuddies(inBuddies);
}
}  // namespace

void KDGSOpenWelcome(UIForm* inForm) {
  // A caller without a form at hand may pass null; the welcome form is then looked up by its
  // number.
  UIForm* const theForm = inForm != nullptr ? inForm : WSForm(kkdgsWelcomeForm);
  if (theForm == nullptr) return;
  using Kind = KDUIEGSWelcomeEvent::Kind;
  auto* const theActivate = new KDUIEGSWelcomeEvent(Kind::kWSEActivate);
  theForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  theForm->RemoveAllHotKeys();
  WSAttach(theForm, kWSLogOff, Kind::kWSECancel);
  WSEscape(theForm, Kind::kWSECancel);
  WSAttach(theForm, kWSEditAccount, Kind::kWSEEditAccout);
  WSAttach(theForm, kWSAutomatch, Kind::kWSEAutomatch);
  // Starting state for a list without channels: join button hidden and one pending line.
  // KDGSDrawWelcomeChannels replaces both further down if the object already has its channels.
  if (UIControl* const theJoin = theForm->GetControlByID(kWSJoin)) theJoin->SetDisplayMode(0);
  if (auto* const theList = theForm->GetControl<UIListBoxBase>(kWSChannels)) {
    theList->DeleteAllEntries();
    theList->AppendLine(KDGetString(kWSChannelsPending).ToUTF8());
  }
  WSAttach(theForm, kWSJoin, Kind::kWSEJoin);
  SetControlTriggerEvent(theForm->GetControlByID(kWSChatLine), kuitrEntered, new KDUIEGSWelcomeEvent(Kind::kWSESendChat));
  WSAttach(theForm, kWSBuddiesTab, Kind::kWSEShowBuddyList);
  WSAttach(theForm, kWSChannelsTab, Kind::kWSEShowChannelList);
  SetControlTriggerEvent(theForm->GetControlByID(kWSChannels), kuitrDoubleClicked, new KDUIEGSWelcomeEvent(Kind::kWSEJoin));
  // Enter in the list joins its selected channel too: a click on the list
  // gives it the keys.
  if (auto* const theList = theForm->GetControl<UIListBox>(kWSChannels)) theList->SetTakesFocus(true);
  SetControlTriggerEvent(theForm->GetControlByID(kWSChannels), kuitrEntered, new KDUIEGSWelcomeEvent(Kind::kWSEJoin));
  bool theBuddies = false;
  if (gGameSpy != nullptr) {
    // The object lists the channels as its log-on ends, before this form opens.
    KDGameSpyLockGuard theGuard;
    // Called inside the lock because it walks the object's channel rows. The tab choice is copied
    // out in the same lock and used after it is released.
    KDGSDrawWelcomeChannels(theForm);
    theBuddies = gGameSpy->GetListShowsBuddies();
  }
  WSColourTabs(theForm, theBuddies);
  if (auto* const theText = theForm->GetControl<UITextLabel>(kWSChatText)) {
    std::string theGreeting = KDGetString(kWSGreeting).ToUTF8();
    std::string theNick;
    if (gGameSpy != nullptr) {
      KDGameSpyLockGuard theGuard;
      theNick = gGameSpy->GetDisplayNick();
    }
    const size_t theField = theGreeting.find("%s");
    // The nick is put in by plain replacement, not as a format argument, so percent signs in it do
    // no harm. In "Hi %s!" the field is found at 3 and its 2 characters give way to the nick; a
    // greeting without a field is shown as it is.
    if (theField != std::string::npos) theGreeting.replace(theField, 2, theNick);
    theText->SetText(theGreeting);
  }
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    if (auto* const theCombo = theForm->GetControl<UIListBoxBase>(theRow.mWelcomeCombo)) {
      // The stored setting is handed over as the combo's choice, so the form reopens with what was
      // last stored.
      KDGSFillSettingCombo(*theCombo, theRow.mSetting, KDGSStoredSetting(theRow.mSetting));
    }
  }
  WSAttach(theForm, kWSStartAutomatch, Kind::kGAPEStartAutomatch);
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->FetchMessageOfTheDay();
  }
}

void KDGSCancelAutomatchWait() {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    // The automatch is stopped before the form goes. Pop is given no form, so this relies on the
    // waiting form being the top one.
    gGameSpy->StopAutomatch();
  }
  if (gUIManager != nullptr) gUIManager->Pop(true);
}

void KDGSStoreSettingsFromCombos(UIForm& inForm, bool inLobbyCombos) {
  KDGSStoredSetting(KDGSSetting::kEpoch) = 0;
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    auto* const theCombo = inForm.GetControl<UIListBoxBase>(inLobbyCombos ? theRow.mLobbyCombo : theRow.mWelcomeCombo);
    int32_t theSelection = 0;
    // A missing combo or one without a selection counts as entry 0. The value is set again because
    // the failed call may have written to it.
    if (theCombo == nullptr || theCombo->GetCurrentSelection(theSelection) != 0) theSelection = 0;
    int32_t theValue = theSelection;
    if (theRow.mSetting == KDGSSetting::kMap) {
      theValue = KDGSMapTypeOfSelection(KDGSMapEntries(), theSelection);
      // A selection that stands for no map leaves the stored map and the room's map key at their
      // previous values.
      if (theValue < 0) continue;
    } else if (theRow.mSetting != KDGSSetting::kPlayers && theRow.mSetting != KDGSSetting::kEpoch) {
      // The players and epoch settings keep the entry number itself, while the remaining ones are
      // translated to a value. Players entry 1 is thus stored as 1, which KDGSStartStoredAutomatch
      // reads as four players.
      theValue = KDGSValueOfSelection(theRow.mSetting, theSelection);
    }
    KDGSStoredSetting(theRow.mSetting) = theValue;
    // Without an online object the settings are still stored; just the room keys are left out.
    if (gGameSpy == nullptr) continue;
    KDGameSpyLockGuard theGuard;
    if (theRow.mSetting == KDGSSetting::kGameVariant) gGameSpy->SetRoomGameType(theValue);
    if (theRow.mSetting == KDGSSetting::kMap) gGameSpy->SetRoomGameMap(theValue);
    if (theRow.mSetting == KDGSSetting::kEpoch) gGameSpy->SetRoomGameEpoch(theValue);
  }
}

bool KDGSStartStoredAutomatch() {
  if (gGameSpy == nullptr) return false;
  struct KDGSAutomatchSettings theSettings;
  theSettings.mGameVariant = KDGSStoredSetting(KDGSSetting::kGameVariant);
  theSettings.mEpoch = KDGSStoredSetting(KDGSSetting::kEpoch);
  theSettings.mMap = KDGSStoredSetting(KDGSSetting::kMap);
  // The players setting holds the entry: 0 two players, 1 four.
  const int32_t theTeamSize = KDGSStoredSetting(KDGSSetting::kPlayers) == 1 ? 1 : 0;
  bool theRunning = false;
  {
    KDGameSpyLockGuard theGuard;
    gGameSpy->StartAutomatch(theSettings, theTeamSize);
    // Asked under the same lock as the start, so nothing can stop the automatch between the two
    // calls and the answer belongs to this start.
    theRunning = gGameSpy->IsAutomatchRunning();
  }
  // Settings an automatch started with are the next one's defaults.
  if (theRunning) gPreferences.SaveToRegistry();
  // True says that there was an object to ask, not that the automatch is running.
  return true;
}

void KDGSShowSettingLabels(UIForm& inForm, bool inLobbyLabels) {
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    auto* const theLabel = inForm.GetControl<UITextLabel>(inLobbyLabels ? theRow.mLobbyLabel : theRow.mWaitingLabel);
    if (theLabel == nullptr) continue;
    const int32_t theValue = KDGSStoredSetting(theRow.mSetting);
    // Maps have their own label lookup, because their names do not come from the string number
    // that the other settings derive from their value.
    theLabel->SetText(theRow.mSetting == KDGSSetting::kMap ? KDGSMapLabel(theValue)
                                                           : KDGetString(KDGSLabelString(theRow.mSetting, theValue)).ToUTF8());
  }
}

const char* KDUIEGSWelcomeEvent::GetClassName() const {
  // Indexed by mKind, so the order must match the Kind enum exactly: kGALEOpen is 5 and finds the
  // sixth name. A new kind needs its name at the same position.
  static const char* const kNames[] = {"KDUIEGSWSEActivate",  "KDUIEGSWSECancel",           "KDUIEGSWSEEditAccout",
                                       "KDUIEGSWSEAutomatch", "KDUIEGSGAPEStartAutomatch", "KDUIEGSGALEOpen",
                                       "KDUIEGSGALECancel", "KDUIEGSWSEJoin", "KDUIEGSWSEShowBuddyList",
                                       "KDUIEGSWSEShowChannelList", "KDUIEGSWSESendChat"};
  return kNames[mKind];
}

int32_t KDUIEGSWelcomeEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  switch (mKind) {
    case kWSEActivate: WSActivate(inForm); break;
    case kWSECancel:
      // Log off: back to the log-on form; the object stays for the next log-on.
      // The form still holds what was typed for this log-on (or the account
      // just made): only a remembered password may show there again.
      KDGSShowRememberedPassword(WSForm(kkdgsLoginForm));
      if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostOnlineServiceError(WSForm(kkdgsLoginForm), 0);
      break;
    case kWSEEditAccout: {
      UIForm* const theDetails = WSForm(kkdgsAccountForm);
      // Without the account form the event reports failure; the other kinds end with kuieDone.
      if (theDetails == nullptr) return kuieFailed;
      auto* const theOpen = new KDUIEGSAccountEvent(KDUIEGSAccountEvent::kGUAEOpen);
      theDetails->SetFormOpenEvent(theOpen);
      theOpen->Dereference();
      gUIManager->Push(theDetails, true);
      break;
    }
    case kWSEAutomatch: break;
    case kGAPEStartAutomatch:
      if (inForm != nullptr) WSStartAutomatch(inForm);
      break;
    case kGALEOpen: WSOpenWaiting(inForm); break;
    case kGALECancel: KDGSCancelAutomatchWait(); break;
    case kWSEJoin:
      if (inForm != nullptr) WSJoin(inForm, *this);
      break;
    case kWSEShowBuddyList:
    // Both tabs share one path, and the kind tells which of them was pressed.
    case kWSEShowChannelList:
      if (inForm != nullptr) WSShowTab(inForm, mKind == kWSEShowBuddyList);
      break;
    case kWSESendChat:
      if (inForm != nullptr) WSSendChat(inForm);
      break;
  }
  return kuieDone;
}
