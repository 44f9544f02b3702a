// The sentinel of the world's ordered list of complex units: it stands for
// a place in the list and holds the first unit after it. The list
// operations recognise a sentinel by its type.
#pragma once

#include "rts/units/RTSUnit.h"

class RTSDummyUnit : public RTSUnit {
 public:
  RTSDummyUnit() = default;
  ~RTSDummyUnit() override;

  void AddVisibilityHere() override {}
  void RemoveVisibilityHere() override {}

  // Derived: rebuilt with the world's list.
  RTSUnit* mFirstUnit = nullptr;  ///< the first unit behind the sentinel; not owned
};
