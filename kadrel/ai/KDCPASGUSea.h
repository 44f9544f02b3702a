// A ship has no fallback area on land.
// Controller kind 5; simulation thread, times in game ms.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroupUnit.h"

class KDCPASGUSea : public KDCPAttackSubGroupUnit {
 public:
  static constexpr int32_t kKind = 5;
  KDCPASGUSea(KDCPAttackSubGroup* inSubGroup, KDComplexUnit* inUnit) : KDCPAttackSubGroupUnit(inSubGroup, inUnit) { mControllerKind = kKind; }
  explicit KDCPASGUSea(KDCPAttackSubGroup* inSubGroup) : KDCPAttackSubGroupUnit(inSubGroup) { mControllerKind = kKind; }
  const KDAIArea* FindFallbackArea(uint32_t) override { return nullptr; }
};
