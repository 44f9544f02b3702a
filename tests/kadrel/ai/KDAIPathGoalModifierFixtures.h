// A unit for the path goal modifier tests that answers every tile fact from
// a drawing: '~' water, ',' shallow water, '.' land, '=' road, '#' terrain
// type 9, 'E' an edge tile of land, 'W' a wall on land, 'G' a ground object
// on land; rows are y, columns x. Walls and ground objects block the plain
// tile test.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/ai/KDAIPathUnitQuery.h"
#include "rts/map/RTSTile.h"

class KDModifierTestUnit : public KDAIPathUnitQuery {
 public:
  static constexpr int32_t kTerrainLand = 3;
  static constexpr int32_t kTerrainRoad = 2;
  static constexpr int32_t kCellSize = 4;  ///< of the unit table

  explicit KDModifierTestUnit(std::vector<std::string> inRows) : mRows(std::move(inRows)) {}

  bool OnMap(int32_t inX, int32_t inY) const {
    return inX >= 0 && inY >= 0 && inY < static_cast<int32_t>(mRows.size()) &&
           inX < static_cast<int32_t>(mRows[static_cast<size_t>(inY)].size());
  }
  char At(int32_t inX, int32_t inY) const { return mRows[static_cast<size_t>(inY)][static_cast<size_t>(inX)]; }
  /// Puts another unit on a tile; its cell of the unit table is no longer empty.
  void AddOccupant(const U2DPoint& inTile, const KDAIPathOccupant& inOther) {
    mOccupants.emplace_back(inTile, inOther);
    mOccupiedCells.insert({inTile.mX / kCellSize, inTile.mY / kCellSize});
  }

  // KDAIPathUnitQuery
  KDAIPathUnitProfile GetProfile() const override { return mProfile; }
  bool IsTilePassable(int32_t inX, int32_t inY) const override {
    return !IsEdgeTile(inX, inY) && AllowsTerrainType(GetTerrainType(inX, inY)) &&
           AreTileObjectsPassable(inX, inY, KDAITileObjectRule::kPassable);
  }
  void GetOccupants(int32_t inX, int32_t inY, std::vector<KDAIPathOccupant>& outOccupants) const override {
    for (const auto& [theTile, theOther] : mOccupants) {
      if (theTile == U2DPoint{inX, inY}) outOccupants.push_back(theOther);
    }
  }
  bool IsClearTile(int32_t, int32_t) const override { return true; }
  bool CanStandOnTile(int32_t inX, int32_t inY) const override { return OnMap(inX, inY) && IsTilePassable(inX, inY); }
  void GetBlockedTiles(std::vector<U2DPoint>&) const override {}
  void GetCoveredTiles(std::vector<U2DPoint>& outTiles) const override { outTiles.push_back(mTile); }
  void GetNavalBlockingTiles(std::vector<U2DPoint>&) const override {}

  bool AllowsTerrainType(int32_t inType) const override { return mAllowedTerrains.count(inType) != 0; }
  bool AreTileObjectsPassable(int32_t inX, int32_t inY, KDAITileObjectRule inRule) const override {
    switch (At(inX, inY)) {
      case 'W':
        return inRule == KDAITileObjectRule::kWallsPass;
      case 'G':
        return inRule == KDAITileObjectRule::kGroundObjectsPass;
      default:
        return !(inRule == KDAITileObjectRule::kRoad && mRoadBlocked.count({inX, inY}) != 0);
    }
  }
  int32_t GetTerrainType(int32_t inX, int32_t inY) const override {
    if (!OnMap(inX, inY)) return -1;
    switch (At(inX, inY)) {
      case '~':
        return kRTSTerrainWater;
      case ',':
        return kRTSTerrainShallowWater;
      case '#':
        return kRTSTerrainCliff;
      case '=':
        return kTerrainRoad;
      default:
        return kTerrainLand;
    }
  }
  float GetTileHeight(int32_t inX, int32_t inY) const override {
    const auto theFound = mHeights.find({inX, inY});
    return theFound != mHeights.end() ? theFound->second : 0.0f;
  }
  int8_t GetTileWeight(int32_t inX, int32_t inY) const override {
    const auto theFound = mWeights.find({inX, inY});
    return theFound != mWeights.end() ? theFound->second : int8_t{0};
  }
  bool IsEdgeTile(int32_t inX, int32_t inY) const override { return At(inX, inY) == 'E'; }
  bool IsUnitCellEmpty(int32_t inX, int32_t inY) const override {
    return OnMap(inX, inY) && mOccupiedCells.count({inX / kCellSize, inY / kCellSize}) == 0;
  }

  std::vector<std::string> mRows;
  KDAIPathUnitProfile mProfile;
  U2DPoint mTile;
  std::set<int32_t> mAllowedTerrains{kRTSTerrainWater, kRTSTerrainShallowWater};
  std::map<std::pair<int32_t, int32_t>, int8_t> mWeights;
  std::map<std::pair<int32_t, int32_t>, float> mHeights;
  std::set<std::pair<int32_t, int32_t>> mRoadBlocked;
  std::vector<std::pair<U2DPoint, KDAIPathOccupant>> mOccupants;
  std::set<std::pair<int32_t, int32_t>> mOccupiedCells;
};

/// A standing ship of another group and the moving unit's submersion class.
inline KDAIPathOccupant KDTestStandingShip() {
  KDAIPathOccupant theShip;
  theShip.mUnitId = 77;
  theShip.mNaval = true;
  theShip.mBlockingClass = true;
  theShip.mSameSubmersion = true;
  theShip.mStill = true;
  theShip.mInOtherGroup = true;
  theShip.mRadius = 0.8f;
  return theShip;
}
