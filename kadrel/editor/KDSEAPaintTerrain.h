// One stroke of the Terrain tab's paint tool: gives the tiles under each
// brush rectangle a terrain (unless the terrain only decorates) and scatters
// the terrain's decoration units over them for the nature player. Not
// undoable. Interface thread, in the action runner.
#pragma once

#include <cstdint>

#include "kadrel/editor/KDSEAPaint.h"

class URandom;

/// The generator of every terrain stroke's scatter (null until the first
/// stroke). Its draws only decorate the editor's map, so no game
/// synchronises them.
extern URandom* gTerrainPaintRandom;
/// gTerrainPaintRandom, made on first use with the game's constants and the
/// clock as its seed (1 when the clock reads 0).
URandom& KDSETerrainPaintRandom();

class KDSEAPaintTerrain : public KDSEAPaint {
 public:
  /// inTerrain: the entry's place in the terrain table.
  explicit KDSEAPaintTerrain(int32_t inTerrain) : KDSEAPaint(false), mTerrain(inTerrain) {}
  /// Queues the rectangle when some tile of the map lies in it.
  bool Prepare(int32_t inFirstColumn, int32_t inTopRow, int32_t inLastColumn, int32_t inBottomRow) override;
  void Perform() override;
  void Undo() override {}
  int32_t GetTerrain() const { return mTerrain; }
  /// Decoration units on the free tiles of the rectangle, each tile with the
  /// entry's density as its chance; how many were made.
  uint32_t ScatterDecorations(const KDSEPaintRectangle& inRectangle);

 private:
  int32_t mTerrain;
};
