// Fuzzes the zone readers: the first byte chooses a shape record (with its
// kind code first), a timer zone's saved record, the area-effect table, or
// the zone manager's saved section (every saved kind with its extras; two
// bits of the first byte choose a section before 2.60, from 2.60, which
// also holds the units' own auras, or from 2.73, whose aura records say
// whether a special power gave them).
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/calamities/KDAEManager.h"
#include "kadrel/calamities/KDZUnitBasedTimer.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/calamities/KDZoneShape.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (1u << 20)) return 0;
  FSMemoryFile theFile(inData + 1, static_cast<uint32_t>(inSize - 1));
  switch (inData[0] % 4) {
    case 0: {
      ESResult theResult = keseOK;
      (void)KDRestoreZoneShape(2, 25, theFile, theResult);
      break;
    }
    case 1: {
      auto* theZone = new KDZUnitBasedTimer();
      (void)theZone->Restore(2, 25, theFile);
      theZone->Dereference();
      break;
    }
    case 3: {
      KDZoneManager theManager;
      const uint32_t theMinor = (inData[0] & 8) != 0   ? KDZoneManager::kCalamityAurasMinor
                                : (inData[0] & 4) != 0 ? KDZoneManager::kOwnAurasMinor
                                                       : 38;
      (void)theManager.Restore(2, theMinor, theFile);
      break;
    }
    default: {
      KDAEManager theManager(false);
      (void)theManager.LoadTemplates(theFile);
      break;
    }
  }
  return 0;
}
