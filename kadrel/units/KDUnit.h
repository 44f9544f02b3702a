// The game's unit instance. For now this holds only what the map moves when
// the ground under a unit changes: hit points, position, the tile it stands
// on and the copy flag the graphics read; the units component completes it.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "rts/units/RTSUnit.h"

class KDUnit : public RTSUnit {
 public:
  using RTSUnit::RTSUnit;

  // Saved, checksummed.
  float mHitPoints = 1.0f;
  GE3DPoint mPosition;
  int32_t mTileX = -10000;  ///< -10000: off the map
  int32_t mTileY = -10000;
  // Presentation: the graphics copy the unit again when set.
  bool mCopyFlag = false;
};

/// A unit with a body in the world (the kind that stands in the unit list).
class KDComplexUnit : public KDUnit {
 public:
  using KDUnit::KDUnit;
  bool mFinished = true;  ///< construction complete
};
