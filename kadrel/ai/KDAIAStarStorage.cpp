// Set-up, partial clearing and passability marks of the tile storage.
#include "kadrel/ai/KDAIAStarStorage.h"

#include <algorithm>

// Ends the use of the storage for a search. Only the nodes and the bucket arrays go; the flag
// cells, the sizes and the dirty rectangle keep their last values until SetUp runs again.
void KDAIAStarStorage::Reset() {
  ReleaseAllNodes();
  FreeBuckets();
}

bool KDAIAStarStorage::SetUp(int32_t inSize1, int32_t inSize2) {
  ReleaseAllNodes();
  AllocateNodes(inSize1, inSize2);
  // AllocateNodes already stores both sizes in either branch, but it is virtual, so storing them
  // here keeps IsInside and CellOf right for an override that does not.
  mSize1 = inSize1;
  mSize2 = inSize2;
  AllocateBuckets();
  return true;
}

void KDAIAStarStorage::AllocateNodes(int32_t inSize1, int32_t inSize2) {
  if (mSparseCells) {
    mSize1 = inSize1;
    mSize2 = inSize2;
    const uint32_t theSquaresAlongX = (static_cast<uint32_t>(std::max(inSize1, 0)) + kSquareMask) >> kSquareShift;
    mSquaresPerColumn = (static_cast<uint32_t>(std::max(inSize2, 0)) + kSquareMask) >> kSquareShift;
    // Whole squares are reserved because CellOf numbers whole squares. A 20 × 10 map rounds up to
    // 3 × 2 squares, so 384 cells for 200 tiles, and its last tile (19, 9) gets cell 345.
    mSparse.Fit((theSquaresAlongX * mSquaresPerColumn) << (2 * kSquareShift));
  } else if (!FitGrids(inSize1, inSize2, mHasPointerGrid)) {
    // Needed only when FitGrids kept the old grids; a refit has already filled them with zeros.
    ClearAll();
  }
  mDirty = U2DRectangle{};
  mDirtyValid = false;
}

void KDAIAStarStorage::SetTilePassability(int32_t inX, int32_t inY, bool inPassable) {
  // Without this test a tile off the edge would alias another one: in a grid with size2 10, (0,
  // 10) and (1, 0) both give cell 10.
  if (!IsInside(inX, inY)) return;
  uint8_t& theFlags = TileFlags(inX, inY);
  // Clears both marks before setting one, so a tile is never passable and blocked at once and the
  // last call wins. The other bits of the byte survive.
  theFlags = static_cast<uint8_t>((theFlags & ~(kkdaiCellPassable | kkdaiCellBlocked)) |
                                  (inPassable ? kkdaiCellPassable : kkdaiCellBlocked));
  TouchTile(inX, inY);
}

bool KDAIAStarStorage::FitGrids(int32_t inSize1, int32_t inSize2, bool inWithPointers) {
  const size_t theCells = static_cast<size_t>(std::max(inSize1, 0)) * static_cast<size_t>(std::max(inSize2, 0));
  // Must be worked out before the sizes are overwritten below. An empty grid never counts as the
  // same size.
  const bool theSameSize = inSize1 == mSize1 && inSize2 == mSize2 && mFlags.size() == theCells &&
                           (!inWithPointers || mPointers.size() == theCells) && theCells > 0;
  mSize1 = inSize1;
  mSize2 = inSize2;
  if (theSameSize) return false;
  mFlags.assign(theCells, 0);
  if (inWithPointers) mPointers.assign(theCells, nullptr);
  return true;
}

void KDAIAStarStorage::ClearRun(const U2DRectangle& inRectangle, int32_t inMargin) {
  if (mSize1 <= 0 || mSize2 <= 0) return;
  const int32_t theFirstX = std::clamp(inRectangle.mLeastX - inMargin, 0, mSize1 - 1);
  const int32_t theFirstY = std::clamp(inRectangle.mLeastY - inMargin, 0, mSize2 - 1);
  const int32_t theLastX = std::clamp(inRectangle.mGreatestX + inMargin, 0, mSize1 - 1);
  const int32_t theLastY = std::clamp(inRectangle.mGreatestY + inMargin, 0, mSize2 - 1);
  // With size2 10, corners (2, 3) and (4, 5) give cells 23 to 45: column 3 is cleared whole, and
  // parts of columns 2 and 4.
  const uint32_t theFirst = CellOf(theFirstX, theFirstY);
  const uint32_t theLast = CellOf(theLastX, theLastY);
  if (theLast < theFirst) return;
  std::fill(mFlags.begin() + theFirst, mFlags.begin() + theLast + 1, uint8_t{0});
  if (!mPointers.empty()) std::fill(mPointers.begin() + theFirst, mPointers.begin() + theLast + 1, nullptr);
}

void KDAIAStarStorage::ClearAll() {
  std::fill(mFlags.begin(), mFlags.end(), uint8_t{0});
  std::fill(mPointers.begin(), mPointers.end(), nullptr);
}
