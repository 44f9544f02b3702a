// The path manager's watch for units that keep asking for the same target,
// as a saved game keeps it: the recorded requests, the counts per unit and
// target, and when the next count and the next check are due. A loaded game
// takes it over, so that it gives up on the same stuck units at the same
// ticks as the game that was saved. Simulation thread.
#pragma once

#include <cstdint>
#include <deque>
#include <map>

#include "engine/es/ESResult.h"
#include "engine/u/U2DPoint.h"

class FSBasicFile;

/// One recorded tile path request of a unit.
struct KDRecentPathRequest {
  int32_t mTargetX = 0;
  int32_t mTargetY = 0;
  uint32_t mUnitId = 0;
  uint32_t mTime = 0;  ///< game time, ms

  bool operator==(const KDRecentPathRequest&) const = default;
};

struct KDPathWatch {
  /// Unit id → target tile → count.
  std::map<uint32_t, std::map<U2DPoint, int32_t>> mRepeatedRequests;
  std::deque<KDRecentPathRequest> mRecentRequests;  ///< newest first
  uint32_t mNextRequestAnalysisTime = 0;            ///< game time, ms
  uint32_t mNextRepeatCheckTime = 0;                ///< game time, ms

  bool operator==(const KDPathWatch&) const = default;

  ESResult Persist(FSBasicFile& outFile) const;
  /// Reads a record into this watch; every count is bounded by what the
  /// file still holds. A damaged record leaves the watch as it was and
  /// returns its error.
  ESResult Restore(FSBasicFile& inFile);
};
