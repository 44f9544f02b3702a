// The base of every analysed region of the map (continents, chokepoints,
// forests, hills, path areas, rectangle areas, and the computer players'
// towns, armies and herds): a set of tiles with its convex outline, answering
// containment, nearest-point and random-point questions.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DConvexHull.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/U2DSparseArrayPointContainer.h"
#include "rts/map/RTSRegionTable.h"

class KDComplexUnit;
class KDMap;
class URandom;

/// The kinds of analysed areas (the area kind field).
enum KDAIAreaKind : int32_t {
  kkdaiakContinent = 1,
  kkdaiakChokePoint = 2,
  kkdaiakForest = 3,
  kkdaiakTown = 5,
  kkdaiakArmy = 6,
  kkdaiakHill = 7,
  kkdaiakRectangle = 8,
  kkdaiakHerd = 9,
  kkdaiakPathArea = 10,
};

/// Squared distance of two tiles, in 64 bits.
inline int64_t KDAISquaredDistance(const U2DPoint& inA, const U2DPoint& inB) {
  const int64_t theDx = static_cast<int64_t>(inA.mX) - inB.mX;
  const int64_t theDy = static_cast<int64_t>(inA.mY) - inB.mY;
  return theDx * theDx + theDy * theDy;
}

class KDAIArea {
 public:
  KDAIArea() = default;
  virtual ~KDAIArea() = default;
  KDAIArea(const KDAIArea&) = delete;
  KDAIArea& operator=(const KDAIArea&) = delete;

  /// Inserts the points; with inRebuild the outline follows.
  virtual void AddPoints(const std::vector<U2DPoint>& inPoints, bool inRebuild);
  /// Replaces the tiles, rebuilds the outline and the sector bounds.
  virtual void SetPoints(const std::vector<U2DPoint>& inPoints);
  /// Appends the units of the analysed map whose own tile is in the area
  /// (ContainsPoint); each unit once. Nothing for an empty area.
  virtual void CollectUnitsInside(std::vector<KDComplexUnit*>& outUnits) const;
  /// The same with the outline's containment test alone.
  virtual void CollectUnitsInsideOutline(std::vector<KDComplexUnit*>& outUnits) const;
  /// The area's tile nearest to the point.
  virtual U2DPoint GetClosestPoint(const U2DPoint& inPoint) const;
  /// The point itself inside the outline, else the outline's nearest point.
  virtual U2DPoint ClampToOutline(const U2DPoint& inPoint) const;
  /// The own tile and the other outline's point that lie closest together;
  /// false (both (0, 0)) unless both areas hold a tile.
  virtual bool FindClosestPoints(const KDAIArea& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const;
  /// A tile drawn with the given generator (the synchronized one for the
  /// simulation); (0, 0) for an empty area, drawing nothing.
  virtual U2DPoint GetRandomPoint(URandom& ioRandom) const;
  /// Outline from the extreme edge points, then the sector bounds.
  virtual void RebuildOutline();
  /// True when the tile was there; the outline follows, the sector bounds
  /// stay.
  virtual bool RemovePoint(const U2DPoint& inPoint);
  /// The same as SetPoints of the present tiles and the given ones, with
  /// work that follows the tiles given rather than the whole set.
  void InsertPoints(const std::vector<U2DPoint>& inPoints);
  /// The same as SetPoints of the present tiles less the given ones, with
  /// work that follows the tiles given rather than the whole set.
  void ErasePoints(const std::vector<U2DPoint>& inPoints);

  /// Outline (bounding rectangle first) and tile set both hold the point.
  bool ContainsPoint(const U2DPoint& inPoint) const;
  /// Appends every tile of the area, column by column.
  void AppendTiles(std::vector<U2DPoint>& ioTiles) const {
    mPoints.VisitUntil([&ioTiles](const U2DPoint& inPoint) {
      ioTiles.push_back(inPoint);
      return true;
    });
  }
  /// The outline's bounding rectangle divided by the table's cell size;
  /// nothing without a table.
  template <class T>
  void ComputeSectorBounds(const RTSRegionTable<T>* inTable) {
    if (inTable != nullptr) ComputeSectorBoundsForCellSize(inTable->GetCellSize());
  }
  void ComputeSectorBoundsForCellSize(int32_t inCellSize);
  /// Squared distance of the closest points of the two outlines.
  float OutlineDistanceSquared(const KDAIArea& inOther) const;
  /// Appends every tile the outline covers, row span by row span.
  void GetOutlineTiles(std::vector<U2DPoint>& outPoints) const;

  const U2DSparseArrayPointContainer& GetPointSet() const { return mPoints; }
  uint32_t GetPointCount() const { return mPoints.GetCount(); }
  const U2DConvexHull& GetOutline() const { return mOutline; }
  const U2DRectangle& GetBounds() const { return mOutline.GetBoundingRectangle(); }
  /// The sector bounds in rectangle order: greatest y, least x, greatest x,
  /// least y.
  int32_t GetSectorBound(int32_t inIndex) const { return mSectorBounds[inIndex & 3]; }
  int32_t GetSerial() const { return mSerial; }
  void SetSerial(int32_t inSerial) { mSerial = inSerial; }
  int32_t GetAreaKind() const { return mAreaKind; }
  void SetAreaKind(int32_t inKind) { mAreaKind = inKind; }

 protected:
  /// The outline from the set's extreme edge points.
  void BuildOutlineFromEdges();
  /// The sector bounds from the analysed map's unit table.
  void ComputeSectorBoundsFromMap();
  /// Of the non-empty point list walked from its end, the point and its
  /// nearest outline point that lie closest together (the first pair found
  /// wins ties).
  static void FindClosestPairToOutline(const std::vector<U2DPoint>& inPoints, const U2DConvexHull& inOutline,
                                       U2DPoint& outPoint, U2DPoint& outOutlinePoint);
  template <class Test>
  void CollectUnits(std::vector<KDComplexUnit*>& outUnits, Test inTest) const;

  // Derived from the analysed map; not saved.
  U2DSparseArrayPointContainer mPoints;
  U2DConvexHull mOutline;
  int32_t mSectorBounds[4] = {0, 0, 0, 0};  ///< greatest y, least x, greatest x, least y ÷ cell size
  int32_t mSerial = 0;
  int32_t mAreaKind = 0;
  /// The outline is the one of the present tiles (not after AddPoints
  /// without rebuild).
  bool mOutlineCurrent = true;
};
