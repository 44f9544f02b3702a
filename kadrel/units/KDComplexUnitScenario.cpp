// What scenario animations do to the units they hold.
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

void KDComplexUnit::Freeze() {
  if (mUnitClass != nullptr) mUnitClass->StopUnit(this);
  SetDisabled(true);
}

void KDComplexUnit::Unfreeze() { SetDisabled(false); }

float KDComplexUnit::GetBaseSpeed() const { return mUnitClass != nullptr ? mUnitClass->mMaxVelocity : 0.0f; }
