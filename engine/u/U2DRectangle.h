// An integer rectangle of tiles, bounds inclusive: the bounding box of an
// analysed area, and the dirty and search rectangles of the path searches.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/u/U2DPoint.h"

struct U2DRectangle {
  // Member order is the game's: greatest y, least x, greatest x, least y.
  // A zeroed rectangle is the single cell (0, 0).
  int32_t mGreatestY = 0;
  int32_t mLeastX = 0;
  int32_t mGreatestX = 0;
  int32_t mLeastY = 0;

  /// Every bound from the point: the rectangle of that one cell.
  void SetToPoint(const U2DPoint& inPoint) {
    mLeastX = mGreatestX = inPoint.mX;
    mLeastY = mGreatestY = inPoint.mY;
  }
  /// Widens the bounds to include the point.
  void Extend(const U2DPoint& inPoint) {
    mLeastX = std::min(mLeastX, inPoint.mX);
    mGreatestX = std::max(mGreatestX, inPoint.mX);
    mLeastY = std::min(mLeastY, inPoint.mY);
    mGreatestY = std::max(mGreatestY, inPoint.mY);
  }
  /// Moves every side outwards by inDistance; with inClampAtZero least
  /// values below 0 become 0 (the map has no negative tiles).
  void Grow(int32_t inDistance, bool inClampAtZero) {
    mLeastX -= inDistance;
    mLeastY -= inDistance;
    mGreatestX += inDistance;
    mGreatestY += inDistance;
    if (inClampAtZero) {
      mLeastX = std::max(mLeastX, 0);
      mLeastY = std::max(mLeastY, 0);
    }
  }
  /// No cell at all (a greatest bound below its least bound).
  bool IsEmpty() const { return mGreatestX < mLeastX || mGreatestY < mLeastY; }
  bool Contains(int32_t inX, int32_t inY) const {
    return inX >= mLeastX && inX <= mGreatestX && inY >= mLeastY && inY <= mGreatestY;
  }
  bool Contains(const U2DPoint& inPoint) const { return Contains(inPoint.mX, inPoint.mY); }

  friend bool operator==(const U2DRectangle&, const U2DRectangle&) = default;
};
