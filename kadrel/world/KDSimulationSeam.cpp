// The one way to the synchronized generator until the simulation lands.
#include "kadrel/world/KDSimulationSeam.h"

#include "engine/u/URandom.h"

bool KDDrawSynchronizedRandom(float& outValue) {
  if (gSimulationSeam.mSynchronizedRandom == nullptr) return false;
  outValue = gSimulationSeam.mSynchronizedRandom->Generate();
  return true;
}
