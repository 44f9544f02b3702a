// Sums over an attack subgroup's units.
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPASGStats.h"

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {
// Adds up the values of an attack subgroup's units. Range and speed are sums, so a reader wanting
// an average must divide by a count. Recompute starts from zero and adds each unit, while
// RefreshCounts redoes only the two flag counters; both go through CountUnitFlags and so count by
// the same rule.
constexpr uint32_t kStatsSupportBit = 23;
constexpr uint32_t kStatsBanzaiBit = 10;
constexpr int32_t kStatsBanzaiA = 35;
constexpr int32_t kStatsBanzaiB = 101;

bool StatsIsAttacking(const KDComplexUnit& inUnit) {
  // Only the front goal is looked at; an attack queued behind it does not count.
  const KDUnitGoal* const theGoal = inUnit.GetFrontGoal(0);
  if (theGoal == nullptr) return false;
  return theGoal->mGoalType == kkdugtAttackUnit || theGoal->mGoalType == kkdugtAttackGround ||
         theGoal->mGoalType == kkdugtCastCalamity;
}
}  // namespace

void KDCPASGStats::Reset() {
  mAttackDamage = 0.0f;
  mAttackRange = 0.0f;
  mMoveSpeed = 0.0f;
  mAIValue = 0;
  mAttackingUnits = 0;
  mHitPoints = 0;
  mUnitCountMark = 0;
  mMaxHitPoints = 0;
  mUnitCount = 0;
  mTypeCode = 0;
  mBit23Units = 0;
  mBanzaiCount = 0;
}

void KDCPASGStats::Recompute(const std::vector<KDCPAttackSubGroupUnit*>& inControllers) {
  Reset();
  // Counts controllers, including those without a unit, which add nothing to the sums: with 4
  // controllers and 3 units the count is 4.
  mUnitCount = static_cast<int32_t>(inControllers.size());
  for (auto c = inControllers.rbegin(); c != inControllers.rend(); ++c) {
    if ((*c)->mUnit != nullptr) AddUnit(*(*c)->mUnit);
  }
}

void KDCPASGStats::AddUnit(const KDComplexUnit& inUnit) {
  if (StatsIsAttacking(inUnit)) ++mAttackingUnits;
  if (inUnit.mUnitClass != nullptr) mAIValue += KDCPAIValues(*inUnit.mUnitClass).mAIValue;
  mAttackDamage += inUnit.GetAttackDamage();
  mHitPoints += inUnit.mHitPoints;
  mMaxHitPoints += inUnit.GetMaxHitPoints();
  mAttackRange += inUnit.GetAttackRange();
  mMoveSpeed += inUnit.GetMoveSpeed();
  CountUnitFlags(inUnit);
}

void KDCPASGStats::CountUnitFlags(const KDComplexUnit& inUnit) {
  const KDUnitClass* const theClass = inUnit.mUnitClass;
  if (theClass == nullptr) return;
  if (theClass->TestFlag(kStatsSupportBit)) ++mBit23Units;
  if (!theClass->TestFlag(kStatsBanzaiBit)) return;
  // A unit already under either effect counts once; the return keeps it from being counted again
  // for casting it.
  if (inUnit.IsAffectedByCalamity(kStatsBanzaiA) || inUnit.IsAffectedByCalamity(kStatsBanzaiB)) {
    ++mBanzaiCount;
    return;
  }
  // A unit that is only casting one of the two counts already, before the effect is on it.
  const auto* const theCast = dynamic_cast<const KDUGCastCalamity*>(inUnit.GetFrontGoal(0));
  if (theCast != nullptr && (theCast->mType == kStatsBanzaiA || theCast->mType == kStatsBanzaiB)) {
    ++mBanzaiCount;
  }
}

void KDCPASGStats::RefreshCounts(const std::vector<KDCPAttackSubGroupUnit*>& inControllers) {
  // The counters must be cleared first, because CountUnitFlags only ever adds.
  mBanzaiCount = 0;
  mBit23Units = 0;
  for (auto c = inControllers.rbegin(); c != inControllers.rend(); ++c) {
    if ((*c)->mUnit != nullptr) CountUnitFlags(*(*c)->mUnit);
  }
}
