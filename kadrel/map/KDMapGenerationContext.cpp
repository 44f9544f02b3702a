// The layout generators' context.
#include "kadrel/map/KDMapGenerationContext.h"

#include <algorithm>

namespace {

constexpr uint32_t kGenerationMultiplier = 214013;
constexpr uint32_t kGenerationIncrement = 2531011;
constexpr uint32_t kGenerationModulus = 0x80000000u;

}  // namespace

void KDMapGenerationContext::Setup(int32_t inWidth, int32_t inHeight, uint32_t inSeed) {
  mWidth = std::max(inWidth, 0);
  mHeight = std::max(inHeight, 0);
  // Both grids are square on the larger side, so that a tall area indexes
  // inside them as a wide one does.
  mStride = std::max(mWidth, mHeight);
  mGridSize = mStride;
  mMaxX = mWidth - 1;
  mMaxY = mHeight - 1;
  mAllowed.assign(static_cast<size_t>(mStride) * static_cast<size_t>(mStride), 0);
  const uint32_t theSeed = inSeed != 0 ? inSeed : 1;
  mSeriesRandom.Setup(kGenerationMultiplier, kGenerationModulus, kGenerationIncrement, theSeed);
  mRandom.Setup(kGenerationMultiplier, kGenerationModulus, kGenerationIncrement, theSeed);
}

float KDMapGenerationContext::NextSeriesValue() {
  const uint32_t theValue = mSeriesRandom.NextInSeries();
  const uint32_t theModulus = mSeriesRandom.GetModulus();
  const double theRange = theModulus != 0 ? static_cast<double>(theModulus) : 4294967296.0;
  return static_cast<float>(static_cast<double>(theValue) / theRange);
}
