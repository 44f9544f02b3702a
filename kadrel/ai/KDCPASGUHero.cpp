// The hero's withdrawal.
#include "kadrel/ai/KDCPASGUHero.h"

#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"

// Decides when a hero gives up the fight and which test keeps its attack going. Below a quarter of
// its health, it withdraws once a target that can hurt it is within 7 tiles, or within a squared
// distance of twice that target's range: range 30 gives 60, about 7.7 tiles. The other two methods
// feed this and the cast order into the inherited conditions.
bool KDCPASGUHero::ShouldWithdraw() {
  if (mUnit == nullptr || mSubGroup == nullptr || KDCPHealthFraction(*mUnit) >= kWithdrawHealth) return false;
  for (auto r = mSubGroup->mTargets.rbegin(); r != mSubGroup->mTargets.rend(); ++r) {
    const KDComplexUnit* const t = (*r)->GetUnit();
    if (t == nullptr || !KDCPCanHurt(t->mUnitClass, *mUnit)) continue;
    const float d2 = mUnit->DistanceSquaredTo(*t);
    // The range itself, not its square, as the withdrawal has always measured.
    if (d2 <= kNearSquared || d2 <= 2.0f * t->GetAttackRange()) return true;
  }
  return false;
}

bool KDCPASGUHero::IsHurtAndThreatened(float inFraction) {
  return KDCPAttackSubGroupUnit::IsHurtAndThreatened(inFraction) || ShouldWithdraw();
}

// Without a cast order, code 1 means the plain unit's attack test; with one, the order's validity
// decides.
bool KDCPASGUHero::TestCondition(int32_t inCode, uint32_t inNow) {
  if (inCode == 1 && GetCastOrder() == nullptr) return KDCPAttackSubGroupUnit::TestCondition(1, inNow);
  return ProphetTestCondition(inCode, inNow);
}
