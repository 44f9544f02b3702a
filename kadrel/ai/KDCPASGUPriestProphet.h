// A converting caster: with mana to spare it casts first; it converts what
// it can, casts otherwise, and attacks only when neither applies.
// Controller kind 16; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUMilitaryMagician.h"

class KDCPASGUPriestProphet : public KDCPASGUMilitaryMagician {
 public:
  static constexpr int32_t kKind = 16;
  KDCPASGUPriestProphet(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit)
      : KDCPASGUMilitaryMagician(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUPriestProphet(KDCPAttackSubGroup* inSubGroup) : KDCPASGUMilitaryMagician(inSubGroup) {
    mControllerKind = kKind;
  }
  KDCPASTargetUnit* FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag) override;
  bool PickOrKeepTarget() override;
  bool CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) override;
  float GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const override;
  virtual bool IsConvertible(const KDCPASTargetUnit& inRecord) const;
};
