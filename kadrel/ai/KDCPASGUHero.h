// A hero casts when it can and fights otherwise; below a quarter of its hit
// points it withdraws from enemies that can hurt it close by.
// Controller kind 9; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUProphet.h"

class KDCPASGUHero : public KDCPASGUProphet {
 public:
  static constexpr int32_t kKind = 9;
  static constexpr float kWithdrawHealth = 0.25f;
  static constexpr float kNearSquared = 49.0f;  ///< 7 tiles
  KDCPASGUHero(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPASGUProphet(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUHero(KDCPAttackSubGroup* inSubGroup) : KDCPASGUProphet(inSubGroup) { mControllerKind = kKind; }
  bool PickOrKeepTarget() override { return CastThenAttack(); }
  bool IsHurtAndThreatened(float inFraction) override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool ShouldWithdraw() override;
};
