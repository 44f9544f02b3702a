// A plane in space (points p with mNormal · p + mDistance >= 0 lie on its
// kept side) and the clipping of a convex polygon against it.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/ge/GETypes.h"

struct GE3DPlane {
  GEVector mNormal{0.0f, 0.0f, 1.0f};
  float mDistance = 0.0f;

  GE3DPlane() = default;
  /// The plane through inPoint whose kept side faces along inNormal.
  GE3DPlane(const GE3DPoint& inPoint, const GEVector& inNormal)
      : mNormal(inNormal), mDistance(-UMVec3Dot(inNormal, inPoint)) {}
  float GetDistance(const GE3DPoint& inPoint) const { return UMVec3Dot(mNormal, inPoint) + mDistance; }
  /// Whether inPoint lies on the plane or off its kept side.
  bool IsPointOnOrBelowPlane(const GE3DPoint& inPoint) const { return GetDistance(inPoint) <= 0.0f; }
  /// The parameter at which inLine crosses the plane; false when the line
  /// runs parallel to it.
  bool Intersects(const GELine& inLine, float& outT) const;
  /// The convex polygon ioVertices cut down to the kept side; an empty list
  /// when nothing of it is kept. Points on the plane are kept.
  void ClipVertices(std::vector<GE3DPoint>& ioVertices) const;
};
