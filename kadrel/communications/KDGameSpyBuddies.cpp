// The buddy side of the online service object on the wire: requests and
// their answers, the buddy list with presence, the players who list this
// one, lines to buddies and the profile search. Players' names and texts
// are shown literally.
#include <algorithm>
#include <ctime>

#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"

namespace {
// Colour codes put in front of chat text. They are joined on outside UIMarkup::Escape, which would
// otherwise make them literal like the players' own text.
constexpr const char* kGSBYellow = "/r255/g255/b0#";
constexpr const char* kGSBWhite = "/r255/g255/b255#";
constexpr const char* kGSBRed = "/r255/g0/b0#";
constexpr uint32_t kGSBAlreadyBuddy = 34333, kGSBDeclined = 34345, kGSBRequestSent = 34475, kGSBPleaseAdd = 34476,
                   kGSBNotYourself = 34538, kGSBWhisperFrom = 34545, kGSBInGame = 34552;
/// The line a client of the same family sends after authorising: never shown.
constexpr const char* kGSBAuthorizedLine = "I have authorized your request to add me to your list";

std::string GSBNotice(uint32_t inStringID) { return KDGameSpy::GetScreens().GetString(inStringID); }
}  // namespace

// What inIndex means depends on the form in front: on the find-players form it picks a row of
// mSearchMatches, elsewhere a room member. inRequestText is sent only for a search match; a room
// member gets the stock request line.
bool KDGameSpy::AddBuddy(int32_t inIndex, const std::string& inRequestText) {
  if (!mLoggedIn) return false;
  KDGameSpyScreens& theScreens = GetScreens();
  if (theScreens.GetCurrentForm() == kkdgsFindPlayersForm) {
    if (inIndex < 0 || inIndex >= static_cast<int32_t>(mSearchMatches.size())) return false;
    // A copy, so the nick for the notice stays valid whatever the calls below do to
    // mSearchMatches.
    const OLProfile theMatch = mSearchMatches[static_cast<size_t>(inIndex)];
    if (theMatch.mId == mProfileId) {
      KDGameSpyShowNoticeForm(GSBNotice(kGSBNotYourself));
      return false;
    }
    if (std::any_of(mBuddies.begin(), mBuddies.end(), [&](const KDGSBuddy& inBuddy) { return inBuddy.mProfileId == theMatch.mId; })) {
      KDGameSpyShowNoticeForm(GSBNotice(kGSBAlreadyBuddy));
      return false;
    }
    if (mClient->SendBuddyRequest(theMatch.mId, KDGSCutCharacters(inRequestText, kkdgsMaxChatCharacters)) != kolsOK) return false;
    KDGameSpyShowNoticeForm(GSBNotice(kGSBRequestSent) + theMatch.mUniqueNick);
    return true;
  }
  const gsRoomMember* const theMember = GetRoomMember(inIndex);
  // A member with profile 0 has no profile to address a request to.
  if (theMember == nullptr || theMember->mProfileId == 0) return false;
  if (theMember->mProfileId == mProfileId) {
    KDGameSpyShowNoticeForm(GSBNotice(kGSBNotYourself));
    return false;
  }
  // Copied before the request goes out, so the notice does not depend on theMember still being
  // valid afterwards.
  const std::string theNick = theMember->mDisplayNick;
  if (mClient->SendBuddyRequest(theMember->mProfileId, GSBNotice(kGSBPleaseAdd)) != kolsOK) return false;
  KDGameSpyShowNoticeForm(GSBNotice(kGSBRequestSent) + theNick);
  return true;
}

// Grants a request and, when inSendBack is set and the player is not yet listed here, asks to list
// that player in return. The result tells only whether the grant went through; a failed request
// back does not change it.
bool KDGameSpy::AuthorizeBuddyRequest(uint32_t inProfileId, bool inSendBack) {
  if (!mLoggedIn || inProfileId == 0) return false;
  // Forgotten before the answer is sent, so a later DenyBuddyRequest for the same player sends no
  // declined line.
  mBuddyRequesters.erase(inProfileId);
  if (mClient->AnswerBuddyRequest(inProfileId, true) != kolsOK) return false;
  if (inSendBack && !std::any_of(mBuddies.begin(), mBuddies.end(),
                                 [&](const KDGSBuddy& inBuddy) { return inBuddy.mProfileId == inProfileId; })) {
    // The word "Auto" is what OnBuddyRequest looks for at the start of a reason, letting the other
    // side grant this without asking its player.
    mClient->SendBuddyRequest(inProfileId, "Auto");
  }
  return true;
}

bool KDGameSpy::DenyBuddyRequest(uint32_t inProfileId) {
  if (!mLoggedIn || inProfileId == 0) return false;
  // Only a request that arrived is told it was declined, once: a second
  // answer, or one to a player who asked nothing, sends no line.
  if (mBuddyRequesters.erase(inProfileId) != 0) SendMessageToProfile(inProfileId, GSBNotice(kGSBDeclined), false);
  return mClient->AnswerBuddyRequest(inProfileId, false) == kolsOK;
}

bool KDGameSpy::RevokeBuddyAuthorization(uint32_t inProfileId) {
  return mLoggedIn && inProfileId != 0 && mClient->RevokeBuddyAuthorization(inProfileId) == kolsOK;
}

// Fetches into a local list first, so a failed request leaves the previous lists as they were. On
// success both members are rebuilt together: the vector keeps the order for lookups by index, the
// map holds the nick of each profile.
bool KDGameSpy::RequestReverseBuddies() {
  if (!mLoggedIn) return false;
  std::vector<OLBuddy> theListers;
  if (mClient->ListBuddies(true, theListers) != kolsOK) return false;
  mReverseBuddies.clear();
  mReverseBuddyNicks.clear();
  for (const OLBuddy& theLister : theListers) {
    // Profile 0 and repeats are dropped. The map doubles as the record of profiles seen, so
    // listers 7, 9, 7 give two rows.
    if (theLister.mProfileId == 0 || mReverseBuddyNicks.count(theLister.mProfileId) != 0) continue;
    mReverseBuddies.push_back(theLister.mProfileId);
    mReverseBuddyNicks[theLister.mProfileId] = theLister.mUniqueNick;
  }
  return true;
}

// Goes from index to profile to nick; a profile missing from the map gives an empty string.
std::string KDGameSpy::GetReverseBuddyNick(int32_t inIndex) const {
  const auto theFound = mReverseBuddyNicks.find(GetReverseBuddy(inIndex));
  return theFound == mReverseBuddyNicks.end() ? std::string() : theFound->second;
}

// Brings mBuddies into line with the service in two passes: rows no longer listed are deleted,
// then listed buddies that are new or changed go through OnBuddyStatus. A failed listing returns
// before either pass, so it cannot empty the list.
void KDGameSpy::RefreshBuddies() {
  if (!mLoggedIn) return;
  std::vector<OLBuddy> theListed;
  if (mClient->ListBuddies(false, theListed) != kolsOK) return;
  bool theChanged = false;
  // Buddies the service no longer lists (deleted elsewhere, or revoked)
  // lose their rows here only: the service has forgotten them already.
  mRemovingListedBuddies = true;
  // Runs from the end because deleting a row shifts those after it: with rows 0 to 3, removing row
  // 2 moves only row 3, which has been checked already.
  for (int32_t i = GetBuddyCount() - 1; i >= 0; --i) {
    const uint32_t theProfile = mBuddies[static_cast<size_t>(i)].mProfileId;
    if (std::none_of(theListed.begin(), theListed.end(), [&](const OLBuddy& inBuddy) { return inBuddy.mProfileId == theProfile; })) {
      theChanged |= DeleteBuddy(i);
    }
  }
  mRemovingListedBuddies = false;
  for (size_t i = 0; i < theListed.size(); ++i) {
    const OLBuddy& theBuddy = theListed[i];
    const auto theFound = std::find_if(mBuddies.begin(), mBuddies.end(),
                                       [&](const KDGSBuddy& inRow) { return inRow.mProfileId == theBuddy.mProfileId; });
    // Presence 2 is "playing"; our 1 is any other online state.
    const int32_t thePresence = static_cast<int32_t>(theBuddy.mPresence);
    // A row whose status and nick both match is left alone, so a refresh without news neither
    // sorts nor redraws the lists. The presence is converted first because the row stores the
    // status in its own numbering.
    if (theFound != mBuddies.end() && theFound->mStatus == KDGSBuddyStatusOf(thePresence) && theFound->mNick == theBuddy.mUniqueNick) continue;
    // Noted before OnBuddyStatus, which may change mBuddies and leave theFound invalid.
    const bool theNew = theFound == mBuddies.end();
    OnBuddyStatus(static_cast<int32_t>(i), theBuddy.mProfileId, theBuddy.mUniqueNick, thePresence);
    theChanged = true;
    if (!theNew) continue;
    // A new buddy's row shows its ratings: values 0 (automatch) and 1 (casual).
    for (uint32_t theIndex = 0; theIndex < 2; ++theIndex) {
      std::string theData;
      if (mClient->GetValue(theBuddy.mProfileId, theIndex, theData) == kolsOK) {
        ApplyRating(theBuddy.mProfileId, static_cast<int32_t>(theIndex), ParseRating(theData));
      }
    }
    OLProfileInfo theInfo;
    // Without the profile the new row simply stays as it is, and the loop goes on to the next
    // buddy.
    if (mClient->GetInfo(theBuddy.mProfileId, theInfo) != kolsOK) continue;
    // The row is looked up afresh by profile, since theFound cannot be relied on after
    // OnBuddyStatus.
    for (KDGSBuddy& theRow : mBuddies) {
      if (theRow.mProfileId != theBuddy.mProfileId) continue;
      theRow.mInfo.mFirstName = theInfo.mFirstName;
      theRow.mInfo.mLastName = theInfo.mLastName;
      theRow.mInfo.mZipCode = theInfo.mZipCode;
      theRow.mInfo.mSex = theInfo.mSex;
      theRow.mInfo.mDay = theInfo.mDay;
      theRow.mInfo.mMonth = theInfo.mMonth;
      theRow.mInfo.mYear = theInfo.mYear;
    }
  }
  // Sorting waits until both passes are done, so rows do not move while they are still being
  // worked through.
  if (theChanged) {
    KDGSSortBuddies(mBuddies, mBuddySortKind);
    MarkListsDirty();
    GetScreens().PlayersChanged();
  }
}

bool KDGameSpy::SendBuddyMessage(int32_t inIndex, const std::string& inText) {
  const KDGSBuddy* const theBuddy = GetBuddy(inIndex);
  // The throttle is asked last, so a call refused for a missing buddy or login never reaches it.
  if (theBuddy == nullptr || !mLoggedIn || !PassSendThrottle()) return false;
  const std::string theText = KDGSCutCharacters(inText, kkdgsMaxChatCharacters);
  // Copied before sending, so showing the line does not depend on theBuddy still pointing at a
  // valid row.
  const std::string theNick = theBuddy->mNick;
  if (mClient->SendBuddyMessage(theBuddy->mProfileId, theText) != kolsOK) return false;
  // Shown only after the service took it, in the buddy's chat window if there is one to take it,
  // else as a system line. Escaping is done only for the system line; the chat window is handed
  // the plain text.
  if (!theText.empty() && !AddToChatWindow(theNick, mUniqueNick, theText, false)) {
    AppendSystemLine(UIMarkup::Escape(theNick) + ": " + UIMarkup::Escape(theText));
  }
  return true;
}

bool KDGameSpy::SendBuddyMessageToProfile(uint32_t inProfileId, const std::string& inText) {
  if (inProfileId == 0 || !mLoggedIn || !PassSendThrottle()) return false;
  const std::string theText = KDGSCutCharacters(inText, kkdgsMaxChatCharacters);
  if (mClient->SendBuddyMessage(inProfileId, theText) != kolsOK) return false;
  // Only a profile number is known here, so the line is shown without a name.
  if (!theText.empty()) AppendSystemLine(UIMarkup::Escape(theText));
  return true;
}

// Chooses the route by where the player is: someone in this room gets a private chat message by
// chat nick, anyone else a buddy message by profile. inShow false sends silently, as
// DenyBuddyRequest does.
bool KDGameSpy::SendMessageToProfile(uint32_t inProfileId, const std::string& inText, bool inShow) {
  if (inProfileId == 0 || !mLoggedIn || !PassSendThrottle()) return false;
  const std::string theText = KDGSCutCharacters(inText, kkdgsMaxChatCharacters);
  const auto thePlayer = std::find_if(mRoomMembers.begin(), mRoomMembers.end(),
                                      [&](const gsRoomMember& inMember) { return inMember.mProfileId == inProfileId; });
  if (thePlayer != mRoomMembers.end()) {
    // Two names are needed: the chat nick addresses the message, the display nick is what the
    // player sees. Both are copied before the client call, after which thePlayer may no longer be
    // valid.
    const std::string theChatNick = thePlayer->mChatNick, theDisplayNick = thePlayer->mDisplayNick;
    if (mClient->SendPrivateMessage(theChatNick, theText) != kolsOK) return false;
    if (inShow && !theText.empty() && !AddToChatWindow(theDisplayNick, mChatNick, theText, false)) {
      AppendSystemLine(UIMarkup::Escape(theDisplayNick) + ": " + UIMarkup::Escape(theText));
    }
    return true;
  }
  if (mClient->SendBuddyMessage(inProfileId, theText) != kolsOK) return false;
  if (inShow && !theText.empty()) AppendSystemLine(UIMarkup::Escape(theText));
  return true;
}

// Takes an incoming request through three stages: an "Auto" from a listed player is granted,
// anything else is recorded for DenyBuddyRequest, and then the request form opens if the player
// can be disturbed. An "Auto" from a stranger is handled like any other request.
void KDGameSpy::OnBuddyRequest(uint32_t inProfileId, const std::string& inNick, const std::string& inReason) {
  if (inProfileId == 0 || inProfileId == mProfileId) return;
  // "Auto" is the request a player sends back after authorising this
  // one's: it is granted unasked only to a player this one already lists,
  // so that nobody gains sight of this player's presence by the word alone.
  const bool theListed = std::any_of(mBuddies.begin(), mBuddies.end(),
                                     [&](const KDGSBuddy& inBuddy) { return inBuddy.mProfileId == inProfileId; });
  if (inReason.rfind("Auto", 0) == 0 && theListed) {
    AuthorizeBuddyRequest(inProfileId, false);
    return;
  }
  // Bounded, so a flood of requests cannot grow the set without end. A requester beyond the limit
  // can still be shown and answered, but is sent no declined line.
  if (mBuddyRequesters.size() < kkdgsMaxBuddyRequesters) mBuddyRequesters.insert(inProfileId);
  KDGameSpyScreens& theScreens = GetScreens();
  // An ignored player's request opens no form, nor does one that arrives while another request is
  // being shown.
  if (IsIgnored(inProfileId, inNick) || theScreens.GetCurrentForm() == kkdgsBuddyRequestForm) return;
  if (!theScreens.IsFormVisible(kkdgsWelcomeForm) && !theScreens.IsFormVisible(kkdgsChatLobbyForm) &&
      !theScreens.IsFormVisible(kkdgsSetupLobbyForm)) {
    return;
  }
  auto* const theEvent = new KDUIEGSABPSEOpen(inProfileId, inReason, inNick, {});
  theScreens.PostPushForm(kkdgsBuddyRequestForm, theEvent);
  // Gives up this function's own reference once the form has been posted; theEvent must not be
  // used after this.
  theEvent->Dereference();
}

// Offers the message to one place after another and stops at the first that takes it: a chat
// window in the lobby, the welcome form, the chat lobby, then the set-up lobby or game. If none
// does, the sender gets the stock answer.
void KDGameSpy::OnBuddyMessage(uint32_t inProfileId, const std::string& inNick, const std::string& inText) {
  std::string theText = inText;
  // Line breaks become spaces first, so a message cannot pose as several chat lines, and the
  // comparisons below see the text in that form.
  std::replace(theText.begin(), theText.end(), '\n', ' ');
  std::replace(theText.begin(), theText.end(), '\r', ' ');
  if (inProfileId == 0 || inProfileId == mProfileId || theText.empty() || theText == kGSBAuthorizedLine ||
      IsIgnored(inProfileId, inNick)) {
    return;
  }
  KDGameSpyScreens& theScreens = GetScreens();
  if (theScreens.IsChatLobbyShown() && AddToChatWindow(inNick, inNick, theText, false)) return;
  if (theScreens.IsFormVisible(kkdgsWelcomeForm)) {
    const std::time_t theNow = std::time(nullptr);
    std::tm theLocal{};
    // The reentrant form fills a local tm rather than the buffer shared by localtime callers.
    localtime_r(&theNow, &theLocal);
    char theTime[64] = {};
    std::strftime(theTime, sizeof(theTime), "%a %b %e %H:%M:%S %Y", &theLocal);
    // Name and text are escaped one by one, with the colour codes between them left active.
    theScreens.AppendChatLine(kGSBWhite + UIMarkup::Escape(inNick) + " [" + theTime + "]: " + kGSBRed + UIMarkup::Escape(theText));
    return;
  }
  if (theScreens.IsFormVisible(kkdgsChatLobbyForm)) {
    theScreens.AppendChatLine(kGSBRed + UIMarkup::Escape(theScreens.GetString(kGSBWhisperFrom)) + kGSBYellow +
                              UIMarkup::Escape(inNick) + ": " + kGSBRed + UIMarkup::Escape(theText));
    // Remembered so that a reply can go to the latest whisperer; name and profile must be set
    // together.
    mLastWhisperName = inNick;
    mLastWhisperProfile = inProfileId;
    return;
  }
  // No online form: the set-up lobby or a game takes it, or the sender
  // learns that this player does not chat now.
  // The answer is never given to an answer, or two players in games would
  // answer each other for ever.
  const std::string theAnswer = theScreens.GetString(kGSBInGame);
  if (theScreens.BuddyMessageInGame(inNick, theText)) {
    // The set-up lobby's "/r " answers it.
    mLastWhisperName = inNick;
    mLastWhisperProfile = inProfileId;
    return;
  }
  // The text is compared first, so an incoming stock answer ends the exchange without touching the
  // throttle.
  if (theText != theAnswer && PassSendThrottle()) mClient->SendBuddyMessage(inProfileId, theAnswer);
}

bool KDGameSpy::SearchProfiles(const std::string& inNick, const std::string& inEmail, const std::string& inFirstName,
                               const std::string& inLastName, int32_t inNumber) {
  // With nothing to search by, the call fails before the clearing below and the earlier matches
  // stay. Any later failure leaves the list empty, so AddBuddy cannot pick from a stale search.
  if (inNick.empty() && inEmail.empty() && inFirstName.empty() && inLastName.empty() && inNumber <= 0) return false;
  mSearchMatches.clear();
  if (!mLoggedIn) return false;
  std::vector<OLProfile> theMatches;
  if (mClient->SearchProfiles(inNick, inEmail, theMatches) != kolsOK) return false;
  // Keeps the first kkdgsMaxSearchMatches in the service's order; AddBuddy's index counts within
  // this shortened list.
  if (theMatches.size() > kkdgsMaxSearchMatches) theMatches.resize(kkdgsMaxSearchMatches);
  mSearchMatches = std::move(theMatches);
  return true;
}

// Builds ten lines whatever the input, each a label, a colour code and a value. With a null
// inBuddy every value is the "not available" string, so a form can show the same rows with nobody
// selected.
std::vector<std::string> KDGSPlayerInfoLines(const KDGSBuddy* inBuddy, const std::function<std::string(uint32_t)>& inGetString) {
  // The ten labels have consecutive string numbers, 34430 for row 0 up to 34439 for row 9, so the
  // order of the cases below must follow the strings.
  constexpr uint32_t kFirstLabel = 34430, kMale = 34440, kFemale = 34441, kNotAvailable = 34442;
  constexpr const char* kValueColour = "/r0/g50/b0#";
  std::vector<std::string> theLines;
  for (uint32_t k = 0; k < 10; ++k) {
    std::string theValue;
    bool theAvailable = inBuddy != nullptr;
    if (inBuddy != nullptr) {
      const KDGSProfileInfo& theInfo = inBuddy->mInfo;
      switch (k) {
        // The names and the nick are escaped as one piece, giving for example Ann "Ace" Lee.
        case 0: theValue = UIMarkup::Escape(theInfo.mFirstName + " \"" + inBuddy->mNick + "\" " + theInfo.mLastName); break;
        case 1:
          // A set bit in mPublicMask hides its field: a mask of 0x28 hides the address here and
          // the birth date in row 8, but leaves the zip code and sex visible. An empty field is
          // unavailable too.
          theAvailable = (theInfo.mPublicMask & 0x20u) == 0 && !theInfo.mEmail.empty();
          theValue = UIMarkup::Escape(theInfo.mEmail);
          break;
        // The ratings appear in reverse of their storage: value 1 here, value 0 in the next row.
        case 2: theValue = std::to_string(inBuddy->mRatings.mValues[1]); break;
        case 3: theValue = std::to_string(inBuddy->mRatings.mValues[0]); break;
        case 4:
          theAvailable = (theInfo.mPublicMask & 0x2u) == 0 && !theInfo.mZipCode.empty();
          theValue = UIMarkup::Escape(theInfo.mZipCode);
          break;
        // Stays available with an empty value, so the line is a bare label rather than "not
        // available".
        case 5: break;
        case 6: theValue = std::to_string(theInfo.mIcqNumber); break;
        case 7: theValue = UIMarkup::Escape(theInfo.mAimName); break;
        case 8:
          // Month 0 means no birth date is known. Otherwise the parts are written without padding,
          // so month 3 and day 7 begin "3/7/".
          theAvailable = (theInfo.mPublicMask & 0x8u) == 0 && theInfo.mMonth != 0;
          theValue = std::to_string(theInfo.mMonth) + "/" + std::to_string(theInfo.mDay) + "/" + std::to_string(theInfo.mYear);
          break;
        case 9:
          // Only the codes 1280 and 1281 count as an answer. The next line also fetches a word for
          // any other code, but the flag keeps it from being shown.
          theAvailable = (theInfo.mPublicMask & 0x10u) == 0 && (theInfo.mSex == 1280 || theInfo.mSex == 1281);
          theValue = inGetString(theInfo.mSex == 1280 ? kMale : kFemale);
          break;
        default: break;
      }
    }
    theLines.push_back(inGetString(kFirstLabel + k) + kValueColour + (theAvailable ? theValue : inGetString(kNotAvailable)));
  }
  return theLines;
}
