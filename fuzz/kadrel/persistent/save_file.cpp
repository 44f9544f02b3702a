// Fuzzes the saved-game reader as it is: the header, the file check with its
// chunk walk, and the section reader with every helper section's restore, as
// a saved game or scenario from outside is read (save_game_sealed goes past
// the checksums).
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSavedGame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > 1u << 20) return 0;
  fuzz::ReadSavedGame(inData, static_cast<uint32_t>(inSize), false);
  return 0;
}
