// An aircraft carrier never takes a target of its own.
// Controller kind 2; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUAircraftCarrier : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 2;
  KDCPASGUAircraftCarrier(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) { mControllerKind = kKind; }
  explicit KDCPASGUAircraftCarrier(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  bool PickOrKeepTarget() override { return false; }
};
