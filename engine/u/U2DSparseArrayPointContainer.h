// A set of integer points held sparsely, column by column: the tiles of a map
// area, of a path sub-sector, or tiles to avoid. Every walk of the set runs in
// ascending (x, y) order, so that results never depend on memory layout.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"

class URandom;

class U2DSparseArrayPointContainer {
 public:
  U2DSparseArrayPointContainer() = default;

  /// Replaces the set by the points given (duplicates count once).
  void Create(const std::vector<U2DPoint>& inPoints);
  /// True when the point was not there yet.
  bool Insert(const U2DPoint& inPoint);
  void Insert(const std::vector<U2DPoint>& inPoints);
  /// True when the point was there.
  bool Remove(const U2DPoint& inPoint);
  void Clear();

  bool Contains(const U2DPoint& inPoint) const;
  /// Whether the point's column holds points both below and above it (so
  /// that inserting or removing the point keeps every column's lowest and
  /// highest point).
  bool IsInsideColumn(const U2DPoint& inPoint) const;
  /// Whether any point lies in the rectangle (edges inclusive).
  bool HasPointIn(const U2DRectangle& inRectangle) const;
  /// Calls inVisit(point) in ascending (x, y) order until it answers false.
  template <class Visit>
  void VisitUntil(const Visit& inVisit) const {
    for (const auto& [theX, theYs] : mColumns) {
      for (const int32_t theY : theYs) {
        if (!inVisit(U2DPoint{theX, theY})) return;
      }
    }
  }
  uint32_t GetCount() const { return mCount; }
  bool IsEmpty() const { return mCount == 0; }

  /// Replaces outPoints by every point of the set. The set is always walked
  /// in ascending (x, y) order, so the sorted flag changes nothing; it is
  /// kept for callers that ask for the order explicitly.
  void BuildPointList(std::vector<U2DPoint>& outPoints, bool inSorted = true) const;
  /// Replaces outPoints by the lowest and highest point of every column
  /// (one point for a column of one), ascending x: enough to build the
  /// set's convex outline.
  void GetOnlyExtremeEdgePoints(std::vector<U2DPoint>& outPoints) const;

  /// The point of the set nearest to inPoint by squared distance; of equal
  /// distances the lowest (x, y). (0, 0) for an empty set.
  U2DPoint GetClosestPoint(const U2DPoint& inPoint) const;
  /// A point of the set drawn uniformly with one step of the generator:
  /// index floor(value × count / modulus) in (x, y) order. (0, 0) for an
  /// empty set, drawing nothing.
  U2DPoint GetRandomPoint(URandom& ioRandom) const;
  /// The mean of the points, each coordinate rounded half up. With
  /// inMustBeInSet, the point of the set closest to that mean instead.
  /// (0, 0) for an empty set.
  U2DPoint ComputeCenterPoint(bool inMustBeInSet) const;

  friend bool operator==(const U2DSparseArrayPointContainer& inLeft,
                         const U2DSparseArrayPointContainer& inRight) {
    return inLeft.mColumns == inRight.mColumns;
  }

 private:
  /// x → the y values of that column, ascending, without repeats.
  std::map<int32_t, std::vector<int32_t>> mColumns;
  uint32_t mCount = 0;
};
