// The converter's search, order and attack test.
#include "kadrel/ai/KDCPASGUPriest.h"

#include <algorithm>

#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitGoal.h"

// Turns the attack machinery into conversion: the search drops a target that cannot be converted,
// and OrderConversion sends the rest through the subgroup's ordinary attack order. Scores use the
// target's health, capped at 1, with 0 for a record whose unit is gone.
float KDCPTargetHealthFraction(const KDCPASTargetUnit& inRecord) {
  const KDComplexUnit* const t = inRecord.GetUnit();
  return t != nullptr ? std::min(KDCPHealthFraction(*t), 1.0f) : 0.0f;
}

KDCPASTargetUnit* KDCPASGUPriest::FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag) {
  KDCPASTargetUnit* const theBest = KDCPAttackSubGroupUnit::FindBestTarget(inStopAtFirst, outPoint, ioFlag);
  // The conversion check applies only while the flag is still 1 after the base search; a refused
  // winner yields null, not the next best.
  if (theBest != nullptr && ioFlag == 1 && (mUnit == nullptr || !mUnit->CanConvertTarget(theBest->GetUnit()))) return nullptr;
  return theBest;
}

bool KDCPASGUPriest::OrderConversion(bool inForced, bool& outFound) {
  uint8_t theFlag = 1;
  U2DPoint thePoint{0, 0};
  KDCPASTargetUnit* const theBest = FindBestTarget(false, thePoint, theFlag);
  outFound = theBest != nullptr;
  if (theBest == nullptr || !KDCPClassConverts(mUnit) || mSubGroup == nullptr) return false;
  KDComplexUnit* const t = theBest->GetUnit();
  const KDUnitGoal* const theGoal = mUnit->GetFrontGoal(0);
  // The unit is already working on this target, so the order is left running instead of being
  // issued again.
  if (t == mTarget && theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit && theGoal->GetTargetUnit() == t) {
    return true;
  }
  // The old target is released before the new one is set, and the stance is updated before the
  // order goes out.
  ReleaseTarget();
  SetTarget(t);
  UpdateStance(true);
  UpdateSuperSiege(true);
  mSubGroup->OrderUnitToAttack(this, t, thePoint, inForced);
  return true;
}

bool KDCPASGUPriest::PickOrKeepTarget() {
  bool theFound = false;
  OrderConversion(true, theFound);
  // A target held from before also counts, even when this search ordered nothing.
  return mTarget != nullptr;
}

bool KDCPASGUPriest::CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) {
  return KDCPAttackSubGroupUnit::CanAttack(inRecord, inDeployForm, inNotNow) && mUnit != nullptr &&
         mUnit->CanConvertTarget(inRecord.GetUnit());
}

float KDCPASGUPriest::GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const {
  return KDCPTargetHealthFraction(inRecord);
}
