// Launch angles, launch speeds, submerged depth steps and mobile combat
// kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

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

}  // namespace
