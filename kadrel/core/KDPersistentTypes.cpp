// The persistent type registry.
#include "kadrel/core/KDPersistentTypes.h"

#include "engine/es/ESVerify.h"
#include "engine/u/UShutdown.h"
#include "kadrel/core/KDKadrelShutdown.h"

uint32_t KDRegisterPersistentTypes() {
  // The checksum, players, world, multiplayer and calamity helpers, the
  // camera point and the map, scenario, effect, environment and zone
  // managers register here as their classes arrive, in the order 1, 2, 4,
  // 3, 5, 6, 7, 8, 10, 11, 12, 13 of their section ids.
  FSPersistent* const kPrototypes[] = {
      new KDPTGeneric<uint32_t>(kkdcidRandomMapSeed),
  };
  uint32_t theCount = 0;
  for (FSPersistent* thePrototype : kPrototypes) {
    if (FSPersistentList::Instance().RegisterPersistent(thePrototype) == keseOK) ++theCount;
  }
  const ESResult theResult = URegisterShutdown(&KDShutdownPersistentTypes);
  ESVerify(theResult == keseOK);
  return theCount;
}
