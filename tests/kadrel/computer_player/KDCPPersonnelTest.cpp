// The personnel pool: requests filled from the pool and by training, units
// arriving later, cancelled training, expiry, the saved record with its
// refusals and the repair that drops duplicates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"
#include "tests/kadrel/units/KDUnitTestSupport.h"

namespace {

// Checks how a computer player's personnel pool hands units to requests and orders training for
// what is lacking. RequestUnits empties the pool first and queues the rest with the trainer; a
// unit that comes in later goes to the lowest open request, or to the pool when none is open.
// Cancelled or obsolete training, expiry and lost units take lines off again. The pool and the
// training queue belong to the shared computer player, so the queue count shows what the requests
// did. Later tests save, damage and restore the record, and cover the special units and the
// retirement of obsolete soldiers.
class KDCPPersonnelTest : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    Kind(kBarracks, 2);
    mSoldierClass = Kind(kSoldier, 5, {kBarracks});
    mSoldierClass->mMaxVelocity = 2.0f;
    mSoldierClass->mBaseAttack = 4;
    gSimulationSeam.mGameTime = 1000;
  }
  KDCPPersonnel& P() { return *mComputer->mCombatManager->mPersonnel; }
  int32_t Queued() { return T().mQueuedCounts[kSoldier]; }
  KDComplexUnit* Soldier() { return Own(mSoldierClass, 10, 10); }
  std::vector<uint8_t> Save() {
    FSMemoryFile theFile;
    EXPECT_EQ(P().Persist(2, 25, theFile), keseOK);
    return theFile.GetBytes();
  }

  KDUnitClass* mSoldierClass = nullptr;
};

TEST_F(KDCPPersonnelTest, ThreeWantedWithOnePooledDeliversOneAndOrdersTwo) {
  KDComplexUnit* const thePooled = Soldier();
  P().AddUnit(thePooled);
  ASSERT_EQ(P().GetAvailableUnits().size(), 1u);
  // Three entries meet one pooled unit, so the fill is 1/3 and the other two are queued for
  // training. The expiry counts from the clock value of 1000 set in SetUp.
  KDCPPersonnelRequestRef theRequest = P().RequestUnits({kSoldier, kSoldier, kSoldier}, {}, 0);
  EXPECT_FLOAT_EQ(theRequest->mFillFraction, 1.0f / 3.0f);
  EXPECT_EQ(theRequest->mDeliveredCount, 1);
  EXPECT_TRUE(P().GetAvailableUnits().empty());
  EXPECT_EQ(Queued(), 2) << "one unit ordered per entry the pool could not serve";
  EXPECT_EQ(thePooled->mComputerPlayerState, kkdcpStateDelivered);
  EXPECT_EQ(theRequest->mExpiryTime, 1000 + KDCPPersonnel::kRequestLife);

  KDComplexUnit* const theLater = Soldier();
  P().AddUnit(theLater);
  EXPECT_TRUE(P().GetAvailableUnits().empty()) << "a later unit goes to the request, not the pool";
  EXPECT_EQ(theRequest->mDeliveredCount, 2);
  EXPECT_EQ(Queued(), 2) << "filling by arrival orders nothing more";

  // The requester takes a unit out; the unit stays alive with the world.
  EXPECT_EQ(theRequest->mEntries.back().mUnit != nullptr ? 1 : 0, 1);
  theRequest->TakeLastUnit();
  EXPECT_EQ(theRequest->GetEntryCount(), 2);
}

TEST_F(KDCPPersonnelTest, NamedUnitComesFromThePoolAndAVanishedOneLosesItsLine) {
  KDComplexUnit* const theUnit = Soldier();
  P().AddUnit(theUnit);
  // The second id belongs to no unit. Its line is taken out before the fraction is formed, so one
  // of one counts as 1.0 and not one of two as 0.5.
  KDCPPersonnelRequestRef theRequest =
      P().RequestUnits({}, {static_cast<int32_t>(theUnit->mUnitID), 0x03FFFFF0}, 0);
  ASSERT_EQ(theRequest->GetEntryCount(), 1);
  EXPECT_EQ(theRequest->mEntries[0].mUnit, theUnit);
  EXPECT_FLOAT_EQ(theRequest->mFillFraction, 1.0f);
  EXPECT_TRUE(P().GetAvailableUnits().empty());
}

TEST_F(KDCPPersonnelTest, ReturnedUnitGoesToTheLowestOpenRequest) {
  KDCPPersonnelRequestRef theFirst = P().RequestUnits({kSoldier}, {}, 0);
  KDCPPersonnelRequestRef theSecond = P().RequestUnits({kSoldier}, {}, 0);
  P().ReturnUnit(Soldier());
  EXPECT_EQ(theFirst->mDeliveredCount, 1);
  EXPECT_EQ(theSecond->mDeliveredCount, 0);
  P().ReturnUnit(Soldier());
  EXPECT_EQ(theSecond->mDeliveredCount, 1);
}

TEST_F(KDCPPersonnelTest, CancelledTrainingRemovesOutstandingLinesAcrossRequests) {
  KDCPPersonnelRequestRef theFirst = P().RequestUnits({kSoldier, kSoldier}, {}, 0);
  KDCPPersonnelRequestRef theSecond = P().RequestUnits({kSoldier}, {}, 0);
  KDCPPersonnelRequestRef theThird = P().RequestUnits({kSoldier, kSoldier}, {}, 0);
  // The three cancelled units are spread over the requests from the lowest on: two lines from the
  // first, one from the second, none left for the third. Lines are taken out, not marked, which is
  // why a request can end up empty.
  P().OnUnitsCancelled(kSoldier, 3);
  EXPECT_TRUE(theFirst->IsEmpty());
  EXPECT_TRUE(theSecond->IsEmpty());
  EXPECT_EQ(theThird->GetEntryCount(), 2) << "the count ran out before the third request";
  EXPECT_FLOAT_EQ(theFirst->mFillFraction, 1.0f) << "an emptied request counts as staffed";
}

TEST_F(KDCPPersonnelTest, TrainingDroppedAtAnEpochAdvanceCancelsTheRequestsWaitingOnIt) {
  KDCPPersonnelRequestRef theRequest = P().RequestUnits({kSoldier, kSoldier}, {}, 0);
  ASSERT_EQ(theRequest->GetEntryCount(), 2);
  ASSERT_EQ(Queued(), 2) << "the request ordered its soldiers";
  // The soldier is trained no more from epoch 1: entering it drops the
  // order, and the request stops waiting for the soldiers.
  mComputer->mTechTree->GetDatabaseRecord(mSoldierClass->mTechTreeID)->mObsoleteEpoch = 0;
  // The call goes to the trainer, not to the pool: dropping the order there has to reach the
  // request, or it would wait for soldiers that are no longer in the queue.
  T().DropObsoleteEntries(1);
  EXPECT_EQ(Queued(), 0);
  EXPECT_TRUE(theRequest->IsEmpty());
}

TEST_F(KDCPPersonnelTest, ExpiredRequestWithoutDeliveriesIsDroppedAndCancelsItsTraining) {
  KDCPPersonnelRequestRef theOpen = P().RequestUnits({kSoldier, kSoldier}, {}, 0);
  KDCPPersonnelRequestRef theFilled = P().RequestUnits({kSoldier}, {}, 0);
  P().AddUnit(Soldier());  // goes to the first request
  ASSERT_EQ(theOpen->mDeliveredCount, 1);
  P().AddUnit(Soldier());  // the first is not full yet: it takes this one too
  P().AddUnit(Soldier());
  ASSERT_EQ(theFilled->mDeliveredCount, 1);
  KDCPPersonnelRequestRef theEmpty = P().RequestUnits({kSoldier}, {}, 0);
  // The requests ordered 2 + 1 + 1 units. The soldiers handed over above were made by hand, so
  // their arrival takes nothing off the queue.
  ASSERT_EQ(Queued(), 4);

  const uint32_t theExpiry = static_cast<uint32_t>(theEmpty->mExpiryTime);
  // The three requests were made at the same time and so share this expiry. One tick earlier all
  // three stay; on the tick itself the one without a delivery goes.
  P().Update(theExpiry - 1);
  EXPECT_EQ(P().GetRequests().size(), 3u);
  P().Update(theExpiry);
  EXPECT_EQ(P().GetRequests().count(theEmpty->mId), 0u) << "nothing delivered: dropped";
  EXPECT_EQ(P().GetRequests().count(theFilled->mId), 1u) << "delivered units keep it open";
  EXPECT_EQ(P().GetRequests().count(theOpen->mId), 1u);
  EXPECT_EQ(Queued(), 3) << "the dropped request's outstanding line cancelled its unit";
  EXPECT_EQ(P().GetNextUpdateTime(), theExpiry + KDCPPersonnel::kUpdateInterval);
}

TEST_F(KDCPPersonnelTest, LostUnitLeavesPoolOrRequest) {
  KDComplexUnit* const thePooled = Soldier();
  P().AddUnit(thePooled);
  EXPECT_TRUE(P().RemoveUnit(thePooled));
  EXPECT_TRUE(P().GetAvailableUnits().empty());
  EXPECT_EQ(thePooled->mComputerPlayerState, kkdcpStateReleased);
  KDCPPersonnelRequestRef theRequest = P().RequestUnits({kSoldier}, {}, 0);
  KDComplexUnit* const theDelivered = Soldier();
  P().AddUnit(theDelivered);
  EXPECT_TRUE(P().RemoveUnit(theDelivered));
  EXPECT_TRUE(theRequest->IsEmpty());
  EXPECT_FALSE(P().RemoveUnit(theDelivered));
}

TEST_F(KDCPPersonnelTest, RecordRoundTripsAndRepairDropsDuplicates) {
  KDComplexUnit* const a = Soldier();
  KDComplexUnit* const b = Soldier();
  P().AddUnit(a);
  KDCPPersonnelRequestRef theRequest = P().RequestUnits({kSoldier, kSoldier}, {}, 0);
  P().AddUnit(b);
  P().AddUnit(Soldier());  // to the pool: the request is full
  const std::vector<uint8_t> theBytes = Save();

  KDCPPersonnel theCopy(mComputer);
  FSMemoryFile theFile = KDTestMemoryFile(theBytes);
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  // A sound record needs no repair, so the call reports 0. The copy is then written out again, and
  // equal bytes and checksums show that nothing was lost on the way.
  EXPECT_EQ(theCopy.RepairPointers(2, 25), 0);
  FSMemoryFile theAgain;
  ASSERT_EQ(theCopy.Persist(2, 25, theAgain), keseOK);
  EXPECT_EQ(theAgain.GetBytes(), theBytes);
  EXPECT_EQ(theCopy.GetChecksum(), P().GetChecksum());

  // The same unit pooled twice: the repair keeps only its first place.
  FSMemoryFile theEdited;
  // Writes the record by hand in the order Restore reads it: the pool count, a class id and a unit
  // id for each unit, the request count, one more number and a last count. Both pool entries carry
  // the same unit id.
  theEdited.Write(uint32_t{2});
  for (int i = 0; i < 2; ++i) {
    theEdited.Write(kSoldier);
    theEdited.Write(static_cast<int32_t>(b->mUnitID));
  }
  theEdited.Write(uint32_t{0});
  theEdited.Write(int32_t{0});
  theEdited.Write(uint32_t{0});
  KDCPPersonnel theRepaired(mComputer);
  FSMemoryFile theRead = KDTestMemoryFile(theEdited.GetBytes());
  ASSERT_EQ(theRepaired.Restore(2, 25, theRead), keseOK);
  theRepaired.RepairPointers(2, 25);
  EXPECT_EQ(theRepaired.GetAvailableUnits().size(), 1u);
}

struct PersonnelCountCase {
  const char* mName;
  size_t mOffset;  ///< where the count stands in the record
};
class KDCPPersonnelCounts : public KDCPPersonnelTest, public ::testing::WithParamInterface<PersonnelCountCase> {};

TEST_P(KDCPPersonnelCounts, CountPastTheFileIsRefusedAndChangesNothing) {
  P().AddUnit(Soldier());
  std::vector<uint8_t> theBytes = Save();
  ASSERT_GT(theBytes.size(), GetParam().mOffset + 4);
  // The fourth byte is the high one of a little-endian count, so a count of 1 becomes 0x7F000001,
  // far more entries than the file holds.
  theBytes[GetParam().mOffset + 3] = 0x7F;
  KDCPPersonnel theCopy(mComputer);
  FSMemoryFile theFile = KDTestMemoryFile(theBytes);
  EXPECT_EQ(theCopy.Restore(2, 25, theFile), keseCorruptData);
  EXPECT_TRUE(theCopy.GetAvailableUnits().empty());
  EXPECT_TRUE(theCopy.GetRequests().empty());
}

// The offsets hold for a pool of one unit and no requests: 4 bytes for the count and 8 for the
// unit put the request count at 12, and 4 + 4 more put the last one at 20.
INSTANTIATE_TEST_SUITE_P(Counts, KDCPPersonnelCounts,
                         ::testing::Values(PersonnelCountCase{"Pool", 0}, PersonnelCountCase{"Requests", 12},
                                           PersonnelCountCase{"Parked", 20}),
                         [](const ::testing::TestParamInfo<PersonnelCountCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDCPPersonnelTest, TruncatedRecordFailsAtEveryLength) {
  KDCPPersonnelRequestRef theRequest = P().RequestUnits({kSoldier}, {}, 0);
  P().AddUnit(Soldier());
  P().AddUnit(Soldier());
  const std::vector<uint8_t> theBytes = Save();
  // Covers the empty file and each cut up to one byte short. Beyond the failure code the copy must
  // show no requests, so a half-read record is not taken over.
  for (size_t n = 0; n < theBytes.size(); ++n) {
    KDCPPersonnel theCopy(mComputer);
    FSMemoryFile theFile = KDTestMemoryFile(std::vector<uint8_t>(theBytes.begin(), theBytes.begin() + n));
    EXPECT_NE(theCopy.Restore(2, 25, theFile), keseOK) << n;
    EXPECT_TRUE(theCopy.GetRequests().empty()) << n;
  }
}

TEST_F(KDCPPersonnelTest, PowerFiftyThreeAsksForItsSpecialUnitsOnlyWhenNoneIsThereOrComing) {
  constexpr int32_t kSpecial = KDCPPersonnel::kSpecialUnitClass;
  Kind(kSpecial, 5, {kBarracks})->mMaxVelocity = 2.0f;
  const auto Wanted = [&] {
    int32_t theCount = 0;
    for (const auto& [theID, theRequest] : P().GetRequests()) {
      for (const KDCPPersonnelEntry& e : theRequest->mEntries) theCount += e.mClassID == kSpecial ? 1 : 0;
    }
    return theCount;
  };
  P().Update(2000);
  EXPECT_EQ(Wanted(), 0) << "without the power";

  // SetCivFlag takes an index that starts at the first power, so the power's number is shifted by
  // kFirstPower.
  mComputer->SetCivFlag(KDCPPersonnel::kSpecialUnitPower - KDCivPowersManager::kFirstPower, true);
  P().Update(3000);
  EXPECT_EQ(Wanted(), 0) << "no unit of the define-12 class yet";

  Own(Kind(kAirport, 2), 30, 30);
  P().Update(4000);
  // The amount may lie between 1 and 5, so the first result is kept and the later checks compare
  // with it instead of a fixed number.
  const int32_t theFirst = Wanted();
  EXPECT_GE(theFirst, 1);
  EXPECT_LE(theFirst, 5);
  EXPECT_EQ(T().mQueuedCounts[kSpecial], theFirst) << "each one ordered";

  P().Update(5000);
  EXPECT_EQ(Wanted(), theFirst) << "none asked again while some are queued";
}

TEST_F(KDCPPersonnelTest, ObsoleteSoldiersOfSet356AreRetiredOnlyFromEpochEightWithAHumanInTheGame) {
  // A set's place in the table is its index.
  std::string theSets = "table = DBUnitSet\n";
  for (int32_t i = 0; i < 356; ++i) theSets += "[record]\n";
  KDTestLoadTableText(kkdttUnitSet, theSets + "[record]\nIndex = 356\nClassIDs = 501\n");
  // The bit field is sized by the number of loaded sets before bit 356 is set, so the table has to
  // be in place first.
  mSoldierClass->mUnitSetBits.Reset(gUnitSetManager.GetUnitSetCount());
  mSoldierClass->mUnitSetBits.Set(356);
  KDTechTreeNode* const theNode = mComputer->mTechTree->GetDatabaseRecord(mSoldierClass->mTechTreeID);
  ASSERT_NE(theNode, nullptr);
  struct Case {
    const char* mName;
    bool mHuman;
    int32_t mEpoch;
    bool mObsolete;
    bool mInSet;
    bool mRetired;
  };
  // The first row meets all the conditions and is the one that retires its unit; each row after it
  // breaks a single condition.
  const Case theCases[] = {
      {"retired", true, 8, true, true, true},
      {"no human player", false, 8, true, true, false},
      {"before epoch eight", true, 7, true, true, false},
      {"current class", true, 8, false, true, false},
      {"not of the set", true, 8, true, false, false},
  };
  // Kept so that slot 1 can be put back at the end of each turn: the human player is local to the
  // loop body and must not stay in the world once it is gone.
  KDPlayer* const thePlain = gWorld.mPlayers[1] != nullptr ? gWorld.GetKDPlayer(1) : nullptr;
  for (const Case& c : theCases) {
    KDHumanPlayer theHuman(UWideString("human"), 1);
    gWorld.mPlayers[1] = c.mHuman ? &theHuman : thePlain;
    mComputer->mTechTree->mCurrentEpoch = c.mEpoch;
    theNode->mIsObsolete = c.mObsolete ? 1 : 0;
    theNode->mObsoleteEpoch = 13;
    if (!c.mInSet) mSoldierClass->mUnitSetBits.Clear(356);
    KDComplexUnit* const theUnit = Soldier();
    P().RetireObsoleteUnits();
    // No human sees the unit: there is no sight on this map.
    EXPECT_EQ(theUnit->mHitPoints == 0, c.mRetired) << c.mName;
    gWorld.mPlayers[1] = thePlain;
    mSoldierClass->mUnitSetBits.Set(356);
  }
  // The sets loaded above are held in a global, so they are released here rather than left for the
  // next test.
  gUnitSetManager.Release();
}

}  // namespace
