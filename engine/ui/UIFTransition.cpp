// Form transitions: the share of the duration run.
#include "engine/ui/UIFTransition.h"

#include <algorithm>

// StartTransition stamps the clock and CopyData derives the share run from it: 250 of 1000 ms
// gives 0.25.
int UIFTransition::CopyData(uint32_t inNow) {
  if (!mStarted) return 0;
  // Unsigned subtraction, so the elapsed time stays right across a clock wrap.
  const uint32_t theRun = inNow - mStartTime;
  mPercentComplete = mDuration == 0 ? 1.0f : std::min(1.0f, static_cast<float>(theRun) / static_cast<float>(mDuration));
  return 0;
}

void UIFTransition::StartTransition(uint32_t inNow) {
  mStarted = true;
  mStartTime = inNow;
  mPercentComplete = 0.0f;
}
