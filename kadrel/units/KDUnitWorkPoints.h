// Where a unit should stand to act on another: the point an attacker
// chooses, free points around a small or moving target, the tiles around a
// target's footprint a worker may use and the point chosen among them, the
// side of a gate line a unit is on, and a place clear of an obstacle.
// Simulation thread, world lock held.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;

/// The tiles around the target's footprint (ring 1, with its corners) from
/// which the unit can work on it, nearest the unit first. With inChain the
/// rings around the target's neighbouring chain parts are added.
void KDCollectWorkTiles(const KDComplexUnit& inUnit, const KDUnit& inTarget, bool inForceCorners, bool inChain,
                        std::vector<U2DPoint>& outTiles);
/// The first tile of the list (in its order) that has a standing point for
/// the unit, scanned from the side that faces the target; outPoint gets it.
bool KDChooseWorkPoint(const std::vector<U2DPoint>& inTiles, const KDComplexUnit& inUnit, const KDUnit& inTarget,
                       bool inFullGrid, GE3DPoint& outPoint, int32_t inFootprint);
/// One of eight points around a small or moving target at half the two
/// radii, nearest the unit first, that the unit may stand on and no
/// blocking unit crowds. False (the last candidate at height 0) when none.
bool KDFindFreeWorkPoint(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint);
/// Build and repair: a free point for a target whose class asks for one,
/// else a point on the work tiles around it (the chain part nearest the
/// unit for walls and gates).
bool KDFindWorkPointNearTarget(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint);
/// Melee and casting: a free point around small or moving targets, else a
/// work tile on the unit's side of the target's gate line.
bool KDFindApproachPointNearTarget(const KDComplexUnit& inUnit, const KDUnit& inTarget, GE3DPoint& outPoint);
/// Gathering: a free point around a moving resource, else a work tile on
/// the gatherer's continent (or, failing that, a linked one).
bool KDFindGatherPosition(const KDComplexUnit* inGatherer, const KDUnit& inResource, GE3DPoint& outPoint);
/// Where an attacker should stand against a target: its own position when
/// it reaches it from there, else a point on the ring at its range around
/// the target's footprint, else the target's position.
void KDChooseAttackPosition(const KDComplexUnit& inAttacker, KDUnit& inTarget, GE3DPoint& outPoint);
/// Removes the tiles that lie across the target gate's chain line, or the
/// target wall's line when it is longer than three tiles, from the unit.
/// Other targets keep every tile.
/// The wall line through the tiles (one or two), extended at its ends along
/// the player's living wall pieces of the class. One tile takes its line
/// from its two neighbouring pieces (through both), its one neighbour (from
/// the tile through it), or stands alone.
void KDGetWallLineThrough(const std::vector<U2DPoint>& inTiles, const KDPlayer* inPlayer, int32_t inWallClassID,
                          std::vector<U2DPoint>& outTiles);
void KDKeepTilesOnUnitSide(const KDUnit& inUnit, const KDUnit& inTarget, std::vector<U2DPoint>& ioTiles);
/// A place for the unit out of the obstacle's way, in the least blocked
/// compass direction around it (inRings rings scored, nearer rings
/// weighing more). With inCheck only when a unit around the obstacle is
/// hidden or would let the unit pass.
bool KDFindClearDirectionPlace(const KDComplexUnit& inUnit, const KDUnit& inObstacle, int32_t inRings,
                               GE3DPoint& outPoint, bool inCheck);
