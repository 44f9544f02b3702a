// The tile line between two tiles and what is built on it: whether a tile
// blocks a line at a height, the obstacle between two tiles, the line of
// fire from an attacker to its target, where an attacker aims and how far
// that is, model attachment points of a unit, and the tiles a unit presents
// as a target. Integer arithmetic for the walk and the same float steps in
// the same order for heights, so that every machine agrees.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDUnit;

/// The tiles from start to end (list cleared first), walked from both ends
/// at once by the symmetric double-step line algorithm. With
/// inEightConnected clear, each diagonal step gets one connector tile so
/// that consecutive tiles share an edge. Without inIncludeEnds the first and
/// last tile are left out.
void KDGetTileLine(const U2DPoint& inStart, const U2DPoint& inEnd, std::vector<U2DPoint>& outTiles, bool inIncludeEnds,
                   bool inEightConnected);

/// The tiles along the straight line from start to end (list cleared
/// first): the line sampled at parameters 0, inStep, 2 inStep, ... while
/// below the end's distance, each sample truncated to its tile, a sample
/// that repeats the last listed tile skipped, and the end appended last.
void KDGetTilesAlongLine(const U2DPoint& inStart, const U2DPoint& inEnd, float inStep, std::vector<U2DPoint>& outTiles);

/// Whether the tile blocks a line at height h: the ground, raised by the
/// first blocking unit standing there (flag 26 and not passable). With
/// inObstaclesOnly only a blocking unit can block, and it counts as one
/// unit tall. outBlocker gets that unit (or null) in every case.
bool KDIsTileBlockingAtHeight(int32_t inX, int32_t inY, float inHeight, KDUnit*& outBlocker, bool inObstaclesOnly);
/// Whether an obstacle unit blocks the eight-connected line between the two
/// tiles at the start tile's ground height; diagonal steps block only when
/// both corner tiles do. The ends are never tested.
bool KDFindObstacleOnTileLine(const U2DPoint& inStart, const U2DPoint& inEnd, KDUnit*& outBlocker, int32_t& outX,
                              int32_t& outY);
/// Whether the line of fire from the attacker (or its carrier) to the target
/// is blocked, rising from the launch height to the target's aim height.
bool KDIsLineOfFireBlocked(const KDComplexUnit& inAttacker, const KDUnit& inTarget, KDUnit*& outBlocker,
                           int32_t& outX, int32_t& outY);
/// The point the attacker aims at on the target (or, without one, at its
/// current goal's target); outTarget gets the target used.
GE3DPoint KDGetAttackAimPoint(const KDComplexUnit& inAttacker, KDUnit*& outTarget, KDUnit* inTarget, bool inAdjust);
/// Squared horizontal distance from the attacker (its carrier; or the given
/// point unless inX is -10000) to the target's aim point.
float KDGetSquaredDistanceToTarget(const KDComplexUnit& inAttacker, KDUnit* inTarget, float inX, float inY);
/// False without a model record; else the world point of the attachment
/// (the unit's position when its model has none of that type).
bool KDGetUnitAttachmentPoint(const KDUnit& inUnit, uint32_t inType, uint32_t inIndex, GE3DPoint& outPoint);
/// The number of attachments of the type on the model of the unit's current
/// animation; 0 without a model record.
uint32_t KDGetUnitAttachmentCount(const KDUnit& inUnit, uint32_t inType);
/// The height of the unit's current model box, scaled as the unit is drawn;
/// 0 without a model.
float KDGetUnitModelHeight(const KDUnit& inUnit);
/// The tiles that stand for the unit as a target: its covered tiles, a line
/// along an elongated unit, or the circle of its radius plus inExtra.
void KDGetUnitTargetTiles(const KDUnit& inUnit, std::vector<U2DPoint>& ioTiles, float inExtra);
