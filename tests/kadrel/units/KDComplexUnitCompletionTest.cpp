// Completion of buildings, work positions at a gathering place and the
// resources a unit carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "tests/kadrel/units/KDUnitTestDoubles.h"
#include "engine/u/URandom.h"

namespace kdcompletion {

constexpr int32_t kActWaitForOpenPosition = 4026;
constexpr int32_t kActMoveToResource = 8008;

class KDCompletionTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    gUnitEffectService = &mEffects;
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->SetWorkPosition(nullptr);
    for (KDComplexUnit* theUnit : mGarrisoned) theUnit->Dereference();
    mOwner->mGarrisonedUnits.clear();
    KDUnitMapFixture::TearDown();
    gUnitEffectService = nullptr;
    KDReleaseUnitScripts();
  }
  /// Citizens whose script knows waiting for a place and walking to it.
  KDUnitClass* MakeGathererClass() {
    KDUnitClass* theClass = MakeClass(381, 6);
    KDUnitScriptEntry& theEntry = gUnitScripts["Gatherer"];
    theEntry.mClasses.push_back(theClass);
    const std::string theScript =
        "Idle\n{\n    TakingHeavyDamage true(Idle)\n}\n"
        "WaitForOpenPosition\n{\n    TakingHeavyDamage true(Idle)\n}\n"
        "MoveToResource\n{\n    TakingHeavyDamage true(Idle)\n}\n";
    EXPECT_TRUE(KDParseUnitScriptText(theScript, theEntry.mActions));
    KDFinishUnitActionTable(theEntry.mActions);
    theClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    return theClass;
  }

  KDRecordingEffectService mEffects;
  URandom mRandom;
  std::vector<KDComplexUnit*> mGarrisoned;
};

// ------------------------------------------------------------- completion

TEST_F(KDCompletionTest, CompletingTwiceRepeatsNoneOfTheFirstTimesStepsYetChains) {
  KDUnitClass* theHouse = MakeClass(320, 2);
  theHouse->mPlayerValues.mHousing = 5;
  theHouse->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  KDComplexUnit* theBuilding = MakePlaced(theHouse, 6, 6);
  KDComplexUnit* theChained = MakePlaced(theHouse, 9, 9);
  theBuilding->mDependentUnit = theChained;
  KDComplexUnit* theInside = MakePlaced(MakeClass(121, 5), 2, 2);
  theInside->Reference();
  mGarrisoned.push_back(theInside);
  mOwner->mGarrisonedUnits.push_back(theInside);

  // The effect events' repeat pause passes between the calls.
  const auto Complete = [&](bool inComplete) {
    gSimulationSeam.mGameTime += 10000;
    const int32_t theBefore = mEffects.Count(97);
    theBuilding->SetConstructionComplete(inComplete, true, false);
    EXPECT_EQ(mEffects.Count(97), theBefore + 2) << "the shared-garrison event follows every call, chained too";
  };
  Complete(false);
  EXPECT_EQ(theBuilding->mIsComplete, 0);
  EXPECT_EQ(theChained->mIsComplete, 0) << "the chained unit follows";
  EXPECT_EQ(theBuilding->mWasEverComplete, 0);
  const int32_t theHousing = mOwner->mHousingCapacity;

  Complete(true);
  EXPECT_EQ(theBuilding->mIsComplete, 1);
  EXPECT_EQ(theBuilding->mWasEverComplete, 1);
  EXPECT_EQ(theChained->mWasEverComplete, 1);
  EXPECT_EQ(mOwner->mHousingCapacity, theHousing + 10) << "the building and the chained one are counted once each";

  theChained->mIsComplete = 0;
  Complete(true);
  EXPECT_EQ(mOwner->mHousingCapacity, theHousing + 15) << "only the chained unit changed to complete";
  EXPECT_EQ(theChained->mIsComplete, 1);

  // Damaged back under construction: still marked as once complete.
  Complete(false);
  EXPECT_EQ(theBuilding->mIsComplete, 0);
  EXPECT_EQ(theBuilding->mWasEverComplete, 1);
}

// --------------------------------------------------------- work positions

struct WakeCase {
  const char* mName;
  int32_t mWorkers;        ///< holding a position before one leaves
  bool mLeaverWaits;       ///< the leaving unit is itself waiting
  bool mTargetGone;        ///< the target is no longer valid
  bool mWoken;
};

class KDWorkPositionWake : public KDCompletionTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(KDWorkPositionWake, AFreedPlaceWakesAWaitingGatherer) {
  const WakeCase& c = GetParam();
  KDUnitClass* theGatherer = MakeGathererClass();
  KDComplexUnit* theMine = MakePlaced(MakeClass(380, 1), 10, 10);
  const int32_t theReferences = theMine->GetReferenceCount();
  std::vector<KDComplexUnit*> theWorkers;
  for (int32_t i = 0; i < c.mWorkers; ++i) {
    KDComplexUnit* theWorker = MakePlaced(theGatherer, 4 + i, 3);
    theWorker->SetWorkPosition(theMine);
    theWorker->SetAction(kkdaidIdle);
    theWorkers.push_back(theWorker);
  }
  EXPECT_EQ(gWorld.GetUnitCounter(theMine), c.mWorkers);
  EXPECT_EQ(theMine->GetReferenceCount(), theReferences + c.mWorkers);
  KDComplexUnit* theWaiting = MakePlaced(theGatherer, 12, 10);
  theWaiting->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtGather, theMine), 0);
  theWaiting->UpdateCurrentGoal();
  theWaiting->SetAction(kActWaitForOpenPosition);
  ASSERT_EQ(theWaiting->GetActionID(), kActWaitForOpenPosition);

  KDComplexUnit* theLeaver = theWorkers.back();
  if (c.mLeaverWaits) theLeaver->SetAction(kActWaitForOpenPosition);
  if (c.mTargetGone) theMine->mIsValid = false;
  theLeaver->SetWorkPosition(nullptr);
  EXPECT_EQ(gWorld.GetUnitCounter(theMine), c.mWorkers - 1);
  EXPECT_EQ(theMine->GetReferenceCount(), theReferences + c.mWorkers - 1);
  EXPECT_EQ(theLeaver->mWorkPosition, nullptr);
  EXPECT_EQ(theWaiting->GetActionID(), c.mWoken ? kActMoveToResource : kActWaitForOpenPosition);
  theMine->mIsValid = true;
  theWaiting->ClearGoals(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDWorkPositionWake,
                         ::testing::Values(WakeCase{"SixthLeaves", 6, false, false, true},
                                           WakeCase{"SeventhLeavesStillFull", 7, false, false, false},
                                           WakeCase{"WaitingLeaverWakesNone", 6, true, false, false},
                                           WakeCase{"GoneTargetWakesNone", 6, false, true, false}),
                         [](const ::testing::TestParamInfo<WakeCase>& inInfo) { return std::string(inInfo.param.mName); });

// ------------------------------------------------------ carried resources

struct CarryCase {
  const char* mName;
  int32_t mCarried;
  int32_t mAmount;
  bool mAccepted;
  int32_t mAfter;
};

class KDCarriedResource : public KDCompletionTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(KDCarriedResource, IsRefusedAboveTheCapacityAndFlooredAtZero) {
  const CarryCase& c = GetParam();
  KDUnitClass* theClass = MakeClass(382, 6);
  theClass->mResourceCarryCapacity = 10;
  KDComplexUnit* theUnit = MakePlaced(theClass, 3, 3);
  theUnit->mCarriedAmount = c.mCarried;
  theUnit->mCarriedResourceType = 2;
  EXPECT_EQ(theUnit->AddCarriedResource(c.mAmount, 4), c.mAccepted);
  EXPECT_EQ(theUnit->mCarriedAmount, c.mAfter);
  EXPECT_EQ(theUnit->mCarriedResourceType, c.mAccepted ? 4 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDCarriedResource,
                         ::testing::Values(CarryCase{"Fits", 3, 7, true, 10}, CarryCase{"OneTooMany", 3, 8, false, 3},
                                           CarryCase{"Taken", 6, -4, true, 2}, CarryCase{"TakenBelowZero", 3, -9, true, 0}),
                         [](const ::testing::TestParamInfo<CarryCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCompletionTest, AbsorbedUnitsFillTheBuildingAndLeaveTheMap) {
  KDUnitClass* theKeep = MakeClass(322, 2);
  theKeep->mResourceCarryCapacity = 5;
  KDUnitClass* theSoldier = MakeClass(123, 5);
  theSoldier->mPassengerSize = 2;
  theSoldier->mPlayerValues.mPopulation = 3;
  KDComplexUnit* theBuilding = MakePlaced(theKeep, 6, 6);
  KDComplexUnit* theFirst = MakePlaced(theSoldier, 2, 2);
  KDComplexUnit* theSecond = MakePlaced(theSoldier, 3, 2);
  KDComplexUnit* theThird = MakePlaced(theSoldier, 4, 2);
  EXPECT_TRUE(theBuilding->AbsorbUnit(theFirst));
  EXPECT_TRUE(theBuilding->AbsorbUnit(theSecond));
  EXPECT_FALSE(theBuilding->AbsorbUnit(theThird)) << "one room left";
  EXPECT_EQ(theBuilding->mCarriedAmount, 4);
  EXPECT_EQ(theBuilding->mCarriedResourceType, 6);
  EXPECT_EQ(theFirst->mTileX, kRTSOffMap);
  EXPECT_EQ(theFirst->mHitPoints, 0);
  EXPECT_EQ(theThird->mTileX, 4);
  EXPECT_GT(theThird->mHitPoints, 0);
  gWorld.ReleaseActiveUnits();
}

}  // namespace kdcompletion
