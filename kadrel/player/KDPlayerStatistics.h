// A player's 31 statistics: time-stamped samples of each, the highest value
// and, for a few, the whole history. Saved with the player.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"

class FSBasicFile;

/// One statistic: samples (value, game time ms), oldest first; values are
/// compared unsigned.
struct KDPlayerStatistic {
  using Sample = std::pair<uint32_t, int32_t>;
  void Reset();
  void Record(uint32_t inValue, int32_t inTime);

  std::vector<Sample> mSamples{{0, 0}};  ///< never empty after a reset
  uint32_t mMaximum = 0;
  uint8_t mKeepHistory = 0;
};

class KDPlayerStatistics {
 public:
  static constexpr uint32_t kCount = 31;
  static constexpr uint32_t kBuildingsLost = 1;
  static constexpr uint32_t kBuildingsDestroyed = 2;
  static constexpr uint32_t kUnitsKilled = 3;
  static constexpr uint32_t kUnitsLost = 4;
  static constexpr uint32_t kCalamitiesCast = 6;
  static constexpr uint32_t kEpoch = 12;
  static constexpr uint32_t kAbilityUnits = 16;
  static constexpr uint32_t kExploredTiles = 24;
  static constexpr uint32_t kTotalResources = 25;

  KDPlayerStatistics() { Reset(); }
  KDPlayerStatistics(const KDPlayerStatistics& inOther) { *this = inOther; }
  KDPlayerStatistics& operator=(const KDPlayerStatistics& inOther);
  virtual ~KDPlayerStatistics() = default;
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  void Reset();
  // Indexes come from scenario code and the interface as computed values:
  // one outside 0..30 is refused (verified) and changes nothing.
  void AddToStat(uint32_t inIndex, uint32_t inAmount);
  /// Refused when the latest value is below the amount.
  void SubtractFromStat(uint32_t inIndex, uint32_t inAmount);
  void SetStat(uint32_t inIndex, uint32_t inValue);
  /// The latest value (0 for an index out of range).
  int32_t GetStat(uint32_t inIndex) const;
  uint32_t GetStatMaximum(uint32_t inIndex) const;
  uint32_t CountIncreases(uint32_t inIndex) const;
  /// Drops repeated and zero epoch samples at the end of a game.
  void CompactEpochHistory();
  const KDPlayerStatistic* GetStatistic(uint32_t inIndex) const {
    return inIndex < kCount ? &mStats[inIndex] : nullptr;
  }

  // Saved
  UWideString mName;
  std::array<KDPlayerStatistic, kCount> mStats;
  int32_t mLeaveTime = 0;  ///< game ms at which the player left; 0 while playing
};
