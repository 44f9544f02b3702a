// An armed converter: it converts what it can and attacks otherwise; its
// target score favours convertible targets worth more than itself.
// Controller kind 13; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUPriest.h"

class KDCPASGUCrusader : public KDCPASGUPriest {
 public:
  static constexpr int32_t kKind = 13;
  KDCPASGUCrusader(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPASGUPriest(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUCrusader(KDCPAttackSubGroup* inSubGroup) : KDCPASGUPriest(inSubGroup) { mControllerKind = kKind; }
  float ScoreTargetForKind(const KDCPASTargetUnit& inRecord) override;
  bool PickOrKeepTarget() override;
  bool CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) override;
  virtual bool IsConvertible(const KDCPASTargetUnit& inRecord) const;
};
