// Geometry that moving and firing units share: ballistic launch angles and
// speeds, the depth steps of submerged boats, and which kinds fight on the
// move. Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"

class KDComplexUnit;
class KDUnit;

/// A thinner copy of the path the unit is about to follow: the first four
/// and the last waypoints stay; of the others a waypoint is dropped when the
/// unit can stand along the tile line to it from the last waypoint kept, no
/// unit is registered near it, and no more than three were dropped in a row
/// before it. An attacker keeps the waypoints before its attack range.
void KDSmoothPath(const KDComplexUnit& inUnit, const std::vector<GE3DPoint>& inPath, std::vector<GE3DPoint>& outPath);

/// The angle (radians) at which a projectile of launch speed inSpeed under
/// gravity inGravity reaches a point inDistance away and inHeight higher:
/// the lower of the two solutions, or the higher with inHighArc. Without a
/// real solution the angle is pi/4 and the answer false.
bool KDSolveLaunchAngle(float inDistance, float inHeight, float inGravity, float inSpeed, bool inHighArc,
                        float& outAngle);
/// The launch speed that carries a projectile inRange at 45 degrees.
float KDLaunchSpeedForRange(float inGravity, float inRange);
/// Moves a submerged boat's height one step toward the wanted depth: the
/// greater of the ground under the hull + 0.2 and minus the diving depth
/// scaled by what is left of it while surfacing (0 = fully down).
float KDStepSubmergedDepth(float inHeight, float inHullGroundHeight, float inDivingDepth, float inSurfacing);
/// Largest change of a submerged boat's height per step.
inline constexpr float kkdSubmergedDepthStep = 0.005f;
/// Living units of kinds that fight while moving.
bool KDIsMobileCombatKind(const KDUnit& inUnit);
/// The command that packs or unpacks a unit, and the last command that
/// never casts a calamity.
inline constexpr int32_t kkdCommandPackUnpack = 37;
inline constexpr int32_t kkdLastPlainCommand = 61;
/// The collision attack of a unit that ran into its target's neighbours:
/// the unit's commands are walked; a pack or unpack command packs the unit,
/// a calamity command whose calamity accepts the target gives the unit a
/// cast goal on the target's tile. outHadCalamity says whether a calamity
/// command existed.
bool KDCheckCollisionAttack(KDComplexUnit& inUnit, KDUnit& inTarget, bool& outHadCalamity);

