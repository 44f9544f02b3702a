// Points along a line at fixed steps, as a brush stroke follows the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/ge/GETypes.h"

namespace {

// Each case gives a line, a step and the points expected from InterpolateTo, which are compared by
// count and then by coordinate. The end point closes the list even when the last step is short.
// Equal ends, a zero step or a NaN coordinate must give the start alone.
struct GEInterpolateCase {
  const char* mName;
  GE2DPoint mStart, mEnd;
  float mStep;
  std::vector<GE2DPoint> mPoints;
};

class GEInterpolateTest : public ::testing::TestWithParam<GEInterpolateCase> {};

TEST_P(GEInterpolateTest, StepsFromStartToEnd) {
  const GEInterpolateCase& theCase = GetParam();
  const std::vector<GE2DPoint> thePoints = theCase.mStart.InterpolateTo(theCase.mEnd, theCase.mStep);
  // Fatal, because the loop indexes mPoints by the result's size and a longer result would read
  // past its end.
  ASSERT_EQ(thePoints.size(), theCase.mPoints.size());
  for (size_t i = 0; i < thePoints.size(); ++i) {
    EXPECT_NEAR(thePoints[i].x, theCase.mPoints[i].x, 1e-5f) << i;
    EXPECT_NEAR(thePoints[i].y, theCase.mPoints[i].y, 1e-5f) << i;
  }
}

// In Diagonal the line is 5 long, so a step of 2.5 lands once midway.
INSTANTIATE_TEST_SUITE_P(
    Lines, GEInterpolateTest,
    ::testing::Values(
        GEInterpolateCase{"Horizontal", {0, 0}, {3, 0}, 1.0f, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        GEInterpolateCase{"ShortLastStep", {0, 0}, {0, -2.5f}, 1.0f, {{0, 0}, {0, -1}, {0, -2}, {0, -2.5f}}},
        GEInterpolateCase{"Diagonal", {1, 1}, {4, 5}, 2.5f, {{1, 1}, {2.5f, 3}, {4, 5}}},
        GEInterpolateCase{"SamePoint", {2, 2}, {2, 2}, 1.0f, {{2, 2}}},
        GEInterpolateCase{"ZeroStep", {0, 0}, {5, 0}, 0.0f, {{0, 0}}},
        GEInterpolateCase{"NotANumber", {0, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, 1.0f, {{0, 0}}}),
    [](const ::testing::TestParamInfo<GEInterpolateCase>& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
