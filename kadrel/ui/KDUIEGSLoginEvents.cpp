// The log-on, account and password forms of the online service.
#include "kadrel/ui/KDUIEGSLoginEvents.h"

#include <algorithm>
#include <ctime>

#include "engine/ts/TSCriticalSection.h"
#include "engine/ui/UIControl.h"
#include "engine/ui/UIForm.h"
#include "engine/ui/UIManager.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/ui/KDUIManager.h"
#include "kadrel/ui/KDUserInterface.h"

namespace {
// Controls of form 48.
enum : uint32_t { kLSName = 0, kLSPassword = 1, kLSRemember = 2, kLSLogOn = 3, kLSCancel = 4, kLSCreate = 6 };
// Controls of forms 66 and 72.
enum : uint32_t {
  kAAHiddenA = 2, kAAHiddenB = 10, kAAEmail = 7, kAAPassword = 8, kAAPasswordAgain = 9, kAAFirstName = 11,
  kAAMonth = 13, kAADay = 14, kAAYear = 15, kAASex = 16, kAAOk = 18, kAACancel = 19, kAAChangePassword = 22,
  kAABuddyMessages = 23, kAAAgreed = 24,
};
// Controls of form 65.
enum : uint32_t { kMPCurrent = 0, kMPNew = 2, kMPAgain = 4, kMPOk = 6, kMPCancel = 7 };
constexpr uint32_t kEscapeKey = 1, kEnterKey = 28;
// Entry 0 of the year combo is a placeholder, so entry n stands for the year kFirstYear + n - 1:
// entry 1 is 1900 and entry 104 is 2003.
constexpr int32_t kFirstYear = 1900, kLastYear = 2003;
constexpr double kYoungestAge = 4748.25;  // days: 13 years of 365.25

// Kept inside a function so that it is built on first use, whatever the order in which other
// statics are built. An empty function means that Today reads the system clock.
std::function<KDGSDate()>& DateSource() {
  static std::function<KDGSDate()> sSource;
  return sSource;
}

KDGSDate Today() {
  if (DateSource()) return DateSource()();
  const std::time_t theNow = std::time(nullptr);
  std::tm theLocal{};
  localtime_r(&theNow, &theLocal);
  // tm_year counts from 1900 and tm_mon from 0, so both are shifted to give the calendar year and
  // a month of 1 to 12.
  return {theLocal.tm_year + 1900, theLocal.tm_mon + 1, theLocal.tm_mday};
}

// A null form or a missing control reads as empty text, so the callers treat it like a box the
// player left blank.
std::string GSText(UIForm* inForm, uint32_t inID) {
  auto* const theBox = inForm != nullptr ? inForm->GetControl<UIEditBox>(inID) : nullptr;
  return theBox != nullptr ? theBox->GetText(0) : std::string();
}

bool LSChecked(UIForm* inForm, uint32_t inID) {
  auto* const theBox = inForm != nullptr ? inForm->GetControl<UICheckBox>(inID) : nullptr;
  return theBox != nullptr && theBox->GetChecked();
}

// A null form, a missing control or a failed query gives 0, which is also the index of the
// placeholder entry. Callers therefore read 0 as "not given".
int32_t LSSelection(UIForm* inForm, uint32_t inID) {
  auto* const theCombo = inForm != nullptr ? inForm->GetControl<UIListBoxBase>(inID) : nullptr;
  int32_t theIndex = 0;
  if (theCombo == nullptr || theCombo->GetCurrentSelection(theIndex) != 0) return 0;
  return theIndex;
}

std::string GSString(uint32_t inID) { return KDGetString(inID).ToUTF8(); }

void GSNotice(uint32_t inID) { KDGameSpyShowNoticeForm(GSString(inID)); }

// The event is handed to the control without a Dereference here, whereas hot keys and form events
// are followed by one. Keep the two patterns apart when adding events, since they differ in who
// drops the creator's reference.
void GSAttach(UIForm* inForm, uint32_t inControl, uint32_t inTrigger, KDUIEGSAccountEvent::Kind inKind) {
  if (inForm == nullptr) return;
  SetControlTriggerEvent(inForm->GetControlByID(inControl), inTrigger, new KDUIEGSAccountEvent(inKind));
}

void GSHotKey(UIForm* inForm, uint32_t inKey, KDUIEGSAccountEvent::Kind inKind) {
  if (inForm == nullptr) return;
  auto* const theEvent = new KDUIEGSAccountEvent(inKind);
  inForm->AddHotKey(inKey, kuiNoKey, kuiNoKey, kuiNoKey, theEvent, nullptr, nullptr, nullptr, 0);
  theEvent->Dereference();
}

void GSPopTop() {
  if (gUIManager != nullptr) gUIManager->Pop(true);
}

UIForm* LSForm(uint32_t inID) { return gUIManager != nullptr ? gUIManager->GetFormByID(inID) : nullptr; }

// The open event is set before the push, so that the form already has it when it is shown. The
// event is replaced at each push. A non-null form also proves that gUIManager is set, which is why
// the last line needs no check.
void GSPushWithOpen(uint32_t inForm, KDUIEGSAccountEvent::Kind inOpen) {
  UIForm* const theForm = LSForm(inForm);
  if (theForm == nullptr) return;
  auto* const theEvent = new KDUIEGSAccountEvent(inOpen);
  theForm->SetFormOpenEvent(theEvent);
  theEvent->Dereference();
  gUIManager->Push(theForm, true);
}

// Gives ReturnToMultiplayerScreen the signature that the cancel box's callback needs; the argument
// is ignored.
void GSCloseOnline(void*) { ReturnToMultiplayerScreen(); }

// Reads one code point at ioAt and moves ioAt past it. The caller must make sure that ioAt lies
// inside the text, since the first byte is read unchecked.
uint32_t DecodeUTF8(const std::string& inText, size_t& ioAt) {
  const auto theFirst = static_cast<unsigned char>(inText[ioAt++]);
  if (theFirst < 0x80) return theFirst;
  const int32_t theMore = theFirst >= 0xF0 ? 3 : theFirst >= 0xE0 ? 2 : theFirst >= 0xC0 ? 1 : 0;
  // The mask keeps the payload bits of the lead byte, fewer for longer sequences. For the bytes C3
  // A9, theMore is 1 and the mask 0x1F, which leaves 3; the loop then gives (3 << 6) | 0x29 =
  // 0xE9.
  uint32_t theCode = theFirst & (0x3Fu >> theMore);
  // The size test ends a sequence that is cut off by the end of the text, so no byte beyond it is
  // read.
  for (int32_t i = 0; i < theMore && ioAt < inText.size(); ++i) {
    theCode = (theCode << 6) | (static_cast<unsigned char>(inText[ioAt++]) & 0x3Fu);
  }
  return theCode;
}

bool IsLetterOrDigit(uint32_t inCode) {
  // Setting bit 0x20 folds capitals onto small letters, so one range test serves both: 'A' (0x41)
  // becomes 'a' (0x61). The neighbours stay outside the range: '@' becomes 0x60 and '[' becomes
  // 0x7B.
  if (inCode < 0x80) return (inCode >= '0' && inCode <= '9') || ((inCode | 0x20) >= 'a' && (inCode | 0x20) <= 'z');
  // Letters of other scripts; Latin-1's and the general punctuation and
  // symbol blocks are not.
  if (inCode < 0xC0 || inCode == 0xD7 || inCode == 0xF7) return false;
  if (inCode >= 0x2000 && inCode <= 0x2BFF) return false;
  if (inCode >= 0x3000 && inCode <= 0x303F) return false;
  // The byte order mark and the replacement character stand for no letter either.
  return inCode != 0xFEFF && inCode != 0xFFFD;
}

void OpenLogin(UIForm* inForm) {
  if (inForm == nullptr) return;
  using Kind = KDUIEGSAccountEvent::Kind;
  auto* const theActivate = new KDUIEGSAccountEvent(Kind::kLSEActivate);
  inForm->SetFormActivateEvent(theActivate);
  theActivate->Dereference();
  // This runs at each opening of the form, so the keys of an earlier opening are removed before
  // new ones are added below.
  inForm->RemoveAllHotKeys();
  GSAttach(inForm, kLSCancel, kuitrReleased, Kind::kLSECancel);
  GSHotKey(inForm, kEscapeKey, Kind::kLSECancel);
  SetControlTriggerEvent(inForm->GetControlByID(kLSLogOn), kuitrReleased, new KDUIEGSLSELogon());
  // The Enter key gets an event object of its own rather than sharing the button's, because the
  // two are handed over under different reference rules.
  auto* const theEnter = new KDUIEGSLSELogon();
  inForm->AddHotKey(kEnterKey, kuiNoKey, kuiNoKey, kuiNoKey, theEnter, nullptr, nullptr, nullptr, 0);
  theEnter->Dereference();
  GSAttach(inForm, kLSCreate, kuitrReleased, Kind::kLSECreateAccount);
  GSAttach(inForm, kLSName, kuitrTabbedTo, Kind::kLSETabbedTo);
  GSAttach(inForm, kLSPassword, kuitrTabbedTo, Kind::kLSETabbedTo);
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  auto* const theName = inForm->GetControl<UIEditBox>(kLSName);
  auto* const thePassword = inForm->GetControl<UIEditBox>(kLSPassword);
  if (theName != nullptr) {
    theName->SetText(thePreferences.mAccountName.ToUTF8());
    inForm->SetFocus(theName);
  }
  // The box is masked before the stored password is put into it by the next step.
  if (thePassword != nullptr) thePassword->SetMasked(true);
  KDGSShowRememberedPassword(inForm);
}

// Undoes the disabling done by KDGSLogOn, so that the player can try again once the form becomes
// active after an attempt.
void ActivateLogin(UIForm* inForm) {
  if (auto* const theButton = inForm != nullptr ? inForm->GetControl<UIButton>(kLSLogOn) : nullptr) {
    theButton->SetEnabled(true);
  }
}

void CreateAccountPressed() {
  if (gGameSpy == nullptr) gGameSpy = new KDGameSpy();
  GSPushWithOpen(kkdgsCreateAccountForm, KDUIEGSAccountEvent::kGAAEOpen);
}

void OpenCreateAccount(UIForm* inForm) {
  if (inForm == nullptr) return;
  using Kind = KDUIEGSAccountEvent::Kind;
  inForm->RemoveAllHotKeys();
  GSAttach(inForm, kAACancel, kuitrReleased, Kind::kGAAECancel);
  GSHotKey(inForm, kEscapeKey, Kind::kGAAECancel);
  GSAttach(inForm, kAAOk, kuitrReleased, Kind::kGAAEOk);
  // The month alone is watched here. This form rebuilds its day list without leap years, so a
  // change of year cannot alter the number of days.
  GSAttach(inForm, kAAMonth, kuitrChanged, Kind::kGAAEChangeMonth);
  KDGSFillAccountCombos(inForm);
  for (uint32_t theID : {kAAHiddenA, kAAHiddenB}) {
    if (UIControl* const theControl = inForm->GetControlByID(theID)) theControl->SetDisplayMode(0);
  }
  for (uint32_t theID : {kAAPassword, kAAPasswordAgain}) {
    if (auto* const theBox = inForm->GetControl<UIEditBox>(theID)) theBox->SetMasked(true);
  }
}

// Runs the checks in a fixed order and stops at the first that fails, with its own notice. The
// account is requested when all have passed.
void CreateAccountOk(UIForm* inForm) {
  const std::string theEmail = GSText(inForm, kAAEmail);
  const std::string thePassword = GSText(inForm, kAAPassword);
  // This test also catches a null form, for which GSText gave empty text; the direct uses of
  // inForm further down rely on that.
  if (theEmail.empty()) return GSNotice(34598);
  if (!KDGSIsAcceptedEmail(theEmail)) return GSNotice(34599);
  if (thePassword.empty()) return GSNotice(34608);
  if (GSText(inForm, kAAPasswordAgain) != thePassword) return GSNotice(34649);
  // The agreement is demanded only where the form has that check box; without the control the step
  // is skipped.
  if (inForm->GetControlByID(kAAAgreed) != nullptr && !LSChecked(inForm, kAAAgreed)) return GSNotice(34652);
  // Turns combo entries into a date. Year entry 91 gives 91 + 1900 - 1 = 1990, while month and day
  // entries equal their numbers. A year left at entry 0 would come out as 1899, so theDateGiven
  // tests the entry itself.
  const KDGSDate theBirth{LSSelection(inForm, kAAYear) + kFirstYear - 1, LSSelection(inForm, kAAMonth),
                          LSSelection(inForm, kAADay)};
  const bool theDateGiven = LSSelection(inForm, kAAYear) != 0 && theBirth.mMonth != 0 && theBirth.mDay != 0;
  // The age rule applies when year, month and day are all chosen; with one of them at its
  // placeholder, no age is computed.
  if (theDateGiven && !KDGSIsOldEnough(theBirth, Today())) return GSNotice(34654);
  if (gGameSpy == nullptr) gGameSpy = new KDGameSpy();
  KDGameSpyLockGuard theGuard;
  gGameSpy->CreateAccount(theEmail, thePassword, false);
}

void OpenAccountDetails(UIForm* inForm) {
  if (inForm == nullptr) return;
  using Kind = KDUIEGSAccountEvent::Kind;
  inForm->RemoveAllHotKeys();
  GSAttach(inForm, kAACancel, kuitrReleased, Kind::kGUAECancel);
  GSHotKey(inForm, kEscapeKey, Kind::kGUAECancel);
  GSAttach(inForm, kAAOk, kuitrReleased, Kind::kGUAEUpdate);
  GSAttach(inForm, kAAMonth, kuitrChanged, Kind::kGUAEChangeMonth);
  // Unlike on the new-account form, the year matters here: the day list is rebuilt with leap
  // years, so February can gain or lose its 29th.
  GSAttach(inForm, kAAYear, kuitrChanged, Kind::kGUAEChangeMonth);
  GSAttach(inForm, kAAChangePassword, kuitrReleased, Kind::kGUAEEditPassword);
  GSAttach(inForm, kAABuddyMessages, kuitrReleased, Kind::kGUAEBuddyMessage);
  KDGSFillAccountCombos(inForm);
  if (auto* const theCheck = inForm->GetControl<UICheckBox>(kAABuddyMessages)) {
    // Shows the stored setting. A click on the box writes it back at once, so the form's OK and
    // Cancel buttons have nothing to apply or undo.
    theCheck->SetChecked(gPreferences.GetData().mAllowBuddyChat != 0);
  }
  if (UIControl* const theFirst = inForm->GetControlByID(kAAFirstName)) inForm->SetFocus(theFirst);
}

void OpenPasswordChange(UIForm* inForm) {
  if (inForm == nullptr) return;
  using Kind = KDUIEGSAccountEvent::Kind;
  inForm->RemoveAllHotKeys();
  GSAttach(inForm, kMPCurrent, kuitrEntered, Kind::kGMPPETab);
  GSAttach(inForm, kMPNew, kuitrEntered, Kind::kGMPPETab);
  GSAttach(inForm, kMPOk, kuitrReleased, Kind::kGMPPEOk);
  // Enter moves on from the first two boxes and submits from the last, so the form can be filled
  // in without the mouse.
  GSAttach(inForm, kMPAgain, kuitrEntered, Kind::kGMPPEOk);
  GSAttach(inForm, kMPCancel, kuitrReleased, Kind::kGMPPECancel);
  GSHotKey(inForm, kEscapeKey, Kind::kGMPPECancel);
  for (uint32_t theID : {kMPCurrent, kMPNew, kMPAgain}) {
    if (auto* const theBox = inForm->GetControl<UIEditBox>(theID)) {
      theBox->SetMasked(true);
      // Clears what was typed at an earlier opening, so that no password is left in the boxes.
      theBox->SetText("");
    }
  }
  if (UIControl* const theFirst = inForm->GetControlByID(kMPCurrent)) inForm->SetFocus(theFirst);
}

void PasswordChangeOk(UIForm* inForm) {
  if (gGameSpy == nullptr) return;
  // One lock spans both the comparison with the current password and the change, so that no other
  // holder of the lock can alter the password in between.
  KDGameSpyLockGuard theGuard;
  const std::string theNew = GSText(inForm, kMPNew);
  if (!gGameSpy->MatchesPassword(GSText(inForm, kMPCurrent))) return GSNotice(34645);
  if (theNew.empty()) return GSNotice(34643);
  if (GSText(inForm, kMPAgain) != theNew) return GSNotice(34576);
  gGameSpy->ChangePassword(theNew);
}
}  // namespace

void KDGSSetDateSource(std::function<KDGSDate()> inSource) { DateSource() = std::move(inSource); }

// Both century cases lie within the years offered by the form: 1900 is no leap year, since it
// divides by 100 but not by 400, while 2000 is one.
bool IsLeapYear(int32_t inYear) { return (inYear % 4 == 0 && inYear % 100 != 0) || inYear % 400 == 0; }

bool KDGSIsAcceptedEmail(const std::string& inText) {
  // Four marks in order: a letter or digit, then "@", then a letter or
  // digit, then ".".
  int32_t theMarks = 0;
  for (size_t theAt = 0; theAt < inText.size() && theMarks < 4;) {
    const uint32_t theCode = DecodeUTF8(inText, theAt);
    if (theMarks == 0 && IsLetterOrDigit(theCode)) theMarks = 1;
    else if (theMarks == 1 && theCode == '@') theMarks = 2;
    else if (theMarks == 2 && IsLetterOrDigit(theCode)) theMarks = 3;
    else if (theMarks == 3 && theCode == '.') theMarks = 4;
  }
  return theMarks == 4;
}

double KDGSAgeInDays(const KDGSDate& inBirth, const KDGSDate& inToday) {
  // The month and day terms may be negative and then correct the year term. From 31 December 1990
  // to 1 January 2003 this gives 13 * 365.25 - 11 * 31 - 30 = 4377.25.
  return static_cast<double>(inToday.mYear - inBirth.mYear) * 365.25 +
         static_cast<double>(inToday.mMonth - inBirth.mMonth) * 31.0 + static_cast<double>(inToday.mDay - inBirth.mDay);
}

bool KDGSIsOldEnough(const KDGSDate& inBirth, const KDGSDate& inToday) {
  // The limit itself does not pass. The same day and month 13 years later gives exactly 4748.25
  // and false; one day more gives 4749.25 and true.
  return KDGSAgeInDays(inBirth, inToday) > kYoungestAge;
}

int32_t KDGSDaysInMonth(int32_t inMonth, int32_t inYear, bool inLeapYears) {
  switch (inMonth) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return inLeapYears && IsLeapYear(inYear) ? 29 : 28;
    // Month 0, meaning not given, also ends up here, so all 31 days stay on offer until a month is
    // chosen.
    default: return 31;
  }
}

void KDGSRebuildDayList(UIForm* inForm, bool inLeapYears) {
  auto* const theDays = inForm != nullptr ? inForm->GetControl<UIListBoxBase>(kAADay) : nullptr;
  if (theDays == nullptr) return;
  // The choice must be read before the entries are deleted, or there would be nothing to restore.
  const int32_t theChosen = LSSelection(inForm, kAADay);
  const int32_t theLast =
      KDGSDaysInMonth(LSSelection(inForm, kAAMonth), LSSelection(inForm, kAAYear) + kFirstYear - 1, inLeapYears);
  theDays->DeleteAllEntries();
  theDays->AppendLine("--");
  for (int32_t theDay = 1; theDay <= theLast; ++theDay) theDays->AppendLine(std::to_string(theDay));
  // With "--" at entry 0, an entry's index equals its day. Day 31 becomes 30 when April is chosen,
  // and an unset day stays at 0.
  theDays->SetCurrentSelection(std::min(theChosen, theLast));
}

void KDGSFillAccountCombos(UIForm* inForm) {
  if (inForm == nullptr) return;
  // Fills one combo: placeholder first, then the entries of inRest, then back to entry 0. A form
  // that lacks the combo is left alone.
  auto Fill = [inForm](uint32_t inID, const std::string& inPlaceholder, const std::function<void(UIListBoxBase&)>& inRest) {
    auto* const theCombo = inForm->GetControl<UIListBoxBase>(inID);
    if (theCombo == nullptr) return;
    theCombo->DeleteAllEntries();
    theCombo->AppendLine(inPlaceholder);
    inRest(*theCombo);
    theCombo->SetCurrentSelection(0);
  };
  Fill(kAADay, "--", [](UIListBoxBase& ioCombo) {
    for (int32_t theDay = 1; theDay <= 31; ++theDay) ioCombo.AppendLine(std::to_string(theDay));
  });
  Fill(kAAMonth, "-------", [](UIListBoxBase& ioCombo) {
    // January's name comes right after the placeholder, so the entry index is the month number:
    // entry 1 uses string 34621 and entry 12 string 34632.
    for (uint32_t theMonth = 0; theMonth < 12; ++theMonth) ioCombo.AppendLine(GSString(34621 + theMonth));
  });
  Fill(kAASex, "----", [](UIListBoxBase& ioCombo) {
    ioCombo.AppendLine(GSString(34633));
    ioCombo.AppendLine(GSString(34634));
  });
  Fill(kAAYear, "----", [](UIListBoxBase& ioCombo) {
    for (int32_t theYear = kFirstYear; theYear <= kLastYear; ++theYear) ioCombo.AppendLine(std::to_string(theYear));
  });
}

bool KDGSIsAcceptableAccountName(const std::string& inName) {
  // Empty text and text made up of blanks and tabs both give npos and are refused.
  return inName.find_first_not_of(" \t") != std::string::npos;
}

void KDGSShowRememberedPassword(UIForm* inForm) {
  if (inForm == nullptr) return;
  const KDPreferenceData& thePreferences = gPreferences.GetData();
  const bool theRemember = thePreferences.mRememberPassword != 0;
  if (auto* const thePassword = inForm->GetControl<UIEditBox>(kLSPassword)) {
    thePassword->SetText(theRemember ? thePreferences.mOnlinePassword.ToUTF8() : std::string());
  }
  if (auto* const theCheck = inForm->GetControl<UICheckBox>(kLSRemember)) theCheck->SetChecked(theRemember);
}

void ReturnToMultiplayerScreen() {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->PostCloseOnlineService(LSForm(kkdgsMultiplayerForm));
}

void KDGSLogOn(UIForm* inForm) {
  UIForm* const theForm = inForm != nullptr ? inForm : LSForm(kkdgsLoginForm);
  if (theForm == nullptr) return;
  const std::string theName = GSText(theForm, kLSName);
  const std::string thePassword = GSText(theForm, kLSPassword);
  // The name is checked before the button is disabled and before anything is stored, so a refused
  // name leaves the form usable and the preferences unchanged.
  if (!KDGSIsAcceptableAccountName(theName)) {
    KDShowMessageBox(GSString(34637));
    return;
  }
  // Keeps a second press from starting another log-on while this one runs; ActivateLogin enables
  // the button again.
  if (auto* const theButton = theForm->GetControl<UIButton>(kLSLogOn)) theButton->SetEnabled(false);
  if (gGameSpy == nullptr) gGameSpy = new KDGameSpy();
  KDPreferenceData& thePreferences = gPreferences.GetData();
  thePreferences.mAccountName = UWideString(theName);
  const bool theRemember = LSChecked(theForm, kLSRemember);
  // When "remember" is not ticked, an empty password is stored, which also overwrites one kept
  // from an earlier log-on. The password typed now still goes to Login below.
  thePreferences.mOnlinePassword = UWideString(theRemember ? thePassword : std::string());
  thePreferences.mRememberPassword = theRemember ? 1 : 0;
  gPreferences.SaveToRegistry();
  if (KDUIManager* const theManager = KDGetUIManager()) {
    // The cancel box is set up before the log-on starts, with GSCloseOnline as the callback that
    // leaves the online service.
    theManager->CreateCancelBox(GSString(32873), 2, nullptr, &GSCloseOnline, nullptr);
  }
  KDGameSpyLockGuard theGuard;
  gGameSpy->Login(theName, thePassword);
}

const char* KDUIEGSAccountEvent::GetClassName() const {
  static const char* const kNames[] = {
      "KDUIEGSLSEOpen",        "KDUIEGSLSEActivate",     "KDUIEGSLSETabbedTo",       "KDUIEGSLSECancel",
      "KDUIEGSLSECreateAccount", "KDUIEGSGAAEOpen",      "KDUIEGSGAAEChangeMonth",   "KDUIEGSGAAEOk",
      "KDUIEGSGAAECancel",     "KDUIEGSGUAEOpen",        "KDUIEGSGUAEChangeMonth",   "KDUIEGSGUAEUpdate",
      "KDUIEGSGUAEEditPassword", "KDUIEGSGUAEBuddyMessage", "KDUIEGSGUAECancel",     "KDUIEGSGMPPEOpen",
      "KDUIEGSGMPPETab",       "KDUIEGSGMPPEOk",         "KDUIEGSGMPPECancel",
  };
  // mKind is the index into the table, so its names must stay in the order of the Kind
  // enumerators. A new kind needs its name at the same position.
  return kNames[mKind];
}

int32_t KDUIEGSAccountEvent::ProcessEvent(UIForm* inForm, uintptr_t) {
  switch (mKind) {
    case kLSEOpen: OpenLogin(inForm); break;
    case kLSEActivate: ActivateLogin(inForm); break;
    case kLSETabbedTo:
      // The box's text is replaced as a whole when typed over; the mouse is
      // let go so that a release lands on the form.
      if (inForm != nullptr) inForm->ReleaseCapture(inForm->GetPressedControl());
      break;
    case kLSECancel: ReturnToMultiplayerScreen(); break;
    case kLSECreateAccount: CreateAccountPressed(); break;
    case kGAAEOpen: OpenCreateAccount(inForm); break;
    case kGAAEChangeMonth: KDGSRebuildDayList(inForm, false); break;
    case kGAAEOk: CreateAccountOk(inForm); break;
    case kGUAEOpen: OpenAccountDetails(inForm); break;
    case kGUAEChangeMonth: KDGSRebuildDayList(inForm, true); break;
    case kGUAEUpdate: GSPopTop(); break;
    case kGUAEEditPassword: GSPushWithOpen(kkdgsPasswordForm, kGMPPEOpen); break;
    // Changes the preferences in memory; nothing is saved at this point.
    case kGUAEBuddyMessage: gPreferences.GetData().mAllowBuddyChat = LSChecked(inForm, kAABuddyMessages) ? 1 : 0; break;
    case kGMPPEOpen: OpenPasswordChange(inForm); break;
    case kGMPPETab:
      if (inForm != nullptr) inForm->Tab();
      break;
    case kGMPPEOk: PasswordChangeOk(inForm); break;
    case kGAAECancel:
    case kGUAECancel:
    case kGMPPECancel: GSPopTop(); break;
  }
  return kuieDone;
}
