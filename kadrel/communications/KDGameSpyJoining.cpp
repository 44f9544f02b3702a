// Hosting and joining game rooms on the online service: the room listing,
// the hosted room's keys and upkeep, joining with a password proven to the
// service, the choice of address and the rendezvous on a cookie. Each ends
// in the set-up lobby through the screens' join-or-host action.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <map>
#include <set>

#include "engine/es/ESDebugOut.h"
#include "engine/ol/OLCrypto.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDGameSpyEvents.h"

namespace {

constexpr uint32_t kKDGSJNoJoinString = 34528;       ///< a room join failed
constexpr uint32_t kKDGSJNoRoomString = 34529;       ///< the room could not be made
constexpr uint32_t kKDGSJBadNameString = 34555;      ///< a room name empty or starting with a blank
constexpr uint32_t kKDGSJPlayingString = 34823;      ///< the room's game has started
constexpr uint32_t kKDGSJGameTextString = 34379;
constexpr uint32_t kKDGSJNoRendezvousString = 34386;
constexpr uint32_t kKDGSJPasswordForm = 60;
constexpr uint32_t kKDGSJGameRoomForm = 53;
constexpr uint64_t kKDGSJRendezvousTime = 10000;     ///< ms a joining machine waits for its host
constexpr uint64_t kKDGSJRendezvousTurn = 250;       ///< ms between rendezvous requests
constexpr size_t kKDGSJMaxListed = 4096;

std::atomic<uint16_t> sKDGSJGamePort{0};

uint64_t KDGSJNow() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::string KDGSJKey(const OLRoom& inRoom, const std::string& inKey) {
  for (const auto& [theKey, theValue] : inRoom.mKeys) {
    if (theKey == inKey) return theValue;
  }
  return {};
}

void KDGSJNotice(uint32_t inStringID) { KDGameSpyShowNoticeForm(KDGameSpy::GetScreens().GetString(inStringID)); }

void KDGSJPushPasswordForm() {
  auto* theOpen = new KDUIEGSGPPSEOpen();
  KDGameSpy::GetScreens().PostPushForm(kKDGSJPasswordForm, theOpen);
  theOpen->Dereference();
}

}  // namespace

KDGSGameKeys KDGSGameKeysOf(const OLRoom& inRoom) {
  KDGSGameKeys theKeys;
  theKeys.mPassword = KDGSJKey(inRoom, "password");
  theKeys.mMaxPlayers = KDGSJKey(inRoom, "maxplayers");
  theKeys.mGameType = KDGSJKey(inRoom, "kdgametype");
  theKeys.mEpoch = KDGSJKey(inRoom, "kdgameepoch");
  theKeys.mMap = KDGSJKey(inRoom, "kdgamemap");
  theKeys.mToolTip = KDGSJKey(inRoom, "kdtooltip");
  theKeys.mGameMode = KDGSJKey(inRoom, "gamemode");
  const std::string thePing = KDGSJKey(inRoom, "kdgameping");
  int32_t theValue = 0;
  const auto theResult = std::from_chars(thePing.data(), thePing.data() + thePing.size(), theValue);
  theKeys.mPing = theResult.ec == std::errc() && theResult.ptr == thePing.data() + thePing.size() ? theValue : 0;
  return theKeys;
}

std::string KDGSJoinAddress(const OLRoomEntry& inEntry) {
  // Behind the same router the host is reached on its own network; a
  // private address that is the public one says no router is between.
  if (!inEntry.mPrivateAddress.empty() && inEntry.mPrivateAddress != inEntry.mPublicAddress &&
      inEntry.mPublicAddress == inEntry.mOwnPublicAddress) {
    return inEntry.mPrivateAddress;
  }
  if ((inEntry.mFlags & kolrfDirect) == 0) return {};
  return inEntry.mPublicAddress;
}

KDGSUpkeep KDGSHostUpkeep(const std::string& inChatNick, const std::vector<KDGSSetupSlot>& inSlots) {
  KDGSUpkeep theResult;
  theResult.mPings.emplace_back(inChatNick, -1);
  int32_t theCount = 1;
  for (const KDGSSetupSlot& theSlot : inSlots) {
    if (theSlot.mKind == 1 || theSlot.mKind == 2) {
      const float thePing = std::isfinite(theSlot.mPing) ? std::clamp(theSlot.mPing, -1.0f, 1.0e6f) : -1.0f;
      theResult.mPings.emplace_back(theSlot.mName, static_cast<int32_t>(std::lround(thePing)));
    }
    if (theSlot.mKind != 0 && theSlot.mKind != 4) ++theCount;
  }
  if (theResult.mPings.size() >= 2) {
    int32_t theHighest = theResult.mPings[1].second;
    for (size_t i = 2; i < theResult.mPings.size(); ++i) theHighest = std::max(theHighest, theResult.mPings[i].second);
    theResult.mPings[0].second = theHighest;
  }
  const auto theSlots = static_cast<int32_t>(inSlots.size());
  theResult.mPlayerCount = std::min(static_cast<int32_t>(theResult.mPings.size()), theSlots);
  theResult.mMaxPlayers = theSlots;
  theResult.mTakenSlots = theCount;
  return theResult;
}

void KDGameSpy::SetGamePort(uint16_t inPort) { sKDGSJGamePort = inPort; }

uint16_t KDGameSpy::GetGamePort() { return sKDGSJGamePort; }

void KDGameSpy::StartListingGames() {
  mListingGames = true;
  std::vector<OLRoom> theRooms;
  if (mClient->ListRooms(kKDGSJMaxListed, theRooms) != kolsOK) {
    ClearGameRooms();
    GetScreens().GameRoomsChanged();
    return;
  }
  std::set<uint64_t> theListed;
  for (const OLRoom& theRoom : theRooms) {
    theListed.insert(theRoom.mId);
    OnGameListed(theRoom.mId, theRoom.mName, KDGSGameKeysOf(theRoom));
  }
  std::vector<uint64_t> theGone;
  if (mPasswordRoom != 0 && theListed.count(mPasswordRoom) == 0) mPasswordRoom = 0;
  for (const gsGameStruct& theRow : mGameRooms) {
    if (theListed.count(theRow.mServer) == 0) theGone.push_back(theRow.mServer);
  }
  for (uint64_t theServer : theGone) {
    OnGameRemoved(theServer);
    // The joined room is gone: back to the channel the player is in.
    KDGameSpyScreens& theScreens = GetScreens();
    if (theServer == mJoinedRoom && !mHosting && !theScreens.IsFormVisible(kkdgsChatLobbyForm) &&
        theScreens.IsFormVisible(kKDGSJGameRoomForm)) {
      LeaveStagingRoom();
      theScreens.PopTo(kkdgsChatLobbyForm);
      RefreshPlayerList();
    }
  }
  GetScreens().GameRoomsChanged();
}

void KDGameSpy::StopListingGames() {
  mListingGames = false;
  ClearGameRooms();
}

void KDGameSpy::WipeRoomPassword() {
  std::fill(mRoomPassword.begin(), mRoomPassword.end(), '\0');
  mRoomPassword.clear();
  std::fill(mHostedRoom.mPassword.begin(), mHostedRoom.mPassword.end(), '\0');
  mHostedRoom.mPassword.clear();
}

void KDGameSpy::HostGameRoom(const std::string& inName, int32_t inMaxPlayers, const std::string& inPassword) {
  if (mJoining) return;
  if (inName.empty() || inName[0] == ' ') {
    KDGSJNotice(kKDGSJBadNameString);
    return;
  }
  mJoining = true;
  if (mJoinedRoom != 0) LeaveStagingRoom();
  mRoomPassword = inPassword;
  mHostedRoom.mPassword = inPassword;
  mHostedRoom.mChatNick = mChatNick;
  mHostedRoom.mPings.assign(1, {mChatNick, -1});
  mHostedRoom.mMaxPlayers = inMaxPlayers;
  mHostedRoom.mRating = mAutomatchRating;
  mHostedRoom.mStarted = false;
  mHostedRoom.mVersion = kkdgsGameVersion;
  uint32_t theRoom = 0;
  const uint16_t thePort = GetGamePort();
  const uint32_t theMax = static_cast<uint32_t>(std::clamp(inMaxPlayers, 0, 16));
  if (thePort == 0 ||
      mClient->CreateRoom(inName, inPassword, theMax, thePort, true, mClient->GetLocalAddress(), theRoom) != kolsOK) {
    mJoining = false;
    WipeRoomPassword();
    KDGSJNotice(kKDGSJNoRoomString);
    return;
  }
  mJoinedRoom = theRoom;
  mHosting = true;
  ESDebugOut("KDGameSpy: hosting room %u for %d players%s\n", theRoom, inMaxPlayers,
             inPassword.empty() ? "" : " with a password");
  SetStagingRoomLimits(inMaxPlayers);
  // The first report carries every key.
  mRoomKeysChanged = 1u | 2u | 4u | 8u | 0x10u | 0x20u;
  ReportRoomKeys();
  HostGame();
}

void KDGameSpy::HostGame() {
  mHosting = true;
  mJoining = false;
  // A new game's report names its own players only.
  ClearStatisticsIdentities();
  TakeGameToken();
  KDGameSpyScreens& theScreens = GetScreens();
  // An automatch game is found by its settings, not by a password.
  const std::string thePassword = mAutomatchRunning ? std::string() : mRoomPassword;
  theScreens.QueueJoinOrHost(0, GetDisplayNick(), theScreens.GetString(kKDGSJGameTextString), std::string(), thePassword,
                             !mAutomatchRunning);
}

void KDGameSpy::SetStagingRoomLimits(int32_t inMaxPlayers) {
  mHostedRoom.mMaxPlayers = inMaxPlayers;
  if (mHosting) mClient->SetRoomLimit(static_cast<uint32_t>(std::clamp(inMaxPlayers, 0, 16)));
}

void KDGameSpy::ReportRoomKeys() {
  std::vector<std::pair<std::string, std::string>> theKeys = TakeChangedRoomKeys();
  if (!mHosting || !mLoggedIn || mAutomatchRunning || mJoinedRoom == 0) return;
  // The player limit is the service's own key; it is set as the limit.
  std::vector<std::pair<std::string, std::string>> theSent;
  for (auto& theKey : theKeys) {
    if (theKey.first == "maxplayers") {
      mClient->SetRoomLimit(static_cast<uint32_t>(std::clamp(mHostedRoom.mMaxPlayers, 0, 16)));
    } else {
      theSent.push_back(std::move(theKey));
    }
  }
  theSent.emplace_back("gamever", KDGSRoomKeyValue(mHostedRoom, 3));
  theSent.emplace_back("kdtooltip", KDGSRoomKeyValue(mHostedRoom, 55));
  theSent.emplace_back("kdserverrate", KDGSRoomKeyValue(mHostedRoom, 56));
  // Values are the service's plain text: a backslash would split them.
  for (auto& theKey : theSent) std::replace(theKey.second.begin(), theKey.second.end(), '\\', '/');
  if (mClient->SetRoomKeys(theSent) != kolsOK) ESDebugOut("KDGameSpy: the room's keys were refused\n");
}

bool KDGameSpy::JoinGameRoom(int32_t inIndex) {
  if (mJoining) return false;
  const gsGameStruct* theRow = GetGameRoom(inIndex);
  if (theRow == nullptr) return false;
  if (theRow->mPlaying != 0) {
    GetScreens().ShowMessageBox(kKDGSJPlayingString);
    return false;
  }
  const auto theRoom = static_cast<uint32_t>(theRow->mServer);
  const bool theLocked = theRow->mHasPassword != 0;
  if (mJoinedRoom != 0) LeaveStagingRoom();
  mHosting = false;
  WipeRoomPassword();
  if (theLocked) {
    // The room is joined only with its password: the lobby's activation
    // when form 60 closes must not leave it.
    mPasswordRoom = theRoom;
    ESDebugOut("KDGameSpy: room %u asks for its password\n", theRoom);
    KDGSJPushPasswordForm();
    return true;
  }
  mPasswordRoom = 0;
  mJoinedRoom = theRoom;
  return JoinGame(std::string(), mChatNick, false);
}

void KDGameSpy::JoinGameRoomWithPassword(const std::string& inPassword) {
  if (mHosting || (mPasswordRoom == 0 && mJoinedRoom == 0)) return;
  if (mPasswordRoom != 0) {
    if (mJoinedRoom != 0 && mJoinedRoom != mPasswordRoom) LeaveStagingRoom();
    mJoinedRoom = mPasswordRoom;
    mPasswordRoom = 0;
  }
  mRoomPassword = inPassword;
  GetScreens().PopTo(kkdgsChatLobbyForm);
  JoinGame(inPassword, mChatNick, false);
}

void KDGameSpy::CancelRoomPassword() { mPasswordRoom = 0; }

bool KDGameSpy::JoinGame(const std::string& inPassword, [[maybe_unused]] const std::string& inPlayerName,
                         bool inReconnect, uint32_t inDelayMs) {
  // The action takes the display nick; the screens keep it as the player's name.
  if (mJoinedRoom == 0 || mHosting) return false;
  if (inReconnect) {
    // The session moves to a new host: meet it again on the kept cookie,
    // once the new host has had time to take the room over.
    if (mRendezvousCookie == 0) return false;
    mRoomPassword = inPassword;
    mJoining = true;
    mReconnecting = true;
    mRendezvousStart = KDGSJNow() + inDelayMs;
    mRendezvousMark = 0;
    ESDebugOut("KDGameSpy: meeting the new host in %u ms\n", inDelayMs);
    return true;
  }
  mReconnecting = false;
  mJoining = true;
  OLRoomEntry theEntry;
  const OLStatus theStatus = mClient->JoinRoom(mJoinedRoom, inPassword, theEntry);
  if (theStatus != kolsOK) {
    mJoining = false;
    if (theStatus == kolsRoomBadPassword) {
      mPasswordRoom = mJoinedRoom;
      mJoinedRoom = 0;
      KDGSJPushPasswordForm();
    } else {
      mJoinedRoom = 0;
      KDGSJNotice(kKDGSJNoJoinString);
    }
    return false;
  }
  mRoomPassword = inPassword;
  // A fresh random cookie names this join at the rendezvous.
  const std::string theBytes = OLRandomBytes(4);
  mRendezvousCookie = 0;
  for (char theByte : theBytes) mRendezvousCookie = (mRendezvousCookie << 8) | static_cast<uint8_t>(theByte);
  if (mRendezvousCookie == 0) mRendezvousCookie = 1;
  const std::string theAddress = KDGSJoinAddress(theEntry);
  if (theAddress.empty()) {
    mRendezvousStart = KDGSJNow();
    mRendezvousMark = 0;
    return true;
  }
  QueueJoin(theAddress, theEntry.mPort);
  return true;
}

bool KDGameSpy::TakeOverGameRoom(uint16_t inPort) {
  if (mJoinedRoom == 0 || mHosting || inPort == 0) return false;
  mHostPort = inPort;
  mRendezvousStart = 0;
  mReconnecting = false;
  mJoining = false;
  // The service is asked on the peer thread's next turn: the caller holds
  // the world's lock and must not wait on the network.
  mTakeOverStart = KDGSJNow();
  mRendezvousMark = 0;
  return true;
}

void KDGameSpy::TryTakeOver(uint64_t inNow) {
  const OLStatus theStatus = mClient->TakeOverRoom(mHostPort, mClient->GetLocalAddress());
  if (theStatus == kolsOK) {
    mTakeOverStart = 0;
    mHosting = true;
    mHostedRoom.mStarted = true;
    mHostedRoom.mChatNick = mChatNick;
    ESDebugOut("KDGameSpy: took room %u over on port %u\n", mJoinedRoom, unsigned{mHostPort});
    return;
  }
  // The old host may still hold the room for a moment; anything else, or
  // too long a wait, leaves this machine's game without its room.
  if (theStatus == kolsRoomNotHost && inNow - mTakeOverStart < kkdgsTakeOverTime) return;
  ESDebugOut("KDGameSpy: room %u could not be taken over (%u)\n", mJoinedRoom, unsigned{theStatus});
  mTakeOverStart = 0;
  mHostPort = 0;
}

void KDGameSpy::QueueJoin(const std::string& inAddress, uint32_t inPort) {
  mJoining = false;
  mRendezvousStart = 0;
  // Sent to the host once admitted (KDClient::SendOnlineIdentity).
  TakeGameToken();
  // An IPv6 address keeps its colons inside brackets.
  const std::string theHost = inAddress.find(':') != std::string::npos ? "[" + inAddress + "]" : inAddress;
  GetScreens().QueueJoinOrHost(2, GetDisplayNick(), std::string(),
                               theHost + ":" + std::to_string(inPort), mRoomPassword, true);
}

void KDGameSpy::PollRendezvous() {
  const uint64_t theNow = KDGSJNow();
  if (theNow - mRendezvousMark < kKDGSJRendezvousTurn || mJoinedRoom == 0) return;
  mRendezvousMark = theNow;
  std::string theAddress;
  uint16_t thePort = 0;
  if (mTakeOverStart != 0) TryTakeOver(theNow);
  if (mHosting) {
    // A joiner waiting on a cookie meets this host's game port (a game
    // carried on from a lost host listens on a port of its own).
    const uint16_t theGamePort = mHostPort != 0 ? mHostPort : GetGamePort();
    if (theGamePort != 0 && mClient->Rendezvous(mJoinedRoom, 0, 1, theGamePort, theAddress, thePort) == kolsOK) {
      ESDebugOut("KDGameSpy: a joining player met the host at the rendezvous\n");
    }
    return;
  }
  if (mRendezvousStart == 0 || theNow < mRendezvousStart) return;
  const OLStatus theStatus = mClient->Rendezvous(mJoinedRoom, mRendezvousCookie, 0, 0, theAddress, thePort);
  if (theStatus == kolsOK && thePort != 0) {
    if (mReconnecting) {
      // The game goes on at the new host: this machine comes back to it
      // under its own id rather than joining anew.
      mRendezvousStart = 0;
      mJoining = false;
      mReconnecting = false;
      ESDebugOut("KDGameSpy: met the new host at the rendezvous\n");
      GetScreens().ReconnectToNewHost(theAddress, thePort);
      return;
    }
    QueueJoin(theAddress, thePort);
    return;
  }
  if (theStatus == kolsRoomPending && theNow - mRendezvousStart < kKDGSJRendezvousTime) return;
  const bool theReconnecting = mReconnecting;
  mRendezvousStart = 0;
  mJoining = false;
  LeaveStagingRoom();
  if (theReconnecting) {
    // In a running game the notice is the lost connection, which ends it.
    GetScreens().ReconnectToNewHost(std::string(), 0);
    return;
  }
  KDGSJNotice(kKDGSJNoRendezvousString);
}

void KDGameSpy::LeaveStagingRoom() {
  if (mJoinedRoom != 0) mClient->LeaveRoom();
  mJoinedRoom = 0;
  mHosting = false;
  mRendezvousStart = 0;
  mReconnecting = false;
  mHostPort = 0;
  mTakeOverStart = 0;
  WipeRoomPassword();
}

void KDGameSpy::EndHostedGame() {
  if (mHosting) LeaveStagingRoom();
}

void KDGameSpy::OnHostedGameStarted() {
  if (!mHosting || mJoinedRoom == 0) return;
  mHostedRoom.mStarted = true;
  mClient->StartRoom();
}

void KDGameSpy::UpdateHostedRoom(const std::vector<KDGSSetupSlot>& inSlots) {
  if (!mHosting) {
    mHostedRoom.mToolTip = "NonHost";
    return;
  }
  // Without slots (no set-up lobby yet) there is nothing to count.
  if (inSlots.empty()) return;
  const KDGSUpkeep theUpkeep = KDGSHostUpkeep(mChatNick, inSlots);
  mHostedRoom.mPings = theUpkeep.mPings;
  mHostedRoom.mToolTip = KDGSHostToolTip(theUpkeep.mPings);
  if (theUpkeep.mPlayerCount != mHostedRoom.mPlayerCount) SetRoomNumPlayers(theUpkeep.mPlayerCount);
  if (theUpkeep.mMaxPlayers != mHostedRoom.mMaxPlayers) SetRoomMaxPlayers(theUpkeep.mMaxPlayers);
  MarkRoomPingChanged();
  ReportRoomKeys();
}

void KDGameSpy::RunRoomTurn(bool inPeriodic, const std::vector<KDGSSetupSlot>& inSlots) {
  KDGameSpyScreens& theScreens = GetScreens();
  if (inPeriodic && mLoggedIn) {
    if (theScreens.IsFormVisible(kkdgsSetupLobbyForm)) UpdateHostedRoom(inSlots);
    if (mListingGames && theScreens.IsFormVisible(kkdgsChatLobbyForm)) StartListingGames();
  }
  if (mJoinedRoom != 0) PollRendezvous();
  if (mAutomatchRunning) PollAutomatch();
}
