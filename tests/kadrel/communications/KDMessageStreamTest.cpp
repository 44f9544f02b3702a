// End to end: the turns of a two-player game leave the machines as one
// byte stream (turn markers, selection changes, orders, one order that
// overtook its sender's selection change); a host and a joining machine,
// each from the same start, rebuild it through the engine's factory and run
// it through the simulation's turns. Both show the same selections,
// recorded numbers and checksum at every tick, and both drop the stale
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMLassoMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMSetupMessages.h"
#include "kadrel/communications/KDMessageFactory.h"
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

}  // namespace
