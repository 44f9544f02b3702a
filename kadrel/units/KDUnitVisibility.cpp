// Visibility, exploration, camouflage and cover tests of units.
#include "kadrel/units/KDUnitVisibility.h"

#include <vector>

#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Units of a class in this set can hide in cover.
constexpr uint32_t kkdSetHidesInCover = 450;

// The result is null while the world has no map, so each caller tests it before use.
const KDMap* MapOf() { return static_cast<const KDMap*>(gWorld.mMap); }

// A unit without an owner counts as player 0 when stances are looked up.
uint32_t OwnerIndex(const KDUnit& inUnit) { return inUnit.mPlayer != nullptr ? inUnit.mPlayer->GetIndex() : 0; }

// A gate chain counts even with a footprint of 1, because its tiles come from KDGetUnitTiles and
// not from its own tile alone.
bool CoversSeveralTiles(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr &&
         (inUnit.mUnitClass->mFootprintSize > 1 || inUnit.mUnitClass->mKind == kkdKindChainGate);
}

bool TileHoldsCover(const RTSTile* inTile) {
  if (inTile == nullptr) return false;
  for (const RTSTUnitList* theNode = inTile->GetUnitList(); theNode != nullptr; theNode = theNode->mNext) {
    const auto* theUnit = dynamic_cast<const KDUnit*>(theNode->mUnit);
    if (theUnit != nullptr && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mTargetValues.mCoverFlag != 0) {
      return true;
    }
  }
  return false;
}

/// Whether any tile U covers passes the test (its own tile alone unless
/// inSeveral).
template <typename Test>
bool AnyCoveredTile(const KDMap& inMap, const KDUnit& inUnit, bool inSeveral, Test&& inTest) {
  // The tile passed on may be null when the unit is off the map, so each test must handle null
  // itself.
  if (!inSeveral) return inTest(inMap.GetTile(inUnit.mTileX, inUnit.mTileY));
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(inUnit, theTiles, true, false);
  for (const U2DPoint& theTile : theTiles) {
    if (inTest(inMap.GetTile(theTile.mX, theTile.mY))) return true;
  }
  return false;
}

}  // namespace

bool KDIsUnitVisibleToPlayer(const KDUnit& inUnit, const KDPlayer& inPlayer, uint8_t inHonourReveal) {
  const KDMap* theMap = MapOf();
  // This comes before the camouflage test, so a player without fog sees camouflaged units too.
  if (theMap == nullptr || inPlayer.mHasVision == 0) return true;
  const uint32_t theOwner = OwnerIndex(inUnit);
  const KDComplexUnit* theComplex = inUnit.mComplexUnit;
  // The stance read here is the viewer's toward the owner; KDIsUnitCamouflagedFrom reads the
  // opposite direction, so the two can disagree when stances are one-sided.
  const bool theCamouflaged = theComplex != nullptr && theComplex->mTargetState.mCamouflageCapable > 0 &&
                              theComplex->mIsCamouflaged != 0 && inUnit.mPlayer != &inPlayer &&
                              inPlayer.GetStance(theOwner) != 0;
  return AnyCoveredTile(*theMap, inUnit, CoversSeveralTiles(inUnit), [&](const RTSTile* inTile) {
    if (inTile == nullptr) return false;
    // Only the value 1 takes the first branch. Otherwise the masked counter must exceed 1: a count
    // of 1 leaves the tile unseen, a count of 2 shows it.
    const bool theSeen = inHonourReveal == 1
                             ? KDTileIsVisibleTo(*theMap, inTile, inPlayer)
                             : (KDGetTileVisibilityEntry(*theMap, inTile, inPlayer.GetIndex()) & kRTSVisibilityCountMask) > 1;
    // Sight and detection must meet on the same tile: a large camouflaged unit seen on one tile
    // and detected on another stays hidden.
    return theSeen && (!theCamouflaged || KDTileIsDetectedBy(*theMap, inTile, inPlayer));
  });
}

bool KDIsUnitExploredByPlayer(const KDUnit& inUnit, const KDPlayer& inPlayer) {
  const KDMap* theMap = MapOf();
  // Without a map nothing is explored, whereas KDIsUnitVisibleToPlayer answers true in that case.
  if (theMap == nullptr) return false;
  // Exploration looks at the footprint alone: a gate part of size 1 asks
  // about its own tile.
  const bool theSeveral = inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mFootprintSize >= 2;
  return AnyCoveredTile(*theMap, inUnit, theSeveral, [&](const RTSTile* inTile) {
    return inTile != nullptr && KDTileIsExploredBy(*theMap, inTile, inPlayer);
  });
}

bool KDIsUnitCamouflagedFrom(const KDUnit& inUnit, const KDPlayer& inPlayer) {
  // The cast gives null for a missing owner, and the null test below must precede GetStance; such
  // a unit is never camouflaged from anyone.
  const auto* theOwner = dynamic_cast<const KDPlayer*>(inUnit.mPlayer);
  return inUnit.mTile != nullptr && inUnit.mComplexUnit != nullptr && inUnit.mComplexUnit->mIsCamouflaged != 0 &&
         theOwner != &inPlayer && theOwner != nullptr && theOwner->GetStance(inPlayer.GetIndex()) != 0;
}

bool KDIsUnitInCover(const KDUnit& inUnit) {
  if (inUnit.mUnitClass == nullptr || !inUnit.mUnitClass->IsInUnitSet(kkdSetHidesInCover)) return false;
  const KDMap* theMap = MapOf();
  const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(inUnit.mTileX, inUnit.mTileY) : nullptr;
  if (theTile == nullptr || theTile->GetUnitList() == nullptr) return false;
  // The enclosure test skips the unit's own tile, so it is tested here: together nine tiles must
  // hold cover.
  return TileHoldsCover(theTile) && KDIsTileEnclosedByCover(inUnit);
}

bool KDIsTileEnclosedByCover(const KDUnit& inUnit) {
  const KDMap* theMap = MapOf();
  if (theMap == nullptr) return false;
  for (int32_t dx = -1; dx <= 1; ++dx) {
    for (int32_t dy = -1; dy <= 1; ++dy) {
      // A missing tile holds no cover, so a neighbour off the map is enough to fail the test.
      if ((dx != 0 || dy != 0) && !TileHoldsCover(theMap->GetTile(inUnit.mTileX + dx, inUnit.mTileY + dy))) return false;
    }
  }
  return true;
}
