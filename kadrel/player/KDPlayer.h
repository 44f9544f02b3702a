// The game's player. For now this holds only what the map calls: the
// per-tile vision of the player and of those who share its vision, and the
// explored-tiles statistic; the players component completes it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "kadrel/map/KDTile.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "rts/world/RTSPlayer.h"

/// A player's statistics by index; 24 counts the explored tiles.
class KDPlayerStatistics {
 public:
  static constexpr uint32_t kExploredTiles = 24;
  int32_t GetStat(uint32_t inIndex) const {
    const auto theFound = mValues.find(inIndex);
    return theFound != mValues.end() ? theFound->second : 0;
  }
  void AddToStat(uint32_t inIndex, int32_t inAmount) { mValues[inIndex] += inAmount; }
  /// Never below zero.
  void SubtractFromStat(uint32_t inIndex, int32_t inAmount) {
    mValues[inIndex] = std::max(mValues[inIndex] - inAmount, 0);
  }

 private:
  std::map<uint32_t, int32_t> mValues;
};

class KDPlayer : public RTSPlayer {
 public:
  explicit KDPlayer(uint32_t inIndex) : RTSPlayer(inIndex) {}

  /// One more viewer of the tile, for the player and, when asked, for every
  /// player in its shared-vision list.
  void AddTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    AddOwnTileVision(inTile);
    if (inIncludeSharers) {
      for (KDPlayer* thePlayer : mVisionSharers) thePlayer->AddOwnTileVision(inTile);
    }
  }
  /// One viewer less (an explored tile stays explored).
  void RemoveTileVisionAt(KDTile* inTile, bool inIncludeSharers = true) {
    inTile->DecrementVisibilityCount(mIndex);
    if (inIncludeSharers) {
      for (KDPlayer* thePlayer : mVisionSharers) thePlayer->RemoveOwnTileVision(inTile);
    }
  }
  /// Whether this player sees what inOther sees.
  bool SharesVisionOf(const KDPlayer* inOther) const {
    return inOther != nullptr &&
           std::find(inOther->mVisionSharers.begin(), inOther->mVisionSharers.end(), this) != inOther->mVisionSharers.end();
  }

  std::vector<KDPlayer*> mVisionSharers;  ///< players that see what this player sees; not owned
  KDPlayerStatistics mStatistics;

 private:
  void AddOwnTileVision(KDTile* inTile) {
    if (inTile->GetPlayerValue(mIndex) == 0) mStatistics.AddToStat(KDPlayerStatistics::kExploredTiles, 1);
    inTile->IncrementVisibilityCount(mIndex);
    gDoppelgangerManager.RemoveDoppelgangersAt(mIndex, inTile);
  }
  void RemoveOwnTileVision(KDTile* inTile) { inTile->DecrementVisibilityCount(mIndex); }
};
