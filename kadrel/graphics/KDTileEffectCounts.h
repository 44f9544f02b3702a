// Per-tile counts of live effect instances whose definition limits how many
// may run on one tile. One two-byte cell per map tile; the effects change
// only the first byte. Made when a map is laid out, dropped when the world
// is cleared. Used under the world effect manager's section.
#pragma once

#include <cstdint>
#include <vector>

class KDTileEffectCounts {
 public:
  /// A grid of inWidth × inHeight zero cells.
  void Make(int32_t inWidth, int32_t inHeight);
  void Clear();
  bool IsMade() const { return !mCells.empty(); }
  int32_t GetWidth() const { return mWidth; }
  int32_t GetHeight() const { return mHeight; }
  /// The count of a tile; 0 outside the grid.
  uint32_t GetCount(int32_t inColumn, int32_t inRow) const;
  /// +1 on a tile inside the grid (held at 255).
  void Increment(int32_t inColumn, int32_t inRow);
  /// −1 on a tile inside the grid unless it is 0.
  void Decrement(int32_t inColumn, int32_t inRow);

 private:
  uint16_t* Cell(int32_t inColumn, int32_t inRow);
  std::vector<uint16_t> mCells;  ///< row-major: column + row × width
  int32_t mWidth = 0;
  int32_t mHeight = 0;
};

extern KDTileEffectCounts gTileEffectCounts;

void IncrementEffectCount(int32_t inColumn, int32_t inRow);
void DecrementEffectCount(int32_t inColumn, int32_t inRow);
