// The armed caster's conditions and think.
#include "kadrel/ai/KDCPASGUMilitaryMagician.h"

#include "kadrel/units/KDComplexUnit.h"

// Runs a caster that can also fight with its weapon. Entering a state goes through
// ProphetSetState, so the attack state starts with a cast attempt, and MagicianUpdate then leaves
// that state by its own table and hands other states to ProphetUpdate.
void KDCPASGUMilitaryMagician::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  ProphetSetState(inState, inNow);
}

bool KDCPASGUMilitaryMagician::MagicianTestCondition(int32_t inCode, uint32_t inNow) {
  // A living target is enough here, so the unit does not drop back to deciding merely because its
  // cast has ended.
  if (inCode == 1) return IsCastOrderValid(nullptr) || (mTarget != nullptr && mTarget->mHitPoints >= 1);
  if (inCode == 902) return KDCPAttackSubGroupUnit::TestCondition(902, inNow);
  return ProphetTestCondition(inCode, inNow);
}

bool KDCPASGUMilitaryMagician::TestCondition(int32_t inCode, uint32_t inNow) {
  return MagicianTestCondition(inCode, inNow);
}

void KDCPASGUMilitaryMagician::MagicianUpdate(uint32_t inNow) {
  if (mAnalyzers.empty()) BuildAnalyzers();
  if (mUnit != nullptr && mUnit->mTileX == kRTSOffMap && mState != kStateOffMap) mState = kStateOffMap;
  if (mState != kStateAttack) {
    ProphetUpdate(inNow);
    return;
  }
  // The attack state's table; it leaves the next think time alone.
  auto c = [&](int32_t inCode) { return TestCondition(inCode, inNow); };
  // The first condition that holds wins, so withdrawal (904) is tested before the loss of cast and
  // target (1).
  if (!c(3)) {
    SetState(kStateIdle, inNow);
  } else if (c(105)) {
    SetState(kStatePartner, inNow);
  } else if (c(904)) {
    SetState(kStateWithdraw, inNow);
  } else if (c(901) && c(301)) {
    SetState(kStateSpread, inNow);
  } else if (c(303)) {
    SetState(kStateDeploy, inNow);
  } else if (!c(1) || c(6)) {
    SetState(kStateDecide, inNow);
  } else if (c(902)) {
    SetState(kStateCure, inNow);
  } else if (c(5) || c(6)) {
    SetState(kStateAttack, inNow);
  }
}

void KDCPASGUMilitaryMagician::Update(uint32_t inNow) { MagicianUpdate(inNow); }
