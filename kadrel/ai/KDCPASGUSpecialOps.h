// Commandos: armed casters whose building bomb picks an enemy building to
// blow up, the farthest wonder first; they retreat at half their hit points
// and withdraw as any unit does.
// Controller kind 12; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUMilitaryMagician.h"

class KDCPASGUSpecialOps : public KDCPASGUMilitaryMagician {
 public:
  static constexpr int32_t kKind = 12;
  KDCPASGUSpecialOps(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPASGUMilitaryMagician(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUSpecialOps(KDCPAttackSubGroup* inSubGroup) : KDCPASGUMilitaryMagician(inSubGroup) {
    mControllerKind = kKind;
  }
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool ShouldWithdraw() override { return KDCPAttackSubGroupUnit::ShouldWithdraw(); }
  KDCPASGUProphetCalamityAnalyzerBase* CreateAnalyzer(int32_t inPowerID, int32_t inCalamityID) override;
};
