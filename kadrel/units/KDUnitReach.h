// Whether a unit can act on another from where it stands: contact for melee,
// work and gathering, direct fire within range and line of fire, ballistic
// fire, and how much of a unit's width faces another. Simulation thread,
// world lock held; distances in tiles, squared distances in tiles².
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"

class KDComplexUnit;
class KDUnit;

/// Added to every sum of contact radii.
inline constexpr float kkdContactSlack = 0.071f;

/// True when ((a + 0.071 + b) × k)² > 4q.
bool KDIsContactDistance(float inSquaredDistance, float inRadiusA, float inRadiusB, float inFactor);
/// The radius value of a unit's class (0 without a class).
float KDGetUnitRadius(const KDUnit& inUnit);
/// The attacker reaches the target in contact; a negative q is measured
/// (KDGetSquaredDistanceToTarget). Walls count with radius 1; a target of a
/// height-checked class must also stand within the attacker's model size.
bool KDIsInMeleeReach(const KDComplexUnit& inAttacker, KDUnit& inTarget, float inSquaredDistance = -1.0f);
/// The worker touches the target for building or repair.
bool KDIsInWorkReach(const KDUnit& inWorker, const KDUnit& inTarget);
/// The contact test of gathering at squared distance q; a null worker
/// counts with radius 0.
bool KDIsInGatherReach(float inSquaredDistance, const KDUnit* inWorker, const KDUnit& inResource);
/// The squared 2-D distance from the point to where the resource is
/// gathered (a carcass point of a dead animal, its position, or its tile
/// while off the map).
float KDGetGatherDistanceSquared(const GE2DPoint& inFrom, const KDUnit& inResource);
bool KDIsUnitInGatherReach(const KDUnit& inWorker, const KDUnit& inResource);
bool KDIsPointInGatherReach(const GE2DPoint& inPoint, const KDUnit* inWorker, const KDUnit& inResource);

/// The attacker may fire at the target from its place: not hiding in cover,
/// within its attack range (a building target counts half its radius
/// nearer), and with a clear line of fire unless its class ignores
/// obstacles.
bool KDCanAttackFromHere(const KDComplexUnit& inAttacker, KDUnit& inTarget);
/// The attacker's missile can reach the target from here.
bool KDCanFireBallistic(const KDComplexUnit& inAttacker, KDUnit& inTarget);
/// A missile of the class at the launch speed and gravity of the
/// attacker's record reaches the aim point from the launch point.
bool KDCanProjectileClassReach(const KDComplexUnit& inAttacker, const GE3DPoint& inLaunch, const GE3DPoint& inAim);
/// The ballistic flight test of the attacker's current attack goal: where a
/// shot along its forward direction lands, against its hit tolerance.
bool KDCanProjectileReachTarget(const KDComplexUnit& inAttacker);
/// Extra hit tolerance of a ballistic shooter.
float KDGetBallisticAllowance(const KDComplexUnit& inAttacker);
/// The world point a unit's missile leaves from; false (and the point
/// half a tile above its origin) when its model gives none.
bool KDGetUnitLaunchPoint(const KDComplexUnit& inUnit, GE3DPoint& outPoint);
/// The attacker acts on the target from where it stands: in melee reach for
/// a melee class; within range plus its radius with a ballistic shot for a
/// class firing projectiles or bombs; else as KDCanAttackFromHere.
bool KDIsTargetInReach(const KDComplexUnit& inAttacker, KDUnit& inTarget);
/// The bomb-release test: the bomber stands over its target, its place over
/// the ground within its range plus the target's radius of the target's aim
/// point. Its bombs fall below it, so a bomber out of that reach would
/// waste them.
bool KDIsBomberOverTarget(const KDComplexUnit& inBomber, KDUnit& inTarget);

/// The behaviour-script conditions that ask the reach tests about the
/// current goal's target (weapon range, resource, build and repair site);
/// null for other ids.
using KDUnitConditionFunction = bool (*)(KDUnit* inUnit, void* inGoal);
KDUnitConditionFunction KDFindReachCondition(int32_t inConditionID);
/// The actions that act on the answers: moving into range of the attack
/// target, and delivering the load at the drop site. False for other ids.
bool KDDispatchReachAction(KDComplexUnit& ioUnit, int32_t inActionID);

/// A's radius scaled by how squarely A's long axis points at B: all of it
/// facing B or turned straight away, a tenth side-on.
float KDGetFacingExposure(const KDUnit& inA, const KDUnit& inB);

/// The straight distance (tiles) between the two tiles when a search over
/// the tiles the unit may stand on reaches the end within min(inLimit, 50)
/// steps, inside the box around both tiles widened by half its larger side;
/// 10000 when it does not. Units standing on the end tile do not keep the
/// search out: the end is often the tile of the unit to be reached.
float KDGetReachableDistance(const KDComplexUnit& inUnit, const U2DPoint& inFrom, const U2DPoint& inTo, int32_t inLimit);
