// Fuzzes an attack subgroup's saved record: the unit controllers with their
// kinds, the route, the bounds, locations and task, the request id, the
// timers and flags, and the calamity cooldowns of 2.17 and later. The first
// byte chooses the minor version (2.0 to 2.25), the rest is the record. A
// record that loads is repaired (no unit exists, so every controller goes)
// and written again.
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  const uint32_t theMinor = inData[0] % 26;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  auto* const theSub = new KDCPAttackSubGroup(nullptr, KDCPAttackSubGroup::kLand);
  if (theSub->Restore(2, theMinor, theFile) == keseOK && theSub->RepairPointers(2, theMinor) == keseOK) {
    FSMemoryFile theOut;
    (void)theSub->Persist(2, 25, theOut);
  }
  theSub->Shutdown();
  theSub->Dereference();
  return 0;
}
