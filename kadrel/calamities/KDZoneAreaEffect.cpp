// The area-effect zone.
#include "kadrel/calamities/KDZoneAreaEffect.h"

#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"

KDZoneAreaEffect::KDZoneAreaEffect(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate,
                                   KDComplexUnit* inSourceUnit, std::unique_ptr<KDZoneShapeBase> inShape,
                                   int32_t inZoneType, int32_t inOwningPlayer)
    : KDZoneBase(inZoneID, inZoneType, inSourceUnit, std::move(inShape), inOwningPlayer), mTemplate(inTemplate) {}

float KDZoneAreaEffect::AuraRadiusOf(const KDComplexUnit* inUnit) {
  const KDUnitClass* const theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  return theClass != nullptr && theClass->mBaseAreaEffect > 0.0f ? theClass->mBaseAreaEffect : 1.0f;
}

void KDZoneAreaEffect::BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const {
  KDZoneBase::BuildShapeDescriptor(outDescriptor, inX, inY);
  const float theHalf = AuraRadiusOf(mSourceUnit) * (mTemplate != nullptr ? mTemplate->mRadiusFactor : 1.0f);
  outDescriptor.mHalfWidth = outDescriptor.mHalfHeight = theHalf;
  outDescriptor.mIntHalfWidth = outDescriptor.mIntHalfHeight = static_cast<int32_t>(std::floor(theHalf + 0.5f));
}

bool KDZoneAreaEffect::CanAffect(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mHitPoints >= 1 && mTemplate != nullptr &&
         mTemplate->Accepts(mOwningPlayerID, inUnit) &&
         (inUnit->mUnitClass == nullptr || inUnit->mUnitClass->mIsProjectile == 0);
}

void KDZoneAreaEffect::OnUnitEnter(KDComplexUnit* inUnit) {
  KDZoneBase::OnUnitEnter(inUnit);
  ReapplyToUnit(inUnit);
}

void KDZoneAreaEffect::OnUnitLeave(KDComplexUnit* inUnit) {
  KDZoneBase::OnUnitLeave(inUnit);
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->RemoveAreaEffectIcon(mTemplate->mIndex);
}

void KDZoneAreaEffect::ReapplyToUnit(KDComplexUnit* inUnit) {
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->AddAreaEffectIcon(mTemplate->mIndex);
}

int32_t KDZoneAreaEffect::GetEffectEvent(const KDUnit*) const { return mTemplate != nullptr ? mTemplate->mEffectEvent : 0; }

bool KDZoneAreaEffect::ApplyFloatModifier(int32_t, float, float&, const KDComplexUnit*) const { return false; }

bool KDZoneAreaEffect::ApplyModifier(int32_t, int32_t, int32_t&, const KDComplexUnit*) const { return false; }

bool KDZoneAreaEffect::ApplySecondModifier(int32_t, int32_t, int32_t, int32_t) const { return false; }
