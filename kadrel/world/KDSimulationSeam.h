// What the world, the players and the units read of the simulation: the game
// clock, the tick length, whether the simulation runs, and the synchronized
// generator. The simulation (gPhysicsThread, kadrel/physics) owns them and
// publishes them here before every batch of ticks and whenever its clock
// moves, so that the world's libraries need not link the simulation.
#pragma once

#include <cstdint>

class URandom;

struct KDSimulationSeam {
  uint32_t mGameTime = 0;                  ///< absolute game clock, ms
  uint32_t mTickLength = 100;              ///< ms
  float mTickSeconds = 0.1f;               ///< game seconds per tick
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
