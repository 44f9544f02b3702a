// The game's world. For now this holds only what the map reads and writes:
// the terrain-change records, the editor and reload flags, the local player,
// the ground query, and the game-ready and game-running flags; the world
// component completes it.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/ge/GETypes.h"
#include "rts/world/RTSWorld.h"

class KDPlayer;

/// A tile's record of temporary terrain changes: the terrain byte it had
/// before the first change and, per change id, how often it was applied.
struct KDTileTerrainRecord {
  uint8_t mOriginalTerrain = 0;
  std::vector<std::pair<int32_t, int32_t>> mChanges;  ///< (change id, count) in order of first use
};

class KDWorld : public RTSWorld {
 public:
  /// The point dropped onto the ground of the map (unchanged without a map).
  GE3DPoint GetGroundPoint(const GE3DPoint& inPoint) const {
    if (mMap == nullptr) return inPoint;
    return {inPoint.x, inPoint.y, mMap->GetTerrainMesh().GetMeshZ(inPoint.x, inPoint.y)};
  }
  KDPlayer* GetLocalPlayer() const { return mLocalPlayer; }

  // Saved by the world's section.
  std::map<std::pair<int32_t, int32_t>, KDTileTerrainRecord> mTileTerrainMap;  ///< key (column, row)
  bool mEditorGame = false;   ///< the scenario editor runs this world
  bool mReloading = false;    ///< the running game is being replaced
  KDPlayer* mLocalPlayer = nullptr;  ///< the player at this machine; not owned
};

inline KDWorld gWorld;
/// Set once a game is in place; vision is only counted while it is set.
inline bool gGameReady = false;
/// Set while a game runs; cleared around work that must not start effects.
inline bool gGameRunning = false;
