// The zone manager's spatial table: the map in square cells of a few tiles,
// each cell listing every zone whose tile bounds touch it and, among them,
// the zones that add and remove units by themselves. A tile's cell is the
// tile divided by the cell size, truncated toward zero, so tiles -1 and -2
// fall in cell 0; cells outside the grid are skipped by every operation.
// A cell lists its zones in id order, however they came and moved in.
// Each list entry holds a reference on its zone. Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/calamities/KDZoneShape.h"

class KDZoneBase;

struct KDZoneRegion {
  std::vector<KDZoneBase*> mAllZones;
  std::vector<KDZoneBase*> mAutomaticZones;
};

class KDZoneRegionTable {
 public:
  /// ceil(|n| / s) cells per side for a map of n tiles per side.
  KDZoneRegionTable(int32_t inTilesPerSide, int32_t inCellSize);
  ~KDZoneRegionTable();
  KDZoneRegionTable(const KDZoneRegionTable&) = delete;
  KDZoneRegionTable& operator=(const KDZoneRegionTable&) = delete;

  int32_t GetCellSize() const { return mCellSize; }
  int32_t GetCellsPerSide() const { return mCellsPerSide; }
  /// The cell of tile (x, y); null outside the grid.
  KDZoneRegion* GetRegionOfTile(int32_t inX, int32_t inY);
  KDZoneRegion* GetRegion(int32_t inCellX, int32_t inCellY);
  /// The rectangle of cells the tile rectangle touches.
  KDZoneTileRect CellsOf(const KDZoneTileRect& inTiles) const;

  /// Enters the zone in every cell of the cell rectangle.
  void Insert(KDZoneBase* inZone, const KDZoneTileRect& inCells);
  /// Takes the zone out of every cell of the cell rectangle.
  void Remove(KDZoneBase* inZone, const KDZoneTileRect& inCells);
  void InsertInCell(KDZoneBase* inZone, int32_t inCellX, int32_t inCellY);
  void RemoveFromCell(KDZoneBase* inZone, int32_t inCellX, int32_t inCellY);

 private:
  /// The part of a cell rectangle inside the grid.
  KDZoneTileRect Clamped(const KDZoneTileRect& inCells) const;

  int32_t mCellSize;
  int32_t mCellSizeSquared;
  int32_t mCellsPerSide;
  std::vector<KDZoneRegion> mRegions;  ///< cell (x, y) at x * cells per side + y
};
