// The converting caster's choice.
#include "kadrel/ai/KDCPASGUPriestProphet.h"

#include "kadrel/ai/KDCPASGUPriest.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitGoal.h"

// Chooses between converting, casting and fighting. PickOrKeepTarget may try a cast first, then
// looks for a convertible target, and falls back on a cast or a plain attack only when the search
// finds none. The search filter and the health score match those of the priest.
KDCPASTargetUnit* KDCPASGUPriestProphet::FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag) {
  KDCPASTargetUnit* const theBest = KDCPAttackSubGroupUnit::FindBestTarget(inStopAtFirst, outPoint, ioFlag);
  if (theBest != nullptr && ioFlag == 1 && (mUnit == nullptr || !mUnit->CanConvertTarget(theBest->GetUnit()))) return nullptr;
  return theBest;
}

bool KDCPASGUPriestProphet::PickOrKeepTarget() {
  // A random draw above 0.6 puts the cast first, in roughly two calls out of five.
  const bool theCastFirst = KDCPASGRandomFloat() > 0.6f;
  if (theCastFirst && TryCastCalamity()) return true;
  uint8_t theFlag = 1;
  U2DPoint thePoint{0, 0};
  KDCPASTargetUnit* const theBest = FindBestTarget(false, thePoint, theFlag);
  if (theBest != nullptr) {
    if (KDCPClassConverts(mUnit) && mSubGroup != nullptr) {
      KDComplexUnit* const t = theBest->GetUnit();
      const KDUnitGoal* const g = mUnit->GetFrontGoal(0);
      // An attack goal already aimed at this target is kept; anything else is replaced, with the
      // old target released first.
      if (!(t == mTarget && g != nullptr && g->mGoalType == kkdugtAttackUnit && g->GetTargetUnit() == t)) {
        ReleaseTarget();
        SetTarget(t);
        UpdateStance(true);
        UpdateSuperSiege(true);
        mSubGroup->OrderUnitToAttack(this, t, thePoint, true);
      }
    }
    return mTarget != nullptr;
  }
  bool theCast = false;
  // The cast is tried here only if it was not tried at the top, so one call makes at most one
  // attempt.
  if (!theCastFirst) theCast = TryCastCalamity();
  if (!theCast && mUnit != nullptr && mUnit->GetAttackDamage() != 0.0f) return KDCPAttackSubGroupUnit::PickOrKeepTarget();
  return theCast || mTarget != nullptr;
}

bool KDCPASGUPriestProphet::CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) {
  // Either route is enough: a target some power or the weapon accepts, or one the unit can
  // convert.
  if (KDCPASGUProphet::CanAttack(inRecord, inDeployForm, inNotNow)) return true;
  return mUnit != nullptr && KDCanConvertUnit(*mUnit, inRecord.GetUnit());
}

float KDCPASGUPriestProphet::GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const {
  return KDCPTargetHealthFraction(inRecord);
}

bool KDCPASGUPriestProphet::IsConvertible(const KDCPASTargetUnit& inRecord) const {
  return mUnit != nullptr && mUnit->CanConvertTarget(inRecord.GetUnit());
}
