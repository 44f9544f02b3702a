// Packing and unpacking: wagons and camps swap for their counterpart with
// the hit-point ratio kept, only the members the order names swap, the
// packing timers start and give way, overlapping unpacks leave the later
// unit standing, and the deployed members of a moving group pack first.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitReplacementFixture.h"

namespace {

class KDUnitPackingTest : public KDUnitReplacementFixture {
 protected:
  void SetUp() override {
    KDUnitReplacementFixture::SetUp();
    mWagon = MakeActing(830, 31, 100);
    mWagon->mIsPackedForm = 1;
    mCamp = MakeActing(831, 2, 300);
    mCamp->mFootprintSize = 2;
    mCamp->mBuildOnElevation = 1;
    mWagon->mPackedClass.Set(mCamp);
    mCamp->mPackedClass.Set(mWagon);
    // The fit test looks the camp's class up by its id.
    EXPECT_TRUE(KDRegisterUnitClass(mCamp));
    // The owner has seen the whole map: camps may go anywhere it fits.
    for (int32_t x = 0; x < 24; ++x) {
      for (int32_t y = 0; y < 24; ++y) {
        if (mMap->GetTile(x, y) != nullptr) SetSight(x, y, mOwner->GetNumber(), 2);
      }
    }
  }
  void TearDown() override {
    // The pair's links would keep both classes alive.
    mWagon->mPackedClass.Reset();
    mCamp->mPackedClass.Reset();
    KDReleaseUnitClass(mCamp->mClassID);
    KDUnitReplacementFixture::TearDown();
  }
  /// The units the swaps made, in the order they were made.
  std::vector<KDComplexUnit*> Made() {
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    for (KDComplexUnit* theUnit : theMade) Keep(theUnit);
    return theMade;
  }
  static int32_t PackingZones(const KDComplexUnit& inUnit) {
    int32_t theCount = 0;
    for (const KDZoneBase* theZone : inUnit.mGeneratedZones) {
      theCount += theZone->GetKind() == KDZoneManager::kKindPacking ? 1 : 0;
    }
    return theCount;
  }

  KDUnitClass* mWagon = nullptr;
  KDUnitClass* mCamp = nullptr;
};

TEST_F(KDUnitPackingTest, ACampPacksIntoItsWagonWithItsHitPointRatioAndItsPackingTimer) {
  mWagon->mContainerValues.mSpecialAbility.mCount = 1;  // packing takes time
  KDComplexUnit* theCamp = MakePlaced(mCamp, 8, 8);
  theCamp->mHitPoints = 150;
  // Unpacking a unit already in its standing form changes nothing.
  EXPECT_TRUE(KDPackUnpackUnits({theCamp}, 0, false));
  EXPECT_TRUE(Made().empty());
  ASSERT_TRUE(KDPackUnpackUnits({theCamp}, 0, true));
  const std::vector<KDComplexUnit*> theWagons = Made();
  ASSERT_EQ(theWagons.size(), 1u);
  KDComplexUnit* theWagon = theWagons[0];
  EXPECT_EQ(theWagon->mUnitClass, mWagon);
  EXPECT_EQ(theWagon->GetOwner(), mOwner);
  EXPECT_EQ(theWagon->mHitPoints, 50);
  EXPECT_LT(theCamp->mHitPoints, 1);
  EXPECT_EQ(theWagon->mIsPacked, 1);
  EXPECT_EQ(PackingZones(*theWagon), 1);
  // The packing timer ends the packed state.
  theWagon->EndTimedMode(KDZoneManager::kKindPacking);
  EXPECT_EQ(theWagon->mIsPacked, 0);
}

TEST_F(KDUnitPackingTest, WithoutAPackingTimeTheWagonIsReadyAtOnce) {
  KDComplexUnit* theCamp = MakePlaced(mCamp, 8, 8);
  ASSERT_TRUE(KDPackUnpackUnits({theCamp}, 0, true));
  const std::vector<KDComplexUnit*> theWagons = Made();
  ASSERT_EQ(theWagons.size(), 1u);
  EXPECT_EQ(theWagons[0]->mIsPacked, 0);
  EXPECT_EQ(PackingZones(*theWagons[0]), 0);
}

struct PackFilterCase {
  const char* mName;
  int32_t mClassID;   ///< the order's class filter
  int32_t mHitPoints;
  uint8_t mComplete;
  bool mBothWays;     ///< the wagon's class is in set 466
  bool mWagon;        ///< a wagon is told to pack, else a camp
  bool mSwapped;
};

class KDPackFilter : public KDUnitPackingTest, public ::testing::WithParamInterface<PackFilterCase> {};

TEST_P(KDPackFilter, OnlyLivingFinishedUnitsOfTheAskedClassAndFormSwap) {
  const PackFilterCase& c = GetParam();
  SCOPED_TRACE(c.mName);
  if (c.mBothWays) {
    mWagon->mUnitSetBits.Reset(512);
    mWagon->mUnitSetBits.Set(466);
  }
  // A camp, or a wagon where the case packs a travelling form.
  KDComplexUnit* theUnit = MakePlaced(c.mWagon ? mWagon : mCamp, 8, 8);
  theUnit->mHitPoints = c.mHitPoints;
  theUnit->mIsComplete = c.mComplete;
  EXPECT_TRUE(KDPackUnpackUnits({theUnit}, c.mClassID, true));
  const std::vector<KDComplexUnit*> theMade = Made();
  ASSERT_EQ(theMade.size(), c.mSwapped ? 1u : 0u);
  if (c.mSwapped) EXPECT_EQ(theMade[0]->mUnitClass, c.mWagon ? mCamp : mWagon);
}

INSTANTIATE_TEST_SUITE_P(
    Members, KDPackFilter,
    ::testing::Values(PackFilterCase{"every class", 0, 300, 1, false, false, true},
                      PackFilterCase{"its own class", 831, 300, 1, false, false, true},
                      PackFilterCase{"another class", 830, 300, 1, false, false, false},
                      PackFilterCase{"dead", 0, 0, 1, false, false, false},
                      PackFilterCase{"unfinished", 0, 300, 0, false, false, false},
                      PackFilterCase{"a travelling form", 0, 100, 1, false, true, false},
                      PackFilterCase{"set 466 packs both ways", 0, 100, 1, true, true, true}));

TEST_F(KDUnitPackingTest, AWagonUnpacksIntoItsCampWithItsHitPointRatioAndItsDeployingTimer) {
  mCamp->mContainerValues.mSpecialAbility.mCost = 1;  // deploying takes time
  KDComplexUnit* theWagon = MakePlaced(mWagon, 8, 8);
  theWagon->mHitPoints = 50;
  ASSERT_TRUE(KDPackUnpackUnits({theWagon}, 0, false));
  const std::vector<KDComplexUnit*> theCamps = Made();
  ASSERT_EQ(theCamps.size(), 1u);
  EXPECT_EQ(theCamps[0]->mUnitClass, mCamp);
  EXPECT_EQ(theCamps[0]->mHitPoints, 150);
  EXPECT_LT(theWagon->mHitPoints, 1);
  EXPECT_EQ(theCamps[0]->mIsDeployed, 1);
  EXPECT_EQ(PackingZones(*theCamps[0]), 1);
  theCamps[0]->EndTimedMode(KDZoneManager::kKindPacking);
  EXPECT_EQ(theCamps[0]->mIsDeployed, 0);
}

TEST_F(KDUnitPackingTest, OfTwoOverlappingUnpacksTheOneNearerTheOriginWins) {
  // Given in the far-first order: the sort decides, not the group's order.
  // Two tiles apart: neither wagon stands on the other's camp, but the two
  // camps would overlap.
  KDComplexUnit* theFar = MakePlaced(mWagon, 8, 10);
  KDComplexUnit* theNear = MakePlaced(mWagon, 8, 8);
  EXPECT_FALSE(KDPackUnpackUnits({theFar, theNear}, 0, false));
  const std::vector<KDComplexUnit*> theMade = Made();
  ASSERT_EQ(theMade.size(), 1u);
  EXPECT_LT(theMade[0]->mTileY, 10) << "the camp stands where the nearer wagon stood";
  EXPECT_LT(theNear->mHitPoints, 1);
  EXPECT_EQ(theFar->mHitPoints, 100);
  EXPECT_EQ(theFar->mUnitClass, mWagon);
}

TEST_F(KDUnitPackingTest, AtEqualDistanceTheLowerUnitIdUnpacksFirst) {
  KDComplexUnit* theA = MakePlaced(mWagon, 9, 8);
  KDComplexUnit* theB = MakePlaced(mWagon, 8, 9);
  ASSERT_LT(theA->mUnitID, theB->mUnitID);
  EXPECT_FALSE(KDPackUnpackUnits({theB, theA}, 0, false));
  EXPECT_LT(theA->mHitPoints, 1);
  EXPECT_EQ(theB->mHitPoints, 100);
  Made();
}

TEST_F(KDUnitPackingTest, UnpacksFarEnoughApartAllSucceed) {
  KDComplexUnit* theA = MakePlaced(mWagon, 4, 4);
  KDComplexUnit* theB = MakePlaced(mWagon, 12, 12);
  EXPECT_TRUE(KDPackUnpackUnits({theA, theB}, 0, false));
  EXPECT_EQ(Made().size(), 2u);
}

TEST_F(KDUnitPackingTest, PackingADeployedUnitEndsItsPackingTimersFirst) {
  KDComplexUnit* theCamp = MakePlaced(mCamp, 8, 8);
  theCamp->mIsDeployed = 1;
  theCamp->StartTimedZone(KDZoneManager::kKindPacking, 0);
  theCamp->StartTimedZone(KDZoneManager::kKindStun, 0);
  ASSERT_EQ(PackingZones(*theCamp), 1);
  KDSelectedGroup theGroup(mOwner);
  theGroup.AddMember(theCamp);
  KDPackDeployedMembers(*mOwner, theGroup);
  EXPECT_EQ(PackingZones(*theCamp), 0);
  EXPECT_EQ(theCamp->mIsDeployed, 0);
  EXPECT_LT(theCamp->mHitPoints, 1);
  const std::vector<KDComplexUnit*> theMade = Made();
  ASSERT_EQ(theMade.size(), 1u);
  EXPECT_EQ(theMade[0]->mUnitClass, mWagon);
  theGroup.Clear();
}

TEST_F(KDUnitPackingTest, AGroupWithoutDeployedMembersOrOfAnotherPlayerStaysAsItIs) {
  KDComplexUnit* theCamp = MakePlaced(mCamp, 8, 8);
  KDComplexUnit* theForeign = MakePlaced(mCamp, 14, 14, mEnemy);
  theForeign->mIsDeployed = 1;
  KDSelectedGroup theGroup(mOwner);
  theGroup.AddMember(theCamp);
  theGroup.AddMember(theForeign);
  KDPackDeployedMembers(*mOwner, theGroup);
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(theCamp->mHitPoints, 300);
  EXPECT_EQ(theForeign->mHitPoints, 300);
  theGroup.Clear();
}

}  // namespace
