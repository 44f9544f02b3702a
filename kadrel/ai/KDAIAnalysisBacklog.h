// What the map analysis has not repaired yet, as a saved game keeps it: the
// dirty sectors with their changed tiles, what the analysis last read on
// each changed tile (the objects there before the change), and the path
// manager's pending repair with its wake time. A loaded game reads the
// changed tiles the saved way during its analysis and takes the backlog
// over, so that it repairs the same sectors at the same ticks as the game
// that was saved. Simulation thread, under the world lock.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDAITileObjects.h"

class FSBasicFile;

/// Changed tiles → the objects the analysis last read there, in tile order.
using KDAISeenTileObjects = std::map<U2DPoint, std::vector<KDAITileObject>>;

struct KDAIAnalysisBacklog {
  /// Sector id → the changed tiles marked in it, in marking order.
  std::map<uint16_t, std::vector<U2DPoint>> mDirtySectors;
  KDAISeenTileObjects mSeenTiles;
  bool mPending = false;        ///< the path manager runs repair steps
  uint32_t mWakeTime = 0;       ///< absolute game clock, ms: the next step's earliest time

  bool operator==(const KDAIAnalysisBacklog&) const = default;
  bool IsEmpty() const { return mDirtySectors.empty() && mSeenTiles.empty() && !mPending; }

  ESResult Persist(FSBasicFile& outFile) const;
  /// Reads a record into this backlog; every count is bounded by what the
  /// file still holds and a tile's objects by kMaxObjectsPerTile. A damaged
  /// record leaves the backlog as it was and returns its error.
  ESResult Restore(FSBasicFile& inFile);

  /// Objects one tile may list in a record: far above any real tile.
  static constexpr uint32_t kMaxObjectsPerTile = 256;
};
