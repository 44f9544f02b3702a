// Removal of a dying unit's effect instances.
#include "kadrel/units/KDCUFORemoveDurationEffects.h"

#include "kadrel/units/KDUnit.h"

void KDCUFORemoveDurationEffects::Apply(KDUnit& ioUnit) const {
  if (!ScreenInstance(&ioUnit)) return;
  ioUnit.mRunningEffects.StopAllRunningEffects();
}
