// The engine's clocks: a 32-bit millisecond count for pacing and time stamps,
// a microsecond count for measuring, and the local date and time.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

/// Local date and time. The month counts from 0, as the platform's does.
struct TMTimeOfDay {
  int32_t mYear = 0;         ///< e.g. 2024
  int32_t mMonth = 0;        ///< 0 (January) to 11
  int32_t mDay = 0;          ///< 1 to 31
  int32_t mDayOfWeek = 0;    ///< 0 (Sunday) to 6
  int32_t mHour = 0;         ///< 0 to 23
  int32_t mMinute = 0;
  int32_t mSecond = 0;
  int32_t mMilliseconds = 0;
};

/// Puts the real clock behind the time functions.
ESResult TMInitialize();

/// Milliseconds on a clock that never goes back, wrapping at 2^32 (about
/// 49.7 days): compare two readings by their unsigned difference.
uint32_t TMGetTime();
/// Microseconds on the same clock, 64-bit (does not wrap).
uint64_t TMGetMicroTime();
/// The local date and time now.
ESResult TMGetTimeOfDay(TMTimeOfDay& outTimeOfDay);
