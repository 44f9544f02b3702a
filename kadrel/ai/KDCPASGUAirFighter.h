// A fighter never flees and never drops a target as invalid; idle, it flies
// to the task's place but never strikes the task's target by itself. It
// picks targets as any unit does.
// Controller kind 3; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPASGUAirBomber.h"

class KDCPASGUAirFighter : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 3;
  KDCPASGUAirFighter(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) {
    mControllerKind = kKind;
  }
  explicit KDCPASGUAirFighter(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  void Retreat() override {}
  bool IsTargetStillValid() override { return true; }
  void Update(uint32_t inNow) override { KDCPAirControllerUpdate(*this, inNow, false); }
};
