// The online service's log-on, account and password forms (48 log on,
// 66 new account, 72 account details, 65 password change): their events
// and the rules they check (e-mail form, age, day lists). Every event runs
// on the interface thread and takes the online object's lock only around
// the object's calls.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "kadrel/ui/KDUIScreenEvents.h"

class UIComboBox;

inline constexpr uint32_t kkdgsCreateAccountForm = 66;
inline constexpr uint32_t kkdgsAccountForm = 72;
inline constexpr uint32_t kkdgsPasswordForm = 65;
inline constexpr uint32_t kkdgsMultiplayerForm = 30;

/// A local date: year, month 1–12, day 1–31.
struct KDGSDate {
  int32_t mYear = 0, mMonth = 0, mDay = 0;
};
/// Where the age rule reads today's date; null: the local clock.
void KDGSSetDateSource(std::function<KDGSDate()> inSource);

/// Divisible by 4 and not by 100, or divisible by 400.
bool IsLeapYear(int32_t inYear);
/// The accepted e-mail form: a letter or digit, later an "@", after it a
/// letter or digit, then a "." (UTF-8; letters of any script count).
bool KDGSIsAcceptedEmail(const std::string& inText);
/// Age in days as the account form counts it (years of 365.25 days, months
/// of 31); an account needs more than 4748.25.
double KDGSAgeInDays(const KDGSDate& inBirth, const KDGSDate& inToday);
bool KDGSIsOldEnough(const KDGSDate& inBirth, const KDGSDate& inToday);
/// The number of days month inMonth (0: not given) offers; February has 29
/// only when inLeapYears and inYear is a leap year.
int32_t KDGSDaysInMonth(int32_t inMonth, int32_t inYear, bool inLeapYears);
/// Refills the day combo of inForm (controls 13 month, 14 day, 15 year),
/// keeping the chosen day but not above the month's last.
void KDGSRebuildDayList(UIForm* inForm, bool inLeapYears);
/// Fills the four birth-date and sex combos of inForm, each at entry 0.
void KDGSFillAccountCombos(UIForm* inForm);
/// Whether an account name holds a character other than blank and tab.
bool KDGSIsAcceptableAccountName(const std::string& inName);

/// Puts the stored password into form 48's box (inForm) when the player
/// asked for it to be remembered and empties the box otherwise, with the
/// "remember" box to match: a password kept only for one log-on must not
/// stay in the form after that session ends.
void KDGSShowRememberedPassword(UIForm* inForm);

/// Closes the online service and returns to the multiplayer screen.
void ReturnToMultiplayerScreen();

/// One event class of the four forms: its class name and the action it runs.
class KDUIEGSAccountEvent : public KDUINamedEvent {
 public:
  enum Kind : uint32_t {
    kLSEOpen, kLSEActivate, kLSETabbedTo, kLSECancel, kLSECreateAccount,
    kGAAEOpen, kGAAEChangeMonth, kGAAEOk, kGAAECancel,
    kGUAEOpen, kGUAEChangeMonth, kGUAEUpdate, kGUAEEditPassword, kGUAEBuddyMessage, kGUAECancel,
    kGMPPEOpen, kGMPPETab, kGMPPEOk, kGMPPECancel,
  };
  explicit KDUIEGSAccountEvent(Kind inKind) : mKind(inKind) {}
  int32_t ProcessEvent(UIForm* inForm, uintptr_t inArgument) override;
  const char* GetClassName() const override;
  Kind GetKind() const { return mKind; }

 private:
  Kind mKind;
};

/// The log-on step on form 48 (inForm, or form 48 when null).
void KDGSLogOn(UIForm* inForm);
