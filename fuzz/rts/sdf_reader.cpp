// Fuzzes the sound definition reader.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "rts/sounds/RTSSound.h"

// Parses at most 65536 input bytes as one sound, ignores the reader's result and releases the
// sound through its reference count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 16)) return 0;
  FSMemoryFile theStream(inData, static_cast<uint32_t>(inSize));
  auto* theSound = new RTSSound();
  theSound->ReadFile(theStream);
  theSound->Dereference();
  return 0;
}
