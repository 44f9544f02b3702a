// Whether a unit may occupy a tile or a point: the test the movement models
// make before a step and that placement, unloading and walls share, with the
// small helpers of placement searches. Simulation thread, world lock held.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClass;
class KDUnitClassUpgrade;

/// True when the unit may stand on the tile. A tile off the map refuses
/// everyone. On a map tile (the edge included) a class that reaches
/// everywhere without flying is admitted; otherwise the tile must not be an
/// edge tile, its terrain must suit the class, its water depth a ship, and
/// no other unit on it may refuse the unit. A flying unit needs only the
/// tile and its terrain. With inIgnoreUnits the units on the tile are not
/// asked (the tile itself would take the unit).
bool KDCanUnitStandOnTile(const U2DPoint& inTile, const KDComplexUnit* inUnit, bool inIgnoreUnits = false);

/// True when a unit standing on the tile blocks units of the class (an
/// obstacle); false off the map, where nothing stands. Terrain is the
/// standing tests' concern.
bool KDIsTileBlockedForClass(const U2DPoint& inTile, KDUnitClass& inClass);

/// True when the other unit leaves the mover room at the point. Without a
/// mover the class decides; inOwner is the mover's owner.
bool KDHasClearance(const KDComplexUnit* inMover, KDUnitClass* inMoverClass, const KDUnit& inOther,
                    const KDPlayer* inOwner, const GE2DPoint& inPoint);

/// True when the unit (or, without one, a unit of the class) may stand at
/// the point: a map tile off the edge that suits it, and clearance from
/// every unit within 1.0 and from every extra unit.
bool KDCanUnitStandAtPoint(const GE2DPoint& inPoint, const KDComplexUnit* inUnit, KDUnitClass* inClass,
                           const KDPlayer* inOwner, const std::vector<KDUnit*>* inExtraUnits);

/// The first point, step and number of points with which a tile at offset
/// (dx, dy) from the reference tile is scanned, offsets from the tile centre.
struct KDTileScanPattern {
  float mStartX = 0, mStartY = 0, mStepX = 0, mStepY = 0;
  int32_t mCount = 0;
};
KDTileScanPattern KDGetTileScanPattern(float inSpacing, int32_t inFootprint, int32_t inDX, int32_t inDY,
                                       bool inFullGrid);

/// Looks for a point on the tile where the unit (or a unit of the class) has
/// clearance, scanning from the side that faces the reference tile.
/// outPoint holds the last point tried. inSpacing 0 takes the class's.
bool KDFindStandingPointOnTile(const KDComplexUnit* inUnit, KDUnitClass* inClass, const KDPlayer* inPlayer,
                               int32_t inRefX, int32_t inRefY, int32_t inFootprint, int32_t inTileX, int32_t inTileY,
                               bool inFullGrid, GE2DPoint& outPoint, const std::vector<KDUnit*>* inExtraUnits,
                               float inSpacing);

/// The placement test of a candidate tile: a standing point on it as
/// KDFindStandingPointOnTile finds one, keeping clear of the excluded units
/// too (0 spacing: the class's).
bool KDTestPlacementAt(const KDComplexUnit* inUnit, KDUnitClass* inClass, const KDPlayer* inPlayer, int32_t inRefX,
                       int32_t inRefY, int32_t inFootprint, int32_t inTileX, int32_t inTileY, bool inFullGrid,
                       GE2DPoint& outPoint, const std::vector<KDUnit*>* inExcluded, float inSpacing);

/// True at the first candidate tile where the passenger can stand, whose
/// continent it reaches from the transport's tile, that has a standing point
/// (outPoint, scanned from the transport's side) and, unless
/// inSkipLineTest, no obstacle on the tile line to the transport's tile.
bool KDCanUnloadAtAnyTile(const std::vector<U2DPoint>& inTiles, const KDComplexUnit& inPassenger,
                          const KDUnit& inTransport, bool inSkipLineTest, GE2DPoint& outPoint, float inSpacing);

/// The tiles around a footprint, nearest the requester first: without a
/// unit the ring inRing tiles out from the square at (inX, inY); with one
/// the ring its class collects (inUseClassRing) or the plain ring round it.
/// The tile (inX, inY) leads unless the unit is large, a tree or keeps off
/// its own tile.
void KDCollectFootprintRing(const KDUnit& inRequester, const KDUnit* inUnit, int32_t inX, int32_t inY, int32_t inSize,
                            int32_t inRing, bool inUseClassRing, std::vector<U2DPoint>& outTiles);
void KDCollectFootprintRingOfUnit(const KDUnit& inRequester, const KDUnit& inUnit, bool inUseClassRing,
                                  std::vector<U2DPoint>& outTiles);

/// The rectangle spanned by the units' tiles (filter 1: only units that
/// cannot use water, 2: only those that can, else all). False when no unit
/// counts (the rectangle is then left as it was).
bool KDGetRectangleOfUnits(const std::vector<KDUnit*>& inUnits, GE2DPoint& outLow, GE2DPoint& outHigh,
                           int32_t inFilter);

/// Equal class ids, or the twin pair 1074 and 1451.
bool KDIsSameClassOrTwin(int32_t inA, int32_t inB);

/// The player's record of the class that stands in for the class's
/// footprint (717 for buildings, 1941 for the civilization's slot-38 unit,
/// else 310, 306, 307 or 360 by footprint size). Null when the player's data
/// lacks that class.
const KDUnitClassUpgrade* KDGetFootprintClassValue(const KDPlayer* inPlayer, KDUnitClass* inClass);
