// An area-effect template's acceptance test.
#include "kadrel/calamities/KDAreaEffectTemplate.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/world/KDWorld.h"

// Decides whether a zone's effect reaches a unit: an incomplete unit or one without a class is
// refused, then the unit set and the owner's relation to the unit's player decide. Without a valid
// owner no unit is accepted.
bool KDAreaEffectTemplate::Accepts(int32_t inOwnerPlayerIndex, const KDComplexUnit* inUnit) const {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr || inUnit->mIsComplete == 0) return false;
  // An index of -1 skips the test; 0 is already looked up as a set.
  if (mUnitSetIndex >= 0 && !gUnitSetManager.UnitSetContainsClass(inUnit->mUnitClass->mClassID, mUnitSetIndex)) {
    return false;
  }
  const KDPlayer* const theOwner =
      inOwnerPlayerIndex >= 0 ? gWorld.GetKDPlayer(static_cast<uint32_t>(inOwnerPlayerIndex)) : nullptr;
  return theOwner != nullptr && theOwner->HasRelation(inUnit->GetOwner(), mRelationCode);
}
