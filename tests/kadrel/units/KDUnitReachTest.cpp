// Reach tests and standing points: contact distances for melee, work and
// gathering, fire from a unit's place, the ballistic flight test, facing
// exposure and the places chosen around a target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitWorkPoints.h"
#include "kadrel/units/KDTileLine.h"

namespace {

/// A goal kind of the test's own, aimed at a unit.
class ReachGoal : public KDUnitGoal {
 public:
  // The goal type goes to the base class, so one class serves as an attack goal, a gather goal or
  // whatever type a test passes in.
  ReachGoal(uint8_t inType, KDUnit* inTarget, KDUnit* inWork = nullptr)
      : KDUnitGoal(inType, 0), mTarget(inTarget), mWork(inWork) {}
  // The clone copies the pointers, not the units: both goals then refer to the same target and
  // work unit.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<ReachGoal>(mGoalType, mTarget, mWork); }
  // No goal counts as equal to another, so two goals aimed at the same unit are still reported as
  // different.
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  // Gives a default point rather than the target's place. Code under test that needs the real
  // place has to go through GetTargetUnit.
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint{}; }
  // Leaves both pointers as they are: when a unit is swapped for another, this goal still names
  // the old one. A test that replaces its target has to build a new goal.
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }
  KDUnit* GetTargetUnit() const override { return mTarget; }
  // Without a separate work unit the target doubles as the work target, so callers that ask for
  // either get a unit as long as a target was given.
  KDUnit* GetWorkTarget() const override { return mWork != nullptr ? mWork : mTarget; }
  // Plain pointers, not owned: the fixture holds the units, and they must outlive the goal and its
  // clones.
  KDUnit* mTarget;
  KDUnit* mWork;
};

// Base of the suites below. It adds units whose size and exact place are chosen by the test, since
// the reach limits are sums of radii and the cases sit within hundredths of a tile of them.
class KDUnitReachTest : public KDTargetSearchFixture {
 protected:
  /// A unit of a class of radius r standing at (x, y).
  KDComplexUnit* MakeRound(int32_t inClassID, float inRadius, float inX, float inY, int32_t inKind = 5) {
    KDUnitClass* theClass = MakeFighter(inClassID, 2, 0, 2.0f, inKind);
    // The first extent is what the reach functions take as the radius; the worked limits in the
    // tests below put this value into their sums.
    theClass->mExtent[0] = inRadius;
    // Opens every terrain entry to the class, so terrain does not decide where the place searches
    // may send the unit.
    theClass->mTerrainPassable.fill(1);
    KDComplexUnit* theUnit = MakePlaced(theClass, static_cast<int32_t>(inX), static_cast<int32_t>(inY));
    // MakePlaced takes whole coordinates, so the unit is first listed on the truncated tile
    // (10.755 gives tile 10). The fraction has to be set afterwards, or the distance under test
    // would be lost.
    theUnit->SetPositionXY(inX, inY, false);
    return theUnit;
  }
};

// One distance between two units of radius 0.5 and whether it still counts as contact. The cases
// come in pairs just inside and just outside a limit, such as 0.755 and 0.765 around 0.760.
struct ContactCase {
  float mDistance;
  bool mTargetIsWall;
  bool mMelee;  ///< melee reach, else work reach
  bool mExpected;
};

class KDContactCases : public KDUnitReachTest, public ::testing::WithParamInterface<ContactCase> {};

// Melee reach is handed the squared distance by the caller, while work reach works it out from the
// two units. The target is therefore really placed at the case's distance, so that both forms test
// the same situation.
TEST_P(KDContactCases, ContactLimitsOfMeleeAndWork) {
  const ContactCase& c = GetParam();
  KDComplexUnit* theUnit = MakeRound(300, 0.5f, 10.0f, 10.0f);
  KDComplexUnit* theTarget = MakeRound(301, 0.5f, 10.0f, 10.0f + c.mDistance);
  // Flag 26 marks a class as a wall. For melee it lifts the radius from 0.5 to 1, moving the limit
  // to (0.5 + 1 + 0.071) × 0.71 ≈ 1.115, hence the cases 1.11 and 1.12. For work the small target
  // is raised to 1 anyway, so the flag changes nothing there.
  if (c.mTargetIsWall) theTarget->mUnitClass->mFlags.Set(26);
  const bool theReach = c.mMelee ? KDIsInMeleeReach(*theUnit, *theTarget, c.mDistance * c.mDistance)
                                 : KDIsInWorkReach(*theUnit, *theTarget);
  EXPECT_EQ(theReach, c.mExpected) << c.mDistance;
}

// Melee: (0.5 + 0.5 + 0.071) × 0.71 ≈ 0.760; a wall counts with radius 1.
// Work: (1 + 0.5 + 0.071) × 0.75 ≈ 1.178, a small target raised to 1.
INSTANTIATE_TEST_SUITE_P(Limits, KDContactCases,
                         ::testing::Values(ContactCase{0.755f, false, true, true}, ContactCase{0.765f, false, true, false},
                                           ContactCase{1.11f, true, true, true}, ContactCase{1.12f, true, true, false},
                                           ContactCase{1.17f, true, false, true}, ContactCase{1.19f, true, false, false},
                                           ContactCase{1.17f, false, false, true},
                                           ContactCase{1.19f, false, false, false}));

TEST_F(KDUnitReachTest, GatheringReachUsesTheLargerRadiusAndOneForTreesAndBoats) {
  // Both units stand on the same spot for the first four checks, yet the results change with the
  // squared distance passed in: that argument decides, not the positions.
  KDComplexUnit* theCitizen = MakeRound(302, 0.3f, 10.0f, 10.0f);
  KDComplexUnit* theBush = MakeRound(303, 0.2f, 10.0f, 10.0f);
  // (0.3 + 0.3 + 0.071) × 0.71 ≈ 0.476
  EXPECT_TRUE(KDIsInGatherReach(0.47f * 0.47f, theCitizen, *theBush));
  EXPECT_FALSE(KDIsInGatherReach(0.48f * 0.48f, theCitizen, *theBush));
  theBush->mUnitClass->mTargetValues.mCoverFlag = 1;  // a tree: (0.3 + 1 + 0.071) × 0.71 ≈ 0.973
  EXPECT_TRUE(KDIsInGatherReach(0.97f * 0.97f, theCitizen, *theBush));
  EXPECT_FALSE(KDIsInGatherReach(0.98f * 0.98f, theCitizen, *theBush));
  // From here the positions count. The bush is 0.9 tiles from the citizen, inside the tree limit
  // of 0.973; the point at (10, 8) is 2.9 tiles from the bush and so outside it.
  theBush->SetPositionXY(10.0f, 10.9f, false);
  EXPECT_TRUE(KDIsUnitInGatherReach(*theCitizen, *theBush));
  EXPECT_FALSE(KDIsPointInGatherReach(GE2DPoint{10.0f, 8.0f}, theCitizen, *theBush));
}

struct RangeCase {
  float mDistance;
  bool mBuilding;
  bool mExpected;
};

class KDRangeCases : public KDUnitReachTest, public ::testing::WithParamInterface<RangeCase> {};

// The radius of 4 is set for both kinds of target, so the kind alone decides whether it extends
// the reach. For a building, half the radius is added as a square: √(5² + 2²). For a unit the
// limit stays at the plain range, and a distance of exactly 5 still counts.
TEST_P(KDRangeCases, ABuildingCountsHalfItsRadiusNearer) {
  const RangeCase& c = GetParam();
  KDComplexUnit* theArcher = MakeRound(304, 0.5f, 10.0f - c.mDistance, 12.0f);
  // With the factor at 0 the range is the bonus alone. The assertion on GetAttackRange below
  // guards this, as every distance in the cases is worked out from a range of 5.
  theArcher->mClassUpgrade->mRangeFactor = 0.0f;
  theArcher->mClassUpgrade->mRangeBonus = 5.0f;
  KDUnitClass* theClass = MakeClass(305, c.mBuilding ? 2 : 5);
  theClass->mExtent[0] = 4.0f;
  KDComplexUnit* theTarget = MakePlaced(theClass, 10, 12, mEnemy);
  ASSERT_FLOAT_EQ(theArcher->GetAttackRange(), 5.0f);
  EXPECT_EQ(KDCanAttackFromHere(*theArcher, *theTarget), c.mExpected);
}

// Range 5 against a building of radius 4: √(25 + 4) ≈ 5.385.
INSTANTIATE_TEST_SUITE_P(Distances, KDRangeCases,
                         ::testing::Values(RangeCase{5.38f, true, true}, RangeCase{5.39f, true, false},
                                           RangeCase{5.0f, false, true}, RangeCase{5.01f, false, false}));

// The same pair is tested twice at the same distance of 1 tile. The first check has to pass, so
// that the later refusal can only come from the trees and the set bit added in between, not from
// range.
TEST_F(KDUnitReachTest, AnAttackerHidingInCoverNeverFires) {
  KDComplexUnit* theArcher = MakeRound(306, 0.5f, 10.0f, 10.0f);
  KDComplexUnit* theTarget = MakeRound(307, 0.5f, 10.0f, 11.0f);
  ASSERT_TRUE(KDCanAttackFromHere(*theArcher, *theTarget));
  KDUnitClass* theTree = MakeClass(308, 1);
  theTree->mTargetValues.mCoverFlag = 1;
  // Nine trees cover the archer's tile and all its neighbours, so the cover has no gap on any
  // side. The target's tile (10, 11) is among them.
  for (int32_t x = 9; x <= 11; ++x) {
    for (int32_t y = 9; y <= 11; ++y) MakePlaced(theTree, x, y);
  }
  theArcher->mUnitClass->mUnitSetBits.Reset(451);
  // Membership of set 450 goes on the attacker's class, together with the trees around it; the
  // target's class is left alone.
  theArcher->mUnitClass->mUnitSetBits.Set(450);
  EXPECT_FALSE(KDCanAttackFromHere(*theArcher, *theTarget));
  EXPECT_FALSE(KDIsTargetInReach(*theArcher, *theTarget));
}

// Flight tests with a shot whose speed, pitch and target distance are known, so the landing point
// can be worked out by hand. SetUpShot must run first, since it creates both units and the attack
// goal that the flight test reads.
class KDBallisticTest : public KDUnitReachTest {
 protected:
  /// A catapult at (10, 10) facing +y with a projectile class of gravity
  /// 10, aiming at a target at (10, 10 + inDistance), inRise higher.
  void SetUpShot(float inSpeed, float inPitchUp, float inDistance, float inRise) {
    mShooter = MakeRound(310, 0.5f, 10.0f, 10.0f);
    KDUnitClass* theProjectile = MakeClass(311, 9);
    theProjectile->mBaseAcceleration = 10.0f;
    mShooter->mUnitClass->mProjectileClass.Set(theProjectile);
    mShooter->mClassUpgrade->mProjectileValue = inSpeed;
    // Row 1 of the matrix is the forward direction. With no x part, the cosine along y and the
    // sine along z, its length stays 1 and the missile's speed is split into a forward and an
    // upward share.
    UMMatrix& m = mShooter->mModelTransformation;
    m(1, 0) = 0.0f;
    m(1, 1) = std::cos(inPitchUp);
    m(1, 2) = std::sin(inPitchUp);
    m(3, 2) = 0.0f;  // the launch point is half a tile above the origin
    mShooter->mModelScale = 1.0f;
    mTarget = MakeRound(312, 0.5f, 10.0f, 10.0f + inDistance);
    mTarget->mModelTransformation(3, 2) = inRise;
    // The queue takes ownership of the goal. The flight test finds its target through this goal,
    // as KDCanProjectileReachTarget is given the shooter alone.
    mShooter->AddGoal(std::make_unique<ReachGoal>(kkdugtAttackUnit, mTarget), 0);
  }
  KDComplexUnit* mShooter = nullptr;
  KDComplexUnit* mTarget = nullptr;
};

TEST_F(KDBallisticTest, TooLittleUpwardSpeedNeverReachesAHigherAim) {
  // The launch 2 below the aim point: at 4 tiles a second pitched up 30
  // degrees the missile rises 0.2 at most, the discriminant is negative.
  SetUpShot(4.0f, 0.5235988f, 3.0f, 0.0f);
  KDUnit* theUsed = nullptr;
  // The aim height is read from the code rather than assumed, and the shooter is then placed
  // relative to it: 2.5 below, plus the half tile up to the launch point, leaves the launch 2
  // below the aim. The assertion on theLaunch checks that sum.
  const float theAimZ = KDGetAttackAimPoint(*mShooter, theUsed, nullptr, false).z;
  mShooter->SetPosition(GE3DPoint{10.0f, 10.0f, theAimZ - 2.5f}, false);
  GE3DPoint theLaunch;
  KDGetUnitLaunchPoint(*mShooter, theLaunch);
  ASSERT_NEAR(theLaunch.z, theAimZ - 2.0f, 1e-4f);
  mShooter->mClassUpgrade->mTargetValues.mAccuracyRadius = 0.3f;
  // The upward speed is u = 4 × sin 30° = 2, so D = 4 − 40 = −36: there is no moment at which the
  // missile is at the aim height, whatever the distance.
  EXPECT_FALSE(KDCanProjectileReachTarget(*mShooter));
  // D = u² − 2 × 10 × 2 with u = s × sin 30°: at 14 tiles a second u = 7,
  // D = 9 and t = (7 + 3) / 10 = 1, landing 14 × cos 30° ≈ 12.12 tiles
  // ahead; at 12, D = 36 − 40 < 0.
  mShooter->mClassUpgrade->mProjectileValue = 14.0f;
  // The shooter is set back from the target at y = 13 by exactly the 12.12 tiles the shot covers,
  // so the miss is near 0 and well within the accuracy radius of 0.3.
  mShooter->SetPosition(GE3DPoint{10.0f, 13.0f - 14.0f * 0.8660254f, theAimZ - 2.5f}, false);
  EXPECT_TRUE(KDCanProjectileReachTarget(*mShooter));
  mShooter->mClassUpgrade->mProjectileValue = 12.0f;
  EXPECT_FALSE(KDCanProjectileReachTarget(*mShooter));
}

TEST_F(KDBallisticTest, ALevelShotLandsWhereTheFallTimeCarriesIt) {
  // A level shot at 3 tiles a second under gravity 10 falls from the
  // launch height to the aim height in t = √(2 × drop / 10) and lands
  // 3 × t tiles ahead.
  SetUpShot(3.0f, 0.0f, 1.0f, 0.0f);
  mShooter->mClassUpgrade->mTargetValues.mAccuracyRadius = 0.2f;
  GE3DPoint theLaunch;
  KDGetUnitLaunchPoint(*mShooter, theLaunch);
  KDUnit* theUsed = nullptr;
  const float theDrop = theLaunch.z - KDGetAttackAimPoint(*mShooter, theUsed, nullptr, false).z;
  // A level shot only falls, so the launch must be above the aim; a drop of 0 or less would make
  // the root below meaningless.
  ASSERT_GT(theDrop, 0.0f);
  const float theAhead = 3.0f * std::sqrt(2.0f * theDrop / 10.0f);
  // The target is aimed at on its tile (11): the shooter steps back.
  mShooter->SetPositionXY(10.0f, 11.0f - theAhead, false);
  EXPECT_TRUE(KDCanProjectileReachTarget(*mShooter));
  // Half a tile further back, the missile lands 0.5 short of the aim point, which is more than the
  // radius of 0.2. Raising the radius to 0.6 below accepts the very same flight.
  mShooter->SetPositionXY(10.0f, 10.5f - theAhead, false);
  EXPECT_FALSE(KDCanProjectileReachTarget(*mShooter));
  // A wider tolerance takes it.
  mShooter->mClassUpgrade->mTargetValues.mAccuracyRadius = 0.6f;
  EXPECT_TRUE(KDCanProjectileReachTarget(*mShooter));
  // Without an attack goal there is no flight to test.
  mShooter->ClearGoals(0);
  EXPECT_FALSE(KDCanProjectileReachTarget(*mShooter));
}

// Exposure starts from the radius of the first unit, here 2, and shrinks with the angle between
// its facing and the other unit. At 45° it is 2 × (1 − 45/90) = 1, a straight fall with the angle;
// a cosine would give about 1.41. At 90° a tenth is left, 0.2, instead of 0.
TEST_F(KDUnitReachTest, FacingExposureIsFullHeadOnAndATenthSideOn) {
  KDComplexUnit* theA = MakeRound(313, 2.0f, 10.0f, 10.0f);
  KDComplexUnit* theB = MakeRound(314, 0.5f, 10.0f, 15.0f);
  theA->mOrientation.mYaw = 0.0f;  // faces +y, straight at B
  EXPECT_FLOAT_EQ(KDGetFacingExposure(*theA, *theB), 2.0f);
  theA->mOrientation.mYaw = kkdHalfPi;
  EXPECT_NEAR(KDGetFacingExposure(*theA, *theB), 0.2f, 1e-5f);
  theA->mOrientation.mYaw = kkdPi;  // turned away: the same narrow profile
  EXPECT_NEAR(KDGetFacingExposure(*theA, *theB), 2.0f, 1e-5f);
  theA->mOrientation.mYaw = kkdHalfPi / 2.0f;
  EXPECT_NEAR(KDGetFacingExposure(*theA, *theB), 1.0f, 1e-5f);
}

// The walker already stands on the side that is tried first, so the first search hands back its
// own tile (9, 11). The walls then fill x = 8 and 9 from y = 8 to 12, that tile included, and the
// second search has to end at x = 10 or beyond.
TEST_F(KDUnitReachTest, ClearDirectionStartsAtCodeZeroAndAvoidsBlockedSides) {
  KDUnitClass* theSite = MakeClass(315, 2);
  theSite->mFootprintSize = 1;
  KDComplexUnit* theObstacle = MakePlaced(theSite, 10, 10);
  KDComplexUnit* theWalker = MakeRound(316, 0.3f, 9.0f, 11.0f);  // on the code-0 side (-1, +1)
  GE3DPoint thePoint;
  ASSERT_TRUE(KDFindClearDirectionPlace(*theWalker, *theObstacle, 2, thePoint, false));
  EXPECT_EQ(KDRoundHalfUp(thePoint.x), 9);
  EXPECT_EQ(KDRoundHalfUp(thePoint.y), 11);
  // Walls on the whole west side: the walker is sent elsewhere.
  KDUnitClass* theWall = MakeClass(317, 2);
  theWall->mFootprintSize = 1;
  theWall->mFlags.Set(26);
  for (int32_t y = 8; y <= 12; ++y) {
    for (int32_t x = 8; x <= 9; ++x) MakePlaced(theWall, x, y);
  }
  ASSERT_TRUE(KDFindClearDirectionPlace(*theWalker, *theObstacle, 2, thePoint, false));
  EXPECT_GE(KDRoundHalfUp(thePoint.x), 10);
}

TEST_F(KDUnitReachTest, AMeleeAttackerStaysInReachOrWalksBesideItsTarget) {
  // Targets without a model are aimed at on their tile.
  KDComplexUnit* theSoldier = MakeRound(318, 0.5f, 10.0f, 9.5f);
  theSoldier->mUnitClass->mTargetValues.mMelee = 1;
  KDComplexUnit* theEnemy = MakeRound(319, 0.5f, 10.0f, 10.0f);
  // The function always fills in a point; "stay" shows as the attacker's own position. At 0.5
  // tiles the soldier is within the melee limit of 0.760, so its place comes back unchanged.
  GE3DPoint thePoint;
  KDChooseAttackPosition(*theSoldier, *theEnemy, thePoint);
  EXPECT_FLOAT_EQ(thePoint.x, 10.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 9.5f);
  theSoldier->SetPositionXY(10.0f, 4.0f, false);
  KDChooseAttackPosition(*theSoldier, *theEnemy, thePoint);
  // The free point nearest the attacker, half the two radii from the enemy
  // and off the enemy's own tile.
  EXPECT_FLOAT_EQ(thePoint.x, 10.5f);
  EXPECT_FLOAT_EQ(thePoint.y, 9.5f);
}

TEST_F(KDUnitReachTest, ARangedAttackerOutOfRangeChoosesAPointOnTheRingAtItsRange) {
  KDComplexUnit* theArcher = MakeRound(320, 0.3f, 2.0f, 10.0f);
  theArcher->mClassUpgrade->mRangeFactor = 0.0f;
  theArcher->mClassUpgrade->mRangeBonus = 4.0f;
  KDComplexUnit* theEnemy = MakeRound(321, 0.5f, 20.0f, 10.0f);
  GE3DPoint thePoint;
  KDChooseAttackPosition(*theArcher, *theEnemy, thePoint);
  // e = trunc(4 - 0.5) / 2 = 1: the ring next to the enemy's tile, on the
  // archer's side.
  EXPECT_EQ(KDRoundHalfUp(thePoint.x), 19);
  EXPECT_LE(std::abs(KDRoundHalfUp(thePoint.y) - 10), 1);
  // Now 3 tiles from the enemy with a range of 4: the archer can already fire, so it keeps its
  // place instead of closing in to the ring at x = 19.
  theArcher->SetPositionXY(17.0f, 10.0f, false);
  KDChooseAttackPosition(*theArcher, *theEnemy, thePoint);
  EXPECT_FLOAT_EQ(thePoint.x, 17.0f);
}

// Conditions are looked up by number and called with a unit and a goal. The goals here live on the
// stack and are never queued, so each condition has to take its target from the goal it is given.
TEST_F(KDUnitReachTest, WeaponRangeAndResourceConditionsAskTheGoalsTarget) {
  KDComplexUnit* theSoldier = MakeRound(322, 0.5f, 10.0f, 9.5f);
  theSoldier->mUnitClass->mTargetValues.mMelee = 1;
  KDComplexUnit* theEnemy = MakeRound(323, 0.5f, 10.0f, 10.0f);
  const KDUnitConditionFunction theIn = KDFindCommonCondition(2013);
  const KDUnitConditionFunction theOut = KDFindCommonCondition(2021);
  ASSERT_NE(theIn, nullptr);
  ASSERT_NE(theOut, nullptr);
  ReachGoal theAttack(kkdugtAttackUnit, theEnemy);
  EXPECT_TRUE(theIn(theSoldier, &theAttack));
  EXPECT_FALSE(theOut(theSoldier, &theAttack));
  // Three tiles away, past the melee limit of 0.760, the two weapon conditions swap their answers.
  // The gather check further down fails from this same place and passes again at 0.5 tiles.
  theSoldier->SetPositionXY(10.0f, 7.0f, false);
  EXPECT_FALSE(theIn(theSoldier, &theAttack));
  EXPECT_TRUE(theOut(theSoldier, &theAttack));
  ReachGoal theGather(kkdugtGather, theEnemy);
  EXPECT_FALSE(theIn(theSoldier, &theGather));  // not an attack goal
  const KDUnitConditionFunction theResource = KDFindCommonCondition(4009);
  ASSERT_NE(theResource, nullptr);
  EXPECT_FALSE(theResource(theSoldier, &theGather));
  theSoldier->SetPositionXY(10.0f, 9.5f, false);
  EXPECT_TRUE(theResource(theSoldier, &theGather));
}

// The action must keep the attack: the move goes in front of it, giving two goals in queue 0, so
// that the attack is next once the move is done. The move's point at y = 9.5 is the same standing
// place KDChooseAttackPosition gives in the melee test above.
TEST_F(KDUnitReachTest, MovingIntoRangePutsAMoveInFrontOfTheAttack) {
  KDComplexUnit* theSoldier = MakeRound(324, 0.5f, 10.0f, 4.0f);
  theSoldier->mUnitClass->mTargetValues.mMelee = 1;
  KDComplexUnit* theEnemy = MakeRound(325, 0.5f, 10.0f, 10.0f);
  theSoldier->AddGoal(std::make_unique<ReachGoal>(kkdugtAttackUnit, theEnemy), 0);
  ASSERT_TRUE(KDDispatchReachAction(*theSoldier, 2039));
  const KDUnitGoal* theFront = theSoldier->GetFrontGoal(0);
  ASSERT_NE(theFront, nullptr);
  ASSERT_EQ(theFront->mGoalType, kkdugtLocation);
  GE3DPoint thePoint;
  theFront->GetTargetPoint(thePoint);
  EXPECT_FLOAT_EQ(thePoint.y, 9.5f);
  EXPECT_EQ(theSoldier->mGoalQueues[0].GetCount(), 2u);
  // The return value tells whether the number belongs to a reach action: 2039 is handled, 2040 is
  // not.
  EXPECT_FALSE(KDDispatchReachAction(*theSoldier, 2040));
}

}  // namespace

namespace {

// Lays out enemy wall pieces by hand for the tests on wall lines and on which side of a wall a
// tile lies. All pieces share one class, because the line search asks for a player and a class id.
class KDWallLineTest : public KDUnitReachTest {
 protected:
  void SetUp() override {
    KDUnitReachTest::SetUp();
    mWall = MakeFighter(940, 2, 0, 0.0f, 2);
    mWall->mFlags.Set(26);
  }
  /// Wall pieces of the enemy on the tiles; the one at (7, 10), if any.
  KDComplexUnit* Build(const std::vector<U2DPoint>& inTiles) {
    // Stays null when no piece is placed at (7, 10), as in the diagonal case, so tests that need
    // the piece as a target assert on it first.
    KDComplexUnit* theMiddle = nullptr;
    for (const U2DPoint& t : inTiles) {
      KDComplexUnit* const thePiece = MakePlaced(mWall, t.mX, t.mY, mEnemy);
      if (t.mX == 7 && t.mY == 10) theMiddle = thePiece;
    }
    return theMiddle;
  }
  KDUnitClass* mWall = nullptr;
};

// A layout of pieces, the tiles asked about and the line expected. The comparison covers order
// too: the line runs from its lower end upwards, wherever in the run the asked tile lies.
struct WallLineCase {
  const char* mName;
  std::vector<U2DPoint> mPieces;
  std::vector<U2DPoint> mAsked;
  std::vector<U2DPoint> mLine;
};

class KDWallLines : public KDWallLineTest, public ::testing::WithParamInterface<WallLineCase> {};

TEST_P(KDWallLines, TheLineRunsAlongThePlayersPiecesOfTheClass) {
  const WallLineCase& c = GetParam();
  SCOPED_TRACE(c.mName);
  Build(c.mPieces);
  // Starts with a tile that is on no wall, so a call that merely appended would fail. This matters
  // most for "nothing asked", where the list must come back empty.
  std::vector<U2DPoint> theLine{{99, 99}};
  KDGetWallLineThrough(c.mAsked, mEnemy, mWall->mClassID, theLine);
  EXPECT_EQ(theLine, c.mLine);
}

// In the gap case (4, 10) is a piece of the same wall class but (5, 10) is empty, so the line
// begins at (6, 10). That case also asks for two tiles of one run, and each piece still appears
// once.
INSTANTIATE_TEST_SUITE_P(
    Walls, KDWallLines,
    ::testing::Values(
        WallLineCase{"a piece in the middle of a run", {{5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}}, {{7, 10}},
                     {{5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}}},
        WallLineCase{"the end piece of a run", {{7, 10}, {8, 10}, {9, 10}}, {{7, 10}}, {{7, 10}, {8, 10}, {9, 10}}},
        WallLineCase{"a diagonal run", {{4, 4}, {5, 5}, {6, 6}, {7, 7}}, {{5, 5}}, {{4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        WallLineCase{"a lone piece", {{7, 10}}, {{7, 10}}, {{7, 10}}},
        WallLineCase{"a gap ends the run", {{4, 10}, {6, 10}, {7, 10}, {8, 10}}, {{7, 10}, {8, 10}},
                     {{6, 10}, {7, 10}, {8, 10}}},
        WallLineCase{"nothing asked", {{7, 10}}, {}, {}}));

// The wall lies along y = 10 and the unit stands at y = 5.5, so tiles at y = 9 are on its side and
// those at y = 11 are across. The list is filtered in place and the remaining tiles keep their
// order.
TEST_F(KDWallLineTest, TilesAcrossALongWallFromTheUnitAreDropped) {
  KDComplexUnit* theTarget = Build({{5, 10}, {6, 10}, {7, 10}, {8, 10}, {9, 10}});
  ASSERT_NE(theTarget, nullptr);
  KDComplexUnit* theUnit = MakeRound(941, 0.3f, 7.5f, 5.5f);
  std::vector<U2DPoint> theTiles{{7, 9}, {6, 9}, {7, 11}, {8, 11}};
  KDKeepTilesOnUnitSide(*theUnit, *theTarget, theTiles);
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{7, 9}, {6, 9}}));
  // From the other side the other tiles stay.
  theUnit->SetPositionXY(7.5f, 14.5f, false);
  theTiles = {{7, 9}, {7, 11}};
  KDKeepTilesOnUnitSide(*theUnit, *theTarget, theTiles);
  EXPECT_EQ(theTiles, (std::vector<U2DPoint>{{7, 11}}));
}

// Same unit place and tiles as above, but a run of three pieces instead of five: the tile across
// the wall at (7, 11) now stays in the list. The length of the run, not the side alone, decides
// whether tiles are dropped.
TEST_F(KDWallLineTest, AShortWallKeepsEveryTile) {
  KDComplexUnit* theTarget = Build({{6, 10}, {7, 10}, {8, 10}});
  ASSERT_NE(theTarget, nullptr);
  KDComplexUnit* theUnit = MakeRound(941, 0.3f, 7.5f, 5.5f);
  std::vector<U2DPoint> theTiles{{7, 9}, {7, 11}};
  KDKeepTilesOnUnitSide(*theUnit, *theTarget, theTiles);
  EXPECT_EQ(theTiles.size(), 2u);
}

}  // namespace
