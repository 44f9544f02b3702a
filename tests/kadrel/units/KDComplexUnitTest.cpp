// The complex unit: values after reset, the pool and its overflow, goal
// queues (patrol cycling, unstartable goals, replacing and dropping), the
// action switch with its sticky death states, path lengths and the tread
// factor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitFixture.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDUnitScript.h"

namespace {

/// A goal that records what happens to it and may refuse to start.
class ProbeGoal : public KDTestGoalBase {
 public:
  // The log is borrowed: each goal writes through this pointer whenever it is ended, started or
  // dropped, so the vector must outlive the goal. The default type 6 is the kind the pushing test
  // later reads back from the unit.
  ProbeGoal(std::vector<std::string>* inLog, std::string inName, bool inStartable, uint8_t inType = 6)
      : KDTestGoalBase(inType, 0), mLog(inLog), mName(std::move(inName)), mStartable(inStartable) {}
  // The copy carries the same log pointer and name, so entries of a clone cannot be told from
  // those of the original.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<ProbeGoal>(*this); }
  // Ending is logged as "finish" and dropping as "drop" because they are separate events: clearing
  // a queue gives both, in that order, while advancing past a goal gives the finish alone.
  void EndOnUnit(KDComplexUnit*) override { mLog->push_back("finish " + mName); }
  void StartOnUnit(KDComplexUnit*) override { mLog->push_back("start " + mName); }
  void OnDropped(KDComplexUnit*) override { mLog->push_back("drop " + mName); }
  // A refusal writes nothing. It shows up in the log as a "finish" with no "start" before it.
  bool CanStartOnUnit(KDComplexUnit*) override { return mStartable; }

  std::vector<std::string>* mLog;
  std::string mName;
  bool mStartable;
};

constexpr bool kAutoWaypoint = true;
// Only x differs between these moves, so x serves as the goal's identity in QueueXs. The flag
// matters to the unit's bookkeeping: a move marked as an automatic waypoint becomes the current
// goal but not the primary one.
std::unique_ptr<KDUnitGoal> Move(float inX, bool inAutoWaypoint) {
  return KDTestMove(GE3DPoint{inX, 0.0f, 0.0f}, {.mAutoWaypoint = static_cast<uint8_t>(inAutoWaypoint ? 1 : 0)});
}

// Lists queue 0 from front to back, so one vector comparison checks both the number of goals and
// their order.
std::vector<float> QueueXs(const KDComplexUnit& inUnit) {
  std::vector<float> theXs;
  const KDGoalQueueContainer& theQueue = inUnit.mGoalQueues[0];
  for (size_t i = 0; i < theQueue.GetCount(); ++i) {
    GE3DPoint thePoint;
    theQueue.GetAt(i)->GetTargetPoint(thePoint);
    theXs.push_back(thePoint.x);
  }
  return theXs;
}

using KDComplexUnitTest = KDComplexUnitFixture;

TEST_F(KDComplexUnitTest, ResetGivesTheTableValues) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(40, 5));
  // Dirty the unit, then reset it.
  theUnit->mResearchItem = 7;
  // Each dirty value differs from what the reset must leave, so a field that the reset skipped
  // would fail its check below.
  theUnit->mAnimation = 2;
  theUnit->mStateBits = 0xFFFF;
  theUnit->mVelocity = 3.0f;
  // Both the size and the content are wrong here: three entries of 9 must become 170 zeros.
  theUnit->mEffectEventTimes.assign(3, 9);
  theUnit->AddGoal(Move(4.0f, false), 0);
  theUnit->ResetComplex(1, false);
  // All sixteen low bits were set above, so equality with the single bit 24 proves that they were
  // cleared and not merely added to.
  EXPECT_EQ(theUnit->mStateBits, 1u << 24);
  EXPECT_EQ(theUnit->mUpgradeCounters, (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(theUnit->mEffectEventTimes, std::vector<uint32_t>(170, 0));
  EXPECT_EQ(theUnit->mResearchItem, 100000);
  EXPECT_EQ(theUnit->mAnimation, 7);
  EXPECT_EQ(theUnit->mAnimationState, 7);
  EXPECT_EQ(theUnit->mPhysicsAction, 6);
  EXPECT_EQ(theUnit->mPhysicsOrder, 5);
  EXPECT_EQ(theUnit->mCollisionTileX, -10000);
  EXPECT_EQ(theUnit->mStoredPoint.z, -10000.0f);
  EXPECT_EQ(theUnit->mReferenceHeight, -10000.0f);
  EXPECT_EQ(theUnit->mLongTimer, 300000);
  EXPECT_EQ(theUnit->mVelocity, 0.0f);
  // No facing is drawn because the second argument of ResetComplex was false. The next test relies
  // on this exact value to tell an undrawn yaw from a drawn one.
  EXPECT_EQ(theUnit->mRandomYawA, kkdTwoPi);
  ASSERT_EQ(theUnit->mGoalQueues.size(), 1u);
  EXPECT_TRUE(theUnit->mGoalQueues[0].IsEmpty());
  EXPECT_EQ(theUnit->mCurrentGoal, nullptr);
}

TEST_F(KDComplexUnitTest, RandomFacingDrawsExceptForKind8) {
  URandom theRandom;
  // The reset takes its random numbers from the seam's synchronized generator. With a local one
  // installed there, a draw is visible as a changed seed.
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  struct Case {
    int32_t mKind;
    bool mDrawn;
  };
  for (const Case& theCase : {Case{5, true}, Case{8, false}}) {
    KDComplexUnit* theUnit = MakeUnit(MakeClass(41 + theCase.mKind, theCase.mKind));
    // The seed is read after the unit is made, so only draws by the ResetComplex call below count.
    const uint32_t theSeed = theRandom.GetSeed();
    theUnit->ResetComplex(1, true);
    EXPECT_EQ(theRandom.GetSeed() != theSeed, theCase.mDrawn) << theCase.mKind;
    EXPECT_EQ(theUnit->mRandomYawA != kkdTwoPi, theCase.mDrawn) << theCase.mKind;
    // One drawn facing goes into both yaws; without a draw both stay at two pi.
    EXPECT_EQ(theUnit->mRandomYawA, theUnit->mRandomYawB);
  }
}

TEST_F(KDComplexUnitTest, PoolOverflowsToTheHeapAndTakesUnitsBack) {
  // With room for two units in the block, A and B fill it and C has to come from the heap. The
  // heap count is then 1, while the in-use count of 3 includes the heap unit.
  ASSERT_TRUE(KDComplexUnit::SetUpComplexUnitPool(2, 1));
  KDUnitClass* theClass = MakeClass(50, 5);
  KDComplexUnit* theA = MakeUnit(theClass);
  KDComplexUnit* theB = MakeUnit(theClass);
  KDComplexUnit* theC = MakeUnit(theClass, 3.0f, 4.0f);
  EXPECT_TRUE(gComplexUnitPool.IsInBlock(theA));
  EXPECT_TRUE(gComplexUnitPool.IsInBlock(theB));
  EXPECT_FALSE(gComplexUnitPool.IsInBlock(theC));
  EXPECT_EQ(gComplexUnitPool.GetHeapObjectCount(), 1u);
  EXPECT_EQ(gComplexUnitPool.GetInUseCount(), 3u);
  // The unit made alone behaves like the others.
  EXPECT_EQ(theC->mTileX, 3);
  EXPECT_EQ(theC->mHitPoints, 100);
  EXPECT_FALSE(KDComplexUnit::SetUpComplexUnitPool(4, 1));  // refused while units are out
  // Releasing the last reference gives every unit back.
  TearDown();
  EXPECT_EQ(gComplexUnitPool.GetInUseCount(), 0u);
  EXPECT_EQ(gComplexUnitPool.GetHeapObjectCount(), 0u);
  // The fixture is set up again because the units and classes made before TearDown are gone; from
  // here on only newly made ones are used.
  SetUp();
  // The next creation reuses a pooled object.
  KDComplexUnit* theAgain = MakeUnit(MakeClass(51, 5));
  EXPECT_TRUE(gComplexUnitPool.IsInBlock(theAgain));
  // A unit from MakeUnit carries bit 22 as well as the bit 24 that a bare ResetComplex leaves.
  // Exact equality shows that the reused object kept no state bits from its earlier life.
  EXPECT_EQ(theAgain->mStateBits, (1u << 24) | (1u << 22));
  TearDown();
  // The size can change only now, with no units out. This replaces the tiny pool of two with one
  // of 250, and the SetUp after it gives the fixture's own final TearDown something to take down.
  EXPECT_TRUE(KDComplexUnit::SetUpComplexUnitPool(250, 1));
  SetUp();
}

TEST_F(KDComplexUnitTest, PatrolCyclesThroughItsPoints) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(60, 5), 0.0f, 0.0f);
  // From x = 0 the points lie 1, 5 and 3 away, so the route begins at index 1 and wraps round: 5,
  // 3, then 1.
  theUnit->SetPatrolRoute({U2DPoint{1, 0}, U2DPoint{5, 0}, U2DPoint{3, 0}}, 0);
  // The route starts at the point farthest from the unit.
  EXPECT_EQ(QueueXs(*theUnit), (std::vector<float>{5.0f, 3.0f, 1.0f}));
  EXPECT_TRUE(theUnit->IsOnPatrol());
  // Every advance moves the front goal to the back instead of removing it. The queue goes 5 3 1,
  // then 3 1 5, then 1 5 3, and the third advance restores the first order.
  for (const std::vector<float>& theExpected : {std::vector<float>{3.0f, 1.0f, 5.0f}, std::vector<float>{1.0f, 5.0f, 3.0f},
                                                std::vector<float>{5.0f, 3.0f, 1.0f}}) {
    theUnit->AdvanceGoal(0);
    EXPECT_EQ(QueueXs(*theUnit), theExpected);
    ASSERT_NE(theUnit->mCurrentGoal, nullptr);
    // A patrol point counts as the primary goal while it is the current one, unlike the automatic
    // waypoint moves in the pushing test, which leave the primary goal null.
    EXPECT_EQ(theUnit->mCurrentGoal, theUnit->mPrimaryGoal);
  }
}

TEST_F(KDComplexUnitTest, AdvanceFinishesEveryGoalThatCannotStart) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(61, 5));
  std::vector<std::string> theLog;
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "a", true), 0);
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "b", false), 0);
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "c", false), 0);
  theUnit->AdvanceGoal(0);
  // AddGoal only queues, so "a" is finished without ever having been started. One AdvanceGoal call
  // then goes on through "b" and "c", finishing each goal that refuses, until the queue is empty.
  // Nothing is logged as dropped.
  EXPECT_EQ(theLog, (std::vector<std::string>{"finish a", "finish b", "finish c"}));
  EXPECT_TRUE(theUnit->mGoalQueues[0].IsEmpty());
  EXPECT_EQ(theUnit->mCurrentGoal, nullptr);
  EXPECT_EQ(theUnit->mPrimaryGoalKind, 0);
  // A startable goal behind an unstartable one is started and kept.
  theLog.clear();
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "d", true), 0);
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "e", false), 0);
  theUnit->AddGoal(std::make_unique<ProbeGoal>(&theLog, "f", true), 0);
  theUnit->AdvanceGoal(0);
  // The front goal "d" is finished although it could start, since advancing means leaving it. "e"
  // refuses and is finished too, and the search stops at "f", the first goal that accepts.
  EXPECT_EQ(theLog, (std::vector<std::string>{"finish d", "finish e", "start f"}));
  EXPECT_EQ(theUnit->mGoalQueues[0].GetCount(), 1u);
  // The goal logs here: it ends while the log lives.
  theUnit->ClearGoals(0);
}

TEST_F(KDComplexUnitTest, PushingReplacesWithoutEndingAndDropsOnlyWhenCleared) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(62, 5));
  std::vector<std::string> theLog;
  theUnit->AddGoal(Move(1.0f, kAutoWaypoint), 0);
  theUnit->AddGoal(Move(2.0f, kAutoWaypoint), 0);
  EXPECT_EQ(theUnit->mPrimaryGoal, nullptr);  // only moves on the way
  // False selects replace mode: both queued moves disappear and the probe is left alone in the
  // queue. Pushing makes it the current goal without calling its start method, hence the empty
  // log.
  theUnit->PushGoalFront(std::make_unique<ProbeGoal>(&theLog, "new", true), false, 0);
  EXPECT_EQ(theUnit->mGoalQueues[0].GetCount(), 1u);
  EXPECT_TRUE(theLog.empty());  // nothing was started, finished or dropped
  EXPECT_EQ(theUnit->mPrimaryGoalKind, 6);
  EXPECT_EQ(theUnit->mCurrentGoalKind, 6);
  // Keep-current mode suspends the front goal with the unit's action.
  theUnit->mActionID = 4321;
  // True keeps the old front goal, which slides to index 1 and stores the unit's action there.
  // 4321 is just a recognizable marker.
  theUnit->PushGoalFront(Move(9.0f, kAutoWaypoint), true, 0);
  EXPECT_EQ(theUnit->mGoalQueues[0].GetAt(1)->mSuspendedAction, 4321u);
  EXPECT_EQ(theUnit->mCurrentGoalKind, 1);
  // The pushed move is an automatic waypoint, so the current kind changes to 1 while the primary
  // kind stays with the suspended probe behind it.
  EXPECT_EQ(theUnit->mPrimaryGoalKind, 6);
  theUnit->ClearGoals(0);
  // Clearing reaches the suspended goal at index 1 as well, and ends it before dropping it. The
  // move in front of it has no log and leaves no trace here.
  EXPECT_EQ(theLog, (std::vector<std::string>{"finish new", "drop new"}));
  // Out-of-range queues change nothing.
  theUnit->AddGoal(Move(1.0f, false), 3);
  theUnit->ClearGoals(3);
  EXPECT_TRUE(theUnit->mGoalQueues[0].IsEmpty());
}

TEST_F(KDComplexUnitTest, PendingTargetsAndFollowersHoldOneReferenceEach) {
  KDUnitClass* theClass = MakeClass(63, 5);
  KDComplexUnit* theUnit = MakeUnit(theClass);
  KDComplexUnit* theTarget = MakeUnit(theClass);
  // Later counts are compared with this baseline, so the test does not depend on how many
  // references a fresh unit already has.
  const int32_t theBefore = theTarget->GetReferenceCount();
  theUnit->AddPendingTarget(theTarget);
  // A duplicate must add neither a second entry nor a second reference, or the single pop below
  // could not bring the count back to the baseline.
  theUnit->AddPendingTarget(theTarget);
  EXPECT_EQ(theUnit->mPendingTargets.size(), 1u);
  EXPECT_EQ(theTarget->GetReferenceCount(), theBefore + 1);
  // The target is already pending, so keeping it must not enter it or reference it again.
  theUnit->StopAndKeepBuildTarget(theTarget);
  EXPECT_EQ(theUnit->mPendingTargets.size(), 1u);
  EXPECT_EQ(theTarget->GetReferenceCount(), theBefore + 1);
  // Popping hands back the target and gives up the list's reference, so the returned pointer is
  // good only because others still hold the unit.
  EXPECT_EQ(theUnit->PopLivePendingTarget(), theTarget);
  EXPECT_EQ(theTarget->GetReferenceCount(), theBefore);

  theTarget->SetFollowedUnit(theUnit);
  EXPECT_EQ(theUnit->mFollowers, (std::vector<KDComplexUnit*>{theTarget}));
  KDComplexUnit* theOther = MakeUnit(theClass);
  // Both sides of the link must change together: the follower leaves the old unit's list and its
  // mFollowedUnit points to the new one. Clearing that pointer then takes it off the new unit's
  // list.
  theUnit->HandOverFollowers(theOther);
  EXPECT_TRUE(theUnit->mFollowers.empty());
  EXPECT_EQ(theTarget->mFollowedUnit, theOther);
  theTarget->SetFollowedUnit(nullptr);
  EXPECT_TRUE(theOther->mFollowers.empty());
  EXPECT_EQ(theTarget->GetReferenceCount(), theBefore);
}

// One row of the switch table. The test makes mCurrent the action first, unless it is 0, and then
// requests mRequested.
struct SetActionCase {
  const char* mName;
  int32_t mKind;
  int32_t mCurrent;        ///< 0: no action yet
  int32_t mRequested;
  float mCruiseAltitude;
  bool mCarried;
  // Zero means that the unit ends with no action at all: the call returns 0 and mAction is null.
  int32_t mExpected;
};

class KDComplexUnitSetAction : public KDComplexUnitFixture, public ::testing::WithParamInterface<SetActionCase> {};

TEST_P(KDComplexUnitSetAction, SwitchesAsTheTableSays) {
  const SetActionCase& theCase = GetParam();
  KDUnitActionTable theScript;
  // The script holds just these five actions. 1234 is missing on purpose, so the row that requests
  // it ends with action 0 and not with its former 5000.
  for (int32_t theID : {1008, 5000, 6000, 6003, 8000}) theScript[theID] = std::make_unique<KDUnitAction>(theID);
  KDUnitClass* theClass = MakeClass(70, theCase.mKind);
  theClass->mBehaviorScript = &theScript;
  KDMap theMap(8, 8, 3, 0);
  auto* theSavedMap = gWorld.mMap;
  // The map has to be in place before the unit is made, because the unit gets its tile from it;
  // the assertion below stops the test if that failed.
  gWorld.mMap = &theMap;
  KDComplexUnit* theUnit = MakeUnit(theClass, 2.0f, 2.0f);
  ASSERT_NE(theUnit->mTile, nullptr);
  theUnit->mCruiseAltitude = theCase.mCruiseAltitude;
  KDComplexUnit* theCarrier = theCase.mCarried ? MakeUnit(theClass) : nullptr;
  theUnit->mContainer = theCarrier;
  if (theCase.mCurrent != 0) theUnit->SetAction(theCase.mCurrent);
  EXPECT_EQ(theUnit->SetAction(theCase.mRequested), theCase.mExpected);
  EXPECT_EQ(theUnit->mActionID, theCase.mExpected);
  EXPECT_EQ(theUnit->mAction != nullptr, theCase.mExpected != 0);
  // The link to the carrier was set by hand, so it is cleared by hand before the units are
  // returned.
  theUnit->mContainer = nullptr;
  // The script and the map are locals, so the units that use them must go first. Then the saved
  // map returns, and SetUp prepares the fixture for its regular TearDown.
  TearDown();
  gWorld.mMap = theSavedMap;
  SetUp();
}

// The three rows for kind 3 isolate the conditions: at altitude 12 and not carried, a request for
// 5000 becomes 1008, while being carried or at altitude 0 lets 5000 through. In action 6000, kind
// 5 refuses 5000 but accepts 6003, and kind 2 accepts 5000.
INSTANTIATE_TEST_SUITE_P(
    Table, KDComplexUnitSetAction,
    ::testing::Values(SetActionCase{"IdleLand", 5, 0, 5000, 0.0f, false, 5000},
                      SetActionCase{"AirborneAirplaneCircles", 3, 0, 5000, 12.0f, false, 1008},
                      SetActionCase{"CarriedAirplaneIdles", 3, 0, 5000, 12.0f, true, 5000},
                      SetActionCase{"GroundedAirplaneIdles", 3, 0, 5000, 0.0f, false, 5000},
                      SetActionCase{"DyingStaysDying", 5, 6000, 5000, 0.0f, false, 6000},
                      SetActionCase{"DyingMayDie", 5, 6000, 6003, 0.0f, false, 6003},
                      SetActionCase{"DyingBuildingRecovers", 2, 6000, 5000, 0.0f, false, 5000},
                      SetActionCase{"UnknownActionLeavesNone", 5, 5000, 1234, 0.0f, false, 0}),
    [](const ::testing::TestParamInfo<SetActionCase>& inInfo) { return std::string(inInfo.param.mName); });

struct PathCase {
  const char* mName;
  bool mPushFront;
};

class KDComplexUnitPath : public KDComplexUnitFixture, public ::testing::WithParamInterface<PathCase> {};

TEST_P(KDComplexUnitPath, LengthsAreTheSameBothWays) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(80, 5), 0.0f, 0.0f);
  if (GetParam().mPushFront) {
    // The points are 3-4-5 triangles apart, so each step is 5 long and the lengths are exact: 0, 5
    // and 10. Here the first point arrives last, so the lengths of the two behind it have to come
    // out right after the push.
    theUnit->AddWaypoint({3.0f, 4.0f, 0.0f}, true);
    theUnit->AddWaypoint({6.0f, 8.0f, 0.0f}, true);
    theUnit->PushWaypointFront({0.0f, 0.0f, 0.0f});
  } else {
    theUnit->AddWaypoint({0.0f, 0.0f, 0.0f}, true);
    theUnit->AddWaypoint({3.0f, 4.0f, 0.0f}, true);
    theUnit->AddWaypoint({6.0f, 8.0f, 0.0f}, true);
  }
  ASSERT_EQ(theUnit->mWaypoints.size(), 3u);
  const float theLengths[] = {0.0f, 5.0f, 10.0f};
  // Each waypoint also keeps the path length of the one before it; the first has none and keeps 0.
  const float thePrevious[] = {0.0f, 0.0f, 5.0f};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(theUnit->mWaypoints[i].mPathLength, theLengths[i]) << i;
    EXPECT_FLOAT_EQ(theUnit->mWaypoints[i].mPreviousLength, thePrevious[i]) << i;
  }
  GE3DPoint theSecond;
  EXPECT_EQ(theUnit->GetSecondWaypoint(theSecond), keseOK);
  EXPECT_EQ(theSecond.x, 3.0f);
  // A nonzero start makes the clearing visible. The test asks only that the count is 0 once the
  // path is empty and a further pop has been refused, not which pop clears it.
  theUnit->mCollisionResolutionCount = 2.0f;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(theUnit->PopWaypoint(), keseOK);
  EXPECT_EQ(theUnit->PopWaypoint(), kkdNoWaypoint);
  EXPECT_EQ(theUnit->mCollisionResolutionCount, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Ways, KDComplexUnitPath,
                         ::testing::Values(PathCase{"Appended", false}, PathCase{"PushedFront", true}),
                         [](const ::testing::TestParamInfo<PathCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDComplexUnitTest, SetPathLeavesOutTheStartTile) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(81, 5), 2.0f, 2.0f);
  // Destination first, start last.
  theUnit->SetPath({{5.0f, 2.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, {2.1f, 2.0f, 0.0f}}, false);
  ASSERT_EQ(theUnit->mWaypoints.size(), 2u);
  EXPECT_EQ(theUnit->mWaypoints[0].mPoint.x, 4.0f);
  EXPECT_EQ(theUnit->mWaypoints[1].mPoint.x, 5.0f);
}

TEST_F(KDComplexUnitTest, TreadFactorByPhysicsAction) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(82, 5));
  // The last entry of mUpgrades belongs to the class made just above, so this line has to follow
  // MakeClass.
  mUpgrades.back()->mInverseSpeed = 0.5f;
  theUnit->mVelocity = 2.0f;
  struct Case {
    int32_t mPhysicsAction;
    bool mIsTread;
    float mFactor;
  };
  // Speed 2 / scale 1 x |2| x 0.5 = 2 for a moving tread; a tread in any
  // other action stands still; a scrolling node always runs at 1.
  for (const Case& theCase : {Case{0, true, 2.0f}, Case{4, true, 2.0f}, Case{5, true, 0.0f}, Case{6, true, 0.0f},
                              Case{6, false, 1.0f}}) {
    theUnit->mPhysicsAction = theCase.mPhysicsAction;
    EXPECT_FLOAT_EQ(theUnit->GetTreadFactor(theCase.mIsTread), theCase.mFactor) << theCase.mPhysicsAction;
  }
  theUnit->mVelocity = 0.05f;  // 0.025 is below the threshold
  // The loop ended with action 6, which would give 0 for a tread anyway. Going back to action 0
  // makes the low speed the reason for the result.
  theUnit->mPhysicsAction = 0;
  EXPECT_EQ(theUnit->GetTreadFactor(true), 0.0f);
}

TEST_F(KDComplexUnitTest, PromotionAndCalamityStates) {
  KDComplexUnit* theUnit = MakeUnit(MakeClass(83, 5));
  mUpgrades.back()->mSpecialFactor = 1.25f;
  EXPECT_EQ(theUnit->GetMaxHitPoints(), 100);
  theUnit->mPromoted = 1;
  // 100 x 1.25 = 125: the factor counts only once the unit is promoted.
  EXPECT_EQ(theUnit->GetMaxHitPoints(), 125);
  // 8 is bit 3 alone, yet the unit is affected by calamity 14, so the number asked for is not
  // itself the bit's index.
  theUnit->mCalamityStates = 8;
  EXPECT_TRUE(theUnit->IsAffectedByCalamity(14));
  EXPECT_FALSE(theUnit->IsAffectedByCalamity(7));
}

// A class ticked only while busy keeps its units in the tick's set only while
// they have orders: a goal given joins it, the last goal finished or cleared
// leaves it, unless the unit is dead, still needs ticks to be built, or is
// still busy with its first queue.
TEST_F(KDComplexUnitTest, AUnitTickedOnlyWhileBusyIsInTheTicksSetWhileItHasOrders) {
  // The first switch below gives the unit the orders that an act needs beforehand; the second
  // performs the act whose effect is checked.
  enum class Act { kPush, kAppend, kFinishLast, kFinishOneOfTwo, kClear, kClearRallyWhileBusy, kPushThenFinish };
  struct Case {
    const char* mName;
    bool mFlag;
    int32_t mHitPoints;
    // This matters only while mComplete is 0. A cleared unit with both conditions stays in the
    // set; one that is complete, or is built without ticks, leaves it.
    bool mTicksToBeBuilt;
    uint8_t mComplete;
    Act mAct;
    // Whether the unit must be in the world's activation queue after the act; mLeaves says the
    // same of the deactivation queue.
    bool mJoins;
    bool mLeaves;
  };
  const Case kCases[] = {
      {"an order pushed in front", true, 100, false, 1, Act::kPush, true, false},
      {"an order appended", true, 100, false, 1, Act::kAppend, true, false},
      {"a dead unit's order", true, 0, false, 1, Act::kPush, false, false},
      {"a class always ticked", false, 100, false, 1, Act::kPush, false, false},
      {"a class always ticked, idle", false, 100, false, 1, Act::kFinishLast, false, false},
      {"the last goal finished", true, 100, false, 1, Act::kFinishLast, false, true},
      {"one goal of two finished", true, 100, false, 1, Act::kFinishOneOfTwo, false, false},
      {"goals cleared", true, 100, false, 1, Act::kClear, false, true},
      {"a rally queue cleared while busy", true, 100, false, 1, Act::kClearRallyWhileBusy, false, false},
      {"cleared while still being built", true, 100, true, 0, Act::kClear, false, false},
      {"cleared once built", true, 100, true, 1, Act::kClear, false, true},
      {"cleared, built without ticks", true, 100, false, 0, Act::kClear, false, true},
      {"pushed and finished in one tick", true, 100, false, 1, Act::kPushThenFinish, true, false},
  };
  const auto Holds = [](const std::deque<RTSUnit*>& inQueue, const RTSUnit* inUnit) {
    return std::find(inQueue.begin(), inQueue.end(), inUnit) != inQueue.end();
  };
  int32_t theClassID = 700;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mName);
    // The flag comes in through the class's text, and the assertion below makes sure it was read;
    // otherwise the rows expecting no change could pass for the wrong reason. Every row gets its
    // own class, so no setting carries over.
    KDComplexUnit* const theUnit = MakeUnit(MakeClass(theClassID++, 5, c.mFlag ? "UpdatedOnlyWhileBusy = 1\n" : ""));
    ASSERT_EQ(theUnit->mUnitClass->mContainerValues.mUpdatedOnlyWhileBusy, c.mFlag ? 1 : 0);
    ASSERT_NE(theUnit->mClassUpgrade, nullptr);
    theUnit->mUnitID = static_cast<uint32_t>(theClassID);
    theUnit->mClassUpgrade->mTicksWhileIncomplete = c.mTicksToBeBuilt ? 1 : 0;
    theUnit->mIsComplete = c.mComplete;
    std::vector<std::string> theLog;
    // These goals can always start, so with two queued the second takes over when the first is
    // finished and the unit stays busy.
    const auto Goal = [&theLog](const char* inName) { return std::make_unique<ProbeGoal>(&theLog, inName, true); };
    switch (c.mAct) {
      case Act::kFinishLast:
      case Act::kClear:
        theUnit->AddGoal(Goal("a"), 0);
        break;
      case Act::kFinishOneOfTwo:
        theUnit->AddGoal(Goal("a"), 0);
        theUnit->AddGoal(Goal("b"), 0);
        break;
      case Act::kClearRallyWhileBusy:
        theUnit->AddGoal(Goal("a"), 0);
        theUnit->AddGoal(Goal("rally"), 1);
        break;
      default:
        break;
    }
    theUnit->mHitPoints = c.mHitPoints;
    // The orders given above have already queued the unit for activation. Emptying the queues here
    // means that what they hold afterwards comes from the act alone.
    gWorld.ReleaseActiveUnits();
    switch (c.mAct) {
      case Act::kPush:
        theUnit->PushGoalFront(Goal("a"), false, 0);
        break;
      case Act::kAppend:
        theUnit->AddGoal(Goal("a"), 0);
        break;
      case Act::kFinishLast:
      case Act::kFinishOneOfTwo:
        theUnit->AdvanceGoal(0);
        break;
      case Act::kClear:
        theUnit->ClearGoals(0);
        break;
      case Act::kClearRallyWhileBusy:
        theUnit->ClearGoals(1);
        break;
      case Act::kPushThenFinish:
        theUnit->PushGoalFront(Goal("a"), false, 0);
        // The pushed goal has put the unit in the activation queue, and finishing it at once
        // neither removes that entry nor adds one for deactivation.
        theUnit->AdvanceGoal(0);
        break;
    }
    EXPECT_EQ(Holds(gWorld.GetActivationQueue(), theUnit), c.mJoins);
    EXPECT_EQ(Holds(gWorld.GetDeactivationQueue(), theUnit), c.mLeaves);
    // The goals log here: they end while the log lives.
    theUnit->ClearGoals(0);
    theUnit->ClearGoals(1);
    // Clearing the goals may have queued the unit again, so the queues are emptied before the next
    // row starts.
    gWorld.ReleaseActiveUnits();
  }
}

}  // namespace
