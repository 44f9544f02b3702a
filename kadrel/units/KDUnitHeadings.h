// Headings, compass direction codes, the rings of tiles just outside a
// rectangular footprint with their corners, the pruning of wall lines and a
// Catmull-Rom spline over a point list. Pure functions of their arguments
// and the map; callers hold the world lock.
//
// Heading h faces (-sin h, cos h): 0 faces +y, pi/2 faces -x, -pi/2 faces
// +x. Direction codes 0-7 move a tile by (-n,+n), (-n,0), (-n,-n), (0,-n),
// (0,+n), (+n,+n), (+n,0), (+n,-n); any other code leaves it unchanged.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDUnit;

inline constexpr float kkdPi = 3.14159265f;
inline constexpr float kkdHalfPi = 1.57079633f;

/// The heading from A to B: UMArcTan2(-(B.x - A.x), B.y - A.y), in [-pi, pi].
float KDGetHeadingBetweenPoints(const GE2DPoint& inFrom, const GE2DPoint& inTo);
float KDGetHeadingBetweenTiles(const U2DPoint& inFrom, const U2DPoint& inTo);
/// From A's world position to B's.
float KDGetHeadingToUnit(const KDUnit& inFrom, const KDUnit& inTo);
/// From A's 2-D position to B's (the units' GetPosition2D).
float KDGetHeadingBetweenObjects(const KDUnit& inFrom, const KDUnit& inTo);
/// The angle between the two lines, 0 to pi/2.
float KDGetLineAngleDifference(float inA, float inB);

/// The compass code 0-7 from tile 1 towards tile 2.
int32_t KDGetDirectionCodeBetweenTiles(int32_t inX1, int32_t inY1, int32_t inX2, int32_t inY2);
/// The compass code from the first unit's tile towards the second's.
int32_t KDGetDirectionBetweenUnits(const KDUnit& inFrom, const KDUnit& inTo);
void KDOffsetTileByDirection(int32_t inX, int32_t inY, int32_t& outX, int32_t& outY, int32_t inCode, int32_t inDistance);
U2DPoint KDOffsetTilePointByDirection(const U2DPoint& inTile, int32_t inCode, int32_t inDistance);

/// The ring just outside the rectangle, corners left out: for each row the
/// left then the right tile, then for each column the tile above then below
/// (list cleared first).
void KDGetTilesAroundRect(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight, std::vector<U2DPoint>& outTiles);
void KDGetTilesAroundSquare(int32_t inX, int32_t inY, int32_t inSize, std::vector<U2DPoint>& outTiles);
/// The ring and then its four diagonal corners, each corner unless walls
/// close both of its sides (or always with inForceCorners). With inKeepList
/// the tiles are appended to the list as it is.
void KDGetTilesAroundRectWithCorners(bool inForceCorners, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight,
                                     std::vector<U2DPoint>& ioTiles, bool inKeepList);
void KDGetTilesAroundSquareWithCorners(bool inForceCorners, int32_t inX, int32_t inY, int32_t inSize,
                                       std::vector<U2DPoint>& ioTiles, bool inKeepList);
/// The four corners alone (list cleared first).
void KDGetCornerTilesOfRect(bool inForceCorners, int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight,
                            std::vector<U2DPoint>& outTiles);
void KDGetCornerTilesOfSquare(bool inForceCorners, int32_t inX, int32_t inY, int32_t inSize,
                              std::vector<U2DPoint>& outTiles);
/// True when both tiles exist and each holds a wall (class flag 26).
bool KDIsCornerClosedByWalls(const U2DPoint& inFirst, const U2DPoint& inSecond);
/// Drops off-map tiles, then cuts the middle tile of each (+1, +1) double
/// step, in place.
void KDPruneWallTileList(std::vector<U2DPoint>& ioTiles);

/// The point at t (0-1) on Catmull-Rom segment inSegment of the list;
/// nothing with fewer than two points.
void KDGetSplinePoint(const std::vector<GE3DPoint>& inPoints, float inT, int32_t inSegment, GE3DPoint& outPoint);
/// The length of the segment summed over steps of inStep.
float KDGetSplineSegmentLength(const std::vector<GE3DPoint>& inPoints, float inStep, int32_t inSegment);
