// Geometry that moving and firing units share: ballistic launch angles and
// speeds, the depth steps of submerged boats, and which kinds fight on the
// move. Simulation thread.
#pragma once

#include <cstdint>

class KDUnit;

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
