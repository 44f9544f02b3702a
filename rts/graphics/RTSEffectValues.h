// The two value records of an effect definition node, the same in memory
// and in an ".edf" file: a value that changes over an instance's life and a
// value drawn once per instance.
#pragma once

#include <cstdint>

/// A value over an instance's life: start and end, each with a random spread
/// (the full width of the range around it), and the curve kind between them
/// (0 constant, 1 linear, 2 ease-out, 3 ease-in, 4 rise and fall, 5 fall;
/// any other value acts as linear). T is uint32_t for the emission interval
/// (ms) and count, float for every other value.
template <class T>
struct RTSEffectAnimatedValue {
  T mStart{};
  T mEnd{};
  T mStartSpread{};
  T mEndSpread{};
  int32_t mCurve = 0;

  bool operator==(const RTSEffectAnimatedValue&) const = default;
  /// Start equals end and both spreads are 0 (an integer or a float
  /// comparison by T).
  bool IsConstant() const { return mStart == mEnd && mStartSpread == T{} && mEndSpread == T{}; }
};

/// A value drawn once per instance: mBase plus a random share of mSpread.
/// The three times (delay, lifetime, first emission delay) are a signed base
/// and an unsigned spread in ms; every other value is two floats.
template <class Base, class Spread = Base>
struct RTSEffectRandomValue {
  Base mBase{};
  Spread mSpread{};

  bool operator==(const RTSEffectRandomValue&) const = default;
};

using RTSEffectCountValue = RTSEffectAnimatedValue<uint32_t>;
using RTSEffectFloatValue = RTSEffectAnimatedValue<float>;
using RTSEffectRandomFloat = RTSEffectRandomValue<float>;
using RTSEffectRandomTime = RTSEffectRandomValue<int32_t, uint32_t>;
