// The generic unit-attribute zone.
#include "kadrel/calamities/KDZGenericUnitAttribute.h"

#include "kadrel/calamities/KDAreaEffectTemplate.h"

KDZGenericUnitAttribute::KDZGenericUnitAttribute(const KDAreaEffectTemplate* inTemplate, int32_t inKind,
                                                 KDComplexUnit* inUnit, int32_t inPlayerNumber, uint32_t inDuration,
                                                 bool inRestoring)
    : KDZoneAreaEffect(inTemplate, inKind, inUnit, inPlayerNumber, inDuration, inRestoring) {
  if (inTemplate != nullptr && inTemplate->mKind == kSpeedTemplateKind) {
    mFunctor = std::make_unique<KDZSpeedFunctor>(inTemplate->mValue);
  }
}

void KDZGenericUnitAttribute::OnUnitEntered(KDUnit* inUnit) {
  KDZoneAreaEffect::OnUnitEntered(inUnit);
  if (mFunctor != nullptr) mFunctor->OnUnitEntered(inUnit);
}

void KDZGenericUnitAttribute::OnUnitLeft(KDUnit* inUnit) {
  KDZoneAreaEffect::OnUnitLeft(inUnit);
  if (mFunctor != nullptr) mFunctor->OnUnitLeft(inUnit);
}
