// The post-game summary's model (form 25): the nine summary graphs S0 to
// S8, the epoch range of the time line, one record per shown player and
// the cells and stars the screen made. Built from the world's end-of-game
// block when the form opens; interface thread; presentation, never saved.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/u/UGraph.h"
#include "engine/u/UWideString.h"

class KDGameSummary;
class KDUIPGSLineGraph;

/// What the screen keeps of a shown player, and what the result report
/// sends of it.
struct KDPGSPlayerRecord {
  std::string mName;              ///< UTF-8; a computer's name ends in its two-digit number
  int32_t mGameStartStamp = 0;
  int32_t mMilitaryGraph4 = 0;    ///< the player's value of statistic graph 4
  int32_t mMilitaryGraph3 = 0;    ///< the player's value of statistic graph 3
  int32_t mGameOverState = 0;     ///< 0 playing, 1 victorious, 2 defeated
  uint8_t mHuman = 0;
};

class KDPGSFormManager {
 public:
  /// The summary graphs: S0 score B, S1 total gathered, S2 total less
  /// adjustments, S3 score C, S4 score D, S5 empty, S6 rate, S7 score E,
  /// S8 score A. One single-point series per shown player, in row order.
  enum Graph : uint32_t { kS0 = 0, kS1, kS2, kS3, kS4, kS5, kS6, kS7, kS8, kGraphCount };
  static constexpr uint32_t kMaxRows = 8;
  static constexpr uint32_t kEpochCount = 14;  ///< epochs 0..13 have columns

  /// Fills the summary graphs from the shown entries (1..8 of the block) and
  /// the line graph's statistic graphs 1 to 30 (when inGraph is given), then
  /// replaces statistic graph 23 by graphs 14 and 13 combined and shows it.
  void BuildGraphs(const KDGameSummary& inSummary, KDUIPGSLineGraph* inGraph);
  /// The record list: one per entry less nature, the first eight filled.
  void BuildRecords(const KDGameSummary& inSummary);

  /// S6 of one entry: ((3 x max of statistic 20) + max of statistic 21) x
  /// 1000 / its end time in ms, rounded; 0 for an end time of 0.
  static int32_t ComputeRate(uint32_t inMax20, uint32_t inMax21, uint32_t inEndTime);
  /// The miscellaneous percentage: latest statistic 24 of the map total, in
  /// whole percent rounded; 0 for a map total of 0.
  static int32_t ComputePercentage(int32_t inLatest24, uint32_t inMapTotal);
  /// The shown rows: entries 1 .. min(entries, 9) - 1.
  static uint32_t CountRows(const KDGameSummary& inSummary);

  const UGraph& GetGraph(uint32_t inIndex) const { return mGraphs[inIndex < kGraphCount ? inIndex : kS5]; }

  std::array<UGraph, kGraphCount> mGraphs;
  int32_t mLowestStartingEpoch = 14;
  int32_t mHighestEpoch = 0;
  int32_t mValueA = -1;
  int32_t mValueB = 0;

  /// The screen's program-wide state.
  std::vector<KDPGSPlayerRecord> mRecords;
  std::vector<uint32_t> mCreatedPositions;  ///< controls Open made, by id
  std::vector<uint32_t> mCreatedGroups;     ///< their entity groups
  uint32_t mGraphCycle = 0;                 ///< 0..2: Next graph shows 13, 14, 23
};

/// The form manager attached to form 25 by its last opening (null before).
KDPGSFormManager* KDGetPGSFormManager();
/// Attaches a new form manager, dropping the old one; returns it.
KDPGSFormManager& KDResetPGSFormManager();
