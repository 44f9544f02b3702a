// Fuzzes the ambient sound table reader and an update over what it read.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/graphics/KDAmbientSoundManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  KDAmbientSoundManager theManager;
  if (theManager.ReadTable(theStream) == keseOK) {
    theManager.GetAnalyzer().mCounts.mC = 10;
    theManager.Update(KDAmbientSoundManager::View{}, 100000);
  }
  return 0;
}
