// The complete types of the three search machines the path manager runs
// (named in KDPathManager.h): sliced tile searches for unit paths, bounded
// searches inside a rectangle (short paths, refinement, searches for other
// callers) and sliced route searches over the path sub-sectors; and the
// tile helpers the manager's sources share.
#pragma once

#include <algorithm>

#include "kadrel/ai/KDAIAStarBoundedPathGoal.h"
#include "kadrel/ai/KDAIAStarFastStorage.h"
#include "kadrel/ai/KDAIAStarGraphMachine.h"
#include "kadrel/ai/KDAIAStarGraphStorage.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathGraphGoal.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"
#include "kadrel/ai/KDAIAStarStorage.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"

/// Machine types the manager gives at construction.
inline constexpr int32_t kkdaiPathfindingMachineType = 1;
inline constexpr int32_t kkdaiBoundedMachineType = 4;

/// The tile a point lies on (coordinates rounded half up).
inline U2DPoint KDPathTileOf(const GE3DPoint& inPoint) {
  return U2DPoint{KDRoundHalfUp(inPoint.x), KDRoundHalfUp(inPoint.y)};
}

/// The tiles within inDistance of a tile in x and y, clamped to the map.
inline U2DRectangle KDPathRectangleAround(const U2DPoint& inCentre, int32_t inDistance, const KDMap* inMap) {
  const int32_t theLast = std::max(inMap != nullptr ? inMap->GetTilesPerSide() - 1 : 0, 0);
  U2DRectangle theRectangle;
  theRectangle.mLeastX = std::clamp(inCentre.mX - inDistance, 0, theLast);
  theRectangle.mLeastY = std::clamp(inCentre.mY - inDistance, 0, theLast);
  theRectangle.mGreatestX = std::clamp(inCentre.mX + inDistance, 0, theLast);
  theRectangle.mGreatestY = std::clamp(inCentre.mY + inDistance, 0, theLast);
  return theRectangle;
}

/// Raises a paused search's limit by one while it is below the budget, so
/// that searches that wait get further in each later tick.
template <class Machine>
void KDRaiseSearchLimit(Machine& ioMachine) {
  const int32_t theLimit = ioMachine.GetSearchLimit();
  if (static_cast<uint32_t>(theLimit) < static_cast<uint32_t>(KDPathManager::kRevolutionBudget)) {
    ioMachine.SetSearchLimit(theLimit + 1);
  }
}
