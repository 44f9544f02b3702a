// Technologies that act at once when a player gains them: pooling the
// player's resources, finishing productions, creating units at the key
// building, refilling special energy, healing every unit and opening a
// statistics screen. The technology tree runs the dispatcher on every
// machine when a technology is researched. Simulation thread, under the
// world write lock; keeps no state.
#pragma once

#include <cstdint>

/// Runs the effect of the technology for player inPlayerIndex; false when
/// the slot is empty, the player's tree has no record of the id, or the id
/// names no effect. An effect that finds nothing to act on answers true.
bool KDApplyTechnologyEffect(int32_t inTechnologyID, uint32_t inPlayerIndex);

/// The key building's class of a row of the key-building table; 0 when the
/// table is missing or the row lies outside it. The table comes with the
/// game database's table list; until it is installed there is none.
inline int32_t (*gKeyBuildingClassOfRow)(int32_t inRow) = nullptr;
