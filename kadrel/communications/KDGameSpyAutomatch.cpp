// Automatch: a game room near the player's rating found by the service's
// filter and rated here, or made here to wait in; a full room is ready.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "kadrel/communications/KDGameSpy.h"

namespace {

constexpr uint32_t kKDGSANoServerString = 34212;
constexpr uint32_t kKDGSANoRoomString = 34529;
constexpr int32_t kKDGSAReadySound = 1313;
constexpr uint64_t kKDGSATurn = 250;     ///< ms between room-state requests
constexpr uint32_t kKDGSACandidates = 64;

// Reads the steady clock, so a change of the system time cannot disturb the interval PollAutomatch
// measures. The value is only good for differences.
uint64_t KDGSANow() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// Turns a room key into a number, giving 0 when the key is absent, the text is not wholly a number
// or the value lies beyond a million either way. "12" gives 12, while "12a", "" and "2000000" all
// give 0. The first key of that name decides.
int32_t KDGSAKeyNumber(const OLRoom& inRoom, const char* inKey) {
  for (const auto& [theKey, theValue] : inRoom.mKeys) {
    if (theKey != inKey) continue;
    char* theEnd = nullptr;
    const long theNumber = std::strtol(theValue.c_str(), &theEnd, 10);
    const bool theWhole = !theValue.empty() && theEnd != nullptr && *theEnd == '\0';
    return theWhole && theNumber >= -1000000 && theNumber <= 1000000 ? static_cast<int32_t>(theNumber) : 0;
  }
  return 0;
}

}  // namespace

void KDGameSpy::StartAutomatch(const KDGSAutomatchSettings& inSettings, int32_t inTeamSize) {
  if (mAutomatchRunning || !mLoggedIn) return;
  ClearStatisticsIdentities();
  if (mJoinedRoom != 0) LeaveStagingRoom();
  WipeRoomPassword();
  FetchOwnRatings();
  KDGameSpyScreens& theScreens = GetScreens();
  // The server seats the player by its display nick; the room that waits
  // for others is named by the time.
  char theName[16];
  std::snprintf(theName, sizeof theName, "%08x", static_cast<uint32_t>(std::time(nullptr)));
  // A failure here returns before mAutomatchRunning is set, so there is no running automatch to
  // stop.
  if (!theScreens.OpenAutomatchServer(GetDisplayNick())) {
    theScreens.ShowMessageBox(kKDGSANoServerString);
    return;
  }
  mAutomatchSettings = inSettings;
  // The caller's rating is replaced by this player's own, so that the filter, the rating of
  // candidates and the keys of a new room all use the same number.
  mAutomatchSettings.mRating = mAutomatchRating;
  const int32_t theMax = inTeamSize == 0 ? 2 : 4;
  // Must be set before a room is sought: StopAutomatch, called below when no room can be made,
  // returns at once while this is false.
  mAutomatchRunning = true;
  mAutomatchReady = false;
  mAutomatchJoined = false;
  mAutomatchMark = 0;
  // The service lists what the filter admits; each candidate is rated here.
  std::vector<OLRoom> theRooms;
  const std::string theFilter =
      KDGSAutomatchFilter(kkdgsGameVersion, mAutomatchSettings.mGameVariant, theMax, mAutomatchRating);
  // A failed listing counts as an empty one and leads on to a room of our own.
  if (mClient->ListRooms(kKDGSACandidates, theRooms, theFilter) != kolsOK) theRooms.clear();
  const OLRoom* theBest = nullptr;
  // Starting from 0 with a strict comparison, a room rated 0 or less is never picked and the first
  // of equals wins: ratings 0, 40, 40 pick the second room. theBest points into theRooms, which
  // must stay unchanged until the join.
  int32_t theBestRating = 0;
  for (const OLRoom& theRoom : theRooms) {
    if ((theRoom.mFlags & (kolrfStarted | kolrfPassword)) != 0 || theRoom.mPlayers >= theRoom.mMaxPlayers) continue;
    const int32_t theRating = KDGSRateCandidate(mAutomatchSettings, KDGSAKeyNumber(theRoom, "kdgametype"),
                                                KDGSAKeyNumber(theRoom, "kdserverrate"),
                                                KDGSAKeyNumber(theRoom, "kdgameepoch"), KDGSAKeyNumber(theRoom, "kdgamemap"));
    if (theRating > theBestRating) {
      theBestRating = theRating;
      theBest = &theRoom;
    }
  }
  OLRoomEntry theEntry;
  if (theBest != nullptr && mClient->JoinRoom(theBest->mId, std::string(), theEntry) == kolsOK) {
    mJoinedRoom = theBest->mId;
    return;
  }
  // Nothing to join: wait in a room of our own for others to find.
  uint32_t theRoom = 0;
  const uint16_t thePort = GetGamePort();
  if (thePort == 0 || mClient->CreateRoom(theName, std::string(), static_cast<uint32_t>(theMax), thePort, true,
                                          mClient->GetLocalAddress(), theRoom) != kolsOK) {
    StopAutomatch();
    KDGameSpyShowNoticeForm(theScreens.GetString(kKDGSANoRoomString));
    return;
  }
  mJoinedRoom = theRoom;
  // These are the key names the candidate loop above reads, so another searching player can rate
  // this room by them.
  mClient->SetRoomKeys({{"gamever", kkdgsGameVersion},
                        {"kdgametype", std::to_string(mAutomatchSettings.mGameVariant)},
                        {"kdserverrate", std::to_string(mAutomatchRating)},
                        {"kdgameepoch", std::to_string(mAutomatchSettings.mEpoch)},
                        {"kdgamemap", std::to_string(mAutomatchSettings.mMap)}});
}

void KDGameSpy::StopAutomatch() {
  if (!mAutomatchRunning) return;
  // The server is closed only while the match is not ready; after that it is left open.
  if (!mAutomatchReady) GetScreens().CloseAutomatchServer();
  mAutomatchRunning = false;
  mAutomatchReady = false;
  LeaveStagingRoom();
}

void KDGameSpy::PollAutomatch() {
  const uint64_t theNow = KDGSANow();
  if (!mAutomatchRunning || mJoinedRoom == 0 || theNow - mAutomatchMark < kKDGSATurn) return;
  // Marked before the request, so a failed one also waits a full turn before the next.
  mAutomatchMark = theNow;
  uint32_t theState = 0, thePlayers = 0, theMax = 0, theFlags = 0;
  std::string theHost;
  if (mClient->GetRoomStatus(theState, thePlayers, theMax, theFlags, theHost) != kolsOK) return;
  // State 4 is the ready room. mAutomatchReady lets this block run once; later polls go on to the
  // join check below.
  if (theState == 4 && !mAutomatchReady) {
    SetLobbyLocked(true);
    GetScreens().PlaySound(kKDGSAReadySound);
    mAutomatchReady = true;
    if (theHost == mChatNick) {
      HostGame();
      // The others join once the room shows the game started.
      mClient->StartRoom();
    }
    return;
  }
  // Only a player who is not hosting joins, and once only, after the host's StartRoom shows in the
  // room's flags.
  if (mAutomatchReady && !mHosting && !mAutomatchJoined && (theFlags & kolrfStarted) != 0) {
    mAutomatchJoined = true;
    JoinGame(std::string(), mChatNick, false);
  }
}
