// Helpers of the running-game tests that place units on a random map as a
// scenario would: a tile that suits a class near a point, a block of open
// water on an inland sea, and a player's first unit standing on the map.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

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

inline bool KDIsOpenWater(int32_t inX, int32_t inY) {
  const RTSTile* const theTile = gWorld.mMap != nullptr ? gWorld.mMap->GetTile(inX, inY) : nullptr;
  const int32_t theType = theTile != nullptr ? theTile->GetTerrainType() : -1;
  return theType == kRTSTerrainWater || theType == kRTSTerrainShallowWater;
}

/// The first middle, in row order, of a block of open water reaching
/// inHalfWidth and inHalfHeight tiles to each side.
inline bool KDFindOpenWater(int32_t inHalfWidth, int32_t inHalfHeight, int32_t& outX, int32_t& outY) {
  if (gWorld.mMap == nullptr) return false;
  const int32_t theWidth = gWorld.mMap->GetWidth(), theHeight = gWorld.mMap->GetHeight();
  for (int32_t y = inHalfHeight; y + inHalfHeight < theHeight; ++y) {
    for (int32_t x = inHalfWidth; x + inHalfWidth < theWidth; ++x) {
      bool theOpen = true;
      for (int32_t dy = -inHalfHeight; dy <= inHalfHeight && theOpen; ++dy) {
        for (int32_t dx = -inHalfWidth; dx <= inHalfWidth && theOpen; ++dx) theOpen = KDIsOpenWater(x + dx, y + dy);
      }
      if (theOpen) {
        outX = x;
        outY = y;
        return true;
      }
    }
  }
  return false;
}

/// A small random map with an inland sea, for two players.
inline KDGameOptions KDInlandSeaOptions() {
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.SetMapType(UWideString("Caspian Sea"));
  theOptions.mMapSize = 1;
  return theOptions;
}
