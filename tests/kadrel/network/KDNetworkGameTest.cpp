// End to end over loopback TCP, each machine a process of its own running
// the program's entry on the sample data: a host and two joining machines.
// A wrong password and a taken name are refused; the two joiners take
// slots, all three load together in the three steps and run one stream of
// turns in which every machine places units (world-changing inputs) and
// every turn's checksum is compared. One joiner is killed and dropped while
// play goes on; a bit flipped on the other is reported out of sync, and the
// host saves its report. The host then plays its recording back and gets
// the same checksums. In a second game a host and a joiner give their own
// units orders, pay tribute and chat; an order that overtook its selection
// is dropped on both, and the recording replays it all.
// In a third game the joiner runs its economy: its citizens raise a
// storehouse, lay a wall, gather wood and shelter in a hut, its soldiers
// board a supply wagon that unloads them elsewhere, its airport takes
// missions and a rally point and scrambles its airplane, its hero casts a
// power, it gives a soldier to the host's player and deletes a site; both
// machines see the same effects with the same checksum every turn.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/ne/NEEngineMessages.h"
#include "engine/ol/OLClient.h"
#include "engine/ol/OLCrypto.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDGameSpy.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/communications/KDNetworkGame.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTribute.h"
#include "kadrel/ui/KDGameFlowServices.h"
#include "kadrel/ui/KDNetworkActions.h"
#include "kadrel/ui/KDUIERecordedGameEvents.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "lobby/core/LBServer.h"
#include "lobby/core/LBService.h"
#include "tests/kadrel/network/KDNetworkTestSupport.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kPlaceID = 0xD0;      ///< an id the game leaves free
constexpr uint32_t kTurns = 160;        ///< turns the host plays
constexpr uint32_t kKillAt = 50;        ///< the second joiner is killed after this many turns
constexpr uint32_t kFlipAt = 95;        ///< the first joiner flips a bit after this many
constexpr uint32_t kSeed = 4242;
constexpr int32_t kUnitClass = 1905;    ///< a sample walker
const char* const kPassword = "open sesame";

std::string Env(const char* inName) {
  const char* theValue = std::getenv(inName);
  return theValue != nullptr ? theValue : "";
}

/// Places one unit for its sender, as a cheat or a scenario would: a
/// world-changing input of every machine.
class KDPlaceMessage : public KDMessage {
 public:
  KDPlaceMessage() : KDMessage(kPlaceID, false) {}
  explicit KDPlaceMessage(int32_t inCount) : KDMessage(kPlaceID, false), mCount(inCount) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(mSource);
    KDUnitClass* const theClass = KDGetUnitClass(kUnitClass);
    if (thePlayer == nullptr || theClass == nullptr) return;
    const UMVector3 thePoint{static_cast<float>(6 + 2 * mCount), static_cast<float>(4 * thePlayer->mNumber), 0.0f};
    if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
      theUnit->Dereference();
      if (thePlayer->mNumber < sPlaced.size()) ++sPlaced[thePlayer->mNumber];
    }
  }
  int32_t mCount = 0;
  /// Units this machine placed for each player: the soldiers of players
  /// placed side by side fight, and the fallen leave their owner's list.
  static inline std::array<int64_t, 4> sPlaced{};

 protected:
  void WalkFields(KDMessageFields& ioFields) override { ioFields.Field(mCount); }
};

NEMessage* MakePlaceMessage(const uint8_t* inMemory, uint32_t inSize) {
  auto* theMessage = new KDPlaceMessage;
  if (theMessage->ImportMessage(inMemory, inSize)) return theMessage;
  theMessage->Dereference();
  return nullptr;
}

// ------------------------------------------------------------------ a peer

/// What the interface would do with the communications' posts: the peer
/// keeps every post it took.
class KDPeer {
 public:
  explicit KDPeer(fs::path inDirectory) : mDirectory(std::move(inDirectory)) {}

  bool WaitForPost(uint32_t inID) {
    return KDWaitFor([&] {
      for (KDInterfacePost& thePost : gCommunications->TakeInterfacePosts()) mPosts.push_back(thePost);
      for (const KDInterfacePost& thePost : mPosts) {
        if (thePost.mID == inID) return true;
      }
      return false;
    });
  }
  bool Saw(uint32_t inID, int32_t inA) {
    for (KDInterfacePost& thePost : gCommunications->TakeInterfacePosts()) mPosts.push_back(thePost);
    for (const KDInterfacePost& thePost : mPosts) {
      if (thePost.mID == inID && thePost.mA == inA) return true;
    }
    return false;
  }

  /// Opens the game of the mirrored set-up options, as the interface does
  /// when told to load, and records the checksum of every turn.
  bool OpenGame() {
    {
      TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
      mOptions = *KDSetupOptions();
    }
    return OpenGameWith(mOptions);
  }
  bool OpenGameWith(const KDGameOptions& inOptions) {
    gGameState.mSessionSeed = kSeed;
    UWideString theError;
    if (!gGameState.StartGame(inOptions, theError)) return false;
    gPhysicsThread->PostAndWait(kKDPhysicsReset);
    gPhysicsThread->SeedRandom(gCommunications->mSeed);
    gPhysicsThread->mOutOfSyncFolder = mDirectory.string();
    {
      std::lock_guard<std::mutex> theGuard(sLock);
      sSums.clear();
    }
    gCommunications->mChecksumWatch = &RecordChecksum;
    return true;
  }
  /// Keeps a turn's checksum (the machine then sends it on).
  static void RecordChecksum(uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sLock);
    sSums.push_back(inSum);
  }
  uint8_t LocalNumber() const {
    const KDPlayer* const thePlayer = gWorld.GetLocalPlayer();
    return thePlayer != nullptr ? static_cast<uint8_t>(thePlayer->mNumber) : 255;
  }
  /// The three loading steps as this machine takes them.
  bool Load() {
    if (!WaitForPost(kkdipLoad) || !OpenGame()) return false;
    return AnswerLoadingSteps();
  }
  /// The loading steps of a playback: the game is opened by the program's
  /// own load of the set-up (which reads the recording the set-up names),
  /// with the seed the loading post carries.
  bool LoadPlayback() {
    if (!WaitForPost(kkdipLoad)) return false;
    uint32_t theSeed = 0;
    for (const KDInterfacePost& thePost : mPosts) {
      if (thePost.mID == kkdipLoad) theSeed = static_cast<uint32_t>(thePost.mB);
    }
    UWideString theError;
    if (!KDGetGameFlowServices().mLoadSetUpGame(theSeed, theError)) return false;
    gPhysicsThread->mOutOfSyncFolder = mDirectory.string();
    {
      std::lock_guard<std::mutex> theGuard(sLock);
      sSums.clear();
    }
    gCommunications->mChecksumWatch = &RecordChecksum;
    return AnswerLoadingSteps();
  }
  /// This machine's answers to the host's loading steps, up to the begin.
  bool AnswerLoadingSteps() {
    const uint8_t theID = gCommunications->GetLocalPlayerID();
    auto* theLoaded = new KDMStartLoadingResponse(theID, LocalNumber(), gCommunications->mAdmittedSlot, UWideString(), nullptr);
    gCommunications->SendLocalInput(theLoaded, kNEAddressServer);
    theLoaded->Dereference();
    if (!WaitForPost(kkdipShowMainScreen)) return false;
    auto* theShown = new KDMLoadMainScreenResponse(theID, LocalNumber());
    gCommunications->SendLocalInput(theShown, kNEAddressServer);
    theShown->Dereference();
    if (!WaitForPost(kkdipBegin)) return false;
    gPhysicsThread->Post(kRTSPhysicsStart);
    return true;
  }
  static size_t Sums() {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sSums.size();
  }
  static std::vector<uint32_t> TakeSums() {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sSums;
  }
  /// Plays until inDone, placing a unit at the turn counts of inPlaceAt
  /// and writing its progress; inEach runs once a turn count.
  void Play(const std::function<bool()>& inDone, const std::function<void(size_t)>& inEach = nullptr,
            const std::vector<size_t>& inPlaceAt = {10, 20, 30}) {
    int32_t thePlaced = 0;
    size_t theLast = 0;
    while (!inDone()) {
      const size_t theCount = Sums();
      if (static_cast<size_t>(thePlaced) < inPlaceAt.size() && theCount >= inPlaceAt[static_cast<size_t>(thePlaced)]) {
        auto* thePlace = new KDPlaceMessage(thePlaced++);
        gCommunications->SendLocalInput(thePlace, kNEAddressAll);
        thePlace->Dereference();
      }
      if (theCount != theLast) {
        theLast = theCount;
        // Written as it goes: a machine may be killed at any turn.
        WriteSums("sums", TakeSums());
        std::ofstream(mDirectory / "progress") << theCount;
        if (inEach) inEach(theCount);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The turns played since the last write count too: a machine waiting
    // for this one's turns reads them here.
    std::ofstream(mDirectory / "progress") << Sums();
    gPhysicsThread->PostAndWait(kRTSPhysicsStop);
  }
  /// Written beside and renamed into place: a machine killed mid-write
  /// must leave the last whole list, not a cut one.
  void WriteSums(const std::string& inName, const std::vector<uint32_t>& inSums) const {
    const fs::path theTemporary = mDirectory / (inName + ".new");
    {
      std::ofstream theFile(theTemporary);
      for (uint32_t theSum : inSums) theFile << theSum << '\n';
    }
    fs::rename(theTemporary, mDirectory / inName);
  }

  fs::path mDirectory;
  std::vector<KDInterfacePost> mPosts;
  KDGameOptions mOptions;
  static inline std::mutex sLock;
  static inline std::vector<uint32_t> sSums;
};

std::ofstream& operator<<(std::ofstream& ioFile, const std::pair<const char*, int64_t>& inEntry) {
  ioFile << inEntry.first << ' ' << inEntry.second << '\n';
  return ioFile;
}

bool IsHuman(const KDGameOptions& inOptions, uint32_t inSlot) { return inOptions.mPlayerSlots[inSlot].mState == kkdssHuman; }

/// What a machine does each turn count beyond the placements, and what it
/// adds to its result file at the end (under the world's read lock).
struct KDPeerPlay {
  uint32_t mTurns = kTurns;
  std::function<void(size_t)> mEach;
  std::function<void(std::ofstream&)> mResults;
  /// The turn counts at which the machine places a walker of its own.
  std::vector<size_t> mPlaceAt = {10, 20, 30};
};

/// The online screens of a machine of the game: the rendezvous's answer to
/// a reconnection waits here for the machine's loop, which performs it as
/// the interface thread performs the action the screens queue.
class KDPeerScreens : public KDGameSpyRecordingScreens {
 public:
  void ReconnectToNewHost(const std::string& inAddress, uint32_t inPort) override {
    std::lock_guard<std::mutex> theGuard(mMeetingLock);
    mAddress = inAddress;
    mPort = inPort;
    mMet = true;
  }
  bool TakeMeeting(std::string& outAddress, uint32_t& outPort) {
    std::lock_guard<std::mutex> theGuard(mMeetingLock);
    if (!mMet) return false;
    mMet = false;
    outAddress = mAddress;
    outPort = mPort;
    return true;
  }

 private:
  std::mutex mMeetingLock;
  std::string mAddress;
  uint32_t mPort = 0;
  bool mMet = false;
};

KDPeerScreens& PeerScreens() {
  static KDPeerScreens sScreens;
  return sScreens;
}

/// With ORVANE_PEER_SERVICE, this machine logs on to the online service as
/// inName and enters its channel, as the log-on and welcome screens do.
bool GoOnline(const std::string& inName) {
  const std::string theService = Env("ORVANE_PEER_SERVICE");
  if (theService.empty()) return false;
  KDGameSpy::SetScreens(&PeerScreens());
  KDGameSpy::SetServiceAddress(theService, Env("ORVANE_PEER_SERVICE_KEY"));
  gGameSpy = new KDGameSpy();
  PeerScreens().SetForms({kkdgsLoginForm});
  {
    KDGameSpyLockGuard theGuard;
    gGameSpy->Login(inName + "@example.org", "pw");
  }
  const bool theListed = KDWaitFor([] {
    KDGameSpyLockGuard theGuard;
    gGameSpy->RunServiceTurn();
    return gGameSpy->IsLoggedIn() && gGameSpy->GetChannelCount() > 0;
  });
  KDGameSpyLockGuard theGuard;
  return theListed && gGameSpy->JoinChannel(0);
}

void GoOffline() {
  if (gGameSpy == nullptr) return;
  delete gGameSpy;
  gGameSpy = nullptr;
  KDGameSpy::SetScreens(nullptr);
}

void PlayHost(const fs::path& inDirectory, const KDPeerPlay& inPlay = {}) {
  KDPeer thePeer(inDirectory);
  const std::string thePlayersText = Env("ORVANE_PEER_PLAYERS");
  const uint8_t thePlayers = thePlayersText.empty() ? 3 : static_cast<uint8_t>(std::stoi(thePlayersText));
  std::ofstream theResult(inDirectory / "result");
  {
    KDGameOptions& theSetup = *KDSetupOptions();
    TSWriteLockGuard theGuard(*theSetup.GetLock());
    theSetup.mGameKind = kkdgkNewScenarioLike;
    theSetup.mMapSize = 0;
    theSetup.mRecordGame = 1;
    if (gKDGameServices.mCheckOptions != nullptr) gKDGameServices.mCheckOptions(theSetup);
  }
  KDServer* const theServer = KDHostNetworkGame(UWideString("P0"), kPassword, 0, (inDirectory / "run").string());
  if (theServer == nullptr) return;
  theServer->SetTurnTiming(1, 20);
  // Online, the game is hosted in a room of the service, where the others
  // find it before they connect.
  const bool theOnline = GoOnline("P0");
  if (theOnline) {
    KDGameSpy::SetGamePort(theServer->GetPort());
    KDGameSpyLockGuard theGuard;
    gGameSpy->HostGameRoom("P0's game", thePlayers, "");
    if (!gGameSpy->IsHosting()) return;
  }
  {
    std::ofstream thePort(inDirectory / "port.part");
    thePort << theServer->GetPort() << ' ' << gVersionString.ToUTF8() << ' '
            << gBinaryChecksumManager.GetChecksum(false) << '\n';
  }
  fs::rename(inDirectory / "port.part", inDirectory / "port");
  const bool theJoined = KDWaitFor([&] {
    TSReadLockGuard theGuard(*KDSetupOptions()->GetLock());
    for (uint32_t theSlot = 0; theSlot < thePlayers; ++theSlot) {
      if (!IsHuman(*KDSetupOptions(), theSlot)) return false;
    }
    return true;
  });
  theResult << std::make_pair("joined", int64_t{theJoined});
  theServer->SetGameState(2);
  theServer->mLoadingWaitKind = 1;
  auto* theStart = new KDMStartLoading(thePlayers, kSeed, nullptr);
  theServer->ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  const bool theLoaded = thePeer.Load();
  theResult << std::make_pair("loaded", int64_t{theLoaded});
  if (!theLoaded) return;
  bool theRoomStarted = false;
  thePeer.Play(
      [&] {
        if (theOnline && !theRoomStarted && thePeer.Saw(kkdipBegin, 0)) {
          // As the interface does when the game begins.
          KDGameSpyLockGuard theGuard;
          gGameSpy->OnHostedGameStarted();
          theRoomStarted = true;
          std::ofstream(inDirectory / "room started");
        }
        return KDPeer::Sums() >= inPlay.mTurns;
      },
      inPlay.mEach, inPlay.mPlaceAt);
  const std::vector<uint32_t> theSums = KDPeer::TakeSums();
  thePeer.WriteSums("sums", theSums);
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    for (uint32_t p = 2; p <= 3; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      const std::string theKey = "dropped" + std::to_string(p);
      theResult << std::make_pair(theKey.c_str(), int64_t{thePlayer != nullptr && thePlayer->mWasDropped != 0});
      const std::string theUnits = "units" + std::to_string(p);
      theResult << std::make_pair(theUnits.c_str(), int64_t{thePlayer != nullptr ? thePlayer->GetUnitCount() : -1});
      const std::string thePlaced = "placed" + std::to_string(p);
      theResult << std::make_pair(thePlaced.c_str(), KDPlaceMessage::sPlaced[p]);
    }
    if (inPlay.mResults) inPlay.mResults(theResult);
  }
  theResult << std::make_pair("sawOutOfSync", int64_t{thePeer.Saw(kkdipChatLine, 31708)});
  theResult << std::make_pair("lastSave", int64_t{gPhysicsThread->mLastSaveResult});
  const std::string theRecording = theServer->mRecordFile;
  KDEndNetworkGame();

  // The recording, chosen as the recorded-game screen chooses it, plays
  // back to the same checksums: the program's own load opens the game from
  // the set-up the recording carries.
  const bool theReplayStarted = KDStartRecordedGame(fs::path(theRecording).filename().string());
  theResult << std::make_pair("replayOpened", int64_t{theReplayStarted});
  auto* const theReplay = dynamic_cast<KDServer*>(gCommunications);
  if (!theReplayStarted || theReplay == nullptr) return;
  theReplay->SetTurnTiming(1, 20);
  KDPeer theWatcher(inDirectory);
  if (!theWatcher.LoadPlayback()) return;
  KDWaitFor([&] { return KDPeer::Sums() >= theSums.size(); });
  // The playback runs out at the recording's end.
  const bool theEnded =
      KDWaitFor([&] { return theReplay->mRecordPlayback.GetState() == NERecordPlayback::kPlaybackDone; });
  theResult << std::make_pair("replayEnded", int64_t{theEnded});
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
  thePeer.WriteSums("replay", KDPeer::TakeSums());
  KDEndNetworkGame();
}

void PlayJoiner(const fs::path& inDirectory, const KDPeerPlay& inPlay = {}) {
  KDPeer thePeer(inDirectory);
  const std::string theName = Env("ORVANE_PEER_NAME");
  KDClient* const theClient = KDJoinNetworkGame("127.0.0.1", static_cast<uint16_t>(std::stoi(Env("ORVANE_PEER_PORT"))),
                                                UWideString(theName), kPassword, (inDirectory / "run").string());
  if (theClient == nullptr) return;
  if (!KDWaitFor([&] { return theClient->GetAdmittedSlot() != 255; })) return;
  std::ofstream(inDirectory / "status") << "admitted " << int{theClient->GetAdmittedSlot()};
  if (!thePeer.Load()) return;
  const bool theFlips = Env("ORVANE_PEER_FLIP") == "1";
  size_t theFlippedAt = 0;
  // A machine the host let go still runs the turns it received.
  const auto theDrained = [] {
    TSCriticalSectionGuard theGuard(*gPhysicsThread->mServerMessageQueueLock);
    return gPhysicsThread->mServerMessageQueue.empty() && gPhysicsThread->GetTicksLeftInTurn() == 0;
  };
  thePeer.Play([&] {
                 return KDPeer::Sums() >= inPlay.mTurns || theClient->mEnded || (!theClient->IsConnected() && theDrained());
               },
               [&](size_t inCount) {
                 if (inPlay.mEach) inPlay.mEach(inCount);
                 if (!theFlips || theFlippedAt != 0 || inCount < kFlipAt) return;
                 // One bit of this machine's state turns over.
                 TSCriticalSectionGuard theGuard(gCommunications->mSelection.mFastSelectionLock);
                 gCommunications->mSelection.mRecordedSelectionNumbers[200] ^= 1;
                 theFlippedAt = inCount;
               },
               inPlay.mPlaceAt);
  thePeer.WriteSums("sums", KDPeer::TakeSums());
  std::ofstream theResult(inDirectory / "result");
  theResult << std::make_pair("flippedAt", static_cast<int64_t>(theFlippedAt));
  theResult << std::make_pair("toldOutOfSync", int64_t{thePeer.Saw(kkdipMessageBox, 31710)});
  if (inPlay.mResults) {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    inPlay.mResults(theResult);
  }
  KDEndNetworkGame();
}

// ------------------------------------------------------- the orders game

constexpr uint32_t kOrdersTurns = 110;
constexpr int32_t kTribute = 10;         ///< gold each player pays the other
constexpr int32_t kOvertakingTribute = 1;  ///< the payment every machine drops

/// The orders a player gives its own units, by turn count, each machine for
/// its own player as its interface sends them: select them, move them,
/// change their formation, attack the other player's units, pay tribute
/// and chat. Last, a tribute numbered after a selection change that leaves
/// behind it, as when the interface's threads race: it overtook its
/// selection, and every machine drops it.
class KDOrdersDriver {
 public:
  void operator()(size_t inCount) {
    while (mStep < kOrderTurns.size() && inCount >= kOrderTurns[mStep]) Give(mStep++);
  }

  /// The living sample walkers of a player, by increasing id.
  static std::vector<uint32_t> WalkersOf(uint32_t inPlayer) {
    std::vector<uint32_t> theIDs;
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
    for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kUnitClass && theUnit->mHitPoints > 0) {
        theIDs.push_back(theUnit->mUnitID);
      }
    }
    std::sort(theIDs.begin(), theIDs.end());
    return theIDs;
  }

 private:
  static constexpr std::array<size_t, 6> kOrderTurns = {36, 42, 50, 58, 66, 74};

  static void Send(KDMessage* inMessage) {
    gCommunications->SendLocalInput(inMessage, kNEAddressAll);
    inMessage->Dereference();
  }
  void Give(size_t inStep) {
    uint32_t theOwn = 0;
    std::vector<uint32_t> theMine, theTheirs;
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
      if (theLocal == nullptr) return;
      theOwn = theLocal->mNumber;
      theMine = WalkersOf(theOwn);
      theTheirs = WalkersOf(3 - theOwn);
    }
    const auto theOther = static_cast<uint8_t>(3 - theOwn);
    const float theRow = static_cast<float>(4 * theOwn);
    switch (inStep) {
      case 0: Send(new KDMSelectTheseUnits(theMine)); break;
      case 1: Send(new KDMPathTo(14.0f, theRow + 1.0f, true, true, 0.0f, true, false, false, false)); break;
      case 2: Send(new KDMChangeFormation(2)); break;
      case 3: Send(new KDMAttackUnits(theTheirs, false)); break;
      case 4: {
        Send(new KDMPayTribute({kTribute, 0, 0, 0, 0}, theOther, false));
        auto* theChat = new KDMInGameChat(0, 0, -1, false);
        theChat->mText = UWideString("well met");
        Send(theChat);
        break;
      }
      case 5: {
        // The selection change is numbered first but sent after the
        // tribute that already carries its number.
        KDSelectionState& theState = gCommunications->mSelection;
        {
          TSCriticalSectionGuard theGuard(theState.mFastSelectionLock);
          ++theState.mLocalSelectionNumber;
        }
        Send(new KDMPayTribute({kOvertakingTribute, 0, 0, 0, 0}, theOther, false));
        {
          TSCriticalSectionGuard theGuard(theState.mFastSelectionLock);
          --theState.mLocalSelectionNumber;
        }
        if (!theMine.empty()) Send(new KDMSelectUnit(theMine.front()));
        break;
      }
      default: break;
    }
  }
  size_t mStep = 0;
};

/// How many of the player's walkers hold an attack on a unit among their
/// orders.
int64_t CountAttackers(uint32_t inPlayer) {
  int64_t theCount = 0;
  for (const uint32_t theID : KDOrdersDriver::WalkersOf(inPlayer)) {
    const auto* theUnit = static_cast<const KDUnit*>(gWorld.FindUnit(theID));
    KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    const KDGoalQueueContainer* const theGoals = theComplex != nullptr ? theComplex->GetGoalList(0) : nullptr;
    bool theAttacks = false;
    for (size_t i = 0; theGoals != nullptr && i < theGoals->GetCount(); ++i) {
      theAttacks = theAttacks || theGoals->GetAt(i)->mGoalType == kkdugtAttackUnit;
    }
    if (theAttacks) ++theCount;
  }
  return theCount;
}

/// The orders game's end state of each player, alike on every machine.
void WriteOrdersResults(std::ofstream& ioResult) {
  for (uint32_t p = 1; p <= 2; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    const std::string theSuffix = std::to_string(p);
    ioResult << std::make_pair(("tribute" + theSuffix).c_str(),
                               int64_t{thePlayer->mStatistics.GetStat(kkdStatTributeReceived)});
    ioResult << std::make_pair(("selected" + theSuffix).c_str(),
                               static_cast<int64_t>(thePlayer->mSelection->GetMemberCount()));
    ioResult << std::make_pair(("walkers" + theSuffix).c_str(),
                               static_cast<int64_t>(KDOrdersDriver::WalkersOf(p).size()));
    ioResult << std::make_pair(("attackers" + theSuffix).c_str(), CountAttackers(p));
  }
}

/// A machine of the orders game: its own orders, and whether the other
/// player's chat line was shown here.
KDPeerPlay OrdersPlay(KDOrdersDriver& ioDriver, bool& outChatShown) {
  KDPeerPlay thePlay;
  thePlay.mTurns = kOrdersTurns;
  // The most walkers of each player seen attacking at once: the turn an
  // order reaches the stream depends on how far the machine lags behind it,
  // so by the last turn the fight may be over and the attacks done.
  auto theMostAttackers = std::make_shared<std::array<int64_t, 2>>();
  thePlay.mEach = [&ioDriver, &outChatShown, theMostAttackers](size_t inCount) {
    ioDriver(inCount);
    for (KDInterfacePost& thePost : gCommunications->TakeInterfacePosts()) {
      outChatShown = outChatShown || (thePost.mID == kkdipGameMessage && thePost.mText == UWideString("well met"));
    }
    TSReadLockGuard theGuard(*gWorld.GetLock());
    for (uint32_t p = 1; p <= 2; ++p) {
      (*theMostAttackers)[p - 1] = std::max((*theMostAttackers)[p - 1], CountAttackers(p));
    }
  };
  thePlay.mResults = [&outChatShown, theMostAttackers](std::ofstream& ioResult) {
    WriteOrdersResults(ioResult);
    ioResult << std::make_pair("chatShown", int64_t{outChatShown});
    ioResult << std::make_pair("attacked1", (*theMostAttackers)[0]);
    ioResult << std::make_pair("attacked2", (*theMostAttackers)[1]);
  };
  return thePlay;
}

// ------------------------------------------------------ the economy game

constexpr uint8_t kEconomyPlaceID = 0xD1;  ///< an id the game leaves free
constexpr uint32_t kEconomyTurns = 600;
constexpr int32_t kCitizenClass = 1040;      ///< raises the storehouse and lays the stone wall
constexpr int32_t kStorehouseClass = 1120;
constexpr int32_t kOakClass = 1121;
constexpr int32_t kHutClass = 1986;          ///< citizens shelter inside (room for three)
constexpr int32_t kLandTransportClass = 1987;  ///< the supply wagon: four aboard
constexpr int32_t kPassengerClass = 1915;    ///< a soldier of passenger size 1
constexpr int32_t kAirportClass = 10;        ///< takes rally points and air missions
constexpr int32_t kPlaneClass = 1903;
constexpr int32_t kHeroClass = 1962;
constexpr int32_t kSiteClass = 12;
constexpr int32_t kWallClass = 1934;
constexpr uint32_t kStorehouseTechnology = 1004;
constexpr uint32_t kWallTechnology = 1007;
constexpr uint32_t kAuraTechnology = 1022;   ///< the hero's morale aura: 50 mana
constexpr float kStorehouseX = 12.0f, kStorehouseY = 16.0f;
constexpr float kWallY = 34.0f;
constexpr int32_t kUnloadColumn = 36, kUnloadRow = 36;

/// Places the economy player's units, as a scenario would: citizens beside
/// a storehouse and two oaks, a shelter hut, a supply wagon with two
/// soldiers, an airport building with its airplane, a hero, the soldier it
/// will give away and a building site still to be raised.
class KDPlaceEconomyMessage : public KDMessage {
 public:
  KDPlaceEconomyMessage() : KDMessage(kEconomyPlaceID, false) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(mSource);
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    if (thePlayer == nullptr || theNature == nullptr) return;
    const auto Make = [](int32_t inClass, KDPlayer* inOwner, float inX, float inY) -> KDComplexUnit* {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      KDUnit* const theUnit = theClass != nullptr ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f) : nullptr;
      if (theUnit == nullptr) return nullptr;
      KDComplexUnit* const theComplex = theUnit->mComplexUnit;
      theUnit->Dereference();
      return theComplex;
    };
    for (int32_t i = 0; i < 6; ++i) Make(kCitizenClass, thePlayer, 10.0f + 2.0f * static_cast<float>(i), 20.0f);
    Make(kStorehouseClass, thePlayer, 10.0f, 25.0f);
    for (int32_t i = 0; i < 2; ++i) Make(kOakClass, theNature, 20.0f + static_cast<float>(i), 25.0f);
    Make(kHutClass, thePlayer, 28.0f, 21.0f);
    Make(kLandTransportClass, thePlayer, 30.0f, 30.0f);
    for (int32_t i = 0; i < 2; ++i) Make(kPassengerClass, thePlayer, 32.0f, 29.0f + static_cast<float>(i));
    Make(kAirportClass, thePlayer, 38.0f, 20.0f);
    Make(kPlaneClass, thePlayer, 40.0f, 26.0f);
    Make(kHeroClass, thePlayer, 24.0f, 40.0f);
    Make(kUnitClass, thePlayer, 8.0f, 40.0f);
    if (KDComplexUnit* const theSite = Make(kSiteClass, thePlayer, 18.0f, 42.0f)) {
      theSite->SetConstructionComplete(false, false, false);
      theSite->mHitPoints = 1;
    }
  }
};

NEMessage* MakePlaceEconomyMessage(const uint8_t* inMemory, uint32_t inSize) {
  auto* theMessage = new KDPlaceEconomyMessage;
  if (theMessage->ImportMessage(inMemory, inSize)) return theMessage;
  theMessage->Dereference();
  return nullptr;
}

/// The economy player's placed units, found alike on every machine by
/// class (ids by increasing number) once they stand.
struct KDEconomyUnits {
  uint32_t mPlayer = 0;
  std::vector<uint32_t> mCitizens, mPassengers, mOaks;
  uint32_t mStorehouse = 0, mHut = 0, mTransport = 0, mAirport = 0, mPlane = 0, mHero = 0, mGift = 0, mSite = 0;

  bool Found() const { return mPlayer != 0; }
  /// Looks for the hut's owner and its units (under the world's read lock).
  void Find() {
    for (uint32_t p = 1; p <= 2 && mPlayer == 0; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      std::vector<std::pair<int32_t, uint32_t>> theUnits;
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mUnitClass != nullptr) theUnits.emplace_back(theUnit->mUnitClass->mClassID, theUnit->mUnitID);
      }
      std::sort(theUnits.begin(), theUnits.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
      KDEconomyUnits theFound;
      for (const auto& [theClass, theID] : theUnits) {
        if (theClass == kCitizenClass) theFound.mCitizens.push_back(theID);
        if (theClass == kPassengerClass) theFound.mPassengers.push_back(theID);
        if (theClass == kStorehouseClass && theFound.mStorehouse == 0) theFound.mStorehouse = theID;
        if (theClass == kHutClass) theFound.mHut = theID;
        if (theClass == kLandTransportClass) theFound.mTransport = theID;
        if (theClass == kAirportClass) theFound.mAirport = theID;
        if (theClass == kPlaneClass) theFound.mPlane = theID;
        if (theClass == kHeroClass) theFound.mHero = theID;
        if (theClass == kUnitClass && theFound.mGift == 0 && theID > theFound.mHero && theFound.mHero != 0) theFound.mGift = theID;
        if (theClass == kSiteClass) theFound.mSite = theID;
      }
      if (theFound.mHut == 0 || theFound.mCitizens.size() != 6 || theFound.mPassengers.size() != 2 || theFound.mSite == 0) continue;
      const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
      for (RTSUnit* u = theNature != nullptr ? theNature->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kOakClass) theFound.mOaks.push_back(theUnit->mUnitID);
      }
      std::sort(theFound.mOaks.begin(), theFound.mOaks.end());
      theFound.mPlayer = p;
      *this = theFound;
    }
  }
};

KDComplexUnit* EconomyUnit(uint32_t inID) {
  auto* theUnit = dynamic_cast<KDUnit*>(gWorld.FindUnit(inID));
  return theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
}

/// What a machine sees of the economy player's orders, turn by turn: the
/// most each effect reached, and the state at the end.
struct KDEconomyWatch {
  KDEconomyUnits mUnits;
  int64_t mMostGathered = 0;       ///< wood the gatherer carried at once
  int64_t mMostRaised = 0;         ///< hit points of the new storehouse's site
  int64_t mMostWallPieces = 0;
  int64_t mMostSheltered = 0;      ///< population the hut took in (a citizen takes no room)
  int64_t mMostCargo = 0;          ///< soldiers aboard the transport
  int64_t mMostMissionQueues = 0;  ///< airport queues 1 to 3 holding a mission
  int64_t mMostPlaneGoals = 0;

  void Observe() {
    if (!mUnits.Found()) mUnits.Find();
    if (!mUnits.Found()) return;
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(mUnits.mPlayer);
    if (KDComplexUnit* const theGatherer = EconomyUnit(mUnits.mCitizens[3])) {
      mMostGathered = std::max<int64_t>(mMostGathered, theGatherer->mCarriedAmount);
    }
    int64_t theWall = 0;
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr || theUnit->mComplexUnit == nullptr) continue;
      const int32_t theClass = theUnit->mUnitClass->mClassID;
      if (theClass == kWallClass) ++theWall;
      if (theClass == kStorehouseClass && theUnit->mUnitID != mUnits.mStorehouse) {
        mMostRaised = std::max<int64_t>(mMostRaised, static_cast<int64_t>(theUnit->mComplexUnit->mHitPoints));
      }
    }
    mMostWallPieces = std::max(mMostWallPieces, theWall);
    if (KDComplexUnit* const theHut = EconomyUnit(mUnits.mHut)) {
      mMostSheltered = std::max<int64_t>(mMostSheltered, theHut->mCarriedResourceType);
    }
    if (KDComplexUnit* const theTransport = EconomyUnit(mUnits.mTransport)) {
      mMostCargo = std::max<int64_t>(mMostCargo, theTransport->GetCargoCount());
    }
    if (KDComplexUnit* const theAirport = EconomyUnit(mUnits.mAirport)) {
      int64_t theFilled = 0;
      for (uint32_t q = 1; q <= 3; ++q) theFilled += theAirport->GetGoalList(q)->GetCount() > 0 ? 1 : 0;
      mMostMissionQueues = std::max(mMostMissionQueues, theFilled);
    }
    if (KDComplexUnit* const thePlane = EconomyUnit(mUnits.mPlane)) {
      mMostPlaneGoals = std::max<int64_t>(
          mMostPlaneGoals, static_cast<int64_t>(thePlane->GetGoalList(0)->GetCount() + thePlane->GetGoalList(1)->GetCount()));
    }
  }

  void WriteResults(std::ofstream& ioResult) {
    Observe();
    ioResult << std::make_pair("economyPlayer", int64_t{mUnits.mPlayer});
    if (!mUnits.Found()) return;
    ioResult << std::make_pair("gathered", mMostGathered) << std::make_pair("raised", mMostRaised)
             << std::make_pair("wallPieces", mMostWallPieces) << std::make_pair("sheltered", mMostSheltered)
             << std::make_pair("mostCargo", mMostCargo) << std::make_pair("missionQueues", mMostMissionQueues)
             << std::make_pair("planeGoals", mMostPlaneGoals);
    const KDComplexUnit* const theTransport = EconomyUnit(mUnits.mTransport);
    ioResult << std::make_pair("cargoAtEnd", int64_t{theTransport != nullptr ? theTransport->GetCargoCount() : -1});
    // The unloaded soldiers stand on the map again, near the point.
    int64_t theNear = 0;
    for (const uint32_t theID : mUnits.mPassengers) {
      const KDComplexUnit* const theSoldier = EconomyUnit(theID);
      if (theSoldier == nullptr || !theSoldier->IsPlacedOnMap()) continue;
      const int32_t dx = theSoldier->mTileX - kUnloadColumn, dy = theSoldier->mTileY - kUnloadRow;
      if (dx * dx + dy * dy <= 36) ++theNear;
    }
    ioResult << std::make_pair("unloadedNearPoint", theNear);
    KDComplexUnit* const theAirport = EconomyUnit(mUnits.mAirport);
    ioResult << std::make_pair("rallyGoals", int64_t{theAirport != nullptr ? static_cast<int64_t>(
                                                                                  theAirport->GetGoalList(1)->GetCount() +
                                                                                  theAirport->GetGoalList(2)->GetCount())
                                                                            : -1});
    const KDComplexUnit* const theHero = EconomyUnit(mUnits.mHero);
    ioResult << std::make_pair("heroMana", int64_t{theHero != nullptr ? theHero->mSpecialEnergy : -1});
    // The given soldier is the host's player's (it goes on to fight its
    // old side), the only soldier of its class either side holds.
    for (uint32_t p = 1; p <= 2; ++p) {
      int64_t theSoldiers = 0;
      const KDPlayer* const theOwner = gWorld.GetKDPlayer(p);
      for (RTSUnit* u = theOwner != nullptr ? theOwner->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kUnitClass && theUnit->mHitPoints > 0) {
          ++theSoldiers;
        }
      }
      ioResult << std::make_pair(("giftSoldiers" + std::to_string(p)).c_str(), theSoldiers);
    }
    // The sheltered citizens left the map.
    int64_t theInside = 0;
    for (size_t i = 4; i < 6; ++i) {
      const KDComplexUnit* const theCitizen = EconomyUnit(mUnits.mCitizens[i]);
      if (theCitizen == nullptr || !theCitizen->IsPlacedOnMap()) ++theInside;
    }
    ioResult << std::make_pair("citizensInside", theInside);
    const KDComplexUnit* const theSite = EconomyUnit(mUnits.mSite);
    ioResult << std::make_pair("siteGone", int64_t{theSite == nullptr || theSite->mHitPoints <= 0});
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(mUnits.mPlayer);
    for (int32_t r = 0; r < 5; ++r) {
      ioResult << std::make_pair(("resource" + std::to_string(r)).c_str(), int64_t{thePlayer->GetResourceAmount(r)});
    }
  }
};

/// The joiner's orders to its own economy, each sent as its interface
/// sends it, by turn count: place the units, then build a storehouse, lay
/// a wall, gather wood, shelter citizens in the hut, board the transport,
/// give the airport its missions and scramble the airplane, cast the hero's
/// aura, give a soldier to the host's player, delete the site, set the
/// airport's rally point, and last drive the transport off and unload it.
class KDEconomyDriver {
 public:
  explicit KDEconomyDriver(KDEconomyWatch& ioWatch) : mWatch(ioWatch) {}
  void operator()(size_t inCount) {
    while (mStep < kTurns.size() && inCount >= kTurns[mStep]) {
      if (mStep > 0 && !mWatch.mUnits.Found()) return;
      Give(mStep++);
    }
  }

 private:
  static constexpr std::array<size_t, 12> kTurns = {36, 48, 52, 56, 60, 64, 70, 76, 82, 88, 94, 300};

  static void Send(KDMessage* inMessage) {
    gCommunications->SendLocalInput(inMessage, kNEAddressAll);
    inMessage->Dereference();
  }
  void Give(size_t inStep) {
    const KDEconomyUnits& u = mWatch.mUnits;
    uint32_t theOwn = 0;
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
      if (theLocal == nullptr) return;
      theOwn = theLocal->mNumber;
    }
    switch (inStep) {
      case 0: Send(new KDPlaceEconomyMessage); break;
      case 1:
        Send(new KDMSelectTheseUnits({u.mCitizens[0], u.mCitizens[1]}));
        Send(new KDMBuildUnit(kStorehouseX, kStorehouseY, kStorehouseTechnology, false, 0.0f));
        break;
      case 2:
        Send(new KDMSelectTheseUnits({u.mCitizens[2]}));
        Send(new KDMBuildWall(12.0f, kWallY, 15.0f, kWallY, kWallTechnology, theOwn));
        break;
      case 3:
        Send(new KDMSelectTheseUnits({u.mCitizens[3]}));
        Send(new KDMGatherResource(u.mOaks.back(), false));
        break;
      case 4:
        Send(new KDMSelectTheseUnits({u.mCitizens[4], u.mCitizens[5]}));
        Send(new KDMLoadGarrison(u.mHut, 0, false));
        break;
      case 5:
        Send(new KDMSelectTheseUnits(u.mPassengers));
        Send(new KDMLoadTransport(u.mTransport, 0xFFFFFFFFu, false));
        break;
      case 6:
        Send(new KDMSelectTheseUnits({u.mAirport}));
        Send(new KDMSetAirportCommand(30.0f, 40.0f, 15, 0xFFFFFFFFu, false));
        break;
      case 7: Send(new KDMScrambleAircraft(8, 20, u.mPlane)); break;
      case 8:
        Send(new KDMSelectTheseUnits({u.mHero}));
        Send(new KDMCastCalamity(0, u.mHero, {24.0f, 40.0f, 0.0f}, kAuraTechnology));
        break;
      case 9:
        Send(new KDMSelectTheseUnits({u.mGift}));
        Send(new KDMTributeUnit(3 - theOwn));
        Send(new KDMSelectTheseUnits({u.mSite}));
        Send(new KDMKillUnit(false));
        break;
      case 10:
        Send(new KDMSelectTheseUnits({u.mAirport}));
        Send(new KDMSetRallyGoal(u.mAirport, 36.0f, 14.0f, 0xFFFFFFFFu, false));
        break;
      case 11:
        Send(new KDMSelectTheseUnits({u.mTransport}));
        Send(new KDMUnloadTransport(0, kUnloadColumn, kUnloadRow));
        break;
      default: break;
    }
  }
  KDEconomyWatch& mWatch;
  size_t mStep = 0;
};

/// A machine of the economy game: the joiner gives the orders; both
/// machines watch the economy player's units every turn.
KDPeerPlay EconomyPlay(KDEconomyWatch& ioWatch, KDEconomyDriver* inDriver) {
  KDPeerPlay thePlay;
  thePlay.mTurns = kEconomyTurns;
  // No walkers: the players' walkers fight beside their first units and
  // the winners go on to hunt the economy's units.
  thePlay.mPlaceAt.clear();
  thePlay.mEach = [&ioWatch, inDriver](size_t inCount) {
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      ioWatch.Observe();
    }
    if (inDriver != nullptr) (*inDriver)(inCount);
  };
  thePlay.mResults = [&ioWatch](std::ofstream& ioResult) { ioWatch.WriteResults(ioResult); };
  return thePlay;
}

/// A joining machine whose host is killed: told so, it carries the game on
/// as its host, as its interface does, and plays on alone.
void PlaySurvivor(const fs::path& inDirectory) {
  KDPeer thePeer(inDirectory);
  KDClient* const theClient = KDJoinNetworkGame("127.0.0.1", static_cast<uint16_t>(std::stoi(Env("ORVANE_PEER_PORT"))),
                                                UWideString(Env("ORVANE_PEER_NAME")), kPassword,
                                                (inDirectory / "run").string());
  if (theClient == nullptr) return;
  if (!KDWaitFor([&] { return theClient->GetAdmittedSlot() != 255; })) return;
  std::ofstream(inDirectory / "status") << "admitted " << int{theClient->GetAdmittedSlot()};
  if (!thePeer.Load()) return;
  const bool theMultiplayerBefore = gCommunications->mGameRunning;
  KDServer* theHost = nullptr;
  size_t theTakenAt = 0;
  thePeer.Play([&] {
    if (theHost == nullptr && thePeer.Saw(kkdipServerMigration, 1)) {
      {
        TSWriteLockGuard theGuard(*gWorld.GetLock());
        theHost = KDTakeOverAsHost();
        // The recorder goes over to the new host with the machine's object:
        // the sums go on being counted to the last turn.
      }
      if (theHost == nullptr) return true;
      theTakenAt = KDPeer::Sums();
    }
    return KDPeer::Sums() >= kTurns;
  });
  thePeer.WriteSums("sums", KDPeer::TakeSums());
  std::ofstream theResult(inDirectory / "result");
  theResult << std::make_pair("tookOver", int64_t{theHost != nullptr});
  theResult << std::make_pair("takenAt", static_cast<int64_t>(theTakenAt));
  theResult << std::make_pair("multiplayerBefore", int64_t{theMultiplayerBefore});
  theResult << std::make_pair("multiplayerAfter", int64_t{gCommunications->mGameRunning});
  theResult << std::make_pair("isServer", int64_t{gCommunications != nullptr && gCommunications->IsServer()});
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    const KDPlayer* const theLocal = gWorld.GetLocalPlayer();
    const KDPlayer* const theOldHost = gWorld.GetKDPlayer(1);
    theResult << std::make_pair("localID", int64_t{theLocal != nullptr ? theLocal->mCommID : -1});
    theResult << std::make_pair("oldHostID", int64_t{theOldHost != nullptr ? theOldHost->mCommID : -1});
    theResult << std::make_pair("oldHostLeft", int64_t{theOldHost != nullptr ? theOldHost->mHasLeft : -1});
  }
  theResult << std::make_pair("migrating", int64_t{gCommunications != nullptr && gCommunications->IsMigrating()});
  KDEndNetworkGame();
}

/// Whether every other joiner of the game (a folder beside inDirectory with
/// a status, other than the host's) has played its turns.
bool OtherJoinersPlayed(const fs::path& inDirectory) {
  for (const fs::directory_entry& theEntry : fs::directory_iterator(inDirectory.parent_path())) {
    const fs::path& theFolder = theEntry.path();
    if (theFolder == inDirectory || theFolder.filename() == "host" || !fs::exists(theFolder / "status")) continue;
    std::ifstream theFile(theFolder / "progress");
    size_t theCount = 0;
    theFile >> theCount;
    if (theCount < kTurns) return false;
  }
  return true;
}

/// A joining machine of a three-machine game whose host is killed: it does
/// what its interface does when told the host is lost (the migration
/// action), so that the first joiner becomes the host and the second
/// reconnects to it, and plays on, placing units in the new stream too
/// once the game restarted.
void PlayMigrator(const fs::path& inDirectory) {
  KDPeer thePeer(inDirectory);
  // Online, this machine first joins the host's room, meeting the host at
  // the rendezvous on its cookie, as the room screens do.
  const bool theOnline = GoOnline(Env("ORVANE_PEER_NAME"));
  if (theOnline) {
    {
      KDGameSpyLockGuard theGuard;
      gGameSpy->StartListingGames();
      if (!gGameSpy->JoinGameRoom(0)) return;
    }
    if (!KDWaitFor([] {
          KDGameSpyLockGuard theGuard;
          return !gGameSpy->IsWaitingForRendezvous();
        })) {
      return;
    }
    KDGameSpyLockGuard theGuard;
    if (!gGameSpy->IsInGameRoom()) return;
  }
  KDClient* const theClient = KDJoinNetworkGame("127.0.0.1", static_cast<uint16_t>(std::stoi(Env("ORVANE_PEER_PORT"))),
                                                UWideString(Env("ORVANE_PEER_NAME")), kPassword,
                                                (inDirectory / "run").string());
  if (theClient == nullptr) return;
  if (!KDWaitFor([&] { return theClient->GetAdmittedSlot() != 255; })) return;
  std::ofstream(inDirectory / "status") << "admitted " << int{theClient->GetAdmittedSlot()};
  if (!thePeer.Load()) return;
  const uint8_t theOwnID = theClient->GetOwnPlayerID();
  bool theMigrated = false;
  size_t theMigratedAt = 0;
  size_t theRestartedAt = 0;
  int32_t theLatePlaced = 0;
  uint32_t theMetPort = 0;
  bool theWaiting = false;
  std::chrono::steady_clock::time_point theWaitFrom;
  // Who is who, read when this machine has played its turns: a joiner that
  // leaves while the new host waits for it would read as gone after that.
  std::array<int64_t, 4> theIDs{};
  bool theIDsRead = false;
  const auto theReadIDs = [&] {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    for (uint32_t p = 1; p <= 3; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      theIDs[p] = thePlayer != nullptr ? thePlayer->mCommID : -1;
    }
    theIDsRead = true;
  };
  thePeer.Play(
      [&] {
        std::string theMetAddress;
        if (theMigrated && PeerScreens().TakeMeeting(theMetAddress, theMetPort)) {
          KDAReconnectToNewHost theReconnection(theMetAddress, theMetPort);
          TSWriteLockGuard theGuard(*gWorld.GetLock());
          theReconnection.Perform();
        }
        // Once the game restarted under the new host, three placements more.
        if (theMigrated && !gCommunications->IsMigrating()) {
          if (theRestartedAt == 0) theRestartedAt = KDPeer::Sums();
          if (theLatePlaced < 3 && KDPeer::Sums() >= theRestartedAt + 5 * static_cast<size_t>(theLatePlaced + 1)) {
            auto* thePlace = new KDPlaceMessage(3 + theLatePlaced++);
            gCommunications->SendLocalInput(thePlace, kNEAddressAll);
            thePlace->Dereference();
          }
        }
        if (!theMigrated && thePeer.Saw(kkdipServerMigration, 1)) {
          theMigrated = true;
          theMigratedAt = KDPeer::Sums();
          KDAServerMigration theMigration(true);
          {
            // The recorder goes over with the machine's object, under the lock.
            TSWriteLockGuard theGuard(*gWorld.GetLock());
            theMigration.Perform();
          }
        }
        // The client goes when this machine becomes the host.
        if ((gCommunications == theClient && theClient->mEnded) ||
            thePeer.Saw(kkdipConnectionLost, static_cast<int32_t>(kkdsConnectionLost))) {
          return true;
        }
        if (KDPeer::Sums() < kTurns) return false;
        if (!theIDsRead) theReadIDs();
        // The new host plays on until the other joiners have their turns
        // too (a minute at most): had it left at once, a joiner a turn
        // behind would wait for turns that never come.
        if (gCommunications == nullptr || !gCommunications->IsServer()) return true;
        if (!theWaiting) {
          theWaiting = true;
          theWaitFrom = std::chrono::steady_clock::now();
        }
        return OtherJoinersPlayed(inDirectory) || std::chrono::steady_clock::now() - theWaitFrom > std::chrono::seconds(60);
      },
      nullptr);
  thePeer.WriteSums("sums", KDPeer::TakeSums());
  std::ofstream theResult(inDirectory / "result");
  theResult << std::make_pair("migrated", int64_t{theMigrated});
  theResult << std::make_pair("migratedAt", static_cast<int64_t>(theMigratedAt));
  theResult << std::make_pair("restartedAt", static_cast<int64_t>(theRestartedAt));
  theResult << std::make_pair("ownID", int64_t{theOwnID});
  theResult << std::make_pair("isServer", int64_t{gCommunications != nullptr && gCommunications->IsServer()});
  theResult << std::make_pair("toldOutOfSync", int64_t{thePeer.Saw(kkdipMessageBox, 31710)});
  theResult << std::make_pair("lost", int64_t{thePeer.Saw(kkdipConnectionLost, static_cast<int32_t>(kkdsConnectionLost))});
  theResult << std::make_pair("migrating", int64_t{gCommunications != nullptr && gCommunications->IsMigrating()});
  theResult << std::make_pair("metPort", int64_t{theMetPort});
  if (theOnline) {
    KDGameSpyLockGuard theGuard;
    theResult << std::make_pair("roomHost", int64_t{gGameSpy->IsHosting()});
    theResult << std::make_pair("inRoom", int64_t{gGameSpy->IsInGameRoom()});
  }
  if (!theIDsRead) theReadIDs();
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    for (uint32_t p = 1; p <= 3; ++p) {
      const std::string theKey = "id" + std::to_string(p);
      theResult << std::make_pair(theKey.c_str(), theIDs[p]);
      const std::string thePlaced = "placed" + std::to_string(p);
      theResult << std::make_pair(thePlaced.c_str(), KDPlaceMessage::sPlaced[p]);
    }
    const KDPlayer* const theOldHost = gWorld.GetKDPlayer(1);
    theResult << std::make_pair("oldHostLeft", int64_t{theOldHost != nullptr ? theOldHost->mHasLeft : -1});
  }
  theResult.close();
  KDEndNetworkGame();
  GoOffline();
}

class KDNetworkPeer : public KDEntryGameTest {
 protected:
  KDNetworkPeer() : KDEntryGameTest("kdnetpeer-" + Env("ORVANE_PEER_NAME")) {}
};

/// One machine of the game below; run only by it, as a process of its own.
TEST_F(KDNetworkPeer, Run) {
  const std::string theRole = Env("ORVANE_PEER_ROLE");
  if (theRole.empty()) GTEST_SKIP() << "run as a machine of KDNetworkGameTest";
  const fs::path theDirectory = Env("ORVANE_PEER_DIR");
  ASSERT_TRUE(KDCopySampleGame(theDirectory / "run"));
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&] {
    NEMessage::sConstructors[kPlaceID] = &MakePlaceMessage;
    if (theRole == "host") PlayHost(theDirectory);
    if (theRole == "joiner") PlayJoiner(theDirectory);
    KDOrdersDriver theDriver;
    bool theChatShown = false;
    if (theRole == "ordershost") PlayHost(theDirectory, OrdersPlay(theDriver, theChatShown));
    if (theRole == "ordersjoiner") PlayJoiner(theDirectory, OrdersPlay(theDriver, theChatShown));
    NEMessage::sConstructors[kEconomyPlaceID] = &MakePlaceEconomyMessage;
    KDEconomyWatch theWatch;
    KDEconomyDriver theEconomyDriver(theWatch);
    if (theRole == "economyhost") PlayHost(theDirectory, EconomyPlay(theWatch, nullptr));
    if (theRole == "economyjoiner") PlayJoiner(theDirectory, EconomyPlay(theWatch, &theEconomyDriver));
    if (theRole == "survivor") PlaySurvivor(theDirectory);
    if (theRole == "migrator") PlayMigrator(theDirectory);
  }));
  theOptions.mStartupDirectory = (theDirectory / "run").string();
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
}

// ----------------------------------------------------------------- the test

pid_t Spawn(const std::vector<std::string>& inEnvironment) {
  std::vector<std::string> theEnvironment(inEnvironment);
  for (char** e = environ; *e != nullptr; ++e) theEnvironment.emplace_back(*e);
  std::vector<char*> theEnv;
  for (std::string& theEntry : theEnvironment) theEnv.push_back(theEntry.data());
  theEnv.push_back(nullptr);
  std::string theProgram = fs::read_symlink("/proc/self/exe").string();
  std::string theFilter = "--gtest_filter=KDNetworkPeer.Run";
  char* theArguments[] = {theProgram.data(), theFilter.data(), nullptr};
  pid_t thePid = 0;
  if (posix_spawn(&thePid, theProgram.c_str(), nullptr, nullptr, theArguments, theEnv.data()) != 0) return -1;
  return thePid;
}

/// Kills a machine of the game. Killed, it cannot remove its own start-up
/// folder (named by its player name and process id), so it is removed here.
void KillPeer(pid_t inPid, const std::string& inName) {
  kill(inPid, SIGKILL);
  waitpid(inPid, nullptr, 0);
  std::error_code theError;
  fs::remove_all(fs::temp_directory_path() / ("kdnetpeer-" + inName + "-" + std::to_string(inPid)), theError);
}

/// Waits for a process to end (four minutes at most); its exit status or -1.
int Reap(pid_t inPid) {
  int theStatus = 0;
  const bool theEnded = KDWaitFor([&] { return waitpid(inPid, &theStatus, WNOHANG) == inPid; }) ||
                        KDWaitFor([&] { return waitpid(inPid, &theStatus, WNOHANG) == inPid; });
  if (!theEnded) {
    kill(inPid, SIGKILL);
    waitpid(inPid, &theStatus, 0);
    return -1;
  }
  return WIFEXITED(theStatus) ? WEXITSTATUS(theStatus) : -1;
}

std::vector<uint32_t> ReadSums(const fs::path& inPath) {
  std::vector<uint32_t> theSums;
  std::ifstream theFile(inPath);
  for (uint32_t theSum = 0; theFile >> theSum;) theSums.push_back(theSum);
  return theSums;
}

std::map<std::string, int64_t> ReadResult(const fs::path& inPath) {
  std::map<std::string, int64_t> theResult;
  std::ifstream theFile(inPath);
  std::string theKey;
  for (int64_t theValue = 0; theFile >> theKey >> theValue;) theResult[theKey] = theValue;
  return theResult;
}

size_t ReadProgress(const fs::path& inDirectory) {
  std::ifstream theFile(inDirectory / "progress");
  size_t theCount = 0;
  theFile >> theCount;
  return theCount;
}

/// A game of a host and one joiner, each a process of its own in its role,
/// played to its end: what each machine wrote.
struct KDTwoMachineRun {
  fs::path mRoot;
  std::map<std::string, int64_t> mHost, mJoiner;
  std::vector<uint32_t> mHostSums, mJoinerSums;
};

KDTwoMachineRun RunHostAndJoiner(const std::string& inName, const std::string& inRole) {
  KDTwoMachineRun theRun;
  theRun.mRoot = fs::temp_directory_path() / (inName + "-" + std::to_string(::getpid()));
  fs::remove_all(theRun.mRoot);
  for (const char* theName : {"host", "p1"}) fs::create_directories(theRun.mRoot / theName);
  const pid_t theHost = Spawn({"ORVANE_PEER_ROLE=" + inRole + "host", "ORVANE_PEER_NAME=P0", "ORVANE_PEER_PLAYERS=2",
                               "ORVANE_PEER_DIR=" + (theRun.mRoot / "host").string()});
  if (theHost <= 0) {
    ADD_FAILURE() << "the host did not start";
    return theRun;
  }
  if (KDWaitFor([&] { return fs::exists(theRun.mRoot / "host" / "port"); })) {
    uint16_t thePort = 0;
    std::ifstream(theRun.mRoot / "host" / "port") >> thePort;
    const pid_t theJoiner = Spawn({"ORVANE_PEER_ROLE=" + inRole + "joiner", "ORVANE_PEER_NAME=P1",
                                   "ORVANE_PEER_DIR=" + (theRun.mRoot / "p1").string(),
                                   "ORVANE_PEER_PORT=" + std::to_string(thePort), "ORVANE_PEER_FLIP=0"});
    EXPECT_GT(theJoiner, 0);
    if (theJoiner > 0) EXPECT_EQ(Reap(theJoiner), 0);
  } else {
    ADD_FAILURE() << "the host opened no port";
  }
  EXPECT_EQ(Reap(theHost), 0);
  theRun.mHost = ReadResult(theRun.mRoot / "host" / "result");
  theRun.mJoiner = ReadResult(theRun.mRoot / "p1" / "result");
  theRun.mHostSums = ReadSums(theRun.mRoot / "host" / "sums");
  theRun.mJoinerSums = ReadSums(theRun.mRoot / "p1" / "sums");
  return theRun;
}

/// Both machines loaded and checked the same checksum at every turn the
/// joiner played before the host's last.
void ExpectTurnsAlike(const KDTwoMachineRun& inRun, uint32_t inTurns) {
  ASSERT_EQ(inRun.mHost.count("loaded"), 1u);
  ASSERT_EQ(inRun.mHost.at("loaded"), 1);
  ASSERT_GE(inRun.mHostSums.size(), inTurns);
  ASSERT_GE(inRun.mJoinerSums.size(), inTurns - 1);
  for (size_t i = 0; i + 1 < inTurns; ++i) ASSERT_EQ(inRun.mJoinerSums[i], inRun.mHostSums[i]) << "turn " << i;
}

/// The host's recording plays back to its checksums.
void ExpectReplayAlike(const KDTwoMachineRun& inRun) {
  EXPECT_EQ(inRun.mHost.count("replayOpened") != 0 ? inRun.mHost.at("replayOpened") : 0, 1);
  const std::vector<uint32_t> theReplay = ReadSums(inRun.mRoot / "host" / "replay");
  ASSERT_GE(theReplay.size(), inRun.mHostSums.size());
  for (size_t i = 0; i < inRun.mHostSums.size(); ++i) ASSERT_EQ(theReplay[i], inRun.mHostSums[i]) << "turn " << i;
}

TEST(KDNetworkGameTest, AHostAndTwoJoinersPlayInLockStepThroughDropsAndAnOutOfSyncMachine) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  const fs::path theRoot = fs::temp_directory_path() / ("kdnetgame-" + std::to_string(::getpid()));
  fs::remove_all(theRoot);
  for (const char* theName : {"host", "p1", "p2"}) fs::create_directories(theRoot / theName);
  const pid_t theHost = Spawn({"ORVANE_PEER_ROLE=host", "ORVANE_PEER_NAME=P0", "ORVANE_PEER_DIR=" + (theRoot / "host").string()});
  ASSERT_GT(theHost, 0);
  ASSERT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / "host" / "port"); }));
  uint16_t thePort = 0;
  std::string theVersion;
  std::string theChecksum;
  std::ifstream(theRoot / "host" / "port") >> thePort >> theVersion >> theChecksum;

  // Refused: a wrong password, and a name in the game (case aside).
  NEMessage::RegisterKnownMessages();
  struct Refusal {
    const char* mName;
    const char* mPassword;
    uint8_t mCode;
  };
  for (const Refusal& r : {Refusal{"Stranger", "guess", 11}, Refusal{"p0", kPassword, 2}}) {
    KDTestJoiner theJoiner;
    ASSERT_TRUE(theJoiner.Join(thePort, r.mName, r.mPassword, theVersion, theChecksum)) << r.mName;
    EXPECT_EQ(theJoiner.Codes(), std::vector<uint8_t>{r.mCode}) << r.mName;
  }

  const auto theJoin = [&](const char* inName, const char* inFolder, const char* inFlip) {
    const pid_t thePid = Spawn({"ORVANE_PEER_ROLE=joiner", std::string("ORVANE_PEER_NAME=") + inName,
                                "ORVANE_PEER_DIR=" + (theRoot / inFolder).string(),
                                "ORVANE_PEER_PORT=" + std::to_string(thePort), std::string("ORVANE_PEER_FLIP=") + inFlip});
    EXPECT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / inFolder / "status"); })) << inName;
    return thePid;
  };
  const pid_t theFirst = theJoin("P1", "p1", "1");
  const pid_t theSecond = theJoin("P2", "p2", "0");
  ASSERT_GT(theFirst, 0);
  ASSERT_GT(theSecond, 0);
  ASSERT_TRUE(KDWaitFor([&] { return ReadProgress(theRoot / "p2") >= kKillAt; }));
  KillPeer(theSecond, "P2");
  EXPECT_EQ(Reap(theFirst), 0);
  EXPECT_EQ(Reap(theHost), 0);

  auto theHostResult = ReadResult(theRoot / "host" / "result");
  EXPECT_EQ(theHostResult.at("joined"), 1);
  EXPECT_EQ(theHostResult.at("loaded"), 1);
  const std::vector<uint32_t> theHostSums = ReadSums(theRoot / "host" / "sums");
  ASSERT_GE(theHostSums.size(), kTurns) << "play went on after the drops";
  const std::vector<uint32_t> theFirstSums = ReadSums(theRoot / "p1" / "sums");
  const std::vector<uint32_t> theSecondSums = ReadSums(theRoot / "p2" / "sums");
  const auto theFirstResult = ReadResult(theRoot / "p1" / "result");
  const size_t theFlippedAt = static_cast<size_t>(theFirstResult.at("flippedAt"));
  ASSERT_GE(theFlippedAt, kFlipAt);
  // Every turn each joiner checked before it left or flipped matches the host.
  ASSERT_GE(theFirstSums.size(), theFlippedAt);
  for (size_t i = 0; i < theFlippedAt - 1; ++i) ASSERT_EQ(theFirstSums[i], theHostSums[i]) << "turn " << i;
  ASSERT_GE(theSecondSums.size(), kKillAt - 1);
  for (size_t i = 0; i + 1 < theSecondSums.size(); ++i) ASSERT_EQ(theSecondSums[i], theHostSums[i]) << "turn " << i;
  // The inputs changed the world: the sums moved while units were placed.
  EXPECT_NE(theHostSums[5], theHostSums[40]);
  EXPECT_EQ(theHostResult.at("placed2"), 3) << "the first joiner's placements ran on the host";
  // The killed joiner and the flipped one were both dropped, the second
  // told so, and the host saved its report.
  EXPECT_EQ(theHostResult.at("dropped2"), 1);
  EXPECT_EQ(theHostResult.at("dropped3"), 1);
  EXPECT_GT(theHostResult.at("units3"), 0) << "the killed joiner's units stay in the game";
  EXPECT_EQ(theHostResult.at("sawOutOfSync"), 1);
  EXPECT_EQ(theFirstResult.at("toldOutOfSync"), 1);
  bool theReport = false;
  const fs::path theSaves = theRoot / "host" / "run" / "data" / "Saved Games";
  if (fs::exists(theSaves)) {
    for (const auto& theEntry : fs::directory_iterator(theSaves)) {
      const std::string theName = theEntry.path().filename().string();
      theReport = theReport || (theName.rfind("OOS ", 0) == 0 && theEntry.path().extension() == ".kds");
    }
  }
  EXPECT_TRUE(theReport) << "the out-of-sync report; the last save gave " << theHostResult["lastSave"];
  // The recording plays back to the host's checksums.
  EXPECT_EQ(theHostResult.at("replayOpened"), 1);
  EXPECT_EQ(theHostResult["replayEnded"], 1);
  const std::vector<uint32_t> theReplay = ReadSums(theRoot / "host" / "replay");
  ASSERT_GE(theReplay.size(), theHostSums.size());
  for (size_t i = 0; i < theHostSums.size(); ++i) ASSERT_EQ(theReplay[i], theHostSums[i]) << "turn " << i;
  fs::remove_all(theRoot);
}

TEST(KDNetworkGameTest, AHostAndAJoinerGiveTheirOwnUnitsOrdersAlikeAndTheRecordingReplaysThem) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  const KDTwoMachineRun theRun = RunHostAndJoiner("kdnetorders", "orders");
  ExpectTurnsAlike(theRun, kOrdersTurns);
  if (::testing::Test::HasFatalFailure()) return;
  const auto& theHostResult = theRun.mHost;
  const auto& theJoinerResult = theRun.mJoiner;
  // Both machines end with the same players: each paid the other its
  // tribute once, and the overtaking payment was dropped everywhere.
  for (const char* theKey :
       {"tribute1", "tribute2", "selected1", "selected2", "walkers1", "walkers2", "attackers1", "attackers2"}) {
    EXPECT_EQ(theJoinerResult.at(theKey), theHostResult.at(theKey)) << theKey;
  }
  // Each side's attack order reached its units on both machines.
  EXPECT_GT(theHostResult.at("attacked1"), 0);
  EXPECT_GT(theHostResult.at("attacked2"), 0);
  EXPECT_EQ(theHostResult.at("tribute1"), kTribute);
  EXPECT_EQ(theHostResult.at("tribute2"), kTribute);
  // Each one's chat line was shown to the other.
  EXPECT_EQ(theHostResult.at("chatShown"), 1);
  EXPECT_EQ(theJoinerResult.at("chatShown"), 1);
  // The orders moved the game: the sums changed between the selection and
  // the end of the attack.
  EXPECT_NE(theRun.mHostSums[35], theRun.mHostSums[70]);
  // The recording plays the orders back to the host's checksums.
  ExpectReplayAlike(theRun);
  fs::remove_all(theRun.mRoot);
}

TEST(KDNetworkGameTest, AJoinersEconomyTransportAndAbilityOrdersActAlikeOnBothMachines) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  const KDTwoMachineRun theRun = RunHostAndJoiner("kdneteconomy", "economy");
  ExpectTurnsAlike(theRun, kEconomyTurns);
  if (::testing::Test::HasFatalFailure()) return;
  const auto& theHostResult = theRun.mHost;
  const auto& theJoinerResult = theRun.mJoiner;
  // Both machines saw every order act alike.
  ASSERT_EQ(theHostResult.at("economyPlayer"), 2) << "the joiner's units were placed on the host";
  for (const auto& [theKey, theValue] : theHostResult) {
    if (theKey == "joined" || theKey == "loaded" || theKey.rfind("replay", 0) == 0 || theKey == "lastSave" ||
        theKey == "sawOutOfSync" || theKey.rfind("dropped", 0) == 0 || theKey.rfind("units", 0) == 0 ||
        theKey.rfind("placed", 0) == 0) {
      continue;
    }
    ASSERT_TRUE(theJoinerResult.count(theKey) != 0) << theKey;
    EXPECT_EQ(theJoinerResult.at(theKey), theValue) << theKey;
  }
  // And what they saw is what the orders do: the builders raise the new
  // storehouse's site above its first hit point and the wall is laid; the
  // gatherer carries wood; two citizens shelter in the hut, which takes in
  // their population; both soldiers board the wagon and leave it near the
  // unload point; the airport holds three missions and then its rally
  // goals, and the airplane flies out; the hero pays its aura's mana; the
  // soldier belongs to the host's player; the site is gone.
  EXPECT_GT(theHostResult.at("raised"), 1);
  EXPECT_GT(theHostResult.at("wallPieces"), 0);
  EXPECT_GT(theHostResult.at("gathered"), 0);
  EXPECT_EQ(theHostResult.at("citizensInside"), 2);
  EXPECT_EQ(theHostResult.at("sheltered"), 2);
  EXPECT_EQ(theHostResult.at("mostCargo"), 2);
  EXPECT_EQ(theHostResult.at("cargoAtEnd"), 0);
  EXPECT_EQ(theHostResult.at("unloadedNearPoint"), 2);
  EXPECT_EQ(theHostResult.at("missionQueues"), 3);
  EXPECT_GT(theHostResult.at("planeGoals"), 0);
  EXPECT_EQ(theHostResult.at("rallyGoals"), 2);
  EXPECT_EQ(theHostResult.at("heroMana"), 50);
  EXPECT_EQ(theHostResult.at("giftSoldiers1"), 1);
  EXPECT_EQ(theHostResult.at("giftSoldiers2"), 0);
  EXPECT_EQ(theHostResult.at("siteGone"), 1);
  // The recording plays the orders back to the host's checksums.
  ExpectReplayAlike(theRun);
  fs::remove_all(theRun.mRoot);
}

TEST(KDNetworkGameTest, AJoinerWhoseHostIsKilledCarriesTheGameOnAsItsHost) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  const fs::path theRoot = fs::temp_directory_path() / ("kdnetmigrate-" + std::to_string(::getpid()));
  fs::remove_all(theRoot);
  for (const char* theName : {"host", "p1"}) fs::create_directories(theRoot / theName);
  const pid_t theHost = Spawn({"ORVANE_PEER_ROLE=host", "ORVANE_PEER_NAME=P0", "ORVANE_PEER_PLAYERS=2",
                               "ORVANE_PEER_DIR=" + (theRoot / "host").string()});
  ASSERT_GT(theHost, 0);
  ASSERT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / "host" / "port"); }));
  uint16_t thePort = 0;
  std::ifstream(theRoot / "host" / "port") >> thePort;
  const pid_t theSurvivor = Spawn({"ORVANE_PEER_ROLE=survivor", "ORVANE_PEER_NAME=P1",
                                   "ORVANE_PEER_DIR=" + (theRoot / "p1").string(),
                                   "ORVANE_PEER_PORT=" + std::to_string(thePort)});
  ASSERT_GT(theSurvivor, 0);
  ASSERT_TRUE(KDWaitFor([&] { return ReadProgress(theRoot / "p1") >= kKillAt; }));
  KillPeer(theHost, "P0");
  EXPECT_EQ(Reap(theSurvivor), 0);

  const auto theResult = ReadResult(theRoot / "p1" / "result");
  ASSERT_EQ(theResult.count("tookOver"), 1u) << "the survivor ended early";
  EXPECT_EQ(theResult.at("tookOver"), 1);
  EXPECT_EQ(theResult.at("isServer"), 1);
  EXPECT_EQ(theResult.at("localID"), kNEAddressServer) << "this machine's player is the host's now";
  EXPECT_EQ(theResult.at("oldHostID"), RTSPlayer::kNoCommID);
  EXPECT_EQ(theResult.at("oldHostLeft"), 1);
  EXPECT_EQ(theResult.at("migrating"), 0) << "the restart message ran";
  EXPECT_EQ(theResult.at("multiplayerBefore"), 1);
  EXPECT_EQ(theResult.at("multiplayerAfter"), 0) << "a host left alone plays single play";
  // The game went on: every turn both machines ran from the old host's
  // bundles matches (the placements among them), and the survivor played
  // on to the end alone.
  const std::vector<uint32_t> theHostSums = ReadSums(theRoot / "host" / "sums");
  const std::vector<uint32_t> theSums = ReadSums(theRoot / "p1" / "sums");
  EXPECT_GE(theSums.size(), kTurns);
  const size_t theShared = std::min(static_cast<size_t>(theResult.at("takenAt")), theHostSums.size());
  ASSERT_GT(theShared, size_t{30}) << "the placements ran before the host was lost";
  for (size_t i = 0; i < theShared; ++i) ASSERT_EQ(theSums[i], theHostSums[i]) << "turn " << i;
  fs::remove_all(theRoot);
}

}  // namespace

namespace {

// The online service in-process: three accounts, and every join goes by the
// rendezvous.
struct KDMigrationService {
  KDMigrationService() {
    char theTemplate[] = "/tmp/kdnetservice-XXXXXX";
    if (mkdtemp(theTemplate) == nullptr) return;
    mFolder = theTemplate;
    fs::create_directories(mFolder / "pages");
    std::ofstream(mFolder / "channels.txt") << "1 Main\n";
    mService = std::make_unique<LBService>(mFolder.string());
    mServer = std::make_unique<LBServer>(*mService);
    if (!mService->Open() || !mServer->Listen("127.0.0.1:0")) return;
    mService->GetRooms().SetRefuseDirect(true);
    mThread = std::thread([this] { mServer->Run(); });
    for (const char* theName : {"P0", "P1", "P2"}) {
      OLClient theClient;
      uint32_t theId = 0;
      if (theClient.Connect(Address()) != kolsOK ||
          theClient.CreateAccount(std::string(theName) + "@example.org", "Orvane", theName, "pw", theId, 1, 8192) !=
              kolsOK) {
        return;
      }
    }
    mReady = true;
  }
  ~KDMigrationService() {
    if (mThread.joinable()) {
      mServer->Stop();
      mThread.join();
    }
    std::error_code theError;
    if (!mFolder.empty()) fs::remove_all(mFolder, theError);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(mServer->GetPort()); }
  std::vector<std::string> Environment() const {
    return {"ORVANE_PEER_SERVICE=" + Address(), "ORVANE_PEER_SERVICE_KEY=" + OLToHex(mService->GetPublicKey())};
  }

  fs::path mFolder;
  std::unique_ptr<LBService> mService;
  std::unique_ptr<LBServer> mServer;
  std::thread mThread;
  bool mReady = false;
};

/// Three machines; the host is killed after kKillAt turns. With inService,
/// the game is hosted in a room of the online service and joined there.
void RunThreeMachineMigration(const KDMigrationService* inService) {
  const fs::path theRoot = fs::temp_directory_path() / ("kdnetreconnect-" + std::to_string(::getpid()));
  fs::remove_all(theRoot);
  for (const char* theName : {"host", "p1", "p2"}) fs::create_directories(theRoot / theName);
  const std::vector<std::string> theOnline = inService != nullptr ? inService->Environment() : std::vector<std::string>{};
  const auto WithOnline = [&](std::vector<std::string> inEnvironment) {
    inEnvironment.insert(inEnvironment.end(), theOnline.begin(), theOnline.end());
    return inEnvironment;
  };
  const pid_t theHost = Spawn(WithOnline({"ORVANE_PEER_ROLE=host", "ORVANE_PEER_NAME=P0", "ORVANE_PEER_PLAYERS=3",
                                          "ORVANE_PEER_DIR=" + (theRoot / "host").string()}));
  ASSERT_GT(theHost, 0);
  ASSERT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / "host" / "port"); }));
  uint16_t thePort = 0;
  std::ifstream(theRoot / "host" / "port") >> thePort;
  const auto theJoin = [&](const char* inName, const char* inFolder) {
    const pid_t thePid = Spawn(WithOnline({"ORVANE_PEER_ROLE=migrator", std::string("ORVANE_PEER_NAME=") + inName,
                                           "ORVANE_PEER_DIR=" + (theRoot / inFolder).string(),
                                           "ORVANE_PEER_PORT=" + std::to_string(thePort)}));
    EXPECT_TRUE(KDWaitFor([&] { return fs::exists(theRoot / inFolder / "status"); })) << inName;
    return thePid;
  };
  const pid_t theFirst = theJoin("P1", "p1");
  const pid_t theSecond = theJoin("P2", "p2");
  ASSERT_GT(theFirst, 0);
  ASSERT_GT(theSecond, 0);
  ASSERT_TRUE(KDWaitFor([&] { return ReadProgress(theRoot / "p1") >= kKillAt; }));
  if (inService != nullptr) EXPECT_TRUE(fs::exists(theRoot / "host" / "room started"));
  KillPeer(theHost, "P0");
  EXPECT_EQ(Reap(theFirst), 0);
  EXPECT_EQ(Reap(theSecond), 0);

  const auto theNew = ReadResult(theRoot / "p1" / "result");
  const auto theOther = ReadResult(theRoot / "p2" / "result");
  ASSERT_EQ(theNew.count("migrated"), 1u) << "the first joiner ended early";
  ASSERT_EQ(theOther.count("migrated"), 1u) << "the second joiner ended early";
  if (inService != nullptr) {
    // The first joiner took the room over; the second met it at the
    // rendezvous, where the new host listens, and stayed in the room.
    EXPECT_EQ(theNew.at("roomHost"), 1);
    EXPECT_EQ(theOther.at("roomHost"), 0);
    EXPECT_EQ(theOther.at("inRoom"), 1);
    EXPECT_EQ(theOther.at("metPort"), thePort);
  } else {
    EXPECT_EQ(theOther.at("metPort"), 0);
  }
  EXPECT_EQ(theNew.at("migrated"), 1);
  EXPECT_EQ(theOther.at("migrated"), 1);
  EXPECT_EQ(theNew.at("isServer"), 1) << "the first joiner is the host";
  EXPECT_EQ(theOther.at("isServer"), 0);
  EXPECT_EQ(theOther.at("lost"), 0);
  for (const auto* theResult : {&theNew, &theOther}) {
    // Both machines agree on who is who: the old host gone, the first
    // joiner the host, the second under its own id.
    EXPECT_EQ(theResult->at("id1"), RTSPlayer::kNoCommID);
    EXPECT_EQ(theResult->at("oldHostLeft"), 1);
    EXPECT_EQ(theResult->at("id2"), kNEAddressServer);
    EXPECT_EQ(theResult->at("id3"), theOther.at("ownID"));
    EXPECT_EQ(theResult->at("toldOutOfSync"), 0);
    EXPECT_EQ(theResult->at("migrating"), 0) << "the restart message ran";
  }
  EXPECT_GT(theNew.at("restartedAt"), 0) << "the restart message ran on the new host";
  EXPECT_GT(theOther.at("restartedAt"), 0);
  // Every placement of both machines ran on both, those after the
  // migration included.
  EXPECT_EQ(theNew.at("placed2"), 6);
  EXPECT_EQ(theNew.at("placed3"), 6);
  EXPECT_EQ(theOther.at("placed2"), 6);
  EXPECT_EQ(theOther.at("placed3"), 6);
  // One game on both machines: every turn's checksum agrees, before and
  // after the host was lost.
  const std::vector<uint32_t> theNewSums = ReadSums(theRoot / "p1" / "sums");
  const std::vector<uint32_t> theOtherSums = ReadSums(theRoot / "p2" / "sums");
  ASSERT_GE(theNewSums.size(), kTurns);
  ASSERT_GE(theOtherSums.size(), kTurns);
  ASSERT_GT(static_cast<size_t>(theNew.at("migratedAt")), size_t{45});
  for (size_t i = 0; i < kTurns; ++i) ASSERT_EQ(theNewSums[i], theOtherSums[i]) << "turn " << i;
  EXPECT_NE(theNewSums[60], theNewSums[140]) << "the game moved after the migration";
  fs::remove_all(theRoot);
}

TEST(KDNetworkGameTest, TheFirstJoinerOfAThreeMachineGameBecomesTheHostAndTheSecondReconnectsToIt) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  RunThreeMachineMigration(nullptr);
}

TEST(KDNetworkGameTest, AGameOfTheOnlineServiceMovesToItsNewHostThroughTheRoom) {
  if (!fs::exists(fs::path(ORVANE_BINARY_DIR) / "game" / "data" / "db" / "dbobjects.dat")) {
    GTEST_SKIP() << "the sample data is not built";
  }
  const KDMigrationService theService;
  ASSERT_TRUE(theService.mReady);
  RunThreeMachineMigration(&theService);
}

}  // namespace
