// A scenario area: a named set of tiles around a reference tile. Its shapes
// and tile computation join with the scenario areas.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"

class KDSMArea {
 public:
  /// Last tile computation time that makes the next use recompute, ms.
  static constexpr int32_t kRecompute = -3000;

  KDSMArea() = default;
  KDSMArea(const UWideString& inName, int32_t inX, int32_t inY) : mName(inName), mReferenceX(inX), mReferenceY(inY) {}
  virtual ~KDSMArea() = default;

  /// Whether the area holds the map point (tiles). Until areas have their
  /// shapes, an area holds its reference tile only.
  virtual bool ContainsPoint(float inX, float inY) const {
    return static_cast<int32_t>(inX) == mReferenceX && static_cast<int32_t>(inY) == mReferenceY && inX >= 0.0f &&
           inY >= 0.0f;
  }

  // Saved
  UWideString mName;
  int32_t mReferenceX = 0;  ///< reference tile
  int32_t mReferenceY = 0;
  // Derived: game ms of the last tile computation
  int32_t mLastTileTime = kRecompute;
};
