// The crusader's score, choice and attack test.
#include "kadrel/ai/KDCPASGUCrusader.h"

#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"

// Scores and picks targets for a unit that can both convert and attack. PickOrKeepTarget tries a
// conversion order first and falls back to the base choice; ScoreTargetForKind gives 0 to whatever
// cannot be converted, and CanAttack also accepts targets that can only be converted.
bool KDCPASGUCrusader::IsConvertible(const KDCPASTargetUnit& inRecord) const {
  return mUnit != nullptr && mUnit->CanConvertTarget(inRecord.GetUnit());
}

float KDCPASGUCrusader::ScoreTargetForKind(const KDCPASTargetUnit& inRecord) {
  const KDComplexUnit* const t = inRecord.GetUnit();
  if (t == nullptr || t->mUnitClass == nullptr || mUnit == nullptr || mUnit->mUnitClass == nullptr) return 0.0f;
  if (!IsConvertible(inRecord)) return 0.0f;
  const KDAIClassValues& theOwn = KDCPAIValues(*mUnit->mUnitClass);
  const KDAIClassValues& theirs = KDCPAIValues(*t->mUnitClass);
  bool theStrong = false;
  // A 0 entry is skipped, so it does not match a target whose kind is 0.
  for (int32_t k : theOwn.mStrongAgainst) theStrong = theStrong || (k != 0 && k == theirs.mAIKind);
  if (!(theirs.mAIValue > theOwn.mAIValue || theStrong)) return 0.0f;
  // The base score with the health fraction; the kind's bonuses on top.
  float s = ScoreTarget(inRecord, false);
  if (t->mUnitClass->mMinRange > 1.0f) s += 5.0f;
  if (theirs.mHealRate != 0 || t->mUnitClass->HasCapability(23)) s += 10.0f;
  // The bonuses add up: a target with minimum range 2 and two units of cargo gains 5 + 10 = 15.
  s += 5.0f * static_cast<float>(t->GetCargoCount());
  if (theirs.mAIKind == 3) s += 8.0f;
  return s;
}

bool KDCPASGUCrusader::PickOrKeepTarget() {
  bool theFound = false;
  // The base choice runs only if no conversion was ordered and theFound stayed false.
  if (OrderConversion(true, theFound) || theFound) return mTarget != nullptr;
  return KDCPAttackSubGroupUnit::PickOrKeepTarget();
}

bool KDCPASGUCrusader::CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) {
  if (KDCPAttackSubGroupUnit::CanAttack(inRecord, inDeployForm, inNotNow)) return true;
  return mUnit != nullptr && KDCanConvertUnit(*mUnit, inRecord.GetUnit());
}
