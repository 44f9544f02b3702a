// The high-resolution counter: monotonic ticks and their frequency (the
// graphics auto-detection times a loop with it).
#pragma once

#include <cstdint>

/// Ticks of a monotonic clock that never goes back; true on success.
bool WINQueryPerformanceCounter(int64_t& outCount);
/// Ticks per second of that counter (1 000 000 000: nanoseconds); true.
bool WINQueryPerformanceFrequency(int64_t& outFrequency);
