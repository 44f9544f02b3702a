// The small rules the damage and firing operations share: reading the
// class's zone parameter block, the elevation rule and the rounding of a
// hit to whole hit points.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"
#include "rts/units/RTSUnitDescriptor.h"

class KDComplexUnit;
class KDUnit;
class KDUnitClass;

/// The 32-bit integer, or float, at a byte offset of the class's zone
/// parameter block; 0 without a block.
int32_t KDZoneBlockInt(const KDUnitClass& inClass, uint32_t inOffset);
float KDZoneBlockFloat(const KDUnitClass& inClass, uint32_t inOffset);
/// Damage by an elevation factor e: e above 1 multiplies it, but adds at
/// least 1; e below 1 multiplies it, but takes at least 1 away.
float KDApplyElevation(float inDamage, float inFactor);
/// The weight of an attack of the attack type and to-hit row on the
/// target: the family table's entry for the target's family (0 when its
/// class cannot be attacked) times the to-hit table's entry for the two rows.
float KDAttackEffectiveness(KDUnit& inTarget, int32_t inAttackType, int32_t inToHitRow);
/// The target's armour against attacks of the to-hit row (0 without an
/// upgrade record or for a row out of range).
float KDArmourAgainst(const KDUnit& inTarget, int32_t inRow);
/// Credits the kill to the attacker's launcher (the unit that fired a shot,
/// or the attacker) when the target is dead, was an enemy's, and its class
/// gives kill credit; true when credited.
bool KDCreditKill(KDUnit& inAttacker, const KDUnit& inTarget);
/// floor(d + 0.5), at least 1.
int32_t KDRoundDamage(float inDamage);
/// An aim point scattered by up to ten synchronized tries of +-inScatter in
/// x and y (each try moving the last); the first on a valid terrain tile
/// takes the ground height (at least 0); none: the aim point on the ground.
GE3DPoint KDScatterAimPoint(const GE3DPoint& inAim, int32_t inScatter);
/// The launch points of the unit's current animation (the turret detail's
/// mount list of type 10); null when its descriptor has no such list.
const RTSUnitDescriptor::UnitDescModelData::MountList* KDFindLaunchPoints(const KDComplexUnit& inUnit);
/// Whether the unit's current weapon point (launch point of its current
/// animation) lies on a turret of its descriptor, and which.
bool KDGetWeaponPointTurret(const KDComplexUnit& inUnit, uint32_t& outTurret);
/// Whether an animation that completed inFrameSteps steps from inPrevious
/// to inCurrent passed the fire frame: after the previous frame, up to and
/// including the current one, allowing for the wrap at the cycle's end.
bool KDFireFrameReached(int32_t inFire, int32_t inPrevious, int32_t inCurrent, int32_t inFrameSteps);
