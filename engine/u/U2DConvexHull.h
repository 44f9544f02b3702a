// The convex outline of a set of tiles: containment, nearest points and the
// row spans of the outline, for the analysed map areas.
#pragma once

#include "engine/u/U2DPolygon.h"

class U2DConvexHull : public U2DPolygon {
 public:
  /// The fan area from vertex 0; negative for the counter-clockwise hulls
  /// built here. With fewer than 3 vertices, the vertex count.
  void ComputeArea() override;
  /// Clears the hull, takes the points and the bounding rectangle, builds
  /// the hull and computes the area.
  void SetPoints(const std::vector<U2DPoint>& inPoints, bool inPresorted) override;
  /// Inside when no edge has the point strictly to its left; an empty hull
  /// contains nothing, a one-vertex hull every point.
  bool ContainsPoint(const U2DPoint& inPoint) const override;

  /// The row spans of every edge of the outline.
  virtual void CollectRowSpans(U2DRowSpans& ioSpans) const;
  /// Walks the cells from inStart to inEnd, widening each cell's row span.
  virtual void CollectEdgeRowSpans(const U2DPoint& inStart, const U2DPoint& inEnd, U2DRowSpans& ioSpans) const;
  /// Unless presorted, sorts the vertices and drops duplicates; with 3 or
  /// more, replaces them by their convex hull; then the centroid.
  virtual void Build(bool inPresorted);
};
