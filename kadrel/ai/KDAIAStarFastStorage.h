// The tile storages that find a tile's open or closed node in one read: the
// fast storage and the terrain storage under the floods (last-in-first-out
// open list, closed list, a node pointer per tile), and the bounded storage
// (best first, searches inside a rectangle, cells in blocks made on first
// touch).
#pragma once

#include "kadrel/ai/KDAIAStarStorage.h"

class KDAIAStarFastStorage : public KDAIAStarStorage {
 public:
  KDAIAStarFastStorage() {
    mSparseCells = false;
    mHasPointerGrid = true;
    mClosedInList = true;
  }
  /// Fits the grids and always clears both whole.
  void AllocateNodes(int32_t inSize1, int32_t inSize2) override;
};

class KDAIAStarTerrainStorage : public KDAIAStarFastStorage {
 public:
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kFlood;

  KDAIAStarTerrainStorage() { mArea = WholeGrid(); }

  /// The tiles the last flood marked; the flood goals set it to the bounds
  /// of each area they create so that the next set-up clears only there.
  U2DRectangle& GetAreaRectangle() { return mArea; }
  void SetAreaRectangle(const U2DRectangle& inArea) { mArea = inArea; }

 protected:
  /// From 0 to size − 1 in both directions (empty while the sizes are 0).
  U2DRectangle WholeGrid() const { return U2DRectangle{mSize2 - 1, 0, mSize1 - 1, 0}; }

  U2DRectangle mArea;
};

class KDAIAStarBoundedStorage : public KDAIAStarFastStorage {
 public:
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kBounded;

  // Best first like the base storage, the closed set a list as in the fast
  // storage. Its cells are kept like the base storage's, in blocks made on
  // first touch: most of its searches are short ones near a unit, so a
  // search start empties a small directory instead of clearing a run of
  // whole-map rows, and a tile's node is found in the block it shares with
  // its neighbours.
  KDAIAStarBoundedStorage() {
    mSparseCells = true;
    mHasPointerGrid = false;
  }
  /// Empties the cells, as the base storage.
  void AllocateNodes(int32_t inSize1, int32_t inSize2) override { KDAIAStarStorage::AllocateNodes(inSize1, inSize2); }

  /// The search bounds, copied in by the bounded goal.
  U2DRectangle& GetAreaRectangle() { return mArea; }
  void SetAreaRectangle(const U2DRectangle& inArea) { mArea = inArea; }

 private:
  U2DRectangle mArea;
};
