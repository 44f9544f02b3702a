// Helpers of the running-game tests that place units on a random map as a
// scenario would: a tile that suits a class near a point, and a player's
// first unit standing on the map.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

/// The nearest tile to (x, y) whose terrain suits the class, searched in
/// growing squares; false when none lies within the radius.
inline bool KDFindTileForClass(const KDUnitClass& inClass, int32_t inX, int32_t inY, int32_t inRadius, int32_t& outX,
                               int32_t& outY) {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return false;
  for (int32_t r = 0; r <= inRadius; ++r) {
    for (int32_t dy = -r; dy <= r; ++dy) {
      for (int32_t dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const RTSTile* const theTile = theMap->GetTile(inX + dx, inY + dy);
        if (theTile == nullptr) continue;
        const int32_t theType = theTile->GetTerrainType();
        if (theType < 0 || static_cast<size_t>(theType) >= inClass.mTerrainPassable.size() ||
            inClass.mTerrainPassable[static_cast<size_t>(theType)] == 0)
          continue;
        outX = inX + dx;
        outY = inY + dy;
        return true;
      }
    }
  }
  return false;
}

/// The player's first living unit on the map: on a random map, the town
/// centre the map started it with.
inline const KDUnit* KDFirstPlacedUnit(const KDPlayer& inPlayer) {
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
    if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mTileX >= 0) return theUnit;
  }
  return nullptr;
}
