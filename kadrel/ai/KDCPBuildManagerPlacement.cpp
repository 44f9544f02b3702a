// The build manager's placement test: the footprint, the path area, threats,
// spacing from the player's own buildings and the ring of tiles around the
// footprint, so that no building cuts a passage in two; and the shore tiles
// the dock search walks.
#include <algorithm>
#include <deque>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"

namespace {

constexpr int32_t kkdcpOnObjectBlocker = 55;  ///< class that may not stand under an on-object building

// These map kinds relax the placement rules: the choke-point and gate checks are skipped, the
// threat square can shrink, and the shore is taken first from the largest continent of kind 2.
bool IsWaterMapKind(int32_t inKind) {
  return inKind == 27003 || inKind == 27004 || inKind == 27005 || inKind == 27008 || inKind == 27011;
}

/// The ring of 4(size + 1) tiles around the footprint square, from the
/// corner below-left, up, right, down and back left.
void BuildRing(const U2DPoint& inPoint, int32_t inSize, std::vector<U2DPoint>& outRing) {
  // For size 2 at (10,10), whose footprint ends at (11,11), the walk starts at (9,9), goes up to
  // (9,12), right to (12,12), down to (12,9) and left to (10,9): 12 tiles. Each tile touches the
  // next, and the last touches the first, which the run counting in PassesRingTest depends on.
  outRing.clear();
  const int32_t n = inSize + 1;
  U2DPoint p{inPoint.mX - 1, inPoint.mY - 1};
  outRing.push_back(p);
  for (int32_t i = 0; i < n; ++i) outRing.push_back(p = {p.mX, p.mY + 1});
  for (int32_t i = 0; i < n; ++i) outRing.push_back(p = {p.mX + 1, p.mY});
  for (int32_t i = 0; i < n; ++i) outRing.push_back(p = {p.mX, p.mY - 1});
  // One step fewer than the other sides, since the next tile would be the starting corner again
  // and would count twice.
  for (int32_t i = 0; i < inSize; ++i) outRing.push_back(p = {p.mX - 1, p.mY});
}

}  // namespace

bool KDCPBuildManager::IsNearUnitsOfClass(int32_t inClass, int32_t inX, int32_t inY, int32_t inSquared) const {
  // A define that yields no class id means nothing can be near, so the callers need no check of
  // their own.
  if (inClass <= 0) return false;
  std::vector<KDUnit*> theUnits;
  KDCollectPlayerUnitsOfClass(inClass, mPlayer->GetNumber(), theUnits, false, false);
  return std::any_of(theUnits.begin(), theUnits.end(), [&](const KDUnit* u) {
    const int32_t dx = u->mTileX - inX;
    const int32_t dy = u->mTileY - inY;
    // The limit is inclusive and already squared. With 9, a unit 3 tiles away along one axis
    // counts, while one at offset (3,1) gives 10 and does not.
    return dx * dx + dy * dy <= inSquared;
  });
}

bool KDCPBuildManager::IsNearSettlement(int32_t inX, int32_t inY, float inDistance) const {
  const int32_t theSquared = static_cast<int32_t>(inDistance * inDistance);
  return IsNearUnitsOfClass(Define(5), inX, inY, theSquared) || IsNearUnitsOfClass(Define(4), inX, inY, theSquared);
}

bool KDCPBuildManager::IsNearGate(int32_t inX, int32_t inY, float inDistance) const {
  // The gate class of the epoch is the wall manager's; the civilization's
  // gate define serves until it is built.
  return IsNearUnitsOfClass(Define(25), inX, inY, static_cast<int32_t>(inDistance * inDistance));
}

// Unlike the two tests above, this one takes the distance already squared and passes it on
// unchanged.
bool KDCPBuildManager::HasTowerWithin(int32_t inX, int32_t inY, int32_t inSquared) const {
  return IsNearUnitsOfClass(Define(16), inX, inY, inSquared) || IsNearUnitsOfClass(Define(40), inX, inY, inSquared);
}

// Counts blocked runs by turning the ring until it starts with one, removing that run and looking
// for another blocked tile. A second run would mean the building joins two obstacles and closes
// the way between them.
bool KDCPBuildManager::PassesRingTest(int32_t inType, const U2DPoint& inPoint, int32_t inSize) const {
  const bool theDock = inType == Define(11);
  // Passability is judged for one sample class, a different one for docks. Without that class
  // every tile counts as blocked.
  const KDUnitClass* const theWalker = KDGetUnitClass(Define(theDock ? 18 : 0));
  const RTSMap* const theMap = gWorld.mMap;
  const auto Blocked = [&](const U2DPoint& p) {
    // Tiles off the map count as blocked, so the map edge acts as an obstacle like any other.
    const RTSTile* const theTile = theMap != nullptr ? theMap->GetTile(p.mX, p.mY) : nullptr;
    if (theTile == nullptr) return true;
    const int32_t theTerrain = theTile->GetTerrainType();
    return theWalker == nullptr || theTerrain < 0 || static_cast<uint32_t>(theTerrain) >= kkdTerrainClasses ||
           !theWalker->HasCapability(static_cast<uint32_t>(theTerrain));
  };
  std::vector<U2DPoint> theTiles;
  BuildRing(inPoint, inSize, theTiles);
  std::deque<bool> theRing;
  for (const U2DPoint& p : theTiles) theRing.push_back(Blocked(p));
  const size_t theCount = theRing.size();
  const auto Rotate = [&](bool inWhile) {
    // The count limits the loop to one full turn; a ring that is all blocked or all passable would
    // otherwise rotate forever.
    for (size_t i = 0; i < theCount && theRing.front() == inWhile; ++i) {
      theRing.push_back(theRing.front());
      theRing.pop_front();
    }
  };
  // The list may begin in the middle of a run that wraps round its end. With B blocked, "B...BB"
  // becomes "...BBB" here and "BBB..." after the next call, so the run is removed whole. Without
  // this step its tail would look like a second run.
  Rotate(true);   // blocked tiles to the end
  Rotate(false);  // then passable ones: the ring now starts with a blocked run
  int32_t theRemoved = 0;
  while (!theRing.empty() && theRing.front()) {
    theRing.pop_front();
    ++theRemoved;
  }
  // A dock needs a blocked run at least three tiles long; an entirely passable ring removes
  // nothing and fails here, though it passes for other buildings.
  if (theDock && theRemoved < 3) return false;
  return std::none_of(theRing.begin(), theRing.end(), [](bool b) { return b; });
}

// The checks run from the place itself to its surroundings, and the first failure ends the test.
// Without inFullCheck the answer is given after the threat check, so hills, choke points, spacing
// and the ring are not considered.
bool KDCPBuildManager::CanPlaceBuilding(uint16_t inArea, int32_t inType, const U2DPoint& inPoint, int32_t inSize,
                                        bool inEnlarge, bool inFullCheck, const U2DPoint&) const {
  if (IsNearBadBuildLocation(inPoint)) return false;
  const RTSMap* const theMap = gWorld.mMap;
  const int32_t theMapSize = theMap != nullptr ? theMap->GetWidth() : 0;
  const int32_t theKind = mPlayer->mMapKind;
  bool thePlaces = false;
  // This case takes precedence over inEnlarge and adds one row and one column on the high side
  // only: size 4 at (20,20) tests 5 by 5 tiles from (20,20).
  if (inType == Define(5) || (theKind == 27010 && theMapSize <= kkdcpSmallMap)) {
    thePlaces = KDCanPlaceOnTileRect(mPlayer, inType, inPoint.mX, inPoint.mY, inSize + 1, inSize + 1, 0, false);
  } else if (inEnlarge) {
    // Adds a margin of one tile on every side, so size 4 at (20,20) tests 6 by 6 tiles from
    // (19,19).
    thePlaces = KDCanPlaceOnTileRect(mPlayer, inType, inPoint.mX - 1, inPoint.mY - 1, inSize + 2, inSize + 2, 0, false);
  } else {
    thePlaces = KDCanPlaceOnTileRect(mPlayer, inType, inPoint.mX, inPoint.mY, inSize, inSize, 0, false);
  }
  if (!thePlaces) return false;
  const bool theDock = inType == Define(11);
  if (!theDock) {
    // The place must lie in the reference's path area. (A civilization that
    // may build on any continent linked to the reference tile's is told by
    // its attribute bits, which the player does not read yet.)
    if (gContinentManager.GetPathAreaIdAtPoint(inPoint, 2) != inArea) return false;
  } else {
    // A dock's own tile need not lie in the area; one neighbouring tile in it is enough. The four
    // diagonal corners are tried only when none of the collected tiles match.
    std::vector<U2DPoint> theAround;
    const GE2DPoint theOrigin(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY));
    KDCollectTilesAroundSquare(inPoint.mX, inPoint.mY, inSize, 1, false, false, theOrigin, theAround);
    const auto InArea = [inArea](const U2DPoint& p) { return gContinentManager.GetPathAreaIdAtPoint(p, 2) == inArea; };
    if (std::none_of(theAround.begin(), theAround.end(), InArea)) {
      const U2DPoint theCorners[4] = {{inPoint.mX - 1, inPoint.mY - 1},
                                      {inPoint.mX + inSize, inPoint.mY - 1},
                                      {inPoint.mX - 1, inPoint.mY + inSize},
                                      {inPoint.mX + inSize, inPoint.mY + inSize}};
      if (std::none_of(std::begin(theCorners), std::end(theCorners), InArea)) return false;
    }
  }
  if (IsTileThreatened(inPoint)) return false;
  if (!inFullCheck) return true;
  const bool theWater = IsWaterMapKind(theKind);
  if (!theWater && inType != Define(5) && gContinentManager.GetChokePointAtPoint(inPoint) != nullptr) return false;
  if (gContinentManager.GetHillAtPoint(inPoint) != nullptr) return false;
  const KDUnitClass* const theClass = KDGetUnitClass(inType);
  // Only classes built on an existing object are checked for the blocking class, and only at the
  // anchor tile.
  if (theClass != nullptr && theClass->TestFlag(kkdcpOnObjectFlag) &&
      KDFindLivingUnitOfClassOnTile(inPoint, kkdcpOnObjectBlocker) != nullptr)
    return false;
  if (!theDock && IsNearSettlement(inPoint.mX, inPoint.mY, 3.0f)) return false;
  if (!theWater && IsNearGate(inPoint.mX, inPoint.mY, 4.0f)) return false;
  // Standalone and on-object classes skip the ring test, as does an id with no class; all others
  // must leave the passage around them open.
  if (theClass != nullptr && !theClass->TestFlag(kkdcpStandaloneFlag) && !theClass->TestFlag(kkdcpOnObjectFlag))
    return PassesRingTest(inType, inPoint, inSize);
  return true;
}

bool KDCPBuildManager::IsTileThreatened(const U2DPoint& inPoint) const {
  if (mInfluenceTable == nullptr) return false;
  const RTSMap* const theMap = gWorld.mMap;
  const int32_t theMapSize = theMap != nullptr ? theMap->GetWidth() : 0;
  // Half the side of the square examined: normally one influence cell, but a single tile on small
  // maps of the water kinds.
  const int32_t h = IsWaterMapKind(mPlayer->mMapKind) && theMapSize <= 48 ? 1 : mInfluenceTable->GetCellSize();
  const int32_t theCell = mInfluenceTable->GetCellSize();
  U2DRectangle theCells;
  // Converts the square to cells, clamping at 0 so that a point near the low edge gives no
  // negative index. With cells of 8 and the point (5,20), x covers cells 0 to 1 and y cells 1 to
  // 3.
  theCells.mLeastX = std::max(inPoint.mX - h, 0) / theCell;
  theCells.mGreatestX = std::max(inPoint.mX + h, 0) / theCell;
  theCells.mLeastY = std::max(inPoint.mY - h, 0) / theCell;
  theCells.mGreatestY = std::max(inPoint.mY + h, 0) / theCell;
  if (mInfluenceTable->GetEnemyInfluenceInRect(static_cast<int32_t>(mPlayer->GetNumber()), theCells, true) <= 0)
    return false;
  // Influence alone is not a threat: an armed unit of another player must
  // stand in the rectangle.
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsInSquare(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), static_cast<float>(h),
                         theUnits);
  // Every owner other than this player counts, whatever its relation; dead units and those without
  // attack damage do not.
  return std::any_of(theUnits.begin(), theUnits.end(), [this](const KDUnit* u) {
    return u->GetOwner() != mPlayer && u->mHitPoints > 0 && u->GetAttackDamage() > 0.0f;
  });
}

// Builds the list in order of distance from the home point, so that must be set first. The early
// returns leave mShoreTilesCreated at 0, which lets a later call try again.
void KDCPBuildManager::CreateShoreTiles() {
  const RTSMap* const theMap = gWorld.mMap;
  if (theMap == nullptr || !HasStartingPosition()) return;
  const KDAIContinent* const theStart = gContinentManager.GetContinentAtPoint(mStartingPosition);
  if (theStart == nullptr) return;
  std::vector<U2DPoint> theShore;
  if (IsWaterMapKind(mPlayer->mMapKind)) {
    if (const KDAIContinent* theOcean = gContinentManager.GetContinentById(gContinentManager.GetLargestContinentId(2)))
      theOcean->CollectBorderPointsNear(theStart->GetId(), theShore, false);
  }
  // Reached on other map kinds, and also when the largest continent gave no border with the home
  // continent. Every adjacent region of kind 2 then contributes.
  if (theShore.empty()) {
    std::vector<uint16_t> theAdjacent;
    gContinentManager.GetAdjacentRegionIds(theStart->GetId(), theAdjacent);
    std::vector<U2DPoint> thePoints;
    for (uint16_t theId : theAdjacent) {
      const KDAIContinent* const theWater = gContinentManager.GetContinentById(theId);
      if (theWater == nullptr || theWater->GetKind() != 2) continue;
      theWater->CollectBorderPointsNear(theStart->GetId(), thePoints, false);
      theShore.insert(theShore.end(), thePoints.begin(), thePoints.end());
    }
  }
  // The loop walks a copy because inserting into theShore can invalidate its iterators, and
  // because the added ring tiles must not be widened in turn.
  const std::vector<U2DPoint> theCopy = theShore;
  std::vector<U2DPoint> theRing;
  for (const U2DPoint& p : theCopy) {
    KDGetTileRing(p.mX, p.mY, 1, theRing);
    theShore.insert(theShore.end(), theRing.begin(), theRing.end());
  }
  // Brings equal tiles together, as std::unique removes only neighbouring duplicates. It also
  // settles ties in the distance sort below: lower y first, then higher x.
  std::sort(theShore.begin(), theShore.end(), [](const U2DPoint& a, const U2DPoint& b) {
    return a.mY != b.mY ? a.mY < b.mY : a.mX > b.mX;
  });
  theShore.erase(std::unique(theShore.begin(), theShore.end()), theShore.end());
  std::erase_if(theShore, [theMap](const U2DPoint& p) {
    const RTSTile* const theTile = theMap->GetTile(p.mX, p.mY);
    return theTile == nullptr || (theTile->GetTerrainType() != 1 && theTile->GetTerrainType() != 10);
  });
  const U2DPoint s = mStartingPosition;
  // Stability keeps the earlier order among equal distances. From a home at (10,10), both (13,10)
  // and (7,10) are at 9, and (13,10) stays first.
  std::stable_sort(theShore.begin(), theShore.end(), [&s](const U2DPoint& a, const U2DPoint& b) {
    const int32_t da = (a.mX - s.mX) * (a.mX - s.mX) + (a.mY - s.mY) * (a.mY - s.mY);
    const int32_t db = (b.mX - s.mX) * (b.mX - s.mX) + (b.mY - s.mY) * (b.mY - s.mY);
    return da < db;
  });
  // Appends to the member, so running this again on a filled list would repeat its tiles.
  mShoreTiles.insert(mShoreTiles.end(), theShore.begin(), theShore.end());
  // Set even when no tile survived the filter: an empty list with this flag means the search was
  // done and found no shore.
  mShoreTilesCreated = 1;
}
