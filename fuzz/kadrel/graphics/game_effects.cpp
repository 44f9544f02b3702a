// The game effect manager's saved record read from memory, then one tick.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDEffectManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  KDEffectManager theManager;
  if (theManager.Restore(2, 25, theFile) == keseOK) theManager.Update(1000, 25);
  return 0;
}
