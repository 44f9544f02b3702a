// End to end: the turns of a two-player game leave the machines as one
// byte stream (turn markers, selection changes, orders, one order that
// overtook its sender's selection change); a host and a joining machine,
// each from the same start, rebuild it through the engine's factory and run
// it through the simulation's turns. Both show the same selections,
// recorded numbers and checksum at every tick, and both drop the stale
// order. Then the numbers as the machines' own send gives them: a host on
// loopback whose turns reach its simulation, and a joining machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/communications/KDClient.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessageFactory.h"
#include "kadrel/communications/KDServer.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/units/KDSavedGroup.h"
#include "tests/kadrel/physics/KDPhysicsFixture.h"

namespace {

constexpr uint8_t kStreamHostID = 254;
constexpr uint8_t kStreamJoinerID = 3;
constexpr uint32_t kStreamSyncSelection = 0x200;  ///< the checksum counts the selections
constexpr uint32_t kStreamTicks = 10;

struct KDTickRecord {
  uint32_t mChecksum = 0;
  uint8_t mRecordedHost = 0;
  uint8_t mRecordedJoiner = 0;
  size_t mHostSelected = 0;
  size_t mJoinerSelected = 0;
  size_t mJoinerDisplayed = 0;
  bool operator==(const KDTickRecord&) const = default;
};

class KDMessageStreamTest : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    ASSERT_EQ(NEMessage::RegisterKnownMessages(), keseOK);
    KDRegisterMessageFactory();
    mOwner->mCommID = kStreamHostID;
    mEnemy->mCommID = kStreamJoinerID;
    mHostUnit = MakeWorldUnits(1).front();
    mJoinerUnit = MakeUnit(mClasses.front(), 3.0f, 0.0f, mEnemy);
    gWorld.QueueUnit(mJoinerUnit, nullptr);
    gWorld.FlushQueuedUnits();
    // The owners list their units, so that the selection messages find
    // them by id (the id names the owner).
    mSavedPlayerCount = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = std::max<uint32_t>(gWorld.mNumberOfPlayers, 3);
    mHostUnit->mUnitID = 0x1000001u;
    mJoinerUnit->mUnitID = 0x2000001u;
    mOwner->AddUnit(mHostUnit, true);
    mEnemy->AddUnit(mJoinerUnit, true);
  }
  void TearDown() override {
    mOwner->ScheduleUnitRemoval(mHostUnit, true);
    mEnemy->ScheduleUnitRemoval(mJoinerUnit, true);
    mOwner->RemoveScheduledUnits();
    mEnemy->RemoveScheduledUnits();
    gWorld.mNumberOfPlayers = mSavedPlayerCount;
    gCommunications = nullptr;
    gWorld.mLocalPlayerIndex = -1;
    KDPhysicsFixture::TearDown();
  }

  /// Each player starts with its own unit selected, simulated and shown.
  void StartSelections() {
    for (auto [thePlayer, theUnit] : {std::pair{mOwner, mHostUnit}, std::pair{mEnemy, mJoinerUnit}}) {
      thePlayer->mSelection->RemoveAllMembers();
      thePlayer->mSelection->Add(theUnit);
      thePlayer->CopySelectionToDisplayed();
    }
  }

  /// A message issued on its sender's machine: addressed to all, from the
  /// sender's player, numbered by that machine.
  static KDMessage* Issue(KDCommunications& inMachine, KDMessage* inMessage, uint8_t inSource) {
    inMessage->mDestination = kNEAddressAll;
    inMessage->mSource = inSource;
    inMachine.StampLocalInput(*inMessage);
    return inMessage;
  }

  static void Append(std::vector<uint8_t>& ioStream, NEMessage* inMessage) {
    std::vector<uint8_t> theBuffer;
    inMessage->ExportMessage(theBuffer);
    const auto theSize = static_cast<uint32_t>(theBuffer.size());
    const auto* theSizeBytes = reinterpret_cast<const uint8_t*>(&theSize);
    ioStream.insert(ioStream.end(), theSizeBytes, theSizeBytes + 4);
    ioStream.insert(ioStream.end(), theBuffer.begin(), theBuffer.end());
    inMessage->Dereference();
  }

  static void AppendTurn(std::vector<uint8_t>& ioStream, std::vector<KDMessage*> inMessages) {
    Append(ioStream, new NEMPhysicsTick(static_cast<uint32_t>(inMessages.size()), 2, 10, 0, 0));
    for (KDMessage* theMessage : inMessages) Append(ioStream, theMessage);
  }

  /// The turns as the two sending machines number them. The joiner issues
  /// an attack, then changes its selection; the change travels one turn
  /// ahead of the attack.
  std::vector<uint8_t> MakeStream() {
    StartSelections();
    KDCommunications theHost(false);
    KDCommunications theJoiner(true);
    std::vector<uint8_t> theStream;
    gWorld.mLocalPlayerIndex = 1;
    gCommunications = &theHost;
    KDMessage* theSelect = Issue(theHost, new KDMSelectUnit(mHostUnit->mUnitID), kStreamHostID);
    KDMessage* thePath = Issue(theHost, new KDMPathTo(4.0f, 5.0f, true, false, 0.0f, true, false, false, false), kStreamHostID);
    KDMessage* theHalt = Issue(theHost, new KDMHaltSelectedGroup(), kStreamHostID);
    gWorld.mLocalPlayerIndex = 2;
    gCommunications = &theJoiner;
    KDMessage* theStaleAttack = Issue(theJoiner, new KDMAttackUnit(mHostUnit->mUnitID, false, false), kStreamJoinerID);
    KDMessage* theLasso = Issue(theJoiner, new KDMSelectUnits(2, {mJoinerUnit->mUnitID}, 1, 0), kStreamJoinerID);
    KDMessage* theGather = Issue(theJoiner, new KDMGatherResource(mHostUnit->mUnitID, true), kStreamJoinerID);
    KDMessage* theRestart = Issue(theJoiner, new KDMGameRestarting(), kStreamJoinerID);
    gCommunications = nullptr;
    EXPECT_EQ(theStaleAttack->mSelectionNumber, 0);
    EXPECT_EQ(theGather->mSelectionNumber, 1);
    AppendTurn(theStream, {theSelect, thePath});
    AppendTurn(theStream, {theLasso});
    AppendTurn(theStream, {theStaleAttack, theHalt});
    AppendTurn(theStream, {theGather, theRestart});
    return theStream;
  }

  /// One machine: the same start, the stream rebuilt through the engine's
  /// factory into the simulation's queue, then its ticks.
  std::vector<KDTickRecord> RunMachine(const std::vector<uint8_t>& inStream, bool inClient) {
    MakePhysics();
    StartSelections();
    KDCommunications theMachine(inClient);
    gCommunications = &theMachine;
    gWorld.mLocalPlayerIndex = inClient ? 2 : 1;
    size_t theLocation = 0;
    while (theLocation + 4 <= inStream.size()) {
      uint32_t theSize = 0;
      std::memcpy(&theSize, &inStream[theLocation], 4);
      NEMessage* theMessage = NEMessage::CreateMessage(&inStream[theLocation + 4], theSize);
      EXPECT_NE(theMessage, nullptr);
      if (theMessage != nullptr) mPhysics->QueueServerMessage(theMessage);
      theLocation += 4 + theSize;
    }
    mPhysics->mRunning = true;
    std::vector<KDTickRecord> theRecords;
    for (uint32_t i = 0; i < kStreamTicks; ++i) {
      mPhysics->Tick();
      KDTickRecord theRecord;
      theRecord.mChecksum = mPhysics->GenerateChecksum(false, kStreamSyncSelection);
      theRecord.mRecordedHost = theMachine.mSelection.mRecordedSelectionNumbers[kStreamHostID];
      theRecord.mRecordedJoiner = theMachine.mSelection.mRecordedSelectionNumbers[kStreamJoinerID];
      theRecord.mHostSelected = mOwner->mSelection->GetMembers().size();
      theRecord.mJoinerSelected = mEnemy->mSelection->GetMembers().size();
      theRecord.mJoinerDisplayed = mEnemy->mSelectionCopy->GetMembers().size();
      theRecords.push_back(theRecord);
    }
    gCommunications = nullptr;
    return theRecords;
  }

  KDComplexUnit* mHostUnit = nullptr;
  KDComplexUnit* mJoinerUnit = nullptr;
  uint32_t mSavedPlayerCount = 0;
};

TEST_F(KDMessageStreamTest, HostAndJoinerRunOneStreamAlike) {
  const std::vector<uint8_t> theStream = MakeStream();
  const std::vector<KDTickRecord> theHost = RunMachine(theStream, false);
  const std::vector<KDTickRecord> theJoiner = RunMachine(theStream, true);
  ASSERT_EQ(theHost.size(), kStreamTicks);
  for (uint32_t i = 0; i < kStreamTicks; ++i) EXPECT_EQ(theHost[i], theJoiner[i]) << "tick " << i;
  EXPECT_EQ(mPhysics->mTicksExecuted, 8u);  // four turns of two ticks
  // Turn 1 (ticks 0-1): the host's change is recorded; turn 2: the joiner's.
  EXPECT_EQ(theHost[0].mRecordedHost, 1);
  EXPECT_EQ(theHost[0].mRecordedJoiner, 0);
  EXPECT_EQ(theHost[2].mRecordedJoiner, 1);
  EXPECT_EQ(theHost[2].mJoinerSelected, 1u);
  // Turn 3: the attack numbered before the change is dropped everywhere and
  // the joiner's selection emptied; the host's halt runs and keeps its own.
  EXPECT_EQ(theHost[4].mJoinerSelected, 0u);
  EXPECT_EQ(theHost[4].mJoinerDisplayed, 0u);
  EXPECT_EQ(theHost[4].mHostSelected, 1u);
  EXPECT_NE(theHost[4].mChecksum, theHost[2].mChecksum);
}

/// What a machine's own send leaves on the message and the sender's
/// selection: each message is numbered once, as it goes, and a selection
/// change shows at once while the simulation's selection waits for its turn.
class KDLocalSendTest : public KDMessageStreamTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDLocalSendTest, NumbersEachMessageOnceAndShowsASelectionChangeAtOnce) {
  const bool theJoiner = GetParam();
  KDPlayer* const theSender = theJoiner ? mEnemy : mOwner;
  KDComplexUnit* const theUnit = theJoiner ? mJoinerUnit : mHostUnit;
  const uint8_t theSavedID = theSender->mCommID;
  std::unique_ptr<KDCommunications> theMachine;
  if (theJoiner) {
    theMachine = std::make_unique<KDClient>();
    // Its player carries the id the machine sends with.
    theSender->mCommID = theMachine->GetLocalPlayerID();
  } else {
    auto theHost = std::make_unique<KDServer>(UWideString("Host"), false);
    ASSERT_EQ(theHost->Listen(0, "127.0.0.1"), keseOK);
    // Its turns go to the simulation's queue, which this test leaves unrun.
    theHost->ContinueGame();
    theMachine = std::move(theHost);
  }
  gCommunications = theMachine.get();
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(theSender->GetNumber());
  struct Sent {
    KDMessage* mMessage;
    uint8_t mNumber;  ///< what it carries once sent
  };
  const std::vector<Sent> theSends = {
      {new KDMSelectUnit(theUnit->mUnitID), 1},
      {new KDMHaltSelectedGroup(), 1},
      {new KDMHaltSelectedGroup(), 1},
      {new KDMUnselectAllUnits(), 2},
      {new KDMSelectUnit(theUnit->mUnitID), 3},
      {new KDMGatherResource(theUnit->mUnitID, true), 3},
  };
  for (size_t i = 0; i < theSends.size(); ++i) {
    KDMessage* const theMessage = theSends[i].mMessage;
    theMachine->SendLocalInput(theMessage, kNEAddressAll);
    EXPECT_EQ(theMessage->mSelectionNumber, theSends[i].mNumber) << "message " << i;
    if (i == 0) {
      EXPECT_EQ(theSender->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{theUnit}));
      EXPECT_TRUE(theSender->mSelection->GetMembers().empty());
    }
    theMessage->Dereference();
  }
  EXPECT_EQ(theMachine->mSelection.mLocalSelectionNumber, 3);
  EXPECT_EQ(theSender->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{theUnit}));
  theMachine->StopNetworkThread();
  gCommunications = nullptr;
  theSender->mCommID = theSavedID;
}

INSTANTIATE_TEST_SUITE_P(Machines, KDLocalSendTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                           return std::string(inInfo.param ? "Joiner" : "Host");
                         });

/// A host on loopback with its turn clock running, delivering its turns to
/// this fixture's simulation, which the test ticks.
class KDHostSendTest : public KDMessageStreamTest {
 protected:
  void SetUp() override {
    KDMessageStreamTest::SetUp();
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      thePlayer->mSelection->RemoveAllMembers();
      thePlayer->CopySelectionToDisplayed();
    }
    gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->GetNumber());
    mHost = std::make_unique<KDServer>(UWideString("Host"), false);
    ASSERT_EQ(mHost->Listen(0, "127.0.0.1"), keseOK);
    mHost->SetTurnTiming(1, 50);
    gCommunications = mHost.get();
    mPhysics->mRunning = true;
    mHost->ContinueGame();
  }
  void TearDown() override {
    if (mHost != nullptr) mHost->StopNetworkThread();
    gCommunications = nullptr;
    mHost.reset();
    if (KDSavedGroup* theSaved = mOwner->GetSavedGroup(2)) theSaved->Clear();
    KDMessageStreamTest::TearDown();
  }
  /// Sends as the interface does: the host's own player, to every machine.
  void Send(KDMessage* inMessage) {
    mHost->SendLocalInput(inMessage, kNEAddressAll);
    inMessage->Dereference();
  }
  /// The ticks the host's turns brought, read on its network thread after
  /// everything sent before.
  uint32_t TicksReceived() {
    std::promise<uint32_t> theTicks;
    mHost->RunOnNetworkThread([&] { theTicks.set_value(mHost->mTicksReceived); });
    return theTicks.get_future().get();
  }
  /// Waits for a turn that carries what was sent, then ticks the simulation
  /// through every turn received so far. False when none came in time.
  bool PlaySentTurns() {
    const uint32_t theBefore = TicksReceived();
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    uint32_t theReceived = theBefore;
    while ((theReceived = TicksReceived()) <= theBefore) {
      if (std::chrono::steady_clock::now() > theDeadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    while (mPhysics->mTicksExecuted < theReceived) {
      if (std::chrono::steady_clock::now() > theDeadline) return false;
      mPhysics->Tick();
    }
    return true;
  }
  uint8_t Recorded() {
    TSCriticalSectionGuard theGuard(mHost->mSelection.mFastSelectionLock);
    return mHost->mSelection.mRecordedSelectionNumbers[kStreamHostID];
  }

  std::unique_ptr<KDServer> mHost;
};

TEST_F(KDHostSendTest, ASentSelectionShowsAtOnceAndItsTurnAppliesItAndTheOrdersAfterIt) {
  Send(new KDMSelectUnit(mHostUnit->mUnitID));
  Send(new KDMSavedGroupCreate(2));
  EXPECT_EQ(mOwner->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{mHostUnit}));
  EXPECT_TRUE(mOwner->mSelection->GetMembers().empty());
  ASSERT_TRUE(PlaySentTurns());
  EXPECT_EQ(Recorded(), 1);
  EXPECT_EQ(mOwner->mSelection->GetMembers(), (std::vector<KDComplexUnit*>{mHostUnit}));
  // The order numbered after the change ran: the group it saves holds the unit.
  ASSERT_NE(mOwner->GetSavedGroup(2), nullptr);
  EXPECT_EQ(mOwner->GetSavedGroup(2)->GetMemberCount(), 1u);

  // Emptied and recalled with the centre flag: the camera centres on the
  // sender's machine as it sends, and the turn brings the same selection.
  Send(new KDMUnselectAllUnits());
  EXPECT_TRUE(mOwner->mSelectionCopy->GetMembers().empty());
  gCameraControl.CenterOnPoint({20.0f, 25.0f, 0.0f}, true);
  Send(new KDMSavedGroupSelect(2, true));
  const GE3DPoint theUnit = mHostUnit->GetPosition();
  EXPECT_NEAR(gCameraControl.GetLookAt().x, theUnit.x, 0.01f);
  EXPECT_NEAR(gCameraControl.GetLookAt().y, theUnit.y, 0.01f);
  EXPECT_EQ(mOwner->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{mHostUnit}));
  Send(new KDMHaltSelectedGroup());
  ASSERT_TRUE(PlaySentTurns());
  EXPECT_EQ(Recorded(), 3);
  EXPECT_EQ(mOwner->mSelection->GetMembers(), (std::vector<KDComplexUnit*>{mHostUnit}));
  EXPECT_EQ(mOwner->mSelectionCopy->GetMembers(), (std::vector<KDComplexUnit*>{mHostUnit}));
}

}  // namespace
