// The tile storages with a node pointer per tile, so that finding a tile's
// open or closed node is one read: the fast storage and the terrain storage
// under the floods (last-in-first-out open list, closed list), and the
// bounded storage (best first, searches inside a rectangle).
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

  // Best first like the base storage; the closed set is a list and every
  // look-up goes through the pointer grid, as in the fast storage.
  KDAIAStarBoundedStorage() = default;
  /// Clears around the dirty rectangle, as the base storage.
  void AllocateNodes(int32_t inSize1, int32_t inSize2) override { KDAIAStarStorage::AllocateNodes(inSize1, inSize2); }

  /// The search bounds, copied in by the bounded goal.
  U2DRectangle& GetAreaRectangle() { return mArea; }
  void SetAreaRectangle(const U2DRectangle& inArea) { mArea = inArea; }

 private:
  U2DRectangle mArea;
};
