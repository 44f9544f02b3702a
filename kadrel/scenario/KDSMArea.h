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

  // Saved
  UWideString mName;
  int32_t mReferenceX = 0;  ///< reference tile
  int32_t mReferenceY = 0;
  // Derived: game ms of the last tile computation
  int32_t mLastTileTime = kRecompute;
};
