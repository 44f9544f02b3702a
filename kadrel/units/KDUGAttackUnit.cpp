// The attack orders' targets and the action each starts with.
#include "kadrel/units/KDUGAttackUnit.h"

#include <bit>

#include "kadrel/units/KDUnit.h"

namespace {
constexpr int32_t kAttackGoalUnitAction = 2001;
constexpr int32_t kAttackGoalGroundAction = 2002;
uint32_t AttackGoalBits(float inValue) { return std::bit_cast<uint32_t>(inValue); }
}  // namespace

KDUGAttackUnit::KDUGAttackUnit(KDUnit* inTarget, int32_t inValue, uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtAttackUnit, inPlayerInitiated), mValue(inValue) {
  SetTargetUnit(inTarget);
}

KDUGAttackUnit::~KDUGAttackUnit() { SetTargetUnit(nullptr); }

std::unique_ptr<KDUnitGoal> KDUGAttackUnit::Clone() const {
  return std::make_unique<KDUGAttackUnit>(mTarget, mValue, mPlayerInitiated);
}

uint32_t KDUGAttackUnit::GetChecksumValue() const {
  return (mTarget != nullptr ? mTarget->mUnitID : 0u) + static_cast<uint32_t>(mValue) + KDUnitGoal::GetChecksumValue();
}

bool KDUGAttackUnit::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  return inOtherGoal != nullptr && inOtherGoal->mGoalType == mGoalType && inOtherGoal->GetTargetUnit() == mTarget;
}

void KDUGAttackUnit::GetTargetPoint(GE3DPoint& outPoint) const {
  outPoint = mTarget != nullptr ? mTarget->GetPosition() : GE3DPoint{};
}

int32_t KDUGAttackUnit::GetCommandID() const { return kAttackGoalUnitAction; }

void KDUGAttackUnit::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld != nullptr && inOld == mTarget) SetTargetUnit(inNew);
}

bool KDUGAttackUnit::CanStartOnUnit(KDComplexUnit*) { return mTarget != nullptr && mTarget->mHitPoints > 0; }

void KDUGAttackUnit::SetTargetUnit(KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = mTarget;
  mTarget = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

KDUGAttackGround::KDUGAttackGround(const GE3DPoint& inPoint, int32_t inValue, uint8_t inPlayerInitiated)
    : KDUnitGoal(kkdugtAttackGround, inPlayerInitiated), mPoint(inPoint), mValue(inValue) {}

std::unique_ptr<KDUnitGoal> KDUGAttackGround::Clone() const {
  return std::make_unique<KDUGAttackGround>(mPoint, mValue, mPlayerInitiated);
}

uint32_t KDUGAttackGround::GetChecksumValue() const {
  return AttackGoalBits(mPoint.x) + AttackGoalBits(mPoint.y) + AttackGoalBits(mPoint.z) + static_cast<uint32_t>(mValue) + KDUnitGoal::GetChecksumValue();
}

bool KDUGAttackGround::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGAttackGround*>(inOtherGoal);
  return theOther != nullptr && theOther->mPoint.x == mPoint.x && theOther->mPoint.y == mPoint.y;
}

int32_t KDUGAttackGround::GetCommandID() const { return kAttackGoalGroundAction; }
