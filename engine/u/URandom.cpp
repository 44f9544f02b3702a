// Linear congruential generators computed in integers only.
#include "engine/u/URandom.h"

#include <utility>

#include "engine/fs/FSBasicFile.h"

URandom::URandom(uint32_t inMultiplier, uint32_t inModulus, uint32_t inIncrement,
                 uint32_t inSeed) {
  Setup(inMultiplier, inModulus, inIncrement, inSeed);
}

void URandom::Setup(uint32_t inMultiplier, uint32_t inModulus, uint32_t inIncrement,
                    uint32_t inSeed) {
  mMultiplier = inMultiplier;
  mModulus = inModulus;
  mIncrement = inIncrement;
  mState = inSeed;
}

uint32_t URandom::NextInSeries() {
  const uint64_t theModulus = GetFullModulus();
  // Every factor is reduced below the modulus (at most 2^32), so the product
  // fits in 64 bits; a loaded state at or above the modulus is reduced too.
  const uint64_t theProduct = (mState % theModulus) * (mMultiplier % theModulus);
  mState = static_cast<uint32_t>((theProduct % theModulus + mIncrement % theModulus) % theModulus);
  return mState;
}

float URandom::Generate() {
  const uint64_t theValue = NextInSeries();
  const uint64_t theScaled = (theValue << 24) / GetFullModulus();  // below 2^24
  return static_cast<float>(theScaled) * (1.0f / 16777216.0f);
}

ESResult URandom::Save(FSBasicFile& inFile) const {
  for (const uint32_t theWord : {mState, mMultiplier, mModulus, mIncrement}) {
    const ESResult theResult = inFile.Write(theWord);
    if (theResult != keseOK) return theResult;
  }
  return keseOK;
}

ESResult URandom::Load(FSBasicFile& inFile) {
  uint32_t theWords[4] = {};
  for (uint32_t& theWord : theWords) {
    const ESResult theResult = inFile.Read(theWord);
    if (theResult != keseOK) return theResult;
  }
  Setup(theWords[1], theWords[2], theWords[3], theWords[0]);
  return keseOK;
}

int32_t URandomIntegers::Generate(int32_t inLow, int32_t inHigh) {
  if (inLow > inHigh) std::swap(inLow, inHigh);
  const uint64_t theSpan = static_cast<uint64_t>(int64_t{inHigh} - int64_t{inLow}) + 1;  // ≤ 2^32
  const uint64_t theValue = NextInSeries();
  // value < 2^32 and span ≤ 2^32, so the product stays below 2^64.
  const uint64_t theOffset = theValue * theSpan / GetFullModulus();
  return static_cast<int32_t>(int64_t{inLow} + static_cast<int64_t>(theOffset));
}
