// The players' influence over the map: a coarse grid of square regions of
// nine tiles a side, each holding the summed influence values of every
// player's units standing in it and the total of all players. The computer
// players' route planning reads it to seek or avoid enemy strength.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"

class KDUnit;
class RTSMap;

class KDInfluenceTable {
 public:
  static constexpr int32_t kRegionSize = 9;

  /// ceil(tiles per side / 9) regions a side, every entry 0.
  KDInfluenceTable(const RTSMap& inMap, int32_t inPlayerCount);
  KDInfluenceTable(int32_t inTilesPerSide, int32_t inPlayerCount);
  virtual ~KDInfluenceTable() = default;

  int32_t GetCellSize() const { return kRegionSize; }
  int32_t GetRegionsX() const { return mRegionsX; }
  int32_t GetRegionsY() const { return mRegionsY; }
  int32_t GetPlayerCount() const { return mPlayerCount; }
  bool HasRegion(int32_t inRegionX, int32_t inRegionY) const {
    return static_cast<uint32_t>(inRegionX) < static_cast<uint32_t>(mRegionsX) &&
           static_cast<uint32_t>(inRegionY) < static_cast<uint32_t>(mRegionsY);
  }

  /// A unit of player inPlayer with influence inValue entered or left the
  /// tile: its player's entry and the total of the tile's region change; a
  /// removal leaves each entry at 0 at least. Tiles off the grid and players
  /// outside the slots change nothing.
  void AddUnitInfluence(int32_t inPlayer, int32_t inValue, int32_t inTileX, int32_t inTileY);
  void RemoveUnitInfluence(int32_t inPlayer, int32_t inValue, int32_t inTileX, int32_t inTileY);
  /// The same for a unit: its owner's number and its class's influence
  /// value (0 without a class or an owner).
  void AddUnitInfluence(const KDUnit& inUnit, int32_t inTileX, int32_t inTileY);
  void RemoveUnitInfluence(const KDUnit& inUnit, int32_t inTileX, int32_t inTileY);
  static int32_t GetUnitInfluenceValue(const KDUnit& inUnit);

  /// Same grid and every entry equal.
  bool operator==(const KDInfluenceTable& inOther) const {
    return mRegionsX == inOther.mRegionsX && mRegionsY == inOther.mRegionsY && mPlayerCount == inOther.mPlayerCount &&
           mEntries == inOther.mEntries;
  }

  /// The player's entry of the region; 0 outside the grid. inPlayer equal
  /// to the player count reads the total.
  int32_t GetRegionValue(int32_t inPlayer, int32_t inRegionX, int32_t inRegionY) const;
  /// Rectangles are in region coordinates, both ends included; regions off
  /// the grid add 0.
  int32_t GetPlayerInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions) const;
  /// The entry summed over the cells that cover the tile rectangle (bounds
  /// inclusive, each divided by the cell size; negative low bounds from 0).
  int32_t SumInRectangle(int32_t inPlayer, int32_t inMinX, int32_t inMaxX, int32_t inMinY, int32_t inMaxY) const;
  /// The total less the player's entry, summed over the rectangle.
  int32_t GetOthersInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions) const;
  /// The entries of every player toward whom player inPlayer is hostile in
  /// the region of the tile (player 0 only with inIncludePlayerZero); 0 when
  /// the player does not exist.
  int32_t GetEnemyInfluenceAt(int32_t inPlayer, const U2DPoint& inTile, bool inIncludePlayerZero) const;
  int32_t GetEnemyInfluenceInRect(int32_t inPlayer, const U2DRectangle& inRegions, bool inIncludePlayerZero) const;

 private:
  int32_t& Entry(int32_t inPlayer, int32_t inRegionX, int32_t inRegionY) {
    return mEntries[static_cast<size_t>((inRegionX * mRegionsY + inRegionY) * (mPlayerCount + 1) + inPlayer)];
  }
  /// Whether player inPlayer exists and is hostile toward each slot, by slot.
  bool CollectEnemies(int32_t inPlayer, bool inIncludePlayerZero, std::vector<int32_t>& outEnemies) const;

  // Derived: rebuilt from the units when a game starts or is loaded.
  std::vector<int32_t> mEntries;  ///< per region (x × regions y + y): one entry per player, then the total
  int32_t mRegionsX = 0;
  int32_t mRegionsY = 0;
  int32_t mPlayerCount = 0;
};
