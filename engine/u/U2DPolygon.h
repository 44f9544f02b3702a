// An integer polygon of tiles with its bounding rectangle, centroid and area:
// the base of the convex outlines of analysed map areas.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"

class FSBasicFile;

/// Row (y) → least and greatest x of the cells of a row that an outline
/// covers; ordered by row.
using U2DRowSpans = std::map<int32_t, std::pair<int32_t, int32_t>>;

class U2DPolygon {
 public:
  virtual ~U2DPolygon() = default;

  virtual void ComputeArea() = 0;
  /// Replaces the vertices by the points given. inPresorted: the points are
  /// already in point order without duplicates.
  virtual void SetPoints(const std::vector<U2DPoint>& inPoints, bool inPresorted) = 0;

  /// Projection of inPoint onto the line a→b at the distance |p − a| × cosine
  /// from a, each coordinate truncated toward zero; p itself when a = b or p
  /// is an end point.
  virtual U2DPoint ProjectOntoEdge(const U2DPoint& inPoint, float inCosine, const U2DPoint& inA,
                                   const U2DPoint& inB) const;
  /// The point of the outline nearest to inPoint (a vertex or a projection
  /// onto an edge next to the nearest vertex).
  virtual U2DPoint GetClosestOutlinePoint(const U2DPoint& inPoint) const;
  /// The closest pair between the outlines of this polygon and another.
  virtual void GetClosestPoints(const U2DPolygon& inOther, U2DPoint& outThisPoint, U2DPoint& outOtherPoint) const;
  /// The nearest vertex ((0, 0) with no vertices); on equal distance the
  /// one of highest index.
  virtual U2DPoint GetNearestVertex(const U2DPoint& inPoint) const;
  /// Its index, −1 with no vertices.
  virtual int32_t GetNearestVertexIndex(const U2DPoint& inPoint) const;
  /// Persistent form: vertex count, each vertex (x, y), then the rectangle
  /// as least x, least y, greatest x, greatest y; all 32-bit. A null file is
  /// keseNotOpen.
  virtual ESResult Read(FSBasicFile* inFile);
  virtual ESResult Write(FSBasicFile* inFile) const;
  /// Crossing-number test; a point on an edge or a vertex is inside.
  virtual bool ContainsPoint(const U2DPoint& inPoint) const;
  virtual void ComputeCentroid();
  /// Replaces the vertices by their convex hull.
  virtual void MakeConvex();

  const std::vector<U2DPoint>& GetVertices() const { return mVertices; }
  const U2DRectangle& GetBoundingRectangle() const { return mBoundingRectangle; }
  const U2DPoint& GetCentroid() const { return mCentroid; }
  float GetArea() const { return mArea; }

 protected:
  // Derived from the points; the persistent form keeps vertices and rectangle.
  std::vector<U2DPoint> mVertices;
  U2DRectangle mBoundingRectangle;
  U2DPoint mCentroid;
  float mArea = 0.0f;
};
