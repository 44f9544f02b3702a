// The area-effect zone.
#include "kadrel/calamities/KDZoneAreaEffect.h"

#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/units/KDUnit.h"

void KDZoneAreaEffect::OnUnitEntered(KDUnit* inUnit) {
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->AddAreaEffectIcon(mTemplate->mIndex);
}

void KDZoneAreaEffect::OnUnitLeft(KDUnit* inUnit) {
  if (inUnit != nullptr && mTemplate != nullptr) inUnit->RemoveAreaEffectIcon(mTemplate->mIndex);
}

int32_t KDZoneAreaEffect::GetEffectEvent(const KDUnit*) const { return mTemplate != nullptr ? mTemplate->mEffectEvent : 0; }

int32_t KDZoneAreaEffect::GetIntValue() const {
  return mTemplate != nullptr ? static_cast<int32_t>(std::floor(mTemplate->mValue + 0.5f)) : 0;
}

float KDZoneAreaEffect::GetFloatValue() const { return mTemplate != nullptr ? mTemplate->mValue : 0.0f; }
