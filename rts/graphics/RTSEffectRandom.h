// The effects' own random numbers and curves. Effects are visual only, so
// they draw from a generator of their own, never from the synchronized one;
// the machines of one game need not draw alike here.
#pragma once

#include "engine/u/URandom.h"

/// Angles the effects turn by, radians.
inline constexpr float kRTSEffectPi = 3.14159265f;
inline constexpr float kRTSEffectHalfPi = 1.57079633f;
inline constexpr float kRTSEffectTwoPi = 6.28318531f;

/// Seed 1 and the game's constants; never reseeded.
extern URandom gEffectRandom;

/// 0.5 − u for the next u in [0, 1) of gEffectRandom: in (−0.5, 0.5].
float RTSEffectSignedRandom();

/// The shape of an animated value at life fraction inT: 1 linear, 2 ease-out,
/// 3 ease-in, 4 rise and fall, 5 fall, any other kind linear. Results of 1
/// or more are 1; there is no lower limit. Kind 0 (constant) is the caller's.
float RTSEffectCurve(int inKind, float inT);
