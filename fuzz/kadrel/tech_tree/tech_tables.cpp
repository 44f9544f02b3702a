// Fuzzes the technology table reader and the event and effect table reader.
// The first byte chooses: even, the rest is a technology table (then copied
// into a player's tree); odd, the next two bytes (little-endian) are the
// length of the events file and what follows it is the effects file, after
// which the effect index is built over whatever the tree holds.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/tech_tree/KDTechEffectIndex.h"
#include "kadrel/tech_tree/KDTechEvents.h"
#include "kadrel/tech_tree/KDTechTree.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* inData, size_t inSize) {
  if (inSize == 0 || inSize > (4u << 20)) return 0;
  const uint8_t* theRest = inData + 1;
  const uint32_t theRestSize = static_cast<uint32_t>(inSize - 1);
  if ((inData[0] & 1) == 0) {
    FSMemoryFile theFile(theRest, theRestSize);
    (void)gTechTree.LoadFromDatabase(theFile);
    KDTechTree theCopy;
    theCopy.CopyFrom(gTechTree);
    (void)theCopy.ComputeChecksumValue();
  } else {
    if (theRestSize < 2) return 0;
    const uint32_t theEventsSize =
        std::min<uint32_t>(static_cast<uint32_t>(theRest[0] | theRest[1] << 8), theRestSize - 2);
    FSMemoryFile theEvents(theRest + 2, theEventsSize);
    FSMemoryFile theEffects(theRest + 2 + theEventsSize, theRestSize - 2 - theEventsSize);
    (void)KDLoadEventTables(theEvents, theEffects);
    KDTechTree::BuildTechEffectIndex();
    gTechEffectIndex.clear();
    KDReleaseEventTables();
  }
  gTechTree.ReleaseTemplateNodes();
  return 0;
}
