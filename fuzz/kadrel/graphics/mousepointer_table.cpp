// Fuzzes the reader of table 51 and its lookups by position.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "kadrel/graphics/KDDMousePointers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  // The callback hands back a 1 × 1 surface for every name, so no picture files are needed.
  KDLoadMousePointers(theStream, [](const std::string&, GESurface& outPicture) {
    outPicture = GESurface(1, 1);
    return keseOK;
  });
  // Looks one below and one past the table. The cast keeps the comparison signed; against an
  // unsigned count, -1 would end the loop at once.
  for (int32_t theIndex = -1; theIndex <= static_cast<int32_t>(KDGetMousePointerCount()); ++theIndex) {
    KDFindMousePointer(theIndex);
  }
  KDReleaseMousePointers();
  return 0;
}
