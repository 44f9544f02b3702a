// The chokepoint flood: grows a connected set of tiles that the chokepoint
// finder marked and that do not block, collects the areas whose obstacles
// meet there, and makes the chokepoint.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIChokePoint.h"

class KDMap;
class KDAIChokePointFinder;

class KDAIAStarChokePointGoal : public KDAIAStarGoalBase<KDAIAStarChokePointStorage, KDMap> {
 public:
  static constexpr int32_t kMachineType = 9;

  /// Takes the grid size from the map.
  void AttachToMachine(KDMap* inMap, KDAIAStarChokePointStorage* inStorage, KDAIAStarMachineBase* inMachine) override;
  /// The finder whose mark, block and owner grids the flood reads.
  void SetFinder(const KDAIChokePointFinder* inFinder) { mFinder = inFinder; }

  /// Marked, not blocking; the tile's owner joins the bordering areas.
  bool IsTilePassable(int32_t inX, int32_t inY, bool inStrict);
  /// Result grid := next chokepoint id for every flooded tile.
  void MarkFloodedTiles();
  KDAIChokePoint* CreateChokePoint();

  std::map<uint32_t, std::unique_ptr<KDAIChokePoint>>& GetChokePoints() { return mChokePoints; }
  uint32_t GetNextChokePointId() const { return mNextChokePointId; }

 private:
  std::map<uint32_t, std::unique_ptr<KDAIChokePoint>> mChokePoints;
  std::vector<U2DPoint> mFloodedPoints;
  const KDAIChokePointFinder* mFinder = nullptr;
  int32_t mGridWidth = 0;
  int32_t mGridHeight = 0;
  std::set<int32_t> mBorderingAreas;  ///< owner serials of the flood's tiles
  uint32_t mTileCount = 0;
  uint32_t mNextChokePointId = 1;
};

using KDAIChokePointSearchMachine = KDAIAStarMachine<KDAIAStarChokePointStorage, KDAIAStarChokePointGoal, KDMap>;
