// The three-step setting on its ten-step slider, both ways.
#include <gtest/gtest.h>

#include "kadrel/core/KDSettingSlider.h"

TEST(KDSettingSlider, EachStepStandsOnItsSliderValueAndComesBack) {
  struct Case {
    int32_t mIndex, mSlider;
  };
  for (const Case c : {Case{0, 3}, Case{1, 6}, Case{2, 9}, Case{3, 1}, Case{-1, 1}}) {
    EXPECT_EQ(KDSettingIndexToSliderValue(c.mIndex), c.mSlider) << c.mIndex;
  }
  for (int32_t i = 0; i <= 2; ++i) EXPECT_EQ(KDSliderValueToSettingIndex(KDSettingIndexToSliderValue(i)), i);
  // An index with no step stands at 1, which reads back as the first step.
  EXPECT_EQ(KDSliderValueToSettingIndex(KDSettingIndexToSliderValue(7)), 0);
}

TEST(KDSettingSlider, EverySliderValueFallsInTheStepOfItsBand) {
  const int32_t kExpected[] = {0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
  for (int32_t v = 0; v <= 10; ++v) EXPECT_EQ(KDSliderValueToSettingIndex(v), kExpected[v]) << v;
  EXPECT_EQ(KDSliderValueToSettingIndex(100), 2);
}
