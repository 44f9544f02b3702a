// The people side of the online service object: channel players, buddies,
// ratings, private windows, the send throttle and the ignore list.
#include "kadrel/communications/KDGameSpyPeople.h"

#include <algorithm>
#include <cstdio>

#include "engine/tm/TMTime.h"
#include "engine/u/URegistry.h"
#include "engine/u/UWideString.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"

namespace {

constexpr const char* kKDGSPRowStart = "/avc/tb[textures\\3DU_xGamespyTextBorders]r0#0#64#32#";

// Compares without regard to case; the result is negative, zero or positive, as the sort
// comparators expect.
int KDGSPCompareNames(const std::string& inA, const std::string& inB) {
  return UWideString(inA).CompareNoCase(UWideString(inB));
}

// Packs three yes/no facts into a rank from 0 to 7, higher first in the list. Status weighs more
// than the other two together: an ignored stranger not in status 2 gets 4, while a buddy in status
// 2 who is not ignored gets 3.
int32_t KDGSPPlayerGroup(const gsRoomMember& inMember) {
  return (inMember.mStatus != 2 ? 4 : 0) + (inMember.mIsBuddy != 0 ? 2 : 0) + (inMember.mIsIgnored == 0 ? 1 : 0);
}

// A string-table text with inName put in literally.
std::string KDGSPFormatName(uint32_t inStringID, const std::string& inName) {
  const UWideString theTemplate(KDGameSpy::GetScreens().GetString(inStringID));
  // The name is escaped before it goes in, so markup characters in it cannot change the finished
  // line, which AddToChatWindow takes as ready markup.
  return UWideString::Substitute(theTemplate, {UWideString(UIMarkup::Escape(inName))}).ToUTF8();
}

}  // namespace

// Stores one of the two ratings and lets mSelector move to it if it is now the better one. With
// 1500 shown at index 0, setting index 1 to 1600 moves the selector to 1, while setting it to 1500
// does not, since a tie goes to the lower index. An index other than 0 or 1 is ignored.
void KDGSRatings::Set(int32_t inIndex, int32_t inValue) {
  if (inIndex < 0 || inIndex > 1) return;
  mValues[inIndex] = inValue;
  if (inIndex == mSelector) return;
  const int32_t theShown = mValues[mSelector];
  if (theShown < inValue || (theShown == inValue && inIndex < mSelector)) mSelector = inIndex;
}

// Cuts one trailing "-gs", matched exactly in lower case: "Ana-gs" gives "Ana". The size test
// keeps the subtraction from wrapping on shorter nicks.
std::string KDGSDisplayNickOf(const std::string& inChatNick) {
  constexpr std::string_view kSuffix = "-gs";
  if (inChatNick.size() >= kSuffix.size() && inChatNick.compare(inChatNick.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0) {
    return inChatNick.substr(0, inChatNick.size() - kSuffix.size());
  }
  return inChatNick;
}

// The low three bits win over bit 8: flags 9 give 2, flags 8 give 0, and flags 0 or 16 give 1.
int32_t KDGSStatusFromFlags(uint32_t inFlags) {
  if ((inFlags & 7u) != 0) return 2;
  if ((inFlags & 8u) != 0) return 0;
  return 1;
}

// Squeezes the service's presence values into the three states used by the rows and the sort: 0
// and 2 stay, and anything else, such as 4, counts as 1.
int32_t KDGSBuddyStatusOf(int32_t inPresenceStatus) {
  return inPresenceStatus == 0 || inPresenceStatus == 2 ? inPresenceStatus : 1;
}

// The selector picks the colour as well as the number. Someone else's rating of 0 gives no text at
// all, while the own row has a number in every case, "(0)" if both ratings are 0.
std::string KDGSRatingText(const KDGSRatings& inRatings, bool inOwn) {
  static constexpr const char* kForms[2] = {"/co70#/ar/cw30#/r0/g255/b0#(", "/co70#/ar/cw30#/r255/g255/b0#("};
  if (inRatings.GetSelected() != 0) {
    return kForms[inRatings.mSelector] + std::to_string(inRatings.GetSelected()) + ")";
  }
  if (!inOwn) return {};
  // The own row shows the other rating while the shown one is still 0.
  const int32_t theOther = inRatings.mSelector == 0 ? inRatings.mValues[1] : inRatings.mValues[0];
  return kForms[inRatings.mSelector] + std::to_string(theOther) + ")";
}

std::string KDGSPlayerRowText(const gsRoomMember& inMember, bool inOwn) {
  std::string theText = kKDGSPRowStart;
  // A buddy's picture takes precedence over the ignore picture, so a row carries at most one.
  if (inMember.mIsBuddy != 0) {
    theText += "/t[textures\\but_xGamespy_OnlineT]";
  } else if (inMember.mIsIgnored != 0) {
    theText += "/t[textures\\but_xGamespy_Ignore]";
  }
  theText += "/fp28#1200#";
  theText += inMember.mStatus == 2 ? "/r128/g128/b128#" : "/r255/g255/b255#";
  // The nick comes from another player, so it passes through UIMarkup::Literal before it joins the
  // row's markup.
  theText += "/co0#/cw70#/al" + UIMarkup::Literal(inMember.mDisplayNick);
  return theText + KDGSRatingText(inMember.mRatings, inOwn);
}

std::string KDGSBuddyRowText(const KDGSBuddy& inBuddy, bool inOwn) {
  std::string theText = kKDGSPRowStart;
  switch (inBuddy.mStatus) {
    case 2: theText += "/t[textures\\but_xGamespy_ActionT]/fp28#1200#/r128/g128/b128#"; break;
    case 1: theText += "/t[textures\\but_xGamespy_OnlineT]/fp28#1200#/r255/g255/b255#"; break;
    // Any status other than 1 or 2 is drawn as offline, in line with the clamp in KDGSSortBuddies.
    default: theText += "/t[textures\\but_xGamespy_OfflineT]/fp28#1200#/r102/g102/b102#"; break;
  }
  theText += "/co0#/al/cw70#" + UIMarkup::Literal(inBuddy.mNick) + "/co70#/ar/cw30#";
  return theText + KDGSRatingText(inBuddy.mRatings, inOwn);
}

// Groups come first whatever the kind; the kind orders players inside a group. Kind 1 is by name
// descending, 2 by shown rating ascending, 3 by rating descending, and any other by name
// ascending.
void KDGSSortPlayers(std::vector<gsRoomMember>& ioMembers, int32_t inKind) {
  std::sort(ioMembers.begin(), ioMembers.end(), [inKind](const gsRoomMember& inA, const gsRoomMember& inB) {
    const int32_t theGroupA = KDGSPPlayerGroup(inA), theGroupB = KDGSPPlayerGroup(inB);
    if (theGroupA != theGroupB) return theGroupA > theGroupB;
    const int theNames = KDGSPCompareNames(inA.mDisplayNick, inB.mDisplayNick);
    if (inKind == 2 || inKind == 3) {
      const int32_t theRatingA = inA.mRatings.GetSelected(), theRatingB = inB.mRatings.GetSelected();
      // Equal ratings fall through to the name rather than returning here; answering true both
      // ways for equal keys would break the strict order std::sort relies on.
      if (theRatingA != theRatingB) return inKind == 2 ? theRatingA < theRatingB : theRatingA > theRatingB;
    } else if (theNames != 0) {
      return inKind == 1 ? theNames > 0 : theNames < 0;
    }
    // Equal keys fall back to the name, then the exact nick: a total order.
    if (theNames != 0) return theNames < 0;
    return inA.mChatNick < inB.mChatNick;
  });
}

// Kinds 0 and 1 sort by name as for players, but every other kind sorts by rating from high to
// low, so kind 2 runs the opposite way from the player list.
void KDGSSortBuddies(std::vector<KDGSBuddy>& ioBuddies, int32_t inKind) {
  std::sort(ioBuddies.begin(), ioBuddies.end(), [inKind](const KDGSBuddy& inA, const KDGSBuddy& inB) {
    // Playing first, then online, then offline.
    const int32_t theRankA = std::clamp(inA.mStatus, 0, 2), theRankB = std::clamp(inB.mStatus, 0, 2);
    if (theRankA != theRankB) return theRankA > theRankB;
    const int theNames = KDGSPCompareNames(inA.mNick, inB.mNick);
    if (inKind == 0 || inKind == 1) {
      if (theNames != 0) return inKind == 1 ? theNames > 0 : theNames < 0;
    } else if (inA.mRatings.GetSelected() != inB.mRatings.GetSelected()) {
      return inA.mRatings.GetSelected() > inB.mRatings.GetSelected();
    }
    if (theNames != 0) return theNames < 0;
    // OnBuddyStatus adds a profile once, so the id settles buddies with the same name and keeps
    // their order stable between sorts.
    return inA.mProfileId < inB.mProfileId;
  });
}

std::string KDGSIgnoreListKeyOf(const std::string& inNick) {
  std::string theKey = inNick;
  // A backslash would nest keys: the list of one nick must not reach another's.
  std::replace(theKey.begin(), theKey.end(), '\\', '/');
  return theKey;
}

// ---- the object's operations (lock held) ----

bool KDGameSpy::PassSendThrottle() {
  const uint32_t theNow = TMGetTime();
  // The unsigned difference stays right when the 32-bit time wraps: a start at 0xFFFFFFF0 and a
  // time of 0x10 give 32. The window begins with its first message and does not slide.
  if (!mThrottleStarted || theNow - mThrottleTime > kkdgsThrottleWindow) {
    mThrottleStarted = true;
    mThrottleTime = theNow;
    mThrottleCount = 1;
    return true;
  }
  // The first message sets the count to 1 and three more pass at 1, 2 and 3, so a window lets four
  // through. A refused message changes neither count nor time, so trying again does not prolong
  // the wait.
  if (mThrottleCount > 3) return false;
  ++mThrottleCount;
  return true;
}

void KDGameSpy::OnPlayerJoinedChannel(const std::string& inChatNick, uint32_t inProfileId, uint32_t inFlags) {
  // A full list or a nick already present is dropped silently, which keeps chat nicks unique among
  // joins; the leave, rename and flag handlers find members by that nick.
  if (mRoomMembers.size() >= kkdgsMaxRoomMembers) return;
  for (const gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mChatNick == inChatNick) return;
  }
  gsRoomMember theMember;
  theMember.mChatNick = inChatNick;
  theMember.mDisplayNick = KDGSDisplayNickOf(inChatNick);
  theMember.mProfileId = inProfileId;
  theMember.mStatus = KDGSStatusFromFlags(inFlags);
  // Id 0 means no profile is known, so it is not used to look up ratings or buddies. Ratings that
  // arrived before the player did are picked up from mRatingsMap.
  if (inProfileId != 0) {
    if (const auto theFound = mRatingsMap.find(inProfileId); theFound != mRatingsMap.end()) theMember.mRatings = theFound->second;
    for (const KDGSBuddy& theBuddy : mBuddies) {
      if (theBuddy.mProfileId == inProfileId) theMember.mIsBuddy = 1;
    }
  }
  theMember.mIsIgnored = IsIgnored(inProfileId, theMember.mDisplayNick) ? 1 : 0;
  mRoomMembers.push_back(theMember);
  // The line goes to the buddy's own window. AddToChatWindow looks the partner up by buddy nick,
  // so nothing appears if the display nick differs from it.
  if (theMember.mIsBuddy != 0) AddToChatWindow(theMember.mDisplayNick, {}, KDGSPFormatName(10100, theMember.mDisplayNick), true);
}

void KDGameSpy::OnPlayerLeftChannel(const std::string& inChatNick) {
  const auto theFound = std::find_if(mRoomMembers.begin(), mRoomMembers.end(),
                                     [&](const gsRoomMember& inMember) { return inMember.mChatNick == inChatNick; });
  if (theFound == mRoomMembers.end()) return;
  // Copied because the erase invalidates the iterator, and the message below still needs the name
  // and the buddy mark.
  const gsRoomMember theMember = *theFound;
  mRoomMembers.erase(theFound);
  if (theMember.mIsBuddy != 0) AddToChatWindow(theMember.mDisplayNick, {}, KDGSPFormatName(10099, theMember.mDisplayNick), true);
}

// The chat nick is the key for later leave and flag events, so it must follow the change. An
// unknown old nick changes nothing.
void KDGameSpy::OnPlayerChangedNick(const std::string& inOldNick, const std::string& inNewNick) {
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mChatNick == inOldNick) theMember.mChatNick = inNewNick;
  }
}

// Uses the same mapping as a join. The list is not sorted again here, so the row keeps its place
// until the next sort.
void KDGameSpy::OnPlayerFlagsChanged(const std::string& inChatNick, uint32_t inFlags) {
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mChatNick == inChatNick) theMember.mStatus = KDGSStatusFromFlags(inFlags);
  }
}

// A rating lives in up to three places: the map, the channel row and the buddy row. Each copy goes
// through Set, so each chooses its own selector by the same rule.
void KDGameSpy::ApplyRating(uint32_t inProfileId, int32_t inIndex, int32_t inValue) {
  if (inProfileId == 0 || inIndex < 0 || inIndex > 1) return;
  // The entry is created even for a profile in neither list, so a player who joins or becomes a
  // buddy later starts with the rating.
  mRatingsMap[inProfileId].Set(inIndex, inValue);
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mProfileId == inProfileId) theMember.mRatings.Set(inIndex, inValue);
  }
  for (KDGSBuddy& theBuddy : mBuddies) {
    if (theBuddy.mProfileId == inProfileId) theBuddy.mRatings.Set(inIndex, inValue);
  }
}

const gsRoomMember* KDGameSpy::GetRoomMember(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetRoomMemberCount()) return nullptr;
  // The pointer goes into the vector, so it is good only until the list is next changed or sorted.
  // GetBuddy, GetChatWindow and GetIgnoree follow the same rule, with null for an index out of
  // range.
  return &mRoomMembers[static_cast<size_t>(inIndex)];
}

std::string KDGameSpy::GetPlayerRowText(int32_t inIndex) const {
  const gsRoomMember* theMember = GetRoomMember(inIndex);
  if (theMember == nullptr) return {};
  // The test for 0 matters while mProfileId is still 0: without it, each member lacking a profile
  // would be drawn as the own row.
  return KDGSPlayerRowText(*theMember, theMember->mProfileId != 0 && theMember->mProfileId == mProfileId);
}

// One kind serves both lists and is remembered for each. Sorting moves entries, so a row index
// taken before the call may name someone else after it.
void KDGameSpy::SortPlayerList(int32_t inKind) {
  mPlayerSortKind = inKind;
  mBuddySortKind = inKind;
  KDGSSortPlayers(mRoomMembers, inKind);
  KDGSSortBuddies(mBuddies, inKind);
}

// Adds a buddy on the first report of a profile and updates the entry on later ones, with the
// profile id as key. An empty nick keeps the known one.
void KDGameSpy::OnBuddyStatus(int32_t inBuddyIndex, uint32_t inProfileId, const std::string& inNick, int32_t inPresenceStatus) {
  if (inProfileId == 0) return;
  const int32_t theStatus = KDGSBuddyStatusOf(inPresenceStatus);
  auto theFound = std::find_if(mBuddies.begin(), mBuddies.end(),
                               [&](const KDGSBuddy& inBuddy) { return inBuddy.mProfileId == inProfileId; });
  if (theFound != mBuddies.end()) {
    const int32_t theOld = theFound->mStatus;
    theFound->mStatus = theStatus;
    if (!inNick.empty()) theFound->mNick = inNick;
    // Only the step from present to offline is announced, so repeated offline reports stay silent.
    if (theOld != 0 && theStatus == 0) {
      const std::string theNick = theFound->mNick;
      // The notice goes only to a window that is already open; calling AddToChatWindow directly
      // would open a new one for every buddy who logs off.
      for (const KDGSPersonalChat& theWindow : mChatWindows) {
        if (theWindow.mPartner == theNick) {
          AddToChatWindow(theNick, {}, KDGSPFormatName(10101, theNick), true);
          break;
        }
      }
    }
  } else {
    KDGSBuddy theBuddy;
    theBuddy.mIndex = inBuddyIndex;
    theBuddy.mProfileId = inProfileId;
    theBuddy.mStatus = theStatus;
    theBuddy.mNick = inNick;
    if (const auto theRatings = mRatingsMap.find(inProfileId); theRatings != mRatingsMap.end()) theBuddy.mRatings = theRatings->second;
    mBuddies.push_back(theBuddy);
  }
  // Players already in the channel are marked too, since the buddy report can come after their
  // join.
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mProfileId == inProfileId) theMember.mIsBuddy = 1;
  }
}

const KDGSBuddy* KDGameSpy::GetBuddy(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetBuddyCount()) return nullptr;
  return &mBuddies[static_cast<size_t>(inIndex)];
}

std::string KDGameSpy::GetBuddyRowText(int32_t inIndex) const {
  const KDGSBuddy* theBuddy = GetBuddy(inIndex);
  if (theBuddy == nullptr) return {};
  return KDGSBuddyRowText(*theBuddy, theBuddy->mProfileId == mProfileId);
}

bool KDGameSpy::DeleteBuddy(int32_t inIndex) {
  if (GetBuddy(inIndex) == nullptr) return false;
  // A copy, because the nick and the profile id are still needed after the entry is erased.
  const KDGSBuddy theBuddy = mBuddies[static_cast<size_t>(inIndex)];
  for (int32_t i = 0; i < GetChatWindowCount(); ++i) {
    if (mChatWindows[static_cast<size_t>(i)].mPartner == theBuddy.mNick) {
      // Closing shifts the later windows down, so the loop ends at once. It is done while the
      // partner's name can still be matched against the window.
      CloseChatWindow(i);
      RefreshChatWindowButtons();
      break;
    }
  }
  mBuddies.erase(mBuddies.begin() + inIndex);
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mProfileId == theBuddy.mProfileId) theMember.mIsBuddy = 0;
  }
  // The service is told only while logged on, and not while mRemovingListedBuddies is set; the
  // local removal happens in either case.
  if (mLoggedIn && !mRemovingListedBuddies) mClient->DeleteBuddy(theBuddy.mProfileId);
  MarkListsDirty();
  return true;
}

// Accepts either a buddy's nick or the chat nick of a buddy in the channel, and returns the
// buddy's nick, the name chat windows are keyed by. The second way goes through the profile id, as
// the two nicks may differ. On false, outName is untouched.
bool KDGameSpy::FindBuddyName(const std::string& inName, std::string& outName) const {
  for (const KDGSBuddy& theBuddy : mBuddies) {
    if (theBuddy.mNick == inName) {
      outName = theBuddy.mNick;
      return true;
    }
  }
  for (const gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mChatNick != inName || theMember.mIsBuddy == 0) continue;
    for (const KDGSBuddy& theBuddy : mBuddies) {
      if (theBuddy.mProfileId == theMember.mProfileId) {
        outName = theBuddy.mNick;
        return true;
      }
    }
  }
  return false;
}

uint32_t KDGameSpy::GetReverseBuddy(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mReverseBuddies.size())) return 0;
  return mReverseBuddies[static_cast<size_t>(inIndex)];
}

bool KDGameSpy::RemoveReverseBuddy(int32_t inIndex) {
  const uint32_t theProfile = GetReverseBuddy(inIndex);
  // The index is checked again on its own because GetReverseBuddy returns 0 for a bad index, which
  // must not be taken as a profile to erase.
  if (inIndex < 0 || inIndex >= static_cast<int32_t>(mReverseBuddies.size())) return false;
  // Erases by value, so repeats of the same profile go as well and more than one index may vanish.
  std::erase(mReverseBuddies, theProfile);
  mReverseBuddyNicks.erase(theProfile);
  return true;
}

// Returns the window's index, or -1 when the lobby is not shown, the name is no buddy's nick, or a
// new window would exceed kkdgsMaxChatWindows. A second call for the same partner reuses the
// window and marks it read, even if it is not made current.
int32_t KDGameSpy::OpenChatWindow(const std::string& inName, bool inMakeCurrent) {
  if (!GetScreens().IsChatLobbyShown()) return -1;
  const bool theIsBuddy = std::any_of(mBuddies.begin(), mBuddies.end(), [&](const KDGSBuddy& inBuddy) { return inBuddy.mNick == inName; });
  if (!theIsBuddy) return -1;
  int32_t theIndex = -1;
  for (int32_t i = 0; i < GetChatWindowCount(); ++i) {
    if (mChatWindows[static_cast<size_t>(i)].mPartner == inName) {
      theIndex = i;
      mChatWindows[static_cast<size_t>(i)].mUnread = 0;
      break;
    }
  }
  if (theIndex < 0) {
    if (mChatWindows.size() >= kkdgsMaxChatWindows) return -1;
    mChatWindows.push_back(KDGSPersonalChat{inName, {}, 0});
    theIndex = GetChatWindowCount() - 1;
  }
  if (inMakeCurrent) {
    mCurrentChatWindow = theIndex;
    mChatWindows[static_cast<size_t>(theIndex)].mUnread = 0;
  }
  return theIndex;
}

bool KDGameSpy::CloseChatWindow(int32_t inIndex) {
  if (GetChatWindow(inIndex) == nullptr) return false;
  mChatWindows.erase(mChatWindows.begin() + inIndex);
  // Keeps mCurrentChatWindow on the same conversation after the shift: with window 3 current,
  // closing 1 makes it 2, closing 5 leaves it at 3, and closing 3 leaves none current.
  if (mCurrentChatWindow == inIndex) {
    mCurrentChatWindow = -1;
  } else if (mCurrentChatWindow > inIndex) {
    --mCurrentChatWindow;
  }
  return true;
}

const KDGSPersonalChat* KDGameSpy::GetChatWindow(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetChatWindowCount()) return nullptr;
  return &mChatWindows[static_cast<size_t>(inIndex)];
}

void KDGameSpy::ClearChatWindows() {
  mChatWindows.clear();
  mCurrentChatWindow = -1;
}

// Adds a line to the partner's window and opens one in the background if needed. Returns false,
// with the line dropped, when the lobby is not shown, the partner is no buddy, or there is no room
// for another window.
bool KDGameSpy::AddToChatWindow(const std::string& inPartner, const std::string& inSender, const std::string& inText, bool inSystem) {
  KDGameSpyScreens& theScreens = GetScreens();
  if (!theScreens.IsChatLobbyShown()) return false;
  const bool theIsBuddy = std::any_of(mBuddies.begin(), mBuddies.end(), [&](const KDGSBuddy& inBuddy) { return inBuddy.mNick == inPartner; });
  if (!theIsBuddy) return false;
  // A system text is already finished markup and goes in unchanged. A player's line has sender and
  // text escaped separately, so the colours around them stay ours.
  const std::string theLine = inSystem ? inText
                                       : "/r255/g255/b0#" + UIMarkup::Escape(inSender) + ": /r255/g255/b255#" +
                                             UIMarkup::Literal(inText);
  int32_t theIndex = -1;
  for (int32_t i = 0; i < GetChatWindowCount(); ++i) {
    if (mChatWindows[static_cast<size_t>(i)].mPartner == inPartner) theIndex = i;
  }
  bool theTurnsUnread = false;
  if (theIndex < 0) {
    if (mChatWindows.size() >= kkdgsMaxChatWindows) return false;
    // Starts unread and is not made current, so the player's present conversation stays in view.
    mChatWindows.push_back(KDGSPersonalChat{inPartner, {}, 1});
    theIndex = GetChatWindowCount() - 1;
    theTurnsUnread = true;
  } else if (theIndex != mCurrentChatWindow) {
    // Read before the mark is set: only a change from read to unread counts, so a run of messages
    // in one background window plays the sound once.
    theTurnsUnread = mChatWindows[static_cast<size_t>(theIndex)].mUnread == 0;
    mChatWindows[static_cast<size_t>(theIndex)].mUnread = 1;
  }
  // Taken after the possible push_back above, which may move the windows and would leave an
  // earlier reference dangling.
  std::vector<std::string>& theLines = mChatWindows[static_cast<size_t>(theIndex)].mLines;
  // At the limit the oldest line makes way, so a window holds at most kkdgsMaxChatWindowLines.
  if (theLines.size() >= kkdgsMaxChatWindowLines) theLines.erase(theLines.begin());
  theLines.push_back(theLine);
  if (theIndex == mCurrentChatWindow) theScreens.AppendConversationLine(theLine);
  if (theTurnsUnread && !inSystem) theScreens.PlaySound(kkdgsNewMessageSound);
  RefreshChatWindowButtons();
  return true;
}

std::string KDGameSpy::GetChatWindowButtonText(int32_t inIndex) const {
  const KDGSPersonalChat* theWindow = GetChatWindow(inIndex);
  if (theWindow == nullptr) return {};
  // An unread window has "/bk" in front of the partner's name; the mark is left outside the
  // literal part so that it still works as markup.
  return (theWindow->mUnread != 0 ? "/bk" : "") + UIMarkup::Literal(theWindow->mPartner);
}

void KDGameSpy::RefreshChatWindowButtons() {
  KDGameSpyScreens& theScreens = GetScreens();
  if (!theScreens.IsChatLobbyShown()) return;
  std::vector<std::string> theTexts;
  // Runs over every possible window, not just the open ones. Indices past the end give empty
  // texts, so the buttons of closed windows are blanked.
  for (int32_t i = 0; i < static_cast<int32_t>(kkdgsMaxChatWindows); ++i) theTexts.push_back(GetChatWindowButtonText(i));
  theScreens.ShowChatWindowButtons(theTexts);
}

void KDGameSpy::AddToIgnoreList(uint32_t inProfileId, const std::string& inName) {
  if (mIgnoreList.size() >= kkdgsMaxIgnorees) return;
  mIgnoreList.push_back(gsIgnoreStruct{inProfileId, inName});
  for (gsRoomMember& theMember : mRoomMembers) {
    // With a profile id only the id counts, so a namesake is not marked. Without one the display
    // nick is all there is to go by.
    if ((inProfileId != 0 && theMember.mProfileId == inProfileId) || (inProfileId == 0 && theMember.mDisplayNick == inName)) {
      theMember.mIsIgnored = 1;
    }
  }
  // The list lasts: every change is written at once.
  SaveIgnoreList();
}

bool KDGameSpy::RemoveFromIgnoreList(int32_t inIndex) {
  if (GetIgnoree(inIndex) == nullptr) return false;
  // Copied before the erase, since the profile id is needed to clear the marks in the channel.
  const gsIgnoreStruct theEntry = mIgnoreList[static_cast<size_t>(inIndex)];
  mIgnoreList.erase(mIgnoreList.begin() + inIndex);
  for (gsRoomMember& theMember : mRoomMembers) {
    if (theEntry.mProfileId != 0 && theMember.mProfileId == theEntry.mProfileId) theMember.mIsIgnored = 0;
  }
  SaveIgnoreList();
  return true;
}

const gsIgnoreStruct* KDGameSpy::GetIgnoree(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetIgnoreListCount()) return nullptr;
  return &mIgnoreList[static_cast<size_t>(inIndex)];
}

// A known profile id decides alone and the name is not looked at. With id 0 the name is tried
// against the list's own names, then against buddies and channel members to find a profile; the
// first one bearing the name settles it.
bool KDGameSpy::IsIgnored(uint32_t inProfileId, const std::string& inName) const {
  const auto theHasProfile = [this](uint32_t inProfile) {
    // Id 0 is refused here because entries without a profile carry it too, and would otherwise
    // match every player whose profile is unknown.
    return inProfile != 0 && std::any_of(mIgnoreList.begin(), mIgnoreList.end(),
                                         [&](const gsIgnoreStruct& inEntry) { return inEntry.mProfileId == inProfile; });
  };
  if (inProfileId != 0) return theHasProfile(inProfileId);
  if (inName.empty()) return false;
  for (const gsIgnoreStruct& theEntry : mIgnoreList) {
    if (theEntry.mName == inName) return true;
  }
  for (const KDGSBuddy& theBuddy : mBuddies) {
    if (theBuddy.mNick == inName) return theHasProfile(theBuddy.mProfileId);
  }
  for (const gsRoomMember& theMember : mRoomMembers) {
    if (theMember.mDisplayNick == inName) return theHasProfile(theMember.mProfileId);
  }
  return false;
}

// Ignoring ends a friendship: the player is listed and marked, and a buddy with the same profile
// is removed here and at the service. Returns false if nobody in the channel has that chat nick.
bool KDGameSpy::IgnorePlayer(const std::string& inChatNick) {
  const auto theFound = std::find_if(mRoomMembers.begin(), mRoomMembers.end(),
                                     [&](const gsRoomMember& inMember) { return inMember.mChatNick == inChatNick; });
  if (theFound == mRoomMembers.end()) return false;
  const uint32_t theProfile = theFound->mProfileId;
  AddToIgnoreList(theProfile, theFound->mDisplayNick);
  theFound->mIsIgnored = 1;
  if (theFound->mIsBuddy != 0) {
    theFound->mIsBuddy = 0;
    const auto theErased =
        std::erase_if(mBuddies, [&](const KDGSBuddy& inBuddy) { return theProfile != 0 && inBuddy.mProfileId == theProfile; });
    if (theErased != 0 && mLoggedIn) mClient->DeleteBuddy(theProfile);
  }
  return true;
}

bool KDGameSpy::IgnoreBuddy(const std::string& inNick) {
  const auto theFound = std::find_if(mBuddies.begin(), mBuddies.end(), [&](const KDGSBuddy& inBuddy) { return inBuddy.mNick == inNick; });
  if (theFound == mBuddies.end()) return false;
  // DeleteBuddy erases the entry theFound points to, so the id and nick for the ignore list are
  // saved first.
  const KDGSBuddy theBuddy = *theFound;
  DeleteBuddy(static_cast<int32_t>(theFound - mBuddies.begin()));
  AddToIgnoreList(theBuddy.mProfileId, theBuddy.mNick);
  return true;
}

void KDGameSpy::LoadIgnoreList() {
  const std::string theSubkey = KDGSIgnoreListKeyOf(mUniqueNick);
  // Without a nick the subkey would be the shared key itself.
  if (theSubkey.empty()) return;
  URegistry theRegistry;
  // The list in memory is cleared only after the key has opened, so a failure here leaves it as it
  // was.
  if (theRegistry.CreateKey(kuRegistryCurrentUser, std::string(kkdgsIgnoreesKey) + "\\" + theSubkey) != keseOK) return;
  mIgnoreList.clear();
  for (uint32_t i = 0; i < kkdgsMaxIgnorees; ++i) {
    char theName[32];
    std::snprintf(theName, sizeof(theName), "Ignoree_%03u", i);
    uint32_t theProfile = 0;
    // The first missing number ends the reading, which relies on SaveIgnoreList numbering its
    // values from Ignoree_000 without gaps.
    if (theRegistry.ReadDWord(theName, theProfile) != keseOK) break;
    // Only ids are stored, so names start empty and are filled in by FetchIgnoredProfilesInfo.
    if (theProfile != 0) mIgnoreList.push_back(gsIgnoreStruct{theProfile, {}});
  }
  theRegistry.CloseKey();
  // Members already in the channel were marked against the previous list, so each is judged again.
  for (gsRoomMember& theMember : mRoomMembers) theMember.mIsIgnored = IsIgnored(theMember.mProfileId, theMember.mDisplayNick) ? 1 : 0;
}

void KDGameSpy::FetchIgnoredProfilesInfo() {
  if (!mIgnoredInfoWanted) return;
  // Cleared before the logon test, so a request made while logged off is dropped rather than kept
  // for later.
  mIgnoredInfoWanted = false;
  if (!mLoggedIn) return;
  // The list may change between answers: each answer names the entries of
  // its profile, wherever they are by then.
  std::vector<uint32_t> theProfiles;
  for (const gsIgnoreStruct& theEntry : mIgnoreList) {
    if (theEntry.mProfileId != 0) theProfiles.push_back(theEntry.mProfileId);
  }
  bool theNamed = false, theFailed = false;
  for (const uint32_t theProfile : theProfiles) {
    OLProfileInfo theInfo;
    // One failed profile does not stop the others; it keeps the name it had.
    if (mClient->GetInfo(theProfile, theInfo) != kolsOK) {
      theFailed = true;
      continue;
    }
    for (gsIgnoreStruct& theEntry : mIgnoreList) {
      // Comparing first means the screen is told of a change only if some name really differs.
      if (theEntry.mProfileId == theProfile && theEntry.mName != theInfo.mUniqueNick) {
        theEntry.mName = theInfo.mUniqueNick;
        theNamed = true;
      }
    }
  }
  // One notice for the whole request, however many profiles it missed.
  if (theFailed) KDGameSpyShowNoticeForm(GetScreens().GetString(kkdgsIgnoreeInfoFailed));
  if (theNamed) GetScreens().IgnoreListChanged();
}

void KDGameSpy::SaveIgnoreList() const {
  const std::string theSubkey = KDGSIgnoreListKeyOf(mUniqueNick);
  if (theSubkey.empty()) return;
  const std::string thePath = std::string(kkdgsIgnoreesKey) + "\\" + theSubkey;
  URegistry theRegistry;
  // The old key goes first because writing alone would leave surplus values behind: after
  // shrinking from five entries to three, Ignoree_003 and Ignoree_004 would be read back as still
  // ignored.
  theRegistry.DeleteKey(kuRegistryCurrentUser, thePath);
  if (theRegistry.CreateKey(kuRegistryCurrentUser, thePath) != keseOK) return;
  uint32_t theNumber = 0;
  for (const gsIgnoreStruct& theEntry : mIgnoreList) {
    // An entry without a profile cannot be read back; its name lasts only
    // while the program runs.
    if (theEntry.mProfileId == 0) continue;
    char theName[32];
    // The number rises only for entries that are written, so skipped ones leave no gap at which
    // LoadIgnoreList would stop early.
    std::snprintf(theName, sizeof(theName), "Ignoree_%03u", theNumber++);
    theRegistry.WriteDWord(theName, theEntry.mProfileId);
  }
  theRegistry.CloseKey();
}
