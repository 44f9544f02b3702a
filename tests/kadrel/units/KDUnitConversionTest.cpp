// Converting units: raised dead at full strength, sites idle, farm fields
// converted with their farm and counted, carried loads moved; a converter's
// attempt over the ticks, by its minimum and guaranteed times and chance.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitConversion.h"
#include "kadrel/units/KDUnitReplacementFixture.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

class KDUnitConversionTest : public KDUnitReplacementFixture {};

// Conversion makes a new unit for the new owner, so the checks follow the returned pointer and use
// the old one just to see what was left behind. The dead soldier comes back with the full 120 hit
// points of his class.
TEST_F(KDUnitConversionTest, TheRaisedDeadComeBackWholeAndTheOwnerIsCounted) {
  KDUnitClass* theSoldier = MakeActing(800, 5, 120);
  KDComplexUnit* theFallen = MakePlaced(theSoldier, 6, 6, mEnemy);
  theFallen->mHitPoints = 0;
  theFallen->mCarriedResourceType = 4;
  theFallen->mCarriedAmount = 9;
  // Converting a unit to the player who already owns it returns null and counts nothing, which is
  // why the converted count below is 1 and not 2.
  EXPECT_EQ(KDConvertUnitToPlayer(theFallen, mEnemy->GetNumber(), true, true, false), nullptr);  // already his
  KDComplexUnit* theRaised = Keep(KDConvertUnitToPlayer(theFallen, mOwner->GetNumber(), true, true, false));
  ASSERT_NE(theRaised, nullptr);
  EXPECT_EQ(theRaised->GetOwner(), mOwner);
  EXPECT_EQ(theRaised->mHitPoints, 120);
  EXPECT_EQ(theRaised->GetActionID(), kkdaidIdle);
  EXPECT_EQ(theRaised->mCarriedAmount, 9);
  EXPECT_EQ(theRaised->mCarriedResourceType, 4);
  // The load is moved, not copied: 9 on the new unit and 0 on the old one, so no resources are
  // created.
  EXPECT_EQ(theFallen->mCarriedAmount, 0);
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatConverted), 1);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatUnitsLost), 1);
  // A soldier is booked as a unit lost; the next test has the opposite case, where a class of kind
  // 2 is booked as a building.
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
  // Research does not pass to the new owner: the item 2500 is replaced by 100000, the value for
  // none.
  EXPECT_EQ(theNew->mResearchItem, 100000);
  // A living unit keeps its hit points, 30 of 300 here; the return to full strength belongs to the
  // raised dead.
  EXPECT_EQ(theNew->mHitPoints, 30);
  EXPECT_EQ(mEnemy->mStatistics.GetStat(kkdStatBuildingsLost), 1);
}

// The first two fields are 2 tiles from the farm on the x axis, at the limit, and are taken along;
// the third is 5 away and stays with the enemy. Flag 55 marks the farm class and flag 53 the field
// class.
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
  // The call returns the farm alone, so the converted fields have to be reached through the new
  // owner's pending list.
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit);
  int32_t theFields = 0;
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) {
    // Counting by class leaves the farm out of the number, should it be in the same list.
    theFields += static_cast<KDUnit*>(theUnit)->mUnitClass == theField ? 1 : 0;
  }
  EXPECT_EQ(theFields, 2);
}

struct CargoCase {
  const char* mName;
  uint32_t mFlag;       ///< a class flag of the transport, 0 none
  size_t mCarried;      ///< passengers in the new transport
  bool mConverted;      ///< they belong to the new owner
};

class KDCargoOnConversion : public KDUnitConversionTest, public ::testing::WithParamInterface<CargoCase> {};

TEST_P(KDCargoOnConversion, PassengersFollowTheirTransportOrStepOut) {
  const CargoCase& c = GetParam();
  KDUnitClass* theBoat = MakeActing(820, 16, 200);
  // Two riders of size 1 fit well within a capacity of 6, so a missing passenger after the
  // conversion is not a matter of space.
  theBoat->mContainerValues.mPassengerCapacity = 6;
  // 0 stands for no flag in the table, so class flag 0 itself cannot be tested this way.
  if (c.mFlag != 0) theBoat->mFlags.Set(c.mFlag);
  KDUnitClass* theSoldier = MakeActing(821, 5, 80);
  theSoldier->mPassengerSize = 1;
  KDComplexUnit* theOld = MakePlaced(theBoat, 10, 10, mEnemy);
  std::vector<KDComplexUnit*> theRiders;
  for (int32_t i = 0; i < 2; ++i) {
    theRiders.push_back(MakePlaced(theSoldier, 10, 10, mEnemy));
    // LoadPassenger returns 0 on success. Without both riders aboard the checks further down would
    // say nothing, so a failure ends the test here.
    ASSERT_EQ(theOld->LoadPassenger(theRiders.back(), false, false), 0);
  }
  KDComplexUnit* theNew = Keep(KDConvertUnitToPlayer(theOld, mOwner->GetNumber(), true, false, false));
  ASSERT_NE(theNew, nullptr);
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit);
  // The old transport must be empty in both cases, whether its riders were moved or let out, so
  // that no passenger is held by two transports.
  EXPECT_TRUE(theOld->mPassengers.empty());
  ASSERT_EQ(theNew->mPassengers.size(), c.mCarried);
  for (KDComplexUnit* thePassenger : theNew->mPassengers) {
    EXPECT_EQ(thePassenger->GetOwner(), c.mConverted ? mOwner : mEnemy);
    // The link has to hold in both directions: the transport lists the passenger, and the
    // passenger names the new transport as its container.
    EXPECT_EQ(thePassenger->mContainer, theNew);
    EXPECT_EQ(thePassenger->mUnitClass, theSoldier);
  }
  for (KDComplexUnit* theRider : theRiders) {
    // The riders themselves were replaced, or stepped out still the enemy's.
    if (c.mCarried == 0) {
      EXPECT_EQ(theRider->mContainer, nullptr);
      EXPECT_GE(theRider->mHitPoints, 1);
      EXPECT_EQ(theRider->GetOwner(), mEnemy);
    }
  }
  // The conversion counts the transport only.
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatConverted), 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, KDCargoOnConversion,
                         ::testing::Values(CargoCase{"a plain transport", 0, 2, true},
                                           CargoCase{"one that lets them out", 62, 0, false}),
                         [](const ::testing::TestParamInfo<CargoCase>& inInfo) {
                           std::string theName = inInfo.param.mName;
                           // Test names may hold just letters, digits and underscores, so "a plain
                           // transport" becomes "a_plain_transport". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char& c : theName) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return theName;
                         });

struct ConversionStepCase {
  const char* mName;
  int32_t mMinimum;     ///< ms before a try
  int32_t mGuaranteed;  ///< ms after which the conversion never fails
  float mRate;          ///< chance per whole second past the minimum
  bool mInstant;        ///< the owner's instant switch
  uint32_t mElapsed;    ///< ms from the first step to the second
  bool mConverted;
};

class KDConversionStep : public KDUnitConversionTest, public ::testing::WithParamInterface<ConversionStepCase> {};

// The attempt is driven by hand: one step to start it, a jump of the game clock, and a second step
// to decide it. The times come from the converter's class, while the chance comes from its owner's
// upgrade of that class.
TEST_P(KDConversionStep, TheTargetPassesOverOnceTheAttemptSucceeds) {
  const ConversionStepCase& c = GetParam();
  KDUnitClass* thePriest = MakeActing(810, 5, 50);
  thePriest->mRecordWord928 = c.mMinimum;
  thePriest->mRecordWord796 = c.mGuaranteed;
  KDUnitClass* theSoldier = MakeActing(811, 5, 80);
  mOwner->GetClassUpgrade(810)->mConversionRate = c.mRate;
  mOwner->mInstantMode = c.mInstant ? 1 : 0;
  KDComplexUnit* theConverter = MakePlaced(thePriest, 6, 6, mOwner);
  KDComplexUnit* theTarget = MakePlaced(theSoldier, 8, 6, mEnemy);
  // The conversion step is called directly below, so the converter is first given the soldier as
  // its attack goal and the goal is brought up to date.
  theConverter->PushGoalFront(std::make_unique<KDUGAttackUnit>(theConverter, theTarget, 1), false, 0);
  theConverter->UpdateCurrentGoal();
  theConverter->UpdatePrimaryGoal();
  const uint32_t theSavedTime = gSimulationSeam.mGameTime;
  // The start must not be 0, because a start time of 0 means that no attempt is running, as the
  // check near the end relies on.
  gSimulationSeam.mGameTime = 10000;
  thePriest->UpdateConversionStep(theConverter);
  const int32_t theFirst = mOwner->mStatistics.GetStat(kkdStatConverted);
  // After a conversion in the first step the target has been replaced, so a second step is taken
  // just when the first did not succeed.
  if (theFirst == 0) {
    gSimulationSeam.mGameTime += c.mElapsed;
    thePriest->UpdateConversionStep(theConverter);
  }
  // The clock is shared by all tests in the program, so the earlier time is put back before the
  // checks.
  gSimulationSeam.mGameTime = theSavedTime;
  EXPECT_EQ(mOwner->mStatistics.GetStat(kkdStatConverted), c.mConverted ? 1 : 0);
  // The first step alone may convert with the instant switch on, and in no other case.
  EXPECT_EQ(theFirst != 0, c.mInstant);
  // The converted soldier is the owner's; the attempt is over.
  for (RTSUnit* theUnit : mOwner->GetPendingUnits()) {
    if (static_cast<KDUnit*>(theUnit)->mUnitClass == theSoldier) Keep(static_cast<KDUnit*>(theUnit)->mComplexUnit);
  }
  // Success clears the start time; an attempt that has not succeeded yet keeps it, so later steps
  // go on measuring from the same moment.
  EXPECT_EQ(theConverter->mCombatState.mConversionStartTime == 0, c.mConverted);
  // The goal was built with pointers to both units, so it is dropped while they still exist.
  theConverter->ClearGoals(0);
}

// 1500 ms is short of the minimum of 2000, so even a chance of 1 does nothing. 2000 ms is one
// whole second past a minimum of 1000, enough for a chance of 1. With a chance of 0, 4000 ms fails
// well before 90000, but 3000 ms meets a guaranteed time of 3000 exactly and converts, so that
// limit is included. The instant switch needs no time at all, despite a minimum of 5000.
INSTANTIATE_TEST_SUITE_P(
    Attempts, KDConversionStep,
    ::testing::Values(ConversionStepCase{"WaitsForTheMinimumTime", 2000, 9000, 1.0f, false, 1500, false},
                      ConversionStepCase{"ASureChanceConvertsAfterASecond", 1000, 90000, 1.0f, false, 2000, true},
                      ConversionStepCase{"NoChanceFailsBeforeTheGuaranteedTime", 1000, 90000, 0.0f, false, 4000, false},
                      ConversionStepCase{"NeverFailsAfterTheGuaranteedTime", 1000, 3000, 0.0f, false, 3000, true},
                      ConversionStepCase{"TheInstantSwitchConvertsAtOnce", 5000, 9000, 0.0f, true, 0, true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
