// Setting the mana of a player's units of one class (KDUUManaUpdate.h).
#include "kadrel/units/KDUUManaUpdate.h"

#include <vector>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCollection.h"

bool KDUUManaUpdate::operator()(int32_t inClassID) const {
  std::vector<KDUnit*> theUnits;
  KDCollectPlayerUnitsOfClass(inClassID, mPlayerNumber, theUnits, false, false);
  for (KDUnit* theUnit : theUnits) {
    KDComplexUnit* const theComplex = KDComplexOf(theUnit);
    if (theComplex == nullptr || theComplex->mUnitClass == nullptr) continue;
    const KDUnitClass& theClass = *theComplex->mUnitClass;
    // Only a unit that holds mana at all takes a value of it.
    const bool theUsesMana = theClass.mBaseMaxEnergy > 0 || theClass.mUsesSpecialEnergy != 0;
    if (theUsesMana && theComplex->mSpecialEnergy != mMana) theComplex->mSpecialEnergy = mMana;
  }
  return true;
}
