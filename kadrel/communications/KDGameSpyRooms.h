// The rooms side of the online service object: channel rows and game-room
// rows with their texts and orders, a room's tool tip, the keys a hosted
// room reports, and automatch's filter and candidate rating. Names from the
// service or from players are shown literally.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// The map text of a room whose map is unknown here.
inline constexpr uint32_t kkdgsUnknownMapString = 34338;
inline constexpr int32_t kkdgsMaxPing = 9999;
/// Highest difference of automatch ratings a candidate may have.
inline constexpr int32_t kkdgsAutomatchSpread = 200;

struct gsGroupRoom {
  std::string mName;
  int32_t mGroupId = 0;
  int32_t mWaiting = 0, mPlaying = 0, mGames = 0;
};

struct gsGameStruct {
  uint64_t mServer = 0;  ///< the listing's handle of the game
  std::string mName;
  std::string mRowText;
  uint32_t mPlayerCount = 0;
  int32_t mMaxPlayers = 0;
  int32_t mGameType = 0;
  int32_t mEpoch = 0;
  int32_t mMap = 0;
  int32_t mPing = 0;  ///< ms, at most kkdgsMaxPing
  uint8_t mHasPassword = 0;
  uint8_t mPlaying = 0;  ///< "gamemode" is "closedplaying"
};

/// What a listed game reports, as key texts.
struct KDGSGameKeys {
  std::string mPassword, mMaxPlayers, mGameType, mEpoch, mMap, mToolTip, mGameMode;
  int32_t mPing = 0;
};

/// Channels reported by one listing, merged into ioRows by group id (counts
/// replaced), then sorted by name ignoring case. outChanged: a row was
/// added or a count differs; outNew: a row was added.
void KDGSMergeChannels(std::vector<gsGroupRoom>& ioRows, const std::vector<gsGroupRoom>& inReported, bool& outChanged,
                       bool& outNew);
std::string KDGSChannelRowText(const gsGroupRoom& inRoom);
/// The row of a listed game from its keys (player count: 1 plus the line
/// breaks of the tool tip; ping capped; "password" non-zero: has one).
gsGameStruct KDGSGameFromKeys(uint64_t inServer, const std::string& inName, const KDGSGameKeys& inKeys);
/// The random-map types the map look-ups read. The list lives above this
/// library: start-up installs its two readers; with none, there are no types.
struct KDGSMapTypes {
  uint32_t (*mCount)() = nullptr;
  int32_t (*mStringOf)(uint32_t inIndex) = nullptr;
};
void KDGSSetMapTypes(const KDGSMapTypes& inTypes);
/// The string of a map index: the random-map type's, or 34338 when the
/// index is negative, not below the number of types, or has no string.
uint32_t KDGSMapStringOf(int32_t inMap);
std::string KDGSPingColour(int32_t inPing);
/// inGetString: a string-table text by id.
std::string KDGSGameRowText(const gsGameStruct& inGame, const std::function<std::string(uint32_t)>& inGetString);
/// Sorts by column (0 name with playing rooms last, 1 player count, 2 ping,
/// 3 game type, 4 epoch, 5 map; ties by column 0); descending is the exact
/// reverse of ascending.
void KDGSSortGameRooms(std::vector<gsGameStruct>& ioRows, int32_t inColumn, bool inAscending);
std::string KDGSRoomToolTip(const gsGameStruct* inGame, const std::string& inToolTip,
                            const std::function<std::string(uint32_t)>& inGetString);

/// What a hosted room reports.
struct KDGSHostedRoom {
  std::string mChatNick, mVersion, mPassword, mToolTip;
  int32_t mPlayerCount = 1, mMaxPlayers = 0, mGameType = 0, mEpoch = 0, mMap = 0, mRating = 0;
  bool mStarted = false;
  std::vector<std::pair<std::string, int32_t>> mPings;  ///< name, ping (-1 unknown)
};
/// The text of room key inKey. "password" tells only whether there is one
/// ("1" or "0"): the password itself never leaves the host.
std::string KDGSRoomKeyValue(const KDGSHostedRoom& inRoom, uint32_t inKey);
/// The keys a hosted room lists, in order.
const std::vector<uint32_t>& KDGSRoomKeyIds();
/// The hosted room's tool tip: one line per ping-list entry.
std::string KDGSHostToolTip(const std::vector<std::pair<std::string, int32_t>>& inPings);

/// Automatch's filter of candidate games.
std::string KDGSAutomatchFilter(const std::string& inVersion, int32_t inGameVariant, int32_t inMaxPlayers, int32_t inRating);
/// The class of a map by its random-map type (0: none).
int32_t KDGSMapClassOf(int32_t inMap);
struct KDGSAutomatchSettings {
  int32_t mGameVariant = 0, mEpoch = 0, mMap = 0, mRating = 1000;
};
/// A candidate's rating (0 refused) from its "kdgametype", "kdserverrate",
/// "kdgameepoch" and "kdgamemap".
int32_t KDGSRateCandidate(const KDGSAutomatchSettings& inOwn, int32_t inGameType, int32_t inRating, int32_t inEpoch,
                          int32_t inMap);
