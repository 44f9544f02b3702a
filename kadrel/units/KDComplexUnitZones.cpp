// The complex unit's part in the zones around it. Simulation thread, world
// lock held.
#include "kadrel/units/KDComplexUnit.h"

bool KDComplexUnit::RefreshZones(bool inOnlyWhenComplete) {
  // Without a zone manager there are no zones to test the unit against;
  // the zone manager comes with the zones and their modes.
  (void)inOnlyWhenComplete;
  return false;
}
