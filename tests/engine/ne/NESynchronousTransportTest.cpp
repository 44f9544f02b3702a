// The host's and joiner's transport over loopback: the challenge and the
// stamped requesting slot, inputs relayed with their sender stamped, the
// turn stream after the start-game message, drops of lost and malformed
// connections, checksum comparison, waits for answers, files and records.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/ne/NEConnection.h"
#include "engine/ne/NEEngineMessages.h"
#include "engine/ne/NEFrame.h"
#include "engine/ne/NESynchronousClient.h"
#include "engine/ne/NESynchronousServer.h"

namespace fs = std::filesystem;

namespace {

/// Waits (a minute at most) until inDone holds.
bool WaitFor(const std::function<bool()>& inDone) {
  // The steady clock does not jump when the system time is set. The condition is tested before the
  // deadline, so one that already holds returns true at once, and a false return means a full
  // minute of failed polls.
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!inDone()) {
    if (std::chrono::steady_clock::now() > theDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

/// What one side saw: bundles (their ticks and inputs' types and sources),
/// direct messages and drops.
struct Seen {
  // Guards the lists below, which the network thread fills while the test thread reads them.
  // TestServer and TestClient borrow the same lock for their own vectors.
  std::mutex mLock;
  // mBundles, mBundleTicks and mBundleOutOfSync grow together in Take, so one index names the same
  // bundle in all three.
  std::vector<std::vector<std::pair<uint8_t, uint8_t>>> mBundles;
  std::vector<uint8_t> mBundleTicks;
  std::vector<uint8_t> mBundleOutOfSync;
  // Parallel to mDirectSources: the sender of mDirect[i] is mDirectSources[i].
  std::vector<uint8_t> mDirect;
  std::vector<uint8_t> mDirectSources;
  // Each entry holds player, kept, out of sync and silent, in that order; the drop test compares
  // whole entries.
  std::vector<std::array<uint8_t, 4>> mDrops;

  // Sorts by type: a kNEMPlayerInput is a bundle, anything else counts as direct. Only plain
  // values are copied out, so nothing here points into a message after the call. A drop found
  // inside a bundle is recorded twice, as an input of the bundle and in mDrops.
  void Take(NEMessage& inMessage) {
    std::lock_guard<std::mutex> theGuard(mLock);
    if (inMessage.mType != kNEMPlayerInput) {
      mDirect.push_back(inMessage.mType);
      mDirectSources.push_back(inMessage.mSource);
      return;
    }
    auto& theBundle = static_cast<NEMPlayerInput&>(inMessage);
    std::vector<std::pair<uint8_t, uint8_t>> theInputs;
    for (NEMessage* theInput : theBundle.mInputs) {
      theInputs.emplace_back(theInput->mType, theInput->mSource);
      if (theInput->mType == kNEMPlayerDropped) {
        auto* theDrop = static_cast<NEMPlayerDropped*>(theInput);
        mDrops.push_back({theDrop->mPlayer, theDrop->mKept, theDrop->mOutOfSync, theDrop->mSilent});
      }
    }
    mBundles.push_back(theInputs);
    mBundleTicks.push_back(theBundle.mTicks);
    mBundleOutOfSync.push_back(theBundle.mOutOfSync);
  }
  // Takes the lock itself, so it must not be called while the caller holds mLock: a std::mutex
  // cannot be locked twice by one thread.
  size_t Bundles() {
    std::lock_guard<std::mutex> theGuard(mLock);
    return mBundles.size();
  }
};

// A host that decides on joiners by password and records everything else it is given, so that the
// tests can compare its view with a joiner's.
class TestServer : public NESynchronousServer {
 public:
  // The network thread ends before the members it writes go.
  ~TestServer() override { StopThreads(); }
  // A connection request is answered here and ends with false; every other message gets true. The
  // slot used throughout is the one found in the request, which the first test expects to be the
  // connection's own and not the joiner's claim.
  bool FilterIncomingMessage(NEMessage& inMessage) override {
    if (inMessage.mType == kNEMClientConnectionRequest) {
      auto& theRequest = static_cast<NEMClientConnectionRequest&>(inMessage);
      {
        // The inner scope lets the lock go before the answer is sent, so no sending happens while
        // a test waits for the lists.
        std::lock_guard<std::mutex> theGuard(mSeen.mLock);
        mRequestSlots.push_back(theRequest.mRequestingSlot);
      }
      // Code 1 admits and 11 refuses. The proof is checked against mPassword, so a test that joins
      // with any other text gets 11.
      NEMClientConnectionRequestResponse theResponse(theRequest.ProofMatches(mPassword) ? 1 : 11, "v", theRequest.mRequestingSlot);
      SendMessageTo(theRequest.mRequestingSlot, theResponse);
      // The refusal is sent before the slot is given up, as the joiner is expected to read the 11
      // first and lose its connection afterwards.
      if (theResponse.mCode != 1) UnregisterSlot(theRequest.mRequestingSlot);
      return false;
    }
    return true;
  }
  void HandleEngineMessage(NEMessage& inMessage) override { mSeen.Take(inMessage); }
  void ReportPlayerDropped(uint8_t, uint8_t, uint8_t, uint8_t) override {}
  void HandlePlayerLeaving(uint8_t inPlayer, bool, bool) override {
    std::lock_guard<std::mutex> theGuard(mSeen.mLock);
    mLeft.push_back(inPlayer);
  }
  void WriteOutOfSynchReport() override { ++mReports; }

  std::string mPassword = "pass";
  Seen mSeen;
  // Guarded by mSeen.mLock, like mLeft. Requests are kept in arrival order, refused ones included.
  std::vector<uint8_t> mRequestSlots;
  std::vector<uint8_t> mLeft;
  std::atomic<int> mReports{0};
};

class TestClient : public NESynchronousClient {
 public:
  // The overrides below write members of this class. Those are destroyed before the base class
  // destructor runs, so the threads have to stop here, while the members still exist.
  ~TestClient() override { StopThreads(); }
  void HandleEngineMessage(NEMessage& inMessage) override {
    if (inMessage.mType == kNEMClientConnectionRequestResponse) {
      // Join polls this value, so it is set for a refusal as well as for an admission. The message
      // then goes on to mSeen like any other.
      mCode = static_cast<NEMClientConnectionRequestResponse&>(inMessage).mCode;
    }
    mSeen.Take(inMessage);
  }
  void ReportPlayerDropped(uint8_t inPlayer, uint8_t, uint8_t, uint8_t) override { mHostLost = inPlayer == kNEAddressServer; }
  // With no mTarget set the answer is an empty path; otherwise the file is placed under mTarget by
  // its bare name.
  std::string PrepareTransferFile(const std::string& inName, uint32_t) override {
    mOffered = inName;
    return mTarget.empty() ? std::string() : (mTarget / inName).string();
  }
  bool HoldsTransferFile(const std::string& inName, uint32_t) override { return inName == mHeld; }
  void ReportHostWait(uint32_t inMilliseconds) override {
    std::lock_guard<std::mutex> theGuard(mSeen.mLock);
    mWaits.push_back(inMilliseconds);
  }
  // Hands out a copy made under the lock, so a test can walk the list while further reports come
  // in.
  std::vector<uint32_t> Waits() {
    std::lock_guard<std::mutex> theGuard(mSeen.mLock);
    return mWaits;
  }

  Seen mSeen;
  std::vector<uint32_t> mWaits;  ///< the silences reported, ms
  // -1 means no answer yet. A test that connects the same joiner again has to set it back first.
  std::atomic<int> mCode{-1};
  std::atomic<bool> mHostLost{false};
  std::string mOffered;
  fs::path mTarget;
  std::string mHeld;  ///< the one file this machine already holds
};

class NESynchronousTransportTest : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The record test further down is no part of this
  // fixture and registers the messages itself.
  static void SetUpTestSuite() { NEMessage::RegisterKnownMessages(); }
  void SetUp() override {
    // Port 0 lets the system pick a free port, which Join then asks for with GetPort. Test runs
    // side by side therefore do not fight over a fixed number.
    ASSERT_EQ(mServer.Listen(0), keseOK);
    // One tick a turn at 100 ticks a second puts turns 10 ms apart. The tests count on both: they
    // expect a tick count of 1 in running turns and choose their pauses by the 10 ms.
    mServer.SetTurnTiming(1, 100);
  }
  /// A joiner that claims inClaim as its requesting slot.
  std::unique_ptr<TestClient> Join(const std::string& inPassword, uint8_t inClaim = 0) {
    // Returns as soon as the host has answered, whether it admitted or refused, so the caller has
    // to look at mCode. The joiner is heap-allocated so that a test can end it early with reset.
    auto theClient = std::make_unique<TestClient>();
    NEMClientConnectionRequest theRequest;
    theRequest.mName = "Joiner";
    theRequest.mRequestingSlot = inClaim;
    EXPECT_EQ(theClient->Connect("127.0.0.1", mServer.GetPort(), theRequest, inPassword), keseOK);
    EXPECT_TRUE(WaitFor([&] { return theClient->mCode >= 0; }));
    return theClient;
  }
  /// A fresh game message of type 0x5A as bytes a joiner would send.
  static NEMessage* Input(uint8_t inType, uint8_t inClaimedSource) {
    // The message is built as a kNEMRemovePlayer and its type overwritten, so one value message
    // serves for whichever type a test needs. The caller holds a reference and gives it up with
    // Dereference once the message is handed over.
    auto* theMessage = new NEMValueMessage(kNEMRemovePlayer, 0);
    theMessage->mType = inType;
    theMessage->mSource = inClaimedSource;
    return theMessage;
  }

  TestServer mServer;
};

// Both joiners make the same claim and differ only in the password. The slots the host recorded
// must be those of the connections, for the refused joiner as well as for the admitted one.
TEST_F(NESynchronousTransportTest, AJoinerIsChallengedAndItsClaimedSlotIsReplacedByItsConnection) {
  auto theGood = Join("pass", 254);
  EXPECT_EQ(theGood->mCode, 1);
  auto theBad = Join("wrong", 254);
  EXPECT_EQ(theBad->mCode, 11);
  // The code arrives before the connection closes, so the closing needs a wait of its own.
  EXPECT_TRUE(WaitFor([&] { return !theBad->IsConnected(); })) << "a refused joiner is let go";
  std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
  ASSERT_EQ(mServer.mRequestSlots.size(), 2u);
  EXPECT_EQ(mServer.mRequestSlots[0], theGood->GetOwnPlayerID());
  EXPECT_NE(mServer.mRequestSlots[0], kNEAddressServer);
  EXPECT_NE(mServer.mRequestSlots[1], kNEAddressServer);
  // The host counts itself: host and admitted joiner make 2, and the refused one is not counted.
  EXPECT_EQ(mServer.GetConnectedPlayerCount(), 2u);
}

// A refusal's leave can run after the joiner already reached another host
// (a reconnection taking over from a lost one): it ends only the connection
// it was asked for.
TEST_F(NESynchronousTransportTest, ALeaveAskedForOneConnectionLeavesTheNextOneOpen) {
  auto theClient = Join("pass");
  ASSERT_EQ(theClient->mCode, 1);
  TestServer theOther;
  ASSERT_EQ(theOther.Listen(0), keseOK);
  // The network thread waits while the leave is asked for and the next
  // connection is taken, so that the leave runs after it.
  std::promise<void> theRelease;
  // A shared_future can be copied, so the lambda carries its own handle to the promise's state.
  std::shared_future<void> theHeld = theRelease.get_future().share();
  std::atomic<bool> theHolding{false};
  theClient->RunOnNetworkThread([&theHolding, theHeld] {
    theHolding = true;
    theHeld.wait();
  });
  // Without this wait the network thread might not be blocked yet, and the leave could run before
  // the second connection exists, which would test nothing.
  ASSERT_TRUE(WaitFor([&] { return theHolding.load(); }));
  theClient->Disconnect();
  // Clears the 1 left by the first host; otherwise the wait below would pass without the second
  // host having answered.
  theClient->mCode = -1;
  NEMClientConnectionRequest theRequest;
  theRequest.mName = "Joiner";
  ASSERT_EQ(theClient->Connect("127.0.0.1", theOther.GetPort(), theRequest, "pass"), keseOK);
  // Only now can the pending leave run, with the new connection already in place.
  theRelease.set_value();
  EXPECT_TRUE(WaitFor([&] { return theClient->mCode == 1; })) << "the new host answered";
  EXPECT_TRUE(theClient->IsConnected());
  EXPECT_EQ(theOther.GetConnectedPlayerCount(), 2u);
}

// Follows the stream through both of its states: a bundle relayed at once before the game, then
// regular turns after the start. The joiner's recorded bundles show both, in order.
TEST_F(NESynchronousTransportTest, InputsAreRelayedWithTheirSendersStampedThenTurnsTick) {
  auto theJoiner = Join("pass");
  ASSERT_EQ(theJoiner->mCode, 1);
  // The joiner claims to be the host; the host stamps its connection.
  NEMessage* theInput = Input(kNEMPauseRequest, kNEAddressServer);
  theJoiner->ProcessLocalUserInput(theInput, kNEAddressAll);
  theInput->Dereference();
  // The host runs the relayed bundle too, so both sides have to record one.
  ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() >= 1 && mServer.mSeen.Bundles() >= 1; }));
  {
    std::lock_guard<std::mutex> theGuard(theJoiner->mSeen.mLock);
    // Before the game a bundle carries kNoTicks in place of a tick count, which is a different
    // value from the 0 of a turn sent while paused.
    EXPECT_EQ(theJoiner->mSeen.mBundleTicks[0], NEMPlayerInput::kNoTicks);
    ASSERT_EQ(theJoiner->mSeen.mBundles[0].size(), 1u);
    EXPECT_EQ(theJoiner->mSeen.mBundles[0][0].second, theJoiner->GetOwnPlayerID());
  }
  // The start-game message turns the stream into ticking turns.
  NEMessage* theStart = new NEMValueMessage(kNEMStartGame, 1);
  mServer.ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() >= 5; }));
  std::lock_guard<std::mutex> theGuard(theJoiner->mSeen.mLock);
  // Bundle 0 was the relayed input, so the start message has to be the first input of bundle 1.
  EXPECT_EQ(theJoiner->mSeen.mBundles[1][0], std::make_pair(kNEMStartGame, kNEAddressServer));
  // Bundles 2 to 4 are plain turns with the one tick set by SetTurnTiming, which is why the wait
  // above asks for five.
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(theJoiner->mSeen.mBundleTicks[i], 1) << i;
  EXPECT_TRUE(mServer.IsGameRunning());
}

/// Holds the host's network thread (sockets, turns and checks) for inMs.
void StallHost(NESynchronousServer& ioServer, uint32_t inMs) {
  std::atomic<bool> theStalled{false};
  // inMs is captured by value because it is read after theStalled is set, when StallHost may
  // already have returned. theStalled is not touched after that point, so the reference to it is
  // not used too late.
  ioServer.RunOnNetworkThread([&theStalled, inMs] {
    theStalled = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(inMs));
  });
  // Returns when the stall begins, not when it ends, so callers can measure from here.
  EXPECT_TRUE(WaitFor([&] { return theStalled.load(); }));
}

// Goes through three phases: a silence before the game, a running game with steady turns, and a
// silence in the running game. Only the last may produce reports, and they must stop once turns
// come again.
TEST_F(NESynchronousTransportTest, AHostSilentInTheRunningGameIsReportedWaitedForUntilItSpeaksAgain) {
  auto theJoiner = Join("pass");
  ASSERT_EQ(theJoiner->mCode, 1);
  constexpr uint32_t kNotice = 400, kRepeat = 500;
  theJoiner->SetHostWaitTimes(kNotice, kRepeat);
  // In the set-up a silent host is no one's wait.
  StallHost(mServer, 2 * kNotice);
  // The stall lasts 800 ms and the sleep 1200 ms, so the check also covers a full notice time
  // after the host is free again.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kNotice));
  EXPECT_TRUE(theJoiner->Waits().empty());
  NEMessage* theStart = new NEMValueMessage(kNEMStartGame, 1);
  mServer.ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() >= 5; }));
  // Turns every 10 ms: the host is heard all the time.
  std::this_thread::sleep_for(std::chrono::milliseconds(kNotice + 100));
  EXPECT_TRUE(theJoiner->Waits().empty());
  // Silent for 1.3 s: reported at 0.4 s and again at 0.9 s at the soonest.
  StallHost(mServer, 1300);
  const size_t theBundles = theJoiner->mSeen.Bundles();
  // Asks for more than three new bundles, as one that was already on its way when the stall began
  // could still arrive during it.
  ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() > theBundles + 3; }));
  const std::vector<uint32_t> theWaits = theJoiner->Waits();
  ASSERT_GE(theWaits.size(), 2u);
  // The third report is due at 400 + 2 * 500 = 1400 ms, just past the stall, so a slow machine may
  // still see it. A fourth would need 1900 ms.
  EXPECT_LE(theWaits.size(), 3u);
  EXPECT_GE(theWaits[0], kNotice);
  // The reported values are lengths of the whole silence, not gaps between reports: after one of
  // 400 the next is at least 900.
  for (size_t i = 1; i < theWaits.size(); ++i) EXPECT_GE(theWaits[i], theWaits[i - 1] + kRepeat) << i;
  // Heard again: the wait is over.
  std::this_thread::sleep_for(std::chrono::milliseconds(kNotice + 100));
  // The count, not emptiness, is compared, because the earlier reports stay in the list.
  EXPECT_EQ(theJoiner->Waits().size(), theWaits.size());
}

// One joiner sends a leaving notice under the other's name. It has to reach the host as a direct
// message, stamped with the true sender, and must not show up in any bundle at the other joiner.
TEST_F(NESynchronousTransportTest, ALeavingNoticeGoesToTheHostAloneInItsSendersName) {
  auto theLeaver = Join("pass");
  auto theOther = Join("pass");
  ASSERT_EQ(theLeaver->mCode, 1);
  ASSERT_EQ(theOther->mCode, 1);
  // The notice claims to come from the other machine.
  NEMessage* theNotice = Input(kNEMRemovePlayer, theOther->GetOwnPlayerID());
  theLeaver->ProcessLocalUserInput(theNotice, kNEAddressAll);
  theNotice->Dereference();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
    return std::count(mServer.mSeen.mDirect.begin(), mServer.mSeen.mDirect.end(), kNEMRemovePlayer) == 1;
  }));
  {
    std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
    const auto theAt = std::find(mServer.mSeen.mDirect.begin(), mServer.mSeen.mDirect.end(), kNEMRemovePlayer);
    // The position of the notice in mDirect is used as the index into mDirectSources, which Take
    // fills in step with it.
    EXPECT_EQ(mServer.mSeen.mDirectSources[static_cast<size_t>(theAt - mServer.mSeen.mDirect.begin())],
              theLeaver->GetOwnPlayerID());
  }
  // An input sent after it reaches the other machine; the notice never does.
  NEMessage* theAfter = Input(kNEMPauseRequest, 0);
  // This input is a marker. It is sent after the notice by the same joiner, so once the other
  // machine has it, a relayed notice would have been there already and its absence means
  // something.
  theLeaver->ProcessLocalUserInput(theAfter, kNEAddressAll);
  theAfter->Dereference();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> theGuard(theOther->mSeen.mLock);
    for (const auto& theBundle : theOther->mSeen.mBundles) {
      for (const auto& theInput : theBundle) {
        if (theInput.first == kNEMPauseRequest) return true;
      }
    }
    return false;
  }));
  std::lock_guard<std::mutex> theGuard(theOther->mSeen.mLock);
  for (const auto& theBundle : theOther->mSeen.mBundles) {
    for (const auto& theInput : theBundle) EXPECT_NE(theInput.first, kNEMRemovePlayer);
  }
}

// Two ways for a connection to end, one by a bad frame and one by plain loss. After both the host
// must still admit a new joiner.
TEST_F(NESynchronousTransportTest, AMalformedFrameOrALostJoinerIsDroppedAndTheHostGoesOn) {
  auto theJoiner = Join("pass");
  ASSERT_EQ(theJoiner->mCode, 1);
  // A raw peer sends a length over the cap after its challenge.
  const int theSocket = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in theAddress{};
  theAddress.sin_family = AF_INET;
  theAddress.sin_port = htons(mServer.GetPort());
  theAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(theSocket, reinterpret_cast<sockaddr*>(&theAddress), sizeof theAddress), 0);
  // Read lowest byte first, the first four bytes make a length of 2147483647; three bytes of a
  // body follow.
  const uint8_t theBad[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  ASSERT_EQ(::send(theSocket, theBad, sizeof theBad, 0), static_cast<ssize_t>(sizeof theBad));
  uint8_t theBuffer[256];
  // Starts at 1 so that the loop runs at least once. It reads away whatever the host sent first,
  // until recv gives 0 for a closed connection or -1 for an error; only the 0 passes.
  ssize_t theRead = 1;
  while (theRead > 0) theRead = ::recv(theSocket, theBuffer, sizeof theBuffer, 0);
  EXPECT_EQ(theRead, 0) << "the host closed the connection";
  ::close(theSocket);
  // Before the game a lost joiner leaves its slot.
  const uint8_t theID = theJoiner->GetOwnPlayerID();
  // Destroying the joiner ends its connection without the test sending a leaving notice. Its ID
  // had to be read before this.
  theJoiner.reset();
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
    return !mServer.mLeft.empty();
  }));
  {
    std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
    // The list holds the joiner alone, so the raw peer, which was never admitted, must not be
    // reported as a leaving player.
    EXPECT_EQ(mServer.mLeft, std::vector<uint8_t>{theID});
  }
  EXPECT_EQ(mServer.GetConnectedPlayerCount(), 1u);
  auto theNext = Join("pass");
  EXPECT_EQ(theNext->mCode, 1) << "the host still admits";
}

// In a running game a lost machine and a machine with a differing checksum must both be dropped
// through the turn stream, where the remaining joiner sees them.
TEST_F(NESynchronousTransportTest, DroppedPlayersRunInTheTurnStream) {
  auto theStays = Join("pass");
  auto theDiffers = Join("pass");
  auto theLeaves = Join("pass");
  NEMessage* theStart = new NEMValueMessage(kNEMStartGame, 1);
  mServer.ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  // The joiner may only be lost once the game runs; before that its slot is freed, as the test
  // above shows, and no drop would be expected in the turns.
  ASSERT_TRUE(WaitFor([&] { return mServer.IsGameRunning(); }));
  const uint8_t theLeaver = theLeaves->GetOwnPlayerID();
  theLeaves.reset();
  // A checksum that differs from the host's drops its machine as out of sync.
  mServer.LogChecksumResponse(kNEAddressServer, 3, 100);
  mServer.LogChecksumResponse(theStays->GetOwnPlayerID(), 3, 100);
  mServer.LogChecksumResponse(theDiffers->GetOwnPlayerID(), 3, 101);
  ASSERT_TRUE(WaitFor([&] {
    std::lock_guard<std::mutex> theGuard(theStays->mSeen.mLock);
    return theStays->mSeen.mDrops.size() >= 2;
  }));
  std::lock_guard<std::mutex> theGuard(theStays->mSeen.mLock);
  std::vector<std::array<uint8_t, 4>> theDrops = theStays->mSeen.mDrops;
  // The two drops can come in either order, so both lists are sorted before they are compared.
  std::sort(theDrops.begin(), theDrops.end());
  // In the order player, kept, out of sync, silent: the lost joiner has all flags 0, the differing
  // one has only out of sync set.
  std::vector<std::array<uint8_t, 4>> theExpected{{theLeaver, 0, 0, 0}, {theDiffers->GetOwnPlayerID(), 0, 1, 0}};
  std::sort(theExpected.begin(), theExpected.end());
  EXPECT_EQ(theDrops, theExpected);
  // One report for the differing checksum; the lost joiner must not cause another.
  EXPECT_EQ(mServer.mReports, 1);
  EXPECT_NE(std::find(theStays->mSeen.mBundleOutOfSync.begin(), theStays->mSeen.mBundleOutOfSync.end(), 1),
            theStays->mSeen.mBundleOutOfSync.end());
  EXPECT_TRUE(WaitFor([&] { return !theDiffers->IsConnected(); }));
}

/// A message waited for: answered by a response carrying its wait id.
class WaitedMessage : public NEMValueMessage {
 public:
  // The value field doubles as the wait ID: the setter stores it there and the getter reads it
  // back.
  WaitedMessage() : NEMValueMessage(kNEMRemovePlayer, 0) {}
  bool GetSendToAllAndWaitMessageID(uint32_t& outID) const override {
    outID = mValue;
    return true;
  }
  void SetSendToAllAndWaitMessageID(uint32_t inID) override { mValue = inID; }
  bool IsResponse(const NEMessage& inOther) const override {
    // Both the type and the ID must match, so an answer to an earlier wait does not end this one.
    return inOther.mType == kNEMPlayerID && static_cast<const NEMValueMessage&>(inOther).mValue == mValue;
  }
};

TEST_F(NESynchronousTransportTest, SendToAllAndWaitEndsWhenEveryMachineAnswered) {
  auto theJoiner = Join("pass");
  auto* theMessage = new WaitedMessage;
  // SendToAllAndWait blocks the test's thread, so the answers have to come from another.
  std::thread theAnswers([&] {
    // Once the joiner has a bundle the message has been sent, so its wait ID is set and can be
    // copied into the answer.
    ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() >= 1; }));
    NEMValueMessage theAnswer(kNEMPlayerID, theMessage->mValue);
    theAnswer.mSource = theJoiner->GetOwnPlayerID();
    mServer.LogResponse(theAnswer);
    // The host is one of the machines waited for, so the same answer is logged a second time in
    // its name.
    theAnswer.mSource = kNEAddressServer;
    mServer.LogResponse(theAnswer);
  });
  EXPECT_EQ(mServer.SendToAllAndWait(theMessage, 60000, 1), keseOK);
  // The thread reads theMessage, so it must end before the reference is given up.
  theAnswers.join();
  theMessage->Dereference();
  // Unanswered, the wait ends at its limit.
  auto* theUnanswered = new WaitedMessage;
  EXPECT_EQ(mServer.SendToAllAndWait(theUnanswered, 50, 1), keseWaitTimeout);
  theUnanswered->Dereference();
}

/// An input that may not be sent while the game is paused.
class HeldWhilePaused : public NEMValueMessage {
 public:
  // It uses the type kNEMPlayerID, by which the bundle after the resume is recognised.
  HeldWhilePaused() : NEMValueMessage(kNEMPlayerID, 0) {}
  bool GetCanSendWhilePaused() const override { return false; }
};

// Sends two inputs during a pause, one held and one sendable. The sendable one must go out in a
// single turn of 0 ticks on both machines, and the held one in the first ticking turn after the
// resume.
TEST_F(NESynchronousTransportTest, APausedHostSendsWhatMayBeSentWhilePausedInTurnsWithoutTicks) {
  auto theJoiner = Join("pass");
  ASSERT_EQ(theJoiner->mCode, 1);
  NEMessage* theStart = new NEMValueMessage(kNEMStartGame, 1);
  mServer.ProcessLocalUserInput(theStart, kNEAddressAll);
  theStart->Dereference();
  ASSERT_TRUE(WaitFor([&] { return theJoiner->mSeen.Bundles() >= 4; }));
  mServer.PauseGame(kNEAddressServer);
  // A turn under way as the pause came still goes out: count from after it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Doubles as the index of the next bundle the host will record, which the checks below use.
  const size_t theBefore = mServer.mSeen.Bundles();
  NEMessage* theHeld = new HeldWhilePaused;
  // The held input is queued first, so the sendable one has to pass it.
  mServer.ProcessLocalUserInput(theHeld, kNEAddressAll);
  theHeld->Dereference();
  NEMessage* theSendable = Input(kNEMPauseRequest, kNEAddressServer);
  mServer.ProcessLocalUserInput(theSendable, kNEAddressAll);
  theSendable->Dereference();
  const auto theJoinerGotATurnWithoutTicks = [&] {
    std::lock_guard<std::mutex> theGuard(theJoiner->mSeen.mLock);
    // The joiner is polled too, as the host may record the turn before it arrives there.
    return !theJoiner->mSeen.mBundleTicks.empty() && theJoiner->mSeen.mBundleTicks.back() == 0;
  };
  ASSERT_TRUE(WaitFor([&] { return mServer.mSeen.Bundles() > theBefore && theJoinerGotATurnWithoutTicks(); }));
  // At 10 ms a turn, 50 ms is time for about five more turns, so an unwanted one would show in the
  // count below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
    ASSERT_EQ(mServer.mSeen.mBundles.size(), theBefore + 1) << "nothing more to send while paused";
    EXPECT_EQ(mServer.mSeen.mBundleTicks[theBefore], 0);
    EXPECT_EQ(mServer.mSeen.mBundles[theBefore],
              (std::vector<std::pair<uint8_t, uint8_t>>{{kNEMPauseRequest, kNEAddressServer}}));
  }
  {
    std::lock_guard<std::mutex> theGuard(theJoiner->mSeen.mLock);
    EXPECT_EQ(theJoiner->mSeen.mBundles.back(),
              (std::vector<std::pair<uint8_t, uint8_t>>{{kNEMPauseRequest, kNEAddressServer}}))
        << "every machine runs the same turn without ticks";
  }
  // Resumed, the held input goes out in the next ticking turn.
  mServer.ResumeGame();
  ASSERT_TRUE(WaitFor([&] { return mServer.mSeen.Bundles() > theBefore + 1; }));
  std::lock_guard<std::mutex> theGuard(mServer.mSeen.mLock);
  // The resumed stream has ticks again, and the held input appears exactly once, stamped as the
  // host's.
  EXPECT_EQ(mServer.mSeen.mBundleTicks[theBefore + 1], 1);
  EXPECT_EQ(mServer.mSeen.mBundles[theBefore + 1],
            (std::vector<std::pair<uint8_t, uint8_t>>{{kNEMPlayerID, kNEAddressServer}}));
}

class NETransferTest : public NESynchronousTransportTest {
 protected:
  void SetUp() override {
    NESynchronousTransportTest::SetUp();
    // The process ID in the name keeps test processes that run at the same time out of each
    // other's files.
    mRoot = fs::temp_directory_path() / ("ne-transfer-" + std::to_string(::getpid()));
    fs::create_directories(mRoot / "in");
  }
  void TearDown() override { fs::remove_all(mRoot); }
  /// A file of inSize bytes whose last four bytes hold inChecksum.
  fs::path Write(const std::string& inName, size_t inSize, uint32_t inChecksum) {
    std::vector<uint8_t> theBytes(inSize);
    for (size_t i = 0; i < inSize; ++i) theBytes[i] = static_cast<uint8_t>(i * 7);
    // Stores the checksum lowest byte first: 0xABCD becomes CD AB 00 00. A file shorter than four
    // bytes gets none.
    for (int i = 0; i < 4 && inSize >= 4; ++i) theBytes[inSize - 4 + i] = static_cast<uint8_t>(inChecksum >> (8 * i));
    const fs::path thePath = mRoot / inName;
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a transfer can open it.
    std::ofstream(thePath, std::ios::binary).write(reinterpret_cast<const char*>(theBytes.data()), static_cast<std::streamsize>(inSize));
    return thePath;
  }
  fs::path mRoot;
};

TEST_F(NETransferTest, AFileArrivesWholeOrNotAtAll) {
  auto theJoiner = Join("pass");
  theJoiner->mTarget = mRoot / "in";
  struct Case {
    const char* mName;
    size_t mSize;
    // The checksum inside the file, while mAnnounced is the one the host tells the joiner. Where
    // they differ, as 1 and 2 do in the last case, the file must not be kept.
    uint32_t mStored;
    uint32_t mAnnounced;
    bool mArrives;
  };
  // The big file needs three full pieces and one of 17 bytes; the small one consists of its
  // checksum alone.
  const Case theCases[] = {{"big.kds", 3 * NEMXferChunk::kMaxChunk + 17, 0xABCD, 0xABCD, true},
                           {"small.scn", 4, 7, 7, true},
                           {"wrong.kds", 100, 1, 2, false}};
  for (const Case& c : theCases) {
    uint32_t theID = 0;
    const size_t theBefore = mServer.mSeen.Bundles();
    ASSERT_EQ(mServer.XferFileToClient(Write(c.mName, c.mSize, c.mStored).string(), c.mAnnounced,
                                       theJoiner->GetOwnPlayerID(), theID),
              keseOK);
    // The joiner's status answer reaches the host's stream.
    ASSERT_TRUE(WaitFor([&] { return mServer.mSeen.Bundles() > theBefore; })) << c.mName;
    EXPECT_EQ(fs::exists(mRoot / "in" / c.mName), c.mArrives) << c.mName;
    // The partial file must be gone either way, whether the transfer was kept or refused.
    EXPECT_FALSE(fs::exists(mRoot / "in" / (std::string(c.mName) + ".part"))) << c.mName;
    if (c.mArrives) EXPECT_EQ(fs::file_size(mRoot / "in" / c.mName), c.mSize);
  }
  // A file the joiner already holds is not written again, yet the host
  // hears of it, as it waits for every joiner before it starts.
  theJoiner->mHeld = "held.scn";
  const size_t theBefore = mServer.mSeen.Bundles();
  uint32_t theID = 0;
  ASSERT_EQ(mServer.XferFileToClient(Write("held.scn", 100, 5).string(), 5, theJoiner->GetOwnPlayerID(), theID), keseOK);
  ASSERT_TRUE(WaitFor([&] { return mServer.mSeen.Bundles() > theBefore; })) << "no answer for a held file";
  EXPECT_FALSE(fs::exists(mRoot / "in" / "held.scn"));
  EXPECT_FALSE(fs::exists(mRoot / "in" / "held.scn.part"));
  EXPECT_TRUE(NESynchronousClient::IsBareFileName("a.kds"));
  // The refused names are a step up, a subdirectory, the parent itself, an empty name, a drive
  // prefix and a backslash path.
  for (const char* theName : {"../a.kds", "dir/a.kds", "..", "", "c:a.kds", "a\\b.kds"}) {
    EXPECT_FALSE(NESynchronousClient::IsBareFileName(theName)) << theName;
  }
}

TEST_F(NETransferTest, AStoppedTransferSendsNoMorePiecesAndTheNextFileStillArrives) {
  auto theJoiner = Join("pass");
  theJoiner->mTarget = mRoot / "in";
  const uint8_t theID = theJoiner->GetOwnPlayerID();
  const std::string theBig = Write("big.kds", 6 * NEMXferChunk::kMaxChunk, 0xBEEF).string();
  const std::string theNext = Write("next.scn", 100, 9).string();
  // The first round does not stop anything and shows that big.kds does arrive, so that its absence
  // in the second can be put down to the stop.
  for (const bool theStopped : {false, true}) {
    // Clears the results of the previous round, or the checks for existing files would see old
    // ones.
    fs::remove(mRoot / "in" / "big.kds");
    fs::remove(mRoot / "in" / "next.scn");
    // One step of the network thread asks for both files and stops the
    // first in between, as the lobby does when the host picks another file.
    std::atomic<bool> theAsked{false};
    // The captures by reference hold because the wait below keeps this scope alive until theAsked
    // is set, the lambda's last step.
    mServer.RunOnNetworkThread([&] {
      uint32_t theTransfer = 0;
      EXPECT_EQ(mServer.XferFileToClient(theBig, 0xBEEF, theID, theTransfer), keseOK);
      if (theStopped) mServer.AbortXfer(theID);
      EXPECT_EQ(mServer.XferFileToClient(theNext, 9, theID, theTransfer), keseOK);
      theAsked = true;
    });
    // The next file was asked for last, so its arrival is taken as the sign that big.kds is
    // settled.
    ASSERT_TRUE(WaitFor([&] { return theAsked.load() && fs::exists(mRoot / "in" / "next.scn"); })) << theStopped;
    EXPECT_EQ(fs::exists(mRoot / "in" / "big.kds"), !theStopped);
    EXPECT_FALSE(fs::exists(mRoot / "in" / "big.kds.part")) << "the cut file goes when the next begins";
  }
}

TEST(NERecordPlaybackTest, RecordedBundlesPlayBackInOrderAndADamagedFrameEndsIt) {
  NEMessage::RegisterKnownMessages();
  const fs::path thePath = fs::temp_directory_path() / ("ne-record-" + std::to_string(::getpid()) + ".kdr");
  NERecordPlayback theRecorder;
  // Four bytes that stand ahead of the bundles. Recording has to go on behind them, since playback
  // is started at offset 4.
  std::ofstream(thePath, std::ios::binary) << "HEAD";
  ASSERT_EQ(theRecorder.RecordMode(thePath.string(), true), keseOK);
  for (uint8_t t = 1; t <= 3; ++t) {
    NEMPlayerInput theBundle(t, 20, 1, 0);
    // The turn number tells the bundles apart when they are read back.
    theBundle.mTurn = t;
    std::vector<uint8_t> theBytes;
    theBundle.ExportMessage(theBytes);
    theRecorder.RecordBundle(theBytes);
  }
  // Ends the recording before the same file is extended by hand and read.
  theRecorder.Stop();
  std::ofstream(thePath, std::ios::binary | std::ios::app) << "\x05\x00\x00\x00\x01";  // cut short
  ASSERT_EQ(theRecorder.PlaybackMode(thePath.string(), 4), keseOK);
  EXPECT_EQ(theRecorder.GetState(), NERecordPlayback::kPlayingBack);
  for (uint8_t t = 1; t <= 3; ++t) {
    NEMessage* theBundle = theRecorder.NextBundle();
    ASSERT_NE(theBundle, nullptr);
    EXPECT_EQ(static_cast<NEMPlayerInput*>(theBundle)->mTurn, t);
    // NextBundle hands over a reference, which the caller gives up.
    theBundle->Dereference();
  }
  // The damaged end gives null instead of a bundle, and the state moves on to kPlaybackDone; the
  // three whole bundles before it are unaffected.
  EXPECT_EQ(theRecorder.NextBundle(), nullptr);
  EXPECT_EQ(theRecorder.GetState(), NERecordPlayback::kPlaybackDone);
  fs::remove(thePath);
}

}  // namespace

namespace {

/// A loopback port nothing listens on: bound for a moment, then let go.
uint16_t FreeLoopbackPort(asio::io_context& inIO) {
  // Port 0 has the system choose. Closing gives the port up again, so the number is free when
  // returned but not reserved.
  asio::ip::tcp::acceptor theProbe(inIO, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const uint16_t thePort = theProbe.local_endpoint().port();
  theProbe.close();
  return thePort;
}

}  // namespace

// A joiner trying a port of its own machine that nothing listens on can meet
// its own source port and be "connected" to itself; that socket is no host.
TEST(NEConnectionSelfTest, ASocketThatMetItselfIsToldApartFromOneThatReachedAListener) {
  asio::io_context theIO;
  const uint16_t thePort = FreeLoopbackPort(theIO);
  const asio::ip::tcp::endpoint theEndpoint(asio::ip::address_v4::loopback(), thePort);
  asio::ip::tcp::socket theLoop(theIO);
  theLoop.open(asio::ip::tcp::v4());
  // Binding the source to the very port it then connects to makes the self-connection certain,
  // where a joiner meets it only by chance.
  theLoop.bind(theEndpoint);
  asio::error_code theError;
  theLoop.connect(theEndpoint, theError);
  ASSERT_FALSE(theError) << theError.message();
  EXPECT_TRUE(NEIsConnectedToItself(theLoop));
  theLoop.close();

  asio::ip::tcp::acceptor theListener(theIO, asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  asio::ip::tcp::socket theJoiner(theIO);
  // The connection completes in the listener's backlog, so this returns although accept is called
  // only afterwards.
  theJoiner.connect(theListener.local_endpoint(), theError);
  ASSERT_FALSE(theError) << theError.message();
  asio::ip::tcp::socket theAccepted(theIO);
  theListener.accept(theAccepted);
  // Both ends of a real connection are on the loopback address too, so a matching address alone
  // must not count.
  EXPECT_FALSE(NEIsConnectedToItself(theJoiner));
  EXPECT_FALSE(NEIsConnectedToItself(theAccepted));
  asio::ip::tcp::socket theUnconnected(theIO);
  // A socket that was never opened has no endpoints; the answer must be false, not a failure.
  EXPECT_FALSE(NEIsConnectedToItself(theUnconnected));
}
