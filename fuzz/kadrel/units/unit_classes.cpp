// Fuzzes the unit-set and unit-class tables through the real loaders: the
// sets are installed, the classes built from the object table with their
// set bits, links and flags, and the sets are asked for their classes, as
// start-up does. Input: the unit-set file's length (four bytes,
// little-endian), the unit-set file, then the object file.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitSetManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize < 4 || inSize > (4u << 20)) return 0;
  const uint32_t theRest = static_cast<uint32_t>(inSize - 4);
  const uint32_t theSetSize =
      std::min<uint32_t>(static_cast<uint32_t>(inData[0] | inData[1] << 8 | inData[2] << 16 | inData[3] << 24), theRest);
  FSMemoryFile theSets(inData + 4, theSetSize);
  FSMemoryFile theObjects(inData + 4 + theSetSize, theRest - theSetSize);
  (void)KDLoadDatabaseTable(kkdttUnitSet, theSets);
  if (KDLoadDatabaseTable(kkdttUnits, theObjects) == keseOK) {
    KDBuildUnitClassesFromDatabase();
    for (uint32_t theSet = 0; theSet < std::min<uint32_t>(gUnitSetManager.GetUnitSetCount(), 8); ++theSet)
      (void)gUnitSetManager.GetUnitSetClasses(static_cast<int32_t>(theSet));
  }
  KDReleaseUnitScripts();
  KDReleaseAllUnitClasses();
  KDReleaseDatabaseTables();
  return 0;
}
