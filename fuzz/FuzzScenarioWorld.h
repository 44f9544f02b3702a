// The small world the scenario fuzz targets run their effects on: a map,
// nature and the players given, and the synchronized generator at a fixed
// seed. The world owns its map and players and deletes them at exit.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/u/URandom.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace fuzz {

/// inPlayers take the slots from 1 on.
inline void SetUpScenarioWorld(int32_t inSide, std::initializer_list<KDPlayer*> inPlayers) {
  static URandom sRandom;
  sRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 7u);
  gWorld.mMap = new KDMap(inSide, inSide, 4, 0);
  gWorld.SetNumberOfPlayers(static_cast<uint32_t>(inPlayers.size()) + 1);
  gWorld.SetPlayer(0, new KDPlayer(0));
  uint32_t theSlot = 1;
  for (KDPlayer* thePlayer : inPlayers) gWorld.SetPlayer(theSlot++, thePlayer);
  gSimulationSeam.mSynchronizedRandom = &sRandom;
}

}  // namespace fuzz
