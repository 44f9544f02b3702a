// The scenario's animations. Their records and steps join with the scenario
// presentation; until then there is nothing to advance or repair.
#pragma once

#include <cstdint>

class KDSMAnimationManager {
 public:
  virtual ~KDSMAnimationManager() = default;
  /// The per-tick step, whole ms of game time.
  virtual void Update(uint32_t /*inMilliseconds*/) {}
  /// Relinks the animations to their units after a saved game is read.
  virtual void RepairPointers() {}
};
