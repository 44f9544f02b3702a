// U2DFractal: the same seed gives the same samples, another seed others, and
// every sample lies in [0, 1].
#include "engine/u/U2DFractal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/es/ESVerify.h"

namespace {

// Builds fractals from a size, a roughness and a seed, reads them back through GetValue and checks
// repeatability, range, smoothness and the handling of an outside index. Samples run to the size
// inclusive, so size 64 gives 65 × 65 values. The first two tests flatten a fractal row by row
// into a vector; the others call GetValue directly.
std::vector<float> Samples(const U2DFractal& inFractal) {
  std::vector<float> theSamples;
  for (int32_t r = 0; r <= inFractal.GetSize(); ++r) {
    for (int32_t c = 0; c <= inFractal.GetSize(); ++c) theSamples.push_back(inFractal.GetValue(r, c));
  }
  return theSamples;
}

TEST(U2DFractalTest, SameSeedSameSamplesOtherSeedOthers) {
  const U2DFractal theFirst(64, 0.0f, 0.55f, 1234);
  const U2DFractal theSecond(64, 0.0f, 0.55f, 1234);
  const U2DFractal theOther(64, 0.0f, 0.55f, 1235);
  const std::vector<float> theSamples = Samples(theFirst);
  EXPECT_EQ(theSamples, Samples(theSecond));
  EXPECT_NE(theSamples, Samples(theOther));
}

TEST(U2DFractalTest, SamplesSpanZeroToOne) {
  // Sizes that are not powers of two are built on the next one up.
  for (const int32_t theSize : {1, 48, 64, 106}) {
    const U2DFractal theFractal(theSize, 0.0f, 0.5f, 7);
    float theLow = 1.0f;
    float theHigh = 0.0f;
    for (const float theValue : Samples(theFractal)) {
      ASSERT_GE(theValue, 0.0f);
      ASSERT_LE(theValue, 1.0f);
      theLow = std::min(theLow, theValue);
      theHigh = std::max(theHigh, theValue);
    }
    // Size 1 has just four samples, too few to count on values near both ends, so it gets the
    // range check alone.
    if (theSize > 1) {
      EXPECT_LT(theLow, 0.05f) << theSize;
      EXPECT_GT(theHigh, 0.95f) << theSize;
    }
  }
}

TEST(U2DFractalTest, RoughnessControlsNeighbourDifferences) {
  // Mean absolute difference of horizontal neighbours: smoother with less roughness.
  const auto theMeanStep = [](float inRoughness) {
    const U2DFractal theFractal(128, 0.0f, inRoughness, 99);
    double theTotal = 0.0;
    for (int32_t r = 0; r <= 128; ++r) {
      // The last column has no right neighbour, so each of the 129 rows gives 128 differences, the
      // divisor below.
      for (int32_t c = 0; c < 128; ++c) theTotal += std::abs(theFractal.GetValue(r, c + 1) - theFractal.GetValue(r, c));
    }
    return theTotal / (129.0 * 128.0);
  };
  EXPECT_LT(theMeanStep(0.3f), theMeanStep(0.9f));
}

TEST(U2DFractalTest, OutsideSampleIsReportedAndClamped) {
  const U2DFractal theFractal(16, 0.0f, 0.5f, 3);
  const uint32_t theFailures = ESGetVerifyFailureCount();
  // Row -1 clamps to 0 and column 20 to 16. Both are outside, yet the call reports one failure,
  // not two.
  EXPECT_EQ(theFractal.GetValue(-1, 20), theFractal.GetValue(0, 16));
  EXPECT_EQ(ESGetVerifyFailureCount(), theFailures + 1);
}

}  // namespace
