// The mechanical converter: a priest in every way but its kind number.
// Controller kind 7.
#pragma once

#include "kadrel/ai/KDCPASGUPriest.h"

class KDCPASGUMechPriest : public KDCPASGUPriest {
 public:
  static constexpr int32_t kKind = 7;
  KDCPASGUMechPriest(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPASGUPriest(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUMechPriest(KDCPAttackSubGroup* inSubGroup) : KDCPASGUPriest(inSubGroup) { mControllerKind = kKind; }
};
