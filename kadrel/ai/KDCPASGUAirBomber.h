// A bomber keeps its target while it lives near by, never flees and never
// drops a target as invalid; idle, it strikes the task's target or flies
// to the task.
// Controller kind 1; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUAirBomber : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 1;
  KDCPASGUAirBomber(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) { mControllerKind = kKind; }
  explicit KDCPASGUAirBomber(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  bool PickOrKeepTarget() override;
  void Retreat() override {}
  bool IsTargetStillValid() override { return true; }
  void Update(uint32_t inNow) override;
  /// A held target farther than this squared distance gives way to a better one.
  static constexpr float kKeepDistanceSquared = 100.0f;
};

/// The aircraft's think: idle, it strikes the task's target (only with
/// inStrikeTaskTarget) or flies to the task's place; the base think in the
/// states it does not handle; the next think a second later.
void KDCPAirControllerUpdate(KDCPAttackSubGroupUnit& ioController, uint32_t inNow, bool inStrikeTaskTarget);
