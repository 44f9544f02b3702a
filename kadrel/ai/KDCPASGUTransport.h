// A transport never takes a target, never moves to an assigned area, has no
// fallback area and counts as hurt already at 85 % of its hit points.
// Controller kind 4; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUTransport : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 4;
  KDCPASGUTransport(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) { mControllerKind = kKind; }
  explicit KDCPASGUTransport(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  bool PickOrKeepTarget() override { return false; }
  bool CanAttack(const KDCPASTargetUnit&, bool, bool) override { return false; }
  bool MoveToAssignedLocation(KDComplexUnit*, const KDAIArea*) override { return false; }
  const KDAIArea* FindFallbackArea(uint32_t) override { return nullptr; }
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
};
