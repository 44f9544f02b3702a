// The game-effects module's own random numbers: what a unit's effect choice,
// an animation event or an alert sound picks is only seen or heard, so it
// never draws from the synchronized generator.
#pragma once

#include <cstdint>

#include "engine/u/URandom.h"

/// Seed 1 and the game's constants; never reseeded. No lock of its own:
/// drawn under the world lock or the effect manager's section.
extern URandom gGameEffectRandom;

/// inA + u × (inB − inA) for the next u in [0, 1).
float KDRandomFloat(float inA, float inB);
/// floor(u × (inB − inA + 1) + inA + 0.5), and inB when that comes out as
/// inB + 1: the ends are drawn half and one and a half times as often as
/// the inner values.
int32_t KDRandomInt(int32_t inA, int32_t inB);
