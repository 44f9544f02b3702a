// A converter: it never attacks; every order it gives is a conversion, and
// targets it cannot convert drop out of its search. Healthy targets score
// higher (the health fraction stands for the damage fraction).
// Controller kind 6; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUPriest : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 6;
  KDCPASGUPriest(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUPriest(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  KDCPASTargetUnit* FindBestTarget(bool inStopAtFirst, U2DPoint& outPoint, uint8_t& ioFlag) override;
  bool PickOrKeepTarget() override;
  bool CanAttack(const KDCPASTargetUnit& inRecord, bool inDeployForm, bool inNotNow) override;
  float GetTargetDamageFraction(const KDCPASTargetUnit& inRecord) const override;

  /// The converter's search and order; false when it found no convertible
  /// target it could order (outFound says whether it found one).
  bool OrderConversion(bool inForced, bool& outFound);
};

/// min(hit points / maximum, 1); a maximum of 0 counts as full health.
float KDCPTargetHealthFraction(const KDCPASTargetUnit& inRecord);
