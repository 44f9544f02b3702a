// The complex unit's placeholder look: a hidden unit shows the model of a
// placeholder class of its owner instead of its own. Simulation thread.
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"

namespace kdculook {
constexpr int32_t kPlaceholderAirport = 717;
constexpr int32_t kPlaceholderCivSpecific = 1941;
constexpr int32_t kCivSpecificDefine = 38;

/// The placeholder class of the unit by its kind and footprint.
int32_t PlaceholderClassOf(const KDComplexUnit& inUnit, const KDPlayer& inOwner) {
  const KDUnitClass& theClass = *inUnit.mUnitClass;
  if (theClass.mContainerValues.mAirTrafficIndex != 0 && inUnit.IsBuildingClass()) return kPlaceholderAirport;
  if (theClass.mClassID == inOwner.GetCivSpecificUnitClassID(kCivSpecificDefine)) return kPlaceholderCivSpecific;
  const int32_t theSize = inUnit.GetFootprintSize();
  if (theSize <= 1) return 310;
  if (theSize == 2) return 306;
  if (theSize <= 4) return 307;
  return 360;
}
}  // namespace kdculook

void KDComplexUnit::SetHiddenLook(bool inOn) {
  mIsHidden = inOn ? 1 : 0;
  KDPlayer* const theOwner = GetOwner();
  if (!inOn) {
    mPlaceholderClassID = 0;
    // The own look comes back with its animation's frames and parts.
    mSubPartValuesA.clear();
    mSubPartValuesB.clear();
    mSubPartValuesC.clear();
    ResizeSubPartValues(GetDescriptor());
    return;
  }
  if (mModelOverride != nullptr || theOwner == nullptr || mUnitClass == nullptr) return;
  const int32_t thePlaceholder = kdculook::PlaceholderClassOf(*this, *theOwner);
  // A placeholder the owner has no record of leaves the current look.
  if (KDGetUnitClass(thePlaceholder) == nullptr || theOwner->GetClassUpgrade(thePlaceholder) == nullptr) return;
  mPlaceholderClassID = thePlaceholder;
}
