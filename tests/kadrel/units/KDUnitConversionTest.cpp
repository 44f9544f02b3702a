// Converting units: raised dead at full strength, sites idle, farm fields
// converted with their farm and counted, carried loads moved.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitReplacementFixture.h"

namespace {

class KDUnitConversionTest : public KDUnitReplacementFixture {};

TEST_F(KDUnitConversionTest, TheRaisedDeadComeBackWholeAndTheOwnerIsCounted) {
  KDUnitClass* theSoldier = MakeActing(800, 5, 120);
  KDComplexUnit* theFallen = MakePlaced(theSoldier, 6, 6, mEnemy);
  theFallen->mHitPoints = 0;
  theFallen->mCarriedResourceType = 4;
  theFallen->mCarriedAmount = 9;
  EXPECT_EQ(KDConvertUnitToPlayer(theFallen, mEnemy->GetNumber(), true, true, false), nullptr);  // already his
  KDComplexUnit* theRaised = Keep(KDConvertUnitToPlayer(theFallen, mOwner->GetNumber(), true, true, false));
  ASSERT_NE(theRaised, nullptr);
  EXPECT_EQ(theRaised->GetOwner(), mOwner);
  EXPECT_EQ(theRaised->mHitPoints, 120);
  EXPECT_EQ(theRaised->GetActionID(), kkdaidIdle);
  EXPECT_EQ(theRaised->mCarriedAmount, 9);
  EXPECT_EQ(theRaised->mCarriedResourceType, 4);
  EXPECT_EQ(theFallen->mCarriedAmount, 0);
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatConverted), 1);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatUnitsLost), 1);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatBuildingsLost), 0);
}

TEST_F(KDUnitConversionTest, ASiteUnderConstructionGoesIdleAndCountsAsABuildingLost) {
  KDUnitClass* theHouse = MakeActing(801, 2, 300);
  KDComplexUnit* theSite = MakePlaced(theHouse, 10, 10, mEnemy);
  theSite->mIsComplete = 0;
  theSite->mHitPoints = 30;
  theSite->mResearchItem = 2500;
  KDComplexUnit* theNew = Keep(KDConvertUnitToPlayer(theSite, mOwner->GetNumber(), true, false, false));
  ASSERT_NE(theNew, nullptr);
  EXPECT_EQ(theNew->GetActionID(), kkdaidIdle);
  EXPECT_EQ(theNew->mResearchItem, 100000);
  EXPECT_EQ(theNew->mHitPoints, 30);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatBuildingsLost), 1);
}

TEST_F(KDUnitConversionTest, AFarmTakesItsFieldsWithinTwoTilesAlong) {
  KDUnitClass* theFarm = MakeActing(802, 2, 200);
  theFarm->mFlags.Set(55);
  KDUnitClass* theField = MakeActing(803, 2, 50);
  theField->mFlags.Set(53);
  KDComplexUnit* theCentre = MakePlaced(theFarm, 10, 10, mEnemy);
  MakePlaced(theField, 8, 10, mEnemy);
  MakePlaced(theField, 12, 11, mEnemy);
  MakePlaced(theField, 15, 10, mEnemy);  // too far
  KDComplexUnit* theNew = Keep(KDConvertUnitToPlayer(theCentre, mOwner->GetNumber(), true, true, false));
  ASSERT_NE(theNew, nullptr);
  // The farm and two fields, each counted.
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatConverted), 3);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatBuildingsLost), 3);
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit);
  int32_t theFields = 0;
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) {
    theFields += static_cast<KDUnit*>(theUnit)->mUnitClass == theField ? 1 : 0;
  }
  EXPECT_EQ(theFields, 2);
}

}  // namespace
