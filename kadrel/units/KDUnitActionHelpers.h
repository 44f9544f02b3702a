// Geometry that moving and firing units share: ballistic launch angles and
// speeds, the depth steps of submerged boats, and which kinds fight on the
// move. Simulation thread.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "engine/um/UMTypes.h"

class KDComplexUnit;
class KDUnit;
class KDUnitClass;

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
/// The highest ground under the hull: the unit's position and the points
/// half a hull ahead and behind along its facing (the hull being its
/// spacing + 1 long); a point off the map does not count.
float KDGetHullGroundHeight(const KDComplexUnit& inUnit);
/// One depth step of a submerged boat at ioPoint, toward its class's diving
/// depth but never within 0.2 of the ground under its hull.
void KDAdjustSubmergedDepth(const KDComplexUnit& inUnit, GE3DPoint& ioPoint);
/// Whether the attacker's class may attack the target's class by their
/// flag pairs (target 8 / attacker 11, 9 / 12, 10 / 13, 15 / 14, 19 / 20);
/// a target of flag 42 is spared the pairs 9 / 12 and 15 / 14.
bool KDCanAttackClassByFlags(const KDUnitClass& inAttacker, const KDUnitClass& inTarget);
/// Where to aim at a moving target: where its motion meets a shot or a
/// chaser of the attacker's speed (three quarters of the projectile's
/// launch speed with inUseProjectile), or the target's own place when they
/// never meet or the meeting point is off the map. An aircraft taking off
/// or flying (physics states 0 and 1) is led by half its length plus its
/// speed along its facing.
void KDGetAttackApproachPointMoving(const KDComplexUnit& inAttacker, const KDComplexUnit& inTarget, GE3DPoint& outPoint,
                                    bool inUseProjectile);
/// Whether a melee attacker can come to blows with the target through the
/// route graph. At once true when the attacker cannot walk or swim, when
/// both stand in one path sub-sector or either stands in none; false when
/// either is carried. Otherwise a coarse route within the search radius (1
/// to 25; else 10, or 25 beyond 8 tiles) must end in the target's
/// sub-sector, or beside a gate or border sub-sector of the target's whose
/// border the attacker may cross, or (for a class that does not search its
/// targets by the melee row) within its attack range of the target: from the
/// last sub-sector's key tile, or with inFlag from its tile nearest the
/// target, which outPoint then holds. outPoint otherwise holds the key tile
/// of the target's sub-sector once a route was found, else (0, 0).
bool KDCanReachMeleeTarget(KDComplexUnit& inAttacker, const KDComplexUnit& inTarget, GE2DPoint& outPoint, bool inFlag,
                           int32_t inSearchRadius);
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


class KDPlayer;
class KDTechTreeNode;
class KDUnitGoal;

/// What one step of building or repairing depends on.
struct KDBuildPointInputs {
  int32_t mMaxHitPoints = 0;
  int32_t mHitPoints = 0;
  int32_t mBuilders = 0;       ///< the building's worker count
  bool mIgnoreBuilders = false;  ///< the building's upgrade counts one builder whatever the count
  bool mPreview = false;
  bool mInstant = false;       ///< the worker's player builds at once
  bool mComplete = false;      ///< a repair of a finished building
  float mNodeCount = 1.0f;     ///< the technology's count value
  float mBuildTime = 0.0f;     ///< seconds
  int32_t mWorkRate = 0;       ///< the worker's build rate
  int32_t mRepairPercent = 0;  ///< the worker's repair share of the maximum, percent
};
/// Hit points one work step adds: for construction ceil(work rate x rate /
/// n) with rate = max / ((3 / (n + 2)) x count x build time), for a repair
/// ceil(ceil(percent x 0.01 x max) x 3 / (n + 2)); always at least 1 and
/// at most the missing hit points (0 when nothing is missing). A build that
/// takes no time gives the missing hit points, and no builders count as
/// one.
int32_t KDComputeBuildPointsFrom(const KDBuildPointInputs& inInputs);
/// The same for a worker on the building, priced by the technology node.
int32_t KDComputeBuildPoints(const KDComplexUnit& inWorker, const KDComplexUnit& inBuilding, const KDTechTreeNode* inNode,
                             bool inPreview);
/// Completes a building that reached its maximum hit points: the player
/// gains its class's technology, the worker's research item is cleared,
/// the building is marked complete, shown and plays its completion effect.
void KDFinishConstruction(KDComplexUnit* inWorker, KDComplexUnit& ioBuilding, KDPlayer* inPlayer);
/// Sends a citizen to a farm: to work it when it is finished and whole,
/// else to build or repair it. With inQueue the goal is appended, else it
/// goes in front and the citizen starts it. Naval citizens are left alone.
void KDWorkFarm(KDUnit& inStructure, KDComplexUnit& ioCitizen, bool inQueue);
/// Makes a building just placed a site: standing, unfinished, at one hit
/// point, for its builders to raise.
void KDLayOutSite(KDComplexUnit& ioSite);
/// Puts a build-or-repair order on the building in front of the citizen's
/// orders and sends it to the site at once.
void KDSendToBuild(KDComplexUnit& ioBuilding, KDComplexUnit& ioCitizen, uint8_t inPlayerInitiated);
/// The route point each of inMembers members starts at on a route of
/// inPoints points: the first at 0, the last at the end, the others a step
/// apart; while members are enough to cover every point and one is left
/// uncovered they move on (at most points x members rounds). Without
/// points every member's point is -1.
std::vector<int32_t> KDSpreadRoutePoints(int32_t inPoints, int32_t inMembers);
/// Spreads the members over the route: members without a build order whose
/// target is unfinished or who gather drop that pending target; every
/// member then drops its goals and goes Idle. Answers each member's point.
std::vector<int32_t> KDSpreadGroupOverRoute(const std::vector<KDComplexUnit*>& inMembers,
                                            const std::vector<GE3DPoint>& inRoute);

// Building sites and shapes (KDUnitActionHelpersSite.cpp).

/// The units on the tile that stand in the way of a building of class
/// inClassID for the player: those of the tile's list that the site test
/// classes as blockers, and mobile buildings; with inVisibleOnly only those
/// the player sees on a tile it sees, and then also the units behind the
/// player's own images on a tile it has explored. Units of the other
/// players standing on the tile are added when missing. True when any.
bool KDGetUnitsOnTile(const KDPlayer* inPlayer, int32_t inClassID, const U2DPoint& inTile, bool inFlag,
                      std::vector<KDUnit*>& outUnits, bool inVisibleOnly);
/// outUnits gets the units on the tile that must give way to the building;
/// the tile is free when there are none (and when the tile exists).
bool KDIsBuildTileFree(const KDPlayer* inPlayer, int32_t inClassID, const U2DPoint& inTile, bool inFlag,
                       std::vector<KDUnit*>& outUnits);
/// Puts the point on height 0.
void KDZeroHeight(GE3DPoint& ioPoint);
/// The unit's transformation scaled by its model scale; the position stays.
void KDGetScaledTransformation(const KDComplexUnit& inUnit, UMMatrix& outTransformation);
/// Appends the eight corners of the bounding box of the model that the
/// unit's current animation shows, carried by the scaled transformation;
/// nothing when the unit has no such model loaded.
void KDGetModelBoxCorners(const KDComplexUnit& inUnit, std::vector<GE3DPoint>& ioPoints);
/// The unit may work the other: the same player's living wall piece still
/// under construction, or a resource the unit can gather from where it
/// stands.
bool KDCanGatherOrUseStructure(const KDComplexUnit& inUnit, const KDUnit& inOther);
