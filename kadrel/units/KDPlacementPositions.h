// Where a unit may be put down: rings of candidate tiles around a
// footprint, footprint rectangles and the nearest tile of a footprint.
// Simulation thread, world lock held.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/um/UMTypes.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClass;

/// The tiles of ring inRing around the square footprint with its lowest
/// corner at (x, y) (the tile itself for a ring below 1), with the square's
/// corner tiles when asked, nearest the reference point's tile first (ties
/// keep the ring's order). The list is cleared first.
void KDCollectTilesAroundSquare(int32_t inX, int32_t inY, int32_t inFootprint, int32_t inRing, bool inWithCorners,
                                bool inForceCorners, const GE2DPoint& inReference, std::vector<U2DPoint>& outTiles);
/// The name placement searches know the same function by.
inline constexpr auto& KDGetRingTilesByDistance = KDCollectTilesAroundSquare;

/// The tile of the unit's footprint nearest the point (first in x, then y,
/// on ties) and its squared distance; a footprint below 2 answers with the
/// unit's tile at height 0.
float KDGetNearestFootprintTileToPoint(const KDUnit& inUnit, const GE3DPoint& inPoint, int32_t& outX, int32_t& outY);
float KDGetNearestFootprintTileToTile(const KDUnit& inUnit, int32_t inX, int32_t inY, int32_t& outX, int32_t& outY);

/// Every tile of the rectangle passes the placement test for the unit's
/// owner with the unit as builder.
bool KDCanPlaceFootprintAt(const KDComplexUnit& inUnit, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                           int32_t inHeight, int32_t inMode, bool inNeedExplored);
/// The same for a player without a builder.
bool KDCanPlaceOnTileRect(const KDPlayer* inPlayer, int32_t inClassID, int32_t inX0, int32_t inY0, int32_t inWidth,
                          int32_t inHeight, int32_t inMode, bool inNeedExplored);

/// The nearest point where the unit can stand, searched ring by ring
/// around the tile (the tile itself first) out to inRadius rings: a map tile
/// whose terrain suits the unit and where it has clearance, its centre at
/// ground height. False when no ring holds one.
bool KDFindPlacementNearPoint(const KDComplexUnit& inUnit, int32_t inTileX, int32_t inTileY, int32_t inRadius,
                              GE3DPoint& outPoint);

/// A free place for a unit of the class leaving the transport (or put down
/// beside it): a point on a circle around the transport's footprint, scanned
/// counter-clockwise from the direction of inDirection (with inUseDirection)
/// or from where the transport's last scan ended, in the transport's own
/// water area, with nothing standing on it. The transformation holds the
/// last candidate (facing outward) whether or not one was free; the
/// transport keeps where the next scan starts.
bool KDFindUnloadPosition(const GE3DPoint& inDirection, const KDUnitClass& inClass, KDComplexUnit& ioTransport,
                          bool inUseDirection, UMMatrix& outTransformation);
/// Appends the units on the tiles of the short line through the
/// transformation's position along its facing (the class's spacing plus one
/// tile long); sorted by id without repeats when units were found.
void KDCollectUnitsAlongFacing(const UMMatrix& inTransformation, const KDUnitClass& inClass,
                               std::vector<KDUnit*>& ioUnits);

/// Whether the unit may be on the tile while it moves: never off the map; a
/// class that reaches everywhere without flying on any map tile; otherwise
/// a tile off the edge
/// whose terrain suits it (enough for a flier), whose water depth suits a
/// unit that takes up room, where every unit lets it through and no other
/// unit of size 1 or more stands idle.
bool KDCanUnitPassTile(const U2DPoint& inTile, const KDComplexUnit& inUnit);
