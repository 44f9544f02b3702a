// The area-effect zone kinds.
#include "kadrel/calamities/KDZoneAreaEffectKinds.h"

#include <algorithm>
#include <cmath>

#include "kadrel/calamities/KDAreaEffectTemplate.h"
#include "kadrel/calamities/KDZoneAreaEffectContainer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

bool KDZoneHealing::CanAffect(KDComplexUnit* inUnit) const {
  return inUnit != nullptr && inUnit->mHitPoints > 0 && mTemplate != nullptr &&
         mTemplate->Accepts(mOwningPlayerID, inUnit);
}

int32_t KDZoneHealing::GetIntValue() const { return mTemplate != nullptr ? mTemplate->mParams[1] : 0; }

bool KDZoneHealing::Update(uint32_t inNow) {
  const auto theNow = static_cast<int32_t>(inNow);
  const int32_t theRate = GetIntValue();
  const int32_t thePeriod = mTemplate != nullptr ? mTemplate->mParams[2] : 0;
  if (!gWorld.mCinematic) {
    for (size_t i = mUnits.size(); i-- > 0;) {
      if (i >= mUnits.size()) continue;
      KDComplexUnit* const theUnit = mUnits[i];
      const int32_t theMax = theUnit->GetMaxHitPoints();
      if (!KeepsUnit(theUnit) || theUnit->mHitPoints >= theMax || theUnit->mIsComplete == 0) continue;
      KDZoneAreaEffectContainer* const theContainer = theUnit->GetZoneContainer(mZoneType);
      // Only the strongest healing zone around a unit heals it.
      if (theContainer == nullptr || theContainer->GetZones().empty() || theContainer->GetZones().front() != this) {
        continue;
      }
      if (inNow - theContainer->mLastApplyTime < static_cast<uint32_t>(thePeriod) || theRate < theUnit->mHealRate) {
        continue;
      }
      const float theElapsed = static_cast<float>(theNow - mLastUpdateTime) * 0.001f;
      const int32_t theAmount =
          std::max(static_cast<int32_t>(std::floor(theElapsed * static_cast<float>(theRate) + 0.5f)), 1);
      theUnit->SetHitPoints(std::min(theUnit->mHitPoints + theAmount, theMax), true);
      theUnit->StartEffect(kHealEvent, theUnit->mGraphicsFrame);
      theContainer->mLastApplyTime = inNow;
      theUnit->mHealRate = std::max(theUnit->mHealRate, theRate);
    }
  }
  mLastUpdateTime = theNow;
  mNextUpdateTime = theNow + kPulse;
  return true;
}

bool KDZoneMorale::GetUnitEffectEvent(int32_t& outEvent) const {
  outEvent = 96;
  return mTemplate == nullptr || mTemplate->mIndex != kNoChangeTemplate;
}

int32_t KDZoneMorale::GetIntValue() const { return mTemplate != nullptr ? mTemplate->mParams[1] : 0; }

bool KDZoneMorale::ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue) const {
  if (inCategory != kCategory) return false;
  if (mTemplate != nullptr && mTemplate->mIndex == kNoChangeTemplate) return true;
  const int32_t theLevel = std::clamp(GetIntValue(), 0, 10);
  outValue = inBase - static_cast<int32_t>(
                          std::floor(static_cast<float>(theLevel) * 0.1f * static_cast<float>(inBase) + 0.5f));
  return true;
}
