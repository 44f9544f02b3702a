// A finished game's report as the service reads it: backslash-separated
// key and value pairs. Every key must be known and appear once; player
// keys carry the player's index below numplayers. Ratings move by the
// rule in lobby/README.md.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

inline constexpr uint32_t kLBMaxReportPlayers = 16;
inline constexpr int32_t kLBStartRating = 1000;

struct LBReportPlayer {
  std::string mName;
  int32_t mHowEnded = 0;   ///< 0 undecided, 1 won, 2 lost, 3 dropped
  int32_t mPlayerType = 0; ///< 0 human, else a computer player
  bool mHasIdentity = false;
  uint32_t mProfileId = 0;
  std::string mAuth;       ///< the one-time token
};

struct LBReport {
  bool mAutomatch = false;
  std::vector<LBReportPlayer> mPlayers;
};

/// False for a malformed report: an unknown or repeated key, a number that
/// is not a 32-bit decimal, a player index out of range, a human without
/// an identity.
bool LBParseReport(const std::string& inText, LBReport& outReport);

/// New ratings of the rated players: pid → rating. inRatings holds each
/// rated player's rating before the game.
std::map<uint32_t, int32_t> LBRateGame(const LBReport& inReport, const std::map<uint32_t, int32_t>& inRatings);

/// The number after the last backslash of a persistent value's data;
/// kLBStartRating for empty data or anything that is not a 32-bit decimal.
int32_t LBRatingOf(const std::string& inData);
