// The stamp grid of the analysis floods.
#include "kadrel/ai/KDAITileFlood.h"

#include <algorithm>

void KDAITileFlood::Begin(int32_t inSide) {
  const int32_t theSide = std::max(inSide, 0);
  const size_t theCells = static_cast<size_t>(theSide) * static_cast<size_t>(theSide);
  if (theSide != mSide || mStamps.size() != theCells) {
    mSide = theSide;
    mStamps.assign(theCells, 0);
    mPass = 0;
  }
  if (++mPass == 0) {
    // The stamp wrapped: old stamps could read as this flood.
    std::fill(mStamps.begin(), mStamps.end(), 0u);
    mPass = 1;
  }
}
