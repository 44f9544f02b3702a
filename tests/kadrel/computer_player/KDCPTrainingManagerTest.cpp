// The training manager: citizens topped up in batches, orders dealt to the
// least busy buildings, queuing, a lost building's items, cancellation and
// the record.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPManagers.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

// Checks how units move through the training manager's books: QueueUnits adds a pending entry and
// a resource need, OrderTraining turns pending units into items on building queues, RemoveUnit
// puts a lost building's items back, and CancelQueuedUnits takes units out of either stage. Tests
// place units with Own, drive the manager through T() and then check its pending entries against
// mQueuedCounts, mTotalQueued and mTotalInTraining, which have to move together. The last tests
// write the state with Persist and read it back through Restore, whole, altered or cut short.
class KDCPTraining : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mCentreClass = Kind(kTownCentre, 2);
    mBarracksClass = Kind(kBarracks, 2);
    mCitizenClass = Kind(kCitizen, 6, {kTownCentre});
    // The 10 is what one soldier adds to the need for resource 2: five queued soldiers give 50 in
    // the tests below.
    mSoldierClass = Kind(kSoldier, 3, {kBarracks}, 10);
  }
  // Writes a 2.25 record, which is older than 2.64 and so carries no in-training count. The check
  // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
  std::vector<uint8_t> Save() const {
    FSMemoryFile theFile;
    EXPECT_EQ(mComputer->mCivilizationManager->mTrainingManager->Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }
  KDUnitClass* mCentreClass = nullptr;
  KDUnitClass* mBarracksClass = nullptr;
  KDUnitClass* mCitizenClass = nullptr;
  KDUnitClass* mSoldierClass = nullptr;
};

struct TrainingBatchCase {
  const char* mName;
  int32_t mKind;
  int32_t mQueued;
};
class KDCPCitizenBatch : public KDCPTraining, public ::testing::WithParamInterface<TrainingBatchCase> {};
// The batch size follows the map kind: 10 on 27001, 5 on the other three. It is not trimmed to the
// free places, as 10 are queued with only 7 free.
TEST_P(KDCPCitizenBatch, SevenFreeAndTwelveShortQueueABatch) {
  mComputer->mMapKind = GetParam().mKind;
  Own(mCentreClass, 10, 10)->mIsComplete = 0;  // nothing is ordered at once
  for (int32_t i = 0; i < 3; ++i) Own(mCitizenClass, 12 + i, 12);
  mComputer->mAdjustedPopulationLimit = 20;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.75f;  // target 15, 12 above the 3 citizens
  mComputer->mPopulation = 13;                                // 7 free
  T().mCanSpendForCitizenMaintenance = 1;
  T().Update(1000);
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  EXPECT_EQ(T().mPendingByEpoch[0][0].mClassID, kCitizen);
  EXPECT_EQ(T().mPendingByEpoch[0][0].mCount, GetParam().mQueued);
  EXPECT_EQ(T().mQueuedCounts.at(kCitizen), GetParam().mQueued);
  EXPECT_EQ(T().mTotalQueued, GetParam().mQueued);
  // A second turn adds no batch while one is queued.
  T().Update(2000);
  EXPECT_EQ(T().mTotalQueued, GetParam().mQueued);
}
// The names become test name suffixes, so gtest needs them unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPCitizenBatch,
                         ::testing::Values(TrainingBatchCase{"Mainland", 27001, 10}, TrainingBatchCase{"Islands", 27004, 5},
                                           TrainingBatchCase{"Kind27003", 27003, 5}, TrainingBatchCase{"Kind27011", 27011, 5}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// For three barracks, mQueues is the number of items already waiting and mOrders the number of
// soldiers each should receive out of four.
struct TrainingDealCase {
  const char* mName;
  std::array<int32_t, 3> mQueues;
  std::array<int32_t, 3> mOrders;
};
class KDCPDeal : public KDCPTraining, public ::testing::WithParamInterface<TrainingDealCase> {};
// Buildings are ranked once by queue length and then served in rounds. With queues 0, 2, 1 the
// turns go to the first, third, second and first again, giving 2, 1, 1. Ranking anew after every
// order would give 3, 0, 1 instead.
TEST_P(KDCPDeal, OrdersGoToTheShortestQueuesFirstInTurn) {
  std::array<KDComplexUnit*, 3> theBarracks{};
  for (size_t i = 0; i < 3; ++i) {
    theBarracks[i] = Own(mBarracksClass, 10 + 4 * static_cast<int32_t>(i), 10);
    // 1999 is filler that only lengthens the queue; Items below counts soldiers alone.
    for (int32_t j = 0; j < GetParam().mQueues[i]; ++j) theBarracks[i]->mProductionQueue.push_back({1999, {}});
  }
  T().QueueUnits(kSoldier, 4, 0, 0);
  int32_t theOrdered = 0;
  ASSERT_TRUE(T().OrderTraining(T().mPendingByEpoch[0][0], theOrdered));
  EXPECT_EQ(theOrdered, 4);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Items(theBarracks[i], 1000 + kSoldier), GetParam().mOrders[i]) << i;
  EXPECT_EQ(T().mTotalInTraining, 4);
  EXPECT_EQ(T().mTotalQueued, 0);
  // The class keeps its entry at zero; at() would throw if it had been erased.
  EXPECT_EQ(T().mQueuedCounts.at(kSoldier), 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPDeal,
                         ::testing::Values(TrainingDealCase{"ZeroTwoOne", {0, 2, 1}, {2, 1, 1}},
                                           TrainingDealCase{"TwoZeroOne", {2, 0, 1}, {1, 2, 1}},
                                           TrainingDealCase{"EqualQueuesKeepTheirOrder", {1, 1, 0}, {1, 1, 2}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPTraining, ASecondQueuingJoinsTheFirstEntry) {
  Own(mBarracksClass, 10, 10);
  T().QueueUnits(kSoldier, 2, 7, 3);
  T().QueueUnits(kSoldier, 3, 0, 9);
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  const KDCPPendingUnitCount& e = T().mPendingByEpoch[0][0];
  EXPECT_EQ(e.mCount, 5);
  // The first call's town and continent stay; the second call's 0 and 9 are ignored and only its
  // count is added.
  EXPECT_EQ(e.mTownID, 7);
  EXPECT_EQ(e.mContinentID, 3);
  EXPECT_EQ(T().mTotalQueued, 5);
  EXPECT_EQ(Civ().mResourceManager->GetNeed(2), 50);
}

TEST_F(KDCPTraining, WithoutAProducerTheBuildingIsAskedForAndTheUnitsWait) {
  T().QueueUnits(kSoldier, 2, 0, 0);
  // One barracks is requested, not one per soldier, since a single producer can train both.
  EXPECT_EQ(Requests(kBarracks), 1);
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  // A building raised by citizens is asked of the build manager instead.
  KDUnitClass* const theWall = Kind(700, 2, {kCitizen});
  Own(mCitizenClass, 5, 5);
  T().QueueUnits(700, 2, 0, 0);
  // Here each unit is itself a building, so two requests go out and nothing enters the training
  // queue.
  EXPECT_EQ(Requests(700), 2);
  EXPECT_FALSE(T().IsClassQueued(theWall->mClassID));
}

TEST_F(KDCPTraining, ALostBuildingsItemsAreQueuedAgainOneByOne) {
  KDComplexUnit* const theBarracks = Own(mBarracksClass, 10, 10);
  T().QueueUnits(kSoldier, 1, 0, 0);  // a pending entry the items join
  theBarracks->mProductionQueue.push_back({1000 + kSoldier, {}});
  theBarracks->mProductionQueue.push_back({1000 + kSoldier, {}});
  // The item being worked on is held apart from the queue and has to be counted too: 1 pending + 2
  // queued + 1 in work = 4.
  theBarracks->mResearchItem = 1000 + kSoldier;
  T().mTotalInTraining = 2;  // one of the three arrived already
  // The items must still be on the building at this call, as they are read from it.
  T().RemoveUnit(theBarracks);
  theBarracks->mResearchItem = kkdNoTechnology;
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  EXPECT_EQ(T().mPendingByEpoch[0][0].mCount, 4);
  EXPECT_EQ(T().mTotalQueued, 4);
  EXPECT_EQ(T().mTotalInTraining, 0);  // never below 0
  EXPECT_EQ(T().CountUnitsOfClass(kBarracks), 0);
}

TEST_F(KDCPTraining, CancellingBalancesEveryCounterAndTheNeeds) {
  KDComplexUnit* const theBarracks = Own(mBarracksClass, 10, 10);
  T().QueueUnits(kSoldier, 5, 0, 0);
  KDCPPendingUnitCount theTwo = T().mPendingByEpoch[0][0];
  // Ordering from a copy with a count of 2 sends out only part of the five.
  theTwo.mCount = 2;
  int32_t theOrdered = 0;
  ASSERT_TRUE(T().OrderTraining(theTwo, theOrdered));
  // OrderTraining lowers the totals but not the entry's own count, so the caller takes the ordered
  // units off: 5 - 2 = 3.
  T().mPendingByEpoch[0][0].mCount -= theOrdered;
  ASSERT_EQ(Items(theBarracks, 1000 + kSoldier), 2);
  // The need stays at 50 because ordering does not release it; only cancelling does here.
  EXPECT_EQ(Civ().mResourceManager->GetNeed(2), 50);
  // Pending units go first: 3 from the entry, then 1 from the barracks, leaving 1 in training and
  // a need of 50 - 40 = 10.
  EXPECT_TRUE(T().CancelQueuedUnits(kSoldier, 4, 0, 0));
  EXPECT_TRUE(T().mPendingByEpoch[0].empty());
  EXPECT_EQ(T().mQueuedCounts.at(kSoldier), 0);
  EXPECT_EQ(T().mTotalQueued, 0);
  EXPECT_EQ(T().mTotalInTraining, 1);
  EXPECT_EQ(Items(theBarracks, 1000 + kSoldier), 1);
  EXPECT_EQ(Civ().mResourceManager->GetNeed(2), 10);
  // More than there is: what is there goes, and the answer says so.
  EXPECT_FALSE(T().CancelQueuedUnits(kSoldier, 3, 0, 0));
  EXPECT_EQ(T().mTotalInTraining, 0);
  EXPECT_EQ(Civ().mResourceManager->GetNeed(2), 0);
}

TEST_F(KDCPTraining, ATechnologyOutsideTheEpochsIsNotQueued) {
  KDUnitClass* const theLate = Kind(502, 3, {kBarracks}, 0, 14 * 1000 + 1000 + 2);
  // With a producer present, a missing building cannot be the reason that nothing is queued.
  Own(mBarracksClass, 10, 10);
  T().QueueUnits(theLate->mClassID, 2, 0, 0);
  EXPECT_FALSE(T().IsClassQueued(theLate->mClassID));
  EXPECT_EQ(T().mTotalQueued, 0);
}

TEST_F(KDCPTraining, TheRecordRoundTripsAndDropsImpossibleCounts) {
  Own(mBarracksClass, 10, 10);
  Own(mCentreClass, 14, 10);
  T().QueueUnits(kSoldier, 299, 4, 6);
  T().QueueUnits(kCitizen, 3, 0, 0);
  T().mCanSpendForCitizenMaintenance = 1;
  const std::vector<uint8_t> theBytes = Save();
  std::string theDump;
  T().DumpOutOfSynch(theDump);
  const uint32_t theSum = T().GetChecksum();
  // Emptying the manager first means that whatever matches afterwards came out of the record.
  T().Clear();
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(T().Restore(2, 25, theFile), keseOK);
  T().RebuildLists();
  EXPECT_EQ(Save(), theBytes);
  std::string theAgain;
  T().DumpOutOfSynch(theAgain);
  EXPECT_EQ(theAgain, theDump);
  EXPECT_EQ(T().GetChecksum(), theSum);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  Storage Unit Type Loop 0 Count:        299\n"), std::string::npos);

  // A count of 300 is dropped; the rest of the record stays.
  std::vector<uint8_t> theLarger = theBytes;
  // The count is stored low byte first: 299 is 2B 01 and 300 is 2C 01.
  theLarger[8] = 0x2C;  // 299 → 300 in the first entry's count
  theLarger[9] = 0x01;
  FSMemoryFile theLargerFile(theLarger.data(), static_cast<uint32_t>(theLarger.size()));
  // Restore replaces the pending entries instead of adding to them, so the soldiers queued before
  // this call are gone as well.
  ASSERT_EQ(T().Restore(2, 25, theLargerFile), keseOK);
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  EXPECT_EQ(T().mPendingByEpoch[0][0].mClassID, kCitizen);
}

// The units still in training come back from 2.64 on, so a loaded game
// holds back its next orders as the saving game does; an older file holds
// none and its game starts again from none. A 2.64 record cut before the
// count fails.
TEST_F(KDCPTraining, TheUnitsInTrainingComeBackFrom64AndOlderFilesStartFromNone) {
  Own(mBarracksClass, 10, 10);
  T().QueueUnits(kSoldier, 2, 0, 0);
  T().mTotalInTraining = 3;
  for (const uint32_t theMinor : {63u, 64u}) {
    SCOPED_TRACE(theMinor);
    FSMemoryFile theFile;
    ASSERT_EQ(T().Persist(2, theMinor, theFile), keseOK);
    const std::vector<uint8_t> theBytes = theFile.GetBytes();
    // A value differing from both expected results, 3 and 0, shows that Restore really sets the
    // count.
    T().mTotalInTraining = 7;
    FSMemoryFile theRead(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    ASSERT_EQ(T().Restore(2, theMinor, theRead), keseOK);
    EXPECT_EQ(T().mTotalInTraining, theMinor >= 64 ? 3 : 0);
    EXPECT_EQ(T().mTotalQueued, 2);
    // The 2.63 pass leaves 0 behind, so the 3 is put back before the 2.64 record is written.
    T().mTotalInTraining = 3;
    if (theMinor < 64) continue;
    FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theBytes.size() - 1));
    EXPECT_NE(T().Restore(2, theMinor, theCut), keseOK);
    EXPECT_EQ(T().mTotalInTraining, 3) << "a failed record changes nothing";
  }
}

TEST_F(KDCPTraining, ACountTheFileCannotHoldFailsTheRecordAndKeepsTheState) {
  Own(mBarracksClass, 10, 10);
  T().QueueUnits(kSoldier, 2, 0, 0);
  std::vector<uint8_t> theBytes = Save();
  // Byte 3 is the high byte of that count, turning 1 into 0x40000001 entries, far more than the
  // remaining bytes could hold.
  theBytes[3] = 0x40;  // the first queue's count becomes huge
  FSMemoryFile theFile(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(T().Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(T().mPendingByEpoch[0].size(), 1u);
  const std::vector<uint8_t> theWhole = Save();
  // Every proper prefix, the empty file included, has to fail. Restore therefore may not touch the
  // live state until the whole record has been read.
  for (size_t theLength = 0; theLength < theWhole.size(); ++theLength) {
    FSMemoryFile theCut(theWhole.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(T().Restore(2, 25, theCut), keseOK) << theLength;
  }
  EXPECT_EQ(T().mTotalQueued, 2);
}

}  // namespace
