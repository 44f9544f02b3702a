// Fuzzes a saved game past its chunk checksums: the CRCs of the mutated file
// are made valid, then it is read as a saved game from outside is read and
// started: every section's restore and the game-start relink into the world.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/FuzzSavedGame.h"
#include "fuzz/FuzzSeal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 1u << 20) return 0;
  std::vector<unsigned char> theBytes(inData, inData + inSize);
  fuzz::SealChunks(theBytes);
  fuzz::ReadSavedGame(theBytes.data(), static_cast<uint32_t>(theBytes.size()), true);
  return 0;
}
