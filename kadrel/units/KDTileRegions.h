// Tile regions: the functions that turn a place on the map into a list of
// tiles (rings, squares, circles, footprints, the tiles ahead of a unit,
// fans of lines, wall lines, candidates around a footprint) with a few
// filters and compass-direction helpers. Tile lists are the caller's; the
// functions append unless they say they clear. Callers hold the world lock;
// random draws come from the synchronized generator.
//
// Other parts of the game name some of these services otherwise; the one
// function under its name here does their work:
//   KDGetTilesCoveredByUnit           -> KDGetUnitTargetTiles (KDTileLine.h)
//   KDHasLineOfFire                   -> KDIsLineOfFireBlocked (KDTileLine.h)
//   KDStepTilesInDirection            -> KDOffsetTileByDirection (KDUnitHeadings.h)
//   KDRemoveRepeatedTilePoints        -> KDRemoveConsecutiveDuplicateTiles
//   KDThinTileLine                    -> KDPruneWallTileList (KDUnitHeadings.h)
//   KDArrangeTileInGroup              -> KDOffsetTileTwoSteps
//   KDGetHeadingBetweenUnits          -> KDGetHeadingToUnit (KDUnitHeadings.h)
//   KDGetPathPoint, KDGetPathLength   -> KDGetSplinePoint, KDGetSplineSegmentLength
//   KDGetTilesInCircleBounds          -> KDCollectUnitsInCircleBounds (KDUnitCollection.h)
//   KDCollectUnitsNearPoint           -> KDCollectUnitsOnTilesInCircle (KDUnitCollection.h)
//   KDFindUnitOfClassOnTile           -> KDFindLivingUnitOfClassOnTile (KDUnitCollection.h)
//   KDCanTargetUnitClass              -> KDCanTargetClass (KDTargetSearch.h)
//   KDIsUnitReachable                 -> KDCanReachTargetInRange (KDTargetSearch.h)
//   KDFindNewTargetWithScreen         -> KDFindNewTargetInSquare (KDTargetSearch.h)
//   KDFindNearestLinkedSegment        -> KDFindNearestChainPart (KDUnitSearches.h)
//   KDFindUnitWaitingForPosition      -> KDFindWaitingGatherer (KDUnitSearches.h)
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDPlayer;
class KDUnit;
class KDUnitClass;

/// Class kinds the tile functions tell apart.
inline constexpr int32_t kkdKindChainGate = 25;

/// The ring at distance n: the top row y + n, then left and right tile of
/// each row down to y - n + 1, then the bottom row (list cleared first).
void KDGetTileRing(int32_t inX, int32_t inY, int32_t inDistance, std::vector<U2DPoint>& outTiles);
/// The square -n..n (with the far edge) or -n..n-1 around the tile, x outer.
void KDGetTilesInSquare(int32_t inX, int32_t inY, int32_t inHalfSize, bool inIncludeFarEdge,
                        std::vector<U2DPoint>& ioTiles);
/// The class's s x s footprint with its corner on the tile, x outer.
void KDGetClassFootprintTiles(const KDUnitClass& inClass, int32_t inX, int32_t inY, bool inClear,
                              std::vector<U2DPoint>& ioTiles);
/// The tiles the unit covers: every part of a gate chain from the first,
/// else the sweep bounds of a building in state 1 (unless ignored), else the
/// footprint square.
void KDGetUnitTiles(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles, bool inClear, bool inIgnoreBuildingBounds);
/// The union of the unit's footprint and the same square at its third tile
/// ahead; the upper bounds are exclusive.
void KDGetUnitTileBounds(const KDUnit& inUnit, int32_t& outX0, int32_t& outX1, int32_t& outY0, int32_t& outY1);
/// Whether the class is a building whose building state is 1.
bool KDUnitClassIsBuildingInState1(KDUnitClass* inClass);
/// Radius at most 1: the nearest tile; else every tile (i, j) of the box
/// with (px - i)^2 + (py - j)^2 <= r^2, x outer.
void KDGetTilesInCircle(float inX, float inY, float inRadius, std::vector<U2DPoint>& ioTiles);
/// The tiles one, two and three footprint lengths ahead (list cleared first).
void KDGetTilesAheadOfUnit(const KDUnit& inUnit, std::vector<U2DPoint>& outTiles);
void KDGetTilesAheadOfTile(const KDUnitClass& inClass, int32_t inX, int32_t inY, float inYaw,
                           std::vector<U2DPoint>& outTiles);
/// A fan of m + 1 four-connected lines from the point's tile, appended, then
/// the whole list sorted (y ascending, x descending) without repeats.
void KDGetTilesInSweep(float inX, float inY, float inLength, float inStartAngle, float inEndAngle, int32_t inSteps,
                       std::vector<U2DPoint>& ioTiles);
/// From B + (B - A) onwards in steps of B - A, each tile holding a living
/// unit of the player and class is put at the front of the list.
void KDCollectTilesAlongUnitLine(const U2DPoint& inA, const U2DPoint& inB, const KDPlayer* inPlayer, int32_t inClassID,
                                 std::vector<U2DPoint>& ioTiles);
/// The eight-connected line A..B pruned for walls (list cleared first).
void KDGetWallLineTiles(const U2DPoint& inA, const U2DPoint& inB, std::vector<U2DPoint>& outTiles);
/// Where a footprint of size z may go at distance n around the tile, in
/// preference order, without off-map or edge tiles (list cleared first).
void KDGetPlacementCandidateTiles(int32_t inX, int32_t inY, int32_t inSize, int32_t inDistance, bool inForceCorners,
                                  std::vector<U2DPoint>& outTiles);
/// The existing tiles two away from the footprint whose units let the unit
/// pass (or are citizens); appended.
void KDGetFreeTilesAroundUnit(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles);
void KDRemoveInvalidOrEdgeTiles(std::vector<U2DPoint>& ioTiles);
void KDRemoveConsecutiveDuplicateTiles(std::vector<U2DPoint>& ioTiles);

/// The point moved by the direction code with its offset from its nearest
/// tile kept.
GE2DPoint KDOffsetPointByDirection(const GE2DPoint& inPoint, int32_t inCode, int32_t inDistance);
/// Codes 1-8: the neighbour two tiles away; other codes the tile itself.
U2DPoint KDOffsetTileTwoSteps(const U2DPoint& inTile, int32_t inCode);
/// One step with sense 0 follows 0 -> 1 -> 2 -> 3 -> 7 -> 6 -> 5 -> 4 -> 0;
/// with sense non-zero the reverse. Codes outside 0-7 stay.
int32_t KDRotateDirectionCode(int32_t inCode, int32_t inSteps, bool inReverse);
/// A code around the opposite of inCode spread by inSpread: two synchronized
/// draws (the offset, then the sense), in this order on every call.
int32_t KDChooseRandomFleeDirection(int32_t inCode, int32_t inSpread);
/// The footprint size of class 52 into outSize; returns max(size, 3)^2 - 1.
int32_t KDGetClass52Footprint(int32_t& outSize);
