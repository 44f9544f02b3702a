// An armed caster: it casts when it can and attacks otherwise, and keeps
// attacking while either its cast or its target holds.
// Controller kind 14; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUProphet.h"

class KDCPASGUMilitaryMagician : public KDCPASGUProphet {
 public:
  static constexpr int32_t kKind = 14;
  KDCPASGUMilitaryMagician(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPASGUProphet(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUMilitaryMagician(KDCPAttackSubGroup* inSubGroup) : KDCPASGUProphet(inSubGroup) {
    mControllerKind = kKind;
  }
  bool PickOrKeepTarget() override { return CastThenAttack(); }
  void SetState(int32_t inState, uint32_t inNow) override;
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  void Update(uint32_t inNow) override;

  bool MagicianTestCondition(int32_t inCode, uint32_t inNow);
  void MagicianUpdate(uint32_t inNow);
};
