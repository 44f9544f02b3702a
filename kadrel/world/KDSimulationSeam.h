// What the world, the players and the units take from the simulation until
// the simulation object exists: the game clock, the tick length, whether the
// simulation runs, and the synchronized generator. The simulation sets
// these as it runs; when it lands, this header becomes its accessors.
#pragma once

#include <cstdint>

class URandom;

struct KDSimulationSeam {
  uint32_t mGameTime = 0;                  ///< absolute game clock, ms
  uint32_t mTickLength = 100;              ///< ms
  URandom* mSynchronizedRandom = nullptr;  ///< not owned; null: no draw is made
  bool mSimulationRunning = true;
};
inline KDSimulationSeam gSimulationSeam;

/// The game clock, ms.
inline uint32_t KDGetGameClock() { return gSimulationSeam.mGameTime; }
/// True and a value in [0, 1) from the synchronized generator; false
/// (nothing drawn) while none is installed. Every draw that changes the game
/// goes through here.
bool KDDrawSynchronizedRandom(float& outValue);
