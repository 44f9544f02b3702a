// The unit class's behaviour core: the action dispatcher's goal stamp and
// its move preparation, the periodic enemy search's timer, the common
// conditions at their boundaries, waypoints along a line, arrival and
// stepping on, running from an attacker, planning a move on the spot, the
// closest point on a segment, the creation headings, who may be converted
// and who rests at the end of a cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitEffectEvents.h"
#include "kadrel/units/KDUnitScript.h"
#include "rts/units/RTSUnitDescriptor.h"
#include "tests/kadrel/physics/KDTestGameMap.h"
#include "kadrel/units/KDTargetSearchFixture.h"

namespace {

// Drives the unit class and the common unit conditions on small maps and reads the outcome off the
// units. A test dispatches an action, calls a method of the class directly, or finds a condition
// by its number and calls it; the result shows in the unit's goals, action, animation, waypoints
// and timers. The clock, the random stream, the path manager, the world's players and the effect
// service are globals, so a test sets what it needs before the call and takes its own objects off
// again afterwards. Case tables hold the variants, mostly in pairs just either side of a limit.
constexpr int32_t kLand = 5;

/// An attack order of the tests: its own step does nothing.
class AttackGoal : public KDTestGoalBase {
 public:
  AttackGoal() : KDTestGoalBase(kkdugtAttackUnit, 0) {}
  // The clone is built afresh, so a parameter or aux value set on the original does not pass to
  // it.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<AttackGoal>(); }
  void StartOnUnit(KDComplexUnit*) override {}
  void Update(KDComplexUnit*) override {}
};

class KDUnitClassBehaviorTest : public KDUnitMapFixture {
 protected:
  // The base comes first. The action table is then filled with entries that know only their
  // number, and classes from MakeActingClass point at this one table.
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    for (int32_t theAction : {2001, 2003, 2021, 2025, 2026, 2029, 5000, 6000, 6002, 8000, 9000, 9002, 10003}) {
      mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    }
    // The simulation draws from this member from here on, so a test that sets the seed of mRandom
    // decides the draws. TearDown must take the pointer off, because mRandom dies with the
    // fixture.
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  // The path manager and the goals are emptied first, while the units, their classes and the
  // random stream still exist; the base tears the rest down last. mActions is a member, so the
  // classes' pointers to it stay valid through all of this.
  void TearDown() override {
    gPathManager.Reset();
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDUnitMapFixture::TearDown();
  }
  // Class ids count up from 400, so no two calls share one. The class gets the shared action table
  // and may walk on terrain type 0; a test that needs a movement domain sets it itself.
  KDUnitClass* MakeActingClass(int32_t inKind = kLand) {
    KDUnitClass* theClass = MakeClass(mNextClassID++, inKind);
    theClass->mBehaviorScript = &mActions;
    theClass->mTerrainPassable[0] = 1;
    theClass->mExtent[4] = 10.0f;
    // In milliseconds: a search made at 1000 sets the next one to 1500, which the enemy search
    // test relies on.
    theClass->mTargetSearchInterval = 500;
    return theClass;
  }
  // Without a class given, each call makes a new one, so a change to one actor's class leaves the
  // other actors alone. Pass a class to let several units share it.
  KDComplexUnit* MakeActor(int32_t inX, int32_t inY, KDUnitClass* inClass = nullptr) {
    return MakePlaced(inClass != nullptr ? inClass : MakeActingClass(), inX, inY);
  }
  // DispatchAction is handed only the unit, so the action has to be set on the unit first.
  static void Dispatch(KDComplexUnit* inUnit, int32_t inAction) {
    inUnit->SetAction(inAction);
    inUnit->mUnitClass->DispatchAction(inUnit);
  }

  KDUnitActionTable mActions;
  URandom mRandom;
  int32_t mNextClassID = 400;
};

// ---------------------------------------------------------------- dispatch

struct StampCase {
  int32_t mAction;
  // Whether dispatching the action writes the game time into the current goal's parameter.
  bool mStamps;
};

class KDUnitClassDispatchStamp : public KDUnitClassBehaviorTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(KDUnitClassDispatchStamp, OnlyActionsWithAnEntryStampTheGoal) {
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  theUnit->AddGoal(std::make_unique<AttackGoal>(), 0);
  // The clock is set after the goal is added, so a parameter of 7000 comes from the dispatch and
  // not from AddGoal.
  gSimulationSeam.mGameTime = 7000;
  Dispatch(theUnit, GetParam().mAction);
  EXPECT_EQ(theUnit->mCurrentGoal->GetParameter(), GetParam().mStamps ? 7000u : 0u);
}

// 2003 and 2025 have entries in mActions too and still leave the parameter at 0, so being in that
// table is not what makes an action stamp.
INSTANTIATE_TEST_SUITE_P(Actions, KDUnitClassDispatchStamp,
                         ::testing::Values(StampCase{0, false}, StampCase{2001, true}, StampCase{2003, false},
                                           StampCase{2021, true}, StampCase{2025, false}));

/// After a cast a computer player's caster that leads no caster of an
/// attack subgroup rests at once, its cast order done; another player's
/// caster keeps the action for its script to end.
class KDUnitClassPostCast : public KDUnitClassBehaviorTest {
 protected:
  // The base goes first, so that goals are cleared while the computer player who owns one of the
  // units still exists. Then the world's slot is emptied before the player is deleted, so the slot
  // never holds a dead pointer. Deleting is harmless if the test stopped before making the player,
  // as the pointer is then null.
  void TearDown() override {
    KDUnitClassBehaviorTest::TearDown();
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
  }
  KDComputerPlayer* mComputer = nullptr;
};

TEST_F(KDUnitClassPostCast, OnlyAComputerPlayersCasterIsSentToRest) {
  MakeMap(8);
  mComputer = new KDComputerPlayer(UWideString("computer"), 3);
  gWorld.mPlayers[3] = mComputer;
  KDComplexUnit* thePlayers = MakeActor(3, 3);
  KDComplexUnit* theComputers = MakePlaced(MakeActingClass(), 5, 5, mComputer);
  // Both casters get the same order and the same action, so the owner is what makes the results
  // differ.
  for (KDComplexUnit* theCaster : {thePlayers, theComputers}) {
    theCaster->AddGoal(std::make_unique<AttackGoal>(), 0);
    Dispatch(theCaster, 2029);
  }
  EXPECT_EQ(thePlayers->mActionID, 2029);
  EXPECT_NE(thePlayers->mCurrentGoal, nullptr);
  EXPECT_EQ(theComputers->mActionID, kkdaidIdle);
  EXPECT_EQ(theComputers->mCurrentGoal, nullptr);
}

struct ReloadPoseCase {
  const char* mName;
  // Goes into mAnimation, the slot now playing; mQueued goes into mAnimationState, the slot
  // requested next. The two are set apart because either one can keep the unit out of the pose.
  int32_t mPlaying;
  int32_t mQueued;
  bool mLaunchPoint;
  bool mFlag9;
  bool mAirborne;
  // Whether the unit is expected to take the ready pose.
  bool mPose;
};

class KDUnitClassReloadPose : public KDUnitClassBehaviorTest, public ::testing::WithParamInterface<ReloadPoseCase> {};

// Taking the pose shows in two fields: the physics action becomes 3 and slot 7 is requested. In
// the first case, slot 9 playing and 9 requested, the unit ends with 3 and 7. In a case without
// the pose both fields must keep what was set before the dispatch, so AStandQueued ends with 0 and
// 15.
TEST_P(KDUnitClassReloadPose, AGroundUnitStandsReadyBetweenShotsUnlessStandingOrLaunching) {
  const ReloadPoseCase& theCase = GetParam();
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  theUnit->mUnitClass->mHasLaunchPoint = theCase.mLaunchPoint ? 1 : 0;
  // The air bit is added to the domain, and bits already there stay.
  if (theCase.mAirborne) theUnit->mUnitClass->mMovementDomain |= kkdmdAir;
  theUnit->SetStateBit(9, theCase.mFlag9);
  theUnit->mAnimation = theCase.mPlaying;
  theUnit->mAnimationState = theCase.mQueued;
  theUnit->mPhysicsAction = 0;
  Dispatch(theUnit, 2021);
  EXPECT_EQ(theUnit->mPhysicsAction, theCase.mPose ? 3 : 0);
  EXPECT_EQ(theUnit->mAnimationState, theCase.mPose ? 7 : theCase.mQueued);
}

// The first case takes the pose, and the others vary it. Slot 0 playing or slot 15 requested
// prevents the pose, as do state bit 9 and the air domain. Slot 8 prevents it only when the class
// has a launch point, which is why that slot is tried both with and without one.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUnitClassReloadPose,
    ::testing::Values(ReloadPoseCase{"AfterAShot", 9, 9, false, false, false, true},
                      ReloadPoseCase{"StandingAlready", 0, 9, false, false, false, false},
                      ReloadPoseCase{"AStandQueued", 9, 15, false, false, false, false},
                      ReloadPoseCase{"LaunchingFromItsPoint", 8, 9, true, false, false, false},
                      ReloadPoseCase{"TheLaunchSlotWithoutAPoint", 8, 9, false, false, false, true},
                      ReloadPoseCase{"HeldByFlag9", 9, 9, false, true, false, false},
                      ReloadPoseCase{"Airborne", 9, 9, false, false, true, false}),
    [](const ::testing::TestParamInfo<ReloadPoseCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassBehaviorTest, ReturningGoesBackToTheFirstContactFacingAsThenAndSuspendsAMove) {
  MakeMap(12);
  KDComplexUnit* theUnit = MakeActor(4, 6);
  // The third component is a facing, not a height: the return goal is expected to carry it as its
  // yaw of 1.25.
  theUnit->mStoredPoint = GE3DPoint{7.0f, 5.0f, 1.25f};
  // Set well ahead, so that the 0 expected at the end shows the dispatch clearing the wait.
  theUnit->mNextTargetSearchTime = 9000;
  theUnit->AddGoal(KDTestMove(GE3DPoint{9.0f, 9.0f, 0.0f}), 0);
  Dispatch(theUnit, 2026);
  // The return goes in front of the move in the same queue, so the front goal read next is the
  // return.
  ASSERT_EQ(theUnit->mGoalQueues[0].GetCount(), 2u) << "the move waits behind the return";
  const auto* theReturn = dynamic_cast<const KDUGLocation*>(theUnit->mGoalQueues[0].GetFront());
  ASSERT_NE(theReturn, nullptr);
  GE3DPoint theTarget;
  theReturn->GetTargetPoint(theTarget);
  EXPECT_FLOAT_EQ(theTarget.x, 7.0f);
  EXPECT_FLOAT_EQ(theTarget.y, 5.0f);
  // Not forced, so the unit may still fight on its way back; the face flag makes the yaw count on
  // arrival.
  EXPECT_EQ(theReturn->mForcedMove, 0);
  EXPECT_EQ(theReturn->mShouldFace, 1);
  EXPECT_FLOAT_EQ(theReturn->mYaw, 1.25f);
  EXPECT_EQ(theUnit->mNextTargetSearchTime, 0u) << "it looks for enemies again at once";
}

// The move goal's aux value counts the tries. With 0 to 3 the unit stays in its preparing action
// and keeps the goal; with 4 it goes idle and its queue is emptied. A new unit is made for each
// count, so no round inherits the state of the one before.
TEST_F(KDUnitClassBehaviorTest, PrepareToMovePlansWhileTheTriesLastThenGoesIdle) {
  MakeMap(12);
  for (int32_t theTries = 0; theTries <= 4; ++theTries) {
    SCOPED_TRACE(theTries);
    KDComplexUnit* theUnit = MakeActor(4, 6);
    // A unit that cannot move plans without asking for a route.
    theUnit->mClassUpgrade->mSpeed = 0.0f;
    theUnit->AddGoal(KDTestMove(GE3DPoint{9.0f, 6.0f, 0.0f}), 0);
    theUnit->mCurrentGoal->SetAuxValue(theTries);
    Dispatch(theUnit, kkdaidPrepareToMove);
    EXPECT_EQ(theUnit->GetActionID(), theTries <= 3 ? kkdaidPrepareToMove : kkdaidIdle);
    EXPECT_EQ(theUnit->mGoalQueues[0].GetCount(), theTries <= 3 ? 1u : 0u);
  }
}

TEST_F(KDUnitClassBehaviorTest, PlanningAMoveOnTheExactPointAsksForNoRoute) {
  MakeMap(12);
  KDComplexUnit* theUnit = MakeActor(4, 6);
  // The target is the unit's own position, so the distance is exactly zero and there is nothing to
  // route.
  theUnit->AddGoal(KDTestMove(theUnit->GetPosition()), 0);
  Dispatch(theUnit, kkdaidPrepareToMove);
  EXPECT_EQ(gPathManager.FindPathNode(theUnit), nullptr);
  EXPECT_EQ(theUnit->mCurrentGoal->mAuxValue, 0) << "no try was counted";
  EXPECT_EQ(theUnit->mPhysicsAction, 4) << "without waypoints the unit stops";
}

// ------------------------------------------------------------ enemy search

TEST_F(KDUnitClassBehaviorTest, TheEnemySearchKeepsItsTimeUnlessAttackMovingAndAGarrisonedUnitFindsNothing) {
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  gSimulationSeam.mGameTime = 1000;
  // The search is due at 2000 and the clock reads 1000, so the first call must return without
  // touching the timer or bit 22.
  theUnit->mNextTargetSearchTime = 2000;
  theUnit->SetStateBit(22, false);
  EXPECT_FALSE(theUnit->mUnitClass->AutoAcquireTarget(theUnit, nullptr));
  EXPECT_EQ(theUnit->mNextTargetSearchTime, 2000u) << "before its time nothing changes";
  EXPECT_FALSE(theUnit->TestStateBit(22));

  auto theAttackMove = KDTestMove(GE3DPoint{6.0f, 6.0f, 0.0f});  // not forced: an attack move
  // Still before 2000, but the unforced move passed in lifts the wait: the search runs and sets
  // the next time to 1000 + 500 = 1500.
  EXPECT_FALSE(theUnit->mUnitClass->AutoAcquireTarget(theUnit, theAttackMove.get()));
  EXPECT_EQ(theUnit->mNextTargetSearchTime, 1500u) << "an attack move searches at once";

  KDComplexUnit* theTower = MakeActor(5, 5);
  theUnit->mContainer = theTower;
  // Past the 1500 set above, so this search is due. The unit is inside another and finds nothing,
  // yet the timer still moves on to 3000 + 500 = 3500, and bit 22 records the empty search.
  gSimulationSeam.mGameTime = 3000;
  EXPECT_FALSE(theUnit->mUnitClass->AutoAcquireTarget(theUnit, nullptr));
  theUnit->mContainer = nullptr;
  EXPECT_EQ(theUnit->mNextTargetSearchTime, 3500u);
  EXPECT_TRUE(theUnit->TestStateBit(22));
}

// -------------------------------------------------------------- conditions

struct ConditionCase {
  const char* mName;
  int32_t mCondition;
  // Changes the unit from its plain state to the one the case asks about; an empty function tests
  // the plain state itself.
  std::function<void(KDComplexUnit&)> mSetUp;
  bool mAnswer;
};

class KDUnitClassCondition : public KDUnitClassBehaviorTest, public ::testing::WithParamInterface<ConditionCase> {};

// Looks the condition up by its number and calls it with the unit and its primary goal. The clock
// is put at 5000 before the case's own set-up, so a set-up may move the time on, as StampedGoalAt
// does.
TEST_P(KDUnitClassCondition, AnswersAtItsBoundary) {
  const ConditionCase& theCase = GetParam();
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  gSimulationSeam.mGameTime = 5000;
  theCase.mSetUp(*theUnit);
  const KDUnitConditionFunction theFunction = KDFindCommonCondition(theCase.mCondition);
  ASSERT_NE(theFunction, nullptr);
  EXPECT_EQ(theFunction(theUnit, theUnit->mPrimaryGoal), theCase.mAnswer);
}

/// Puts the unit at x (its tile stays where it was).
void PlaceAtX(KDComplexUnit& ioUnit, float inX) {
  ioUnit.mPosition.x = inX;
  // Row 3 of the matrix holds the position, so both copies of x are kept alike whichever one is
  // read.
  ioUnit.mModelTransformation(3, 0) = inX;
}

// The goal's parameter plays the stamp a dispatch would have left at 5000, and a timed condition
// measures from it. With inNow at 5999 only 999 ms have passed and the one-second condition is
// still false; at 6000 it turns true.
void StampedGoalAt(KDComplexUnit& ioUnit, uint32_t inNow) {
  ioUnit.AddGoal(std::make_unique<AttackGoal>(), 0);
  ioUnit.mCurrentGoal->SetParameter(5000);
  gSimulationSeam.mGameTime = inNow;
}

/// The unit on an attack move (a move not forced).
void AttackMoving(KDComplexUnit& ioUnit) { ioUnit.AddGoal(KDTestMove(GE3DPoint{6.0f, 6.0f, 0.0f}), 0); }

/// The unit walks a forced move held inCount ms by what blocks it; a
/// patient walker's class has flag 11.
void MovingBlocked(KDComplexUnit& ioUnit, float inCount, bool inPatient) {
  KDTestMoveFlags theForced;
  // The forced flag is what sets this move apart from the one in AttackMoving.
  theForced.mForcedMove = 1;
  ioUnit.AddGoal(KDTestMove(GE3DPoint{6.0f, 6.0f, 0.0f}, theForced), 0);
  ioUnit.mVelocity = 1.0f;
  ioUnit.mCollisionResolutionCount = inCount;
  // The flag is written in both cases, so the class never keeps an earlier value. After 7000 ms
  // condition 9000 is still false with the flag and true without it.
  ioUnit.mUnitClass->mFlags.Set(11, inPatient);
}

/// A descriptor whose slot 4 falls in six frames of inFrameTime ms each.
const RTSUnitDescriptor* FallingDescriptor(uint32_t inFrameTime) {
  // One descriptor for each frame time, kept until the program ends, because the units hold only a
  // pointer to it. The unique_ptr keeps the address steady while the map grows.
  static std::map<uint32_t, std::unique_ptr<RTSUnitDescriptor>> sDescriptors;
  std::unique_ptr<RTSUnitDescriptor>& theDescriptor = sDescriptors[inFrameTime];
  if (theDescriptor == nullptr) {
    theDescriptor = std::make_unique<RTSUnitDescriptor>();
    RTSUnitDescriptor::AnimationTiming& theFall = theDescriptor->mAnimationTimings[4];
    theFall.mFirstFrame = 0;
    // The last frame counts as the end of the fall: at frame 4 the unit is still dying, at frame 5
    // it is done.
    theFall.mLastFrame = 5;
    theFall.mFrameTime = inFrameTime;
    theFall.mLoops = 0;
  }
  return theDescriptor.get();
}

/// The unit plays its fall (slot 4) at inFrame; inQueuedOnly leaves the
/// slot requested behind the one playing.
void FallingAt(KDComplexUnit& ioUnit, int32_t inFrame, uint32_t inFrameTime = 100, bool inQueuedOnly = false) {
  ioUnit.SetDescriptorOverride(FallingDescriptor(inFrameTime));
  // With inQueuedOnly another slot is still playing, so the frame number does not belong to the
  // fall and must not end it, even at the last frame.
  ioUnit.mAnimation = inQueuedOnly ? 2 : 4;
  ioUnit.mAnimationState = 4;
  ioUnit.mGraphicsFrame = inFrame;
}

// Most conditions appear twice, once on each side of their limit. For 9000, a unit held 4000 ms
// still waits and one held 4001 ms does not. For 5027, x = -0.4 loses its sign and rounds to 0,
// which is on the map, while 30 lies beyond the map of 8. A timed condition without a goal is
// false, as there is no stamp to measure from. A fall with a frame time of 0 never advances, so
// 6000 takes it as finished at once.
INSTANTIATE_TEST_SUITE_P(
    Table, KDUnitClassCondition,
    ::testing::Values(
        ConditionCase{"OneSecondNotYetAt999", 5024, [](KDComplexUnit& u) { StampedGoalAt(u, 5999); }, false},
        ConditionCase{"OneSecondAt1000", 5024, [](KDComplexUnit& u) { StampedGoalAt(u, 6000); }, true},
        ConditionCase{"TwoSecondsNotYetAt1999", 5025, [](KDComplexUnit& u) { StampedGoalAt(u, 6999); }, false},
        ConditionCase{"TwoSecondsAt2000", 5025, [](KDComplexUnit& u) { StampedGoalAt(u, 7000); }, true},
        ConditionCase{"OneSecondWithoutGoal", 5024, [](KDComplexUnit&) {}, false},
        ConditionCase{"OffMapRoundsTheAbsoluteX", 5027,
                      [](KDComplexUnit& u) { PlaceAtX(u, -0.4f); }, false},
        ConditionCase{"OffMapFarOut", 5027, [](KDComplexUnit& u) { PlaceAtX(u, 30.0f); }, true},
        ConditionCase{"NotAttackWithoutGoal", 12014, [](KDComplexUnit&) {}, true},
        ConditionCase{"BabyJustShortOfGrown", 19004, [](KDComplexUnit& u) { u.mPaceFactor = 0.99f; }, true},
        ConditionCase{"BabyNoLongerOnceGrown", 19004, [](KDComplexUnit& u) { u.mPaceFactor = 1.0f; }, false},
        ConditionCase{"AdultOnceGrown", 19005, [](KDComplexUnit& u) { u.mPaceFactor = 1.0f; }, true},
        ConditionCase{"AdultNotYet", 19005, [](KDComplexUnit& u) { u.mPaceFactor = 0.99f; }, false},
        ConditionCase{"NotAttackWithAnAttack", 12014, [](KDComplexUnit& u) { StampedGoalAt(u, 5000); }, false},
        ConditionCase{"LightDamageAtFullHitPoints", 5000, [](KDComplexUnit&) {}, false},
        ConditionCase{"LightDamageOneBelow", 5000, [](KDComplexUnit& u) { u.mHitPoints = u.GetMaxHitPoints() - 1; }, true},
        ConditionCase{"MovePreparedWithARoute", 8000,
                      [](KDComplexUnit& u) {
                        // This case and the next both give the unit a waypoint; the delivered mark
                        // alone decides whether the move counts as prepared.
                        u.mPathDelivered = 1;
                        u.AddWaypoint(GE3DPoint{5.0f, 5.0f, 0.0f}, false);
                      },
                      true},
        ConditionCase{"MoveNotPreparedWhileTheRouteIsAwaited", 8000,
                      [](KDComplexUnit& u) {
                        u.mPathDelivered = 0;
                        u.AddWaypoint(GE3DPoint{5.0f, 5.0f, 0.0f}, false);
                      },
                      false},
        ConditionCase{"NoMoreWaypoints", 9006, [](KDComplexUnit& u) { u.mCollisionState = 2; }, true},
        ConditionCase{"ObstacleWithinTheWait", 9000, [](KDComplexUnit& u) { u.mCollisionResolutionCount = 4000.0f; }, false},
        ConditionCase{"ObstacleAfterTheWait", 9000, [](KDComplexUnit& u) { u.mCollisionResolutionCount = 4001.0f; }, true},
        ConditionCase{"DyingWithoutADescriptor", 6000, [](KDComplexUnit&) {}, true},
        ConditionCase{"DyingMidFall", 6000, [](KDComplexUnit& u) { FallingAt(u, 4); }, false},
        ConditionCase{"DyingOnTheLastFrame", 6000, [](KDComplexUnit& u) { FallingAt(u, 5); }, true},
        ConditionCase{"DyingWhileTheFallIsStillQueued", 6000, [](KDComplexUnit& u) { FallingAt(u, 5, 100, true); }, false},
        ConditionCase{"DyingInAFallThatNeverSteps", 6000, [](KDComplexUnit& u) { FallingAt(u, 0, 0); }, true},
        ConditionCase{"RottedAwayWithTimeLeft", 6002, [](KDComplexUnit& u) { u.mRottingTime = 1; }, false},
        ConditionCase{"RottedAway", 6002, [](KDComplexUnit& u) { u.mRottingTime = 0; }, true},
        ConditionCase{"NotReloadedOneMsBefore", 2044, [](KDComplexUnit& u) { u.mCombatState.mReloadCountdown = 1; }, false},
        ConditionCase{"Reloaded", 2044, [](KDComplexUnit& u) { u.mCombatState.mReloadCountdown = 0; }, true},
        ConditionCase{"TargetsEnemiesOnAnAttackMove", 2047, [](KDComplexUnit& u) { AttackMoving(u); }, true},
        ConditionCase{"TargetsNoEnemiesWithoutBehaviourOrAttackMove", 2047, [](KDComplexUnit&) {}, false},
        ConditionCase{"PursuesOnAnAttackMove", 2051, [](KDComplexUnit& u) { AttackMoving(u); }, true},
        ConditionCase{"IdleCountsAsIdleOrDefenceless", 2057, [](KDComplexUnit&) {}, true},
        ConditionCase{"AnAttackOnNoBuildingIsNotDefenceless", 2057, [](KDComplexUnit& u) { StampedGoalAt(u, 5000); }, false},
        ConditionCase{"OneAndAHalfNotYetAt1499", 5029, [](KDComplexUnit& u) { StampedGoalAt(u, 6499); }, false},
        ConditionCase{"OneAndAHalfAt1500", 5029, [](KDComplexUnit& u) { StampedGoalAt(u, 6500); }, true},
        ConditionCase{"NoRunWithoutAnAttacker", 20000, [](KDComplexUnit& u) { u.mIsBelowWaterSurface = 1; }, false},
        ConditionCase{"ObstacleAPatientWalkerStillWaits", 9000,
                      [](KDComplexUnit& u) { MovingBlocked(u, 7000.0f, true); }, false},
        ConditionCase{"ObstacleAnOtherWalkerStepsRound", 9000,
                      [](KDComplexUnit& u) { MovingBlocked(u, 7000.0f, false); }, true}),
    [](const ::testing::TestParamInfo<ConditionCase>& inInfo) { return std::string(inInfo.param.mName); });

/// Conditions about the unit's attacker: the attacker stands two tiles off,
/// bombarding the unit's own point.
struct AttackerCase {
  const char* mName;
  int32_t mCondition;
  // Gets the unit under test first and its attacker second.
  std::function<void(KDComplexUnit& ioUnit, KDComplexUnit& ioAttacker)> mSetUp;
  bool mAnswer;
};

class KDUnitClassAttackerCondition : public KDUnitClassBehaviorTest, public ::testing::WithParamInterface<AttackerCase> {};

// Works like the plain condition test, but gives the unit an attacker first. The set-up runs after
// that link is in place, so a case may alter the unit, the attacker or their classes; each actor
// has a class of its own, so a change to one does not reach the other.
TEST_P(KDUnitClassAttackerCondition, AnswersForTheAttacker) {
  const AttackerCase& theCase = GetParam();
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  KDComplexUnit* theAttacker = MakeActor(5, 3);
  theAttacker->AddGoal(std::make_unique<KDUGAttackGround>(theUnit->GetPosition(), uint8_t{0}), 0);
  theUnit->SetLastAttacker(theAttacker);
  // Checks the premise: without a current attacker, a case that expects false could pass for the
  // wrong reason.
  ASSERT_EQ(theUnit->GetCurrentAttacker(), theAttacker);
  gSimulationSeam.mGameTime = 5000;
  theCase.mSetUp(*theUnit, *theAttacker);
  const KDUnitConditionFunction theFunction = KDFindCommonCondition(theCase.mCondition);
  ASSERT_NE(theFunction, nullptr);
  EXPECT_EQ(theFunction(theUnit, theUnit->mPrimaryGoal), theCase.mAnswer);
  // The two are unlinked before the attacker's goal is cleared, so neither still refers to the
  // other at teardown.
  theUnit->SetLastAttacker(nullptr);
  theAttacker->ClearGoals(0);
}

// For 20000 the first case is a submerged unit that runs, and each later case adds one reason to
// stay: a bit in its unit set, or an order from the player. The building test turns on the
// attacker's family alone, 3 against 0.
INSTANTIATE_TEST_SUITE_P(
    Table, KDUnitClassAttackerCondition,
    ::testing::Values(
        AttackerCase{"AttackerIsNotABuilding", 2043, [](KDComplexUnit&, KDComplexUnit& a) { a.mUnitClass->mFamily = 0; }, true},
        AttackerCase{"AttackerIsABuilding", 2043, [](KDComplexUnit&, KDComplexUnit& a) { a.mUnitClass->mFamily = 3; }, false},
        AttackerCase{"ASubmergedUnitRunsWhenHit", 20000, [](KDComplexUnit& u, KDComplexUnit&) { u.mIsBelowWaterSurface = 1; }, true},
        AttackerCase{"ASubmergedFighterStays", 20000,
                     [](KDComplexUnit& u, KDComplexUnit&) {
                       u.mIsBelowWaterSurface = 1;
                       // Bit 417 in the unit set is all that differs from the submerged unit that
                       // runs.
                       u.mUnitClass->mUnitSetBits.Reset(512);
                       u.mUnitClass->mUnitSetBits.Set(417);
                     },
                     false},
        AttackerCase{"AnOrderedUnitDoesNotRun", 20000,
                     [](KDComplexUnit& u, KDComplexUnit&) {
                       u.mIsBelowWaterSurface = 1;
                       KDTestMoveFlags theOrder;
                       theOrder.mPlayerInitiated = 1;
                       theOrder.mForcedMove = 1;
                       u.AddGoal(KDTestMove(GE3DPoint{6.0f, 6.0f, 0.0f}, theOrder), 0);
                     },
                     false},
        AttackerCase{"AnUnarmedUnitCannotHurtItsAttacker", 2041, [](KDComplexUnit&, KDComplexUnit&) {}, false},
        AttackerCase{"NoRetaliationOnAPlayersOrder", 20001,
                     [](KDComplexUnit& u, KDComplexUnit&) {
                       KDTestMoveFlags theOrder;
                       theOrder.mPlayerInitiated = 1;
                       u.AddGoal(KDTestMove(GE3DPoint{6.0f, 6.0f, 0.0f}, theOrder), 0);
                     },
                     false}),
    [](const ::testing::TestParamInfo<AttackerCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassBehaviorTest, AnArrivalPostsTheStepToTheNextWaypointToTheOwner) {
  MakeMap(8);
  KDComplexUnit* theUnit = MakeActor(3, 3);
  mOwner->AddUnit(theUnit, true);  // the owner finds it by its id
  theUnit->mArrivedAtWaypoint = 1;
  // A state other than 0, so that the 0 expected below shows the condition resetting it.
  theUnit->mCollisionState = 1;
  // This condition acts as well as answers: it resets the collision state and posts action 9000 to
  // the owner, so calling it is not free of effects.
  EXPECT_TRUE(KDFindCommonCondition(8015)(theUnit, nullptr));
  EXPECT_EQ(theUnit->mCollisionState, 0);
  ASSERT_EQ(mOwner->mUnitStateChanges.size(), 1u);
  EXPECT_EQ(mOwner->mUnitStateChanges[0].mActionID, 9000);
  // The posted change waits in the owner's list until this call, which sets the action on the unit
  // and empties the list.
  mOwner->ApplyUnitStateChanges();
  EXPECT_EQ(theUnit->GetActionID(), 9000);
  EXPECT_TRUE(mOwner->mUnitStateChanges.empty());
}

// --------------------------------------------------------------- waypoints

struct LineCase {
  const char* mName;
  float mTurnRate;
  GE3DPoint mTo;
  // The number of waypoints expected, counting the end point and not the start.
  size_t mCount;
};

class KDUnitClassWaypointLine : public KDUnitClassBehaviorTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(KDUnitClassWaypointLine, StepsAlongTheLineAndEndsOnItsPoint) {
  const LineCase& theCase = GetParam();
  MakeMap(16);
  KDComplexUnit* theUnit = MakeActor(2, 2);
  theUnit->mClassUpgrade->mMaxAngularVelocity = theCase.mTurnRate;  // speed 2: the step is 4 / rate
  // Whatever the step, the last waypoint must be exactly the end point, which the two checks below
  // compare.
  theUnit->mUnitClass->AddWaypointsAlongLine(theUnit, UMVector3{2.0f, 2.0f, 0.0f},
                                             UMVector3{theCase.mTo.x, theCase.mTo.y, 0.0f}, false, true);
  ASSERT_EQ(theUnit->mWaypoints.size(), theCase.mCount);
  EXPECT_FLOAT_EQ(theUnit->mWaypoints.back().mPoint.x, theCase.mTo.x);
  EXPECT_FLOAT_EQ(theUnit->mWaypoints.back().mPoint.y, theCase.mTo.y);
}

// At a turn rate of 2 the step is 4 / 2 = 2 tiles. From x = 2 to 8 that gives 4, 6 and 8; to 7 it
// gives 4, 6 and a short step to 7, so three waypoints again. A line with no length gives just its
// end point. A rate of zero or below yields no usable step, and the unit then gets the end point
// alone.
INSTANTIATE_TEST_SUITE_P(
    Lines, KDUnitClassWaypointLine,
    ::testing::Values(LineCase{"EveryTwoTiles", 2.0f, GE3DPoint{8.0f, 2.0f, 0.0f}, 3u},
                      LineCase{"ShortLastStep", 2.0f, GE3DPoint{7.0f, 2.0f, 0.0f}, 3u},
                      LineCase{"FromEqualsTo", 2.0f, GE3DPoint{2.0f, 2.0f, 0.0f}, 1u},
                      LineCase{"NoTurnRate", 0.0f, GE3DPoint{8.0f, 2.0f, 0.0f}, 1u},
                      LineCase{"NegativeTurnRate", -1.0f, GE3DPoint{8.0f, 2.0f, 0.0f}, 1u}),
    [](const ::testing::TestParamInfo<LineCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassBehaviorTest, ArrivalIsJudgedWithoutTakingTheWaypointOff) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeActor(4, 4);
  KDUnitClass& theClass = *theUnit->mUnitClass;
  EXPECT_FALSE(theClass.HasReachedWaypoint(theUnit, 0.0f)) << "no waypoint";
  theUnit->AddWaypoint(GE3DPoint{9.0f, 4.0f, 0.0f}, false);
  // With a single waypoint left, speed decides and not distance: the waypoint is five tiles away,
  // and still 0.04 counts as arrived and 0.06 does not.
  EXPECT_TRUE(theClass.HasReachedWaypoint(theUnit, 0.04f)) << "the last waypoint: stopped";
  EXPECT_FALSE(theClass.HasReachedWaypoint(theUnit, 0.06f));
  // With a second waypoint behind it the first is no longer the last, so from here on the unit's
  // tile counts instead of its having stopped.
  theUnit->AddWaypoint(GE3DPoint{12.0f, 4.0f, 0.0f}, false);
  EXPECT_FALSE(theClass.HasReachedWaypoint(theUnit, 1.0f)) << "on the way, off the waypoint's tile";
  EXPECT_FALSE(theClass.HasReachedWaypoint(theUnit, 11.0f)) << "faster than the class's arrival speed";
  // The point (4.3, 3.8) rounds to tile (4, 4), where the unit stands.
  theUnit->mWaypoints.front().mPoint = GE3DPoint{4.3f, 3.8f, 0.0f};
  EXPECT_TRUE(theClass.HasReachedWaypoint(theUnit, 1.0f)) << "on the waypoint's tile";
  // The waypoint is put far off again, so the yes that follows can come only from collision state
  // 8.
  theUnit->mWaypoints.front().mPoint = GE3DPoint{9.0f, 4.0f, 0.0f};
  theUnit->mCollisionState = 8;
  EXPECT_TRUE(theClass.HasReachedWaypoint(theUnit, 1.0f)) << "stopped on the aim tile";
  // Judging arrival leaves the list alone; taking a waypoint off is the work of
  // StepToNextWaypoint.
  EXPECT_EQ(theUnit->mWaypoints.size(), 2u);
}

TEST_F(KDUnitClassBehaviorTest, SteppingOnNamesAUnitBlockingTheNextTileAndTakesTheWaypointOff) {
  MakeMap(16);
  KDUnitClass* theClass = MakeActingClass();
  theClass->mMovementDomain = kkdmdLand;
  KDComplexUnit* theUnit = MakeActor(4, 4, theClass);
  // Stands on (5, 4), the tile of the first waypoint and the next one on the unit's way. The step
  // still takes that waypoint off, leaving one of two, and reports the blocker through the
  // secondary target and collision state 2.
  KDComplexUnit* theBlocker = MakeActor(5, 4, theClass);
  theUnit->AddWaypoint(GE3DPoint{5.0f, 4.0f, 0.0f}, false);
  theUnit->AddWaypoint(GE3DPoint{8.0f, 4.0f, 0.0f}, false);
  theClass->StepToNextWaypoint(theUnit);
  EXPECT_EQ(theUnit->mWaypoints.size(), 1u);
  EXPECT_EQ(theUnit->mSecondaryTarget, theBlocker);
  EXPECT_EQ(theUnit->mCollisionState, 2);
}

TEST_F(KDUnitClassBehaviorTest, AUnitStandingOnItsAimTileGetsCollisionStateEightAndNoSearch) {
  MakeMap(16);
  KDComplexUnit* theUnit = MakeActor(4, 4);
  // The point (4.2, 3.9) rounds to (4, 4), the unit's own tile, so there is nothing to search for.
  // The unit is marked as arrived with state 8, and both waypoints stay; HasReachedWaypoint reads
  // that state as an arrival.
  theUnit->AddWaypoint(GE3DPoint{4.2f, 3.9f, 0.0f}, false);
  theUnit->AddWaypoint(GE3DPoint{9.0f, 4.0f, 0.0f}, false);
  theUnit->mUnitClass->RepathAroundObstacle(theUnit);
  EXPECT_EQ(theUnit->mCollisionState, 8);
  EXPECT_EQ(theUnit->mArrivedAtWaypoint, 1);
  EXPECT_EQ(theUnit->mWaypoints.size(), 2u);
}

TEST_F(KDUnitClassBehaviorTest, ALandUnitWithTwentyWaypointsDetoursToItsEighthAndKeepsTheRest) {
  MakeMap(32);
  KDStartTestGameMap(*mMap);  // the local search reads the map's analysis
  KDUnitClass* theClass = MakeActingClass();
  theClass->mMovementDomain = kkdmdLand;
  KDComplexUnit* theUnit = MakeActor(2, 8, theClass);
  KDComplexUnit* theBlocker = MakeActor(3, 8, theClass);
  // Twenty waypoints, x = 3 to 22, the first of them on the blocker's tile. The eighth has index 7
  // and so x = 3 + 7 = 10, and from there to the end, x = 10 to 22, thirteen remain.
  for (int32_t x = 3; x < 23; ++x) theUnit->AddWaypoint(GE3DPoint{static_cast<float>(x), 8.0f, 0.0f}, false);
  theUnit->mSecondaryTarget = theBlocker;
  theClass->RepathAroundObstacle(theUnit);
  ASSERT_EQ(theUnit->mCollisionState, 1) << "a detour was found";
  const std::deque<KDWaypoint>& theWaypoints = theUnit->mWaypoints;
  // Also guards the loop below, where the unsigned size minus 13 would wrap round for a shorter
  // list.
  ASSERT_GE(theWaypoints.size(), 13u);
  // Waypoint 7 (x = 10) ends the detour; the twelve after it follow as they were.
  for (size_t i = 0; i < 13; ++i) {
    // Counted from the back, because the length of the detour put in front is not fixed.
    EXPECT_EQ(theWaypoints[theWaypoints.size() - 13 + i].mPoint.x, static_cast<float>(10 + i)) << i;
  }
  for (const KDWaypoint& w : theWaypoints) {
    // Waypoints are compared by the tile they round to, so a point such as (3.4, 8.2) would count
    // as the blocker's tile too.
    EXPECT_FALSE(KDRoundHalfUp(w.mPoint.x) == 3 && KDRoundHalfUp(w.mPoint.y) == 8) << "the detour avoids the blocker";
  }
  // The blocker's tile stays on the unit's blocked list, which its path
  // searches keep out of until the next detour; the aim's tile does not.
  const std::vector<U2DPoint>& theBlocked = theUnit->mBlockedTiles;
  EXPECT_NE(std::find(theBlocked.begin(), theBlocked.end(), U2DPoint{3, 8}), theBlocked.end());
  EXPECT_EQ(std::find(theBlocked.begin(), theBlocked.end(), U2DPoint{10, 8}), theBlocked.end());
  gPathManager.Reset();
  // The analysis is global and describes this test's map, so it must not outlive it.
  gContinentManager.ClearAll();
}

// ------------------------------------------------------------------ running

TEST_F(KDUnitClassBehaviorTest, RunningFromAnAttackerGoesTwoTilesAwayOrIdleWhenHemmedIn) {
  for (const bool theHemmedIn : {false, true}) {
    SCOPED_TRACE(theHemmedIn);
    MakeMap(16);
    if (theHemmedIn) {
      // Rocks on every tile two steps away.
      for (int32_t x = 6; x <= 10; ++x) {
        for (int32_t y = 6; y <= 10; ++y) {
          // The larger of the two offsets being 2 picks the ring of 16 tiles around (8, 8). The
          // eight tiles next to the unit stay open, so the idle expected below also shows that a
          // player's unit does not settle for a single step.
          if (std::max(std::abs(x - 8), std::abs(y - 8)) == 2) mMap->GetTile(x, y)->SetTerrainType(9, x, y, *mMap);
        }
      }
    }
    KDComplexUnit* theUnit = MakeActor(8, 8);
    KDComplexUnit* theAttacker = MakeActor(8, 10, MakeActingClass());
    theUnit->SetLastAttacker(theAttacker);
    Dispatch(theUnit, 2019);
    theUnit->mUnitClass->ChoosePositionAwayFromAttacker(theUnit, theAttacker);
    // The attacker is forgotten whether or not a place to run to was found, so the unit does not
    // react to the same hit again.
    EXPECT_EQ(theUnit->mLastAttacker, nullptr);
    if (theHemmedIn) {
      EXPECT_EQ(theUnit->GetActionID(), kkdaidIdle);
      EXPECT_EQ(theUnit->mCurrentGoal, nullptr);
    } else {
      ASSERT_NE(theUnit->mCurrentGoal, nullptr);
      GE3DPoint thePoint;
      theUnit->mCurrentGoal->GetTargetPoint(thePoint);
      // Distance is the larger of the two offsets, so two tiles diagonally count as two, like two
      // tiles straight.
      EXPECT_EQ(std::max(std::abs(thePoint.x - 8.0f), std::abs(thePoint.y - 8.0f)), 2.0f) << "a player's unit runs two tiles";
    }
    // The next round makes a new map, so route requests and goals of this round are dropped first.
    gPathManager.Reset();
    for (KDComplexUnit* u : mUnits) u->ClearGoals(0);
  }
}

TEST_F(KDUnitClassBehaviorTest, RetaliationGoesToWhereAnUnseenAttackerStood) {
  for (const bool theSeen : {false, true}) {
    SCOPED_TRACE(theSeen);
    MakeMap(16);
    KDComplexUnit* theUnit = MakeActor(4, 4);
    KDComplexUnit* theAttacker = MakePlaced(MakeActingClass(), 9, 7, mEnemy);
    // The last argument is the one thing that differs between the rounds: 2 lets the attacker's
    // tile be seen, 0 does not.
    SetSight(9, 7, 1, theSeen ? 2 : 0);
    theUnit->SetLastAttacker(theAttacker);
    theUnit->mUnitClass->RetaliateAgainstAttacker(theUnit, theAttacker);
    // Expected in both rounds, so the attacker is forgotten even when no goal is set here.
    EXPECT_EQ(theUnit->mLastAttacker, nullptr);
    if (theSeen) {
      // The attack on a seen attacker comes with the targeting goals.
      EXPECT_EQ(theUnit->mCurrentGoal, nullptr);
    } else {
      ASSERT_NE(theUnit->mCurrentGoal, nullptr);
      GE3DPoint thePoint;
      theUnit->mCurrentGoal->GetTargetPoint(thePoint);
      EXPECT_EQ(thePoint.x, 9.0f);
      EXPECT_EQ(thePoint.y, 7.0f);
    }
  }
}

TEST_F(KDUnitClassBehaviorTest, NatureRunsOneOrTwoTilesByASynchronizedDraw) {
  MakeMap(16);
  KDPlayer theNature(0);
  std::vector<float> theDistances;
  // The first and the last seed are the same on purpose: their distances are compared below. The
  // ones between must bring up both distances at least once, so keep that in mind when changing
  // them.
  for (uint32_t theSeed : {12345u, 987654321u, 55555u, 2468013579u, 31337u, 1000003u, 12345u}) {
    // Seeding anew for each unit makes its distance depend on its own seed and not on how many
    // draws came before.
    mRandom.SetSeed(theSeed);
    KDComplexUnit* theUnit = MakePlaced(MakeActingClass(), 8, 8, &theNature);
    KDComplexUnit* theAttacker = MakeActor(8, 10);
    theUnit->mUnitClass->ChoosePositionAwayFromAttacker(theUnit, theAttacker);
    ASSERT_NE(theUnit->mCurrentGoal, nullptr);
    GE3DPoint thePoint;
    theUnit->mCurrentGoal->GetTargetPoint(thePoint);
    // The larger offset again, so one step diagonally is a distance of 1 and the exact comparison
    // with 1 and 2 holds.
    const float theDistance = std::max(std::abs(thePoint.x - 8.0f), std::abs(thePoint.y - 8.0f));
    EXPECT_TRUE(theDistance == 1.0f || theDistance == 2.0f) << theDistance;
    theDistances.push_back(theDistance);
    gPathManager.Reset();
    theUnit->ClearGoals(0);
  }
  EXPECT_EQ(theDistances.front(), theDistances.back()) << "the same seed runs the same way";
  // Without these two counts, a draw that gave the same distance for each seed would pass.
  EXPECT_NE(std::count(theDistances.begin(), theDistances.end(), 1.0f), 0);
  EXPECT_NE(std::count(theDistances.begin(), theDistances.end(), 2.0f), 0);
}

// ------------------------------------------------------------ closest point

struct ClosestCase {
  const char* mName;
  GE2DPoint mPoint, mA, mB, mResult;
};

class KDClosestPointOnSegmentTest : public ::testing::TestWithParam<ClosestCase> {};

// Projects the point on the line through A and B, measured from A. The result is held at A when
// the point lies behind it, but it is not held at B.
TEST_P(KDClosestPointOnSegmentTest, ProjectsFromTheStartOrTakesTheNearerEnd) {
  const ClosestCase& c = GetParam();
  const GE2DPoint theResult = KDClosestPointOnSegment(c.mPoint, c.mA, c.mB);
  EXPECT_NEAR(theResult.x, c.mResult.x, 1e-5f);
  EXPECT_NEAR(theResult.y, c.mResult.y, 1e-5f);
}

// For (6, 1) on the segment from (0, 0) to (4, 0) the fraction is 24 / 16 = 1.5, so the result is
// (6, 0), past B. For (-2, 1) it is -8 / 16 = -0.5, which is below 0, so A is taken. When A and B
// are one point there is no direction to project on, and the point itself comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Points, KDClosestPointOnSegmentTest,
    ::testing::Values(ClosestCase{"Above", {2, 3}, {0, 0}, {4, 0}, {2, 0}},
                      ClosestCase{"BeyondBIsNotClipped", {6, 1}, {0, 0}, {4, 0}, {6, 0}},
                      ClosestCase{"BehindATakesA", {-2, 1}, {0, 0}, {4, 0}, {0, 0}},
                      ClosestCase{"OnAIsItself", {0, 0}, {0, 0}, {4, 0}, {0, 0}},
                      ClosestCase{"DegenerateSegment", {3, 3}, {1, 1}, {1, 1}, {3, 3}}),
    [](const ::testing::TestParamInfo<ClosestCase>& inInfo) { return std::string(inInfo.param.mName); });

// ----------------------------------------------------------------- creation

TEST_F(KDUnitClassBehaviorTest, CreationFacesAndCountsTheNewUnits) {
  MakeMap(16);
  KDUnitClass* theClass = MakeActingClass();
  // The 1.0 passed last does not become the facing, as the yaw check below shows; the 0.5 passed
  // to CreateUnitAt does.
  KDUnit* theAtTile = theClass->CreateUnitAtTile(mOwner, 3, 4, 1.0f);
  KDUnit* theAtPoint = theClass->CreateUnitAt(mOwner, UMVector3{6.0f, 6.0f, 0.0f}, 0.5f);
  ASSERT_NE(theAtTile, nullptr);
  ASSERT_NE(theAtPoint, nullptr);
  // Units made through the class are not known to the fixture, so they are added by hand; TearDown
  // then clears their goals like those of the others.
  mUnits.push_back(theAtTile->mComplexUnit);
  mUnits.push_back(theAtPoint->mComplexUnit);
  EXPECT_NEAR(theAtTile->mComplexUnit->mOrientation.mYaw, 3.1415927f, 1e-5f) << "a unit made at a tile faces pi";
  EXPECT_NEAR(theAtPoint->mComplexUnit->mOrientation.mYaw, 0.5f, 1e-5f);
  EXPECT_EQ(theAtTile->mComplexUnit->GetActionID(), kkdaidIdle);
  EXPECT_EQ(theAtTile->mHitPoints, theAtTile->GetMaxHitPoints());
  // Both ways of creating a unit raise the class's live count.
  EXPECT_EQ(theClass->mLiveUnitCount, 2);
  // Creation also leaves the new units queued in the world and pending with the owner. Both lists
  // are emptied here, so they hold nothing of this test later.
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

TEST_F(KDUnitClassBehaviorTest, ADyingUnitLeavesItsDeathSpawnOnItsTileTurnedByQuarters) {
  MakeMap(16);
  KDUnitClass* theSpawn = MakeActingClass();
  theSpawn->mUnitSetBits.Reset(128);
  theSpawn->mUnitSetBits.Set(121);
  KDUnitClass* theClass = MakeActingClass();
  // The dying unit's class names the class of what it leaves behind.
  theClass->mDeathSpawnClass.Set(theSpawn);
  KDComplexUnit* theUnit = MakeActor(6, 5, theClass);
  // A yaw that is no multiple of a quarter turn, so the check below can tell a turn added to the
  // dying unit's yaw from one counted from zero.
  theUnit->SetOrientation(KDOrientation{0.5f, 0.0f, 0.0f}, true);
  Dispatch(theUnit, kkdaidDying);
  EXPECT_EQ(theUnit->mPhysicsAction, 2);
  // Counts the units made since and puts them in mUnits, so the one left behind is at the back of
  // that list.
  ASSERT_EQ(AdoptMade(), 1u);
  const KDComplexUnit* theLeft = mUnits.back();
  EXPECT_EQ(theLeft->mUnitClass, theSpawn);
  EXPECT_EQ(theLeft->GetOwner(), mOwner);
  EXPECT_EQ(theLeft->mTileX, 6);
  EXPECT_EQ(theLeft->mTileY, 5);
  // Turns the difference in yaw into quarter turns. It must be a whole number from 0 to 3, so the
  // possible yaws are 0.5 plus 0, 1, 2 or 3 times 1.5708; which one is drawn does not matter.
  const float theQuarters = (theLeft->mOrientation.mYaw - 0.5f) / 1.5707964f;
  EXPECT_NEAR(theQuarters, std::round(theQuarters), 1e-4f) << "turned from the dying unit by whole quarters";
  EXPECT_GE(std::round(theQuarters), 0.0f);
  EXPECT_LE(std::round(theQuarters), 3.0f);

  // A hidden unit leaves nothing.
  KDComplexUnit* theHidden = MakeActor(3, 3, theClass);
  theHidden->SetHiddenFlag(true);
  Dispatch(theHidden, kkdaidDying);
  EXPECT_EQ(AdoptMade(), 0u);
  // The link to the spawn class is taken off before the fixture disposes of the classes.
  theClass->mDeathSpawnClass.Reset();
}

// A dying unit plays its death variant: the landing of a fall it is in,
// else the death slot (5 without variants to draw from).
TEST_F(KDUnitClassBehaviorTest, ADyingUnitPlaysTheDeathVariantOfItsPose) {
  MakeMap(12);
  struct Case {
    int32_t mPlaying, mWant;
  };
  RTSUnitDescriptor theModel;  // no variants: the default death
  // Slots 7 and 4 lead to the default death 5, while 16 and 17 each lead to a landing of their
  // own, 18 and 19.
  for (const Case c : {Case{7, 5}, Case{4, 5}, Case{16, 18}, Case{17, 19}}) {
    KDComplexUnit* theUnit = MakeActor(3, 3);
    theUnit->SetDescriptorOverride(&theModel);
    theUnit->PlayAnimation(c.mPlaying, -1, 0, true);
    Dispatch(theUnit, kkdaidDying);
    EXPECT_EQ(theUnit->mAnimation, c.mWant) << c.mPlaying;
    // theModel is a local of this test and the unit outlives it, so the pointer must go.
    theUnit->SetDescriptorOverride(nullptr);
  }
}

TEST_F(KDUnitClassBehaviorTest, TheWholeChainRotsWithItsHeadEvenWhenTheChainClosesOnItself) {
  MakeMap(12);
  KDComplexUnit* theHead = MakeActor(3, 3);
  KDComplexUnit* theMiddle = MakeActor(4, 3);
  KDComplexUnit* theTail = MakeActor(5, 3);
  // Different durations, each on a class of its own, show that a part rots for its own class's
  // time and not for the head's.
  theMiddle->mUnitClass->mRottingDuration = 700;
  theTail->mUnitClass->mRottingDuration = 900;
  theHead->mTargetState.mNextChainPart = theMiddle;
  theMiddle->mTargetState.mNextChainPart = theTail;
  // Closes the chain into a ring. Handing the action down must stop on coming back to the head, or
  // the dispatch below would never end.
  theTail->mTargetState.mNextChainPart = theHead;
  Dispatch(theHead, kkdaidUnitRotting);
  for (KDComplexUnit* thePart : {theHead, theMiddle, theTail}) {
    EXPECT_EQ(thePart->GetActionID(), kkdaidUnitRotting);
    EXPECT_EQ(thePart->mPhysicsAction, 6);
  }
  EXPECT_EQ(theMiddle->mRottingTime, 700);
  EXPECT_EQ(theTail->mRottingTime, 900);
  // Opens the ring again, so that teardown meets no unit that leads back to itself.
  for (KDComplexUnit* thePart : {theHead, theMiddle, theTail}) thePart->mTargetState.mNextChainPart = nullptr;
}

TEST_F(KDUnitClassBehaviorTest, ABuildingGivenNoYawTakesASynchronizedWholeDegreeWithinItsRange) {
  MakeMap(16);
  KDUnitClass* theClass = MakeActingClass(2);
  ASSERT_TRUE(theClass->IsBuilding());
  // In degrees: the drawn yaw may lie up to 30 to either side.
  theClass->mRandomYawRange = 30;
  std::vector<float> theYaws;
  // The same seed twice: each building must get the same yaw, as each draws first after seeding.
  for (uint32_t theSeed : {7u, 7u}) {
    mRandom.SetSeed(theSeed);
    // A yaw of 0 stands for none given and starts the draw; the 0.75 passed further down is kept
    // as it is.
    KDUnit* theUnit = theClass->CreateUnitAt(mOwner, UMVector3{5.0f, 5.0f, 0.0f}, 0.0f);
    ASSERT_NE(theUnit, nullptr);
    mUnits.push_back(theUnit->mComplexUnit);
    theYaws.push_back(theUnit->mComplexUnit->mOrientation.mYaw);
  }
  // Back from radians to degrees, as the draw is made in whole degrees.
  const float theDegrees = theYaws[0] / 0.017453292f;
  EXPECT_LE(std::abs(theDegrees), 30.0f + 1e-3f);
  EXPECT_NEAR(theDegrees, std::round(theDegrees), 1e-3f);
  // A yaw left at 0 would pass the two checks above as well, so this one shows that a draw took
  // place.
  EXPECT_NE(theYaws[0], 0.0f) << "a yaw was drawn";
  EXPECT_EQ(theYaws[0], theYaws[1]) << "the same draw on every machine";
  KDUnit* theGiven = theClass->CreateUnitAt(mOwner, UMVector3{9.0f, 9.0f, 0.0f}, 0.75f);
  mUnits.push_back(theGiven->mComplexUnit);
  EXPECT_NEAR(theGiven->mComplexUnit->mOrientation.mYaw, 0.75f, 1e-5f) << "a given yaw is kept";
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

// ------------------------------------------------------------------ effects

/// Counts the instances asked for, by event.
class CountingEffects : public KDUnitEffectService {
 public:
  std::vector<int32_t> StartInstances(KDUnit&, int32_t inEvent, int32_t, KDUnit*) override {
    ++mStarts[inEvent];
    // The number is how many different events have been started, so it can repeat. That does no
    // harm here, because removing and ending an instance do nothing.
    return {static_cast<int32_t>(mStarts.size())};
  }
  void RemoveInstance(int32_t) override {}
  void EndInstance(int32_t) override {}
  std::map<int32_t, int32_t> mStarts;
};

TEST_F(KDUnitClassBehaviorTest, AnEventRepeatsOnlyAfterItsCooldownUnlessCreationOrAsked) {
  MakeMap(8);
  CountingEffects theEffects;
  // theEffects is a local, so the global pointer must be set back to null before the test ends.
  gUnitEffectService = &theEffects;
  gGraphicsQuality = 100;  // cooldown 100 + 9 x 100 = 1000 ms
  KDComplexUnit* theUnit = MakeActor(3, 3);
  KDUnitClass& theClass = *theUnit->mUnitClass;
  gSimulationSeam.mGameTime = 10000;
  // Each event is started twice at the same moment. Event 9 is held back the second time and
  // counts 1; 6, 29 and 122 have no cooldown and count 2.
  for (int32_t theEvent : {9, 6, 29, 122}) {
    theClass.StartUnitEffects(theEvent, 0, theUnit, nullptr, false);
    theClass.StartUnitEffects(theEvent, 0, theUnit, nullptr, false);
  }
  EXPECT_EQ(theEffects.mStarts[9], 1) << "the second start falls in the cooldown";
  EXPECT_EQ(theEffects.mStarts[6], 2);
  EXPECT_EQ(theEffects.mStarts[29], 2);
  EXPECT_EQ(theEffects.mStarts[122], 2);
  theClass.StartUnitEffects(9, 0, theUnit, nullptr, true);
  EXPECT_EQ(theEffects.mStarts[9], 2) << "asked to ignore the cooldown";
  // The last start of event 9 was at 10000, so 999 ms have passed and it is still held back; at
  // 11000 the full 1000 ms are over and it starts again.
  gSimulationSeam.mGameTime = 10999;
  theClass.StartUnitEffects(9, 0, theUnit, nullptr, false);
  EXPECT_EQ(theEffects.mStarts[9], 2);
  gSimulationSeam.mGameTime = 11000;
  theClass.StartUnitEffects(9, 0, theUnit, nullptr, false);
  EXPECT_EQ(theEffects.mStarts[9], 3);
  gUnitEffectService = nullptr;
}

TEST_F(KDUnitClassBehaviorTest, ANewUnitShowsItsCreationOnTheMap) {
  MakeMap(8);
  CountingEffects theEffects;
  // Must be set before the unit is made, because the creation events are started within
  // CreateUnitAt.
  gUnitEffectService = &theEffects;
  KDUnit* theUnit = MakeActingClass()->CreateUnitAt(mOwner, UMVector3{3.0f, 3.0f, 0.0f}, 0.0f);
  ASSERT_NE(theUnit, nullptr);
  mUnits.push_back(theUnit->mComplexUnit);
  EXPECT_EQ(theEffects.mStarts[6], 1);
  EXPECT_EQ(theEffects.mStarts[29], 1);
  // Asked with count, as reading the map by index would itself add an entry for 122.
  EXPECT_EQ(theEffects.mStarts.count(122), 0u);
  gUnitEffectService = nullptr;
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

// -------------------------------------------------------------- conversion

/// A converter of player 1 and an enemy soldier of player 2, at war; each
/// case changes one thing the conversion needs.
struct ConversionCase {
  const char* mName;
  // Gets the converter first and the target second, and runs after both are placed, just before
  // the question is asked.
  std::function<void(KDComplexUnit& ioConverter, KDComplexUnit& ioTarget)> mSetUp;
  bool mAllowed;
};

class KDUnitClassConvert : public KDTargetSearchFixture, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(KDUnitClassConvert, NeedsWarRateAWeakLivingTargetAndRoomForPriests) {
  KDUnitClass* theConverterClass = MakeFighter(600, 0, 0);
  // The last upgrade in the list is the one just made for the converter's class, so this line has
  // to come before the next MakeFighter.
  mUpgrades.back()->mConversionRate = 0.5f;
  KDUnitClass* theTargetClass = MakeFighter(601, 1, 0);
  KDComplexUnit* theConverter = MakeUnit(theConverterClass, 4.0f, 4.0f, mOwner);
  KDComplexUnit* theTarget = MakeUnit(theTargetClass, 6.0f, 4.0f, mEnemy);
  GetParam().mSetUp(*theConverter, *theTarget);
  // Starts at a value that is neither yes nor no, so the 0 expected below shows that CanConvert
  // writes it, in the refused cases too.
  uint8_t theShielded = 2;
  EXPECT_EQ(theConverterClass->CanConvert(theConverter, theTarget, &theShielded), GetParam().mAllowed);
  EXPECT_EQ(theShielded, 0) << "no zone shields the target";
}

// The first case changes nothing and is allowed, so a refusal in another case comes from what that
// case changes. A conversion rate of 0 and a resistance of 1 each rule it out by themselves.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDUnitClassConvert,
    ::testing::Values(
        ConversionCase{"AnEnemySoldier", [](KDComplexUnit&, KDComplexUnit&) {}, true},
        ConversionCase{"NotAtWar", [](KDComplexUnit& c, KDComplexUnit&) { c.GetOwner()->mStance[2] = 0; }, false},
        ConversionCase{"WithoutAConversionRate",
                    [](KDComplexUnit& c, KDComplexUnit&) { c.mClassUpgrade->mConversionRate = 0.0f; }, false},
        ConversionCase{"AFullyResistantTarget",
                    [](KDComplexUnit&, KDComplexUnit& t) { t.mClassUpgrade->mConversionResistance = 1.0f; }, false},
        ConversionCase{"ADeadTarget", [](KDComplexUnit&, KDComplexUnit& t) { t.mHitPoints = 0; }, false},
        ConversionCase{"AnAttackTypeThatCannotTouchTheTarget",
                    [](KDComplexUnit& c, KDComplexUnit& t) {
                      // It takes both halves: the converter's attack type and a target family that
                      // this type cannot touch.
                      c.mUnitClass->mAttackType = 60;
                      t.mUnitClass->mFamily = 2;
                    },
                    false},
        ConversionCase{"APriestWhenPriestsAreBarred",
                    [](KDComplexUnit& c, KDComplexUnit& t) {
                      // Being a priest is not enough to refuse, as the last case shows; the
                      // converter's upgrade must bar priests as well.
                      t.mUnitClass->mIsPriest = 1;
                      c.mClassUpgrade->mConvertPriests = 0;
                    },
                    false},
        ConversionCase{"APriestWhenPriestsMayBeTaken", [](KDComplexUnit&, KDComplexUnit& t) { t.mUnitClass->mIsPriest = 1; },
                    true}),
    [](const ::testing::TestParamInfo<ConversionCase>& inInfo) { return std::string(inInfo.param.mName); });

/// A soldier carried by a tower looks for enemies from the tower's tile
/// only when the tower shows its passengers standing on it.
class KDUnitClassTowerLookout : public KDTargetSearchFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KDUnitClassTowerLookout, APassengerFindsTheEnemyOnlyFromAnOpenTower) {
  const bool theOpen = GetParam();
  KDUnitClass* theTowerClass = MakeFighter(610, 2, 0, 2.0f, 30);
  // The flag is written in both runs, and it is the one thing that differs between them.
  theTowerClass->mFlags.Set(KDComplexUnit::kFlagShowsPassengers, theOpen);
  KDUnitClass* theSoldierClass = MakeFighter(611, 0, 0);
  KDComplexUnit* theTower = MakePlaced(theTowerClass, 10, 10);
  KDComplexUnit* theSoldier = MakePlaced(theSoldierClass, 10, 10);
  // Two tiles from the tower, which is near enough to be found whenever the search from the
  // tower's tile takes place.
  KDComplexUnit* theEnemy = MakePlaced(MakeFighter(612, 1, 0), 12, 10, mEnemy);
  theSoldier->mContainer = theTower;
  gSimulationSeam.mGameTime = 1000;
  const bool theFound = theSoldierClass->AutoAcquireTarget(theSoldier, nullptr);
  // The link is taken off before the checks; they read only the goal and the flag that the search
  // left behind.
  theSoldier->mContainer = nullptr;
  EXPECT_EQ(theFound, theOpen);
  const KDUnitGoal* theGoal = theSoldier->mGoalQueues[0].GetFront();
  // Both sides are compared as yes or no: the open tower must give a goal aimed at this very
  // enemy, the closed one must not.
  EXPECT_EQ(theGoal != nullptr && theGoal->GetTargetUnit() == theEnemy, theOpen);
  EXPECT_EQ(theSoldier->TestStateBit(22), !theOpen) << "flag 22 marks a search that found nothing";
  theSoldier->ClearGoals(0);
}

INSTANTIATE_TEST_SUITE_P(Towers, KDUnitClassTowerLookout, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& inInfo) {
                           return inInfo.param ? std::string("Open") : std::string("Closed");
                         });

}  // namespace
