// What the player's cost operations read of a technology node: the cost of
// a resource kind for a unit class at a factor, and the alternative payment
// of its record. The technology-tree node implements it.
#pragma once

#include <cstdint>

class KDPlayerCostNode {
 public:
  virtual ~KDPlayerCostNode() = default;
  /// Cost of resource kind 2..6 for the class at the factor (unrounded).
  virtual float GetCost(int32_t inKind, int32_t inClassID, float inFactor) const = 0;
  /// Alternative kind k (0 none, 1 any kind), statistic n and threshold t.
  virtual int32_t GetAlternativeResource() const { return 0; }
  virtual int32_t GetThresholdStatistic() const { return 0; }
  virtual int32_t GetStatisticThreshold() const { return 0; }
};
