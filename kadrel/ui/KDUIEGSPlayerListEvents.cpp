// Form 50's player and buddy list, its pop-up menu, and form 54.
#include "kadrel/ui/KDUIEGSPlayerListEvents.h"

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUIEGSPromptEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Controls of form 50 and of form 54.
enum : uint32_t { kPLPlayersTab = 4, kPLBuddiesTab = 5, kPLList = 9, kPLMenu = 11, kPLByName = 31, kPLByRank = 32 };
enum : uint32_t { kPLMessage = 0, kPLSend = 1, kPLCancel = 2, kPLTitle = 3, kPLConversation = 4, kPLCloseWindow = 5,
                  kPLBuddyCancel = 6 };
constexpr uint32_t kPLMessageForm = 54, kPLEscapeKey = 1, kPLEnterKey = 28, kPLPadEnterKey = 156;
constexpr uint32_t kPLMenuLineHeight = 16, kPLMenuWidth = 220;
// Colour markup put in front of a menu line that does not act for the current row.
constexpr const char* kPLDisabled = "/r75/g75/b75#";
constexpr const char* kPLArrowUp = "/t[textures\\gsgarrowup]";
constexpr const char* kPLArrowDown = "/t[textures\\gsgarrowdown]";

UIForm* PLForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// The list and its pop-up menu: the chat lobby's, or the set-up lobby's
// online list and the menu beside it.
constexpr uint32_t kPLSetupMenu = 283, kPLSetupPlayersTab = 277, kPLSetupBuddiesTab = 278;
uint32_t PLListOf(const UIForm* inForm) {
  // The same events serve two forms, so the control is picked by the form's number; a null form
  // counts as the chat lobby.
  return inForm != nullptr && inForm->GetID() == kkdgsSetupLobbyForm ? kKDGSSetupOnlineList : uint32_t{kPLList};
}
uint32_t PLMenuOf(const UIForm* inForm) {
  return inForm != nullptr && inForm->GetID() == kkdgsSetupLobbyForm ? kPLSetupMenu : uint32_t{kPLMenu};
}
std::string PLString(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

// Replaces the first occurrence of inField and returns the template unchanged if there is none.
// "Add %s" with the value "Bob" gives "Add Bob".
std::string PLFill(std::string inTemplate, const std::string& inField, const std::string& inValue) {
  const size_t theAt = inTemplate.find(inField);
  if (theAt != std::string::npos) inTemplate.replace(theAt, inField.size(), inValue);
  return inTemplate;
}

void PLAttach(UIForm* inForm, uint32_t inControl, uint32_t inTrigger, UIEvent* inEvent) {
  SetControlTriggerEvent(inForm->GetControlByID(inControl), inTrigger, inEvent);
}

// Drops the creator's reference once the form has the event, so the caller may pass a fresh object
// and must not use it afterwards.
void PLHotKey(UIForm* inForm, uint32_t inKey, UIEvent* inEvent) {
  inForm->AddHotKey(inKey, kuiNoKey, kuiNoKey, kuiNoKey, inEvent, nullptr, nullptr, nullptr, 0);
  inEvent->Dereference();
}

// The row that a pop-up menu was opened on is kept in the event attached to the menu control.
// PLOpenMenu and PLDoubleClick write it; the menu's ProcessEvent and PLOpenMessageForm read it.
// The result is null when the control is missing or carries another kind of event.
KDUIEGSCLSEBuddyListEvent* PLMenuEvent(UIForm* inForm) {
  UIControl* const theMenu = inForm != nullptr ? inForm->GetControlByID(PLMenuOf(inForm)) : nullptr;
  return theMenu != nullptr ? dynamic_cast<KDUIEGSCLSEBuddyListEvent*>(theMenu->GetTriggerEvent(kuitrChanged)) : nullptr;
}

void PLHideMenu(UIForm* inForm) {
  if (UIControl* const theMenu = inForm->GetControlByID(PLMenuOf(inForm))) theMenu->SetDisplayMode(0);
}

void PLPushMessageForm(const std::string& inName) {
  UIForm* const theForm = PLForm(kPLMessageForm);
  if (theForm == nullptr) return;
  // The name travels inside the open event, so it reaches PLOpenMessageForm when the form opens.
  // The event is set before the push for that reason.
  auto* const theOpen = new KDUIEGSPlayerListEvent(KDUIEGSPlayerListEvent::kSMPSEOpen, inName);
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
}

// The list line under inLine as the menu's event row; the player's own row
// counts as none for the actions that need another player.
void PLOpenMenu(UIForm* inForm, int32_t inLine) {
  KDUIEGSCLSEBuddyListEvent* const theEvent = PLMenuEvent(inForm);
  auto* const theMenu = inForm->GetControl<UIListBoxBase>(PLMenuOf(inForm));
  if (theEvent == nullptr || theMenu == nullptr || gGameSpy == nullptr) return;
  theMenu->DeleteAllEntries();
  KDGSListMenu theBuilt;
  {
    // Everything taken from the online object is copied within this block, so the menu can be
    // filled and placed after the lock is released.
    KDGameSpyLockGuard theGuard;
    const bool theBuddies = gGameSpy->GetListShowsBuddies();
    const KDGSListRow theRow = KDGSListRowAt(inLine, theBuddies);
    bool theSelected = theRow.mFound;
    // Applies to the player list; the buddy list makes no such comparison.
    if (!theBuddies && theSelected && theRow.mMessageName == gGameSpy->GetDisplayNick()) theSelected = false;
    const bool theIgnored = theRow.mFound && gGameSpy->IsIgnored(static_cast<uint32_t>(theRow.mProfileId), {});
    theBuilt = KDGSBuildListMenu(theBuddies, theRow, theSelected, theIgnored, PLString);
    // Names and profile number are stored rather than the line number, since the list may have
    // changed by the time a menu line is clicked.
    theEvent->mRowName = theRow.mRowName;
    theEvent->mMessageName = theRow.mMessageName;
    theEvent->mProfileId = theRow.mProfileId;
  }
  // The flags tell the menu's ProcessEvent which lines act. They must come from the same build as
  // the lines shown.
  std::copy(std::begin(theBuilt.mFlags), std::end(theBuilt.mFlags), std::begin(theEvent->mFlags));
  for (const std::string& theLine : theBuilt.mLines) theMenu->AppendLine(theLine);
  // The menu opens beside the line, kept inside the form's 800 by 600 area.
  const UIRectangle& theList = inForm->GetControlByID(PLListOf(inForm))->GetRectangle();
  const float theHeight = static_cast<float>(kPLMenuLineHeight * theBuilt.mLines.size());
  float theTop = theList.mTop + static_cast<float>(kPLMenuLineHeight) * static_cast<float>(inLine < 0 ? 0 : inLine);
  if (theTop + theHeight > 600.0f) theTop = 600.0f - theHeight;
  theMenu->SetRectangle(UIRectangle{theList.mLeft + 20.0f, theTop, static_cast<float>(kPLMenuWidth), theHeight});
  theMenu->SetDisplayMode(1);
}

void PLDoubleClick(UIForm* inForm, int32_t inLine) {
  if (gGameSpy == nullptr) return;
  std::string theName, theOwn;
  {
    KDGameSpyLockGuard theGuard;
    const KDGSListRow theRow = KDGSListRowAt(inLine, gGameSpy->GetListShowsBuddies());
    // The menu's event takes over the row as well, so that it matches the player clicked last. An
    // unknown line empties its names.
    if (KDUIEGSCLSEBuddyListEvent* const theEvent = PLMenuEvent(inForm)) {
      theEvent->mRowName = theRow.mRowName;
      theEvent->mMessageName = theRow.mMessageName;
      theEvent->mProfileId = theRow.mProfileId;
    }
    theName = theRow.mMessageName;
    theOwn = gGameSpy->GetDisplayNick();
  }
  // The form is pushed after the lock's block has ended. A click on no row, or on the player's own
  // name, opens nothing.
  if (!theName.empty() && theName != theOwn) PLPushMessageForm(theName);
}

// Modes 0 and 1 sort by name, 2 and 3 by rank; the even ones show the up arrow. ioMode belongs to
// the clicked button's event, so each button remembers its own direction. Starting from 0 and 2,
// the first click gives 1 or 3, and the next switches back.
void PLSort(UIForm* inForm, int32_t& ioMode, bool inByName) {
  if (inByName) {
    ioMode = 1 - ioMode;
  } else {
    ioMode = ioMode == 2 ? 3 : 2;
  }
  const bool theUp = inByName ? ioMode == 0 : ioMode == 2;
  if (auto* const theName = inForm->GetControl<UIButton>(kPLByName)) {
    // Both labels are rewritten at each sort, so the arrow leaves the column that no longer orders
    // the list.
    theName->SetText(PLString(34341) + (inByName ? (theUp ? kPLArrowUp : kPLArrowDown) : ""));
  }
  if (auto* const theRank = inForm->GetControl<UIButton>(kPLByRank)) {
    theRank->SetText(PLString(34342) + (!inByName ? (theUp ? kPLArrowUp : kPLArrowDown) : ""));
  }
  KDGameSpyLockGuard theGuard;
  if (gGameSpy == nullptr) return;
  gGameSpy->SortPlayerList(ioMode);
  // The sort concerns the players, so nothing is redrawn while the buddies are showing.
  if (!gGameSpy->GetListShowsBuddies()) KDGSDrawLobbyPlayers();
}

void PLOpenMessageForm(UIForm* inForm, const std::string& inName) {
  using Kind = KDUIEGSPlayerListEvent::Kind;
  // The name the buddy check reads and the name the title shows: the
  // event's own, or else the row the pop-up menu was opened on.
  std::string theRowName = inName, theName = inName;
  if (theName.empty()) {
    if (const KDUIEGSCLSEBuddyListEvent* const theEvent = PLMenuEvent(PLForm(kkdgsChatLobbyForm))) {
      theRowName = theEvent->mRowName;
      theName = theEvent->mMessageName;
    }
  }
  // The send events below carry the partner's name. Keys from an earlier opening are removed so
  // that Enter cannot send to the previous partner.
  inForm->RemoveAllHotKeys();
  auto* const theActivate = new KDUIEGSPlayerListEvent(Kind::kSMPSEActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  auto* const theDeactivate = new KDUIEGSPlayerListEvent(Kind::kSMPSEDeactivate);
  inForm->SetFormDeactivateEvent(theDeactivate);
  theDeactivate->Dereference();
  auto* const theConversation = inForm->GetControl<UITextLabel>(kPLConversation);
  // The label still holds the previous conversation, and the lines below are appended to it, so it
  // must be emptied first.
  if (theConversation != nullptr) theConversation->SetText("");
  // A buddy gets a conversation in its private window (at most six).
  std::string theBuddy;
  // Stays at -1 for a plain message: when the name is no buddy's, when the chat lobby is not shown
  // or when no window could be opened.
  int32_t theWindow = -1;
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    if (gGameSpy->GetScreens().IsChatLobbyShown() && gGameSpy->FindBuddyName(theRowName, theBuddy)) {
      theWindow = gGameSpy->OpenChatWindow(theBuddy, true);
    }
    if (const KDGSPersonalChat* const theChat = theWindow >= 0 ? gGameSpy->GetChatWindow(theWindow) : nullptr) {
      if (theConversation != nullptr) {
        for (const std::string& theLine : theChat->mLines) {
          // The second argument is false for the first line and true once the label holds text, so
          // it differs between starting the text and continuing it.
          theConversation->AppendText(theLine, !theConversation->GetText().empty());
        }
      }
      gGameSpy->RefreshChatWindowButtons();
    }
  }
  const bool theConversing = theWindow >= 0;
  // A buddy's name may have been found although no window was opened; it is dropped so that the
  // form behaves as a plain message.
  if (!theConversing) theBuddy.clear();
  if (auto* const theTitle = inForm->GetControl<UITextLabel>(kPLTitle)) {
    // The name is passed through Literal because it is joined to a string that contains markup.
    theTitle->SetText(PLString(34420) + "/r0/g50/b0#" + UIMarkup::Literal(theConversing ? theBuddy : theName));
  }
  const std::string theTo = theConversing ? theBuddy : theName;
  // Becomes the send event's mMode, which PLSend receives as inBuddy.
  const int32_t theFlag = theConversing ? 1 : 0;
  PLAttach(inForm, kPLCancel, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kSMPSECancel));
  PLAttach(inForm, kPLSend, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kSMPSESend, theTo, theFlag));
  PLHotKey(inForm, kPLEnterKey, new KDUIEGSPlayerListEvent(Kind::kSMPSESend, theTo, theFlag));
  PLHotKey(inForm, kPLPadEnterKey, new KDUIEGSPlayerListEvent(Kind::kSMPSESend, theTo, theFlag));
  PLHotKey(inForm, kPLEscapeKey, new KDUIEGSPlayerListEvent(Kind::kSMPSECancel));
  PLAttach(inForm, kPLMessage, kuitrChanged, new KDUIEGSPlayerListEvent(Kind::kSMPSEType));
  // A conversation closes by its own two buttons or by a click beside it;
  // a plain message by Send or Cancel.
  auto* const thePressed = theConversing ? new KDUIEGSPlayerListEvent(Kind::kSMPSEMousePressed, {}, theWindow) : nullptr;
  // A plain message passes null here, which takes away the handler of an earlier conversation;
  // otherwise a click beside the panel would still close the form.
  inForm->SetMouseButtonPressedEvent(0, thePressed);
  if (thePressed != nullptr) thePressed->Dereference();
  for (uint32_t theID : {kPLCloseWindow, kPLBuddyCancel}) {
    if (UIControl* const theControl = inForm->GetControlByID(theID)) theControl->SetDisplayMode(theConversing ? 1 : 0);
  }
  // The plain Cancel button and the conversation's two buttons replace each other, so one set is
  // visible at a time.
  if (UIControl* const theCancel = inForm->GetControlByID(kPLCancel)) theCancel->SetDisplayMode(theConversing ? 0 : 1);
  if (theConversing) {
    // Here mMode carries the number of the window to delete, unlike in the send events, where it
    // is a yes-or-no flag.
    PLAttach(inForm, kPLCloseWindow, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kSMPSECloseWindow, {}, theWindow));
    PLAttach(inForm, kPLBuddyCancel, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kSMPSECancel));
  }
  if (auto* const theMessage = inForm->GetControl<UIEditBox>(kPLMessage)) {
    theMessage->SetText("");
    inForm->SetFocus(theMessage);
  }
}

void PLCloseMessageForm() {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    // Minus one stands for no current conversation.
    gGameSpy->SetCurrentChatWindow(-1);
  }
  KDGSKeptMessage().clear();
  gUIManager->Pop(true);
}

// Closes the conversation and deletes its private window.
void PLCloseWindow(int32_t inWindow) {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->CloseChatWindow(inWindow);
    gGameSpy->SetCurrentChatWindow(-1);
    gGameSpy->RefreshChatWindowButtons();
  }
  // Called after the lock's block has ended, because it takes the lock again itself.
  PLCloseMessageForm();
}

// A press beside the conversation's panel closes it (the window stays).
void PLPressed(UIForm* inForm) {
  const UIBackground* const thePanel = inForm->GetBackgroundAt(0);
  // A press inside the panel belongs to the conversation and is left alone; without a panel there
  // is nothing to measure against, so the form stays open.
  if (thePanel == nullptr || thePanel->GetRectangle().Contains(inForm->GetPressPoint())) return;
  PLCloseMessageForm();
}

// A window button of form 50: its conversation on form 54.
void PLOpenChatWindow(int32_t inWindow) {
  if (gGameSpy == nullptr) return;
  std::string theName;
  {
    KDGameSpyLockGuard theGuard;
    const KDGSPersonalChat* const theChat = gGameSpy->GetChatWindow(inWindow);
    if (theChat == nullptr) return;
    gGameSpy->SetCurrentChatWindow(inWindow);
    // The name is copied while the lock is held, as the chat it comes from belongs to the online
    // object.
    theName = theChat->mPartner;
  }
  PLPushMessageForm(theName);
}

void PLSend(UIForm* inForm, const std::string& inName, bool inBuddy) {
  auto* const theMessage = inForm->GetControl<UIEditBox>(kPLMessage);
  if (theMessage == nullptr) return;
  // The text is limited here as well as while typing, so the length rule also holds for text that
  // reached the box in another way.
  const std::string theText = KDGSCutCharacters(theMessage->GetText(), kkdgsMaxChatCharacters);
  theMessage->SetText("");
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    // A conversation goes to the buddy whatever list is showing. A plain message follows the list:
    // buddies are matched by mNick, room members by mDisplayNick, the same names that
    // KDGSListRowAt puts into mMessageName.
    if (inBuddy || gGameSpy->GetListShowsBuddies()) {
      for (int32_t i = 0; i < gGameSpy->GetBuddyCount(); ++i) {
        // The position is looked up by name at the time of sending, because it may have changed
        // since the form opened. The first match gets the message; without a match nothing is
        // sent.
        if (gGameSpy->GetBuddy(i)->mNick != inName) continue;
        gGameSpy->SendBuddyMessage(i, theText);
        break;
      }
    } else {
      for (int32_t i = 0; i < gGameSpy->GetRoomMemberCount(); ++i) {
        if (gGameSpy->GetRoomMember(i)->mDisplayNick != inName) continue;
        gGameSpy->SendPrivateMessage(i, theText);
        break;
      }
    }
  }
  // A conversation stays open after each line.
  if (inBuddy) {
    // The line has been handled, so no draft of it may come back when the form is next activated.
    KDGSKeptMessage().clear();
    return;
  }
  PLCloseMessageForm();
}

void PLActivateMessageForm(UIForm* inForm) {
  if (gGameSpy == nullptr) return;
  bool theLoggedIn = true;
  {
    KDGameSpyLockGuard theGuard;
    theLoggedIn = gGameSpy->IsLoggedIn();
  }
  // Without a log-on the message form has no use: the error is posted first, then the closing of
  // the service, and the draft is not restored.
  if (!theLoggedIn && gUserInterfaceThread != nullptr) {
    UIForm* const theMultiplayer = PLForm(kkdgsMultiplayerForm);
    gUserInterfaceThread->PostOnlineServiceError(theMultiplayer, 0);
    gUserInterfaceThread->PostCloseOnlineService(theMultiplayer);
    return;
  }
  if (!KDGSKeptMessage().empty()) {
    // Brings back the draft that kSMPSEDeactivate stored when the form lost its place to another
    // one.
    if (auto* const theMessage = inForm->GetControl<UIEditBox>(kPLMessage)) theMessage->SetText(KDGSKeptMessage());
  }
}
}  // namespace

// Turns a list line into a row that holds copies, so it can be used after the lock is released. A
// line without an entry, or a missing online object, gives the default row. Callers hold the lock
// during the call.
KDGSListRow KDGSListRowAt(int32_t inLine, bool inBuddies) {
  KDGSListRow theRow;
  if (gGameSpy == nullptr) return theRow;
  if (inBuddies) {
    if (const KDGSBuddy* const theBuddy = gGameSpy->GetBuddy(inLine)) {
      // A buddy has one name for both uses. A room member below has two: the chat name, by which
      // the menu's actions find the player, and the display name, which is shown and written to.
      theRow = KDGSListRow{true, theBuddy->mNick, theBuddy->mNick, static_cast<int32_t>(theBuddy->mProfileId), theBuddy->mRatings};
    }
  } else if (const gsRoomMember* const theMember = gGameSpy->GetRoomMember(inLine)) {
    theRow = KDGSListRow{true, theMember->mChatNick, theMember->mDisplayNick, static_cast<int32_t>(theMember->mProfileId),
                         theMember->mRatings};
  }
  return theRow;
}

// Builds the text and flags of the menu without touching a form or the online object; strings come
// through inGetString. The order of the lines is a contract with
// KDUIEGSCLSEBuddyListEvent::ProcessEvent, which acts on line numbers.
KDGSListMenu KDGSBuildListMenu(bool inBuddies, const KDGSListRow& inRow, bool inSelected, bool inIgnored,
                               const std::function<std::string(uint32_t)>& inGetString) {
  KDGSListMenu theMenu;
  struct Line {
    std::string mText;
    bool mActs;
    int32_t mFlag;  // -1: a line that always acts and has no flag
  };
  std::vector<Line> theLines;
  if (inBuddies) {
    theLines = {{inGetString(34391), inSelected, 0}, {inGetString(34392), inSelected, 1}, {inGetString(34393), inSelected, 2},
                {inGetString(34394), true, 3},       {inGetString(34399), inSelected, 4}, {inGetString(34403), true, -1},
                {inGetString(34397), true, -1}};
  } else {
    // The name is escaped so that characters typed by a player are not read as markup; without a
    // name, string 30491 stands in.
    const std::string theName = inRow.mMessageName.empty() ? inGetString(30491) : UIMarkup::Escape(inRow.mMessageName);
    // A player on the ignore list can still be written to, but can be neither added as a buddy nor
    // ignored again.
    theLines = {{inGetString(34395), inSelected, 0},
                {PLFill(inGetString(34396), "%s", theName), inSelected && !inIgnored, 1},
                {inGetString(34399), inSelected && !inIgnored, 2},
                {inGetString(34403), true, -1}};
  }
  for (const Line& theLine : theLines) {
    // A line that does not act is greyed rather than left out, since leaving it out would shift
    // the numbers of the lines after it.
    theMenu.mLines.push_back(theLine.mActs ? theLine.mText : kPLDisabled + theLine.mText);
    if (theLine.mFlag >= 0) theMenu.mFlags[theLine.mFlag] = theLine.mActs ? 1 : 0;
  }
  // The two rating lines come last, at 7 and 8 for buddies and 4 and 5 for players. ProcessEvent
  // has no action for those numbers in the respective list, so a click on them merely closes the
  // menu.
  if (inRow.mFound) {
    theMenu.mLines.push_back("/r150/g150/b150#" + PLFill(inGetString(34387), "%d", std::to_string(inRow.mRatings.mValues[1])));
    theMenu.mLines.push_back("/r150/g150/b150#" + PLFill(inGetString(34388), "%d", std::to_string(inRow.mRatings.mValues[0])));
  }
  return theMenu;
}

// The one draft of the message form, shared by its events. It is filled on deactivation, put back
// on activation and emptied when the form closes or a conversation line is sent.
std::string& KDGSKeptMessage() {
  static std::string sKept;
  return sKept;
}

void KDGSAttachPlayerListEvents(UIForm* inForm) {
  using Kind = KDUIEGSPlayerListEvent::Kind;
  PLAttach(inForm, kPLBuddiesTab, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kCLSEShowBuddyList));
  PLAttach(inForm, kPLPlayersTab, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kCLSEShowChannelList));
  // The last argument is the starting sort mode, which PLSort changes before its first use: 0 for
  // names, 2 for ranks.
  PLAttach(inForm, kPLByName, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kCLSESortByName, {}, 0));
  PLAttach(inForm, kPLByRank, kuitrReleased, new KDUIEGSPlayerListEvent(Kind::kCLSESortByRank, {}, 2));
  PLAttach(inForm, kPLList, kuitrRightReleased, new KDUIEGSPlayerListEvent(Kind::kCLSEBuddyListOpenEvent));
  PLAttach(inForm, kPLList, kuitrDoubleClicked, new KDUIEGSPlayerListEvent(Kind::kCLSESendMessageOnDoubleClick));
  PLAttach(inForm, kPLMenu, kuitrChanged, new KDUIEGSCLSEBuddyListEvent());
  PLHideMenu(inForm);
  for (int32_t i = 0; i < static_cast<int32_t>(kkdgsMaxChatWindows); ++i) {
    PLAttach(inForm, kKDGSFirstChatWindowButton + static_cast<uint32_t>(i), kuitrReleased,
             new KDUIEGSPlayerListEvent(Kind::kCLSEChatWindow, {}, i));
    if (UIControl* const theButton = inForm->GetControlByID(kKDGSFirstChatWindowButton + static_cast<uint32_t>(i))) {
      theButton->SetDisplayMode(0);
    }
  }
}

void KDGSShowChatWindowButtons(const std::vector<std::string>& inTexts) {
  UIForm* const theLobby = PLForm(kkdgsChatLobbyForm);
  if (theLobby == nullptr) return;
  for (size_t i = 0; i < kkdgsMaxChatWindows; ++i) {
    auto* const theButton = theLobby->GetControl<UIButton>(kKDGSFirstChatWindowButton + static_cast<uint32_t>(i));
    if (theButton == nullptr) continue;
    // Positions beyond the end of inTexts count as empty, so buttons of closed windows are hidden
    // again. A list of 2 texts shows the first two buttons and hides the others.
    const std::string theText = i < inTexts.size() ? inTexts[i] : std::string();
    if (!theText.empty()) theButton->SetText(theText);
    theButton->SetDisplayMode(theText.empty() ? 0 : 1);
  }
}

void KDGSAppendConversationLine(const std::string& inLine) {
  UIForm* const theTop = gUIManager != nullptr ? gUIManager->GetCurrentForm() : nullptr;
  // With another form on top, nothing is appended here; opening the message form fills the label
  // from the window's stored lines.
  if (theTop == nullptr || theTop->GetID() != kPLMessageForm) return;
  if (auto* const theConversation = theTop->GetControl<UITextLabel>(kPLConversation)) {
    theConversation->AppendText(inLine, !theConversation->GetText().empty());
  }
}

void KDGSShowListTab(UIForm* inForm, bool inBuddies) {
  const bool theSetup = inForm->GetID() == kkdgsSetupLobbyForm;
  SetLobbyTabButtonLook(inForm, theSetup ? kPLSetupBuddiesTab : uint32_t{kPLBuddiesTab}, inBuddies);
  SetLobbyTabButtonLook(inForm, theSetup ? kPLSetupPlayersTab : uint32_t{kPLPlayersTab}, !inBuddies);
  KDGameSpyLockGuard theGuard;
  if (gGameSpy == nullptr) return;
  gGameSpy->SetListShowsBuddies(inBuddies);
  // Both lists are drawn into the same control, so the contents count as out of date after a
  // switch. The new choice is set before the drawing, which depends on it.
  gGameSpy->MarkListsDirty();
  KDGSDrawLobbyPlayers();
}

void KDGSAttachSetupLobbyListEvents(UIForm* inForm) {
  using Kind = KDUIEGSPlayerListEvent::Kind;
  const uint32_t theList = PLListOf(inForm);
  PLAttach(inForm, theList, kuitrRightReleased, new KDUIEGSPlayerListEvent(Kind::kCLSEBuddyListOpenEvent));
  PLAttach(inForm, theList, kuitrDoubleClicked, new KDUIEGSPlayerListEvent(Kind::kCLSESendMessageOnDoubleClick));
  PLAttach(inForm, PLMenuOf(inForm), kuitrChanged, new KDUIEGSCLSEBuddyListEvent());
  PLHideMenu(inForm);
}

int32_t KDUIEGSCLSEBuddyListEvent::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  if (inForm == nullptr || gGameSpy == nullptr) return kuieFailed;
  // The menu closes on each click, even on a line that has no effect.
  PLHideMenu(inForm);
  const auto theLine = static_cast<int32_t>(inArgument);
  bool theBuddies = false;
  {
    // The lock covers just this query. The branches that change the online object take it again,
    // while those that open a form run without it.
    KDGameSpyLockGuard theGuard;
    theBuddies = gGameSpy->GetListShowsBuddies();
  }
  if (theLine == 0) {
    // Greyed lines can still be clicked, so the flag is what stops them from acting.
    if (mFlags[0] != 0 && !mRowName.empty()) PLPushMessageForm(mMessageName);
  } else if (theLine == 1 && !theBuddies && mFlags[1] != 0) {
    KDGameSpyLockGuard theGuard;
    for (int32_t i = 0; i < gGameSpy->GetRoomMemberCount(); ++i) {
      // The member is found again by chat name, since positions in the room can change while the
      // menu is open. If the player has left, nothing is added.
      if (gGameSpy->GetRoomMember(i)->mChatNick == mRowName) {
        gGameSpy->AddBuddy(i, {});
        break;
      }
    }
  } else if (theLine == 1 && theBuddies && mFlags[1] != 0 && !mRowName.empty()) {
    KDGSOpenPlayerInfo(mRowName);
  } else if (theLine == 3 && theBuddies) {
    KDGSOpenFindPlayers();
  } else if (theLine == 6 && theBuddies) {
    KDGSOpenReverseBuddies();
  } else if (theLine == 2 && !theBuddies && mFlags[2] != 0) {
    KDGameSpyLockGuard theGuard;
    if (gGameSpy->IgnorePlayer(mRowName)) {
      KDGameSpyShowNoticeForm(PLString(34401) + UIMarkup::Escape(mMessageName));
      // The players are drawn again, so that the list reflects the new ignore state.
      KDGSDrawLobbyPlayers();
    } else {
      KDGameSpyShowNoticeForm(PLString(34402));
    }
  } else if (theLine == 2 && theBuddies && !mRowName.empty()) {
    KDGameSpyLockGuard theGuard;
    for (int32_t i = 0; i < gGameSpy->GetBuddyCount(); ++i) {
      if (gGameSpy->GetBuddy(i)->mNick == mRowName) {
        gGameSpy->DeleteBuddy(i);
        // The loop must end here: deleting changes the list it is running through.
        break;
      }
    }
  } else if ((theLine == 3 && !theBuddies) || (theLine == 5 && theBuddies)) {
    KDGSOpenIgnoreList();
  } else if (theLine == 4 && theBuddies && mFlags[4] != 0) {
    KDGameSpyLockGuard theGuard;
    KDGameSpyShowNoticeForm(gGameSpy->IgnoreBuddy(mRowName) ? PLString(34401) + UIMarkup::Escape(mMessageName) : PLString(34402));
  }
  return kuieDone;
}

const char* KDUIEGSPlayerListEvent::GetClassName() const {
  static const char* const kNames[] = {
      "KDUIEGSCLSEShowBuddyList",  "KDUIEGSCLSEShowChannelList",          "KDUIEGSCLSESortPlayerOrBuddyListByName",
      "KDUIEGSCLSESortPlayerOrBuddyListByRank", "KDUIEGSCLSEBuddyListOpenEvent", "KDUIEGSCLSESendMessageOnDoubleClick",
      "KDUIEGSSMPSEOpen",          "KDUIEGSSMPSESend",                    "KDUIEGSSMPSEType",
      "KDUIEGSSMPSECancel",        "KDUIEGSSMPSEActivate",                "KDUIEGSSMPSEDeactivate",
      "KDUIEGSSMPSEChatKeyboardFocus", "KDUIEGSSMPSECloseWindow",            "KDUIEGSSMPSEMousePressed",
      "KDUIEGSCLSEChatWindow"};
  // mKind is the index into the table, so the names must keep the order of the Kind enumerators.
  return kNames[mKind];
}

int32_t KDUIEGSPlayerListEvent::ProcessEvent(UIForm* inForm, uintptr_t inArgument) {
  if (inForm == nullptr) return kuieFailed;
  switch (mKind) {
    case kCLSEShowBuddyList: KDGSShowListTab(inForm, true); break;
    case kCLSEShowChannelList: KDGSShowListTab(inForm, false); break;
    // mMode is passed by reference, so the event keeps the new direction for the next click.
    case kCLSESortByName: PLSort(inForm, mMode, true); break;
    case kCLSESortByRank: PLSort(inForm, mMode, false); break;
    case kCLSEBuddyListOpenEvent: PLOpenMenu(inForm, static_cast<int32_t>(inArgument)); break;
    case kCLSESendMessageOnDoubleClick: PLDoubleClick(inForm, static_cast<int32_t>(inArgument)); break;
    case kSMPSEOpen: PLOpenMessageForm(inForm, mName); break;
    case kSMPSESend: PLSend(inForm, mName, mMode != 0); break;
    case kSMPSEType:
      if (auto* const theMessage = inForm->GetControl<UIEditBox>(kPLMessage)) {
        const std::string theText = theMessage->GetText();
        const std::string theCut = KDGSCutCharacters(theText, kkdgsMaxChatCharacters);
        // The box is written to only when something was cut off, so ordinary typing does not
        // replace its text.
        if (theCut.size() != theText.size()) theMessage->SetText(theCut);
      }
      break;
    case kSMPSECancel: PLCloseMessageForm(); break;
    case kSMPSEActivate: PLActivateMessageForm(inForm); break;
    case kSMPSEDeactivate:
      // Keeps the unfinished text while another form is in front; PLActivateMessageForm restores
      // it.
      if (auto* const theMessage = inForm->GetControl<UIEditBox>(kPLMessage)) KDGSKeptMessage() = theMessage->GetText();
      break;
    case kSMPSEChatKeyboardFocus:
      // Gives the message box the keyboard when no control has it, and leaves an existing focus
      // alone.
      if (inForm->GetFocus() == nullptr) inForm->SetFocus(inForm->GetControlByID(kPLMessage));
      break;
    case kSMPSECloseWindow: PLCloseWindow(mMode); break;
    case kSMPSEMousePressed:
      PLPressed(inForm);
      break;
    // mMode is the window number that was set when the button's event was attached.
    case kCLSEChatWindow: PLOpenChatWindow(mMode); break;
  }
  return kuieDone;
}
