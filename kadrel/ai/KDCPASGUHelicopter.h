// A helicopter fights as any unit does.
// Controller kind 11; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUHelicopter : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 11;
  KDCPASGUHelicopter(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) { mControllerKind = kKind; }
  explicit KDCPASGUHelicopter(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }

};
