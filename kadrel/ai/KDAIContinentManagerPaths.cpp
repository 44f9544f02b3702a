// The hub's path-area, sector, sub-sector, forest and tile-weight look-ups,
// the unit reachability queries and the release of the analysis buffers.
#include <algorithm>

#include "kadrel/ai/KDAIAStarStorage.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

// Gives null both for an index past the end and for an empty slot, so the look-ups by id built on
// it accept any id and their callers test only for null.
template <class T>
T* Entry(const std::vector<T*>& inTable, size_t inIndex) {
  return inIndex < inTable.size() ? inTable[inIndex] : nullptr;
}

/// Domain bits of a class's flag byte the reach test reads.
constexpr uint8_t kReachesEverywhere = 1;  // bit 0
constexpr uint8_t kNaval = 4;              // bit 2

}  // namespace

// Takes the objects from the first source that applies: a saved read of this tile, then the query
// set in mTileObjects, then the manager's own mUnitTileObjects. A tile without a saved read falls
// through to the live query. Both paths end in NoteRead, so replayed reads are recorded like live
// ones.
void KDAIContinentManager::GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const {
  if (!mSavedReads.empty()) {
    const auto theSaved = mSavedReads.find(inTile);
    if (theSaved != mSavedReads.end()) {
      outObjects = theSaved->second;
      NoteRead(inTile, outObjects);
      return;
    }
  }
  const KDAITileObjectQuery& theQuery =
      mTileObjects != nullptr ? *mTileObjects : static_cast<const KDAITileObjectQuery&>(mUnitTileObjects);
  theQuery.GetTileObjects(inTile, outObjects);
  NoteRead(inTile, outObjects);
}

// Keeps the latest non-empty read of each tile while recording is on. An empty read erases the
// earlier entry, so a tile missing from mReadTiles was either not read or last found empty.
void KDAIContinentManager::NoteRead(const RTSTile* inTile, const std::vector<KDAITileObject>& inObjects) const {
  if (!mRecordingReads || inTile == nullptr) return;
  if (inObjects.empty()) {
    mReadTiles.erase(inTile);
  } else {
    mReadTiles[inTile] = inObjects;
  }
}

int32_t KDAIContinentManager::GetTreeVarietyOnTile(const RTSTile* inTile) const {
  if (inTile == nullptr || inTile->GetTerrainType() == kRTSTerrainWater) return 0;
  // The shared buffer spares an allocation per call, but its contents last only until the next
  // call of this method.
  std::vector<KDAITileObject>& theObjects = mObjectBuffer;
  GetTileObjects(inTile, theObjects);
  for (const KDAITileObject& theObject : theObjects) {
    if (theObject.IsTree()) return theObject.mTreeVariety;
  }
  return 0;
}

bool KDAIContinentManager::AreContinentsLinkedForUnit(const KDUnit* inUnit, const KDAIContinent* inFirst,
                                                      const KDAIContinent* inSecond) const {
  // A missing unit or class is not refused here; it is passed on as mask 0.
  const uint32_t theFlags = inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->GetTerrainMask(inUnit) : 0;
  return AreContinentsLinked(inFirst, inSecond, theFlags);
}

// Tests run from cheap to specific: both tiles on the grid, then the same continent, which is
// enough for any unit even without a class or player. Across continents a naval class needs a
// shared water group, and any other class needs the bit that reaches everywhere.
bool KDAIContinentManager::IsTileReachableByUnit(const KDUnit* inUnit, int32_t inX, int32_t inY) const {
  if (inUnit == nullptr || !IsInsideGrid(inUnit->mTileX, inUnit->mTileY) || !IsInsideGrid(inX, inY)) return false;
  if (GetContinentAtTile(inUnit->mTileX, inUnit->mTileY) == GetContinentAtTile(inX, inY)) return true;
  const KDUnitClass* theClass = inUnit->mUnitClass;
  if (theClass == nullptr || inUnit->mPlayer == nullptr) return false;
  // Tested before kReachesEverywhere, so a class with both bits set, value 5, is still held to the
  // water-group test.
  if ((theClass->mMovementDomain & kNaval) != 0) {
    const int32_t theSize = std::max(theClass->mFootprintSize, 1);
    uint16_t theGroup = 0;
    // The first footprint tile with a group decides. A unit at (10, 20) of size 2 tries (10, 20),
    // (10, 21), (11, 20) and (11, 21), and stops at the first non-zero answer.
    for (int32_t theX = inUnit->mTileX; theX < inUnit->mTileX + theSize && theGroup == 0; ++theX) {
      for (int32_t theY = inUnit->mTileY; theY < inUnit->mTileY + theSize && theGroup == 0; ++theY) {
        theGroup = GetPathAreaIdAtPoint(U2DPoint{theX, theY}, 1);
      }
    }
    // 0 means no area, so it must not count as a match between two tiles that both lack one.
    return theGroup != 0 && theGroup == GetPathAreaIdAtPoint(U2DPoint{inX, inY}, 1);
  }
  return (theClass->mMovementDomain & kReachesEverywhere) != 0;
}

// Fewer than two points agree trivially. Otherwise each point is compared with the last one; a 0
// is compared like any other group, so points that all lack an area also agree.
bool KDAIContinentManager::ArePointsInOneWaterGroup(const std::vector<U2DPoint>& inPoints) const {
  if (inPoints.size() < 2) return true;
  const uint16_t theLast = GetPathAreaIdAtPoint(inPoints.back(), 1);
  for (size_t i = inPoints.size() - 1; i-- > 0;) {
    if (GetPathAreaIdAtPoint(inPoints[i], 1) != theLast) return false;
  }
  return true;
}

KDAIPathSector* KDAIContinentManager::GetPathSectorAtPoint(const U2DPoint& inPoint) const {
  const int32_t theSide = mSectorInformation.mSide;
  // The grid test must precede the division: integer division rounds towards zero, so a coordinate
  // of -1 would otherwise land in the first row or column.
  if (theSide <= 0 || !IsInsideGrid(inPoint.mX, inPoint.mY)) return nullptr;
  // Sector numbers start at 1. With side 16 and 8 sectors per row, point (35, 20) gives 2 * 8 + 1
  // + 1 = 18.
  const int32_t theIndex = (inPoint.mX / theSide) * mSectorInformation.mPerRow + inPoint.mY / theSide + 1;
  return Entry(mPathSectors, static_cast<size_t>(theIndex));
}

KDAIPathSector* KDAIContinentManager::GetPathSectorById(uint16_t inId) const { return Entry(mPathSectors, inId); }

// Reads the id from the grid when there is one and otherwise searches the sector's tile sets. 0
// means off the grid or in no sub-sector.
uint16_t KDAIContinentManager::GetPathSubSectorIdAtTile(int32_t inX, int32_t inY) const {
  if (!IsInsideGrid(inX, inY)) return 0;
  if (!mSubSectorGrid.empty()) {
    return mSubSectorGrid[static_cast<size_t>(inX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(inY)];
  }
  return GetPathSubSectorIdAtPoint(U2DPoint{inX, inY});
}

KDAIPathSubSector* KDAIContinentManager::GetPathSubSectorAtTile(int32_t inX, int32_t inY) const {
  const uint16_t theId = GetPathSubSectorIdAtTile(inX, inY);
  return theId != 0 ? Entry(mPathSubSectors, theId) : nullptr;
}

// Searches the tile sets of the sector's sub-sectors and uses neither the id grid nor the id
// table, so it works while the grid is empty.
KDAIPathSubSector* KDAIContinentManager::GetPathSubSectorAtPoint(const U2DPoint& inPoint) const {
  const KDAIPathSector* theSector = GetPathSectorAtPoint(inPoint);
  if (theSector == nullptr) return nullptr;
  for (const auto& [theId, theSubSector] : theSector->GetSubSectors()) {
    if (theSubSector->GetTiles().Contains(inPoint)) return theSubSector;
  }
  return nullptr;
}

uint16_t KDAIContinentManager::GetPathSubSectorIdAtPoint(const U2DPoint& inPoint) const {
  const KDAIPathSubSector* theSubSector = GetPathSubSectorAtPoint(inPoint);
  return theSubSector != nullptr ? theSubSector->GetId() : 0;
}

KDAIPathSubSector* KDAIContinentManager::GetPathSubSectorById(uint16_t inId) const {
  return Entry(mPathSubSectors, inId);
}

KDAIPathArea* KDAIContinentManager::GetPathAreaById(uint16_t inId) const { return Entry(mPathAreas, inId); }

// The tile's sub-sector answers first. If it has no area, or its id leads to an empty slot, the
// search goes on through the continent's areas in mode 2 and through the sector in other modes.
KDAIPathArea* KDAIContinentManager::GetPathAreaAtPoint(const U2DPoint& inPoint) const {
  if (mMap == nullptr || mMap->GetTile(inPoint.mX, inPoint.mY) == nullptr) return nullptr;
  const KDAIPathSubSector* theSubSector = GetPathSubSectorAtTile(inPoint.mX, inPoint.mY);
  if (theSubSector != nullptr && !theSubSector->HasNoArea()) {
    if (KDAIPathArea* theArea = GetPathAreaById(theSubSector->GetPathAreaId())) return theArea;
  }
  if (mAnalysisMode == 2) {
    const KDAIContinent* theContinent = GetContinentAtPoint(inPoint);
    if (theContinent == nullptr) return nullptr;
    const std::vector<uint16_t>& theIds = theContinent->GetPathAreaIds();
    // Runs from the end, so the area listed later wins if two contain the point.
    for (size_t i = theIds.size(); i-- > 0;) {
      KDAIPathArea* theArea = GetPathAreaById(theIds[i]);
      if (theArea != nullptr && theArea->ContainsPoint(inPoint)) return theArea;
    }
    return nullptr;
  }
  const KDAIPathSector* theSector = GetPathSectorAtPoint(inPoint);
  return theSector != nullptr ? theSector->FindPathAreaAt(inPoint) : nullptr;
}

uint16_t KDAIContinentManager::GetPathAreaIdAtPoint(const U2DPoint& inPoint, int32_t inSelector) const {
  const KDAIPathArea* theArea = GetPathAreaAtPoint(inPoint);
  return theArea != nullptr ? theArea->GetGroupId(inSelector) : 0;
}

// Tries the point's own area, then scans the square around it by rising x and, within that, rising
// y. The first hit is returned, not the nearest: from (10, 10) with radius 2, a match at (8, 8)
// comes before one at (10, 11).
uint16_t KDAIContinentManager::FindPathAreaIdOfTypeNear(const U2DPoint& inPoint, int32_t inKind, int32_t inRadius,
                                                        bool inFallBackToOwn) const {
  const KDAIPathArea* theOwn = GetPathAreaAtPoint(inPoint);
  if (theOwn != nullptr && theOwn->GetKind() == inKind) return theOwn->GetPathAreaId();
  for (int32_t theX = inPoint.mX - inRadius; theX <= inPoint.mX + inRadius; ++theX) {
    for (int32_t theY = inPoint.mY - inRadius; theY <= inPoint.mY + inRadius; ++theY) {
      if (theX == inPoint.mX && theY == inPoint.mY) continue;
      const KDAIPathArea* theArea = GetPathAreaAtPoint(U2DPoint{theX, theY});
      if (theArea != nullptr && theArea->GetKind() == inKind) return theArea->GetPathAreaId();
    }
  }
  // The fallback id belongs to an area of another kind, so a caller that asks for it can't take
  // the kind for granted.
  return inFallBackToOwn && theOwn != nullptr ? theOwn->GetPathAreaId() : 0;
}

KDAIForest* KDAIContinentManager::GetForestById(uint16_t inId) const { return Entry(mForests, inId); }

KDAIForest* KDAIContinentManager::GetForestAtPoint(const U2DPoint& inPoint) const {
  const KDAIContinent* theContinent = GetContinentAtPoint(inPoint);
  if (theContinent == nullptr) return nullptr;
  const std::vector<uint16_t>& theIds = theContinent->GetForestIds();
  for (size_t i = theIds.size(); i-- > 0;) {
    KDAIForest* theForest = GetForestById(theIds[i]);
    if (theForest != nullptr && theForest->ContainsPoint(inPoint)) return theForest;
  }
  return nullptr;
}

KDAIForest* KDAIContinentManager::GetForestAtUnit(const KDUnit* inUnit) const {
  return inUnit != nullptr ? GetForestAtPoint(U2DPoint{inUnit->mTileX, inUnit->mTileY}) : nullptr;
}

// Does nothing while a standing tree is still on the tile, so the tree's state must change before
// the call. Otherwise it takes the tile out of its forest, lowers the weights around it and
// deletes the forest once it has no points left.
void KDAIContinentManager::RemoveTreeTile(const U2DPoint& inPoint) {
  KDAIForest* theForest = GetForestAtPoint(inPoint);
  const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inPoint.mX, inPoint.mY) : nullptr;
  if (theForest == nullptr) return;
  // A local list is needed because GetTreeVarietyOnTile below refills the shared mObjectBuffer.
  std::vector<KDAITileObject> theObjects;
  GetTileObjects(theTile, theObjects);
  const bool theStillTree = GetTreeVarietyOnTile(theTile) != 0 &&
                            std::any_of(theObjects.begin(), theObjects.end(),
                                        [](const KDAITileObject& inObject) { return inObject.IsStandingTree(); });
  if (theStillTree) return;
  theForest->RemovePoint(inPoint);
  constexpr int32_t kOrder[9][2] = {{0, 0}, {-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
  for (const auto& theStep : kOrder) {
    const int32_t theX = inPoint.mX + theStep[0];
    const int32_t theY = inPoint.mY + theStep[1];
    if (mMap->GetTile(theX, theY) == nullptr) continue;
    const int8_t theWeight = GetTileWeight(theX, theY);
    // Lowers positive weights by 10 but not below 0: 25 becomes 15 and 6 becomes 0. Zero and
    // negative weights stay as they are.
    if (theWeight > 0) SetTileWeight(theX, theY, static_cast<int8_t>(std::max(theWeight - 10, 0)));
  }
  if (theForest->GetPointCount() != 0) return;
  // An emptied forest goes whether or not its continent still exists.
  if (KDAIContinent* theContinent = GetContinentById(theForest->GetContinentId())) {
    theContinent->RemoveForest(theForest->GetForestId());
  }
  // The slot is cleared rather than erased, so the other forests keep their ids. The continent's
  // list, the table and the registration are all dealt with before the delete, which would
  // otherwise leave them naming a dead forest.
  if (theForest->GetForestId() < mForests.size()) mForests[theForest->GetForestId()] = nullptr;
  UnregisterArea(theForest);
  delete theForest;
}

// Weights belong to the map they were set for; after a change of map every tile reads 0 until
// SetTileWeight builds a new table.
int8_t KDAIContinentManager::GetTileWeight(int32_t inX, int32_t inY) const {
  if (mMap == nullptr || mMap->GetTile(inX, inY) == nullptr || mTileWeightMap != mMap) return 0;
  const size_t theCell = static_cast<size_t>(inX) * static_cast<size_t>(mTileWeightSide) + static_cast<size_t>(inY);
  return theCell < mTileWeights.size() ? mTileWeights[theCell] : 0;
}

void KDAIContinentManager::SetTileWeight(int32_t inX, int32_t inY, int8_t inWeight) {
  if (mMap == nullptr || mMap->GetTile(inX, inY) == nullptr) return;
  // The table is built on the first write and again when the map or its side changes, which resets
  // all weights to 0. A changed side would also make the old cell indices wrong.
  if (mTileWeightMap != mMap || mTileWeightSide != mMap->GetTilesPerSide()) {
    mTileWeightMap = mMap;
    mTileWeightSide = mMap->GetTilesPerSide();
    mTileWeights.assign(static_cast<size_t>(mTileWeightSide) * static_cast<size_t>(mTileWeightSide), 0);
  }
  mTileWeights[static_cast<size_t>(inX) * static_cast<size_t>(mTileWeightSide) + static_cast<size_t>(inY)] = inWeight;
}

// Returns the first object that blocks, in the order the query lists them, or -1 for no blocker or
// no tile.
int32_t KDAIContinentManager::GetBlockingUnitIdAt(const U2DPoint& inPoint) const {
  const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inPoint.mX, inPoint.mY) : nullptr;
  if (theTile == nullptr) return -1;
  std::vector<KDAITileObject> theObjects;
  GetTileObjects(theTile, theObjects);
  for (const KDAITileObject& theObject : theObjects) {
    // A gate is considered even when it does not occupy its tile.
    if (!theObject.mOccupiesTile && !theObject.IsGate()) continue;
    if (theObject.mHidden || theObject.mHitPoints <= 0) continue;
    // A tree with nothing left to gather does not block, even if it still has hit points.
    if (theObject.IsTree() && theObject.mResourceAmount <= 0) continue;
    return theObject.mUnitId;
  }
  return -1;
}

// The node pool is reached through a static call, not through this manager, so
// ReleaseAnalysisResults can drop the results without touching it.
void KDAIContinentManager::ReleaseAnalysisBuffers() {
  ReleaseAnalysisResults();
  KDAIAStarStorage::ReleaseNodePool();
}

void KDAIContinentManager::ReleaseAnalysisResults() {
  ClearAll();
  mContinentGrid = {};
  mAdjacency = {};
  mSubSectorGrid = {};
  mWeightGrid = {};
  mTreeCounts = {};
  mTileWeights = {};
  // Without this reset, SetTileWeight could find map and side unchanged, skip building the table
  // and write into the emptied vector.
  mTileWeightMap = nullptr;
  mTileWeightSide = 0;
}
