// The performance counter on the monotonic clock.
#include "engine/win/WINPerformanceCounter.h"

#include <time.h>

// Folds seconds and nanoseconds into one nanosecond count: 2 s and 5 ns give 2000000005. A failed
// clock read leaves outCount untouched.
bool WINQueryPerformanceCounter(int64_t& outCount) {
  timespec theNow{};
  if (::clock_gettime(CLOCK_MONOTONIC, &theNow) != 0) return false;
  outCount = static_cast<int64_t>(theNow.tv_sec) * 1000000000 + theNow.tv_nsec;
  return true;
}

bool WINQueryPerformanceFrequency(int64_t& outFrequency) {
  outFrequency = 1000000000;
  return true;
}
