// What a player knows of a tile: explored, in sight, detecting camouflage.
// Each tile keeps a 16-bit entry per player slot, two to a 32-bit word (the
// low half for the even slot): bits 0-11 the sight counter (0 never seen, 1
// explored, 2 and more in sight), bits 12-15 the detection counter. A
// player whose index lies outside the map's slots knows nothing of a tile.
#pragma once

#include <cstdint>

class KDPlayer;
class RTSMap;
class RTSTile;

/// The player's 16-bit entry of the tile; 0 for a missing tile or a player
/// index outside the map's slots.
uint32_t KDGetTileVisibilityEntry(const RTSMap& inMap, const RTSTile* inTile, uint32_t inPlayerIndex);
/// Sight counter above 0, or the player's reveal flag.
bool KDTileIsExploredBy(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer);
/// Sight counter above 1, or the player's reveal flag.
bool KDTileIsVisibleTo(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer);
/// Detection counter non-zero.
bool KDTileIsDetectedBy(const RTSMap& inMap, const RTSTile* inTile, const KDPlayer& inPlayer);
