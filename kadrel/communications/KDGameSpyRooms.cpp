// The rooms side of the online service object: rows, orders, tool tips,
// hosted-room keys and automatch's filter and rating.
#include "kadrel/communications/KDGameSpyRooms.h"

#include <algorithm>
#include <cstdlib>

#include "engine/es/ESDebugOut.h"
#include "engine/u/UWideString.h"
#include "engine/ui/UIMarkup.h"
#include "kadrel/communications/KDGameSpy.h"

namespace {

// Filled by KDGSSetMapTypes and read by KDGSMapStringOf. Both readers start as null, so until they
// are installed each map index gives kkdgsUnknownMapString.
KDGSMapTypes sKDGSRMapTypes;

// Three-way result (negative, 0, positive) that ignores case. Both texts are converted from UTF-8
// to wide strings first, so the comparison works on characters and not on bytes.
int KDGSRCompareNames(const std::string& inA, const std::string& inB) {
  return UWideString(inA).CompareNoCase(UWideString(inB));
}

// A key's decimal text; 0 when it is none.
int32_t KDGSRNumber(const std::string& inText) { return UWideString(inText).ToInteger(); }

// Column 0: rooms being played after the others, then the name.
int KDGSRCompareByName(const gsGameStruct& inA, const gsGameStruct& inB) {
  // mPlaying is 0 or 1 in rows built by KDGSGameFromKeys, so the smaller value, a room still open,
  // comes first whatever its name.
  if (inA.mPlaying != inB.mPlaying) return inA.mPlaying < inB.mPlaying ? -1 : 1;
  const int theNames = KDGSRCompareNames(inA.mName, inB.mName);
  if (theNames != 0) return theNames;
  // The server handle settles equal names. Without it two rooms of the same name would compare as
  // equal, and std::sort could swap them from one sort to the next.
  return inA.mServer < inB.mServer ? -1 : (inA.mServer > inB.mServer ? 1 : 0);
}

// Compares instead of subtracting: a difference of two int32_t values can overflow, and one of two
// uint32_t player counts would wrap instead of going negative.
template <typename T>
int KDGSRCompareValues(T inA, T inB) {
  return inA < inB ? -1 : (inA > inB ? 1 : 0);
}

}  // namespace

// Rows missing from inReported stay in ioRows with their old counts, and a known row keeps its
// name. A group id reported twice adds one row, which the second report then updates.
void KDGSMergeChannels(std::vector<gsGroupRoom>& ioRows, const std::vector<gsGroupRoom>& inReported, bool& outChanged,
                       bool& outNew) {
  outChanged = false;
  outNew = false;
  for (const gsGroupRoom& theReported : inReported) {
    const auto theFound = std::find_if(ioRows.begin(), ioRows.end(),
                                       [&](const gsGroupRoom& inRow) { return inRow.mGroupId == theReported.mGroupId; });
    if (theFound == ioRows.end()) {
      ioRows.push_back(theReported);
      outChanged = true;
      outNew = true;
      // push_back may have reallocated ioRows, so theFound must not be used past this point for a
      // new row.
      continue;
    }
    // The comparison has to come before the counts are overwritten below, or no difference would
    // ever be seen.
    if (theFound->mWaiting != theReported.mWaiting || theFound->mPlaying != theReported.mPlaying ||
        theFound->mGames != theReported.mGames) {
      outChanged = true;
    }
    theFound->mWaiting = theReported.mWaiting;
    theFound->mPlaying = theReported.mPlaying;
    theFound->mGames = theReported.mGames;
  }
  // Stable, so channels whose names differ only in case, or not at all, keep their relative order
  // between listings.
  std::stable_sort(ioRows.begin(), ioRows.end(),
                   [](const gsGroupRoom& inA, const gsGroupRoom& inB) { return KDGSRCompareNames(inA.mName, inB.mName) < 0; });
}

std::string KDGSChannelRowText(const gsGroupRoom& inRoom) {
  // The name is escaped so that markup characters in it show as text. The number is waiting plus
  // playing: 12 and 5 give "(17)".
  return "/al" + UIMarkup::Escape(inRoom.mName) + " /r0/g255/b0#/ar(" + std::to_string(inRoom.mWaiting + inRoom.mPlaying) + ")";
}

gsGameStruct KDGSGameFromKeys(uint64_t inServer, const std::string& inName, const KDGSGameKeys& inKeys) {
  gsGameStruct theGame;
  theGame.mServer = inServer;
  theGame.mName = inName;
  // The key is read as a number, so "1" sets the flag, while "0", an empty text or one that is no
  // number leaves it at 0.
  theGame.mHasPassword = KDGSRNumber(inKeys.mPassword) != 0 ? 1 : 0;
  theGame.mMaxPlayers = KDGSRNumber(inKeys.mMaxPlayers);
  theGame.mGameType = KDGSRNumber(inKeys.mGameType);
  theGame.mEpoch = KDGSRNumber(inKeys.mEpoch);
  theGame.mMap = KDGSRNumber(inKeys.mMap);
  // Only the upper end is limited: 12000 becomes 9999, while 0 and negative values pass through
  // and are shown as "..." by KDGSGameRowText.
  theGame.mPing = std::min(inKeys.mPing, kkdgsMaxPing);
  // KDGSHostToolTip puts line breaks between its entries only, so three entries have two breaks
  // and count as 3. An empty tool tip still counts as 1.
  theGame.mPlayerCount = 1 + static_cast<uint32_t>(std::count(inKeys.mToolTip.begin(), inKeys.mToolTip.end(), '\n'));
  // Must match the text KDGSRoomKeyValue returns for key 11 of a started room; any other text, or
  // none, means the room is not being played.
  theGame.mPlaying = inKeys.mGameMode == "closedplaying" ? 1 : 0;
  return theGame;
}

void KDGSSetMapTypes(const KDGSMapTypes& inTypes) { sKDGSRMapTypes = inTypes; }

uint32_t KDGSMapStringOf(int32_t inMap) {
  // Both readers are tested before either is called, so a look-up made before start-up installs
  // them still gets a valid string id.
  if (sKDGSRMapTypes.mCount == nullptr || sKDGSRMapTypes.mStringOf == nullptr) return kkdgsUnknownMapString;
  // The map index comes from another machine: only a listed type has a text.
  if (inMap < 0 || static_cast<uint32_t>(inMap) >= sKDGSRMapTypes.mCount()) return kkdgsUnknownMapString;
  const int32_t theString = sKDGSRMapTypes.mStringOf(static_cast<uint32_t>(inMap));
  // A type whose string is 0 or negative counts as having none. The test also keeps a negative
  // number from turning into a huge id in the cast.
  return theString > 0 ? static_cast<uint32_t>(theString) : kkdgsUnknownMapString;
}

// Each limit belongs to the next band: 199 gives the first colour, 200 the second, 400 the third
// and 600 the last. Zero and negative pings fall into the first band.
std::string KDGSPingColour(int32_t inPing) {
  if (inPing < 200) return "/r0/g255/b0#";
  if (inPing < 400) return "/r255/g255/b0#";
  if (inPing < 600) return "/r255/g190/b0#";
  return "/r255/g0/b0#";
}

// Builds one line of markup in six columns. The number after each /co is the previous /co plus its
// /cw (0+34=34, 34+11=45, 45+11=56 and so on up to 78+22=100), so changing one width means moving
// all columns after it.
std::string KDGSGameRowText(const gsGameStruct& inGame, const std::function<std::string(uint32_t)>& inGetString) {
  static constexpr const char* kEpochIcons[5] = {
      "/t[textures\\but_xGamespy_MedievalT]", "/t[textures\\but_xGamespy_GunpowderT]", "/t[textures\\but_xGamespy_ImperialT]",
      "/t[textures\\but_xGamespy_WWIT]", "/t[textures\\but_xGamespy_WWIIT]"};
  static constexpr const char* kTypeIcons[4] = {
      "/t[textures\\but_xGamespy_ActionT]", "/t[textures\\but_xGamespy_OrvaneT]",
      "/t[textures\\but_xGamespy_ActionDeathmatchT]", "/t[textures\\but_xGamespy_OrvaneDeathmatchT]"};
  constexpr const char* kRandomIcon = "/t[textures\\but_xGamespy_RandomT]";
  const std::string theColour = inGame.mPlaying != 0 ? "/r128/g128/b128#" : "/r255/g255/b255#";
  std::string theText = theColour + "/co0#/al/cw34#";
  if (inGame.mHasPassword != 0) theText += "/t[textures\\Password]  ";
  theText += UIMarkup::Escape(inGame.mName);
  // A count of 0, the default of gsGameStruct, is shown as 1, in line with KDGSGameFromKeys, which
  // never gives less than 1.
  theText += "/co34#/al/cw11#" + std::to_string(inGame.mPlayerCount == 0 ? 1 : inGame.mPlayerCount) + "/" +
             std::to_string(inGame.mMaxPlayers);
  theText += "/co45#/al/cw11#" + KDGSPingColour(inGame.mPing) + (inGame.mPing > 0 ? std::to_string(inGame.mPing) : "...");
  theText += "/fd/co56#/al/cw12#";
  // The epoch comes from the listed game's keys, so it is checked against the table's five entries
  // before it is used as an index. The game type below gets the same check against its four.
  theText += inGame.mEpoch >= 0 && inGame.mEpoch < 5 ? kEpochIcons[inGame.mEpoch] : kRandomIcon;
  theText += "/co68#/al/cw10#";
  theText += inGame.mGameType >= 0 && inGame.mGameType < 4 ? kTypeIcons[inGame.mGameType] : kRandomIcon;
  // The row colour is set again because the ping column has set a colour of its own.
  theText += theColour + "/co78#/al/cw22#";
  return theText + UIMarkup::Escape(inGetString(KDGSMapStringOf(inGame.mMap)));
}

void KDGSSortGameRooms(std::vector<gsGameStruct>& ioRows, int32_t inColumn, bool inAscending) {
  // Gives one three-way result for both directions. Columns without a case, column 0 among them,
  // leave it at 0 and are ordered by KDGSRCompareByName alone.
  const auto theCompare = [inColumn](const gsGameStruct& inA, const gsGameStruct& inB) {
    int theResult = 0;
    switch (inColumn) {
      case 1: theResult = KDGSRCompareValues(inA.mPlayerCount, inB.mPlayerCount); break;
      case 2: theResult = KDGSRCompareValues(inA.mPing, inB.mPing); break;
      case 3: theResult = KDGSRCompareValues(inA.mGameType, inB.mGameType); break;
      case 4: theResult = KDGSRCompareValues(inA.mEpoch, inB.mEpoch); break;
      case 5: theResult = KDGSRCompareValues(inA.mMap, inB.mMap); break;
      default: break;
    }
    return theResult != 0 ? theResult : KDGSRCompareByName(inA, inB);
  };
  std::sort(ioRows.begin(), ioRows.end(), [&](const gsGameStruct& inA, const gsGameStruct& inB) {
    const int theResult = theCompare(inA, inB);
    // Descending tests for a positive result and does not negate the ascending test. Equal rows
    // must give false both ways, because std::sort requires a strict order.
    return inAscending ? theResult < 0 : theResult > 0;
  });
}

namespace {
// Sorts and moves the selection with its server.
void KDGSRSortKeepingSelection(std::vector<gsGameStruct>& ioRows, int32_t inColumn, bool inAscending, int32_t& ioSelected) {
  // ioSelected is an index, which means nothing once the rows have moved, so the server handle is
  // kept across the sort and looked up again. An index outside the rows ends up as -1.
  const bool theHasSelection = ioSelected >= 0 && ioSelected < static_cast<int32_t>(ioRows.size());
  const uint64_t theSelected = theHasSelection ? ioRows[static_cast<size_t>(ioSelected)].mServer : 0;
  KDGSSortGameRooms(ioRows, inColumn, inAscending);
  ioSelected = -1;
  // theHasSelection is tested here because theSelected is also 0 when nothing was selected, and a
  // row with handle 0 would otherwise become selected.
  for (size_t i = 0; theHasSelection && i < ioRows.size(); ++i) {
    if (ioRows[i].mServer == theSelected) ioSelected = static_cast<int32_t>(i);
  }
}
}  // namespace

std::string KDGSRoomToolTip(const gsGameStruct* inGame, const std::string& inToolTip,
                            const std::function<std::string(uint32_t)>& inGetString) {
  // A null game gives -1 for both values, which selects the fallback string 30159 and the "..."
  // line below.
  const int32_t theEpoch = inGame != nullptr ? inGame->mEpoch : -1;
  const int32_t theType = inGame != nullptr ? inGame->mGameType : -1;
  // Epochs 0 to 4 map to consecutive string ids, so epoch 3 reads 30153.
  std::string theText = "/fb" + inGetString(theEpoch >= 0 && theEpoch <= 4 ? 30150 + static_cast<uint32_t>(theEpoch) : 30159) + "\n";
  // Types 2 and 3 reuse the texts of types 0 and 1 and add string 34752 after them.
  switch (theType) {
    case 0: theText += inGetString(34750); break;
    case 1: theText += inGetString(34751); break;
    case 2: theText += inGetString(34750) + " " + inGetString(34752); break;
    case 3: theText += inGetString(34751) + " " + inGetString(34752); break;
    default: theText += "..."; break;
  }
  // The tool tip comes from the host's machine: shown as text, never as markup.
  return theText + "\n/fn" + (inToolTip.empty() ? std::string(".....") : UIMarkup::Escape(inToolTip));
}

// Key 8 has a value in KDGSRoomKeyValue but is not in this list; KDGSGameFromKeys works out the
// player count from the tool tip instead. The vector is static, so the returned reference stays
// valid.
const std::vector<uint32_t>& KDGSRoomKeyIds() {
  static const std::vector<uint32_t> kIds = {1, 10, 19, 3, 11, 51, 52, 53, 54, 55, 56};
  return kIds;
}

std::string KDGSRoomKeyValue(const KDGSHostedRoom& inRoom, uint32_t inKey) {
  switch (inKey) {
    case 1: return inRoom.mChatNick;
    case 3: return inRoom.mVersion;
    case 8: return std::to_string(inRoom.mPlayerCount);
    case 10: return std::to_string(inRoom.mMaxPlayers);
    // A room that has not started reports an empty text, which KDGSGameFromKeys reads as not
    // playing.
    case 11: return inRoom.mStarted ? "closedplaying" : "";
    case 19: return inRoom.mPassword.empty() ? "0" : "1";
    case 51: return std::to_string(inRoom.mGameType);
    case 52: return std::to_string(inRoom.mEpoch);
    case 53: return std::to_string(inRoom.mMap);
    // Reports the ping of the first entry only, and an empty text while the list is empty.
    case 54: return inRoom.mPings.empty() ? "" : std::to_string(inRoom.mPings.front().second);
    case 55: return inRoom.mToolTip;
    case 56: return std::to_string(inRoom.mRating);
    default: return {};
  }
}

std::string KDGSHostToolTip(const std::vector<std::pair<std::string, int32_t>>& inPings) {
  std::string theText;
  for (const auto& [theName, thePing] : inPings) {
    // The break goes before each entry but the first, so the text never ends in one. A trailing
    // break would add a player in KDGSGameFromKeys.
    if (!theText.empty()) theText += "\n";
    theText += UIMarkup::Escape(theName) + "                       /ar";
    // A negative ping means unknown and shows as "-". It has to be caught here because
    // KDGSPingColour would give it the colour of the fastest band.
    theText += thePing < 0 ? std::string("-") : KDGSPingColour(thePing) + std::to_string(thePing);
    theText += "/fd/al";
  }
  return theText;
}

std::string KDGSAutomatchFilter(const std::string& inVersion, int32_t inGameVariant, int32_t inMaxPlayers, int32_t inRating) {
  // The version is ours, but a quote in it would end the text early.
  std::string theVersion;
  for (const char theChar : inVersion) {
    if (theChar != '\'') theVersion += theChar;
  }
  const std::string theRating = std::to_string(inRating);
  // Both rating limits are exclusive: with inRating 1000, games rated 801 to 1199 pass.
  // KDGSRateCandidate applies its own limit to a candidate afterwards.
  return "(gamever = '" + theVersion + "') and (kdgametype = " + std::to_string(inGameVariant) +
         ") and (maxplayers = " + std::to_string(inMaxPlayers) + ") and ((kdserverrate - " + theRating +
         ") > -200) and ((kdserverrate - " + theRating + ") < 200)";
}

// Works on the string id and not on the index, so map types that share a string share a class. An
// unknown map gives kkdgsUnknownMapString, which is not listed here, and so gets class 0.
int32_t KDGSMapClassOf(int32_t inMap) {
  const uint32_t theString = KDGSMapStringOf(inMap);
  switch (theString) {
    case 27001: case 27002: return 1;
    case 27000: case 27009: case 27018: return 2;
    case 27003: case 27004: case 27005: case 27008: case 27011: return 3;
    case 27010: return 4;
    default: return 0;
  }
}

int32_t KDGSRateCandidate(const KDGSAutomatchSettings& inOwn, int32_t inGameType, int32_t inRating, int32_t inEpoch,
                          int32_t inMap) {
  if (inGameType != inOwn.mGameVariant) return 0;
  // Widened to 64 bits before subtracting, since the rating comes from the other side and the
  // difference of two extreme int32_t values would overflow.
  const int64_t theDifference = std::llabs(static_cast<int64_t>(inRating) - inOwn.mRating);
  if (theDifference > kkdgsAutomatchSpread) return 0;
  // Starting at 201 keeps an accepted candidate above 0, the value for refused: a difference of
  // 200 still scores 1. For example, ratings 1000 and 1150 with the same epoch and the same
  // classed map give 51 + 100 + 50 + 50 = 251.
  int32_t theScore = 201 - static_cast<int32_t>(theDifference);
  if (inEpoch == inOwn.mEpoch) theScore += 100;
  const int32_t theClass = KDGSMapClassOf(inMap);
  if (theClass != 0 && theClass == KDGSMapClassOf(inOwn.mMap)) theScore += 50;
  // The class test is needed here too: two unknown maps both give kkdgsUnknownMapString and would
  // otherwise count as the same map.
  if (theClass != 0 && KDGSMapStringOf(inMap) == KDGSMapStringOf(inOwn.mMap)) theScore += 50;
  return theScore;
}

// ---- the object's operations (lock held) ----

bool KDGameSpy::OnChannelsListed(const std::vector<gsGroupRoom>& inReported) {
  bool theChanged = false, theNew = false;
  KDGSMergeChannels(mChannels, inReported, theChanged, theNew);
  return theChanged;
}

void KDGameSpy::EnterChannelList() {
  // Back to the channels: out of automatch and any game room.
  StopAutomatch();
  // Leaving the room comes before the login test, so it happens even when no channels can be
  // listed. In that case the existing rows stay as they are.
  if (mJoinedRoom != 0) LeaveStagingRoom();
  std::vector<OLChannel> theListed;
  if (!mLoggedIn || mClient->ListChannels(theListed) != kolsOK) return;
  std::vector<gsGroupRoom> theReported;
  for (const OLChannel& theChannel : theListed) {
    theReported.push_back(gsGroupRoom{theChannel.mName, static_cast<int32_t>(theChannel.mGroupId),
                                      static_cast<int32_t>(theChannel.mWaiting), static_cast<int32_t>(theChannel.mPlaying),
                                      static_cast<int32_t>(theChannel.mGames)});
  }
  OnChannelsListed(theReported);
  ESDebugOut("KDGameSpy: channels listed: %zu\n", mChannels.size());
}

bool KDGameSpy::JoinChannel(int32_t inIndex) {
  const gsGroupRoom* theRow = GetChannel(inIndex);
  if (theRow == nullptr) return false;
  // The group id is copied out because theRow points into mChannels and is only good while that
  // vector is unchanged.
  const uint32_t theGroup = static_cast<uint32_t>(theRow->mGroupId);
  if (theGroup == mCurrentChannel) return false;
  // The service is asked before any local state changes, so a refused join leaves the current
  // channel, the game room and the listing untouched.
  if (mClient->JoinChannel(theGroup) != kolsOK) return false;
  // Another channel: the game room and its listing are left behind.
  if (mJoinedRoom != 0) LeaveStagingRoom();
  StopListingGames();
  mCurrentChannel = theGroup;
  // Must follow the assignment above, because RefreshPlayerList asks for the players of
  // mCurrentChannel.
  RefreshPlayerList();
  ESDebugOut("KDGameSpy: entered channel %u with %zu players\n", theGroup, mRoomMembers.size());
  if (GetScreens().IsFormVisible(kkdgsChatLobbyForm)) StartListingGames();
  return true;
}

void KDGameSpy::RefreshPlayerList() {
  // A channel's rows are bounded whatever the service says.
  std::vector<OLChannelPlayer> thePlayers;
  // Channel 0 stands for no channel. The old rows are cleared only after the call has succeeded,
  // so a failed request keeps the list already shown.
  if (mCurrentChannel == 0 || mClient->ListChannelPlayers(mCurrentChannel, kkdgsMaxRoomMembers, thePlayers) != kolsOK) return;
  mRoomMembers.clear();
  for (const OLChannelPlayer& thePlayer : thePlayers) {
    OnPlayerJoinedChannel(thePlayer.mChatNick, thePlayer.mProfileId, thePlayer.mFlags);
  }
  // The ratings are values 0 (automatch) and 1 (casual) of each profile.
  for (const OLChannelPlayer& thePlayer : thePlayers) {
    // Profile id 0 means the profile is not known yet, so there are no values to ask for. A value
    // that cannot be read is skipped and the loop goes on.
    if (thePlayer.mProfileId == 0) continue;
    for (uint32_t theIndex = 0; theIndex < 2; ++theIndex) {
      std::string theData;
      if (mClient->GetValue(thePlayer.mProfileId, theIndex, theData) == kolsOK) {
        ApplyRating(thePlayer.mProfileId, static_cast<int32_t>(theIndex), ParseRating(theData));
      }
    }
  }
  // Sorted last, once the ratings are in, because two of the sort kinds order by rating.
  SortPlayerList(mPlayerSortKind);
}

// The pointer is good only until mChannels next changes, since a merge can add rows and sort them.
const gsGroupRoom* KDGameSpy::GetChannel(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetChannelCount()) return nullptr;
  return &mChannels[static_cast<size_t>(inIndex)];
}

void KDGameSpy::OnGameListed(uint64_t inServer, const std::string& inName, const KDGSGameKeys& inKeys) {
  gsGameStruct theGame = KDGSGameFromKeys(inServer, inName, inKeys);
  KDGameSpyScreens& theScreens = GetScreens();
  // The finished row text is stored in the row, so it can be compared with the next report of the
  // same game.
  theGame.mRowText = KDGSGameRowText(theGame, [&theScreens](uint32_t inID) { return theScreens.GetString(inID); });
  mGameToolTips[inServer] = inKeys.mToolTip;
  const auto theFound = std::find_if(mGameRooms.begin(), mGameRooms.end(),
                                     [&](const gsGameStruct& inRow) { return inRow.mServer == inServer; });
  if (theFound != mGameRooms.end()) {
    // Taken before the row is overwritten. A repeated report with the same text returns early and
    // saves a sort.
    const bool theSame = theFound->mRowText == theGame.mRowText;
    *theFound = std::move(theGame);
    if (theSame) return;
  } else {
    // A listing from a peer must not grow without end.
    constexpr size_t kMaxGameRooms = 4096;
    if (mGameRooms.size() >= kMaxGameRooms) return;
    mGameRooms.push_back(std::move(theGame));
    ESDebugOut("KDGameSpy: game rooms listed: %zu\n", mGameRooms.size());
  }
  // A new row is appended at the end and reaches its place only here; the sort also moves
  // mSelectedGameRoom along with its server.
  KDGSRSortKeepingSelection(mGameRooms, mGameSortColumn, mGameSortAscending, mSelectedGameRoom);
}

void KDGameSpy::OnGameRemoved(uint64_t inServer) {
  const auto theFound = std::find_if(mGameRooms.begin(), mGameRooms.end(),
                                     [&](const gsGameStruct& inRow) { return inRow.mServer == inServer; });
  if (theFound == mGameRooms.end()) return;
  const int32_t theIndex = static_cast<int32_t>(theFound - mGameRooms.begin());
  // Rows after the removed one move up by one, so a selection behind it must follow: with row 5
  // selected, removing row 2 makes it 4. Removing the selected row itself clears the selection.
  if (mSelectedGameRoom == theIndex) {
    mSelectedGameRoom = -1;
  } else if (mSelectedGameRoom > theIndex) {
    --mSelectedGameRoom;
  }
  mGameRooms.erase(theFound);
  mGameToolTips.erase(inServer);
}

void KDGameSpy::ClearGameRooms() {
  mGameRooms.clear();
  mGameToolTips.clear();
  mSelectedGameRoom = -1;
}

const gsGameStruct* KDGameSpy::GetGameRoom(int32_t inIndex) const {
  if (inIndex < 0 || inIndex >= GetGameRoomCount()) return nullptr;
  return &mGameRooms[static_cast<size_t>(inIndex)];
}

// An index without a row clears the selection, so mSelectedGameRoom is either -1 or a valid index.
void KDGameSpy::SelectGameRoom(int32_t inIndex) { mSelectedGameRoom = GetGameRoom(inIndex) != nullptr ? inIndex : -1; }

void KDGameSpy::SortGameRooms(int32_t inColumn) {
  if (inColumn < 0 || inColumn > 5) return;
  // Choosing the current column again reverses the order, and a different column starts ascending.
  // The comparison needs the old mGameSortColumn, so that is replaced afterwards.
  mGameSortAscending = inColumn == mGameSortColumn ? !mGameSortAscending : true;
  mGameSortColumn = inColumn;
  KDGSRSortKeepingSelection(mGameRooms, mGameSortColumn, mGameSortAscending, mSelectedGameRoom);
}

// The returned reference is to mRoomToolTip, which the next call overwrites; a caller that needs
// the text longer must copy it. An index without a row gives an empty text.
const std::string& KDGameSpy::BuildRoomToolTip(int32_t inIndex) {
  const gsGameStruct* theGame = GetGameRoom(inIndex);
  if (theGame == nullptr) {
    mRoomToolTip.clear();
    return mRoomToolTip;
  }
  KDGameSpyScreens& theScreens = GetScreens();
  const auto theFound = mGameToolTips.find(theGame->mServer);
  mRoomToolTip = KDGSRoomToolTip(theGame, theFound != mGameToolTips.end() ? theFound->second : std::string(),
                                 [&theScreens](uint32_t inID) { return theScreens.GetString(inID); });
  return mRoomToolTip;
}

void KDGameSpy::SetRoomGameType(int32_t inValue) {
  mHostedRoom.mGameType = inValue;
  // The setters only record a value and its bit: 1 game type, 2 epoch, 4 map, 0x10 player count,
  // 0x20 maximum players. TakeChangedRoomKeys turns the bits into keys later, so several changes
  // go out together.
  mRoomKeysChanged |= 1u;
}

void KDGameSpy::SetRoomGameEpoch(int32_t inValue) {
  mHostedRoom.mEpoch = inValue;
  mRoomKeysChanged |= 2u;
}

void KDGameSpy::SetRoomGameMap(int32_t inValue) {
  mHostedRoom.mMap = inValue;
  mRoomKeysChanged |= 4u;
}

void KDGameSpy::SetRoomNumPlayers(int32_t inValue) {
  mHostedRoom.mPlayerCount = inValue;
  mRoomKeysChanged |= 0x10u;
}

void KDGameSpy::SetRoomMaxPlayers(int32_t inValue) {
  mHostedRoom.mMaxPlayers = inValue;
  mRoomKeysChanged |= 0x20u;
}

std::vector<std::pair<std::string, std::string>> KDGameSpy::TakeChangedRoomKeys() {
  std::vector<std::pair<std::string, std::string>> theKeys;
  // Bit 8 stands for the ping list. The key is left out while the list is empty, since there is no
  // first ping to report.
  if ((mRoomKeysChanged & 8u) != 0 && !mHostedRoom.mPings.empty()) {
    theKeys.emplace_back("kdgameping", KDGSRoomKeyValue(mHostedRoom, 54));
  }
  if ((mRoomKeysChanged & 0x20u) != 0) theKeys.emplace_back("maxplayers", KDGSRoomKeyValue(mHostedRoom, 10));
  if ((mRoomKeysChanged & 1u) != 0) theKeys.emplace_back("kdgametype", KDGSRoomKeyValue(mHostedRoom, 51));
  if ((mRoomKeysChanged & 2u) != 0) theKeys.emplace_back("kdgameepoch", KDGSRoomKeyValue(mHostedRoom, 52));
  // The map is also added when nothing else was, for example after a change of the player count
  // alone, so the result holds at least one key.
  if ((mRoomKeysChanged & 4u) != 0 || theKeys.empty()) theKeys.emplace_back("kdgamemap", KDGSRoomKeyValue(mHostedRoom, 53));
  // Clearing the bits makes this a one-time read: a caller that fails to pass the keys on will not
  // get the same changes again.
  mRoomKeysChanged = 0;
  return theKeys;
}
