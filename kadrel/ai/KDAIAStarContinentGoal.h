// The continent flood: grows one connected region of land, water,
// terrain-type-9 ground or map edge (the first tile decides which), marks it
// in the storage's result grid and makes the continent.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIContinent.h"

class KDMap;

class KDAIAStarContinentGoal : public KDAIAStarGoalBase<KDAIAStarContinentStorage, KDMap> {
 public:
  /// The machine type of continent floods.
  static constexpr int32_t kMachineType = 6;

  /// Decides the kind on the first tile of a flood, then accepts the tiles
  /// of that kind; edge tiles and inner tiles never mix.
  bool IsTilePassable(int32_t inX, int32_t inY, bool inStrict);
  /// Result grid := {kind, next id} for every flooded tile.
  void MarkFloodedTiles();
  /// The same for the tiles of a flood the caller ran over this goal's tile
  /// test (the tiles it reached).
  void MarkTiles(const std::vector<U2DPoint>& inTiles);
  /// The continent of the flooded tiles under the next id; resets the flood.
  KDAIContinent* CreateContinent();

  /// The continents made so far, by id; the analysis takes them over.
  std::map<uint16_t, std::unique_ptr<KDAIContinent>>& GetContinents() { return mContinents; }
  uint16_t GetNextContinentId() const { return mNextContinentId; }
  uint8_t GetKind() const { return mKind; }
  uint32_t GetTileCount() const { return mTileCount; }

 private:
  std::map<uint16_t, std::unique_ptr<KDAIContinent>> mContinents;
  std::vector<U2DPoint> mFloodedPoints;
  uint32_t mTileCount = 0;
  uint8_t mKind = 0;  ///< 0 until the flood's first tile decides
  uint16_t mNextContinentId = 1;
};

using KDAIContinentSearchMachine = KDAIAStarMachine<KDAIAStarContinentStorage, KDAIAStarContinentGoal, KDMap>;
