// Fuzzes the ".wav" reader.
#include <cstddef>
#include <cstdint>

#include "engine/se/SEWaveFile.h"

// Inputs above 1 MiB are skipped; the duration is asked only of a sound the reader accepted.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize > (1u << 20)) return 0;
  SEWaveSound theSound;
  if (SEReadWave(inData, static_cast<uint32_t>(inSize), theSound) == keseOK) theSound.GetDurationMilliseconds();
  return 0;
}
