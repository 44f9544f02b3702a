// The online prompts: the ignore list (form 76), the game room's password
// (form 60), buddy requests (57), finding players (56), a buddy's
// information (55), who lists this player (73), the patch offer (77) and
// the notice (61).
#include "kadrel/ui/KDUIEGSPromptEvents.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "engine/ui/UIMarkup.h"
#include "engine/ui/UITypes.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/ui/KDUIEGSChatLobbyEvents.h"
#include "kadrel/ui/KDUIEGSLoginEvents.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// The first value on this line is the form's number and the rest are control numbers within that
// form. Control numbers count per form, so 0 is the list here but the close button of the find
// form further down. They must match the controls the forms really have, since every lookup below
// goes by them.
constexpr uint32_t kPRIgnoreForm = 76, kPRIgnoreList = 0, kPRIgnoreRemove = 1, kPRIgnoreClose = 2;
constexpr uint32_t kPRPasswordForm = 60, kPRPasswordBox = 1, kPRPasswordJoin = 2, kPRPasswordCancel = 3;
constexpr uint32_t kPRRequestAuthorize = 0, kPRRequestDeny = 1, kPRRequestText = 2, kPRRequestIgnore = 4;
constexpr uint32_t kPRFindClose = 0, kPRFindNick = 6, kPRFindFirst = 7, kPRFindLast = 8, kPRFindEmail = 9,
                   kPRFindNumber = 10, kPRFindResults = 11, kPRFindSearch = 12, kPRFindAdd = 14;
constexpr uint32_t kPRInfoClose = 0;
constexpr uint32_t kPRReverseList = 0, kPRReverseRemove = 1, kPRReverseOk = 2;
constexpr uint32_t kPRNoticeClose = 0, kPRNoticeText = 1;
constexpr uint32_t kPRDownloadProgress = 0, kPRDownloadOk = 1, kPRDownloadText = 2, kPRDownloadCancel = 3;

// Gives null both before there is an interface manager and when the manager has no such form. A
// caller that got a form back may therefore use gUIManager without testing it again.
UIForm* PRForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// Wires a button so that its release raises an event of the given kind, which comes back through
// ProcessEvent. The new event is handed over with no Dereference here, unlike the form events
// below.
void PRAttach(UIForm* inForm, uint32_t inControl, KDUIEGSPromptEvent::Kind inKind) {
  SetControlTriggerEvent(inForm->GetControlByID(inControl), kuitrReleased, new KDUIEGSPromptEvent(inKind));
}

std::string PRString(uint32_t inID) { return KDGameSpy::GetScreens().GetString(inID); }

// The reference from new is given up once the form has the event, so theActivate must not be
// touched after the Dereference.
void PRSetActivate(UIForm* inForm, KDUIEGSPromptEvent::Kind inKind) {
  auto* const theActivate = new KDUIEGSPromptEvent(inKind);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
}

// Takes over the caller's reference to inOpen, which must not be null. The open event is set
// before the push so that it is in place when the form opens. The Dereference stands outside the
// test, so the event is also released when the form does not exist and nothing is pushed.
void PRPushWith(uint32_t inForm, KDUIEGSPromptEvent* inOpen) {
  UIForm* const theForm = PRForm(inForm);
  if (theForm != nullptr) {
    theForm->SetFormOpenEvent(inOpen);
    gUIManager->Push(theForm, true);
  }
  inOpen->Dereference();
}

// A control the form lacks is passed over silently. Display mode 1 shows the control and 0 hides
// it.
void PRShow(UIForm* inForm, uint32_t inControl, bool inShown) {
  if (UIControl* const theControl = inForm->GetControlByID(inControl)) theControl->SetDisplayMode(inShown ? 1 : 0);
}

// Form 57's answers pop it; deny-and-ignore also ignores the requester and
// marks both lists to be drawn again.
void PRAnswerRequest(KDUIEGSPromptEvent::Kind inKind, uint32_t inProfile, const std::string& inNick) {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    if (inKind == KDUIEGSPromptEvent::kABPSEAuthorize) {
      gGameSpy->AuthorizeBuddyRequest(inProfile, true);
    } else {
      gGameSpy->DenyBuddyRequest(inProfile);
      if (inKind == KDUIEGSPromptEvent::kABPSEIgnore) {
        gGameSpy->AddToIgnoreList(inProfile, inNick);
        gGameSpy->MarkListsDirty();
      }
    }
  }
  gUIManager->Pop(true);
  // Only ignoring changes how the lobby's lists look, so the other two answers skip the drawing.
  // It comes after MarkListsDirty and after the prompt has gone.
  if (inKind == KDUIEGSPromptEvent::kABPSEIgnore) KDGSDrawLobbyPlayers();
}

void PROpenFindPlayers(UIForm* inForm) {
  PRSetActivate(inForm, KDUIEGSPromptEvent::kFUPSEActivate);
  PRAttach(inForm, kPRFindClose, KDUIEGSPromptEvent::kFUPSEClose);
  PRAttach(inForm, kPRFindSearch, KDUIEGSPromptEvent::kFUPSESearch);
  PRAttach(inForm, kPRFindAdd, KDUIEGSPromptEvent::kFUPSEAdd);
  if (UIControl* const theNick = inForm->GetControlByID(kPRFindNick)) inForm->SetFocus(theNick);
}

// A missing box reads as empty text, which PRSearch treats as a field left blank.
std::string PRText(UIForm* inForm, uint32_t inControl) {
  const auto* const theBox = inForm->GetControl<UIEditBox>(inControl);
  return theBox != nullptr ? theBox->GetText() : std::string();
}

// Gathers the five fields first, then searches and fills the list while one guard is held. The
// search button is hidden for the duration and shown again at the end; the early returns come
// before the hiding, so they cannot leave it hidden.
void PRSearch(UIForm* inForm) {
  const std::string theNick = PRText(inForm, kPRFindNick), theEmail = PRText(inForm, kPRFindEmail);
  const std::string theFirst = PRText(inForm, kPRFindFirst), theLast = PRText(inForm, kPRFindLast);
  const int32_t theNumber = KDGSReadSearchNumber(PRText(inForm, kPRFindNumber));
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRFindResults);
  if (gGameSpy == nullptr || theList == nullptr) return;
  // At least one field must say something. A number box holding "12a" reads as 0, so with the
  // other four fields empty no search starts and the old results stay in the list.
  if (theNick.empty() && theEmail.empty() && theFirst.empty() && theLast.empty() && theNumber <= 0) return;
  theList->DeleteAllEntries();
  theList->AppendLine(PRString(34547));
  PRShow(inForm, kPRFindSearch, false);
  {
    KDGameSpyLockGuard theGuard;
    gGameSpy->SearchProfiles(theNick, theEmail, theFirst, theLast, theNumber);
    theList->DeleteAllEntries();
    // The guard must still be held here, as the loop walks the object's own matches. Each line is
    // built from markup codes, so the nick goes through Literal to appear as plain text.
    for (const OLProfile& theMatch : gGameSpy->GetSearchMatches()) {
      // The service keeps names and addresses to their owners: those
      // columns stay empty for other players.
      theList->AppendLine("/cw100#" + UIMarkup::Literal(theMatch.mUniqueNick) + "/co20#/co37#/co54#");
    }
  }
  PRShow(inForm, kPRFindSearch, true);
}

void PRAddFound(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRFindResults);
  int32_t theSelected = -1;
  // GetCurrentSelection returns 0 when it has filled in theSelected; with any other result the -1
  // is never used and nothing is added.
  if (gGameSpy == nullptr || theList == nullptr || theList->GetCurrentSelection(theSelected) != 0) return;
  KDGameSpyLockGuard theGuard;
  gGameSpy->AddBuddy(theSelected, PRString(34636));
}

// Finds the buddy by nick and turns it into lines of text under the lock, then fills the labels
// after the lock is released. That works because theLines holds its own strings and no longer
// needs the buddy pointer.
void PROpenPlayerInfo(UIForm* inForm, const std::string& inName) {
  PRSetActivate(inForm, KDUIEGSPromptEvent::kUIPSEActivate);
  PRAttach(inForm, kPRInfoClose, KDUIEGSPromptEvent::kUIPSECancel);
  std::vector<std::string> theLines;
  {
    KDGameSpyLockGuard theGuard;
    const KDGSBuddy* theBuddy = nullptr;
    // Without an online object the loop does not run, and an unknown name matches nothing; in both
    // cases KDGSPlayerInfoLines gets a null buddy. The loop has no break, so the last of several
    // equal nicks would win.
    for (int32_t i = 0; gGameSpy != nullptr && i < gGameSpy->GetBuddyCount(); ++i) {
      if (gGameSpy->GetBuddy(i)->mNick == inName) theBuddy = gGameSpy->GetBuddy(i);
    }
    theLines = KDGSPlayerInfoLines(theBuddy, PRString);
  }
  for (uint32_t k = 0; k < theLines.size(); ++k) {
    if (auto* const theLabel = inForm->GetControl<UITextLabel>(k + 1)) theLabel->SetText(theLines[k]);
  }
}

// Needs a non-null gGameSpy and the lock held, which both callers see to. Line i is reverse buddy
// i, and PRRemoveReverseBuddy relies on that.
void PRFillReverseBuddies(UIListBoxBase& ioList) {
  ioList.DeleteAllEntries();
  for (int32_t i = 0; i < gGameSpy->GetReverseBuddyCount(); ++i) {
    ioList.AppendLine(UIMarkup::Literal(gGameSpy->GetReverseBuddyNick(i)));
  }
}

void PROpenReverseBuddies(UIForm* inForm) {
  PRSetActivate(inForm, KDUIEGSPromptEvent::kGWBSEActivate);
  PRAttach(inForm, kPRReverseOk, KDUIEGSPromptEvent::kGWBSEOk);
  PRAttach(inForm, kPRReverseRemove, KDUIEGSPromptEvent::kGWBSERemoveBuddy);
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRReverseList);
  if (theList == nullptr) return;
  // Cleared before the login and request tests, so that a failed request leaves an empty list and
  // not the names of an earlier opening.
  theList->DeleteAllEntries();
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  if (gGameSpy->IsLoggedIn() && gGameSpy->RequestReverseBuddies()) PRFillReverseBuddies(*theList);
}

void PRRemoveReverseBuddy(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRReverseList);
  int32_t theSelected = -1;
  if (theList == nullptr || gGameSpy == nullptr || theList->GetLineCount() == 0 || theList->GetCurrentSelection(theSelected) != 0) {
    return;
  }
  KDGameSpyLockGuard theGuard;
  // The profile is read before anything is removed, because the line number stops meaning this
  // player once the entry is gone. A profile of 0 is taken as no entry and ends the removal.
  const uint32_t theProfile = gGameSpy->GetReverseBuddy(theSelected);
  if (theProfile == 0) return;
  gGameSpy->RevokeBuddyAuthorization(theProfile);
  gGameSpy->RemoveReverseBuddy(theSelected);
  PRFillReverseBuddies(*theList);
}

// Swaps the OK button for the progress control, so a download cannot be started twice from the
// same button. KDGSOpenDownload sets the opposite state at each opening.
void PRStartDownload(UIForm* inForm) {
  PRShow(inForm, kPRDownloadOk, false);
  PRShow(inForm, kPRDownloadProgress, true);
  if (gGameSpy == nullptr) return;
  KDGameSpyLockGuard theGuard;
  gGameSpy->StartPatchDownload();
}

// Does not pop the form itself; it posts code 0 for the multiplayer form to the interface thread,
// after the lock is released. The post is made even when there was no online object to cancel on.
void PRCancelDownload() {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->CancelPatchDownload();
  }
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostOnlineServiceError(PRForm(kkdgsMultiplayerForm), 0);
}


// The ignored players' names, in list order, shown literally (lock held).
void PRFillIgnoreList(UIListBoxBase& ioList) {
  ioList.DeleteAllEntries();
  if (gGameSpy == nullptr) return;
  for (int32_t i = 0; i < gGameSpy->GetIgnoreListCount(); ++i) {
    ioList.AppendLine(UIMarkup::Literal(gGameSpy->GetIgnoree(i)->mName));
  }
}

void PROpenIgnoreList(UIForm* inForm) {
  auto* const theActivate = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kILPSEActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  PRAttach(inForm, kPRIgnoreClose, KDUIEGSPromptEvent::kILPSEClose);
  PRAttach(inForm, kPRIgnoreRemove, KDUIEGSPromptEvent::kILPSERemove);
  // The list is filled at opening only; later changes while the form is on top come through
  // PRRemove or KDGSRedrawIgnoreList.
  if (auto* const theList = inForm->GetControl<UIListBoxBase>(kPRIgnoreList)) {
    KDGameSpyLockGuard theGuard;
    PRFillIgnoreList(*theList);
  }
}

void PRRemove(UIForm* inForm) {
  auto* const theList = inForm->GetControl<UIListBoxBase>(kPRIgnoreList);
  int32_t theSelected = -1;
  // Nothing selected removes nothing, whatever the list holds.
  if (theList == nullptr || gGameSpy == nullptr || theList->GetCurrentSelection(theSelected) != 0) return;
  KDGameSpyLockGuard theGuard;
  // The selected line number serves as the index in the ignore list, as PRFillIgnoreList writes
  // line i from entry i. The list is drawn again only when the object reports a removal.
  if (gGameSpy->RemoveFromIgnoreList(theSelected)) PRFillIgnoreList(*theList);
}
// Joins the chosen room with the typed password (lower-cased, as hosts
// store it). Form 60 closes first, so the lobby's activation finds the
// room still only chosen and the join that follows is not undone.
void PRJoinWithPassword(UIForm* inForm) {
  auto* const theBox = inForm->GetControl<UIEditBox>(kPRPasswordBox);
  std::string thePassword = theBox != nullptr ? theBox->GetText() : std::string();
  for (char& theCharacter : thePassword) {
    // Changes only the letters A to Z, so "AbC9" becomes "abc9"; digits, signs and bytes outside
    // ASCII stay as typed.
    if (theCharacter >= 'A' && theCharacter <= 'Z') theCharacter = static_cast<char>(theCharacter - 'A' + 'a');
  }
  if (theBox != nullptr) theBox->SetText("");
  // Pops only while this form is on top, since Pop acts on the top form and would otherwise close
  // a different one. The password was copied out of the box beforehand, so the join below no
  // longer needs the form.
  if (gUIManager->GetCurrentForm() == inForm) gUIManager->Pop(true);
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    gGameSpy->JoinGameRoomWithPassword(thePassword);
  }
  std::fill(thePassword.begin(), thePassword.end(), '\0');
}

void PRCancelPassword() {
  if (gGameSpy != nullptr) {
    KDGameSpyLockGuard theGuard;
    // Told to the object before the pop, the reverse of the join's order, so the pending password
    // request is already cancelled when the lobby is uncovered.
    gGameSpy->CancelRoomPassword();
  }
  gUIManager->Pop(true);
}
}  // namespace

// Readies the given form, or form 60 when inForm is null, but does not push it. With neither
// available it does nothing.
void KDGSOpenRoomPassword(UIForm* inForm) {
  UIForm* const theForm = inForm != nullptr ? inForm : PRForm(kPRPasswordForm);
  if (theForm == nullptr) return;
  auto* const theActivate = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kGPPSEActivate);
  theForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  PRAttach(theForm, kPRPasswordCancel, KDUIEGSPromptEvent::kGPPSECancel);
  PRAttach(theForm, kPRPasswordJoin, KDUIEGSPromptEvent::kGPPSEJoin);
  if (auto* const theBox = theForm->GetControl<UIEditBox>(kPRPasswordBox)) {
    // The box's kuitrEntered trigger raises the same event kind as the join button, so both ways
    // end in PRJoinWithPassword.
    SetControlTriggerEvent(theBox, kuitrEntered, new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kGPPSEJoin));
    theBox->SetMasked(true);
    // Emptied at each opening, because closing by cancel leaves the typed text in the box.
    theBox->SetText("");
    theForm->SetFocus(theBox);
  }
}

void KDGSOpenBuddyRequest(UIForm* inForm, const KDUIEGSABPSEOpen& inRequest) {
  if (inForm == nullptr) return;
  using Kind = KDUIEGSPromptEvent::Kind;
  // The three buttons differ only in their kind. Each event carries the request's profile and
  // nick, which ProcessEvent passes on to PRAnswerRequest, so an answer concerns the request shown
  // and no other.
  for (const auto& [theControl, theKind] : {std::pair{kPRRequestAuthorize, Kind::kABPSEAuthorize},
                                            std::pair{kPRRequestDeny, Kind::kABPSEDeny},
                                            std::pair{kPRRequestIgnore, Kind::kABPSEIgnore}}) {
    SetControlTriggerEvent(inForm->GetControlByID(theControl), kuitrReleased,
                           new KDUIEGSPromptEvent(theKind, inRequest.mProfile, inRequest.mNick));
  }
  if (auto* const theLabel = inForm->GetControl<UITextLabel>(kPRRequestText)) {
    // Each piece is escaped on its own, as the label reads markup and both nick and reason come
    // from another player. For the nick Bob the text is string 34494, "Bob" in quotes, string
    // 34495, a blank line and then the reason.
    theLabel->SetText(UIMarkup::Escape(PRString(34494)) + "\"" + UIMarkup::Escape(inRequest.mNick) + "\"" +
                      UIMarkup::Escape(PRString(34495)) + "\n\n" + UIMarkup::Escape(inRequest.mReason));
  }
}

void KDGSOpenDownload(UIForm* inForm, const std::string& inText) {
  if (inForm == nullptr) return;
  PRAttach(inForm, kPRDownloadOk, KDUIEGSPromptEvent::kDPSEOk);
  PRAttach(inForm, kPRDownloadCancel, KDUIEGSPromptEvent::kDPSECancel);
  if (auto* const theLabel = inForm->GetControl<UITextLabel>(kPRDownloadText)) theLabel->SetText(inText);
  // Sets the state before a download: progress hidden and OK shown. A form used before may still
  // have them the other way round from PRStartDownload.
  PRShow(inForm, kPRDownloadProgress, false);
  PRShow(inForm, kPRDownloadOk, true);
}

void KDGSOpenNotice(UIForm* inForm, const std::string& inText) {
  if (inForm == nullptr) return;
  PRAttach(inForm, kPRNoticeClose, KDUIEGSPromptEvent::kGIPSEClose);
  // The text comes as the object made it: service and player texts in it
  // are already escaped.
  if (auto* const theLabel = inForm->GetControl<UITextLabel>(kPRNoticeText)) theLabel->SetText(inText);
}

void KDGSOpenFindPlayers() { PRPushWith(kkdgsFindPlayersForm, new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kFUPSEOpen)); }

void KDGSOpenReverseBuddies() {
  PRPushWith(kkdgsReverseBuddiesForm, new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kGWBSEOpen));
}

void KDGSOpenPlayerInfo(const std::string& inName) {
  // The name travels in the event and reaches PROpenPlayerInfo when the form opens; the profile of
  // 0 is not used on that path.
  PRPushWith(kkdgsPlayerInfoForm, new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kUIPSEOpen, 0, inName));
}

// Reads a whole decimal number from 0 up to the int32_t limit and gives 0 for everything else.
// "007" gives 7, "12a" stops before the end and gives 0, "-5" parses but is refused as negative,
// and "2147483648" is out of range. A typed 0 cannot be told from no number, which suits PRSearch
// as it asks for more than 0.
int32_t KDGSReadSearchNumber(const std::string& inText) {
  int32_t theNumber = 0;
  const char* const theEnd = inText.data() + inText.size();
  const auto [thePtr, theError] = std::from_chars(inText.data(), theEnd, theNumber);
  // Anything but a whole number in range (a sign, blanks, letters, too
  // many digits) counts as no number.
  if (inText.empty() || theError != std::errc() || thePtr != theEnd || theNumber < 0) return 0;
  return theNumber;
}

// Run whenever one of these prompts becomes active, so a login lost while the form was covered is
// noticed then. It closes nothing itself: it posts the error first and the closing of the service
// second, both to the interface thread and both after the lock is released. No online object
// counts as logged in, so nothing is posted in that case.
bool CheckStillLoggedIn() {
  if (gGameSpy == nullptr) return true;
  bool theLoggedIn = true;
  {
    KDGameSpyLockGuard theGuard;
    theLoggedIn = gGameSpy->IsLoggedIn();
  }
  if (!theLoggedIn && gUserInterfaceThread != nullptr) {
    UIForm* const theMultiplayer = PRForm(kkdgsMultiplayerForm);
    gUserInterfaceThread->PostOnlineServiceError(theMultiplayer, 0);
    gUserInterfaceThread->PostCloseOnlineService(theMultiplayer);
  }
  return theLoggedIn;
}

void KDGSOpenIgnoreList() {
  UIForm* const theForm = PRForm(kPRIgnoreForm);
  if (theForm == nullptr) return;
  // Made only once the form is known to exist, so the early return has no event to release.
  auto* const theOpen = new KDUIEGSPromptEvent(KDUIEGSPromptEvent::kILPSEOpen);
  theForm->SetFormOpenEvent(theOpen);
  theOpen->Dereference();
  gUIManager->Push(theForm, true);
}

// Draws only while form 76 is on top; otherwise nothing is lost, as its next opening fills the
// list afresh. It takes no lock itself although PRFillIgnoreList expects it held, so the caller
// must hold it.
void KDGSRedrawIgnoreList() {
  UIForm* const theForm = PRForm(kPRIgnoreForm);
  if (theForm == nullptr || gUIManager->GetCurrentForm() != theForm) return;
  if (auto* const theList = theForm->GetControl<UIListBoxBase>(kPRIgnoreList)) PRFillIgnoreList(*theList);
}

const char* KDUIEGSPromptEvent::GetClassName() const {
  // Indexed directly by mKind, with no range check. The names must stand in the order of the Kind
  // enumeration, and a new kind needs its name at the same place.
  static const char* const kNames[] = {"KDUIEGSILPSEOpen",     "KDUIEGSILPSEActivate", "KDUIEGSILPSEClose",
                                       "KDUIEGSILPSERemove",   "KDUIEGSGPPSEActivate", "KDUIEGSGPPSECancel",
                                       "KDUIEGSGPPSEJoin",     "KDUIEGSABPSEAuthorize", "KDUIEGSABPSEDeny",
                                       "KDUIEGSABPSEIgnore",   "KDUIEGSFUPSEOpen",      "KDUIEGSFUPSEActivate",
                                       "KDUIEGSFUPSEClose",    "KDUIEGSFUPSESearch",    "KDUIEGSFUPSEAdd",
                                       "KDUIEGSUIPSEOpen",     "KDUIEGSUIPSEActivate",  "KDUIEGSUIPSECancel",
                                       "KDUIEGSGWBSEOpen",     "KDUIEGSGWBSEActivate",  "KDUIEGSGWBSEOk",
                                       "KDUIEGSGWBSERemoveBuddy", "KDUIEGSDPSEOk",      "KDUIEGSDPSECancel",
                                       "KDUIEGSGIPSEClose"};
  return kNames[mKind];
}

// Every button and form event of these prompts arrives here and is sent on by its kind. The result
// says only that the event was taken: kuieDone also comes back when a handler found nothing to do,
// and kuieFailed only when there is no form.
int32_t KDUIEGSPromptEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  if (inForm == nullptr) return kuieFailed;
  switch (mKind) {
    case kILPSEOpen: PROpenIgnoreList(inForm); break;
    // The returned login state is not needed here, since CheckStillLoggedIn has already posted
    // what follows from it.
    case kILPSEActivate: CheckStillLoggedIn(); break;
    case kILPSEClose: gUIManager->Pop(true); break;
    case kILPSERemove: PRRemove(inForm); break;
    case kGPPSEActivate: CheckStillLoggedIn(); break;
    case kGPPSECancel: PRCancelPassword(); break;
    case kGPPSEJoin: PRJoinWithPassword(inForm); break;
    case kABPSEAuthorize:
    case kABPSEDeny:
    case kABPSEIgnore: PRAnswerRequest(mKind, mProfile, mName); break;
    case kFUPSEOpen: PROpenFindPlayers(inForm); break;
    case kFUPSESearch: PRSearch(inForm); break;
    case kFUPSEAdd: PRAddFound(inForm); break;
    case kUIPSEOpen: PROpenPlayerInfo(inForm, mName); break;
    case kGWBSEOpen: PROpenReverseBuddies(inForm); break;
    case kGWBSERemoveBuddy: PRRemoveReverseBuddy(inForm); break;
    case kFUPSEActivate:
    case kUIPSEActivate:
    case kGWBSEActivate: CheckStillLoggedIn(); break;
    case kFUPSEClose:
    case kUIPSECancel:
    case kGWBSEOk:
    case kGIPSEClose: gUIManager->Pop(true); break;
    case kDPSEOk: PRStartDownload(inForm); break;
    case kDPSECancel: PRCancelDownload(); break;
  }
  return kuieDone;
}
