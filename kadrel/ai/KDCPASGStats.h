// Running totals over an attack subgroup's units: strength, reach, speed and
// hit points, and two counters the special-power code refreshes between full
// recomputations. Not saved: rebuilt from the units whenever they change.
// Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;
class KDCPAttackSubGroupUnit;

class KDCPASGStats {
 public:
  KDCPASGStats() { Reset(); }
  virtual ~KDCPASGStats() = default;
  KDCPASGStats(const KDCPASGStats&) = default;
  KDCPASGStats& operator=(const KDCPASGStats&) = default;

  void Reset();
  /// Reset, then every controller's unit from the last (dead units too).
  void Recompute(const std::vector<KDCPAttackSubGroupUnit*>& inControllers);
  void AddUnit(const KDComplexUnit& inUnit);
  void CountUnitFlags(const KDComplexUnit& inUnit);
  /// Only the two counters, from the last controller; the sums stay.
  void RefreshCounts(const std::vector<KDCPAttackSubGroupUnit*>& inControllers);

  float mAttackDamage;
  float mAttackRange;
  float mMoveSpeed;
  int32_t mAIValue;
  int32_t mAttackingUnits;
  int32_t mHitPoints;
  int32_t mUnitCountMark;  ///< only Reset writes it
  int32_t mMaxHitPoints;
  int32_t mUnitCount;
  int32_t mTypeCode;  ///< only Reset writes it
  int32_t mBit23Units;
  int32_t mBanzaiCount;
};
