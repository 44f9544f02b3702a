// The zone manager's spatial table.
#include "kadrel/calamities/KDZoneRegionTable.h"

#include <algorithm>
#include <cstdlib>

#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneLists.h"

// Keeps zones findable by place: a square grid of cells, stored in one flat vector, where each
// cell lists the zones entered in it. Callers turn tile bounds into cells with CellsOf and pass
// the result to Insert or Remove, which clamp it to the grid and visit cell by cell. References
// are counted per list entry, so a zone spanning several cells is held several times over. Remove
// must get the cells the zone was inserted with, or entries and their references stay behind.
KDZoneRegionTable::KDZoneRegionTable(int32_t inTilesPerSide, int32_t inCellSize)
    : mCellSize(std::max(inCellSize, 1)), mCellSizeSquared(mCellSize * mCellSize) {
  const int32_t theTiles = std::abs(inTilesPerSide);
  // Rounds up so that a partial last cell still counts: 100 tiles in cells of 8 give 107 / 8 = 13.
  mCellsPerSide = (theTiles + mCellSize - 1) / mCellSize;
  mRegions.resize(static_cast<size_t>(mCellsPerSide) * static_cast<size_t>(mCellsPerSide));
}

KDZoneRegionTable::~KDZoneRegionTable() {
  for (KDZoneRegion& theRegion : mRegions) {
    for (std::vector<KDZoneBase*>* theList : {&theRegion.mAllZones, &theRegion.mAutomaticZones}) {
      // A zone in both lists of a cell holds two references there, and each pass gives back one.
      for (KDZoneBase* theZone : *theList) theZone->Dereference();
      theList->clear();
    }
  }
}

KDZoneRegion* KDZoneRegionTable::GetRegion(int32_t inCellX, int32_t inCellY) {
  if (inCellX < 0 || inCellY < 0 || inCellX >= mCellsPerSide || inCellY >= mCellsPerSide) return nullptr;
  // With 13 cells per side, cell (2, 5) sits at 2 * 13 + 5 = 31.
  return &mRegions[static_cast<size_t>(inCellX) * static_cast<size_t>(mCellsPerSide) + static_cast<size_t>(inCellY)];
}

KDZoneRegion* KDZoneRegionTable::GetRegionOfTile(int32_t inX, int32_t inY) {
  return GetRegion(inX / mCellSize, inY / mCellSize);
}

KDZoneTileRect KDZoneRegionTable::CellsOf(const KDZoneTileRect& inTiles) const {
  return {inTiles.mTop / mCellSize, inTiles.mLeft / mCellSize, inTiles.mRight / mCellSize, inTiles.mBottom / mCellSize};
}

void KDZoneRegionTable::InsertInCell(KDZoneBase* inZone, int32_t inCellX, int32_t inCellY) {
  KDZoneRegion* const theRegion = GetRegion(inCellX, inCellY);
  if (theRegion == nullptr || inZone == nullptr) return;
  inZone->Reference();
  kdzonelists::InsertByID(theRegion->mAllZones, inZone);
  // The flag is read at insertion only. RemoveFromCell tries both lists whatever it says, so a
  // later change leaves no entry behind.
  if (inZone->mAutomaticAddRemoveUnit != 0) {
    inZone->Reference();
    kdzonelists::InsertByID(theRegion->mAutomaticZones, inZone);
  }
}

void KDZoneRegionTable::RemoveFromCell(KDZoneBase* inZone, int32_t inCellX, int32_t inCellY) {
  KDZoneRegion* const theRegion = GetRegion(inCellX, inCellY);
  if (theRegion == nullptr || inZone == nullptr) return;
  // The zone may be held by nothing but these lists.
  inZone->Reference();
  if (kdzonelists::Erase(theRegion->mAllZones, inZone, false)) inZone->Dereference();
  if (kdzonelists::Erase(theRegion->mAutomaticZones, inZone, false)) inZone->Dereference();
  inZone->Dereference();
}

void KDZoneRegionTable::Insert(KDZoneBase* inZone, const KDZoneTileRect& inCells) {
  const KDZoneTileRect theCells = Clamped(inCells);
  for (int32_t x = theCells.mLeft; x <= theCells.mRight; ++x) {
    for (int32_t y = theCells.mBottom; y <= theCells.mTop; ++y) InsertInCell(inZone, x, y);
  }
}

void KDZoneRegionTable::Remove(KDZoneBase* inZone, const KDZoneTileRect& inCells) {
  const KDZoneTileRect theCells = Clamped(inCells);
  for (int32_t x = theCells.mLeft; x <= theCells.mRight; ++x) {
    for (int32_t y = theCells.mBottom; y <= theCells.mTop; ++y) RemoveFromCell(inZone, x, y);
  }
}

KDZoneTileRect KDZoneRegionTable::Clamped(const KDZoneTileRect& inCells) const {
  // A rectangle wholly outside comes back reversed, for example left 14 and right 12, and the
  // callers' loops then run zero times.
  const int32_t theLast = mCellsPerSide - 1;
  return {std::min(inCells.mTop, theLast), std::max(inCells.mLeft, 0), std::min(inCells.mRight, theLast),
          std::max(inCells.mBottom, 0)};
}
