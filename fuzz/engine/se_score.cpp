// Fuzzes the score text the conductor reads from a music folder, and the
// loop choice over what it read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/se/SEScore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 2 * kSEScoreMaxBytes) return 0;
  SEScore theScore;
  std::string theError;
  if (SEReadScore(std::string(reinterpret_cast<const char*>(inData), inSize), theScore, theError) != keseOK) return 0;
  // Every level and a few moods must choose a loop, in turn after each one.
  for (uint32_t theAction = 0; theAction <= 100; theAction += 7) {
    for (uint32_t theMood = 0; theMood < 4; ++theMood) {
      int32_t theLoop = -1;
      for (size_t i = 0; i <= theScore.mLoops.size(); ++i) {
        theLoop = theScore.ChooseLoop(theAction, theMood, theLoop);
        if (theLoop < 0 || static_cast<size_t>(theLoop) >= theScore.mLoops.size()) __builtin_trap();
      }
    }
  }
  return 0;
}
