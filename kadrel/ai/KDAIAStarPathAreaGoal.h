// The path-area flood: grows one path area (the first tile decides its kind)
// and makes it, with a forest for every area of trees. In group numbering
// mode it instead gives the path areas it reaches one water or land group
// number.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAStarFloodStorage.h"
#include "kadrel/ai/KDAIAStarGoalBase.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIForest.h"
#include "kadrel/ai/KDAIPathArea.h"

class KDMap;

/// What a single tile calls for: its path-area kind, and the object (kinds
/// 12 and 14) or owner (kind 13) that makes it.
struct KDAITileClass {
  int32_t mKind = 0;
  int32_t mObjectId = -1;
  int32_t mOwner = 0;
  uint16_t mContinentId = 0;
  uint8_t mContinentKind = 0;
  bool mEdge = false;
  friend bool operator==(const KDAITileClass&, const KDAITileClass&) = default;
};

class KDAIAStarPathAreaGoal : public KDAIAStarGoalBase<KDAIAStarPathAreaStorage, KDMap> {
 public:
  static constexpr int32_t kMachineType = 14;
  /// Selectors: build areas, number water groups, number land groups.
  static constexpr int32_t kBuildAreas = 0;
  static constexpr int32_t kWaterGroups = 1;
  static constexpr int32_t kLandGroups = 2;

  /// The kind a single tile would start; 0 outside the map.
  static KDAITileClass ClassifyTile(const KDMap& inMap, int32_t inX, int32_t inY);

  bool IsTilePassable(int32_t inX, int32_t inY, bool inStrict);
  /// Result grid := next path-area id for every flooded tile.
  void MarkFloodedTiles();
  /// The same for the tiles of a flood the caller ran over this goal's tile
  /// test (the tiles it reached).
  void MarkTiles(const std::vector<U2DPoint>& inTiles);
  /// Makes the area (build mode) or numbers the groups; resets the flood.
  void CreateArea();

  void SetSelector(int32_t inSelector) { mSelector = inSelector; }
  /// The path area of every tile (x × size + y), read in group numbering.
  void SetPathAreaGrid(const std::vector<KDAIPathArea*>* inGrid, int32_t inSize) {
    mPathAreaGrid = inGrid;
    mGridSize = inSize;
  }
  std::map<uint16_t, std::unique_ptr<KDAIPathArea>>& GetPathAreas() { return mPathAreas; }
  std::map<uint16_t, std::unique_ptr<KDAIForest>>& GetForests() { return mForests; }
  uint16_t GetNextPathAreaId() const { return mNextPathAreaId; }
  uint16_t GetNextForestId() const { return mNextForestId; }
  int32_t GetLastGroupNumber() const { return mLastGroupNumber; }

 private:
  bool IsGroupTilePassable(int32_t inX, int32_t inY);
  KDAIPathArea* PathAreaAt(int32_t inX, int32_t inY) const;
  void ResetFlood();

  std::map<uint16_t, std::unique_ptr<KDAIPathArea>> mPathAreas;
  std::map<uint16_t, std::unique_ptr<KDAIForest>> mForests;
  std::vector<U2DPoint> mFloodedPoints;
  U2DRectangle mFloodedRectangle;
  const std::vector<KDAIPathArea*>* mPathAreaGrid = nullptr;
  int32_t mGridSize = 0;
  KDAITileClass mFlood;  ///< the first tile's class; kind 0 until it decides
  uint32_t mTileCount = 0;
  int32_t mTreeCounts[3] = {0, 0, 0};
  uint16_t mCurrentForestId = 0;
  uint16_t mNextForestId = 1;
  uint16_t mNextPathAreaId = 1;
  int32_t mSelector = kBuildAreas;
  int32_t mLastGroupNumber = 0;
  int32_t mGroupKind = 0;  ///< group numbering: the first tile's kind
};

using KDAIPathAreaSearchMachine = KDAIAStarMachine<KDAIAStarPathAreaStorage, KDAIAStarPathAreaGoal, KDMap>;
