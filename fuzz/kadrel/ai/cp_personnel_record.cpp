// Fuzzes the combat manager's saved record as the computer player reads it:
// the personnel's record (the pool, the requests and their lines, the parked
// units) first, then the attack groups with their subgroups, orders and
// tasks, the scenario tasks, threat cells, pending power uses and message
// logs. The first byte chooses the minor version (2.0 to 2.25), the rest is
// the record. A record that loads is repaired and written again.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  const uint32_t theMinor = inData[0] % 26;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  KDComputerPlayer thePlayer;
  KDCPCombatManager& theManager = *thePlayer.mCombatManager;
  if (theManager.Restore(2, theMinor, theFile) != keseOK) return 0;
  if (theManager.RepairPointers(2, theMinor) != keseOK) return 0;
  FSMemoryFile theOut;
  (void)theManager.Persist(2, 25, theOut);
  return 0;
}
