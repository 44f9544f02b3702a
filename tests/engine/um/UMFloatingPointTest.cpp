// Float-to-integer conversions of values that may come from files: defined
// for NaN, infinities and values past the integer range.
#include "engine/um/UMFloatingPoint.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One input and the exact results that truncation and rounding must give for it.
struct ConversionRow {
  float mValue;
  int32_t mTruncated;
  int32_t mRounded;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

class UMFloatToInteger : public ::testing::TestWithParam<ConversionRow> {};

TEST_P(UMFloatToInteger, IsDefinedForEveryFloat) {
  // Both conversions run on the same row. The input is streamed into the message because the two
  // integers alone would not tell which row failed.
  const ConversionRow& theRow = GetParam();
  EXPECT_EQ(UMTruncateToInt32(theRow.mValue), theRow.mTruncated) << theRow.mValue;
  EXPECT_EQ(UMRoundToInt32(theRow.mValue), theRow.mRounded) << theRow.mValue;
}

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. Past the range the result
// saturates: 2^31 gives INT32_MAX, while -2^31 still fits and is INT32_MIN itself. NaN gives 0
// whatever its sign.
INSTANTIATE_TEST_SUITE_P(
    Table, UMFloatToInteger,
    ::testing::Values(ConversionRow{0.0f, 0, 0}, ConversionRow{2.5f, 2, 3}, ConversionRow{-2.5f, -2, -3},
                      ConversionRow{2147483520.0f, 2147483520, 2147483520},  // the largest float below 2^31
                      ConversionRow{2147483648.0f, INT32_MAX, INT32_MAX},
                      ConversionRow{-2147483648.0f, INT32_MIN, INT32_MIN}, ConversionRow{1e30f, INT32_MAX, INT32_MAX},
                      ConversionRow{-1e30f, INT32_MIN, INT32_MIN}, ConversionRow{kInfinity, INT32_MAX, INT32_MAX},
                      ConversionRow{-kInfinity, INT32_MIN, INT32_MIN}, ConversionRow{kNaN, 0, 0},
                      ConversionRow{-kNaN, 0, 0}));

}  // namespace
