// The convex hull of a set of integer points (Graham's scan), used for the
// outlines of analysed map areas. The result runs counter-clockwise with y
// upwards and holds no collinear vertices.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

/// The work record of one input point.
struct U2DGrahamsPoint {
  int32_t mX = 0;
  int32_t mY = 0;
  int32_t mIndex = 0;    ///< position of the point in the input
  uint8_t mRemoved = 0;  ///< set when a farther collinear point hides it
};

/// The side of the line a→b on which p lies: 1 left, 0 on it, −1 right
/// (y upwards). Computed in floating point, as the game does.
int U2DOrientation(const U2DPoint& inA, const U2DPoint& inB, const U2DPoint& inP);

class U2DGrahamsAlgorithm {
 public:
  virtual ~U2DGrahamsAlgorithm() = default;

  /// Replaces ioPoints by their convex hull. Fewer than 3 points are left
  /// as they are.
  void ComputeHull(std::vector<U2DPoint>& ioPoints);

 private:
  std::vector<U2DGrahamsPoint> mPoints;
};
