// Completion of buildings, work positions at a gathering place, the
// resources a unit carries, and the ground a felled deposit keeps.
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

// Each test builds classes and places units through the base fixture, makes one or a few calls on
// a unit, then reads the results from the unit, its owner, the world or the map. Time, the random
// generator, the effect service, the unit scripts and the player slots are globals, so set-up
// points them at objects of the test, and tear-down gives back work positions and references
// before the base fixture takes the units down. Where a rule turns on a limit, the parameter rows
// sit on both sides of it.
constexpr int32_t kActWaitForOpenPosition = 4026;
constexpr int32_t kActMoveToResource = 8008;

class KDCompletionTest : public KDUnitMapFixture {
 protected:
  // The map comes before any MakePlaced call, which needs tiles to stand on. The effect service
  // and the generator are members of the test object, so the two globals point at something that
  // lives until tear-down is done.
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    gUnitEffectService = &mEffects;
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    // A work position holds a reference on its target and a place in the world's counter; both go
    // back here, while worker and target still exist.
    for (KDComplexUnit* theUnit : mUnits) theUnit->SetWorkPosition(nullptr);
    // Pairs with the Reference() call a test makes for each unit it puts in mGarrisoned. The
    // owner's list is emptied next, so that it names no unit once the base tear-down has run.
    for (KDComplexUnit* theUnit : mGarrisoned) theUnit->Dereference();
    mOwner->mGarrisonedUnits.clear();
    KDUnitMapFixture::TearDown();
    gUnitEffectService = nullptr;
    // Comes after the base tear-down, because the gatherer class's mBehaviorScript points into an
    // entry of gUnitScripts.
    KDReleaseUnitScripts();
  }
  /// Citizens whose script knows waiting for a place and walking to it.
  KDUnitClass* MakeGathererClass() {
    KDUnitClass* theClass = MakeClass(381, 6);
    KDUnitScriptEntry& theEntry = gUnitScripts["Gatherer"];
    theEntry.mClasses.push_back(theClass);
    // The wake test sets Idle and WaitForOpenPosition and expects MoveToResource, so these three
    // must be in the table; the two constants at the top are the numbers of the latter two.
    const std::string theScript =
        "Idle\n{\n    TakingHeavyDamage true(Idle)\n}\n"
        "WaitForOpenPosition\n{\n    TakingHeavyDamage true(Idle)\n}\n"
        "MoveToResource\n{\n    TakingHeavyDamage true(Idle)\n}\n";
    // EXPECT and not ASSERT, since gtest's fatal checks return without a value and this function
    // has to return a class.
    EXPECT_TRUE(KDParseUnitScriptText(theScript, theEntry.mActions));
    KDFinishUnitActionTable(theEntry.mActions);
    // The class does not own the table: it points at the entry's own mActions, so the entry has to
    // stay in gUnitScripts as long as the class is used.
    theClass->mBehaviorScript = &theEntry.mActions;
    KDFinishUnitScripts();
    return theClass;
  }

  KDRecordingEffectService mEffects;
  URandom mRandom;
  // Units on which a test took a reference of its own. Tear-down gives back one for each entry, so
  // a unit is pushed once per Reference() call.
  std::vector<KDComplexUnit*> mGarrisoned;
};

// ------------------------------------------------------------- completion

TEST_F(KDCompletionTest, CompletingTwiceRepeatsNoneOfTheFirstTimesStepsYetChains) {
  // The calls run false, true, true, false. mIsComplete follows the argument each time,
  // mWasEverComplete stays set after the first true, and housing grows only for a unit that goes
  // from incomplete to complete.
  KDUnitClass* theHouse = MakeClass(320, 2);
  theHouse->mPlayerValues.mHousing = 5;
  theHouse->mFlags.Set(KDComplexUnit::kFlagSharedGarrison);
  KDComplexUnit* theBuilding = MakePlaced(theHouse, 6, 6);
  KDComplexUnit* theChained = MakePlaced(theHouse, 9, 9);
  // The link runs one way, from theBuilding to theChained, so calls made on theBuilding alone must
  // reach both.
  theBuilding->mDependentUnit = theChained;
  KDComplexUnit* theInside = MakePlaced(MakeClass(121, 5), 2, 2);
  theInside->Reference();
  mGarrisoned.push_back(theInside);
  mOwner->mGarrisonedUnits.push_back(theInside);

  // The effect events' repeat pause passes between the calls.
  const auto Complete = [&](bool inComplete) {
    gSimulationSeam.mGameTime += 10000;
    // Counted as a difference, because the recording service keeps the events of earlier calls.
    // Two more are due per call: one for the building and one for the unit chained to it.
    const int32_t theBefore = mEffects.Count(97);
    theBuilding->SetConstructionComplete(inComplete, true, false);
    EXPECT_EQ(mEffects.Count(97), theBefore + 2) << "the shared-garrison event follows every call, chained too";
  };
  Complete(false);
  EXPECT_EQ(theBuilding->mIsComplete, 0);
  EXPECT_EQ(theChained->mIsComplete, 0) << "the chained unit follows";
  EXPECT_EQ(theBuilding->mWasEverComplete, 0);
  // Read after the first call, while both units are incomplete, so the later sums show completions
  // alone: 2 units of 5 make +10, and one more 5 makes +15.
  const int32_t theHousing = mOwner->mHousingCapacity;

  Complete(true);
  EXPECT_EQ(theBuilding->mIsComplete, 1);
  EXPECT_EQ(theBuilding->mWasEverComplete, 1);
  EXPECT_EQ(theChained->mWasEverComplete, 1);
  EXPECT_EQ(mOwner->mHousingCapacity, theHousing + 10) << "the building and the chained one are counted once each";

  // Set by hand to split the pair: the next call finds the building at 1 and the chained unit at
  // 0. The building adds nothing, and the chained one adds its 5 again although it was complete
  // once before.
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
  // Expected outcome: true when the waiting unit has gone on to kActMoveToResource, false when it
  // still waits.
  bool mWoken;
};

class KDWorkPositionWake : public KDCompletionTest, public ::testing::WithParamInterface<WakeCase> {};

// SetWorkPosition(nullptr) on the last worker is the call under test. It has to give back the
// counter and the reference in each case, whether or not it also wakes the waiting unit.
TEST_P(KDWorkPositionWake, AFreedPlaceWakesAWaitingGatherer) {
  const WakeCase& c = GetParam();
  KDUnitClass* theGatherer = MakeGathererClass();
  KDComplexUnit* theMine = MakePlaced(MakeClass(380, 1), 10, 10);
  // The mine may hold references from being created and placed, so the later checks count from
  // this value and not from zero.
  const int32_t theReferences = theMine->GetReferenceCount();
  std::vector<KDComplexUnit*> theWorkers;
  for (int32_t i = 0; i < c.mWorkers; ++i) {
    KDComplexUnit* theWorker = MakePlaced(theGatherer, 4 + i, 3);
    theWorker->SetWorkPosition(theMine);
    // Idle keeps the workers out of the waiting action, so theWaiting is the one candidate for
    // waking, and a leaver waits only where its case asks for it.
    theWorker->SetAction(kkdaidIdle);
    theWorkers.push_back(theWorker);
  }
  EXPECT_EQ(gWorld.GetUnitCounter(theMine), c.mWorkers);
  EXPECT_EQ(theMine->GetReferenceCount(), theReferences + c.mWorkers);
  KDComplexUnit* theWaiting = MakePlaced(theGatherer, 12, 10);
  // The goal ties the waiting unit to this mine. It has to be made current before the action is
  // set, so that the unit waits for a place at theMine.
  theWaiting->AddGoal(std::make_unique<KDAimedTestGoal>(kkdugtGather, theMine), 0);
  theWaiting->UpdateCurrentGoal();
  theWaiting->SetAction(kActWaitForOpenPosition);
  // Stops the test if the unit never began to wait, since a later change of action would then
  // prove nothing about waking.
  ASSERT_EQ(theWaiting->GetActionID(), kActWaitForOpenPosition);

  KDComplexUnit* theLeaver = theWorkers.back();
  if (c.mLeaverWaits) theLeaver->SetAction(kActWaitForOpenPosition);
  // Only the flag changes; the mine stays in place, so its counter and reference count can still
  // be read after the worker has left.
  if (c.mTargetGone) theMine->mIsValid = false;
  theLeaver->SetWorkPosition(nullptr);
  EXPECT_EQ(gWorld.GetUnitCounter(theMine), c.mWorkers - 1);
  EXPECT_EQ(theMine->GetReferenceCount(), theReferences + c.mWorkers - 1);
  EXPECT_EQ(theLeaver->mWorkPosition, nullptr);
  EXPECT_EQ(theWaiting->GetActionID(), c.mWoken ? kActMoveToResource : kActWaitForOpenPosition);
  // Undoes the flag for the gone-target case, then drops the goal aimed at the mine while both
  // units still exist.
  theMine->mIsValid = true;
  theWaiting->ClearGoals(0);
}

// The limit lies between the first two rows: 6 workers drop to 5 and the waiting unit is woken, 7
// drop to 6 and it is not. The other two start from 6 as well and differ from the first by one
// flag each, so that flag alone explains why nobody is woken.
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

// The unit starts with type 2 and is offered type 4, so the type shows whether the call took
// effect. A refusal must leave both amount and type as they were; an accepted call switches the
// type even when it takes resources away.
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

// With a capacity of 10, 3 + 7 = 10 still fits and 3 + 8 = 11 is refused whole, not cut down to
// 10. Taking 4 from 6 leaves 2, and taking 9 from 3 would give -6, which becomes 0.
INSTANTIATE_TEST_SUITE_P(Cases, KDCarriedResource,
                         ::testing::Values(CarryCase{"Fits", 3, 7, true, 10}, CarryCase{"OneTooMany", 3, 8, false, 3},
                                           CarryCase{"Taken", 6, -4, true, 2}, CarryCase{"TakenBelowZero", 3, -9, true, 0}),
                         [](const ::testing::TestParamInfo<CarryCase>& inInfo) { return std::string(inInfo.param.mName); });

// The carry capacity serves as room for absorbed units, each filling it by its passenger size: 2 +
// 2 = 4 fits in 5, a third would need 6. The population of 3 differs from the size so that a
// mix-up would show in the amount.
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
  // A refused unit must be untouched: still on its tile and alive, unlike the two absorbed ones.
  EXPECT_EQ(theThird->mTileX, 4);
  EXPECT_GT(theThird->mHitPoints, 0);
  gWorld.ReleaseActiveUnits();
}

// ------------------------------------------------------------- felled deposits

/// Nature's player (index 0) beside the fixture's two; it outlives their
/// units.
class KDFelledDepositTest : public KDCompletionTest {
 protected:
  // The world's slot 0 is borrowed: the player found there is kept and put back in tear-down.
  void SetUp() override {
    KDCompletionTest::SetUp();
    mNature = new KDPlayer(0);
    mSavedNature = gWorld.mPlayers[0];
    gWorld.mPlayers[0] = mNature;
  }
  // The base goes first, while nature's units can still reach their owner. The slot is restored
  // before the delete, so the world never points at a deleted player.
  void TearDown() override {
    KDCompletionTest::TearDown();
    gWorld.mPlayers[0] = mSavedNature;
    delete mNature;
  }
  /// Whether the unit stands on its footprint's first tile and in the
  /// search sector of that tile.
  bool OnItsGround(KDComplexUnit* inUnit) const {
    // The unit's tile coordinates must still name a place on the map, as those of a spent deposit
    // do; they are used for both lookups.
    const RTSTile* const theTile = mMap->GetTile(inUnit->mTileX, inUnit->mTileY);
    bool theOnTile = false;
    for (const RTSTUnitList* n = theTile != nullptr ? theTile->GetUnitList() : nullptr; n != nullptr; n = n->mNext) {
      theOnTile = theOnTile || n->mUnit == inUnit;
    }
    const auto* const theSector = mMap->GetComplexUnitTable()->GetRegionOfTile(inUnit->mTileX, inUnit->mTileY);
    const auto& theEntries = theSector->GetEntries();
    const bool theInSector = std::find(theEntries.begin(), theEntries.end(), inUnit) != theEntries.end();
    // Tile list and sector must agree. Without this check a unit removed from just one of them
    // would return false and pass for one that had left its ground.
    EXPECT_EQ(theOnTile, theInSector);
    return theOnTile && theInSector;
  }

  KDPlayer* mNature = nullptr;
  RTSPlayer* mSavedNature = nullptr;
};

// A felled deposit stays on the map's lists while it holds resources, as a
// standing one does; spent or rotting it leaves them. Other buildings leave
// them as they fall.
TEST_F(KDFelledDepositTest, AFelledDepositIsListedOnTheMapWhileItHoldsResources) {
  KDUnitClass* const theSeam = MakeClass(1122, 2, "ResourceType = 4\nResourceAmount = 30\nFootprintSize = 2\n");
  // Takes the newest entry of mUpgrades, so it has to follow MakeClass directly. Nature needs an
  // upgrade for the class before it can own such units.
  mNature->mUnitClassUpgrades[1122] = mUpgrades.back().get();
  struct Case {
    bool mNatures;
    int32_t mHeld;
    int32_t mHitPoints;
    int32_t mAction;
    bool mListed;
  };
  // Rows two and six differ only in the owner: felled and holding 30, nature's deposit stays
  // listed and the other player's does not. Row five shows that rotting ends the listing even with
  // 30 left.
  const Case theCases[] = {
      {true, 30, 100, kkdaidIdle, true},
      {true, 30, 0, kkdaidDying, true},
      {true, 30, 0, kkdaidResourcesDepleting, true},
      {true, 0, 0, kkdaidResourcesDepleting, false},
      {true, 30, 0, kkdaidResourcesRotting, false},
      {false, 30, 0, kkdaidDying, false},
      {false, 30, 100, kkdaidIdle, true},
      {false, 0, 0, kkdaidResourcesDepleting, false},
  };
  for (const Case& c : theCases) {
    SCOPED_TRACE(testing::Message() << "nature's " << c.mNatures << ", holding " << c.mHeld << ", hit points "
                                    << c.mHitPoints << ", action " << c.mAction);
    KDComplexUnit* const theUnit = MakeUnit(theSeam, 4.0f, 4.0f, c.mNatures ? mNature : mOwner);
    theUnit->mResourceType = 4;  // the fixture's units skip the class's set-up
    theUnit->mResourceAmount = c.mHeld;
    theUnit->mHitPoints = c.mHitPoints;
    // Written straight to the field, as this class is given no script here; IsListedOnTheMap is
    // asked about the state alone.
    theUnit->mActionID = c.mAction;
    EXPECT_EQ(theSeam->IsListedOnTheMap(theUnit), c.mListed);
  }
}

TEST_F(KDFelledDepositTest, AFelledDepositGivesUpItsGroundOnlyOnceSpent) {
  KDUnitClass* const theSeam = MakeClass(1122, 2, "ResourceType = 4\nResourceAmount = 30\nFootprintSize = 2\n");
  mNature->mUnitClassUpgrades[1122] = mUpgrades.back().get();
  KDComplexUnit* const theUnit = MakePlaced(theSeam, 6, 6, mNature);
  theUnit->mResourceType = 4;
  theUnit->mResourceAmount = 30;
  // Felled by hand and not through Kill, so the unit is still on its tile and in its sector when
  // the taking starts.
  theUnit->mHitPoints = 0;
  theUnit->mActionID = kkdaidResourcesDepleting;
  // 30 - 29 leaves 1, the smallest amount that still holds the ground; the next call takes that
  // last one and must clear both lists.
  theUnit->TakeResources(29);
  EXPECT_EQ(theUnit->mResourceAmount, 1);
  EXPECT_TRUE(OnItsGround(theUnit));
  theUnit->TakeResources(1);
  EXPECT_EQ(theUnit->mResourceAmount, 0);
  EXPECT_FALSE(OnItsGround(theUnit));
  // A standing one keeps its ground even spent.
  KDComplexUnit* const theStanding = MakePlaced(theSeam, 12, 12, mNature);
  theStanding->mResourceType = 4;
  theStanding->mResourceAmount = 1;
  theStanding->TakeResources(1);
  EXPECT_TRUE(OnItsGround(theStanding));
}

}  // namespace kdcompletion
