// The game-effects module's generator and its two helpers.
#include "kadrel/graphics/KDGameEffectRandom.h"

#include <cmath>

URandom gGameEffectRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 1);

float KDRandomFloat(float inA, float inB) { return inA + gGameEffectRandom.Generate() * (inB - inA); }

int32_t KDRandomInt(int32_t inA, int32_t inB) {
  const float theDraw = gGameEffectRandom.Generate();
  const auto theValue = static_cast<int32_t>(
      std::floor(theDraw * static_cast<float>(inB - inA + 1) + static_cast<float>(inA) + 0.5f));
  // For (1, 3) the floor is taken of 3u + 1.5: u below 1/6 gives 1, below 1/2 gives 2, below 5/6
  // gives 3, and the rest gives 4, returned as 3.
  return theValue == inB + 1 ? inB : theValue;
}
