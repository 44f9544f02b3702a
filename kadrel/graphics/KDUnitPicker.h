// The unit under a screen point of the game view, for the interface's
// clicks. Runs on the interface thread under the world read lock.
//
// This picker looks at the ground under the point: among the units standing
// on that tile and its eight neighbours it takes the nearest within one
// tile. The selection strategy prefers the local player's units; the target
// strategy takes any unit. It keeps no state between picks.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

class KDUnit;

enum KDUnitPickerStrategy : int32_t {
  kkdUPCPSLocal = 0,   ///< selecting: the local player's units first
  kkdUPCPSTarget = 1,  ///< ordering: any unit
};

class KDUnitPicker {
 public:
  virtual ~KDUnitPicker() = default;
  /// The unit under inPoint for inStrategy, with one reference taken for
  /// the caller (who releases it); null when there is none or picking is
  /// off. inAlternate asks for the picker's second result, which this
  /// picker answers with its first.
  virtual KDUnit* GetPickedUnit(const GE2DPoint& inPoint, bool inAlternate, int32_t inStrategy, bool inForce);
  /// The nearest unit to the ground point (x, y) within one tile.
  static KDUnit* PickNearGround(float inX, float inY, int32_t inStrategy);

  bool mPickingOff = false;
};

/// The game's picker (the ground pick unless replaced).
extern KDUnitPicker* gUnitPicker;
