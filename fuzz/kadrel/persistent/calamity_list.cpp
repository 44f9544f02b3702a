// Fuzzes the two readers of calamity data from outside: the first byte
// chooses the calamity table reader (database table 21) or the saved game's
// calamity-list section, and the rest is the file. Nothing may crash, leak
// or allocate past what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/persistent/KDPCalamityHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 1 || inSize > 1u << 20) return 0;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  if ((inData[0] & 1) == 0) {
    KDCalamityManager::Instance().LoadClasses(theFile);
    KDCalamityManager::Instance().DeleteClasses();
    return 0;
  }
  KDPCalamityHelper theRead;
  if (theRead.Restore(2, 25, theFile) != keseOK) return 0;
  // Whatever was read counts within what the body could hold.
  if (theRead.GetCalamityCount() + theRead.GetPendingCount() > inSize / 100) std::abort();
  return 0;
}
