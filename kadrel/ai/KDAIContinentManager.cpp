// The analysis hub: its tables and grids, the region, continent and area
// look-ups, linking, statistics, registration and clearing.
#include "kadrel/ai/KDAIContinentManager.h"

#include <algorithm>
#include <limits>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIAStarPathSectorGoal.h"
#include "kadrel/ai/KDAIArea.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIHill.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDUnit.h"

// Turns a tile into a region id, and that id into a continent through a table indexed by id, where
// id 0 stands for none and its slot stays null. Look-ups for hills and chokepoints go through the
// continent first and test only the ids it lists. Questions about neighbours read a matrix indexed
// by two region ids. The typed tables own their objects, while the serial map only points at them,
// so an object has to leave that map before or together with its deletion. Continents must be in
// place before chokepoints are registered, because registration also lists the chokepoint on its
// continent.
KDAIContinentManager gContinentManager;

namespace {

// Deletes what the table owns. T must be a complete type here so that its destructor runs. The
// null slot 0 needs no test, since deleting null does nothing.
template <class T>
void DeleteTable(std::vector<T*>& ioTable) {
  for (T*& theEntry : ioTable) {
    delete theEntry;
    // Nulling the slot at once means that a look-up by id during a later delete in this loop finds
    // null instead of a dead object.
    theEntry = nullptr;
  }
  ioTable.clear();
}

// An index past the end and an empty slot both give null, so callers need one test only and may
// pass ids that were never handed out.
template <class T>
T* TableEntry(const std::vector<T*>& inTable, size_t inIndex) {
  return inIndex < inTable.size() ? inTable[inIndex] : nullptr;
}

}  // namespace

KDAIContinentManager::KDAIContinentManager() = default;

KDAIContinentManager::~KDAIContinentManager() { ReleaseAnalysisResults(); }

const RTSRegionTable<KDComplexUnit>* KDAIContinentManager::GetUnitRegionTable() const {
  return mMap != nullptr ? mMap->GetComplexUnitTable() : nullptr;
}

uint16_t KDAIContinentManager::GetRegionId(int32_t inX, int32_t inY) const {
  // Negative coordinates fail this test too, because IsInsideGrid compares them as unsigned. The
  // index below relies on that.
  if (!IsInsideGrid(inX, inY)) return 0;
  if (!mContinentGrid.empty()) {
    // The grid is stored x first: with a width of 100, tile (3, 7) is entry 3 × 100 + 7 = 307.
    // Swapping the factors would read the mirrored tile.
    return mContinentGrid[static_cast<size_t>(inX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(inY)];
  }
  // Small maps give the grid up after the area stage: the sector's
  // continents answer instead.
  const KDAIPathSector* theSector = GetPathSectorAtPoint(U2DPoint{inX, inY});
  if (theSector == nullptr) return 0;
  const std::vector<KDAIContinent*>& theContinents = theSector->GetContinents();
  for (size_t i = theContinents.size(); i-- > 0;) {
    if (theContinents[i] != nullptr && theContinents[i]->ContainsPoint(U2DPoint{inX, inY})) return theContinents[i]->GetId();
  }
  return 0;
}

uint16_t KDAIContinentManager::GetUnitRegionId(const KDUnit* inUnit) const {
  if (inUnit == nullptr) return 0;
  return GetRegionId(inUnit->mTileX, inUnit->mTileY);
}

KDAIContinent* KDAIContinentManager::GetContinentAtTile(int32_t inX, int32_t inY) const {
  const uint16_t theId = GetRegionId(inX, inY);
  return theId != 0 ? GetContinentById(theId) : nullptr;
}

KDAIContinent* KDAIContinentManager::GetContinentById(uint16_t inId) const { return TableEntry(mContinents, inId); }

void KDAIContinentManager::AppendContinentTiles(uint16_t inId, std::vector<U2DPoint>& ioTiles) const {
  if (const KDAIContinent* const theContinent = GetContinentById(inId)) theContinent->AppendTiles(ioTiles);
}

// Uses the tiles of the point set, whereas GetContinentLocation takes the centroid of the outline,
// so the two can differ. (0, 0) is also a real tile; a caller who must tell a missing continent
// apart has to check GetContinentById.
U2DPoint KDAIContinentManager::GetContinentCenter(uint16_t inId) const {
  const KDAIContinent* const theContinent = GetContinentById(inId);
  return theContinent != nullptr ? theContinent->GetPointSet().ComputeCenterPoint(true) : U2DPoint{0, 0};
}

KDAIContinent* KDAIContinentManager::GetContinentOfUnit(const KDUnit* inUnit) const {
  return inUnit != nullptr ? GetContinentAtTile(inUnit->mTileX, inUnit->mTileY) : nullptr;
}

KDAIArea* KDAIContinentManager::FindArea(int32_t inSerial) const {
  const auto theFound = mAreas.find(inSerial);
  return theFound != mAreas.end() ? theFound->second : nullptr;
}

bool KDAIContinentManager::AreRegionsAdjacent(uint16_t inA, uint16_t inB) const {
  // Ids at or above the region count would index outside the matrix. With a count of 0, as after
  // ClearAll, every pair is refused here.
  if (inA >= mRegionCount || inB >= mRegionCount) return false;
  // One row per first region: with 5 regions, the pair (2, 3) is entry 2 × 5 + 3 = 13.
  return mAdjacency[static_cast<size_t>(inA) * static_cast<size_t>(mRegionCount) + inB] != 0;
}

void KDAIContinentManager::GetAdjacentRegionIds(uint16_t inRegion, std::vector<uint16_t>& outIds) const {
  outIds.clear();
  if (inRegion >= mRegionCount) return;
  // Stops at 1 because 0 means no region. The descending order carries over to callers that keep
  // the first of equal candidates.
  for (int32_t i = mRegionCount - 1; i >= 1; --i) {
    if (AreRegionsAdjacent(inRegion, static_cast<uint16_t>(i))) outIds.push_back(static_cast<uint16_t>(i));
  }
}

void KDAIContinentManager::GetAdjacentRegionIdsExcludingSelf(uint16_t inRegion, std::vector<uint16_t>& outIds) const {
  GetAdjacentRegionIds(inRegion, outIds);
  std::erase(outIds, inRegion);
}

bool KDAIContinentManager::TileTouchesRegion(int32_t inX, int32_t inY, uint16_t inRegion, bool inStopAtFirst,
                                             bool inCollect, std::vector<U2DPoint>* outPoints) const {
  const uint16_t theOwn = GetRegionId(inX, inY);
  // A tile that already lies in the region answers at once, and nothing is added to outPoints in
  // that case, even with inCollect.
  if (theOwn == inRegion) return true;
  // The matrix rules out regions that touch nowhere, which spares the scan of the surrounding
  // tiles for most distant pairs.
  if (!AreRegionsAdjacent(theOwn, inRegion)) return false;
  bool theFound = false;
  for (int32_t theX = inX - 1; theX <= inX + 1; ++theX) {
    for (int32_t theY = inY - 1; theY <= inY + 1; ++theY) {
      if (!IsInsideGrid(theX, theY) || GetRegionId(theX, theY) != inRegion) continue;
      theFound = true;
      if (inCollect && outPoints != nullptr) outPoints->push_back(U2DPoint{theX, theY});
      if (inStopAtFirst) break;
    }
  }
  return theFound;
}

// Empty table entries are passed over, and a region without neighbours gives true, as does an id
// outside the matrix.
bool KDAIContinentManager::AreAllAdjacentRegionsOfKind(uint16_t inRegion, uint8_t inKind) const {
  std::vector<uint16_t> theIds;
  GetAdjacentRegionIdsExcludingSelf(inRegion, theIds);
  for (uint16_t theId : theIds) {
    const KDAIContinent* theContinent = GetContinentById(theId);
    if (theContinent != nullptr && theContinent->GetKind() != inKind) return false;
  }
  return true;
}

// Hands back inPoint unchanged when it has no continent, is already on land, or no land continent
// adjoins its own. Only directly adjacent continents are considered, so closer land further along
// the graph is not found.
U2DPoint KDAIContinentManager::FindNearestPointOnAdjacentLand(const U2DPoint& inPoint) const {
  const KDAIContinent* theContinent = GetContinentAtPoint(inPoint);
  if (theContinent == nullptr || theContinent->GetKind() == kkdaickLand) return inPoint;
  std::vector<uint16_t> theIds;
  GetAdjacentRegionIdsExcludingSelf(theContinent->GetId(), theIds);
  bool theFound = false;
  U2DPoint theBest = inPoint;
  int64_t theBestDistance = 0;
  for (uint16_t theId : theIds) {
    const KDAIContinent* theLand = GetContinentById(theId);
    if (theLand == nullptr || theLand->GetKind() != kkdaickLand) continue;
    const U2DPoint theCandidate = theLand->GetClosestPoint(inPoint);
    const int64_t theDistance = KDAISquaredDistance(theCandidate, inPoint);
    // The strict comparison keeps the earlier candidate on equal distance, and since ids arrive in
    // descending order, that is the continent with the higher id.
    if (!theFound || theDistance < theBestDistance) {
      theFound = true;
      theBest = theCandidate;
      theBestDistance = theDistance;
    }
  }
  return theBest;
}

// The result is the union of both neighbour lists: if one region touches 1 and 2 and the other 2
// and 5, the outcome is 1, 2, 5, less what the filter refuses. The filter can be asked twice about
// the same id.
void KDAIContinentManager::CollectRegionsAdjacentToBoth(uint16_t inA, uint16_t inB, std::vector<uint16_t>& outIds,
                                                        const KDAIRegionFilter& inFilter) const {
  outIds.clear();
  std::vector<uint16_t> theIds;
  for (uint16_t theRegion : {inA, inB}) {
    GetAdjacentRegionIds(theRegion, theIds);
    for (uint16_t theId : theIds) {
      if (inFilter.Accept(theId)) outIds.push_back(theId);
    }
  }
  // Sorting comes first because unique removes only neighbouring duplicates; it also leaves the
  // result ascending.
  std::sort(outIds.begin(), outIds.end());
  outIds.erase(std::unique(outIds.begin(), outIds.end()), outIds.end());
}

bool KDAIContinentManager::AreContinentsLinked(const KDAIContinent* inFirst, const KDAIContinent* inSecond,
                                               uint32_t inFlags) const {
  // A continent is linked to itself whatever the flags, so this test has to precede the one that
  // refuses flags of 0.
  if (inFirst != nullptr && inFirst == inSecond) return true;
  if (inFlags == 0 || inFirst == nullptr || inSecond == nullptr) return false;
  int32_t theSlot = 0;
  // The ground bit is masked out: flags 7 become 3 and use slot 3, while flags 4 become 0 and give
  // false for two different continents.
  switch (inFlags & (kkdaiMoveCliff | kkdaiMoveWater)) {
    case kkdaiMoveCliff | kkdaiMoveWater: theSlot = 3; break;
    case kkdaiMoveCliff: theSlot = 1; break;
    case kkdaiMoveWater: theSlot = 2; break;
    default: return false;
  }
  const uint16_t theId = inFirst->GetLinkId(theSlot);
  // Link id 0 means not linked, so two continents that both hold 0 must not count as a match.
  return theId != 0 && theId == inSecond->GetLinkId(theSlot);
}

KDAIHill* KDAIContinentManager::GetHillAtPoint(const U2DPoint& inPoint) const {
  const KDAIContinent* theContinent = GetContinentAtPoint(inPoint);
  if (theContinent == nullptr) return nullptr;
  const std::vector<uint16_t>& theIds = theContinent->GetHillIds();
  // The ids are kept ascending, so walking backwards lets the highest hill id win where hills
  // overlap.
  for (size_t i = theIds.size(); i-- > 0;) {
    KDAIHill* theHill = TableEntry(mHills, theIds[i]);
    if (theHill != nullptr && theHill->ContainsPoint(inPoint)) return theHill;
  }
  return nullptr;
}

KDAIChokePoint* KDAIContinentManager::GetChokePointAtPoint(const U2DPoint& inPoint) const {
  const KDAIContinent* theContinent = GetContinentAtPoint(inPoint);
  // Chokepoints are looked up on land continents only; a point on another kind gives null without
  // reading the id list.
  if (theContinent == nullptr || theContinent->GetKind() != kkdaickLand) return nullptr;
  const std::vector<uint32_t>& theIds = theContinent->GetChokePointIds();
  for (size_t i = theIds.size(); i-- > 0;) {
    KDAIChokePoint* theChokePoint = TableEntry(mChokePoints, theIds[i]);
    if (theChokePoint != nullptr && theChokePoint->ContainsPoint(inPoint)) return theChokePoint;
  }
  return nullptr;
}

// Scans the whole table without narrowing by continent, and the highest rectangle id wins where
// areas overlap.
KDAIRectangleArea* KDAIContinentManager::GetRectangleAreaAtPoint(const U2DPoint& inPoint) const {
  for (size_t i = mRectangleAreas.size(); i-- > 0;) {
    if (mRectangleAreas[i] != nullptr && mRectangleAreas[i]->ContainsPoint(inPoint)) return mRectangleAreas[i];
  }
  return nullptr;
}

void KDAIContinentManager::CollectChokePoints(std::vector<KDAIChokePoint*>& outList, uint16_t inContinentId,
                                              bool inClearFirst) const {
  if (inClearFirst) outList.clear();
  if (const KDAIContinent* theContinent = GetContinentById(inContinentId)) {
    const std::vector<uint32_t>& theIds = theContinent->GetChokePointIds();
    for (size_t i = theIds.size(); i-- > 0;) {
      if (KDAIChokePoint* theChokePoint = TableEntry(mChokePoints, theIds[i])) outList.push_back(theChokePoint);
    }
  } else if (inContinentId == 0) {
    for (size_t i = mChokePoints.size(); i-- > 0;) {
      if (mChokePoints[i] != nullptr) outList.push_back(mChokePoints[i]);
    }
  }
}

// Appends without clearing the list, in ascending order of serial. Only bounding boxes are
// compared, so an area may be listed although its own tiles miss the rectangle.
void KDAIContinentManager::CollectAreasOverlappingRectangle(const U2DRectangle& inRectangle,
                                                            std::vector<KDAIArea*>& outList) const {
  for (const auto& [theSerial, theArea] : mAreas) {
    const U2DRectangle& theBounds = theArea->GetBounds();
    // Edges are inclusive: bounds from 3 to 5 and a rectangle from 5 to 9 overlap on that axis.
    if (theBounds.mLeastX <= inRectangle.mGreatestX && inRectangle.mLeastX <= theBounds.mGreatestX &&
        theBounds.mLeastY <= inRectangle.mGreatestY && inRectangle.mLeastY <= theBounds.mGreatestY) {
      outList.push_back(theArea);
    }
  }
}

void KDAIContinentManager::GetContinentLocation(uint16_t inId, int32_t& outX, int32_t& outY) const {
  const KDAIContinent* theContinent = GetContinentById(inId);
  const U2DPoint theCentre = theContinent != nullptr ? theContinent->GetOutline().GetCentroid() : U2DPoint{};
  outX = theCentre.mX;
  outY = theCentre.mY;
}

void KDAIContinentManager::GetContinentPoints(uint16_t inId, std::vector<U2DPoint>& outPoints) const {
  if (const KDAIContinent* theContinent = GetContinentById(inId)) theContinent->GetPointSet().BuildPointList(outPoints, true);
}

bool KDAIContinentManager::IsShorePoint(int32_t inX, int32_t inY) const {
  // Binary search needs the shore tiles in sorted order; an unsorted insertion would make tiles
  // that are present go unfound.
  return std::binary_search(mShoreTiles.begin(), mShoreTiles.end(), U2DPoint{inX, inY});
}

uint16_t KDAIContinentManager::GetLargestContinentId(uint8_t inKind) const {
  uint16_t theBest = 0;
  uint32_t theBestSize = 0;
  // The test runs before the decrement takes effect in the body, so a table of 4 entries visits 3,
  // 2, 1 and an empty one visits nothing.
  for (size_t i = mContinents.size(); i-- > 1;) {
    const KDAIContinent* theContinent = mContinents[i];
    if (theContinent == nullptr || (inKind != 0 && theContinent->GetKind() != inKind)) continue;
    // Walking down from the highest id, only a strictly larger continent
    // replaces the best, so the highest id wins ties.
    if (theBest == 0 || theContinent->GetPointCount() > theBestSize) {
      theBest = theContinent->GetId();
      theBestSize = theContinent->GetPointCount();
    }
  }
  return theBest;
}

KDAIContinent* KDAIContinentManager::GetRandomContinent(uint8_t inKind, URandom& ioRandom,
                                                        uint32_t inMinimumSize) const {
  std::vector<KDAIContinent*> theCandidates;
  for (size_t i = mContinents.size(); i-- > 1;) {
    KDAIContinent* theContinent = mContinents[i];
    if (theContinent == nullptr) continue;
    // Kind 0 leaves out map-edge continents here, whereas GetLargestContinentId with kind 0 counts
    // them.
    const bool theKindFits = inKind == 0 ? theContinent->GetKind() != kkdaickEdge : theContinent->GetKind() == inKind;
    if (theKindFits && theContinent->GetPointCount() >= inMinimumSize) theCandidates.push_back(theContinent);
  }
  // Returning before the draw leaves the random generator untouched when nothing qualifies. The
  // fixed candidate order makes the same draw pick the same continent.
  if (theCandidates.empty()) return nullptr;
  return theCandidates[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(theCandidates.size()), ioRandom))];
}

KDAIArea* KDAIContinentManager::GetRandomAreaOfKind(int32_t inKind, URandom& ioRandom, uint16_t inRegion) const {
  std::vector<KDAIArea*> theCandidates;
  for (const auto& [theSerial, theArea] : mAreas) {
    if (theArea->GetAreaKind() != inKind) continue;
    // An area belongs to the region under its outline's centroid, so one that reaches into several
    // regions counts for that one only. Region 0 accepts all.
    if (inRegion != 0 && GetRegionId(theArea->GetOutline().GetCentroid()) != inRegion) continue;
    theCandidates.push_back(theArea);
  }
  if (theCandidates.empty()) return nullptr;
  return theCandidates[static_cast<size_t>(KDRandomIndex(static_cast<int32_t>(theCandidates.size()), ioRandom))];
}

void KDAIContinentManager::RegisterArea(KDAIArea* inArea) {
  // The first area under a serial stays; a later one with the same serial is not entered and no
  // error is reported.
  if (inArea != nullptr) mAreas.try_emplace(inArea->GetSerial(), inArea);
}

bool KDAIContinentManager::UnregisterArea(KDAIArea* inArea) {
  if (inArea == nullptr) return false;
  const auto theFound = mAreas.find(inArea->GetSerial());
  // Only the area entered under the serial goes: a rectangle area whose
  // serial another area holds was never entered.
  if (theFound == mAreas.end() || theFound->second != inArea) return false;
  mAreas.erase(theFound);
  return true;
}

void KDAIContinentManager::RegisterChokePoint(KDAIChokePoint* inChokePoint) {
  if (inChokePoint == nullptr) return;
  const uint32_t theId = inChokePoint->GetChokePointId();
  // Grows the table to reach the id: with 3 entries, id 5 makes it 6 long, and slots 3 and 4 stay
  // null until they are filled.
  if (theId >= mChokePoints.size()) mChokePoints.resize(theId + 1, nullptr);
  mChokePoints[theId] = inChokePoint;
  if (KDAIContinent* theContinent = GetContinentById(inChokePoint->GetContinentId())) theContinent->AddChokePoint(theId);
  RegisterArea(inChokePoint);
}

void KDAIContinentManager::RegisterRectangleArea(KDAIRectangleArea* inArea) {
  if (inArea == nullptr) return;
  const uint16_t theId = inArea->GetRectangleId();
  if (theId >= mRectangleAreas.size()) mRectangleAreas.resize(static_cast<size_t>(theId) + 1, nullptr);
  // The table holds the area even if RegisterArea then finds its serial taken, so it can still be
  // found by point and is deleted with the table.
  mRectangleAreas[theId] = inArea;
  inArea->ComputeContinent(mMap);
  RegisterArea(inArea);
}

void KDAIContinentManager::DeleteContinents() {
  for (KDAIContinent* theContinent : mContinents) {
    // Unregistering reads the serial from the object, so it must happen before the delete.
    // Otherwise the serial map would keep a pointer to freed memory.
    if (theContinent != nullptr) UnregisterArea(theContinent);
  }
  DeleteTable(mContinents);
  mWaterTileTotal = 0;
  mOtherTileTotal = 0;
}

void KDAIContinentManager::DeleteHills() {
  for (KDAIHill* theHill : mHills) {
    if (theHill != nullptr) UnregisterArea(theHill);
  }
  DeleteTable(mHills);
}

void KDAIContinentManager::DeletePathAreasAndForests() {
  DeleteTable(mForests);
  DeleteTable(mPathAreas);
  mFreePathAreaIds.clear();
  mNextPathAreaId = 0;
}

void KDAIContinentManager::DeletePathSectors() {
  DeleteTable(mPathSectors);  // the sectors delete their sub-sectors
  // These pointers refer to objects already deleted with their sectors, so the list is only
  // emptied; deleting its entries would free them twice.
  mPathSubSectors.clear();
  mSubSectorGrid.clear();
  mFreeSubSectorIds.clear();
  mNextSubSectorId = 0;
  mSectorInformation.Reset();
}

// The tile weights, the tree and tile-object queries and the analysis-running flag are not
// touched, so they outlast a clear.
void KDAIContinentManager::ClearAll() {
  mExcludedTiles.clear();
  mDirtySectors.clear();
  mSeenTiles.clear();
  mReadTiles.clear();
  mSavedReads.clear();
  mRecordingReads = false;
  mRepairMachine.reset();
  mRepairMachineMap = nullptr;
  mRepairTraces.clear();
  DeleteTable(mChokePoints);
  DeletePathAreasAndForests();
  DeleteTable(mHills);
  DeleteContinents();
  DeleteTable(mRectangleAreas);
  DeletePathSectors();
  // Chokepoints, hills and rectangle areas were deleted above without being unregistered. Their
  // stale entries go here, so nothing may walk the serial map between those deletes and this line.
  mAreas.clear();
  mWeightGrid.clear();
  mLandGroupCount = 0;
  mWaterGroupCount = 0;
  // Restarting the serials at 1 works only with an empty serial map; leftover entries would make
  // RegisterArea turn new areas away.
  mAreaSerialCounter = 0;
  mRectangleSerialCounter = 0;
  mChecksum = 0;
  // With the region count and grid sizes at 0, AreRegionsAdjacent and GetRegionId refuse every
  // query, so the matrix and continent grid, which are not emptied here, are not read through
  // them.
  mRegionCount = 0;
  mGridWidth = 0;
  mGridHeight = 0;
  mAnalysisMode = 0;
  mLinkCounters.fill(0);
  mShoreTiles.clear();
  mBarrierSideWaterTiles.clear();
  mFordTiles.clear();
  mMap = nullptr;
}
