// The gather and build-and-repair orders on a small map: records, worker
// counts, the build amount of a fresh worker, cancelled sites, the site's
// clearing, the open places at a resource, waiting near a crowded one,
// depletion events and the hunt of a live animal.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/units/KDProductionFixture.h"

namespace {

constexpr int32_t kCitizenKind = 6;
constexpr int32_t kResourceKind = 10;
constexpr int32_t kMine = 4;
constexpr int32_t kWorkBuildingKind = 2;

class KDWorkGoalsTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    mSavedPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    mCitizenClass = MakeClass(500, kCitizenKind);
    mCitizenClass->mResourceCarryCapacity = 10;
    mResourceClass = MakeClass(501, kResourceKind);
    mBuildingClass = MakeClass(502, kWorkBuildingKind);
    mBuildingClass->mFootprintSize = 2;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearGoals(0);
      theUnit->SetWorkTarget(nullptr);
    }
    gWorld.mGatherCounts.clear();
    gWorld.mNumberOfPlayers = mSavedPlayers;
    KDTargetSearchFixture::TearDown();
  }
  KDComplexUnit* MakeResource(int32_t inX, int32_t inY, int32_t inKind, int32_t inAmount) {
    KDComplexUnit* theResource = MakePlaced(mResourceClass, inX, inY);
    theResource->mResourceType = inKind;
    theResource->mResourceAmount = inAmount;
    return theResource;
  }
  /// A building at (20, 20) with a part of its hit points; known to the
  /// world by its id.
  KDComplexUnit* MakeSite(int32_t inHitPoints) {
    KDComplexUnit* theSite = MakePlaced(mBuildingClass, 20, 20);
    theSite->mHitPoints = inHitPoints;
    theSite->mIsComplete = 0;
    return theSite;
  }
  static std::unique_ptr<KDUnitGoal> RoundTrip(const KDUnitGoal& inGoal, uint8_t inType) {
    FSMemoryFile theFile;
    EXPECT_EQ(inGoal.Persist(2, 25, theFile), keseOK);
    theFile.Rewind();
    std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(inType);
    EXPECT_EQ(theRead->Restore(2, 25, theFile), keseOK);
    EXPECT_EQ(theFile.GetPosition(), theFile.GetLength());
    return theRead;
  }

  uint32_t mSavedPlayers = 0;
  KDUnitClass* mCitizenClass = nullptr;
  KDUnitClass* mResourceClass = nullptr;
  KDUnitClass* mBuildingClass = nullptr;
};

TEST_F(KDWorkGoalsTest, GatherRecordRoundTripsAndADeadResourceIsSavedAsNone) {
  KDComplexUnit* theResource = MakeResource(5, 5, kMine, 100);
  KDComplexUnit* theStorage = MakePlaced(mBuildingClass, 9, 5);
  mOwner->AddUnit(theStorage, false);
  mOwner->AddUnit(theResource, false);
  KDUGGather theGoal(theResource, theStorage, 1, 0);
  theGoal.mGathering = 1;
  theGoal.mWaiting = 1;
  theGoal.mWaitingArea = GE3DPoint{4.0f, 6.0f, 0.5f};
  std::unique_ptr<KDUnitGoal> theRead = RoundTrip(theGoal, kkdugtGather);
  ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
  EXPECT_TRUE(theRead->IsEquivalent(nullptr, nullptr, &theGoal));
  EXPECT_EQ(theRead->GetChecksumValue(), theGoal.GetChecksumValue());

  // The resource died: -1 and both flags 0, and the read goal has none.
  theResource->mIsValid = false;
  std::unique_ptr<KDUnitGoal> theDead = RoundTrip(theGoal, kkdugtGather);
  ASSERT_EQ(theDead->RepairPointers(2, 25), keseOK);
  auto& theDeadGather = dynamic_cast<KDUGGather&>(*theDead);
  EXPECT_EQ(theDeadGather.GetResource(), nullptr);
  EXPECT_EQ(theDeadGather.GetStorage(), theStorage);
  EXPECT_EQ(theDeadGather.mGathering, 0);
  EXPECT_EQ(theDeadGather.mWaiting, 0);
  theResource->mIsValid = true;
}

TEST_F(KDWorkGoalsTest, ALoadedGatherGoalCountsItselfAtItsDropSiteAgain) {
  KDComplexUnit* theResource = MakeResource(5, 5, kMine, 100);
  KDComplexUnit* theStorage = MakePlaced(mBuildingClass, 9, 5);
  mOwner->AddUnit(theStorage, false);
  mOwner->AddUnit(theResource, false);
  {
    KDUGGather theGoal(theResource, theStorage, 1, 0);
    std::unique_ptr<KDUnitGoal> theRead = RoundTrip(theGoal, kkdugtGather);
    // The site's count is not saved: a loaded site starts at 0 and its
    // gatherers' goals add themselves as they find it.
    theStorage->mWorkerCount = 0;
    ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
    EXPECT_EQ(theStorage->mWorkerCount, 1);
    theRead.reset();
    EXPECT_EQ(theStorage->mWorkerCount, 0);
  }
  EXPECT_EQ(theStorage->mWorkerCount, 0);
}

TEST_F(KDWorkGoalsTest, AGatherGoalWhoseResourceIsGoneFailsItsRepair) {
  // The resource is not among the player's units the loaded game knows.
  KDComplexUnit* theResource = MakeResource(5, 5, kMine, 100);
  KDUGGather theGoal(theResource, nullptr, 1, 0);
  std::unique_ptr<KDUnitGoal> theRead = RoundTrip(theGoal, kkdugtGather);
  EXPECT_EQ(theRead->RepairPointers(2, 25), kkdGoalUnitGone);
}

TEST_F(KDWorkGoalsTest, DepletionIsReportedOnce) {
  KDComplexUnit* theResource = MakeResource(5, 5, kMine, 0);
  theResource->mPlayer = mOwner;
  KDUGGather theGoal(theResource, nullptr, 1, 0);
  const KDUnitConditionFunction theDepleted = theGoal.GetConditionTest(4008);
  ASSERT_NE(theDepleted, nullptr);
  EXPECT_TRUE(theDepleted(nullptr, &theGoal));
  EXPECT_TRUE(theDepleted(nullptr, &theGoal));
  EXPECT_EQ(mOwner->mEvents.GetPointEvents().size(), 1u);
  theResource->mResourceAmount = 5;
  EXPECT_FALSE(theDepleted(nullptr, &theGoal));
}

TEST_F(KDWorkGoalsTest, OpenPositionsCountOnlyTheRingTilesOnTheMap) {
  struct Case {
    int32_t mX;
    int32_t mGatherers;
    bool mOpen;
  };
  // At the corner (0, 0) 5 of the 8 ring tiles are off the map: 3 places.
  const Case theCases[] = {{0, 2, true}, {0, 3, false}, {10, 5, true}, {10, 6, false}};
  for (const Case& c : theCases) {
    SCOPED_TRACE(testing::Message() << "x " << c.mX << ", " << c.mGatherers << " gatherers");
    KDComplexUnit* theResource = MakeResource(c.mX, c.mX, kMine, 100);
    KDComplexUnit* theCitizen = MakePlaced(mCitizenClass, 15, 15);
    for (int32_t i = 0; i < c.mGatherers; ++i) gWorld.IncrementUnitCounter(theResource);
    KDUGGather theGoal(theResource, nullptr, 1, 0);
    EXPECT_EQ(theGoal.HasOpenPosition(*theCitizen), c.mOpen);
  }
}

TEST_F(KDWorkGoalsTest, ALiveAnimalIsHuntedBeforeItIsGathered) {
  KDUnitActionTable theActions;
  for (const int32_t theAction : {2016, 4023, 5000, 8000, 8008}) theActions[theAction] = std::make_unique<KDUnitAction>(theAction);
  mCitizenClass->mBehaviorScript = &theActions;
  KDComplexUnit* theAnimal = MakeResource(8, 8, kkdResourceFood, 100);
  theAnimal->mUnitClass->mAnimalValue = 1;
  KDComplexUnit* theHunter = MakePlaced(mCitizenClass, 4, 4);
  theHunter->PushGoalFront(std::make_unique<KDUGGather>(theAnimal, nullptr, 1, 0), false, 0);
  theHunter->SetAction(4023);
  theHunter->mCurrentGoal->Update(theHunter);
  ASSERT_NE(theHunter->mCurrentGoal, nullptr);
  EXPECT_EQ(theHunter->mCurrentGoal->mGoalType, kkdugtAttackUnit);
  EXPECT_EQ(theHunter->mCurrentGoal->GetTargetUnit(), theAnimal);
  EXPECT_EQ(theHunter->GetGoalList(0)->GetCount(), 2u);

  // A carcass is gathered at once.
  theHunter->ClearGoals(0);
  theAnimal->mHitPoints = 0;
  theHunter->PushGoalFront(std::make_unique<KDUGGather>(theAnimal, nullptr, 1, 0), false, 0);
  theHunter->SetAction(4023);
  theHunter->mCurrentGoal->Update(theHunter);
  EXPECT_EQ(theHunter->mCurrentGoal->mGoalType, kkdugtGather);
  EXPECT_EQ(theHunter->mActionID, 8008);
  theHunter->ClearGoals(0);
  mCitizenClass->mBehaviorScript = nullptr;
}

// The path test of a gather order ends beside the resource, where the
// gatherer stands, never on the resource's own tile, and gives up beyond
// its short search.
TEST_F(KDWorkGoalsTest, CannotPathLooksForAShortPathToATileBesideTheResource) {
  mCitizenClass->mTerrainPassable.fill(1);
  KDComplexUnit* theMine = MakeResource(8, 8, kMine, 100);
  KDUGGather theGoal(theMine, nullptr, 1, 0);
  const KDUnitConditionFunction theCannotPath = theGoal.GetConditionTest(8011);
  ASSERT_NE(theCannotPath, nullptr);
  struct Case {
    int32_t mX;
    int32_t mY;
    bool mCannot;
  };
  // Beside it, a few tiles off, and across the map beyond the search.
  const Case theCases[] = {{7, 8, false}, {4, 11, false}, {30, 30, true}};
  for (const Case& c : theCases) {
    SCOPED_TRACE(testing::Message() << "gatherer at " << c.mX << ", " << c.mY);
    KDComplexUnit* theCitizen = MakePlaced(mCitizenClass, c.mX, c.mY);
    EXPECT_EQ(theCannotPath(theCitizen, &theGoal), c.mCannot);
  }
  // Waiting with no resource or drop site: the waiting area is the goal.
  KDUGGather theWaiting(nullptr, nullptr, 1, 0);
  theWaiting.mWaiting = 1;
  theWaiting.mWaitingArea = GE3DPoint{5.0f, 5.0f, 0.0f};
  KDComplexUnit* theNear = MakePlaced(mCitizenClass, 3, 3);
  EXPECT_FALSE(theCannotPath(theNear, &theWaiting));
  theWaiting.mWaitingArea = GE3DPoint{31.0f, 31.0f, 0.0f};
  EXPECT_TRUE(theCannotPath(theNear, &theWaiting));
}

TEST_F(KDWorkGoalsTest, GatheringFillsTheLoadAndTakesFromTheResource) {
  KDComplexUnit* theMine = MakeResource(8, 8, kMine, 3);
  theMine->mHitPoints = 0;  // a source, not a living thing
  KDComplexUnit* theCitizen = MakePlaced(mCitizenClass, 7, 8);
  KDUGGather theGoal(theMine, nullptr, 1, 0);
  for (int i = 0; i < 3; ++i) theGoal.PerformWork(theCitizen);
  EXPECT_EQ(theCitizen->mCarriedAmount, 3);
  EXPECT_EQ(theCitizen->mCarriedResourceType, kMine);
  EXPECT_EQ(theMine->mResourceAmount, 0);
  EXPECT_EQ(theCitizen->mWorkTarget, theMine);
}

TEST_F(KDWorkGoalsTest, OnlyCitizensTakeBuildOrders) {
  KDComplexUnit* theSite = MakeSite(50);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  const std::pair<int32_t, bool> theCases[] = {{5, false}, {6, true}, {22, true}, {24, false}};
  for (const auto& [theKind, theTakes] : theCases) {
    KDComplexUnit* theUnit = MakePlaced(MakeClass(600 + theKind, theKind), 3, 3);
    EXPECT_EQ(theGoal.CanStartOnUnit(theUnit), theTakes) << theKind;
  }
}

TEST_F(KDWorkGoalsTest, EachBuilderCountsOnceAndLeavesTheCountWhenItsGoalEnds) {
  KDComplexUnit* theSite = MakeSite(50);
  KDComplexUnit* a = MakePlaced(mCitizenClass, 18, 20);
  KDComplexUnit* b = MakePlaced(mCitizenClass, 18, 21);
  auto theFirst = std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1);
  auto theSecond = std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1);
  for (int i = 0; i < 3; ++i) {
    theFirst->ComputeBuildAmount(*a, false);
    theSecond->ComputeBuildAmount(*b, false);
  }
  theFirst->ComputeBuildAmount(*a, true);
  EXPECT_EQ(gWorld.GetUnitCounter(theSite), 2);
  theFirst.reset();
  EXPECT_EQ(gWorld.GetUnitCounter(theSite), 1);
  // Someone else emptied the count: the goal never takes it below 0.
  gWorld.DecrementUnitCounter(theSite);
  theSecond.reset();
  EXPECT_EQ(gWorld.GetUnitCounter(theSite), 0);
}

TEST_F(KDWorkGoalsTest, AFreshWorkersSecondTickMakesUpForItsFirst) {
  // Without a technology the build takes no time: every step is what is
  // missing, so a changing amount shows as the building fills.
  KDComplexUnit* theSite = MakeSite(50);
  KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 18, 20);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  const int32_t theFirst = theGoal.ComputeBuildAmount(*theWorker, false);
  EXPECT_EQ(theFirst, 50);
  theSite->mHitPoints = 80;  // 20 missing now
  EXPECT_EQ(theGoal.ComputeBuildAmount(*theWorker, false), 2 * 20 - 50);
  EXPECT_EQ(theGoal.ComputeBuildAmount(*theWorker, false), 20);
  EXPECT_EQ(theGoal.mFirstTickAdjusted, 1);
}

TEST_F(KDWorkGoalsTest, ABetterSiteIsReportedAtMostFourTimes) {
  KDComplexUnit* theSite = MakeSite(50);
  KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 10, 10);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  const KDUnitConditionFunction theTest = theGoal.GetConditionTest(4041);
  ASSERT_NE(theTest, nullptr);
  int32_t theTrue = 0;
  for (int i = 0; i < 7; ++i) theTrue += theTest(theWorker, &theGoal) ? 1 : 0;
  EXPECT_EQ(theTrue, 4);
}

TEST_F(KDWorkGoalsTest, WorkOnASiteFinishesIt) {
  KDComplexUnit* theSite = MakeSite(50);
  KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 18, 20);
  theWorker->PushGoalFront(std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1), false, 0);
  KDUnitGoal* theGoal = theWorker->mCurrentGoal;
  const KDUnitConditionFunction theRepaired = theGoal->GetConditionTest(4001);
  EXPECT_FALSE(theRepaired(theWorker, theGoal));
  theGoal->PerformWork(theWorker);
  EXPECT_EQ(theSite->mHitPoints, theSite->GetMaxHitPoints());
  EXPECT_EQ(gWorld.GetUnitCounter(theSite), 1);
  EXPECT_TRUE(theRepaired(theWorker, theGoal));
  EXPECT_NE(theSite->mIsComplete, 0);
  EXPECT_EQ(gWorld.GetUnitCounter(theSite), 0);
}

TEST_F(KDWorkGoalsTest, BuildRecordRoundTrips) {
  KDComplexUnit* theSite = MakeSite(50);
  mOwner->AddUnit(theSite, false);
  KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 18, 20);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  theGoal.ComputeBuildAmount(*theWorker, false);
  theGoal.mReportCount = 2;
  std::unique_ptr<KDUnitGoal> theRead = RoundTrip(theGoal, kkdugtBuildRepair);
  auto& theBuild = dynamic_cast<KDUGBuildRepair&>(*theRead);
  EXPECT_EQ(theBuild.mWorkerCounted, 1);
  EXPECT_EQ(theBuild.mFirstTickAmount, theGoal.mFirstTickAmount);
  EXPECT_EQ(theBuild.mReportCount, 2);
  // The site's class has no technology: the goal cannot be kept.
  EXPECT_EQ(theRead->RepairPointers(2, 25), kkdGoalUnitGone);
  EXPECT_EQ(theBuild.GetTarget(), theSite);
}

// A site that never rose (still hidden) gives its cost back when its
// builder gives it up; a site that stands keeps what was paid.
TEST_F(KDWorkGoalsTest, ACancelledSiteRefundsResourcesTwoToSixOnlyWhenItNeverRose) {
  std::deque<KDTechTreeNodeData> theRecords;
  KDTestGiveTree(mOwner);
  KDTestAddTechItem(theRecords, mOwner, 1001, mBuildingClass->mClassID, {10, 20, 30, 40, 50}, 1000, 0);
  mBuildingClass->mTechTreeID = 1001;
  KDUnitActionTable theActions;
  theActions[4019] = std::make_unique<KDUnitAction>(4019);
  mCitizenClass->mBehaviorScript = &theActions;
  for (const bool theHidden : {true, false}) {
    SCOPED_TRACE(theHidden ? "hidden site" : "risen site");
    for (int32_t k = 0; k < 7; ++k) mOwner->SetResourceAmount(k, 100);
    KDComplexUnit* theSite = MakeSite(1);
    theSite->SetHiddenFlag(theHidden);
    KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 18, 20);
    theWorker->PushGoalFront(std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1), false, 0);
    theWorker->SetAction(4019);
    theWorker->mCurrentGoal->Update(theWorker);
    const std::array<int32_t, 5> theRefund = theHidden ? std::array<int32_t, 5>{10, 20, 30, 40, 50} : std::array<int32_t, 5>{};
    for (int32_t k = 0; k < 7; ++k) {
      const int32_t theBack = k >= 2 ? theRefund[static_cast<size_t>(k - 2)] : 0;
      EXPECT_EQ(mOwner->GetResourceAmount(k), 100 + theBack) << "resource " << k;
    }
    EXPECT_EQ(theSite->mHitPoints <= 0, theHidden);
    // Either way the builder walks off to where the site was.
    ASSERT_NE(theWorker->mCurrentGoal, nullptr);
    EXPECT_EQ(theWorker->mCurrentGoal->mGoalType, kkdugtLocation);
    theWorker->ClearGoals(0);
  }
  mCitizenClass->mBehaviorScript = nullptr;
  mBuildingClass->mTechTreeID = 0;
}

// Whoever must give way on a site holds it up until it has left, except
// the units raising it: the worker and a second builder of the same site may
// stand on it; an idle citizen or the builder of another site may not.
TEST_F(KDWorkGoalsTest, TheSitesOwnBuildersNeverHoldItUpOtherUnitsDo) {
  mOwner->GetClassUpgrade(500)->mSpeed = 2.0f;  // citizens walk, so they give way
  KDComplexUnit* theSite = MakeSite(1);          // tiles (20, 20) to (21, 21)
  KDComplexUnit* theOtherSite = MakePlaced(mBuildingClass, 30, 20);
  theOtherSite->mHitPoints = 1;
  theOtherSite->mIsComplete = 0;
  KDComplexUnit* theWorker = MakePlaced(mCitizenClass, 20, 20);
  KDComplexUnit* theSecond = MakePlaced(mCitizenClass, 21, 21);
  theWorker->PushGoalFront(std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1), false, 0);
  auto* theGoal = dynamic_cast<KDUGBuildRepair*>(theWorker->mCurrentGoal);
  ASSERT_NE(theGoal, nullptr);
  ASSERT_EQ(theGoal->mIsRepair, 0);
  const KDUnitConditionFunction theClear = theGoal->GetConditionTest(4021);
  ASSERT_NE(theClear, nullptr);
  EXPECT_FALSE(theClear(theWorker, theGoal)) << "an idle citizen on the site";
  theSecond->PushGoalFront(std::make_unique<KDUGBuildRepair>(mOwner, theSite, 1), false, 0);
  auto* theSecondGoal = dynamic_cast<KDUGBuildRepair*>(theSecond->mCurrentGoal);
  ASSERT_NE(theSecondGoal, nullptr);
  EXPECT_TRUE(theClear(theWorker, theGoal)) << "two builders of the site";
  EXPECT_TRUE(theClear(theSecond, theSecondGoal));
  theSecond->ClearGoals(0);
  theSecond->PushGoalFront(std::make_unique<KDUGBuildRepair>(mOwner, theOtherSite, 1), false, 0);
  EXPECT_FALSE(theClear(theWorker, theGoal)) << "the builder of another site";
}

// Move to the waiting area: a citizen waits beside a crowded resource, or
// when it is far from the resource, and walks on to a free place nearby.
struct KDWaitCase {
  int32_t mCitizenX;  ///< the mine is at (20, 20)
  int32_t mGatherers;
  bool mWaits;
};

class KDWaitingAreaTest : public KDWorkGoalsTest, public testing::WithParamInterface<KDWaitCase> {};

TEST_P(KDWaitingAreaTest, ACitizenWaitsBesideACrowdedOrFarMine) {
  const KDWaitCase& c = GetParam();
  KDUnitActionTable theActions;
  for (const int32_t theAction : {4023, 5000, 8008}) theActions[theAction] = std::make_unique<KDUnitAction>(theAction);
  mCitizenClass->mBehaviorScript = &theActions;
  KDComplexUnit* theMine = MakeResource(20, 20, kMine, 500);
  for (int32_t i = 0; i < c.mGatherers; ++i) gWorld.IncrementUnitCounter(theMine);
  KDComplexUnit* theCitizen = MakePlaced(mCitizenClass, c.mCitizenX, 20);
  theCitizen->PushGoalFront(std::make_unique<KDUGGather>(theMine, nullptr, 1, 0), false, 0);
  auto* theGoal = dynamic_cast<KDUGGather*>(theCitizen->mCurrentGoal);
  ASSERT_NE(theGoal, nullptr);
  theCitizen->SetAction(4023);
  theGoal->Update(theCitizen);
  EXPECT_EQ(theGoal->mWaiting, c.mWaits ? 1 : 0);
  EXPECT_EQ(theCitizen->mActionID, c.mWaits ? 4023 : 8008);
  // The waiting area is near the mine, off its tile.
  const GE3DPoint theMineAt = theMine->GetPosition();
  const float theDistance = std::hypot(theGoal->mWaitingArea.x - theMineAt.x, theGoal->mWaitingArea.y - theMineAt.y);
  EXPECT_GT(theDistance, 0.5f);
  EXPECT_LT(theDistance, 3.0f);
  theCitizen->ClearGoals(0);
  mCitizenClass->mBehaviorScript = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, KDWaitingAreaTest,
                         testing::Values(KDWaitCase{10, 6, true},    // crowded, 10 tiles away
                                         KDWaitCase{10, 0, true},    // free, but farther than 6 tiles
                                         KDWaitCase{18, 6, true},    // crowded, close by
                                         KDWaitCase{18, 0, false}));  // free and close: walks on

// A woodcutter sent to a tree ringed by others takes the tree on the line
// from its wood storage that still has room beside it, nearest the storage
// first; a tree off that line is not taken, however near.
TEST_F(KDWorkGoalsTest, AWoodcutterAtARingedTreeTakesTheFreeTreeOnTheLineNearestItsStorage) {
  KDUnitActionTable theActions;
  theActions[8008] = std::make_unique<KDUnitAction>(8008);
  mCitizenClass->mBehaviorScript = &theActions;
  KDComplexUnit* theStorage = MakePlaced(mBuildingClass, 6, 20);
  theStorage->mResourceType = 1;  // takes every kind
  KDComplexUnit* theTree = MakeResource(20, 20, kkdResourceWood, 100);
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      if (dx != 0 || dy != 0) MakePlaced(mCitizenClass, 20 + dx, 20 + dy);
    }
  }
  KDComplexUnit* theNearStorage = MakeResource(12, 20, kkdResourceWood, 100);
  MakeResource(16, 20, kkdResourceWood, 100);
  MakeResource(22, 23, kkdResourceWood, 100);  // nearer the woodcutter, off the line
  KDComplexUnit* theCutter = MakePlaced(mCitizenClass, 23, 22);
  theCutter->PushGoalFront(std::make_unique<KDUGGather>(theTree, theStorage, 1, 0), false, 0);
  auto* theGoal = dynamic_cast<KDUGGather*>(theCutter->mCurrentGoal);
  ASSERT_NE(theGoal, nullptr);
  theCutter->SetAction(8008);
  theGoal->Update(theCutter);
  EXPECT_EQ(theGoal->GetResource(), theNearStorage);
  EXPECT_EQ(theGoal->mGathering, 1);
  theCutter->ClearGoals(0);
  mCitizenClass->mBehaviorScript = nullptr;
}

}  // namespace
