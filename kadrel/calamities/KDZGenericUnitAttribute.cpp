// The generic unit-attribute zone.
#include "kadrel/calamities/KDZGenericUnitAttribute.h"

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/units/KDComplexUnit.h"

KDZGenericUnitAttribute::KDZGenericUnitAttribute(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate,
                                                 KDComplexUnit* inSourceUnit, std::unique_ptr<KDZoneShapeBase> inShape,
                                                 int32_t inZoneType, int32_t inOwningPlayer)
    : KDZoneAreaEffect(inZoneID, inTemplate, inSourceUnit, std::move(inShape), inZoneType, inOwningPlayer) {
  // With another kind or no template mFunctor stays null, and the zone then answers a strength of
  // 0 and never ends by its own Update. For a kind-14 value of -1.5, GetStrength gives 2 and
  // GetStrengthFactor gives -1.5.
  if (inTemplate != nullptr && inTemplate->mKind == kSpeedTemplateKind) {
    mFunctor = std::make_unique<KDZSpeedFunctor>(inTemplate->mValue);
  }
}

// The functor hears of the unit after the base has handled it, as in OnUnitLeave; the speed
// functor does nothing on either call.
void KDZGenericUnitAttribute::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitEnter(inUnit);
  if (mFunctor != nullptr) mFunctor->OnUnitEntered(inUnit);
}

void KDZGenericUnitAttribute::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneAreaEffect::OnUnitLeave(inUnit);
  if (mFunctor != nullptr) mFunctor->OnUnitLeft(inUnit);
}
