// The unit's own target tests: whether it can hurt a target, whether it can
// be healed, and the nearest tile of a target's footprint.
#include <algorithm>

#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"

bool KDUnit::CanDamageUnit(const KDUnit* inTarget) const {
  if (inTarget == nullptr || mUnitClass == nullptr || inTarget->mUnitClass == nullptr) return false;
  if (!(GetAttackDamage() > 0.0f)) return false;
  KDUnitClass* const theTargetClass = inTarget->mUnitClass;
  if (!theTargetClass->IsAttackable(inTarget)) return false;
  return KDFamilyTable::GetEffectiveness(theTargetClass->mFamily, mUnitClass->mAttackType) > 0.0f;
}

bool KDUnit::IsHealable() const {
  if (mHitPoints <= 0 || mHitPoints >= GetMaxHitPoints()) return false;
  return !IsHidden();
}

int32_t KDUnit::GetNearestFootprintTile(const KDUnit& inTarget, int32_t& outX, int32_t& outY) const {
  const KDUnit* theFrom = this;
  if (mComplexUnit != nullptr && mComplexUnit->mContainer != nullptr) theFrom = mComplexUnit->mContainer;
  const int32_t theSize = inTarget.mUnitClass != nullptr ? std::max(inTarget.mUnitClass->mFootprintSize, 1) : 1;
  outX = std::clamp(theFrom->mTileX, inTarget.mTileX, inTarget.mTileX + theSize - 1);
  outY = std::clamp(theFrom->mTileY, inTarget.mTileY, inTarget.mTileY + theSize - 1);
  const int64_t theDx = static_cast<int64_t>(theFrom->mTileX) - outX;
  const int64_t theDy = static_cast<int64_t>(theFrom->mTileY) - outY;
  return static_cast<int32_t>(std::min<int64_t>(theDx * theDx + theDy * theDy, INT32_MAX));
}
