// The incremental repair of the map analysis: dirty sectors, the rebuilding
// of one sector's sub-sectors with their links, and the repair of the path
// areas around changed tiles, with id recycling. A step's work follows the
// changed sector and the pieces of the path areas it touches: the flood
// machine and the label grid are kept from step to step, a path area gains
// and loses tiles without being rebuilt whole, and only the sectors where it
// lost tiles are checked for its listing.
#include <algorithm>
#include <memory>
#include <set>

#include "kadrel/ai/KDAIAStarPathSectorGoal.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathArea.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// The eight neighbours in the repair's order.
constexpr int32_t kNeighbourOrder[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

bool IsWaterType(int32_t inType) { return inType == kRTSTerrainWater || inType == kRTSTerrainShallowWater; }

/// Whether an area is the one a tile of this class belongs to.
bool AreaFitsClass(const KDAIPathArea& inArea, const KDAITileClass& inClass, uint16_t inContinentId) {
  // Kind and continent must match in every case. Buildings and gates are then kept apart by object
  // and walls by owner, so a tile of building 7 does not fit the area of building 9 next to it,
  // even on the same continent. For the other kinds neither object nor owner counts.
  if (inArea.GetKind() != inClass.mKind || inArea.GetContinentId() != inContinentId) return false;
  if (inClass.mKind == kkdaipkBuilding || inClass.mKind == kkdaipkGate) return inArea.GetObjectId() == inClass.mObjectId;
  if (inClass.mKind == kkdaipkWall) return inArea.GetOwner() == inClass.mOwner;
  return true;
}

}  // namespace

// Freed ids are used again first, the last one freed coming out first. A fresh id is counted up
// before it is returned, so mNextSubSectorId is the last fresh id given: at 5 this returns 6 and
// leaves 6. RepairStep relies on that when it sizes the sub-sector table.
uint16_t KDAIContinentManager::NewSubSectorId() {
  if (!mFreeSubSectorIds.empty()) {
    const uint16_t theId = mFreeSubSectorIds.back();
    mFreeSubSectorIds.pop_back();
    return theId;
  }
  return ++mNextSubSectorId;
}

// Recycles like NewSubSectorId, but the counter holds the next id to give, not the last: at 5 this
// returns 5 and leaves 6. The two counters must not be read the same way.
uint16_t KDAIContinentManager::NewPathAreaId() {
  if (!mFreePathAreaIds.empty()) {
    const uint16_t theId = mFreePathAreaIds.back();
    mFreePathAreaIds.pop_back();
    return theId;
  }
  return mNextPathAreaId++;
}

// Only records the unit's tiles as changed and asks for repair steps; no area is altered here.
// Nothing is recorded while there are no areas to repair or while an analysis is running.
void KDAIContinentManager::MarkUnitTilesChanged(const KDUnit* inUnit) {
  if (inUnit == nullptr || mAreas.empty() || mAnalysisRunning || mMap == nullptr) return;
  const KDAITileObject theObject = KDAIUnitTileObjects::Describe(*inUnit);
  // A hidden unit is passed over, and so is one that neither occupies its tile nor is a gate.
  if (theObject.mHidden || !(theObject.mOccupiesTile || theObject.IsGate())) return;
  std::vector<U2DPoint> theTiles;
  KDGetUnitTiles(*inUnit, theTiles, true, false);
  AddDirtyTiles(std::move(theTiles));
  // The path manager runs the repair steps from its tick.
  gPathManager.SetAnalysisPending(true, false);
}

// Files changed tiles under their sector and keeps, for each, the objects last read there. The
// list is taken by value because it is sorted and stripped of duplicates in place. That holds for
// one call only: a tile changed again in a later call is listed again in its sector. Tiles without
// a sector are dropped.
void KDAIContinentManager::AddDirtyTiles(std::vector<U2DPoint> inTiles) {
  std::sort(inTiles.begin(), inTiles.end());
  inTiles.erase(std::unique(inTiles.begin(), inTiles.end()), inTiles.end());
  // The index is tested before it is lowered, so the unsigned counter ends cleanly at 0 and an
  // empty list runs no pass. Tiles are filed from the greatest to the least.
  for (size_t i = inTiles.size(); i-- > 0;) {
    const KDAIPathSector* theSector = GetPathSectorAtPoint(inTiles[i]);
    if (theSector == nullptr) continue;
    mDirtySectors[theSector->GetId()].push_back(inTiles[i]);
    // The first change since the analysis read the tile keeps what it read
    // there, until the tile's sector is repaired.
    if (mSeenTiles.count(inTiles[i]) != 0) continue;
    // Indexing creates the entry even when no read is found below. An empty list is therefore kept
    // as an answer of its own, and a second change to the tile cannot replace it with a later
    // read.
    std::vector<KDAITileObject>& theSeen = mSeenTiles[inTiles[i]];
    const RTSTile* theTile = mMap != nullptr ? mMap->GetTile(inTiles[i].mX, inTiles[i].mY) : nullptr;
    const auto theRead = theTile != nullptr ? mReadTiles.find(theTile) : mReadTiles.end();
    if (theRead != mReadTiles.end()) theSeen = theRead->second;
  }
}

// A copy of the waiting work for RestoreBacklog to take up again. The pending flag and the wake
// time belong to the path manager, so they are fetched from there and handed back there.
KDAIAnalysisBacklog KDAIContinentManager::GetBacklog() const {
  KDAIAnalysisBacklog theBacklog;
  theBacklog.mDirtySectors = mDirtySectors;
  theBacklog.mSeenTiles = mSeenTiles;
  theBacklog.mPending = gPathManager.IsAnalysisPending();
  theBacklog.mWakeTime = gPathManager.GetAnalysisWakeTime();
  return theBacklog;
}

// Turns the saved points into tile pointers, because mSavedReads is keyed by tile. Points the map
// has no tile for are left out. The entries last until the next call here or until RestoreBacklog
// clears them.
void KDAIContinentManager::ReadSavedWay(const KDMap& inMap, const KDAISeenTileObjects& inSeen) {
  mSavedReads.clear();
  for (const auto& [thePoint, theObjects] : inSeen) {
    if (const RTSTile* theTile = inMap.GetTile(thePoint.mX, thePoint.mY)) mSavedReads[theTile] = theObjects;
  }
}

// Takes in a saved backlog but keeps only what fits the present map and sectors, so the sectors
// must exist before this is called. The dirty sectors have to be filled first, since the seen
// tiles are checked against them afterwards.
void KDAIContinentManager::RestoreBacklog(const KDAIAnalysisBacklog& inBacklog) {
  mSavedReads.clear();
  mDirtySectors.clear();
  mSeenTiles.clear();
  for (const auto& [theId, theTiles] : inBacklog.mDirtySectors) {
    const KDAIPathSector* theSector = GetPathSectorById(theId);
    if (theSector == nullptr || mMap == nullptr) continue;
    std::vector<U2DPoint> theKept;
    for (const U2DPoint& theTile : theTiles) {
      if (mMap->GetTile(theTile.mX, theTile.mY) != nullptr && theSector->GetBounds().Contains(theTile.mX, theTile.mY)) {
        theKept.push_back(theTile);
      }
    }
    // A sector whose tiles were all refused gets no entry; an empty one would still cost a whole
    // repair step.
    if (!theKept.empty()) mDirtySectors[theId] = std::move(theKept);
  }
  // A seen tile stays with the changed tile it belongs to.
  for (const auto& [thePoint, theObjects] : inBacklog.mSeenTiles) {
    const KDAIPathSector* theSector = GetPathSectorAtPoint(thePoint);
    if (theSector == nullptr) continue;
    const auto theDirty = mDirtySectors.find(theSector->GetId());
    if (theDirty == mDirtySectors.end()) continue;
    if (std::find(theDirty->second.begin(), theDirty->second.end(), thePoint) == theDirty->second.end()) continue;
    mSeenTiles[thePoint] = theObjects;
  }
  // The flag is restored as it was saved, even if no dirty sector passed the checks. RepairStep
  // then finds nothing to do and reports that it is finished.
  gPathManager.RestoreAnalysisPending(inBacklog.mPending, inBacklog.mWakeTime);
}

// Takes a sector's sub-sectors out of everything that refers to them: their neighbours' links, the
// id table and the tile grid. Only then are they deleted and their ids freed. The tiles and links
// are read from the sub-sectors themselves, so the deletion cannot come earlier.
void KDAIContinentManager::DiscardSectorSubSectors(KDAIPathSector* inSector) {
  std::vector<uint16_t> theIds;
  for (const auto& [theId, theSubSector] : inSector->GetSubSectors()) {
    // The list is copied, so that unlinking inside the loop cannot change what is being walked.
    const std::vector<KDAIPathSubSector*> theNeighbours = theSubSector->GetNeighbours();
    for (KDAIPathSubSector* theNeighbour : theNeighbours) {
      // The linked ids are noted before the removal, because a removal can also end links between
      // two other sub-sectors. If B is linked to S and to A, and its only contact with A is a
      // corner flanked by S, removing S leaves B with no link to A. Comparing before and after
      // finds A, and both sides forget each other.
      std::set<uint16_t> theLinked;
      for (const auto& theLink : theNeighbour->GetBorderLinks()) theLinked.insert(theLink.first);
      theNeighbour->RemoveNeighbour(theSubSector);
      // Two neighbours that touched only at corners flanked by this
      // sub-sector are no neighbours until the relinking finds them again.
      for (uint16_t theKey : theLinked) {
        if (theNeighbour->HasLinksTo(theKey)) continue;
        KDAIPathSubSector* theOther = GetPathSubSectorById(theKey);
        theNeighbour->ForgetNeighbour(theOther);
        if (theOther != nullptr) theOther->ForgetNeighbour(theNeighbour);
      }
    }
    if (theId < mPathSubSectors.size()) mPathSubSectors[theId] = nullptr;
    if (!mSubSectorGrid.empty()) {
      std::vector<U2DPoint> theTiles;
      theSubSector->GetTiles().BuildPointList(theTiles);
      for (const U2DPoint& theTile : theTiles) {
        if (IsInsideGrid(theTile.mX, theTile.mY)) {
          // The cell index is x times the grid width plus y: with a width of 100, tile (3, 7) is
          // cell 307. The cell must be cleared because the id is freed below and may soon name
          // another sub-sector.
          mSubSectorGrid[static_cast<size_t>(theTile.mX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theTile.mY)] = 0;
        }
      }
    }
    theIds.push_back(theId);
  }
  inSector->DeleteSubSectors();
  mFreeSubSectorIds.insert(mFreeSubSectorIds.end(), theIds.begin(), theIds.end());
}

// The machine is made on first use and kept, with its grids, for later steps. It is bound to one
// map, so another map pointer means a new machine.
KDAIPathSectorSearchMachine& KDAIContinentManager::GetRepairMachine() {
  if (mRepairMachine == nullptr || mRepairMachineMap != mMap) {
    mRepairMachine = std::make_unique<KDAIPathSectorSearchMachine>(KDAIAStarPathSectorGoal::kMachineType, mMap);
    mRepairMachineMap = mMap;
  }
  return *mRepairMachine;
}

// Repairs one dirty sector per call and returns true once none is left. The order matters: the
// sub-sectors are rebuilt and linked first, then off-kind tiles change path area, then areas that
// fell apart are split, and only after that do sub-sectors and sectors take up the final area ids.
// Without a map nothing is done, and waiting sectors make the answer false.
bool KDAIContinentManager::RepairStep() {
  if (mMap == nullptr || mDirtySectors.empty()) return mDirtySectors.empty();
  const int32_t theSize = mMap->GetTilesPerSide();
  KDAIPathSectorSearchMachine& theMachine = GetRepairMachine();
  KDAIAStarPathSectorGoal& theGoal = theMachine.GetGoal();
  // The goal outlives the step, so the tiles collected last time have to go before the floods.
  // What this step's floods collect is read further down as the list of tiles whose path area is
  // repaired.
  theGoal.GetOffKindTiles().clear();
  mRepairTraces.clear();
  std::vector<KDAIPathSector*> theSectors;
  // The id is copied because the entry it comes from is erased just below. If no sector has this
  // id any more, the entry is still used up and the loops over theSectors do nothing.
  const uint16_t theSectorId = mDirtySectors.begin()->first;
  // The step reads the sector's tiles afresh.
  for (const U2DPoint& theTile : mDirtySectors.begin()->second) mSeenTiles.erase(theTile);
  mDirtySectors.erase(mDirtySectors.begin());
  // Recording covers the floods and the area repair alike. The only early return lies above this
  // line, so the flag is cleared again at the end of each step that sets it.
  mRecordingReads = true;
  if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSectors.push_back(theSector);
  for (KDAIPathSector* theSector : theSectors) DiscardSectorSubSectors(theSector);

  KDAIAStarPathSectorStorage& theStorage = theMachine.GetStorage();
  // Each flood's set-up clears only where the flood before it ran; the
  // whole grids are made once for the map.
  const size_t theCells = static_cast<size_t>(theSize) * static_cast<size_t>(theSize);
  // Set-up happens only when the stored size differs from the map's or the result grid has the
  // wrong number of cells. On a map of 200 tiles a side that grid must hold 40000.
  if (theStorage.GetSize1() != theSize || theStorage.GetSize2() != theSize || theStorage.GetResults().size() != theCells) {
    theStorage.SetUp(theSize, theSize);
  }
  // The result grid outlives the floods of earlier steps: the rebuilt
  // sectors start unmarked.
  for (const KDAIPathSector* theSector : theSectors) {
    const U2DRectangle& theBounds = theSector->GetBounds();
    for (int32_t theX = theBounds.mLeastX; theX <= theBounds.mGreatestX; ++theX) {
      for (int32_t theY = theBounds.mLeastY; theY <= theBounds.mGreatestY; ++theY) theStorage.ResultAt(theX, theY) = 0;
    }
  }
  theMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theGoal.SetMode(KDAIAStarPathSectorGoal::kClassify);
  for (KDAIPathSector* theSector : theSectors) {
    const U2DRectangle& theBounds = theSector->GetBounds();
    // The scan runs from the greatest corner to the least. A result of 0 means no flood has
    // reached the tile yet, so the tile starts one; a sector cut in two by a change gets two
    // floods and two sub-sectors. Tiles missing from the map are passed over.
    for (int32_t theX = theBounds.mGreatestX; theX >= theBounds.mLeastX; --theX) {
      for (int32_t theY = theBounds.mGreatestY; theY >= theBounds.mLeastY; --theY) {
        if (theStorage.GetResult(theX, theY) != 0 || mMap->GetTile(theX, theY) == nullptr) continue;
        theGoal.SetSector(theSector);
        theMachine.SetStartPoint(theX, theY);
        theMachine.Run();
        theGoal.MarkFloodedTiles();
        theGoal.CreateSubSector();
      }
    }
  }
  // Every node back to the pool; the grids stay for the next step.
  theMachine.Reset();
  // Since mNextSubSectorId is itself an id in use, the table needs one entry more than its value:
  // 41 entries for a last id of 40. Recycled ids are lower and already fit.
  if (mPathSubSectors.size() <= mNextSubSectorId) mPathSubSectors.resize(static_cast<size_t>(mNextSubSectorId) + 1, nullptr);
  std::vector<KDAIPathSubSector*> theNew;
  for (auto& [theId, theSubSector] : theGoal.GetSubSectors()) {
    theSubSector->ComputeKeyTile();
    mPathSubSectors[theId] = theSubSector;
    theSubSector->SetNoArea(true);
    theNew.push_back(theSubSector);
  }
  // The table now holds the new sub-sectors. As the goal is kept for the next step, a list left
  // full would enter them a second time then.
  theGoal.GetSubSectors().clear();
  RelinkSubSectors(theSectors, theNew);

  mAnalysisMode = 2;
  std::vector<uint16_t> theTouched;
  const std::vector<U2DPoint>& theChanged = theGoal.GetOffKindTiles();
  // Tiles are repaired one after another, and each one sees the areas as the tiles before it left
  // them. theTouched collects the areas that lost or gained tiles.
  for (size_t i = theChanged.size(); i-- > 0;) RepairPathAreaAt(theChanged[i], theTouched);
  std::sort(theTouched.begin(), theTouched.end());
  theTouched.erase(std::unique(theTouched.begin(), theTouched.end()), theTouched.end());
  // A copy is walked because the split adds the ids of new pieces to theTouched. The new pieces
  // need no split of their own: each is already connected.
  const std::vector<uint16_t> theShrunk = theTouched;
  for (uint16_t theId : theShrunk) SplitDisconnectedPathArea(theId, theTouched);
  for (size_t i = theNew.size(); i-- > 0;) {
    KDAIPathSubSector* theSubSector = theNew[i];
    theSubSector->SetNoArea(true);
    // The key tile speaks for the whole sub-sector. It is looked up only after the merges and
    // splits, because before them its area could still change id or vanish.
    if (KDAIPathArea* theArea = GetPathAreaAtPoint(theSubSector->GetKeyTile())) {
      if (KDAIPathSector* theSector = GetPathSectorAtPoint(theSubSector->GetKeyTile())) {
        theSector->AddPathArea(theArea->GetPathAreaId());
        theArea->AddSector(theSector->GetId());
      }
      theSubSector->SetPathAreaId(theArea->GetPathAreaId());
    }
    theSubSector->SetNoArea(false);
  }
  std::sort(theTouched.begin(), theTouched.end());
  theTouched.erase(std::unique(theTouched.begin(), theTouched.end()), theTouched.end());
  for (uint16_t theId : theTouched) {
    // An area may have been dropped after its id was noted, so an id that finds no area is
    // skipped.
    if (KDAIPathArea* theArea = GetPathAreaById(theId)) RebuildAreaSectorLinks(theArea);
  }
  mRepairTraces.clear();
  mAnalysisMode = 0;
  mChecksum = 0;
  mRecordingReads = false;
  return mDirtySectors.empty();
}

// Enters the new sub-sectors in the tile grid, if there is one, and then links them by walking the
// tiles of each rebuilt sector and one tile around it. The grid must be filled first, since the
// window below is read from it.
void KDAIContinentManager::RelinkSubSectors(const std::vector<KDAIPathSector*>& inSectors,
                                            const std::vector<KDAIPathSubSector*>& inNew) {
  if (!mSubSectorGrid.empty()) {
    std::vector<U2DPoint> theTiles;
    for (const KDAIPathSubSector* theSubSector : inNew) {
      theSubSector->GetTiles().BuildPointList(theTiles);
      for (const U2DPoint& theTile : theTiles) {
        if (IsInsideGrid(theTile.mX, theTile.mY)) {
          mSubSectorGrid[static_cast<size_t>(theTile.mX) * static_cast<size_t>(mGridWidth) + static_cast<size_t>(theTile.mY)] =
              theSubSector->GetId();
        }
      }
    }
  }
  // Widens a rectangle by one tile on each side but keeps it on the map: 16 to 31 becomes 15 to
  // 32, and 0 to 15 at the edge becomes 0 to 16.
  const auto Grown = [this](U2DRectangle inRectangle) {
    inRectangle.mLeastX = std::max(inRectangle.mLeastX - 1, 0);
    inRectangle.mLeastY = std::max(inRectangle.mLeastY - 1, 0);
    inRectangle.mGreatestX = std::min(inRectangle.mGreatestX + 1, mGridWidth - 1);
    inRectangle.mGreatestY = std::min(inRectangle.mGreatestY + 1, mGridHeight - 1);
    return inRectangle;
  };
  // A corner contact whose two sub-sectors and both flanks lie outside the
  // rebuilt sectors kept its link through the repair: linked again it would
  // be listed twice, where a full analysis lists it once.
  const auto Rebuilt = [&inSectors](int32_t inX, int32_t inY) {
    return std::any_of(inSectors.begin(), inSectors.end(),
                       [inX, inY](const KDAIPathSector* inSector) { return inSector->GetBounds().Contains(inX, inY); });
  };
  // A corner contact depends on its two tiles and the two flanking them, so a rebuilt sector
  // holding any of the four may have cost it its link. With a sector from (16, 16) to (31, 31),
  // the contact from (15, 15) to (16, 16) is linked again. The one from (15, 15) to (16, 14) is
  // not, as (15, 14) and (16, 15) lie outside too.
  const auto Touched = [&Rebuilt](int32_t inX, int32_t inY, int32_t inNx, int32_t inNy) {
    return Rebuilt(inX, inY) || Rebuilt(inNx, inNy) || Rebuilt(inNx, inY) || Rebuilt(inX, inNy);
  };
  std::vector<KDAIPathSubSector*> theCells;
  for (const KDAIPathSector* theSector : inSectors) {
    const U2DRectangle theRectangle = Grown(theSector->GetBounds());
    // The contacts read the tiles one further out: their sub-sectors are
    // looked up once, from the sectors that hold them.
    const U2DRectangle theWindow = Grown(theRectangle);
    // The window is stored column by column, so the height is the step from one x to the next.
    // FillSubSectorWindow works out the same index on its own, and the two must stay alike.
    const int32_t theHeight = theWindow.mGreatestY - theWindow.mLeastY + 1;
    theCells.assign(static_cast<size_t>(theWindow.mGreatestX - theWindow.mLeastX + 1) * static_cast<size_t>(theHeight),
                    nullptr);
    const auto CellOf = [&](int32_t inX, int32_t inY) {
      return static_cast<size_t>(inX - theWindow.mLeastX) * static_cast<size_t>(theHeight) +
             static_cast<size_t>(inY - theWindow.mLeastY);
    };
    FillSubSectorWindow(theWindow, theCells);
    const auto At = [&](int32_t inX, int32_t inY) -> KDAIPathSubSector* {
      return theWindow.Contains(inX, inY) ? theCells[CellOf(inX, inY)] : nullptr;
    };
    // Each tile looks only to greater x, to greater y and to the two corners at greater x, so a
    // contact is met from one side only. The rectangle starts one tile before the sector, because
    // a contact into its first row or column is found from the tile outside.
    for (int32_t theX = theRectangle.mLeastX; theX <= theRectangle.mGreatestX; ++theX) {
      for (int32_t theY = theRectangle.mLeastY; theY <= theRectangle.mGreatestY; ++theY) {
        KDAIPathSubSector* theA = At(theX, theY);
        if (theA == nullptr) continue;
        KDAIPathSubSector* theBeside = At(theX + 1, theY);
        LinkContact(theA, theBeside, false, nullptr, nullptr);
        LinkContact(theA, At(theX, theY + 1), false, nullptr, nullptr);
        if (Touched(theX, theY, theX + 1, theY + 1)) {
          LinkContact(theA, At(theX + 1, theY + 1), true, theBeside, At(theX, theY + 1));
        }
        if (Touched(theX, theY, theX + 1, theY - 1)) {
          LinkContact(theA, At(theX + 1, theY - 1), true, theBeside, At(theX, theY - 1));
        }
      }
    }
  }
}

// Fills the window with the sub-sector of each tile. With the tile grid every tile is looked up
// directly; without it the sectors under the window are walked once, which avoids a search through
// a sector's sub-sectors for each tile. The cells must be null on entry, as the second way fills
// only null ones.
void KDAIContinentManager::FillSubSectorWindow(const U2DRectangle& inWindow, std::vector<KDAIPathSubSector*>& ioCells) const {
  const int32_t theHeight = inWindow.mGreatestY - inWindow.mLeastY + 1;
  const auto CellOf = [&](const U2DPoint& inTile) {
    return static_cast<size_t>(inTile.mX - inWindow.mLeastX) * static_cast<size_t>(theHeight) +
           static_cast<size_t>(inTile.mY - inWindow.mLeastY);
  };
  const int32_t theSide = mSectorInformation.mSide;
  if (!mSubSectorGrid.empty() || theSide <= 0) {
    for (int32_t theX = inWindow.mLeastX; theX <= inWindow.mGreatestX; ++theX) {
      for (int32_t theY = inWindow.mLeastY; theY <= inWindow.mGreatestY; ++theY) {
        ioCells[CellOf(U2DPoint{theX, theY})] = GetPathSubSectorAtTile(theX, theY);
      }
    }
    return;
  }
  // Without the grid a tile's sub-sector is the first of its sector's, by
  // id, that holds it, as the tile look-up answers.
  for (int32_t theGridX = inWindow.mLeastX / theSide; theGridX <= inWindow.mGreatestX / theSide; ++theGridX) {
    for (int32_t theGridY = inWindow.mLeastY / theSide; theGridY <= inWindow.mGreatestY / theSide; ++theGridY) {
      const KDAIPathSector* theSector = GetPathSectorAtPoint(U2DPoint{theGridX * theSide, theGridY * theSide});
      if (theSector == nullptr) continue;
      for (const auto& [theId, theSubSector] : theSector->GetSubSectors()) {
        KDAIPathSubSector* theListed = GetPathSubSectorById(theId);
        theSubSector->GetTiles().VisitUntil([&](const U2DPoint& inTile) {
          // The walk may stop here only because tiles are visited in rising x: past the window's
          // last column no later tile can lie inside it.
          if (inTile.mX > inWindow.mGreatestX) return false;
          if (inWindow.Contains(inTile.mX, inTile.mY) && ioCells[CellOf(inTile)] == nullptr) ioCells[CellOf(inTile)] = theListed;
          return true;
        });
      }
    }
  }
}

// The area's id and continent id must be set before this call, since both decide where it is
// listed. From here on the manager holds the area until DropPathArea deletes it.
void KDAIContinentManager::StorePathArea(KDAIPathArea* inArea) {
  const uint16_t theId = inArea->GetPathAreaId();
  if (theId >= mPathAreas.size()) mPathAreas.resize(static_cast<size_t>(theId) + 1, nullptr);
  mPathAreas[theId] = inArea;
  RegisterArea(inArea);
  if (KDAIContinent* theContinent = GetContinentById(inArea->GetContinentId())) theContinent->AddPathArea(theId);
}

// Removes an area for good and, if a replacement is named, passes its sectors and sub-sectors on
// to that one. A replacement id of 0 means none, and the sub-sectors are then left with area 0.
// The caller's pointer is dead afterwards.
void KDAIContinentManager::DropPathArea(KDAIPathArea* inArea, uint16_t inReplacementId) {
  const uint16_t theId = inArea->GetPathAreaId();
  if (KDAIContinent* theContinent = GetContinentById(inArea->GetContinentId())) theContinent->RemovePathArea(theId);
  KDAIPathArea* theReplacement = inReplacementId != 0 ? GetPathAreaById(inReplacementId) : nullptr;
  for (uint16_t theSectorId : inArea->GetSectorIds()) {
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) {
      theSector->RemovePathArea(theId);
      if (theReplacement != nullptr) {
        theSector->AddPathArea(inReplacementId);
        theReplacement->AddSector(theSectorId);
      }
    }
  }
  for (KDAIPathSubSector* theSubSector : mPathSubSectors) {
    if (theSubSector != nullptr && theSubSector->GetPathAreaId() == theId) theSubSector->SetPathAreaId(inReplacementId);
  }
  // The trace has to be handed over while the area still exists, because its sector list is passed
  // along.
  NoteAreaMerged(theId, theReplacement != nullptr ? inReplacementId : 0, inArea->GetSectorIds());
  UnregisterArea(inArea);
  if (theId < mPathAreas.size()) mPathAreas[theId] = nullptr;
  // From this point NewPathAreaId may give the id to another area within the same step, so
  // everything that named the old one must have been changed already.
  mFreePathAreaIds.push_back(theId);
  delete inArea;
}

// Moves one tile out of an area it no longer fits. It joins the fitting areas around it, merging
// them if there are several, or becomes a new area of one tile. The old area gives the tile up
// only at the end, when the new id is known, and whether it fell apart is settled later by
// SplitDisconnectedPathArea.
void KDAIContinentManager::RepairPathAreaAt(const U2DPoint& inPoint, std::vector<uint16_t>& ioTouched) {
  KDAIPathSubSector* theSubSector = GetPathSubSectorAtTile(inPoint.mX, inPoint.mY);
  KDAIPathArea* theOld = GetPathAreaAtPoint(inPoint);
  const KDAITileClass theClass = KDAIAStarPathAreaGoal::ClassifyTile(*mMap, inPoint.mX, inPoint.mY);
  const int32_t theKind = theClass.mKind;
  const uint16_t theRegion = GetRegionId(inPoint);
  // The area is compared with its own continent id, so only kind, object and owner can fail. It
  // follows that theOld can never be among the fitting neighbours below, and a merge cannot delete
  // it while it is still needed.
  if (theOld == nullptr || AreaFitsClass(*theOld, theClass, theOld->GetContinentId())) return;
  if (theSubSector != nullptr) theSubSector->SetNoArea(true);
  uint16_t theNewId = 0;
  const RTSTile* theTile = mMap->GetTile(inPoint.mX, inPoint.mY);
  if (theTile != nullptr) {
    struct Listed {
      U2DPoint mTile;
      KDAIPathArea* mArea;
      bool mDiagonal;
    };
    std::vector<Listed> theListed;
    for (const auto& theStep : kNeighbourOrder) {
      const U2DPoint theNeighbour{inPoint.mX + theStep[0], inPoint.mY + theStep[1]};
      if (KDAIPathArea* theArea = GetPathAreaAtPoint(theNeighbour)) {
        theListed.push_back({theNeighbour, theArea, theStep[0] != 0 && theStep[1] != 0});
      }
    }
    std::vector<KDAIPathArea*> theCandidates;
    KDAIPathArea* theSingle = nullptr;
    if (theListed.size() >= 2) {
      const auto Fits = [&](const KDAIPathArea* inArea) {
        return inArea != nullptr && AreaFitsClass(*inArea, theClass, theOld->GetContinentId());
      };
      for (const Listed& theEntry : theListed) {
        if (!Fits(theEntry.mArea)) continue;
        if (theEntry.mDiagonal) {
          // As the flood: never across a corner for edge-only kinds, else
          // only past an open side.
          if (KDAIPathAreaKindGrowsByEdgesOnly(theKind)) continue;
          // A corner neighbour counts only if one of the two tiles between also fits. For the
          // point (5, 5) and the neighbour (6, 6) those are (6, 5) and (5, 6).
          if (!Fits(GetPathAreaAtPoint(U2DPoint{theEntry.mTile.mX, inPoint.mY})) &&
              !Fits(GetPathAreaAtPoint(U2DPoint{inPoint.mX, theEntry.mTile.mY}))) {
            continue;
          }
        }
        theCandidates.push_back(theEntry.mArea);
      }
    } else if (theListed.size() == 1 && AreaFitsClass(*theListed[0].mArea, theClass, theRegion)) {
      theSingle = theListed[0].mArea;
    }
    // Sorting by id makes the result independent of where the areas lie in memory, and brings
    // together an area met through several neighbours so that it is listed once.
    std::sort(theCandidates.begin(), theCandidates.end(),
              [](const KDAIPathArea* inA, const KDAIPathArea* inB) { return inA->GetPathAreaId() < inB->GetPathAreaId(); });
    theCandidates.erase(std::unique(theCandidates.begin(), theCandidates.end()), theCandidates.end());
    if (!theCandidates.empty()) {
      KDAIPathArea* theTarget = theCandidates.back();
      // The largest area survives, so the fewest tiles have to move. The walk goes down from the
      // highest id and needs a strictly greater count, so a tie goes to the higher id: with 30
      // tiles in area 4, 30 in area 9 and 8 in area 12, area 9 is kept.
      for (size_t i = theCandidates.size(); i-- > 0;) {
        if (theCandidates[i]->GetPointCount() > theTarget->GetPointCount()) theTarget = theCandidates[i];
      }
      std::vector<U2DPoint> theTiles{inPoint};
      std::vector<KDAIPathArea*> theRemoved;
      std::vector<U2DPoint> theMore;
      for (KDAIPathArea* theCandidate : theCandidates) {
        if (theCandidate == theTarget) continue;
        theRemoved.push_back(theCandidate);
        theCandidate->GetPointSet().BuildPointList(theMore);
        theTiles.insert(theTiles.end(), theMore.begin(), theMore.end());
      }
      theTarget->InsertPoints(theTiles);
      theNewId = theTarget->GetPathAreaId();
      // Each joined piece is reached from its tile beside the point.
      std::vector<U2DPoint> theSeeds{inPoint};
      for (const Listed& theEntry : theListed) {
        if (std::find(theCandidates.begin(), theCandidates.end(), theEntry.mArea) != theCandidates.end()) {
          theSeeds.push_back(theEntry.mTile);
        }
      }
      NoteTilesJoined(theNewId, theSeeds);
      // The absorbed areas go last, after their tiles have been copied into the target. Dropping
      // them also adds their traces to the one the target has by now.
      for (KDAIPathArea* theArea : theRemoved) DropPathArea(theArea, theNewId);
    } else if (theSingle != nullptr) {
      theSingle->InsertPoints({inPoint});
      theNewId = theSingle->GetPathAreaId();
      NoteTilesJoined(theNewId, {inPoint, theListed[0].mTile});
    } else {
      auto* theArea = new KDAIPathArea();
      theArea->SetContinentId(theRegion);
      theArea->SetKind(theKind);
      theArea->SetPathAreaId(NewPathAreaId());
      theArea->SetSerial(NextAreaSerial());
      theArea->SetObjectId(theClass.mObjectId);
      theArea->SetOwner(theClass.mOwner);
      const int32_t theType = theTile->GetTerrainType();
      if (theType != kRTSTerrainWater && theKind != kkdaipkTrees) {
        // A new area takes over the group of a suitable neighbour, and 0 means none was found, so
        // a new group number is counted up. This test and the one below do not exclude each other:
        // an area on shallow water terrain can receive both groups.
        uint16_t theGroup = FindNeighbourGroupId(2, inPoint, theKind);
        if (theGroup == 0) theGroup = static_cast<uint16_t>(++mLandGroupCount);
        theArea->SetGroupId(2, theGroup);
      }
      if (IsWaterType(theType) && (theKind == kkdaipkWater || (theKind >= kkdaipkShallow && theKind <= kkdaipkBuilding))) {
        uint16_t theGroup = FindNeighbourGroupId(1, inPoint, theKind);
        if (theGroup == 0) theGroup = static_cast<uint16_t>(++mWaterGroupCount);
        theArea->SetGroupId(1, theGroup);
      }
      theArea->SetPoints({inPoint});
      StorePathArea(theArea);
      theNewId = theArea->GetPathAreaId();
      NoteTilesJoined(theNewId, {inPoint});
    }
  }
  theOld->RemovePoint(inPoint);
  NoteTileLeft(theOld->GetPathAreaId(), inPoint);
  if (theOld->GetPointCount() == 0) {
    // An area that lost its last tile hands its sectors and sub-sectors to the area the tile went
    // to.
    DropPathArea(theOld, theNewId);
  } else {
    ioTouched.push_back(theOld->GetPathAreaId());
  }
  if (KDAIPathArea* theNew = GetPathAreaById(theNewId)) {
    if (KDAIPathSector* theSector = GetPathSectorAtPoint(inPoint)) {
      theSector->AddPathArea(theNewId);
      theNew->AddSector(theSector->GetId());
    }
    ioTouched.push_back(theNewId);
  }
}

// Looks for a group to take over among the eight neighbours, from the last in the order to the
// first. Selector 1 asks for the water group and selector 2 for the land group. The first
// neighbour that qualifies decides, even if its own group is 0, and the caller then starts a new
// one.
uint16_t KDAIContinentManager::FindNeighbourGroupId(int32_t inSelector, const U2DPoint& inPoint, int32_t inKind) const {
  if (mMap == nullptr) return 0;
  const RTSTile* theOwn = mMap->GetTile(inPoint.mX, inPoint.mY);
  if (inSelector == 1 && (theOwn == nullptr || !IsWaterType(theOwn->GetTerrainType()))) return 0;
  for (size_t i = std::size(kNeighbourOrder); i-- > 0;) {
    const U2DPoint theNeighbour{inPoint.mX + kNeighbourOrder[i][0], inPoint.mY + kNeighbourOrder[i][1]};
    const RTSTile* theTile = mMap->GetTile(theNeighbour.mX, theNeighbour.mY);
    if (theTile == nullptr) continue;
    const KDAIPathArea* theArea = GetPathAreaAtPoint(theNeighbour);
    if (theArea == nullptr) continue;
    const int32_t theKind = theArea->GetKind();
    // For the land group a neighbour of water kind never counts. Kinds from cliff to trees, and
    // edge, count only if they equal the kind of the new area.
    if (inSelector == 2 && theKind != kkdaipkWater &&
        (theKind < kkdaipkCliff || (theKind > kkdaipkTrees && theKind != kkdaipkEdge) || theKind == inKind)) {
      return theArea->GetGroupId(2);
    }
    if (inSelector == 1 && IsWaterType(theTile->GetTerrainType())) return theArea->GetGroupId(1);
  }
  return 0;
}

// If taking the tile out cut the area, each piece next to the gap touches one of its eight
// neighbours, so those become seeds. They are noted without asking whether the area holds them;
// the split gives the piece finder a test for that. The sector is noted because this may have been
// the area's last tile there.
void KDAIContinentManager::NoteTileLeft(uint16_t inId, const U2DPoint& inTile) {
  RepairTrace& theTrace = mRepairTraces[inId];
  for (const auto& theStep : kNeighbourOrder) theTrace.mSeeds.push_back(U2DPoint{inTile.mX + theStep[0], inTile.mY + theStep[1]});
  if (const KDAIPathSector* theSector = GetPathSectorAtPoint(inTile)) theTrace.mSectorsToCheck.push_back(theSector->GetId());
}

void KDAIContinentManager::NoteTilesJoined(uint16_t inId, const std::vector<U2DPoint>& inTiles) {
  std::vector<U2DPoint>& theSeeds = mRepairTraces[inId].mSeeds;
  theSeeds.insert(theSeeds.end(), inTiles.begin(), inTiles.end());
}

// Passes the trace of a vanishing area to the one that absorbs it. Its seeds are still needed,
// since it may have lost tiles earlier in the step and have come over in several pieces. With no
// absorbing area the trace is simply forgotten.
void KDAIContinentManager::NoteAreaMerged(uint16_t inGone, uint16_t inInto, const std::vector<uint16_t>& inSectorIds) {
  const auto theGone = mRepairTraces.find(inGone);
  if (inInto != 0) {
    // The survivor now lists every sector the gone area listed.
    RepairTrace& theInto = mRepairTraces[inInto];
    theInto.mSectorsToCheck.insert(theInto.mSectorsToCheck.end(), inSectorIds.begin(), inSectorIds.end());
    if (theGone != mRepairTraces.end()) {
      theInto.mSeeds.insert(theInto.mSeeds.end(), theGone->second.mSeeds.begin(), theGone->second.mSeeds.end());
      theInto.mSectorsToCheck.insert(theInto.mSectorsToCheck.end(), theGone->second.mSectorsToCheck.begin(),
                                     theGone->second.mSectorsToCheck.end());
    }
  }
  // The id may come back for another area in this step.
  mRepairTraces.erase(inGone);
}

void KDAIContinentManager::SplitDisconnectedPathArea(uint16_t inId, std::vector<uint16_t>& ioTouched) {
  KDAIPathArea* theArea = GetPathAreaById(inId);
  if (theArea == nullptr || theArea->GetPointCount() < 2) return;
  // An area is in one piece until it loses or gains tiles; then every piece
  // it may have fallen into holds one of its trace's seeds.
  const auto theTrace = mRepairTraces.find(inId);
  if (theTrace == mRepairTraces.end()) return;
  // This is the area's own set, not a copy, and the test below reads it. The leaving tiles must
  // therefore stay in it until the piece finder has finished.
  const U2DSparseArrayPointContainer& theSet = theArea->GetPointSet();
  const auto Contains = [&theSet](int32_t inX, int32_t inY) { return theSet.Contains(U2DPoint{inX, inY}); };
  const std::vector<KDAIAreaPieceFinder::Piece>& thePieces =
      mPieceFinder.Find(mMap->GetTilesPerSide(), theTrace->second.mSeeds,
                        KDAIPathAreaKindGrowsByEdgesOnly(theArea->GetKind()), Contains);
  if (thePieces.size() < 2) return;
  // The pieces in the order of their least tiles; the one the floods did
  // not finish starts at the set's first tile outside the others.
  std::vector<U2DPoint> theLeast(thePieces.size());
  std::vector<uint32_t> theCounts(thePieces.size());
  uint32_t theWholeCount = 0;
  size_t theOpen = thePieces.size();
  for (size_t i = 0; i < thePieces.size(); ++i) {
    if (!thePieces[i].mWhole) {
      theOpen = i;
      continue;
    }
    theLeast[i] = thePieces[i].mLeast;
    theCounts[i] = static_cast<uint32_t>(thePieces[i].mTiles.size());
    theWholeCount += theCounts[i];
  }
  if (theOpen < thePieces.size()) {
    theSet.VisitUntil([&](const U2DPoint& inTile) {
      if (mPieceFinder.IsInWholePiece(inTile)) return true;
      theLeast[theOpen] = inTile;
      return false;
    });
    // The unfinished piece is counted by subtraction, without flooding it: in an area of 500 tiles
    // with finished pieces of 12 and 3, it has 485.
    theCounts[theOpen] = theArea->GetPointCount() - theWholeCount;
  }
  std::vector<size_t> theOrder(thePieces.size());
  for (size_t i = 0; i < theOrder.size(); ++i) theOrder[i] = i;
  std::sort(theOrder.begin(), theOrder.end(), [&](size_t inA, size_t inB) { return theLeast[inA] < theLeast[inB]; });
  // The largest piece keeps the id (the first found of equal ones); every
  // other piece becomes a path area of its own.
  size_t theKept = theOrder.front();
  for (const size_t i : theOrder) {
    if (theCounts[i] > theCounts[theKept]) theKept = i;
  }
  // The unfinished piece needs its full tile list only if it has to leave. If it keeps the id,
  // which is likely for a large remainder, the rest of its flood is saved.
  if (theOpen < thePieces.size() && theKept != theOpen) mPieceFinder.Complete(Contains);
  std::vector<U2DPoint> theLeaving;
  std::vector<uint16_t> theLeftSectors;
  for (const size_t i : theOrder) {
    if (i == theKept) continue;
    const std::vector<U2DPoint>& theTiles = thePieces[i].mTiles;
    auto* thePart = new KDAIPathArea();
    thePart->SetContinentId(theArea->GetContinentId());
    thePart->SetKind(theArea->GetKind());
    thePart->SetObjectId(theArea->GetObjectId());
    thePart->SetOwner(theArea->GetOwner());
    thePart->SetGroupId(1, theArea->GetGroupId(1));
    thePart->SetGroupId(2, theArea->GetGroupId(2));
    thePart->SetPathAreaId(NewPathAreaId());
    thePart->SetSerial(NextAreaSerial());
    thePart->SetPoints(theTiles);
    StorePathArea(thePart);
    for (const U2DPoint& theTile : theTiles) {
      KDAIPathSubSector* theSubSector = GetPathSubSectorAtTile(theTile.mX, theTile.mY);
      // Only sub-sectors that still name the old area are moved. Those rebuilt in this step get
      // their area afterwards in RepairStep, from their key tile.
      if (theSubSector != nullptr && theSubSector->GetPathAreaId() == inId) {
        theSubSector->SetPathAreaId(thePart->GetPathAreaId());
      }
      if (const KDAIPathSector* theSector = GetPathSectorAtPoint(theTile)) theLeftSectors.push_back(theSector->GetId());
    }
    // A new piece starts without any listed sectors, so checking a few of them would not do. The
    // mark makes RebuildAreaSectorLinks build its list from all its tiles.
    mRepairTraces[thePart->GetPathAreaId()].mListsNoSectors = true;
    ioTouched.push_back(thePart->GetPathAreaId());
    theLeaving.insert(theLeaving.end(), theTiles.begin(), theTiles.end());
  }
  // The kept piece may have no tile left in the sectors the other pieces took with them, so its
  // listing there has to be checked.
  std::vector<uint16_t>& theChecks = theTrace->second.mSectorsToCheck;
  theChecks.insert(theChecks.end(), theLeftSectors.begin(), theLeftSectors.end());
  theArea->ErasePoints(theLeaving);
}

// Brings the area's sector list and the sectors' area lists back into step. An area with a usable
// trace is checked only in the noted sectors; one without a trace, or a newly split piece, is
// worked out from all its tiles.
void KDAIContinentManager::RebuildAreaSectorLinks(KDAIPathArea* inArea) {
  const uint16_t theId = inArea->GetPathAreaId();
  const auto theTrace = mRepairTraces.find(theId);
  if (theTrace != mRepairTraces.end() && !theTrace->second.mListsNoSectors) {
    // The list held every sector with a tile of the area and gained each
    // sector where the area gained tiles; only where it lost tiles, or took
    // over another area's sectors, may it hold none now.
    std::vector<uint16_t>& theChecks = theTrace->second.mSectorsToCheck;
    std::sort(theChecks.begin(), theChecks.end());
    theChecks.erase(std::unique(theChecks.begin(), theChecks.end()), theChecks.end());
    for (uint16_t theSectorId : theChecks) {
      // Fetched anew in each pass, because RemoveSector below changes the list. The binary search
      // needs the ids in rising order.
      const std::vector<uint16_t>& theListed = inArea->GetSectorIds();
      if (!std::binary_search(theListed.begin(), theListed.end(), theSectorId)) continue;
      KDAIPathSector* theSector = GetPathSectorById(theSectorId);
      // One remaining tile within the sector's bounds is enough to keep the listing. Otherwise, or
      // if the sector is gone, the entry is removed, on both sides where there are two.
      if (theSector != nullptr && inArea->GetPointSet().HasPointIn(theSector->GetBounds())) continue;
      inArea->RemoveSector(theSectorId);
      if (theSector != nullptr) theSector->RemovePathArea(theId);
    }
    return;
  }
  std::vector<U2DPoint> theTiles;
  inArea->GetPointSet().BuildPointList(theTiles);
  std::vector<uint16_t> theNow;
  for (const U2DPoint& theTile : theTiles) {
    if (const KDAIPathSector* theSector = GetPathSectorAtPoint(theTile)) theNow.push_back(theSector->GetId());
  }
  std::sort(theNow.begin(), theNow.end());
  theNow.erase(std::unique(theNow.begin(), theNow.end()), theNow.end());
  // A copy, since the loop removes entries from the area's own list. Sectors that no longer hold a
  // tile are taken out first, and then every sector found is entered on both sides.
  const std::vector<uint16_t> theBefore = inArea->GetSectorIds();
  for (uint16_t theSectorId : theBefore) {
    if (std::binary_search(theNow.begin(), theNow.end(), theSectorId)) continue;
    inArea->RemoveSector(theSectorId);
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSector->RemovePathArea(theId);
  }
  for (uint16_t theSectorId : theNow) {
    inArea->AddSector(theSectorId);
    if (KDAIPathSector* theSector = GetPathSectorById(theSectorId)) theSector->AddPathArea(theId);
  }
}
