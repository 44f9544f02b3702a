// A unit effect service for movement tests: it counts the effects started,
// by event, and runs none.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "kadrel/units/KDUnitEffectEvents.h"

class KDCountingEffects : public KDUnitEffectService {
 public:
  std::vector<int32_t> StartInstances(KDUnit&, int32_t inEvent, int32_t, KDUnit*) override {
    ++mStarted[inEvent];
    return {static_cast<int32_t>(mStarted.size())};
  }
  void RemoveInstance(int32_t) override {}
  void EndInstance(int32_t) override {}
  std::map<int32_t, int32_t> mStarted;
};
