// Small shared operations on units: random rounded integers and headings,
// the projectile's waypoints, the approach point at attack range, resource
// codes, technology stealing, the hit-point upgrade of a player's units.
// Simulation thread, world lock held; every draw that changes the game
// comes from the synchronized generator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/u/U2DRectangle.h"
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
/// The first of up to inTries random tiles of the rectangle (row drawn
/// before column, both by KDRandomIntRounded) that inTest accepts: true
/// and the tile in outPoint, else false with outPoint (0, 0).
bool KDPickRandomPointInRectangle(const U2DRectangle& inRectangle, U2DPoint& outPoint, URandom& ioGenerator,
                                  const std::function<bool(int32_t, int32_t)>& inTest, int32_t inTries);
/// The id of the unit the player tracks, else of the first unit of its
/// selection, else −1.
int32_t KDGetTrackedUnitId(const KDPlayer& inPlayer);

/// Model variant picks from the unit's descriptor, drawn from the
/// synchronized generator when a list has two entries or more: any entry
/// of the first list (−1 for none), the death variant (fixed after a fall
/// 4, 16 or 17: 5, 18 or 19; default 5) and the fall variant (default 4).
int32_t KDPickModelListEntry(const KDComplexUnit& inUnit);
int32_t KDPickUnitModelVariant(const KDComplexUnit& inUnit);
int32_t KDPickUnitModelVariant3(const KDComplexUnit& inUnit);

/// The idle pose a unit takes: the second (slot 8) on a synchronized draw
/// of 0.85 or more when its player's class record allows it, else slot 7.
/// With ioRandom the draw comes from that generator instead.
int32_t KDPickIdleAnimationSlot(const KDComplexUnit& inUnit, URandom* ioRandom = nullptr);
/// Plays an idle pose drawn by KDPickIdleAnimationSlot: 0 and nothing
/// while the world is torn down, or without inForce when the unit already
/// stands in idle poses (its drawn and its requested slot). With
/// inSetTimer, a draw of the pose the unit stood in marks the variant
/// played and moves the unit's next change by up to a second. The answer
/// is PlayAnimation's. With ioRandom both draws come from that generator
/// instead of the synchronized one.
uint64_t KDPlayIdleAnimation(KDComplexUnit& ioUnit, bool inForce, bool inSetTimer, URandom* ioRandom = nullptr);
/// Every kkdIdlePoseBeat ms of game time (shifted by the unit's own timer
/// offset) an idle unit standing in an idle pose draws its pose again;
/// leaving Idle clears the variant played. Called from the land tick with
/// the tick's length. Its draws come from a generator seeded by the unit's
/// id and the game clock, never from the game's shared one.
inline constexpr int64_t kkdIdlePoseBeat = 6000;
void KDUpdateIdleAnimation(KDComplexUnit& ioUnit, uint32_t inTick);

/// A rough path length from the unit to the tile: a bounded search (at most
/// min(inLimit, 50) steps, walls passable with inWallsDoNotBlock) in the
/// box round both grown by half its larger side; the straight distance,
/// rounded, when the search reaches the tile, else 10000 and the tile set
/// to (−1, −1).
inline constexpr int32_t kkdNoPathDistance = 10000;
int32_t KDEstimatePathDistance(KDComplexUnit& inUnit, U2DPoint& ioTile, int32_t inLimit, bool inWallsDoNotBlock);

/// An unfinished building stands as deep in the ground as it lacks hit
/// points: its base at the ground less the missing share of its height.
/// Nothing for a finished one. Measured from the ground, so that a second
/// call leaves it where it is.
void KDSinkUnfinishedBuilding(KDComplexUnit& ioUnit);

/// A building stands in every cell of the map's unit table that its
/// footprint covers (cell columns outer, rows inner), so that searches of
/// any of those cells meet it; nothing for a unit without a complex part,
/// off the map, or of the class kept out of the table. Entering it, unless
/// a saved game is being loaded, also clears the ground under the building
/// and its chained parts (ambient units removed, carcasses rotted away),
/// except for naval buildings and classes with flag 29.
void KDAddBuildingToRegionTable(KDUnit* inUnit);
/// Takes the building out of the same cells.
void KDRemoveBuildingFromRegionTable(KDUnit* inUnit);

class UIControl;
/// 100 less the slider's position when the entity is a slider.
bool KDGetSliderValueFromTop(const UIControl* inEntity, int32_t& outValue);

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
