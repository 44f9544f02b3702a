// Fuzzes the defence commander's saved record with its aid packages (times,
// packages with their subgroup ids, released units, shelter alarms, the
// rush time): the first byte chooses the version (1.180 to 1.189 or 2.0 to
// 2.25), the rest is the record. A record that loads is repaired and
// written again.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDComputerPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  const bool theOld = (inData[0] & 0x80) != 0;
  const uint32_t theMajor = theOld ? 1 : 2;
  const uint32_t theMinor = theOld ? 180 + (inData[0] & 0x7F) % 10 : (inData[0] & 0x7F) % 26;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  KDComputerPlayer thePlayer;
  KDCPDefenseCommander theCommander(&thePlayer);
  if (theCommander.Restore(theMajor, theMinor, theFile) != keseOK) return 0;
  if (theCommander.RepairPointers(theMajor, theMinor) != keseOK) return 0;
  FSMemoryFile theOut;
  (void)theCommander.Persist(2, 25, theOut);
  return 0;
}
