// The post-game summary: one entry per listed player with a copy of its
// statistics, five scores, colour, team and outcome, ordered by total
// score, and the facts of the game that ended.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/UWideString.h"
#include "kadrel/player/KDPlayerStatistics.h"

/// A copy of a player's statistics with the names and end-of-game values
/// the post-game screens read.
class KDPlayerStatisticsEntry : public KDPlayerStatistics {
 public:
  enum Score : uint32_t { kTotal = 0, kEconomy, kProgress, kMilitary, kTechnology, kScoreCount };

  UWideString mPlayerName;
  GEColor mColor;
  std::array<float, 3> mFactors{1.0f, 1.0f, 1.0f};
  int32_t mGameOverState = 0;
  int32_t mTeam = 0;  ///< 0 for nature
  uint32_t mLeaveTime = 0;  ///< game ms
  std::array<int32_t, 5> mResources{};  ///< resources 2..6 at the end
  std::array<int32_t, kScoreCount> mScores{};
  uint8_t mPlayerID = 255;
  uint8_t mIsLocal = 0;
  uint8_t mIsHuman = 0;
  UWideString mSecondName;
};

class KDGameSummary {
 public:
  /// Clears the counters, flags and campaign name and empties the entries.
  void Reset();

  std::vector<KDPlayerStatisticsEntry> mEntries;
  UWideString mCampaignName;
  uint32_t mGameNumber = 0;
  uint32_t mLocalEntryIndex = 0;
  uint32_t mEndTime = 0;  ///< game ms
  uint32_t mMapValue = 0;
  uint8_t mDiplomacyLocked = 0;
  uint8_t mStandardVictory = 0;
  uint8_t mScenarioOrCampaign = 0;
  uint8_t mCampaign = 0;
  uint8_t mReportResults = 0;  ///< the game's results go to the report address
};
