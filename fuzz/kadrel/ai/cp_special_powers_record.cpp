// Fuzzes the special powers manager's saved record (the specialization
// records and the global pause): the first byte chooses the minor version
// (2.0 to 2.25), the rest is the record. A record that loads is repaired
// (named, sorted, analyzers rebuilt) and written again.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/ai/KDComputerPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  const uint32_t theMinor = inData[0] % 26;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  KDComputerPlayer thePlayer;
  KDCPSpecialPowersManager& theManager = *thePlayer.mSpecialPowersManager;
  if (theManager.Restore(2, theMinor, theFile) != keseOK) return 0;
  if (theManager.RepairPointers(2, theMinor) != keseOK) return 0;
  FSMemoryFile theOut;
  (void)theManager.Persist(2, 25, theOut);
  return 0;
}
