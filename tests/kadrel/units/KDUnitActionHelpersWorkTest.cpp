// The work helpers: build points of one step, the rates and drains of
// gathering, shortage event kinds and the spread of a group over a route.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitActionHelpers.h"

namespace {

struct BuildCase {
  const char* mName;
  int32_t mBuilders;
  bool mComplete;
  float mBuildTime;
  int32_t mHitPoints;
  bool mPreview;
  int32_t mExpected;
};

// Construction: 1200 hit points, count 1, 10 s, work rate 3: one builder
// adds ceil(3 x 120) = 360. Repair: 12 % of 1000 = 120 for one repairer.
class KDBuildPointsTest : public testing::TestWithParam<BuildCase> {};

TEST_P(KDBuildPointsTest, Amount) {
  const BuildCase& c = GetParam();
  KDBuildPointInputs theInputs;
  theInputs.mMaxHitPoints = c.mComplete ? 1000 : 1200;
  theInputs.mHitPoints = c.mHitPoints;
  theInputs.mBuilders = c.mBuilders;
  theInputs.mComplete = c.mComplete;
  theInputs.mBuildTime = c.mBuildTime;
  theInputs.mPreview = c.mPreview;
  theInputs.mWorkRate = 3;
  theInputs.mRepairPercent = 12;
  EXPECT_EQ(KDComputeBuildPointsFrom(theInputs), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDBuildPointsTest,
    testing::Values(BuildCase{"OneBuilder", 1, false, 10.0f, 100, false, 360},
                    // Two builders each add two thirds of one builder's amount.
                    BuildCase{"TwoBuilders", 2, false, 10.0f, 100, false, 240},
                    BuildCase{"OneRepairer", 1, true, 0.0f, 500, false, 120},
                    // Two repairers each add three quarters.
                    BuildCase{"TwoRepairers", 2, true, 0.0f, 500, false, 90},
                    // A building that takes no time is finished in one step.
                    BuildCase{"NoBuildTime", 1, false, 0.0f, 100, false, 1100},
                    // A worker not yet counted works as one builder.
                    BuildCase{"NoBuildersYet", 0, false, 10.0f, 100, false, 360},
                    BuildCase{"NoBuildersPreview", 0, false, 10.0f, 100, true, 360},
                    // Never more than what is missing.
                    BuildCase{"NearlyFull", 1, false, 10.0f, 1190, false, 10},
                    BuildCase{"Full", 1, false, 10.0f, 1200, false, 0}),
    [](const testing::TestParamInfo<BuildCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDBuildPoints, AtLeastOnePointWhileSomethingIsMissing) {
  KDBuildPointInputs theInputs;
  theInputs.mMaxHitPoints = 1000;
  theInputs.mHitPoints = 10;
  theInputs.mBuilders = 1;
  theInputs.mBuildTime = 1000.0f;
  theInputs.mWorkRate = 0;
  EXPECT_EQ(KDComputeBuildPointsFrom(theInputs), 1);
  theInputs.mInstant = true;
  EXPECT_EQ(KDComputeBuildPointsFrom(theInputs), 990);
}

TEST(KDGatherRate, RoundsTheScaledGatherValue) {
  EXPECT_EQ(KDComputeGatherRate(3.0f, 1.5f), 5);
  EXPECT_EQ(KDComputeGatherRate(-3.0f, 1.5f), 5);
  EXPECT_EQ(KDComputeGatherRate(3.0f, 1.0f), 3);
}

TEST(KDCrowdDrain, GrowsWithTheCrowdFromOneToFour) {
  struct Case {
    uint32_t mGatherers;
    uint32_t mExpected;
  };
  // Base 6, each step 2 (2.4 rounds to 2).
  const Case theCases[] = {{3, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 2}, {10, 2}, {11, 3}, {12, 3}, {13, 4}, {40, 4}};
  for (const Case& c : theCases) {
    SCOPED_TRACE(c.mGatherers);
    EXPECT_EQ(KDComputeCrowdDrain(c.mGatherers, 6, 2.0f, 2.4f, 2.0f), c.mExpected);
  }
}

TEST(KDShortageEvents, CodesSelectTheEventKind) {
  const std::pair<int32_t, int32_t> theCases[] = {{2, 9}, {3, 13}, {4, 12}, {5, 10}, {8, 14}, {0, 8}, {6, 8}, {-1, 8}};
  for (const auto& [theCode, theKind] : theCases) EXPECT_EQ(KDShortageEventKind(theCode), theKind) << theCode;
}

struct SpreadCase {
  int32_t mPoints;
  int32_t mMembers;
  bool mCoversAll;
};

class KDRouteSpreadTest : public testing::TestWithParam<SpreadCase> {};

TEST_P(KDRouteSpreadTest, EndsWithEveryMemberOnTheRoute) {
  const SpreadCase& c = GetParam();
  const std::vector<int32_t> thePositions = KDSpreadRoutePoints(c.mPoints, c.mMembers);
  ASSERT_EQ(thePositions.size(), static_cast<size_t>(c.mMembers));
  for (int32_t p : thePositions) {
    if (c.mPoints == 0) {
      EXPECT_EQ(p, -1);
      continue;
    }
    EXPECT_GE(p, 0);
    EXPECT_LT(p, c.mPoints);
  }
  if (c.mMembers > 1 && c.mPoints > 1 && c.mMembers < c.mPoints) {
    EXPECT_EQ(thePositions.front(), 0);
    EXPECT_EQ(thePositions.back(), c.mPoints - 1);
  }
  const std::set<int32_t> theTaken(thePositions.begin(), thePositions.end());
  if (c.mCoversAll) EXPECT_EQ(theTaken.size(), static_cast<size_t>(c.mPoints));
}

INSTANTIATE_TEST_SUITE_P(Counts, KDRouteSpreadTest,
                         testing::Values(SpreadCase{10, 3, false},  // more points than members
                                         SpreadCase{7, 1, false},   // one member
                                         SpreadCase{1, 4, true},    // one point
                                         SpreadCase{2, 5, true}, SpreadCase{3, 3, true}, SpreadCase{4, 6, true},
                                         SpreadCase{0, 3, false}));  // no route

}  // namespace
