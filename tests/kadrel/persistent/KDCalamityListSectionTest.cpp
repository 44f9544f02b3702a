// The saved game's calamity-list section: the calamities, their contagion
// helpers and the queued ones round trip and are handed to the manager; old
// bodies still read; damaged bodies are refused with an error.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/calamities/KDCCOneTimeAreaOfEffect.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

/// Saves the live section, reads it back and clears the world as a load
/// does before the section hands over.
void SaveAndReadSection(KDPCalamityHelper& outRead) {
  FSMemoryFile theFile;
  KDPCalamityHelper theSaved;
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  theFile.Rewind();
  ASSERT_EQ(outRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  KDCalamityManager::Instance().DeleteActiveCalamities();
  gWorld.GetContagionManager()->Clear();
}

class KDCalamityListSectionTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    KDRecord theRecord = KDMakeTestCalamityRecord(7, 7, 100000);
    theRecord.SetFloat(KDCalamityLayout::kKindParameters.GetElementOffset(0), 3.0f);
    theRecord.SetInt32(KDCalamityLayout::kKindIntegers.GetElementOffset(0), 2);
    theRecord.SetInt32(KDCalamityLayout::kKindIntegers.GetElementOffset(1), 500);
    theRecord.SetInt32(KDCalamityLayout::kKindIntegers.GetElementOffset(2), 40);
    theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 3);
    mPlague = KDAddTestCalamityClass<KDTestPlagueKind>(Manager(), theRecord);
    mLocation = KDAddTestCalamityClass<KDTestLocationKind>(Manager(), KDMakeTestCalamityRecord(5, 3, 100000));
    mCaster = MakeKnown(10, 10);
    mTarget = MakeKnown(13, 10, mEnemy);
  }
  /// A plague on the target, a location power queued as a kind queues one.
  void Cast() {
    ASSERT_TRUE(Manager().CastUnitCalamity(7, static_cast<int32_t>(mCaster->mUnitID),
                                           static_cast<int32_t>(mTarget->mUnitID), 1));
    Manager().QueueCalamity(mLocation->MakeCalamity(GE3DPoint{6.0f, 7.0f, 0.0f}, mCaster, 1));
  }
  static void SaveAndRead(KDPCalamityHelper& outRead) { SaveAndReadSection(outRead); }
  uint32_t Sum() const {
    return KDCalamityManager::Instance().GetChecksum() + gWorld.GetContagionManager()->ComputeChecksum();
  }

  KDTestPlagueKind* mPlague = nullptr;
  KDTestLocationKind* mLocation = nullptr;
  KDComplexUnit* mCaster = nullptr;
  KDComplexUnit* mTarget = nullptr;
};

TEST_F(KDCalamityListSectionTest, AnOldBodyOfACountAndTheMarkerReadsEmpty) {
  FSMemoryFile theFile;
  theFile.Write(static_cast<uint32_t>(0));
  theFile.Write(KDPCalamityHelper::kEndMarker);
  theFile.Rewind();
  KDPCalamityHelper theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.GetCalamityCount(), 0u);
  EXPECT_EQ(theRead.GetPendingCount(), 0u);
}

TEST_F(KDCalamityListSectionTest, CalamitiesHelpersAndQueuedOnesRoundTrip) {
  Cast();
  const uint32_t theSum = Sum();
  KDPCalamityHelper theRead;
  SaveAndRead(theRead);
  EXPECT_EQ(theRead.GetCalamityCount(), 1u);
  EXPECT_EQ(theRead.GetPendingCount(), 1u);
  ASSERT_EQ(theRead.RepairPointers(2, 25), keseOK);
  EXPECT_EQ(Sum(), theSum);
  ASSERT_EQ(Manager().GetActiveCalamities().size(), 1u);
  const KDCalamity& theCalamity = *Manager().GetActiveCalamities()[0];
  EXPECT_EQ(theCalamity.mCaster, mCaster);
  EXPECT_EQ(theCalamity.mTargetUnit, mTarget);
  KDContagionHelper* theHelper = gWorld.GetContagionManager()->FindContagionHelper(theCalamity.mInteger1);
  ASSERT_NE(theHelper, nullptr);
  EXPECT_EQ(theHelper->mCalamity, &theCalamity);
  EXPECT_TRUE(theHelper->IsInfected(mTarget));
  // The queued one waits unstarted and starts at the next update.
  ASSERT_EQ(Manager().GetPendingCalamities().size(), 1u);
  const int theStarts = gTestCalamityLog.mStarts;
  Manager().Update(50.0f);
  EXPECT_EQ(gTestCalamityLog.mStarts, theStarts + 1);
  EXPECT_EQ(Manager().GetActiveCalamities().size(), 2u);
}

TEST_F(KDCalamityListSectionTest, ACalamityWhoseTargetIsGoneIsDroppedWithItsHelper) {
  Cast();
  KDPCalamityHelper theRead;
  SaveAndRead(theRead);
  // The enemy's slot is past the players: none of its units is found.
  gWorld.mNumberOfPlayers = 2;
  ASSERT_EQ(theRead.RepairPointers(2, 25), keseOK);
  gWorld.mNumberOfPlayers = 3;
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_EQ(gWorld.GetContagionManager()->GetHelperCount(), 0u);
  EXPECT_EQ(Manager().GetPendingCalamities().size(), 1u);
}

TEST_F(KDCalamityListSectionTest, DamagedBodiesAreRefusedAtTheirFirstFault) {
  Cast();
  FSMemoryFile theWhole;
  KDPCalamityHelper theSaved;
  ASSERT_EQ(theSaved.Persist(2, 25, theWhole), keseOK);
  const uint32_t theLength = theWhole.GetLength();
  FSMemoryFile theQueued;
  ASSERT_EQ(Manager().GetPendingCalamities().at(0)->Save(theQueued), keseOK);
  // A body that ends at its marker is whole: a file without queued ones.
  const uint32_t theMarkerEnd = theLength - 4 - theQueued.GetLength();
  // Cut at every 7th byte: each cut body fails, none crashes or reads past.
  for (uint32_t theCut = 1; theCut + 4 < theLength; theCut += 7) {
    if (theCut == theMarkerEnd) continue;
    FSMemoryFile theFile(theWhole.GetData(), theCut);
    KDPCalamityHelper theRead;
    EXPECT_NE(theRead.Restore(2, 25, theFile), keseOK) << theCut;
  }
  FSMemoryFile theHuge;
  theHuge.Write(static_cast<uint32_t>(0x01000000));
  theHuge.Write(KDPCalamityHelper::kEndMarker);
  theHuge.Rewind();
  KDPCalamityHelper theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theHuge), kkdsgDamaged);
}

class KDDroppedExampleTest : public KDCalamityKindFixture {};

// A commissar falls and leaves the world while his example still spurs his
// comrades, and the game is saved. The load drops the example, which has no
// caster any more: the comrades, whose records hold the spur, lose it as
// they would at the example's end instead of keeping it for good.
TEST_F(KDDroppedExampleTest, AnExampleDroppedByALoadGivesItsSpurBack) {
  KDRecord theRecord = Record(43, 17, 20000, 1);
  theRecord.SetFloat(KDCalamityLayout::kKindParameters.GetElementOffset(0), 0.5f);
  theRecord.SetFloat(KDCalamityLayout::kKindParameters.GetElementOffset(2), 3.0f);
  SetInteger(theRecord, 0, 3);
  auto* const theClass = KDAddTestCalamityClass<KDCCOneTimeAreaOfEffect>(Manager(), theRecord);
  // The commissar's slot is the enemy's, which the load below leaves out.
  KDComplexUnit* const theCommissar = MakeKnown(4, 4, mEnemy);
  KDComplexUnit* const theExample = MakeKnown(10, 10);
  KDComplexUnit* const theComrade = MakeKnown(10, 11);
  const float theRate = theComrade->mCombatState.mReloadRate;
  std::unique_ptr<KDCalamity> theCast = theClass->MakeCalamity(GE3DPoint{10.0f, 10.0f, 0.0f}, theCommissar, 1);
  theCast->SetTargetUnit(theExample);
  ASSERT_TRUE(Manager().AddCalamity(theCast));
  Manager().Update(40.0f);
  ASSERT_EQ(theComrade->mSpurredByExample, 1);
  ASSERT_EQ(theComrade->mCalamityCounterB, 1);

  KDPCalamityHelper theRead;
  SaveAndReadSection(theRead);
  // The comrade as its saved record gives it back: spurred.
  theComrade->mSpurredByExample = 1;
  theComrade->mCalamityCounterB = 1;
  theComrade->mCombatState.mReloadRate = theRate + 0.5f;
  gWorld.mNumberOfPlayers = 2;
  ASSERT_EQ(theRead.RepairPointers(2, 25), keseOK);
  gWorld.mNumberOfPlayers = 3;
  EXPECT_TRUE(Manager().GetActiveCalamities().empty());
  EXPECT_EQ(gWorld.GetContagionManager()->GetHelperCount(), 0u);
  EXPECT_EQ(theComrade->mSpurredByExample, 0);
  EXPECT_EQ(theComrade->mCalamityCounterB, 0);
  EXPECT_FLOAT_EQ(theComrade->mCombatState.mReloadRate, theRate);
  EXPECT_EQ(theComrade->mCalamityStates, 0);
}

}  // namespace
