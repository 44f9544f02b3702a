// Fuzzes the picture reader behind textures and surfaces (the formats the
// decoder knows: PNG, JPEG, TGA, BMP and others), then the surface's own
// writer over what was read.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  GESurface theSurface;
  if (theSurface.LoadFromMemory(inData, static_cast<uint32_t>(inSize)) == keseOK && theSurface.GetWidth() > 0) {
    FSMemoryFile theCopy(1024, true, 1024);
    theSurface.SaveAsTGA(theCopy);
  }
  return 0;
}
