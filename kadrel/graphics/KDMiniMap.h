// The minimap. For now this holds only what the map calls: the count of
// viewers the local side has of each tile; drawing belongs to the graphics
// component.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"

class KDMiniMap {
 public:
  void AddTileVision(int32_t inColumn, int32_t inRow) { ++mViewers[{inColumn, inRow}]; }
  void RemoveTileVision(int32_t inColumn, int32_t inRow) {
    int32_t& theCount = mViewers[{inColumn, inRow}];
    if (theCount > 0) --theCount;
  }
  int32_t GetTileViewers(int32_t inColumn, int32_t inRow) const {
    const auto theFound = mViewers.find({inColumn, inRow});
    return theFound != mViewers.end() ? theFound->second : 0;
  }

  /// The marks of where the selection's orders lead (map points), drawn
  /// over the map; the game form refills them.
  void ClearWaypoints() { mWaypoints.clear(); }
  void AddWaypoint(const GE2DPoint& inPoint) { mWaypoints.push_back(inPoint); }
  const std::vector<GE2DPoint>& GetWaypoints() const { return mWaypoints; }

 private:
  std::map<std::pair<int32_t, int32_t>, int32_t> mViewers;
  std::vector<GE2DPoint> mWaypoints;
};

/// The running game's minimap; null when none is shown.
inline KDMiniMap* gMiniMap = nullptr;
