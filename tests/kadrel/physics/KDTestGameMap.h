// The map of a walking test's game: analysed when the game starts, and
// taken down with the path manager's searches (which hold their units)
// before the units go.
#pragma once

#include <memory>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

/// Makes the map the world's and runs the continent and area analysis.
inline void KDStartTestGameMap(KDMap& ioMap) {
  gWorld.mMap = &ioMap;
  gContinentManager.AnalyzeContinents(ioMap);
  KDAIAreaStageInputs theInputs;
  theInputs.mPlayerCount = 8;
  gContinentManager.AnalyzeAreas(ioMap, theInputs);
}

inline void KDEndTestGameMap(std::unique_ptr<KDMap>& ioMap, const std::vector<KDComplexUnit*>& inUnits) {
  // Queued searches hold their units: they go before the units do.
  gPathManager.Reset();
  for (KDComplexUnit* theUnit : inUnits) theUnit->ClearGoals(0);
  gContinentManager.ClearAll();
  gWorld.mMap = nullptr;
  ioMap.reset();
}

/// A walker's movement: speed 2 tiles a second, quick to turn and to stop.
inline void KDSetTestWalkerUpgrade(KDUnitClassUpgrade& ioUpgrade) {
  ioUpgrade.mAcceleration = 1.0f;
  ioUpgrade.mInverseAcceleration = 1.0f;
  ioUpgrade.mAngularAcceleration = 2.0f;
  ioUpgrade.mInverseAngularAcceleration = 0.5f;
  ioUpgrade.mMaxAngularVelocity = 2.0f;
  ioUpgrade.mSpeed = 2.0f;
}
