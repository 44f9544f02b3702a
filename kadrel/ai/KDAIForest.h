// A forest: a connected stand of trees found with the path areas. It counts
// its trees by variety, names its dominant variety and shrinks tile by tile
// as trees are felled.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/ai/KDAIArea.h"

class KDUnit;

class KDAIForest : public KDAIArea {
 public:
  KDAIForest() { mAreaKind = kkdaiakForest; }

  /// The area removal; a removed tile lowers the count of the variety
  /// standing on it (never below 0).
  bool RemovePoint(const U2DPoint& inPoint) override;
  /// The highest variety with at least one tree; unchanged when none.
  void DetermineVariety();
  /// A unit left the game: when its tile no longer holds a standing tree,
  /// the tile leaves the forest, the tile weights around it fall by 10 (not
  /// below 0) and an emptied forest is deleted by the hub.
  static void OnTreeRemoved(const KDUnit& inUnit);

  int32_t GetVariety() const { return mVariety; }
  int32_t GetVarietyCount(int32_t inVariety) const {
    return inVariety >= 1 && inVariety <= 3 ? mVarietyCounts[inVariety - 1] : 0;
  }
  void SetVarietyCounts(int32_t inFirst, int32_t inSecond, int32_t inThird) {
    mVarietyCounts[0] = inFirst;
    mVarietyCounts[1] = inSecond;
    mVarietyCounts[2] = inThird;
  }
  uint16_t GetContinentId() const { return mContinentId; }
  void SetContinentId(uint16_t inId) { mContinentId = inId; }
  uint16_t GetForestId() const { return mForestId; }
  void SetForestId(uint16_t inId) { mForestId = inId; }
  int32_t GetNextEffectTime() const { return mNextEffectTime; }
  void SetNextEffectTime(int32_t inTime) { mNextEffectTime = inTime; }

 private:
  // Derived by the analysis; not saved.
  int32_t mVariety = 0;
  int32_t mVarietyCounts[3] = {0, 0, 0};
  int32_t mNextEffectTime = 0;  ///< absolute game clock, ms
  uint16_t mContinentId = 0;
  uint16_t mForestId = 0;
};
