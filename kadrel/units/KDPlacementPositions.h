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
struct KDOrientation;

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

/// What a ring search for a place near a tile takes besides the tile.
struct KDPlacementSearch {
  GE3DPoint mPoint;                        ///< candidates nearest it first; the unit faces it
  const KDComplexUnit* mUnit = nullptr;    ///< the unit to place, or none
  KDUnitClass* mClass = nullptr;           ///< null: the unit's class
  int32_t mFootprint = 1;                  ///< of the square the rings go round
  int32_t mLastRing = 1;
  bool mForceCorners = false;              ///< no obstacle test towards the reference tile either
  bool mIncludeRingZero = false;           ///< the tile itself first
  bool mPointOrdered = false;              ///< else the fixed preference order
  bool mCrossRegion = false;               ///< a class that takes up no room may go to an adjacent region
  const KDComplexUnit* mOther = nullptr;   ///< the unit placed beside (reference tile, owner, facing)
  const std::vector<KDUnit*>* mExcluded = nullptr;  ///< kept clear of as well
  const std::vector<U2DPoint>* mTaken = nullptr;    ///< tiles already given in the same round
};
/// The first place ring by ring round the square at (x, y): a map tile off
/// the edge whose terrain suits the class, on the tile's continent or one
/// linked or adjacent to it, with no obstacle towards the reference tile,
/// and a standing point on it (KDTestPlacementAt). The transformation
/// stands on the ground there, facing as the search says, tilted with the
/// terrain when the class tilts; outAngles (when given) gets yaw, pitch and
/// roll. Outputs are unchanged when no ring holds a place.
bool KDFindPlacementNearPoint(const KDPlacementSearch& inSearch, int32_t inX, int32_t inY, UMMatrix& outTransformation,
                              KDOrientation* outAngles);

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
/// Whether a unit standing on a tile keeps a moving unit off it even when
/// it lets others through: a unit of size 1 or more that stands idle, other
/// than the mover and outside the mover's active group (members of one
/// group walk through each other's ranks).
bool KDStandsInTheWayOf(const KDComplexUnit& inStanding, const KDComplexUnit& inMover);
