// The per-tile effect counts.
#include "kadrel/graphics/KDTileEffectCounts.h"

#include <algorithm>

KDTileEffectCounts gTileEffectCounts;

// Negative sizes become 0, which gives an empty grid. Counts from an earlier grid are lost.
void KDTileEffectCounts::Make(int32_t inWidth, int32_t inHeight) {
  mWidth = std::max(inWidth, 0);
  mHeight = std::max(inHeight, 0);
  mCells.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight), 0);
}

void KDTileEffectCounts::Clear() {
  mCells.clear();
  mWidth = mHeight = 0;
}

// Null outside the grid, which after Clear is everywhere, since both sizes are 0. The pointer is
// good only until the next Make or Clear.
uint16_t* KDTileEffectCounts::Cell(int32_t inColumn, int32_t inRow) {
  if (inColumn < 0 || inRow < 0 || inColumn >= mWidth || inRow >= mHeight) return nullptr;
  return &mCells[static_cast<size_t>(inColumn) + static_cast<size_t>(inRow) * static_cast<size_t>(mWidth)];
}

uint32_t KDTileEffectCounts::GetCount(int32_t inColumn, int32_t inRow) const {
  // The cast lets the const query share the bounds check; the cell is only read.
  const uint16_t* const theCell = const_cast<KDTileEffectCounts*>(this)->Cell(inColumn, inRow);
  return theCell != nullptr ? (*theCell & 0xFFu) : 0u;
}

void KDTileEffectCounts::Increment(int32_t inColumn, int32_t inRow) {
  uint16_t* const theCell = Cell(inColumn, inRow);
  // Stopping at 255 keeps a carry out of the high byte: 0x12FF stays, where adding 1 would make
  // 0x1300.
  if (theCell != nullptr && (*theCell & 0xFFu) != 0xFFu) *theCell = static_cast<uint16_t>(*theCell + 1);
}

void KDTileEffectCounts::Decrement(int32_t inColumn, int32_t inRow) {
  uint16_t* const theCell = Cell(inColumn, inRow);
  // Stopping at 0 avoids a borrow: 0x1200 stays and doesn't become 0x11FF.
  if (theCell != nullptr && (*theCell & 0xFFu) != 0) *theCell = static_cast<uint16_t>(*theCell - 1);
}

void IncrementEffectCount(int32_t inColumn, int32_t inRow) { gTileEffectCounts.Increment(inColumn, inRow); }
void DecrementEffectCount(int32_t inColumn, int32_t inRow) { gTileEffectCounts.Decrement(inColumn, inRow); }
