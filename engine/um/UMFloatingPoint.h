// Floating-point precision and rounding settings of the calling thread. Every
// thread of the game re-forces them on each loop turn so that all peers of a
// lock-step game compute the same float results.
#pragma once

#include <cstdint>

#include "engine/es/ESResult.h"

// Precision codes, the values of the platform's precision control word.
inline constexpr uint32_t kumPrecision64 = 0x00000;  ///< 64-bit mantissa
inline constexpr uint32_t kumPrecision53 = 0x10000;  ///< 53-bit mantissa (the game's usual setting)
inline constexpr uint32_t kumPrecision24 = 0x20000;  ///< 24-bit mantissa (the graphics thread)

// Rounding codes, the values of the platform's rounding control word.
inline constexpr uint32_t kumRoundToNearest = 0x000;
inline constexpr uint32_t kumRoundDown = 0x100;       ///< toward minus infinity
inline constexpr uint32_t kumRoundUp = 0x200;         ///< toward plus infinity
inline constexpr uint32_t kumRoundTowardZero = 0x300;

/// The settings a thread carries; new engine threads start with their
/// creator's.
struct UMFloatingPointSettings {
  uint32_t mPrecision = kumPrecision53;
  uint32_t mRoundingMode = kumRoundToNearest;
};

/// Sets the precision code of the calling thread. An unknown code is refused
/// with keseOutOfRange and changes nothing.
ESResult UMSetFloatingPointPrecision(uint32_t inPrecision);
/// The precision code last set on the calling thread (kumPrecision53 before any).
uint32_t UMGetFloatingPointPrecision();

/// Sets the rounding mode of the calling thread's floating-point unit. An
/// unknown code is refused with keseOutOfRange and changes nothing.
ESResult UMSetFloatingPointRoundingMode(uint32_t inRoundingMode);
/// The rounding mode the calling thread's floating-point unit is in now,
/// read from the unit itself, so that a change made behind the engine's back
/// is seen (and re-forced by the caller).
uint32_t UMGetFloatingPointRoundingMode();

/// Both settings of the calling thread, and applying them on another thread.
UMFloatingPointSettings UMGetFloatingPointSettings();
ESResult UMApplyFloatingPointSettings(const UMFloatingPointSettings& inSettings);

/// Conversions of a float that may come from a file (a table factor, a saved
/// value) to a 32-bit integer, defined for every input: NaN gives 0 and a
/// value beyond the integer range is held at its nearest end.
/// Truncation toward zero, as a C cast does within range.
int32_t UMTruncateToInt32(float inValue);
int32_t UMTruncateToInt32(double inValue);
/// Rounding half away from zero, as lround does within range.
int32_t UMRoundToInt32(float inValue);
