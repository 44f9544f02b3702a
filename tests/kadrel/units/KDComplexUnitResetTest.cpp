// The reset values a complex unit takes from the player's copy of its class:
// the energy timer, the heal rate, and the carried amount.
#include <gtest/gtest.h>

#include "kadrel/units/KDComplexUnitFixture.h"

namespace {
using KDComplexUnitResetValues = KDComplexUnitFixture;

TEST_F(KDComplexUnitResetValues, TakenFromThePlayersCopyOfTheClass) {
  struct Case {
    int32_t mRegeneration, mHealBase, mHealValue;
    int32_t mHealRate;
  };
  const Case theCases[] = {
      {7, 3, 9, 9},   // an improved rate counts
      {0, 11, 4, 11},  // the base stays when it is the larger
      {2, 0, 0, 0},
  };
  for (const Case& theCase : theCases) {
    SCOPED_TRACE(theCase.mHealRate);
    KDUnitClass* theClass = MakeClass(90 + static_cast<int32_t>(mClasses.size()), 0);
    theClass->mBaseCarryAmount = 10;
    KDUnitClassUpgrade& theUpgrade = *mUpgrades.back();
    theUpgrade.mRecordWord920Value = theCase.mRegeneration;
    theUpgrade.mRecordWord488Base = theCase.mHealBase;
    theUpgrade.mRecordWord488Value = theCase.mHealValue;
    KDComplexUnit* theUnit = MakeUnit(theClass);
    EXPECT_EQ(theUnit->mEnergyRegenTimer, theCase.mRegeneration);
    EXPECT_EQ(theUnit->mHealRate, theCase.mHealRate);
    // The class's carry amount is what a gatherer can hold, not a load.
    EXPECT_EQ(theUnit->mCarriedAmount, 0);

    // A later reset takes them again from the copy as it is then.
    theUnit->mEnergyRegenTimer = -1;
    theUnit->mHealRate = -1;
    theUpgrade.mRecordWord488Value += 20;
    theUnit->ResetComplex(1, false);
    EXPECT_EQ(theUnit->mEnergyRegenTimer, theCase.mRegeneration);
    EXPECT_EQ(theUnit->mHealRate, theCase.mHealValue + 20);
  }
}

TEST_F(KDComplexUnitResetValues, UnitWithoutClassOrOwnerTakesZeros) {
  KDComplexUnit* theUnit = KDComplexUnit::TakeComplexUnitFromPool();
  EXPECT_EQ(theUnit->mEnergyRegenTimer, 0);
  EXPECT_EQ(theUnit->mHealRate, 0);
  EXPECT_EQ(theUnit->mCarriedAmount, 0);
  theUnit->Dereference();

  KDUnitClass* theClass = MakeClass(95, 0);
  mUpgrades.back()->mRecordWord920Value = 7;
  mUpgrades.back()->mRecordWord488Base = 5;
  KDComplexUnit* theOwned = MakeUnit(theClass);
  EXPECT_EQ(theOwned->mEnergyRegenTimer, 7);
  // Without an owner the energy timer starts at 0.
  theOwned->mPlayer = nullptr;
  theOwned->ResetComplex(1, false);
  EXPECT_EQ(theOwned->mEnergyRegenTimer, 0);
}
}  // namespace

namespace {
// A record handed back to the pool and taken again for a new unit (the next
// game's, say) must not keep the last unit's ways: its blocked tiles would
// bend the new unit's first path search, and two machines whose pools hand
// out different records would part.
TEST_F(KDComplexUnitResetValues, ARecordTakenAgainFromThePoolKeepsNoWaysOfItsLastUnit) {
  KDComplexUnit* theFirst = KDComplexUnit::TakeComplexUnitFromPool();
  theFirst->mBlockedTiles = {U2DPoint{30, 21}, U2DPoint{31, 21}};
  theFirst->mPendingPath = {GE3DPoint{1.0f, 2.0f, 0.0f}};
  KDComplexUnit* const theRecord = theFirst;
  theFirst->Dereference();

  KDComplexUnit* theSecond = KDComplexUnit::TakeComplexUnitFromPool();
  // The pool hands the freed record straight back: the case this guards.
  ASSERT_EQ(theSecond, theRecord);
  EXPECT_TRUE(theSecond->mBlockedTiles.empty());
  EXPECT_TRUE(theSecond->mPendingPath.empty());
  theSecond->Dereference();
}

// A builder released with sites still to build lets them go as it goes back
// to the pool: a site deleted meanwhile would otherwise never be freed.
TEST_F(KDComplexUnitResetValues, AUnitBackInThePoolHoldsNoPendingTargets) {
  KDComplexUnit* theSite = KDComplexUnit::TakeComplexUnitFromPool();
  KDComplexUnit* theBuilder = KDComplexUnit::TakeComplexUnitFromPool();
  const int32_t theHeld = theSite->GetReferenceCount();
  theBuilder->AddPendingTarget(theSite);
  ASSERT_EQ(theSite->GetReferenceCount(), theHeld + 1);
  theBuilder->Dereference();
  EXPECT_EQ(theSite->GetReferenceCount(), theHeld) << "the released builder still holds the site";
  theSite->Dereference();
}
}  // namespace
