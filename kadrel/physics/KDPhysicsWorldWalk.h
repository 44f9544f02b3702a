// How the simulation walks the world: its unit list and its player slots.
#pragma once

#include <algorithm>
#include <cstdint>

#include "kadrel/world/KDWorld.h"

/// The unit after inUnit in the world's unit list; null at its end.
inline RTSUnit* KDNextWorldUnit(const RTSUnit* inUnit) {
  return inUnit->mLink != nullptr ? inUnit->mLink->mNext : nullptr;
}

/// Player slots in use, nature included.
inline uint32_t KDPlayerSlotCount() { return std::min<uint32_t>(gWorld.mNumberOfPlayers, RTSWorld::kMaxPlayers); }
