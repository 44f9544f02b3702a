// Whether a player may know about a unit: the tiles under it in the
// player's sight (with camouflage and detection), explored tiles, and
// whether a unit hides in cover. Read only; callers hold the world lock.
#pragma once

#include <cstdint>

class KDPlayer;
class KDUnit;

/// Whether V sees U. Without a map, or while V has no fog of war, every
/// unit. With inHonourReveal 1 V's reveal flag counts, else only a sight
/// counter above 1. A camouflaged unit of a player V is not allied with
/// must also stand on a tile V detects. A large unit or gate chain is seen
/// when any tile it covers is.
bool KDIsUnitVisibleToPlayer(const KDUnit& inUnit, const KDPlayer& inPlayer, uint8_t inHonourReveal);
/// Whether V has explored a tile under U.
bool KDIsUnitExploredByPlayer(const KDUnit& inUnit, const KDPlayer& inPlayer);
/// Whether U's camouflage hides it from V (reads the owner's stance toward V).
bool KDIsUnitCamouflagedFrom(const KDUnit& inUnit, const KDPlayer& inPlayer);
/// Whether U, of a class that can hide in cover, stands among cover objects
/// that enclose its tile.
bool KDIsUnitInCover(const KDUnit& inUnit);
/// Whether all eight tiles around U's tile exist and hold a cover object.
bool KDIsTileEnclosedByCover(const KDUnit& inUnit);
