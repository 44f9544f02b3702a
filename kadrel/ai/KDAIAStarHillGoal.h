// The hill flood: grows connected high ground (height level 4 or more, never
// terrain type 9) within one continent and makes the hill.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIHill.h"

class KDMap;
class RTSTile;

/// ⌊elevation ÷ (height step × 0.5) + 0.00001⌋, computed in float.
int32_t KDAIGetHeightLevel(const RTSTile& inTile, float inHeightStep);

class KDAIAStarHillGoal : public KDAIAStarGoalBase<KDAIAStarHillStorage, KDMap> {
 public:
  static constexpr int32_t kMachineType = 10;
  /// The highest level that is not a hill.
  static constexpr int32_t kHighestLowLevel = 3;

  /// High tiles of the region the flood's first tile lies in.
  bool IsTilePassable(int32_t inX, int32_t inY, bool inStrict);
  /// Result grid := {region id, next hill id} for every flooded tile.
  void MarkFloodedTiles();
  /// The same for the tiles of a flood the caller ran over this goal's tile
  /// test (the tiles it reached).
  void MarkTiles(const std::vector<U2DPoint>& inTiles);
  KDAIHill* CreateHill();

  std::map<uint16_t, std::unique_ptr<KDAIHill>>& GetHills() { return mHills; }
  uint16_t GetNextHillId() const { return mNextHillId; }

 private:
  std::map<uint16_t, std::unique_ptr<KDAIHill>> mHills;
  std::vector<U2DPoint> mFloodedPoints;
  uint32_t mTileCount = 0;
  uint16_t mNextHillId = 1;
  uint16_t mRegionId = 0;  ///< 0 until the flood's first tile decides
};

using KDAIHillSearchMachine = KDAIAStarMachine<KDAIAStarHillStorage, KDAIAStarHillGoal, KDMap>;
