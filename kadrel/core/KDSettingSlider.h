// A three-step setting (a difficulty: easy, normal, hard) shown on a slider
// of ten steps: the slider value each step stands at, and the step a slider
// value falls in. The lobby, the scenario editor, the scenario information
// screen, the scenario effects and the computer player all read it so.
#pragma once

#include <cstdint>

/// 0, 1, 2 → 3, 6, 9; any other index → 1.
constexpr int32_t KDSettingIndexToSliderValue(int32_t inIndex) {
  switch (inIndex) {
    case 0: return 3;
    case 1: return 6;
    case 2: return 9;
    default: return 1;
  }
}

/// Up to 4 → 0, 5 to 7 → 1, 8 and above → 2.
constexpr int32_t KDSliderValueToSettingIndex(int32_t inValue) { return inValue <= 4 ? 0 : inValue <= 7 ? 1 : 2; }
