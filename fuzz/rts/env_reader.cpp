// Fuzzes the environment reader: the magic, the version and the settings.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "rts/graphics/RTSEnvironment.h"

// Reads three 32-bit header words and then the settings from arbitrary bytes, updating the light
// directions only after a successful settings read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  uint32_t theMagic = 0, theMajor = 0, theMinor = 0;
  // Input that ends within the header stops here, before an environment is allocated.
  if (theStream.Read(theMagic) != keseOK || theStream.Read(theMajor) != keseOK || theStream.Read(theMinor) != keseOK)
    return 0;
  auto* theEnvironment = new RTSEnvironment();
  if (theEnvironment->ReadSettings(theStream, theMajor, theMinor) == keseOK) theEnvironment->UpdateLightDirections();
  theEnvironment->Dereference();
  return 0;
}
