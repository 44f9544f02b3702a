// A continent: a connected body of land, water, terrain-type-9 ground or map
// edge found by the continent analysis. It is an analysed area and a node of
// the continent graph, with its adjacent continents, its border tiles and the
// ids of the smaller areas that lie on it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kadrel/ai/AStarGraphableObjectBase.h"
#include "kadrel/ai/KDAIArea.h"

class KDMap;

/// Continent kinds (the kind byte).
enum KDAIContinentKind : uint8_t {
  kkdaickAny = 0,
  kkdaickLand = 1,
  kkdaickWater = 2,
  kkdaickCliff = 3,  ///< terrain type 9
  kkdaickEdge = 5,   ///< edge tiles of the terrain mesh
};

class KDAIContinent : public KDAIArea, public AStarGraphableObjectBase {
 public:
  static constexpr int32_t kLinkSlots = 4;
  /// The flag byte's bit for a continent that touches a water continent.
  static constexpr uint8_t kCoastalFlag = 1;

  KDAIContinent() = default;
  ~KDAIContinent() override = default;

  // KDAIArea
  /// Between two continents with border points: the own border point and
  /// the other outline's point closest together (ties keep the pair found
  /// first, from the end of the list). Otherwise the area operation.
  bool FindClosestPoints(const KDAIArea& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const override;

  /// Border points (last to first) in or beside the region; every one for
  /// region 0. With inFirstOnly, at most one.
  virtual void CollectBorderPointsNear(uint16_t inRegionId, std::vector<U2DPoint>& outPoints, bool inFirstOnly) const;
  /// Border points whose path area (its water-group id), or for a land
  /// point outside every path area one of its eight neighbours' path area,
  /// is inId; every border point for id 0.
  virtual void CollectBorderPointsTouching(uint16_t inId, std::vector<U2DPoint>& outPoints) const;
  /// The same for any id of inIds; every border point when the list is
  /// empty or holds 0.
  virtual void CollectBorderPointsTouchingAny(const std::vector<uint16_t>& inIds,
                                              std::vector<U2DPoint>& outPoints) const;

  // Id lists, kept ascending.
  void AddChokePoint(uint32_t inId);
  void AddForest(uint16_t inId);
  void AddHill(uint16_t inId);
  /// Only when not yet listed.
  void AddPathArea(uint16_t inId);
  void RemoveForest(uint16_t inId);
  void RemovePathArea(uint16_t inId);
  const std::vector<uint32_t>& GetChokePointIds() const { return mChokePointIds; }
  const std::vector<uint16_t>& GetForestIds() const { return mForestIds; }
  const std::vector<uint16_t>& GetPathAreaIds() const { return mPathAreaIds; }
  const std::vector<uint16_t>& GetHillIds() const { return mHillIds; }
  std::vector<uint16_t>& GetWaterGroupIds() { return mWaterGroupIds; }
  std::vector<uint16_t>& GetLandGroupIds() { return mLandGroupIds; }

  // Border points.
  /// For a land continent: its water (and with inIncludeShallow shallow)
  /// tiles beside a land continent; when there are none, those beside a
  /// water continent. Other kinds keep their list.
  void ComputeBorderPoints(const KDMap& inMap, bool inIncludeShallow);
  void SortBorderPoints(bool inUnique);
  bool HasBorderPoint(const U2DPoint& inPoint) const;
  void AddBorderPoint(const U2DPoint& inPoint) { mBorderPoints.push_back(inPoint); }
  void ClearBorderPoints() { mBorderPoints.clear(); }
  const std::vector<U2DPoint>& GetBorderPoints() const { return mBorderPoints; }

  // Graph edges.
  /// Appends the continent unless it is listed already.
  void AddAdjacent(KDAIContinent* inContinent);
  bool IsAdjacent(const KDAIContinent* inContinent) const;
  int32_t GetAdjacentCount() const { return static_cast<int32_t>(mAdjacent.size()); }
  const std::vector<KDAIContinent*>& GetAdjacent() const { return mAdjacent; }

  // Graph node, as the graph machines read it.
  const std::vector<KDAIContinent*>& GetGraphNeighbours() const { return mAdjacent; }
  uint16_t GetGraphId() const { return mId; }
  /// The centre of the outline.
  U2DPoint GetGraphPoint() const { return mOutline.GetCentroid(); }
  void SetChainLinkId(int32_t inSlot, uint16_t inId) {
    if (inSlot >= 0 && inSlot < kLinkSlots) mLinkIds[static_cast<size_t>(inSlot)] = inId;
  }
  uint16_t GetLinkId(int32_t inSlot) const {
    return inSlot >= 0 && inSlot < kLinkSlots ? mLinkIds[static_cast<size_t>(inSlot)] : 0;
  }

  int32_t GetKind() const { return mKind; }
  void SetKind(uint8_t inKind) { mKind = inKind; }
  uint16_t GetId() const { return mId; }
  void SetId(uint16_t inId) { mId = inId; }
  uint8_t GetFlag() const { return mFlag; }
  void SetFlag(uint8_t inFlag) { mFlag = inFlag; }
  bool IsCoastal() const { return (mFlag & kCoastalFlag) != 0; }

 private:
  // Derived by the analysis; not saved.
  std::vector<U2DPoint> mBorderPoints;   ///< sorted, no duplicates once analysed
  std::vector<uint32_t> mChokePointIds;  ///< ascending
  std::vector<uint16_t> mForestIds;      ///< ascending
  std::vector<uint16_t> mPathAreaIds;    ///< ascending
  std::vector<uint16_t> mHillIds;        ///< ascending
  std::vector<uint16_t> mWaterGroupIds;  ///< insertion order, no duplicates
  std::vector<uint16_t> mLandGroupIds;   ///< insertion order, no duplicates
  std::vector<KDAIContinent*> mAdjacent;  ///< not owned; no duplicates
  std::array<uint16_t, kLinkSlots> mLinkIds{};
  uint8_t mKind = 0;
  uint16_t mId = 0;
  uint8_t mFlag = 0;
};
