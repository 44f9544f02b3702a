// Fuzzes the weather state's saved record and its repair.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/world/KDEnvironmentManager.h"

// Restores a KDEnvironmentManager from the input and, only if that succeeds, repairs its pointers
// and persists it to a memory file whose contents are not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  KDEnvironmentManager theManager;
  if (theManager.Restore(2, 25, theStream) == keseOK) {
    theManager.RepairPointers(2, 25);
    FSMemoryFile theOut;
    theManager.Persist(2, 25, theOut);
  }
  return 0;
}
