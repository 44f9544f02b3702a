// The effect instance manager's saved form read from memory with plain
// instances, relinked (no definition cache: every record is dropped there),
// then one tick and one draw preparation.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "tests/support/RTSPlainEffects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  FSMemoryFile theFile(inData, static_cast<uint32_t>(inSize));
  RTSPlainEffectManager theManager;
  theManager.Load(2, 25, theFile);
  theManager.RepairPointers(0, 0);
  theManager.Update(100.0f, 100);
  theManager.PrepareDraw();
  return 0;
}
