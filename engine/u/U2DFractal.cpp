// Diamond-square fractal noise with integer-exact random draws.
#include "engine/u/U2DFractal.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "engine/u/URandom.h"

// Builds noise on a power-of-two grid by repeated halving and scales it to [0, 1] for GetValue to
// read. Size 5 is built on side 8, with 9 x 9 samples, of which rows and columns 0 to 5 are
// readable. Each sample other than the four corners takes one draw as it is set, so a change in
// loop order changes the grid a seed gives.
U2DFractal::U2DFractal(int32_t inSize, float inBase, float inRoughness, uint32_t inSeed) {
  if (!ESVerify(inSize >= 1)) inSize = 1;
  if (!ESVerify(inSize <= kMaxSize)) inSize = kMaxSize;
  mSize = inSize;
  mSide = 1;
  while (mSide < mSize) mSide *= 2;
  mValues.assign(static_cast<size_t>(mSide + 1) * (mSide + 1), inBase);

  const float theRoughness = std::clamp(inRoughness, 0.0f, 1.0f);
  URandom theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, inSeed);
  float theAmplitude = 1.0f;
  const auto theDisplacement = [&] { return (theRandom.Generate() - 0.5f) * theAmplitude; };

  for (int32_t theStep = mSide; theStep > 1; theStep /= 2) {
    const int32_t theHalf = theStep / 2;
    // Diamond step: the centre of every square from its four corners.
    for (int32_t r = theHalf; r < mSide; r += theStep) {
      for (int32_t c = theHalf; c < mSide; c += theStep) {
        const float theSum = At(r - theHalf, c - theHalf) + At(r - theHalf, c + theHalf) +
                             At(r + theHalf, c - theHalf) + At(r + theHalf, c + theHalf);
        At(r, c) = theSum * 0.25f + theDisplacement();
      }
    }
    // Square step: the middle of every edge from the neighbours that exist.
    for (int32_t r = 0; r <= mSide; r += theHalf) {
      // Even rows start half a step in and odd rows at 0, which skips the corners and centres
      // already set: with side 4 and step 4, row 0 sets column 2 and row 2 sets columns 0 and 4.
      for (int32_t c = (r / theHalf) % 2 == 0 ? theHalf : 0; c <= mSide; c += theStep) {
        float theSum = 0.0f;
        int theCount = 0;
        if (r >= theHalf) theSum += At(r - theHalf, c), ++theCount;
        if (r + theHalf <= mSide) theSum += At(r + theHalf, c), ++theCount;
        if (c >= theHalf) theSum += At(r, c - theHalf), ++theCount;
        if (c + theHalf <= mSide) theSum += At(r, c + theHalf), ++theCount;
        At(r, c) = theSum / static_cast<float>(theCount) + theDisplacement();
      }
    }
    theAmplitude *= theRoughness;
  }

  const auto [theMinimum, theMaximum] = std::minmax_element(mValues.begin(), mValues.end());
  // Copied out because the iterators point into the values that the loop below overwrites.
  const float theLow = *theMinimum;
  const float theRange = *theMaximum - theLow;
  for (float& theValue : mValues) theValue = theRange > 0.0f ? (theValue - theLow) / theRange : 0.0f;
}

float U2DFractal::GetValue(int32_t inRow, int32_t inColumn) const {
  if (!ESVerify(inRow >= 0 && inRow <= mSize && inColumn >= 0 && inColumn <= mSize)) {
    inRow = std::clamp(inRow, 0, mSize);
    inColumn = std::clamp(inColumn, 0, mSize);
  }
  // Rows lie mSide + 1 apart, not mSize + 1: for size 5, row 1 starts at index 9.
  return mValues[static_cast<size_t>(inRow) * (mSide + 1) + inColumn];
}
