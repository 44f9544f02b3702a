// What a tile-layout generator works on: the grid of tiles it may use, two
// linear-congruential generators, the bounds of its walks and how often it
// retries. A layout is built, laid out and thrown away in one step of the
// simulation, so the context holds no pointers past that step.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/URandom.h"

struct KDMapGenerationContext {
  /// Grid entry of tile (x, y): x × mStride + y; 0 = not usable.
  std::vector<uint8_t> mAllowed;
  int32_t mStride = 0;
  int32_t mWidth = 0;   ///< columns (x)
  int32_t mHeight = 0;  ///< rows (y)
  int32_t mGridSize = 0;
  int32_t mMaxX = 0;  ///< the last column a walk may reach
  int32_t mMaxY = 0;
  int32_t mTries = 100;
  int32_t mAttempts = 100;
  /// Uniform numbers as next value / modulus.
  URandom mSeriesRandom;
  /// Uniform numbers from Generate.
  URandom mRandom;

  /// A square context of the larger side: both generators the game's
  /// layout generators (214013, 2531011, 2^31) seeded with inSeed (1 for 0).
  void Setup(int32_t inWidth, int32_t inHeight, uint32_t inSeed);
  /// The series generator's next value over its modulus, in [0, 1).
  float NextSeriesValue();
};
