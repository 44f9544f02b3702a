// Forests: variety counts, the dominant variety and tile removal.
#include "kadrel/ai/KDAIForest.h"

#include <map>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"

// Keeps a forest's tree counts in step with its tiles: a count falls only when the base area
// really gave up the tile, and a lost unit's tile is passed on to the continent manager.
bool KDAIForest::RemovePoint(const U2DPoint& inPoint) {
  const KDMap* theMap = gContinentManager.GetMap();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inPoint.mX, inPoint.mY) : nullptr;
  const bool theRemoved = KDAIArea::RemovePoint(inPoint);
  if (theRemoved) {
    const int32_t theVariety = gContinentManager.GetTreeVarietyOnTile(theTile);
    if (theVariety >= 1 && theVariety <= 3 && mVarietyCounts[theVariety - 1] > 0) --mVarietyCounts[theVariety - 1];
  }
  return theRemoved;
}

void KDAIForest::DetermineVariety() {
  const std::map<int32_t, int32_t> theCounts{{1, mVarietyCounts[0]}, {2, mVarietyCounts[1]}, {3, mVarietyCounts[2]}};
  for (const auto& [theVariety, theCount] : theCounts) {
    // Varieties come in rising order and each one present overwrites the last, so counts 5, 0, 1
    // give variety 3.
    if (theCount > 0) mVariety = theVariety;
  }
}

void KDAIForest::OnTreeRemoved(const KDUnit& inUnit) {
  gContinentManager.RemoveTreeTile(U2DPoint{inUnit.mTileX, inUnit.mTileY});
}
