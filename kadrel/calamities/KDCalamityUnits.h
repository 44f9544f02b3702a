// The units a calamity makes and takes away again: a unit of a class at a
// tile or a point for the calamity's player (or another), and the removal
// of the calamity's own unit at its end. Simulation thread, under the world
// write lock.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

class KDCalamity;
class KDComplexUnit;
class KDUnit;
class KDUnitClass;
class KDZoneBase;

/// A unit of the class at the tile for the player (the calamity's player
/// number when -1), with one reference for the caller; null when the class
/// or the player does not exist.
KDUnit* KDCreateUnitForCalamity(const KDCalamity& inCalamity, int32_t inClassID, int32_t inTileX, int32_t inTileY,
                                int32_t inPlayer);
/// The same at a point (its height kept).
KDUnit* KDCreateCalamityUnitAt(const KDCalamity& inCalamity, int32_t inClassID, const GE3DPoint& inPoint,
                               int32_t inPlayer);
/// Marks a new calamity unit's complex part (when it has one) complete.
void KDCompleteCalamityUnit(KDUnit* inUnit, bool inUpdateSight);
/// The calamity's target unit is killed (its owner lets it go at its next
/// settling); the calamity lets go of it.
void KDRemoveCalamityTargetUnit(KDCalamity& ioCalamity);

/// Whether a unit may be pushed aside by a unit rising from the ground: a
/// living unit that is no building.
bool KDCanUnitBePushed(const KDComplexUnit& inUnit);
/// The first tile of the s x s footprint of the class centred on the tile
/// (x - s/2, y - s/2, integer halves); outSize is s (at least 1).
void KDFootprintOrigin(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, int32_t& outX, int32_t& outY,
                       int32_t& outSize);
/// Whether the class may stand on its footprint centred on the tile for the
/// caster's player (nature's without a caster): every tile exists, is no
/// edge of the mesh and holds no unit that blocks the class. inStrict also
/// refuses water, cliff and shallows and ground that is not level.
bool KDFootprintTakesClass(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, const KDComplexUnit* inCaster,
                           bool inStrict);
/// Pushes the units that may be pushed off the class's footprint centred on
/// the tile. With inJumpToWaypoint a walking unit first goes to its first
/// waypoint beyond the footprint. Otherwise the unit goes to the ring tile
/// around the footprint nearest to the corner (inCornerX, inCornerY), of
/// those that exist, hold no unit and on which it can stand; with no such
/// tile it stays.
void KDPushUnitsOutOfFootprint(const KDUnitClass& inClass, int32_t inTileX, int32_t inTileY, bool inJumpToWaypoint,
                               bool inCornerAtLastColumn);
/// Before a cast that raises a unit of the class at the tile: every unit
/// standing on the class's footprint centred there, whoever owns it and
/// whatever it does, is told to make way for the caster's player.
void KDClearFootprintForCast(int32_t inClassID, KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY);

/// Gives the unit an aura: an area-effect zone of the template for the
/// unit's player, among the unit's generated zones and the zone manager's,
/// held as the calamity's linked object. On a loaded game the unit's saved
/// aura of the template that waits for its power is taken up instead.
/// Null when none was made.
KDZoneBase* KDGiveCalamityAura(KDCalamity& ioCalamity, KDComplexUnit& ioUnit, int32_t inTemplateIndex);
