// A path area: connected tiles of one continent that share one path-area
// kind (open land, open water, trees, one building, one player's walls, one
// gate, shallows and water by tile weight, map edge). The finest class of
// the map analysis; path sub-sectors cut it by path sector.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDAIArea.h"

/// Path-area kinds.
enum KDAIPathAreaKind : int32_t {
  kkdaipkNone = 0,
  kkdaipkLand = 1,
  kkdaipkWater = 2,
  kkdaipkCliff = 3,
  kkdaipkTrees = 4,
  kkdaipkEdge = 6,
  kkdaipkShallow = 7,
  kkdaipkShallowLow = 8,
  kkdaipkShallowHigh = 9,
  kkdaipkWaterLow = 10,
  kkdaipkWaterHigh = 11,
  kkdaipkBuilding = 12,
  kkdaipkWall = 13,
  kkdaipkGate = 14,
};

/// Kinds whose floods grow only through tiles that share an edge.
inline bool KDAIPathAreaKindGrowsByEdgesOnly(int32_t inKind) {
  return inKind == kkdaipkCliff || inKind == kkdaipkTrees || inKind == kkdaipkEdge ||
         (inKind >= kkdaipkBuilding && inKind <= kkdaipkGate);
}

class KDAIPathArea : public KDAIArea {
 public:
  KDAIPathArea() { mAreaKind = kkdaiakPathArea; }

  /// Keeps the list ascending without duplicates.
  void AddSector(uint16_t inSectorId);
  void RemoveSector(uint16_t inSectorId);
  const std::vector<uint16_t>& GetSectorIds() const { return mSectorIds; }

  uint16_t GetContinentId() const { return mContinentId; }
  void SetContinentId(uint16_t inId) { mContinentId = inId; }
  uint16_t GetPathAreaId() const { return mPathAreaId; }
  void SetPathAreaId(uint16_t inId) { mPathAreaId = inId; }
  int32_t GetKind() const { return mKind; }
  void SetKind(int32_t inKind) { mKind = inKind; }
  /// The building (kind 12) or gate (kind 14) the area is made of, −1 none.
  int32_t GetObjectId() const { return mObjectId; }
  void SetObjectId(int32_t inId) { mObjectId = inId; }
  /// The owner of a wall area (kind 13).
  int32_t GetOwner() const { return mOwner; }
  void SetOwner(int32_t inOwner) { mOwner = inOwner; }
  /// Selector 1: the water group; selector 2: the land group.
  uint16_t GetGroupId(int32_t inSelector) const { return inSelector == 1 ? mWaterGroupId : inSelector == 2 ? mLandGroupId : 0; }
  void SetGroupId(int32_t inSelector, uint16_t inId) {
    if (inSelector == 1) mWaterGroupId = inId;
    if (inSelector == 2) mLandGroupId = inId;
  }

 private:
  // Derived by the analysis and its repair; not saved.
  std::vector<uint16_t> mSectorIds;  ///< path sectors it overlaps, ascending
  uint16_t mContinentId = 0;
  uint16_t mPathAreaId = 0;
  int32_t mKind = 0;
  int32_t mObjectId = -1;
  int32_t mOwner = 0;
  uint16_t mWaterGroupId = 0;
  uint16_t mLandGroupId = 0;
};
