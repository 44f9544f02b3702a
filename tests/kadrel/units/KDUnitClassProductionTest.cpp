// Production: the delays when a unit cannot be made yet, a produced shot
// filling its producer, the rally queues, and a building's production step
// making a soldier who takes its rally point as his first order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/tech_tree/KDTechTreeTestSupport.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

// A barracks (420) produces a soldier (421) on a small land map. Tests change fields of these two
// classes, call ProduceUnit or UpdateUnit, and look for the result in the world's queue, where a
// new unit stays until it is adopted.
class KDUnitClassProductionTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mBarracks = Register(MakeClass(420, 2));
    mBarracks->mFootprintSize = 2;
    mSoldier = Register(MakeClass(421, 5));
    // Has to match the ID of the technology loaded by GiveTechnology, which is how a production
    // time is found for the soldier.
    mSoldier->mTechTreeID = 1001;
  }
  void TearDown() override {
    // The units made here are held by the world's queue and their owner
    // alone; the fixture takes a reference of its own before it adopts them.
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    for (KDComplexUnit* theUnit : theMade) theUnit->Reference();
    AdoptQueuedUnits();
    for (KDComplexUnit* theUnit : mUnits) {
      // Goals go first, while their targets still exist: an attack or build goal refers to another
      // unit of the same list.
      theUnit->ClearGoals(0);
      for (KDComplexUnit* thePassenger : theUnit->mPassengers) thePassenger->Dereference();
      theUnit->mPassengers.clear();
    }
    for (int32_t theID : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    KDUnitMapFixture::TearDown();
    // The shared tree outlives the test, so the nodes loaded by GiveTechnology are released here.
    gTechTree.ReleaseTemplateNodes();
  }
  // The class itself may stand on terrain type 0 alone; a test that needs water opens it
  // afterwards.
  KDUnitClass* Register(KDUnitClass* inClass) {
    inClass->mTerrainPassable.fill(0);
    inClass->mTerrainPassable[0] = 1;
    mOwner->GetClassUpgrade(inClass->mClassID)->mFlagWord = 1;  // the owner's units walk on land
    gUnitClasses[static_cast<size_t>(inClass->mClassID)] = inClass;
    mRegistered.push_back(inClass->mClassID);
    return inClass;
  }
  /// The soldier's technology, made by the barracks in inTime ms.
  void GiveTechnology(int32_t inTime) {
    ASSERT_EQ(KDLoadTestTree(gTechTree, {KDTestTech{.mID = 1001, .mKind = 1, .mResearchTime = inTime, .mUnitClass = 421}}),
              keseOK);
    mOwner->mTechTree->CopyFrom(gTechTree);
  }
  // Collecting does not empty the queue, so this can be called after every step and the units are
  // still there to be examined.
  static size_t QueuedUnits() {
    std::vector<KDComplexUnit*> theMade;
    gWorld.CollectQueuedComplexUnits(theMade);
    return theMade.size();
  }

  KDUnitClass* mBarracks = nullptr;
  KDUnitClass* mSoldier = nullptr;
  std::vector<int32_t> mRegistered;
};

struct DelayCase {
  const char* mName;
  int32_t mKind;      ///< of the produced class
  bool mFlooded;      ///< no ground around the barracks
  int32_t mTime;      ///< production time, ms; 0: no technology record
  int32_t mExpected;  ///< the delay before the next try
};
class KDProductionDelay : public KDUnitClassProductionTest, public ::testing::WithParamInterface<DelayCase> {};

// ProduceUnit returns 0 when it has made the unit and otherwise the milliseconds to wait. The
// other two checks make sure that a refused unit is left neither in the queue nor inside the
// barracks.
TEST_P(KDProductionDelay, AUnitThatCannotBeMadeWaitsAndNothingIsMade) {
  const DelayCase& c = GetParam();
  mSoldier->mKind = c.mKind;
  mSoldier->mPassengerSize = 1;  // an aircraft needs room the barracks lacks
  if (c.mTime > 0) GiveTechnology(c.mTime);
  KDComplexUnit* theBarracks = MakePlaced(mBarracks, 6, 6, mOwner);
  if (c.mFlooded) {
    // Covers tiles 1 to 14 on both axes, so there is no land within reach for a soldier who cannot
    // enter water.
    for (int32_t x = 1; x < 15; ++x) {
      for (int32_t y = 1; y < 15; ++y) mMap->GetTile(x, y)->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
    }
  }
  EXPECT_EQ(mBarracks->ProduceUnit(theBarracks, mSoldier, false, false), c.mExpected);
  EXPECT_EQ(QueuedUnits(), 0u);
  EXPECT_TRUE(theBarracks->mPassengers.empty());
}
// Without a technology record the wait depends on the reason: 1000 for lack of room, 5000 for lack
// of a place. With a production time of 300 both reasons give 300.
INSTANTIATE_TEST_SUITE_P(Cases, KDProductionDelay,
                         ::testing::Values(DelayCase{"NoRoomForAnAircraft", 3, false, 0, 1000},
                                           DelayCase{"NoPlaceForASoldier", 5, true, 0, 5000},
                                           DelayCase{"NoRoomThreeHundredMs", 3, false, 300, 300},
                                           DelayCase{"NoPlaceThreeHundredMs", 5, true, 300, 300}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassProductionTest, AProducedShotFillsItsProducer) {
  mSoldier->mIsProjectile = 1;
  mSoldier->mPassengerSize = 1;
  KDComplexUnit* theLauncher = MakePlaced(mBarracks, 6, 6, mOwner);
  theLauncher->mFreePassengerCapacity = 1;
  theLauncher->mAmmunition = 2;
  // Starts above zero so that the check for 0 below shows a real reset.
  theLauncher->mCombatState.mReloadCountdown = 700;
  EXPECT_EQ(mBarracks->ProduceUnit(theLauncher, mSoldier, false, false), 0);
  EXPECT_EQ(theLauncher->mAmmunition, 3);
  EXPECT_EQ(theLauncher->mCombatState.mReloadCountdown, 0);
  ASSERT_EQ(theLauncher->mPassengers.size(), 1u);
  EXPECT_EQ(theLauncher->mPassengers[0]->mIsDisabled, 1);
  // Full now: the next shot waits.
  EXPECT_EQ(mBarracks->ProduceUnit(theLauncher, mSoldier, false, false), 1000);
}

struct RallyCase {
  int32_t mKind, mFamily;
  bool mFlag32;
  int32_t mProducer;
  uint32_t mQueue;
};
class KDRallyQueue : public KDUnitClassProductionTest, public ::testing::WithParamInterface<RallyCase> {};

TEST_P(KDRallyQueue, ByKindFamilyAndProducer) {
  const RallyCase& c = GetParam();
  mSoldier->mKind = c.mKind;
  mSoldier->mFamily = c.mFamily;
  mSoldier->mFlags.Set(32, c.mFlag32);
  // The producer is recognised by the ID in its class, so the field is changed for the call while
  // the table entry stays at 420. The last line of the test restores it.
  mBarracks->mClassID = c.mProducer;
  KDComplexUnit* theProducer = MakeUnit(mBarracks, 3.0f, 3.0f, mOwner);
  EXPECT_EQ(KDGetRallyQueueIndex(theProducer, mSoldier), c.mQueue);
  mBarracks->mClassID = 420;
}
// For kind 3 the family picks the queue, and flag 32 moves family 20 from queue 2 to 4. For kind
// 5, family 16 goes to queue 2 unless the producer is class 65, which sends it back to queue 1.
INSTANTIATE_TEST_SUITE_P(Classes, KDRallyQueue,
                         ::testing::Values(RallyCase{3, 20, true, 420, 4}, RallyCase{3, 20, false, 420, 2},
                                           RallyCase{3, 5, false, 420, 1}, RallyCase{3, 7, false, 420, 3},
                                           RallyCase{5, 16, false, 420, 2}, RallyCase{5, 16, false, 65, 1},
                                           RallyCase{5, 4, false, 420, 1}));

TEST_F(KDUnitClassProductionTest, TheProductionStepMakesASoldierSentToTheRallyPoint) {
  GiveTechnology(250);
  KDComplexUnit* theBarracks = MakePlaced(mBarracks, 6, 6, mOwner);
  theBarracks->mActionID = kkdaidIdle;
  ASSERT_GE(theBarracks->mGoalQueues.size(), 2u);
  // Queue 1 holds the rally order for what the barracks makes, apart from the goals in queue 0.
  theBarracks->AddGoal(std::make_unique<KDUGLocation>(12.0f, 6.0f, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 1);
  theBarracks->mResearchItem = 1001;
  theBarracks->mProductionTimeLeft = 250;
  std::vector<size_t> theCounts;
  // The queue is counted after each step, so the test fixes the step in which the soldier appears:
  // the third, not merely some later one.
  for (int i = 0; i < 3; ++i) {
    mBarracks->UpdateUnit(theBarracks);
    theCounts.push_back(QueuedUnits());
  }
  EXPECT_EQ(theCounts, (std::vector<size_t>{0, 0, 1}));
  EXPECT_EQ(theBarracks->mResearchItem, kkdNoTechnology);
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  // Using at() turns an empty list into a reported exception instead of undefined behaviour.
  const KDComplexUnit* theSoldier = theMade.at(0);
  EXPECT_EQ(theSoldier->mUnitClass, mSoldier);
  // Next to the barracks, on the side of the rally point.
  EXPECT_EQ(theSoldier->mTileX, 8);
  ASSERT_NE(theSoldier->mCurrentGoal, nullptr);
  GE3DPoint thePoint;
  theSoldier->mCurrentGoal->GetTargetPoint(thePoint);
  EXPECT_FLOAT_EQ(thePoint.x, 12.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 6.0f);
  // The maker keeps no reference of its own: only those who hold a unit
  // made by its class hold the soldier, so his record returns to the pool.
  KDUnit* theFresh = mSoldier->CreateUnitAt(mOwner, UMVector3{3.0f, 12.0f, 0.0f}, 0.0f);
  ASSERT_NE(theFresh, nullptr);
  // The counts are compared with each other rather than with a fixed number. Both units are still
  // queued and differ only by the reference that CreateUnitAt gave the test for theFresh.
  EXPECT_EQ(theSoldier->GetReferenceCount(), theFresh->GetReferenceCount() - 1);
  theFresh->Dereference();
}

struct RallyTargetCase {
  const char* mName;
  int32_t mKind;           ///< of the produced class
  bool mSeen;              ///< the owner sees the resource's tile
  int32_t mAmount;         ///< left in the resource
  uint8_t mExpectedGoal;   ///< the produced unit's first goal
};
class KDRallyTarget : public KDUnitClassProductionTest, public ::testing::WithParamInterface<RallyTargetCase> {};

// The rally order is an attack on the resource. What the new unit receives is translated from it:
// a gather goal if it can gather there, otherwise a walk to the place.
TEST_P(KDRallyTarget, ACitizenSentToAResourceItCanGatherFromGathersIt) {
  const RallyTargetCase& c = GetParam();
  KDUnitClass* theMaker = Register(MakeClass(422, c.mKind));
  // Given to the soldier's class too, so carrying capacity alone does not make a gatherer.
  theMaker->mResourceCarryCapacity = 10;
  KDUnitClass* theTree = Register(MakeClass(423, 9));
  KDComplexUnit* theBarracks = MakePlaced(mBarracks, 6, 6, mOwner);
  KDComplexUnit* theResource = MakePlaced(theTree, 12, 6, mEnemy);
  theResource->mResourceType = 2;
  theResource->mResourceAmount = c.mAmount;
  mOwner->mSeesAll = c.mSeen ? 1 : 0;
  theBarracks->AddGoal(std::make_unique<KDUGAttackUnit>(theBarracks, theResource, 1), 1);
  ASSERT_EQ(mBarracks->ProduceUnit(theBarracks, theMaker, false, false), 0);
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  const KDComplexUnit* theUnit = theMade[0];
  ASSERT_NE(theUnit->mCurrentGoal, nullptr);
  EXPECT_EQ(theUnit->mCurrentGoal->mGoalType, c.mExpectedGoal);
  if (c.mExpectedGoal == kkdugtGather) EXPECT_EQ(theUnit->mCurrentGoal->GetWorkTarget(), theResource);
  // Removes the rally goal while the resource it refers to is still alive.
  theBarracks->ClearGoals(1);
}

// The last three rows each change one condition of the first: sight, amount left, or kind.
INSTANTIATE_TEST_SUITE_P(
    Makers, KDRallyTarget,
    ::testing::Values(RallyTargetCase{"CitizenGathersASeenResource", 6, true, 100, kkdugtGather},
                      RallyTargetCase{"CitizenWalksToAnUnseenResource", 6, false, 100, kkdugtLocation},
                      RallyTargetCase{"CitizenWalksToAnEmptyResource", 6, true, 0, kkdugtLocation},
                      RallyTargetCase{"ASoldierDoesNotGather", 5, true, 100, kkdugtLocation}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Unlike the gather case, the rally order does not become the citizen's current goal. The
// unfinished site waits in his list of pending targets, from which it is taken here.
TEST_F(KDUnitClassProductionTest, ABuildRallyAddsTheSiteToTheUnitsBuildTargetsAndGivesNoGoal) {
  KDUnitClass* theCitizen = Register(MakeClass(422, 6));
  KDUnitClass* theHouse = Register(MakeClass(424, 2));
  KDComplexUnit* theBarracks = MakePlaced(mBarracks, 6, 6, mOwner);
  KDComplexUnit* theSite = MakePlaced(theHouse, 12, 6, mOwner);
  theSite->mIsComplete = 0;
  theBarracks->AddGoal(std::make_unique<KDUGBuildRepair>(mOwner, theSite, uint8_t{1}), 1);
  ASSERT_EQ(mBarracks->ProduceUnit(theBarracks, theCitizen, false, false), 0);
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  KDComplexUnit* theUnit = theMade[0];
  EXPECT_EQ(theUnit->mCurrentGoal, nullptr);
  EXPECT_EQ(theUnit->PopLivePendingTarget(), theSite);
  theBarracks->ClearGoals(1);
}

TEST_F(KDUnitClassProductionTest, AShipIsMadeOnTheWaterTowardsTheRallyPoint) {
  // Water from x = 8 on; the shipyard stands half in it.
  for (int32_t x = 8; x < 15; ++x) {
    for (int32_t y = 0; y < 15; ++y) mMap->GetTile(x, y)->SetTerrainType(kRTSTerrainWater, x, y, *mMap);
  }
  // Called after the water has been laid, so the map is handed over in its final state. The global
  // continent manager is emptied again at the end.
  KDStartTestGameMap(*mMap);
  mSoldier->mMovementDomain = kkdmdWater;
  mSoldier->mTerrainPassable[kRTSTerrainWater] = 1;
  mSoldier->mExtent[1] = 1.0f;
  KDComplexUnit* theYard = MakePlaced(mBarracks, 7, 6, mOwner);
  // The y of 6.5 equals that of the yard's centre, so the direction is exactly along x and the
  // ship is expected at 7.5 + 2.25 = 9.75.
  theYard->AddGoal(std::make_unique<KDUGLocation>(14.0f, 6.5f, 0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(mBarracks->ProduceUnit(theYard, mSoldier, false, false), 0);
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  // On the circle of a size-1 unit (2.25) round the yard's centre (7.5,
  // 6.5), straight towards the rally point, facing it.
  const GE3DPoint theAt = theMade[0]->GetPosition();
  EXPECT_NEAR(theAt.x, 9.75f, 1e-4f);
  EXPECT_NEAR(theAt.y, 6.5f, 1e-4f);
  EXPECT_NEAR(theMade[0]->mModelTransformation(1, 0), 1.0f, 1e-4f);
  AdoptMade();
  gContinentManager.ClearAll();
}

}  // namespace
