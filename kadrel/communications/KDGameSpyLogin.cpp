// The login road: profiles, the game's profile and its unique nick, the own
// profile id, the version check, the chat connection and its nick errors;
// account creation and the password change. Steps run on the service
// thread's turns under the interface lock and the object's lock.
#include "kadrel/communications/KDGameSpy.h"

#include "engine/es/ESDebugOut.h"
#include "kadrel/communications/KDGameSpyEvents.h"

namespace {
// Process-wide, beside the object: the unique nick the player typed, and
// the nick-error state (-1; 3 after "no unique nick" without one pending;
// 4 after an invalid unique nick).
struct KDGSNickState {
  // True from a non-empty typed nick until another text is typed or the service refuses the nick.
  // It lets StepProfiles go on without a unique nick on the profile, and gives OnNickError
  // something to register.
  bool mHasPending = false;
  std::string mPending;
  int32_t mError = -1;
};
// A function-local static is built on first use, so every caller here shares one state that
// outlives any single login object.
KDGSNickState& KDGSNicks() {
  static KDGSNickState sState;
  return sState;
}
}  // namespace

// Each range maps consecutive codes to consecutive string ids, so the offset within the range
// carries over: code 258 lies in 256 to 264 and gives 34129 + 2 = 34131. A code in no range, 0
// included, gives the general text 34121.
uint32_t KDGameSpyPresenceErrorString(uint32_t inCode) {
  struct Range { uint32_t mFirst, mLast, mString; };
  static const Range kRanges[] = {
      {1, 7, 34122},       {256, 264, 34129},   {512, 514, 34138},   {768, 769, 34141},
      {1024, 1026, 34143}, {1280, 1281, 34146}, {1536, 1539, 34148}, {1792, 1794, 34152},
      {2304, 2305, 34155}, {2560, 2561, 34157}, {2816, 2817, 34159}, {3072, 3073, 34161},
      {3328, 3329, 34163}, {3584, 3587, 34165}, {3840, 3841, 34169}};
  for (const Range& theRange : kRanges) {
    if (inCode >= theRange.mFirst && inCode <= theRange.mLast) return theRange.mString + (inCode - theRange.mFirst);
  }
  return 34121;
}

void KDGameSpy::ShowPresenceError(uint32_t inCode) {
  KDGameSpyScreens& theScreens = GetScreens();
  const uint32_t theString = KDGameSpyPresenceErrorString(inCode);
  // With a typed unique nick still pending, code 2 stays silent.
  if (inCode == 2 && KDGSNicks().mHasPending) return;
  // Codes 5 and 6 end the session instead of just showing a notice. On the loading form or in a
  // running game they are dropped before any flag changes, so mLoggedIn and mAutomatchRunning keep
  // their values there.
  if (inCode == 5 || inCode == 6) {
    if (theScreens.GetCurrentForm() == kkdgsLoadingForm || theScreens.IsGameRunning()) return;
    mAutomatchRunning = false;
    mLoggedIn = false;
    theScreens.PostOnlineServiceError(kkdgsLoginForm, theString);
    return;
  }
  KDGameSpyShowNoticeForm(theScreens.GetString(theString));
}

// Ends the login: with kStepNone the following turns run no step until something sets one again.
// The form is popped first and the notice shown after it. String id 0 gives a notice with empty
// text, which OnNickError uses for kinds it does not know.
void KDGameSpy::Fail(uint32_t inForm, uint32_t inStringID) {
  mStep = kStepNone;
  KDGameSpyScreens& theScreens = GetScreens();
  theScreens.PopTo(inForm);
  KDGameSpyShowNoticeForm(inStringID == 0 ? std::string() : theScreens.GetString(inStringID));
}

std::string KDGameSpy::FixNick(const std::string& inNick) {
  // What our service takes as a chat nick: letters, digits and "_-[]{}^`|",
  // not starting with a digit or "-", at most 30 characters.
  std::string theNick;
  // The test works on single bytes, so a character of several UTF-8 bytes turns into as many
  // underscores. The length is unchanged here.
  for (char theChar : inNick) {
    const bool theOK = (theChar >= 'a' && theChar <= 'z') || (theChar >= 'A' && theChar <= 'Z') ||
                       (theChar >= '0' && theChar <= '9') || std::string("_-[]{}^`|").find(theChar) != std::string::npos;
    theNick.push_back(theOK ? theChar : '_');
  }
  // The underscore goes in before the cut, so the limit of 30 still holds: "7 up" becomes "7_up"
  // and then "_7_up", while a 30-character nick starting with a digit loses its last character. An
  // empty nick stays empty.
  if (!theNick.empty() && ((theNick[0] >= '0' && theNick[0] <= '9') || theNick[0] == '-')) theNick.insert(0, "_");
  if (theNick.size() > 30) theNick.resize(30);
  return theNick;
}

// Only records what the steps need and starts the service thread; the logon itself happens in
// StepProfiles on a later turn. The comparison with mEmail must come before mEmail is overwritten,
// or a change of account would go unnoticed.
void KDGameSpy::Login(const std::string& inEmail, const std::string& inPassword) {
  // Buddies belong to the account last logged on; the next one fetches its own.
  if (inEmail != mEmail) {
    mBuddies.clear();
    mReverseBuddies.clear();
    mReverseBuddyNicks.clear();
    mSearchMatches.clear();
    ClearChatWindows();
  }
  mEmail = inEmail;
  mPassword = inPassword;
  mStep = kStepProfiles;
  StartServiceThread();
}

// Runs at most one login step per turn. A step names its successor by setting mStep, so the login
// advances or repeats across turns without looping inside one.
void KDGameSpy::RunServiceTurn() {
  switch (mStep) {
    case kStepProfiles: StepProfiles(); break;
    case kStepOwnProfile: StepOwnProfile(); break;
    case kStepChat: StepChat(); break;
    case kStepNone: break;
  }
  SendPendingReport();
  if (mPatchRequested) {
    // Cleared before the download, so one request means one attempt; a failure shows a notice and
    // is not repeated on the next turn.
    mPatchRequested = false;
    std::string theBytes;
    const OLStatus theStatus = mClient->DownloadPatch(
        theBytes, [this](uint32_t inReceived, uint32_t inTotal) { OnPatchProgress(inReceived, inTotal); });
    if (theStatus != kolsOK) {
      KDGameSpyShowNoticeForm(GetScreens().GetString(34558));
    } else {
      CompletePatchDownload(theBytes);
    }
  }
}

// Logs on over a new connection, finds the profile whose nick is kkdgsProfileNick and decides how
// to go on: to the own profile, to another pass after creating it, or to a stop while the player
// is asked for a unique nick.
void KDGameSpy::StepProfiles() {
  mClient->Disconnect();
  if (!EnsureConnected()) {
    Fail(kkdgsLoginForm, 34553);
    return;
  }
  uint32_t theProfile = 0;
  const OLStatus theLogon = mClient->Logon(mEmail, mPassword, theProfile);
  if (theLogon != kolsOK) {
    // ShowPresenceError neither ends the step nor, for most codes, leaves the current form, so
    // both are done here first. The logon status itself serves as the error code.
    mStep = kStepNone;
    GetScreens().PopTo(kkdgsLoginForm);
    ShowPresenceError(theLogon);
    return;
  }
  mPresenceProfileId = theProfile;
  std::vector<OLProfile> theProfiles;
  if (mClient->GetProfiles(theProfiles) != kolsOK) {
    Fail(kkdgsLoginForm, 34553);
    return;
  }
  if (theProfiles.empty()) {
    Fail(kkdgsLoginForm, 34531);
    return;
  }
  const OLProfile* theGame = nullptr;
  for (const OLProfile& theEntry : theProfiles) {
    if (theEntry.mNick == kkdgsProfileNick) {
      theGame = &theEntry;
      break;
    }
  }
  if (theGame == nullptr) {
    // Make the game's profile once; a second pass without it, or a failed
    // creation, ends the attempt instead of starting over for ever.
    uint32_t theNew = 0;
    // The flag is tested first, so a second pass without the profile fails without asking the
    // service to create another.
    if (mMadeProfile || mClient->NewProfile(kkdgsProfileNick, theNew) != kolsOK) {
      Fail(kkdgsLoginForm, 34641);
      return;
    }
    mMadeProfile = true;
    mStep = kStepProfiles;
    return;
  }
  // A nick held by the service replaces the local one; an empty one leaves mUniqueNick alone, so a
  // nick the player just typed survives this step.
  if (!theGame->mUniqueNick.empty()) mUniqueNick = theGame->mUniqueNick;
  if (!theGame->mUniqueNick.empty() || KDGSNicks().mHasPending) {
    mStep = kStepOwnProfile;
    return;
  }
  mStep = kStepNone;
  KDGameSpyScreens& theScreens = GetScreens();
  theScreens.PopTo(kkdgsLoginForm);
  ESDebugOut("KDGameSpy: the service asks for a unique nick\n");
  // The answer may come after the object is gone, so the callback captures nothing, takes the lock
  // and looks up gGameSpy again.
  theScreens.AskText(34561, [](const std::string& inText) {
    KDGameSpyLockGuard theGuard;
    if (gGameSpy != nullptr) gGameSpy->UniqueNickTyped(inText);
  });
}

// Resumes the login that StepProfiles stopped. An empty answer drops the pending nick and leaves
// the login stopped; any other is fixed, kept for registration, and a logon event is posted to
// start again.
void KDGameSpy::UniqueNickTyped(const std::string& inText) {
  KDGSNickState& theNicks = KDGSNicks();
  theNicks.mHasPending = false;
  theNicks.mPending.clear();
  if (inText.empty()) return;
  theNicks.mPending = FixNick(inText);
  theNicks.mHasPending = true;
  mUniqueNick = theNicks.mPending;
  auto* theEvent = new KDUIEGSLSELogon();
  GetScreens().PostEvent(theEvent);
  theEvent->Dereference();
}

void KDGameSpy::StepOwnProfile() {
  mProfileNick = kkdgsProfileNick;
  std::vector<OLProfile> theMatches;
  // Exactly one match is required, since with none or several the own profile id would be
  // undetermined.
  if (mClient->SearchProfiles(mProfileNick, mEmail, theMatches) != kolsOK || theMatches.size() != 1) {
    Fail(kkdgsReturnForm, 34532);
    return;
  }
  mProfileId = theMatches[0].mId;
  mChatNick = FixNick(mProfileNick);
  // Suffix numbering starts again with each login, on the freshly built chat nick.
  mNickRetry = 0;
  SetStatisticsCredentials(std::to_string(mProfileId), "");
  // Set before the version check because a prompt leaves the login waiting: no step may run until
  // it is answered. Without a prompt the chat step follows.
  mStep = kStepNone;
  if (CheckVersion()) return;  // the download prompt goes on with the login when declined
  FetchOwnRatings();
  mStep = kStepChat;
}

void KDGameSpy::StepChat() {
  OLNickError theError = kolnNone;
  const OLStatus theStatus = mClient->ChatConnect(mChatNick, theError);
  if (theStatus == kolsOK) {
    mStep = kStepNone;
    // The connection is made with the profile's nick; from here on the unique nick stands for the
    // player.
    if (!mUniqueNick.empty()) mChatNick = mUniqueNick;
    mLoggedIn = true;
    ESDebugOut("KDGameSpy: logged on as %s\n", mChatNick.c_str());
    // The ignore list is loaded before the channels are entered, because players who join are
    // marked against it as they arrive.
    LoadIgnoreList();
    EnterChannelList();
    StartPeerThread();
    KDGameSpyScreens& theScreens = GetScreens();
    theScreens.PopTo(kkdgsReturnForm);
    auto* theOpen = new KDUIEGSWSEOpen();
    theScreens.PushForm(kkdgsWelcomeForm, theOpen);
    theOpen->Dereference();
    FetchMessageOfTheDay();
    return;
  }
  if (theStatus == kolsLoginBadNick) {
    // A next nick is tried on the next turn; none means the login gave up.
    OnNickError(theError);
    return;
  }
  mStep = kStepNone;
  if (KDGSNicks().mError != 3 && KDGSNicks().mError != 4) {
    Fail(kkdgsLoginForm, 34532);
    mLoggedIn = false;
  }
}

// Returns the next chat nick to try, or an empty string once the login has ended. Each path that
// returns a nick leaves mStep alone, so StepChat runs again with it.
std::string KDGameSpy::OnNickError(uint32_t inKind) {
  KDGSNickState& theNicks = KDGSNicks();
  uint32_t theNotice = 0;
  switch (inKind) {
    case kolnInUse: {
      // Retry counts 0 to 20 pass, which gives suffixes {1} to {21}; the next clash ends with
      // notice 34534.
      if (mNickRetry <= 20) {
        ++mNickRetry;
        // The suffix goes on the nick as first tried, never on a suffixed one.
        std::string theBase = mChatNick;
        const size_t theBrace = theBase.rfind('{');
        // On the first retry a brace can only be the player's own, since FixNick lets braces
        // through, so nothing is cut. Later the last group is ours: "Max{1}" is cut to "Max" and
        // becomes "Max{2}".
        if (mNickRetry > 1 && theBrace != std::string::npos) theBase.erase(theBrace);
        mChatNick = theBase + "{" + std::to_string(mNickRetry) + "}";
        return mChatNick;
      }
      theNotice = 34534;
      break;
    }
    case kolnInvalid: theNotice = 34535; break;
    case kolnUniqueExpired: theNotice = 34559; break;
    case kolnNoUnique:
      if (theNicks.mHasPending) {
        // Once registration succeeds, the chat is tried again with the plain profile nick, without
        // any suffix.
        if (mClient->RegisterUniqueNick(theNicks.mPending, 1) == kolsOK) {
          theNicks.mError = -1;
          mUniqueNick = theNicks.mPending;
          mChatNick = FixNick(mProfileNick);
          return mChatNick;
        }
        theNicks.mHasPending = false;
        theNicks.mPending.clear();
        theNicks.mError = 4;
        theNotice = 34560;
        break;
      }
      // No notice here: the state and the login form tell the rest, and StepProfiles asks for a
      // nick on the next attempt if the profile still has none.
      theNicks.mError = 3;
      mStep = kStepNone;
      GetScreens().PopTo(kkdgsLoginForm);
      return {};
    case kolnInvalidUnique:
      theNicks.mHasPending = false;
      theNicks.mPending.clear();
      theNicks.mError = 4;
      theNotice = 34560;
      break;
    default: break;
  }
  Fail(kkdgsLoginForm, theNotice);
  return {};
}

// Removes the suffix OnNickError added, and only if one was added: with retries 2, "Max{2}" shows
// as "Max", but with retries 0 the braces belong to the nick. A nick that is nothing but "{2}"
// stays whole rather than becoming empty, and automatch nicks are left as they are.
std::string KDGameSpy::DisplayNickOf(const std::string& inNick, int32_t inRetries, bool inAutomatch) {
  std::string theNick = inNick;
  if (inRetries > 0 && !inAutomatch && !theNick.empty() && theNick.back() == '}') {
    const size_t theBrace = theNick.rfind('{');
    if (theBrace != std::string::npos && theBrace != 0) theNick.erase(theBrace);
  }
  return theNick;
}

std::string KDGameSpy::GetDisplayNick() const {
  return DisplayNickOf(mChatNick, mNickRetry, mAutomatchRunning || mAutomatchReady);
}

void KDGameSpy::CreateAccount(const std::string& inEmail, const std::string& inPassword, bool inRemember) {
  mEmail = inEmail;
  mPassword = inPassword;
  mUniqueNick.clear();
  mProfileNick = kkdgsProfileNick;
  uint32_t theProfile = 0;
  // Without a connection the creation call is skipped, and both failures share one notice. The
  // e-mail and password set above stay in place either way.
  if (!EnsureConnected() ||
      mClient->CreateAccount(inEmail, kkdgsProfileNick, "", inPassword, theProfile) != kolsOK) {
    KDGameSpyShowNoticeForm(GetScreens().GetString(34641));
    return;
  }
  // Only the e-mail is remembered, and only when asked: no password or key
  // that logs on alone is ever stored.
  if (inRemember) mRememberedEmail = inEmail;
  ESDebugOut("KDGameSpy: a new account is made\n");
  KDGameSpyScreens& theScreens = GetScreens();
  theScreens.AccountCreated(inEmail, inPassword);
  // The posted event starts an ordinary logon with the new account; creation itself does not log
  // the player on.
  auto* theEvent = new KDUIEGSLSELogon();
  theScreens.PostEvent(theEvent);
  theEvent->Dereference();
  mClient->Disconnect();
}

void KDGameSpy::ChangePassword(const std::string& inNewPassword) {
  if (mClient->ChangePassword(mPassword, inNewPassword) != kolsOK) {
    KDGameSpyShowNoticeForm(GetScreens().GetString(34641));
    return;
  }
  // Replaced only after the service agreed, because mPassword is what the next logon and the next
  // change send as the current password.
  mPassword = inNewPassword;
  ESDebugOut("KDGameSpy: the password is changed\n");
  GetScreens().PasswordChanged();
  KDGameSpyShowNoticeForm(GetScreens().GetString(34644));
}
