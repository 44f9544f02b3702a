// The bookkeeping of one A* search over the tile map: reached tiles in open
// and closed sets, a flag byte and a node pointer per tile (open, closed,
// passability asked), the rectangle of tiles the search looked at, and the
// end node of the path. Best first: the cheapest open nodes sit in a window
// refilled from 53 hash buckets only when it runs empty. The unit path and
// bounded storages keep their tiles in blocks made on first touch, so that a
// search costs what it touches and many queued searches hold little memory;
// the flood storages keep whole-map grids.
#pragma once

#include <cstdint>

#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAStarNodeSets.h"

/// How an A* machine over a storage runs its loop.
enum class KDAIAStarLoop : uint8_t {
  kSliced,   ///< best first, pauses at the search limit, ends at the tile cap
  kBounded,  ///< best first, ends at the tile cap, never pauses
  kFlood,    ///< last in first out, unit costs, runs until the open set is empty
};

class KDAIAStarStorage : public KDAIAStarNodeSets<KDAIAStarNode, 53> {
 public:
  using Node = KDAIAStarNode;
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kSliced;

  KDAIAStarStorage() { mSparseCells = true; }
  virtual ~KDAIAStarStorage() = default;

  /// Gives every node back to the pool, frees the bucket arrays and forgets
  /// the path. The grids stay.
  virtual void Reset();
  /// Starts a search over inSize1 × inSize2 tiles (x below size1, y below
  /// size2): every node back to the pool, the cells fitted and cleared
  /// (AllocateNodes), empty buckets. Returns true.
  virtual bool SetUp(int32_t inSize1, int32_t inSize2);
  /// Fits the cells to the size and clears them. Sparse cells: the block
  /// directory is emptied, which costs what the last search touched rather
  /// than clearing around its dirty rectangle. Grids: cleared whole.
  virtual void AllocateNodes(int32_t inSize1, int32_t inSize2);

  /// A zeroed node for a tile, from the shared pool.
  Node* AllocateNode(int32_t inX, int32_t inY) {
    Node* theNode = AllocateRecord();
    theNode->mX = inX;
    theNode->mY = inY;
    theNode->mCell = CellOf(inX, inY);
    return theNode;
  }
  /// The tile's open (closed) node: one read of its cell. Tiles inside the
  /// grid only.
  Node* FindOpen(int32_t inX, int32_t inY) const { return FindInSet(CellOf(inX, inY), kkdaiCellOpen); }
  Node* FindClosed(int32_t inX, int32_t inY) const { return FindInSet(CellOf(inX, inY), kkdaiCellClosed); }
  /// The tile's open or closed node in one read (a tile is never both);
  /// outFlags gets the cell's open and closed bits.
  Node* FindReached(int32_t inX, int32_t inY, uint8_t& outFlags) const {
    return FindInSet(CellOf(inX, inY), kkdaiCellOpen | kkdaiCellClosed, outFlags);
  }
  Node* ExtractNearestOpen(const U2DPoint& inTarget) {
    return KDAIAStarNodeSets::ExtractNearestOpen(inTarget.mX, inTarget.mY);
  }
  Node* ExtractNearestClosed(const U2DPoint& inTarget) {
    return KDAIAStarNodeSets::ExtractNearestClosed(inTarget.mX, inTarget.mY);
  }

  /// Grows the dirty rectangle to include the tile.
  void TouchTile(int32_t inX, int32_t inY) {
    if (!mDirtyValid) {
      mDirty.SetToPoint({inX, inY});
      mDirtyValid = true;
    } else {
      mDirty.Extend({inX, inY});
    }
  }
  /// Pre-marks a tile inside the grid as passable or impassable.
  void SetTilePassability(int32_t inX, int32_t inY, bool inPassable);
  bool IsInside(int32_t inX, int32_t inY) const {
    return static_cast<uint32_t>(inX) < static_cast<uint32_t>(mSize1) &&
           static_cast<uint32_t>(inY) < static_cast<uint32_t>(mSize2);
  }
  /// The number of a tile's cell. Grids: x × size2 + y. Sparse cells: the
  /// tiles of each 8 × 8 square are numbered together, so that one block
  /// holds a square of the map.
  uint32_t CellOf(int32_t inX, int32_t inY) const {
    const uint32_t theX = static_cast<uint32_t>(inX);
    const uint32_t theY = static_cast<uint32_t>(inY);
    if (mSparseCells) {
      return (((theX >> kSquareShift) * mSquaresPerColumn + (theY >> kSquareShift)) << (2 * kSquareShift)) |
             ((theX & kSquareMask) << kSquareShift) | (theY & kSquareMask);
    }
    return theX * static_cast<uint32_t>(mSize2) + theY;
  }
  uint8_t GetTileFlags(int32_t inX, int32_t inY) const { return IsInside(inX, inY) ? GetCellFlags(CellOf(inX, inY)) : 0; }
  /// The flag byte of a tile inside the grid, to change; the reference lasts
  /// until another tile's byte is written.
  uint8_t& TileFlags(int32_t inX, int32_t inY) { return CellFlags(CellOf(inX, inY)); }

  /// The path read backwards: false when there is nothing (more) to yield.
  bool GetFirstPathPoint(int32_t& outX, int32_t& outY) { return Yield(GetFirstPathNode(), outX, outY); }
  bool GetNextPathPoint(int32_t& outX, int32_t& outY) { return Yield(GetNextPathNode(), outX, outY); }

  const U2DRectangle& GetDirtyRectangle() const { return mDirty; }
  bool IsDirtyRectangleValid() const { return mDirtyValid; }
  int32_t GetSize1() const { return mSize1; }
  int32_t GetSize2() const { return mSize2; }

 protected:
  /// Reallocates the grids when the size changed or none exists; answers
  /// whether it did (they are then all clear).
  bool FitGrids(int32_t inSize1, int32_t inSize2, bool inWithPointers);
  /// Clears flags (and pointers) over the row-major run of cells from the
  /// rectangle's least corner to its greatest, grown by the margin and
  /// clamped to the grid.
  void ClearRun(const U2DRectangle& inRectangle, int32_t inMargin);
  void ClearAll();

  static constexpr uint32_t kSquareShift = 3;  ///< squares of 8 × 8 tiles: one block of sparse cells
  static constexpr uint32_t kSquareMask = (1u << kSquareShift) - 1;

  U2DRectangle mDirty;  ///< tiles whose passability the search looked at
  uint32_t mSquaresPerColumn = 0;  ///< sparse cells: squares along y
  bool mHasPointerGrid = false;  ///< whole-grid kinds: a node pointer per tile beside the flags
  int32_t mSize1 = 0;
  int32_t mSize2 = 0;
  bool mDirtyValid = false;

 private:
  static bool Yield(const Node* inNode, int32_t& outX, int32_t& outY) {
    if (inNode == nullptr) return false;
    outX = inNode->mX;
    outY = inNode->mY;
    return true;
  }
};
