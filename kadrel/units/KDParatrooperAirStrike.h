// The paratrooper air strike, a building's special power: once its charge
// is full, a formation of aircraft enters at the map edge behind the
// building, flies over it and attacks the ground at the target; and the
// placing of a unit at a transformation. Simulation thread, under the
// world write lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;

/// The aircraft class of the strike.
inline constexpr int32_t kkdAirStrikeClassID = 979;
/// The unit set of the buildings that launch it.
inline constexpr uint32_t kkdAirStrikeLauncherSet = 379;

/// Launches the strike of the building at the target; false (the charge
/// kept) when the building cannot, its charge is below the cost, or the
/// target is the building's own point or not a finite point.
bool KDLaunchParatrooperAirStrike(KDPlayer& inPlayer, KDComplexUnit* inBuilding, const GE3DPoint& inTarget);
/// The formation of inCount aircraft: rows of five behind the entry point
/// inEntry, away from the map along inOutward (a unit vector).
void KDGetAirStrikeSlots(const GE3DPoint& inEntry, const GE3DPoint& inOutward, int32_t inCount,
                         std::vector<GE3DPoint>& outSlots);
/// Places the unit at the transformation; off the tiles it is put on the
/// nearest tile with its position kept and height -10000. The tile is
/// written out.
void KDMoveUnitToTransformation(const UMMatrix& inTransformation, KDComplexUnit& ioUnit, int32_t& outTileX,
                                int32_t& outTileY);
