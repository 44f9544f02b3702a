// Launch angles, launch speeds, submerged depth steps and mobile combat
// kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ge/GETerrainMesh.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/map/RTSTile.h"

namespace {

constexpr float kDegree = kumPi / 180.0f;

struct LaunchCase {
  float mDistance, mHeight, mGravity, mSpeed;
  bool mHighArc;
  bool mSolved;
  float mDegrees;
};
class KDLaunchAngle : public ::testing::TestWithParam<LaunchCase> {};

TEST_P(KDLaunchAngle, LowerOrHigherSolutionOrFortyFiveDegrees) {
  const LaunchCase& theCase = GetParam();
  float theAngle = -1.0f;
  EXPECT_EQ(KDSolveLaunchAngle(theCase.mDistance, theCase.mHeight, theCase.mGravity, theCase.mSpeed, theCase.mHighArc,
                               theAngle),
            theCase.mSolved);
  EXPECT_NEAR(theAngle, theCase.mDegrees * kDegree, 0.01f * kDegree);
}
INSTANTIATE_TEST_SUITE_P(
    Shots, KDLaunchAngle,
    ::testing::Values(
        // sin(2a) = g d / v^2 = 0.25 on level ground.
        LaunchCase{10.0f, 0.0f, 10.0f, 20.0f, false, true, 7.2388f},
        LaunchCase{10.0f, 0.0f, 10.0f, 20.0f, true, true, 82.7612f},
        // The longest shot of that speed: one solution at 45 degrees.
        LaunchCase{10.0f, 0.0f, 10.0f, 10.0f, false, true, 45.0f},
        // Out of reach, or no speed: pi/4 and no solution.
        LaunchCase{10.0f, 0.0f, 10.0f, 5.0f, false, false, 45.0f},
        LaunchCase{10.0f, 40.0f, 10.0f, 20.0f, true, false, 45.0f},
        LaunchCase{10.0f, 0.0f, 10.0f, 0.0f, false, false, 45.0f},
        LaunchCase{10.0f, 0.0f, 0.0f, 20.0f, false, false, 45.0f}));

TEST(KDLaunchSpeed, TheSpeedForARangeReachesItAtFortyFiveDegrees) {
  const float theSpeed = KDLaunchSpeedForRange(9.0f, 16.0f);
  EXPECT_NEAR(theSpeed, 12.0f, 1e-4f);
  float theAngle = 0.0f;
  // A little faster: the two solutions lie just either side of 45 degrees.
  EXPECT_TRUE(KDSolveLaunchAngle(16.0f, 0.0f, 9.0f, theSpeed * 1.0001f, false, theAngle));
  EXPECT_LT(theAngle, kumPi / 4.0f);
  EXPECT_GT(theAngle, kumPi / 4.0f - 0.05f);
  EXPECT_TRUE(KDSolveLaunchAngle(16.0f, 0.0f, 9.0f, theSpeed * 1.0001f, true, theAngle));
  EXPECT_GT(theAngle, kumPi / 4.0f);
  EXPECT_LT(theAngle, kumPi / 4.0f + 0.05f);
}

struct DepthCase {
  float mHeight, mHullGround, mDivingDepth, mSurfacing, mExpected;
};
class KDSubmergedDepth : public ::testing::TestWithParam<DepthCase> {};
TEST_P(KDSubmergedDepth, HeightMovesAtMostOneStepTowardTheWantedDepth) {
  const DepthCase& theCase = GetParam();
  EXPECT_FLOAT_EQ(KDStepSubmergedDepth(theCase.mHeight, theCase.mHullGround, theCase.mDivingDepth, theCase.mSurfacing),
                  theCase.mExpected);
}
INSTANTIATE_TEST_SUITE_P(Steps, KDSubmergedDepth,
                         ::testing::Values(DepthCase{0.0f, -10.0f, 2.0f, 0.0f, -0.005f},    // diving
                                           DepthCase{-2.0f, -10.0f, 2.0f, 1.0f, -1.995f},   // surfacing
                                           DepthCase{-1.998f, -10.0f, 2.0f, 0.0f, -2.0f},   // the last bit
                                           DepthCase{-2.0f, -10.0f, 2.0f, 0.0f, -2.0f},     // there
                                           DepthCase{-1.0f, -1.0f, 2.0f, 0.0f, -0.995f}));  // shallow ground

// The hull reads the ground half a hull ahead and behind: spacing 1 puts
// those points one tile along the facing (+y at yaw 0).
class KDHullGroundTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(12);
    mBoat = MakeClass(330, 5);
    mBoat->mExtent[0] = 1.0f;
    mBoat->mCruiseAltitude = 2.0f;
  }
  /// Ground at inLow everywhere, inHigh on the vertex rows from inFromRow up.
  void SetGround(float inLow, float inHigh, int32_t inFromRow) {
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x <= 12; ++x) {
      for (int32_t y = 0; y <= 12; ++y) {
        if (mMap->GetVertexExists(x, y)) theMesh.SetZ(x, y, y >= inFromRow ? inHigh : inLow);
      }
    }
  }
  KDUnitClass* mBoat = nullptr;
};

TEST_F(KDHullGroundTest, TheHighestGroundUnderTheHullCountsAndPointsOffTheMapDoNot) {
  SetGround(-3.0f, -3.0f, 0);
  KDComplexUnit* theBoat = MakeUnit(mBoat, 5.0f, 5.0f);
  EXPECT_FLOAT_EQ(KDGetHullGroundHeight(*theBoat), -3.0f);
  // A shoal under the bow, none under the stern or the middle.
  SetGround(-3.0f, -1.0f, 6);
  EXPECT_FLOAT_EQ(KDGetHullGroundHeight(*theBoat), -1.0f);
  // Two tiles short of the shoal the hull is over deep water.
  theBoat->SetPosition(GE3DPoint{5.0f, 3.0f, 0.0f}, true);
  EXPECT_FLOAT_EQ(KDGetHullGroundHeight(*theBoat), -3.0f);
  // At the top edge the bow's point is off the map: only the middle and the
  // stern count, both deep.
  SetGround(-3.0f, -3.0f, 0);
  theBoat->SetPosition(GE3DPoint{5.0f, 10.6f, 0.0f}, true);
  EXPECT_FLOAT_EQ(KDGetHullGroundHeight(*theBoat), -3.0f);
}

TEST_F(KDHullGroundTest, ADivingBoatStepsDownButKeepsClearOfTheGroundUnderItsHull) {
  SetGround(-10.0f, -10.0f, 0);
  KDComplexUnit* theBoat = MakeUnit(mBoat, 5.0f, 5.0f);
  GE3DPoint thePoint{5.0f, 5.0f, 0.0f};
  KDAdjustSubmergedDepth(*theBoat, thePoint);
  EXPECT_FLOAT_EQ(thePoint.z, -kkdSubmergedDepthStep);
  // Ground rising ahead of the bow to -1.0: the boat at -1.0 climbs toward -0.8.
  SetGround(-10.0f, -1.0f, 6);
  thePoint.z = -1.0f;
  KDAdjustSubmergedDepth(*theBoat, thePoint);
  EXPECT_FLOAT_EQ(thePoint.z, -1.0f + kkdSubmergedDepthStep);
}

struct AttackFlagCase {
  std::vector<uint32_t> mTargetFlags, mAttackerFlags;
  bool mAllowed;
};
class KDAttackByFlags : public KDUnitMapFixture, public ::testing::WithParamInterface<AttackFlagCase> {};
TEST_P(KDAttackByFlags, PairsOfTargetAndAttackerFlags) {
  KDUnitClass* theAttacker = MakeClass(331, 5);
  KDUnitClass* theTarget = MakeClass(332, 5);
  for (const uint32_t theBit : GetParam().mTargetFlags) theTarget->mFlags.Set(theBit);
  for (const uint32_t theBit : GetParam().mAttackerFlags) theAttacker->mFlags.Set(theBit);
  EXPECT_EQ(KDCanAttackClassByFlags(*theAttacker, *theTarget), GetParam().mAllowed);
}
INSTANTIATE_TEST_SUITE_P(
    Pairs, KDAttackByFlags,
    ::testing::Values(AttackFlagCase{{8}, {11}, true}, AttackFlagCase{{9}, {12}, true}, AttackFlagCase{{10}, {13}, true},
                      AttackFlagCase{{15}, {14}, true}, AttackFlagCase{{19}, {20}, true},
                      // Flag 42 spares two of the pairs, not the others.
                      AttackFlagCase{{9, 42}, {12}, false}, AttackFlagCase{{15, 42}, {14}, false},
                      AttackFlagCase{{8, 42}, {11}, true}, AttackFlagCase{{9, 42, 10}, {12, 13}, true},
                      // Crossed or missing halves.
                      AttackFlagCase{{8}, {12}, false}, AttackFlagCase{{11}, {8}, false}, AttackFlagCase{{}, {11, 12}, false}));

// A moving target is met where its motion crosses the attacker's reach.
class KDMovingTargetAim : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(40);
    mShot = MakeClass(333, 11);
    mShot->mBaseAcceleration = 1.0f;
    mArcher = MakeClass(334, 5);
    mArcher->mBaseRange = 16.0f;
    mArcher->mProjectileClass.Set(mShot);
    mRunner = MakeClass(335, 5);
  }
  void TearDown() override {
    mArcher->mProjectileClass.Reset();
    KDUnitMapFixture::TearDown();
  }
  KDUnitClass* mShot = nullptr;
  KDUnitClass* mArcher = nullptr;
  KDUnitClass* mRunner = nullptr;
};

TEST_F(KDMovingTargetAim, TheShotMeetsTheRunnerWhereItWillBe) {
  KDComplexUnit* theArcher = MakeUnit(mArcher, 20.0f, 5.0f);
  mOwner->GetClassUpgrade(mArcher->mClassID)->mRangeBonus = 16.0f;
  KDComplexUnit* theRunner = MakeUnit(mRunner, 10.0f, 5.0f);
  theRunner->mVelocity = 1.0f;  // northward, along +y at yaw 0
  ASSERT_GT(theArcher->GetAttackRange(), 0.0f);
  const float theShotSpeed = 0.75f * KDLaunchSpeedForRange(1.0f, theArcher->GetAttackRange());
  GE3DPoint theAim;
  KDGetAttackApproachPointMoving(*theArcher, *theRunner, theAim, true);
  // Ahead of the runner on its line, reached by both at the same time.
  EXPECT_FLOAT_EQ(theAim.x, 10.0f);
  ASSERT_GT(theAim.y, 5.0f);
  const float theRunnerTime = (theAim.y - 5.0f) / 1.0f;
  const float theShotTime = std::hypot(theAim.x - 20.0f, theAim.y - 5.0f) / theShotSpeed;
  EXPECT_NEAR(theRunnerTime, theShotTime, 1e-3f);
}

TEST_F(KDMovingTargetAim, NoMeetingOrAMeetingOffTheMapAimsAtTheTargetItself) {
  KDComplexUnit* theArcher = MakeUnit(mArcher, 20.0f, 5.0f);
  KDComplexUnit* theRunner = MakeUnit(mRunner, 10.0f, 5.0f);
  // Faster than any shot, running away: never met.
  theRunner->mVelocity = 100.0f;
  theRunner->SetOrientation(KDOrientation{kumPi / 2.0f, 0.0f, 0.0f}, true);
  GE3DPoint theAim;
  KDGetAttackApproachPointMoving(*theArcher, *theRunner, theAim, true);
  EXPECT_FLOAT_EQ(theAim.x, 10.0f);
  EXPECT_FLOAT_EQ(theAim.y, 5.0f);
  // Met, but beyond the north edge.
  theRunner->SetOrientation(KDOrientation{}, true);
  theRunner->SetPosition(GE3DPoint{10.0f, 38.0f, 0.0f}, true);
  theRunner->mVelocity = 2.0f;
  KDGetAttackApproachPointMoving(*theArcher, *theRunner, theAim, true);
  EXPECT_FLOAT_EQ(theAim.x, 10.0f);
  EXPECT_FLOAT_EQ(theAim.y, 38.0f);
}

TEST_F(KDMovingTargetAim, AnAircraftInFlightIsLedByItsLengthAndSpeed) {
  mRunner->mMovementDomain = kkdmdAir;
  mRunner->mExtent[3] = 1.5f;
  KDComplexUnit* theArcher = MakeUnit(mArcher, 20.0f, 5.0f);
  KDComplexUnit* thePlane = MakeUnit(mRunner, 10.0f, 5.0f);
  thePlane->mVelocity = 2.0f;
  thePlane->mPhysicsAction = 1;
  GE3DPoint theAim;
  KDGetAttackApproachPointMoving(*theArcher, *thePlane, theAim, false);
  EXPECT_NEAR(theAim.x, 10.0f, 1e-5f);
  EXPECT_NEAR(theAim.y, 8.5f, 1e-5f);
}

class KDMobileCombatKind : public KDUnitMapFixture, public ::testing::WithParamInterface<std::pair<int32_t, bool>> {};
TEST_P(KDMobileCombatKind, KindsThatFightOnTheMove) {
  MakeMap(8);
  KDComplexUnit* theUnit = MakeUnit(MakeClass(320, 5), 3.0f, 3.0f);
  theUnit->mUnitClass->mKind = GetParam().first;
  EXPECT_EQ(KDIsMobileCombatKind(*theUnit), GetParam().second);
  theUnit->mHitPoints = 0;
  EXPECT_FALSE(KDIsMobileCombatKind(*theUnit));
}
INSTANTIATE_TEST_SUITE_P(Kinds, KDMobileCombatKind,
                         ::testing::Values(std::pair{0, false}, std::pair{1, true}, std::pair{2, false},
                                           std::pair{3, false}, std::pair{4, true}, std::pair{8, true},
                                           std::pair{9, false}, std::pair{12, false}, std::pair{13, true},
                                           std::pair{18, true}, std::pair{19, false}, std::pair{20, false},
                                           std::pair{21, true}, std::pair{23, true}, std::pair{24, false},
                                           std::pair{25, false}, std::pair{26, true}, std::pair{28, true},
                                           std::pair{29, false}, std::pair{30, false}, std::pair{31, true},
                                           std::pair{40, true}));

}  // namespace

namespace {

class KDSmoothPathTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
    mWalker = MakeClass(320, 5);
    mWalker->mTerrainPassable.fill(0);
    mWalker->mTerrainPassable[0] = 1;
    mUnit = MakeUnit(mWalker, 2.0f, 5.0f);
  }
  /// The indexes of the waypoints kept from a straight path along y = 5
  /// from x = 2 to 14.
  std::vector<int32_t> KeptIndexes() {
    std::vector<GE3DPoint> thePath, theThin;
    for (int32_t x = 2; x <= 14; ++x) thePath.push_back({static_cast<float>(x), 5.0f, 0.0f});
    KDSmoothPath(*mUnit, thePath, theThin);
    std::vector<int32_t> theIndexes;
    for (const GE3DPoint& thePoint : theThin) theIndexes.push_back(static_cast<int32_t>(thePoint.x) - 2);
    return theIndexes;
  }
  KDUnitClass* mWalker = nullptr;
  KDComplexUnit* mUnit = nullptr;
};

TEST_F(KDSmoothPathTest, OpenGroundKeepsTheFirstFourThenEveryFourthAndTheLast) {
  EXPECT_EQ(KeptIndexes(), (std::vector<int32_t>{0, 1, 2, 3, 7, 11, 12}));
}

TEST_F(KDSmoothPathTest, WaterAcrossTheLineKeepsTheWaypointBeforeIt) {
  for (int32_t y = 4; y <= 6; ++y) mMap->GetTile(10, y)->SetTerrainType(kRTSTerrainWater, 10, y, *mMap);
  // The waypoint after a kept one on the same row is dropped untested; the
  // next one needs a walkable line from the kept waypoint.
  EXPECT_EQ(KeptIndexes(), (std::vector<int32_t>{0, 1, 2, 3, 7, 9, 12}));
}

TEST_F(KDSmoothPathTest, WaypointsNearRegisteredUnitsStay) {
  MakePlaced(mWalker, 20, 20);  // far away: nothing changes
  EXPECT_EQ(KeptIndexes(), (std::vector<int32_t>{0, 1, 2, 3, 7, 11, 12}));
  MakePlaced(mWalker, 11, 5);
  const std::vector<int32_t> theKept = KeptIndexes();
  EXPECT_NE(std::find(theKept.begin(), theKept.end(), 9), theKept.end());
  EXPECT_EQ(theKept.back(), 12);
}

TEST_F(KDHullGroundTest, TheScaledTransformationGrowsTheAxesAndKeepsThePosition) {
  KDComplexUnit* theUnit = MakePlaced(mBoat, 5, 6);
  theUnit->mModelScale = 2.5f;
  // A quarter turn: x along y, y along -x.
  theUnit->mModelTransformation(0, 0) = 0.0f;
  theUnit->mModelTransformation(0, 1) = 1.0f;
  theUnit->mModelTransformation(1, 0) = -1.0f;
  theUnit->mModelTransformation(1, 1) = 0.0f;
  UMMatrix theScaled;
  KDGetScaledTransformation(*theUnit, theScaled);
  EXPECT_FLOAT_EQ(theScaled(0, 1), 2.5f);
  EXPECT_FLOAT_EQ(theScaled(1, 0), -2.5f);
  EXPECT_FLOAT_EQ(theScaled(2, 2), 2.5f);
  EXPECT_FLOAT_EQ(theScaled(3, 0), 5.0f);
  EXPECT_FLOAT_EQ(theScaled(3, 1), 6.0f);
  EXPECT_FLOAT_EQ(theScaled(3, 3), 1.0f);
  // Without a loaded model there is no box to add.
  std::vector<GE3DPoint> theCorners{GE3DPoint{}};
  KDGetModelBoxCorners(*theUnit, theCorners);
  EXPECT_EQ(theCorners.size(), 1u);
}

}  // namespace
