// A unit instance of the lower layer. For now this holds only what the map
// and its tiles read: the id, the valid flag and the world's link record
// that marks a unit standing on the map. Reference counted: the last
// release deletes the unit.
#pragma once

#include <cstdint>

#include "engine/u/UReferenceCounter.h"

class RTSUnit;

/// The unit's entry in the world's unit list (next and previous unit).
struct RTSUnitLink {
  RTSUnit* mNext = nullptr;
  RTSUnit* mPrevious = nullptr;
};

class RTSUnit : public UReferenceCounter {
 public:
  RTSUnit() = default;
  explicit RTSUnit(uint32_t inUnitID) : mUnitID(inUnitID) {}
  ~RTSUnit() override { delete mLink; }

  // Saved, checksummed.
  uint32_t mUnitID = 0;  ///< owner's player number in the top 8 bits, a counter below
  bool mIsValid = true;  ///< false once the unit has left the game
  // Derived: set while the unit is linked into the world's unit list.
  RTSUnitLink* mLink = nullptr;
};
