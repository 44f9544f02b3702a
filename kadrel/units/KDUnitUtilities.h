// Small shared operations on units: random rounded integers and headings,
// the projectile's waypoints, the approach point at attack range, resource
// codes, technology stealing, the hit-point upgrade of a player's units.
// Simulation thread, world lock held; every draw that changes the game
// comes from the synchronized generator.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ge/GETypes.h"
#include "kadrel/units/KDUnitSearches.h"

class KDComplexUnit;
class KDPlayer;
class KDUnit;
class KDUnitClassUpgrade;
class URandom;

/// The technology whose uses let a player steal an upgrade choice.
inline constexpr int32_t kkdStealTechnology = 8155;

/// floor(r × (b − a + 1) + a + 0.5) with r from the generator, b + 1 taken
/// as b: the low end is half as likely as a value between, the high end
/// half as likely again.
int32_t KDRandomIntRounded(int32_t inLow, int32_t inHigh, URandom& ioGenerator);
/// The heading a turned by a random share between p and q per cent of a
/// full turn, in (−π, π].
float KDRandomHeading(float inHeading, float inLowPercent, float inHighPercent);
/// The heading wrapped into (−π, π] by whole turns.
float KDWrapHeading(float inHeading);
/// The six points a missile of the projectile flies through to its target.
void KDGetProjectileWaypoints(const KDComplexUnit& inProjectile, std::vector<GE3DPoint>& outPoints);
/// The point 0.9 × the unit's attack range from inPoint towards the unit.
void KDGetAttackApproachPoint(const KDComplexUnit& inUnit, const GE3DPoint& inPoint, GE3DPoint& outPoint);
/// The resource code of a resource unit 0-6, −1 for other types.
int32_t KDGetResourceCode(const KDUnit& inUnit);
/// The thief takes the upgrade choice in slot inOptionIndex of the unit's
/// record, spending one use of the steal technology: false (nothing
/// changes) without a use, without the unit or with a slot outside the
/// record's list or unset.
bool KDStealTechnology(uint32_t inUnitID, int32_t inOptionIndex, KDPlayer& ioThief, bool inAnnounce);

/// Scales the hit points of a player's living, visible units of one class
/// by the ratio of a hit-point upgrade.
class KDHitPointUpgrader : public KDUnitFunctor {
 public:
  KDHitPointUpgrader(int32_t inClassID, float inRatio) : mClassID(inClassID), mRatio(inRatio) {}
  void VisitUnit(KDUnit& ioUnit) override;
  void VisitComplexUnit(KDComplexUnit&) override {}
  int32_t mClassID;
  float mRatio;
};
/// Raises the record's maximum hit points by factor × the class's base and
/// the player's units of the class in proportion (not while a saved game
/// is loaded); the new maximum, or the base when it is below 1.
int32_t KDApplyHitPointUpgrade(KDUnitClassUpgrade& ioRecord, int32_t inClassID, float inFactor, KDPlayer& ioPlayer);

class KDUnitGoal;
/// The work order a citizen takes up again at a target: a gather order on
/// a resource it can gather from, a build order on an unfinished building
/// of its own player that still has hit points, else none.
std::unique_ptr<KDUnitGoal> KDMakeGoalForTarget(KDComplexUnit& inUnit, KDUnit& inTarget);

/// A building site still under construction whose removal gives its cost
/// back: a building class on the map, not complete (nor its main unit), and
/// not a farm (a farm's replanting keeps it under construction).
bool KDIsRefundableBuilding(const KDComplexUnit& inUnit);
/// The share of the cost a deleted site gives back: the whole for a hidden
/// site of 1 hit point (just placed), else the share of hit points missing.
float KDRefundFactor(const KDComplexUnit& inUnit);
