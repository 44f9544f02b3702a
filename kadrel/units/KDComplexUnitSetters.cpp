// The complex unit's state setters for special powers, conversion and
// packing.
#include "kadrel/units/KDComplexUnit.h"

namespace {
constexpr int32_t kSetterIdleSlot = 7;
}  // namespace

void KDComplexUnit::SetFlagA(uint8_t inValue) {
  if (mFlagA != inValue) mFlagA = inValue;
}

void KDComplexUnit::SetFlagB(uint8_t inValue) {
  if (mFlagB != inValue) mFlagB = inValue;
}

void KDComplexUnit::SetPacked(uint8_t inValue) {
  if (mIsPacked == inValue) return;
  mIsPacked = inValue;
  PlayAnimation(kSetterIdleSlot, -1, 0, false);
}

void KDComplexUnit::SetDeployed(uint8_t inValue) {
  if (mIsDeployed == inValue) return;
  mIsDeployed = inValue;
  PlayAnimation(kSetterIdleSlot, -1, 0, false);
}

void KDComplexUnit::SetPowerCharge(int32_t inValue) {
  if (mPowerCharge != inValue) mPowerCharge = inValue;
}
