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

/// A sub-sector as the saved game's analysis numbered and linked it: found
/// again in a loaded game's analysis by its key tile and tile count.
struct KDAISubSectorLayout {
  /// A border link: the neighbour's id and the flanking sub-sectors' ids (0
  /// for none).
  struct Link {
    uint16_t mNeighbour = 0;
    uint16_t mFirst = 0;
    uint16_t mSecond = 0;
    bool operator==(const Link&) const = default;
  };
  uint16_t mId = 0;
  U2DPoint mKeyTile;
  int32_t mTileCount = 0;
  std::vector<uint16_t> mNeighbours;  ///< in the neighbour list's order
  std::vector<Link> mLinks;           ///< in the link list's order
  bool operator==(const KDAISubSectorLayout&) const = default;
};

/// A path area as the saved game's analysis numbered it: found again by one
/// of its tiles and its tile count.
struct KDAIPathAreaLayout {
  uint16_t mId = 0;
  U2DPoint mTile;
  uint32_t mTileCount = 0;
  bool operator==(const KDAIPathAreaLayout&) const = default;
};

/// How a running game's repairs have numbered and ordered the sub-sectors
/// and path areas: freed ids are reused, and neighbour lists grow in repair
/// order, where a whole analysis numbers and links in scan order. A loaded
/// game renumbers its fresh analysis to this layout, so that its route
/// searches walk the coarse graph as the saved game's did.
struct KDAIAnalysisLayout {
  std::vector<KDAISubSectorLayout> mSubSectors;  ///< by ascending id
  std::vector<uint16_t> mFreeSubSectorIds;       ///< in reuse order: last first
  uint32_t mSubSectorTableSize = 0;
  uint16_t mNextSubSectorId = 0;
  std::vector<KDAIPathAreaLayout> mPathAreas;  ///< by ascending id
  std::vector<uint16_t> mFreePathAreaIds;
  uint32_t mPathAreaTableSize = 0;
  uint16_t mNextPathAreaId = 0;

  bool operator==(const KDAIAnalysisLayout&) const = default;
  ESResult Persist(FSBasicFile& outFile) const;
  /// Reads a record into this layout; counts are bounded by what the file
  /// still holds, ids must lie inside their table and ascend. A damaged
  /// record leaves the layout as it was and returns its error.
  ESResult Restore(FSBasicFile& inFile);
};

struct KDAIAnalysisBacklog {
  /// Sector id → the changed tiles marked in it, in marking order.
  std::map<uint16_t, std::vector<U2DPoint>> mDirtySectors;
  KDAISeenTileObjects mSeenTiles;
  bool mPending = false;        ///< the path manager runs repair steps
  uint32_t mWakeTime = 0;       ///< absolute game clock, ms: the next step's earliest time
  /// The ids and orders the repairs gave; a record of its own, written
  /// later in the world section.
  KDAIAnalysisLayout mLayout;
  bool mLayoutSaved = false;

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
