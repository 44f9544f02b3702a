// The render layer's unit copier. For now this holds only the flag that
// makes the graphics copy every unit again, which the map sets after moving
// a unit that is no complex unit.
#pragma once

class KDROUnitCopyingManager {
 public:
  bool mCopyAgain = false;
};

inline KDROUnitCopyingManager gUnitCopyingManager;
