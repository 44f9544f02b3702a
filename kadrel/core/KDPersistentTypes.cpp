// The persistent type registry.
#include "kadrel/core/KDPersistentTypes.h"

#include <atomic>

#include "engine/es/ESVerify.h"
#include "engine/ge/GETypes.h"
#include "engine/u/UShutdown.h"
#include "kadrel/core/KDKadrelShutdown.h"
#include "kadrel/map/KDMap.h"

namespace {
// Null until KDSetSectionPrototypeMaker runs, which has to happen before
// KDRegisterPersistentTypes. Without a maker only sections 2, 4 and 3 get a prototype, so at most
// 3 are counted.
std::atomic<KDSectionPrototypeMaker> sSectionPrototypeMaker{nullptr};

FSPersistent* MakePrototype(uint32_t inSectionID) {
  switch (inSectionID) {
    case kkdcidRandomMapSeed:
      return new KDPTGeneric<uint32_t>(kkdcidRandomMapSeed);
    case kkdcidMap:
      // The prototype needs no map of its own, since CreateInstance makes a new KDMap for each
      // instance and marks it as owned.
      return new KDPTPRestorable<KDMap>(kkdcidMap, nullptr, false);
    case kkdcidCamera:
      return new KDPTRestorable<GE3DPoint>(kkdcidCamera);
    default: {
      // Loaded once into a local, so that the null test and the call see the same pointer even if
      // another thread stores a new one in between.
      const KDSectionPrototypeMaker theMaker = sSectionPrototypeMaker.load();
      return theMaker != nullptr ? theMaker(inSectionID) : nullptr;
    }
  }
}
}  // namespace

void KDSetSectionPrototypeMaker(KDSectionPrototypeMaker inMaker) { sSectionPrototypeMaker.store(inMaker); }

uint32_t KDRegisterPersistentTypes() {
  // No prototype for the unit-upgrades section (9): such a chunk fails to load.
  constexpr uint32_t kOrder[] = {kkdcidChecksum,    kkdcidRandomMapSeed, kkdcidMap,         kkdcidCamera,
                                 kkdcidPlayers,     kkdcidScenarioManager, kkdcidWorld,     kkdcidMultiplayer,
                                 kkdcidEffects,     kkdcidCalamityList,  kkdcidEnvironment, kkdcidZones};
  uint32_t theCount = 0;
  for (const uint32_t theSectionID : kOrder) {
    // A null prototype just skips its section, so a return value below 12 means that some section
    // was not registered.
    FSPersistent* const thePrototype = MakePrototype(theSectionID);
    if (thePrototype != nullptr && FSPersistentList::Instance().RegisterPersistent(thePrototype) == keseOK) ++theCount;
  }
  const ESResult theResult = URegisterShutdown(&KDShutdownPersistentTypes);
  ESVerify(theResult == keseOK);
  return theCount;
}
