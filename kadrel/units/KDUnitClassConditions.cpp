// The common behaviour-script conditions every kind falls back to: goal
// kinds, timers since the goal's last dispatch, waypoint progress and the
// movement triggers that move a unit along its path. Some conditions also
// act: they post the unit's next action to its owner as a state change,
// applied at the end of the tick's unit pass.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

// The 9000 and 9002 actions are posted to the owner by ShouldStopAdvancing; 2018 is only compared
// with the unit's current action, in CanFlee.
constexpr int32_t kActGetNextMoveWaypoint = 9000;
constexpr int32_t kActRepathAroundObstacle = 9002;
constexpr int32_t kActUnderAttack = 2018;
// A bit of the unit's own state, tested with TestStateBit. kFlagPatientWalker has the same number
// but is a class flag tested with TestFlag, so the two must not be swapped.
constexpr uint32_t kFlagNoTargeting = 11;
constexpr int32_t kObstacleWait = 4000;  ///< collision-resolution count, ms of being held
constexpr uint32_t kFlagPatientWalker = 11;  ///< class flag: waits longer before stepping round
constexpr int32_t kRetaliationRule = 48;     ///< world-table entry: how far a unit strikes back, tiles
constexpr int32_t kWayOffMapRule = 78;       ///< world-table entry: how far off its tile a unit may stray
constexpr int32_t kBuildingFamily = 3;
constexpr int32_t kClassRockThrower = 1385;  ///< fights with its shot's attack type
constexpr int32_t kClassOwnReload = 507;
constexpr int32_t kLandCitizen = 6;
constexpr int32_t kNavalCitizen = 22;
constexpr uint32_t kSetSubmergedStaysToFight = 417;

/// The unit behaviour entry's flags: pursue past the initial contact, target
/// enemies, return to the initial contact location, flee.
enum : uint32_t { kBehaviorPursue = 0, kBehaviorTarget = 1, kBehaviorReturn = 2, kBehaviorFlee = 3 };

// Null stands both for a missing unit and for a unit with no complex part, so a condition needs
// one test before it reads movement, combat or goal fields.
KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
// The cast is unchecked: the conditions' untyped second argument has to be a KDUnitGoal pointer or
// null. Null stays null.
const KDUnitGoal* GoalOf(void* inGoal) { return static_cast<const KDUnitGoal*>(inGoal); }
// No goal matches no type. Conditions that negate this, such as GoalIsNotAttack, are therefore
// true for a unit without a goal.
bool GoalIs(void* inGoal, uint8_t inType) { return inGoal != nullptr && GoalOf(inGoal)->mGoalType == inType; }

// The type test has to come before the cast, because mForcedMove exists only on a location goal. A
// location goal with mForcedMove set is a plain move and does not count.
bool IsAttackMoveGoal(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtLocation &&
         static_cast<const KDUGLocation*>(inGoal)->mForcedMove == 0;
}

bool HasBehaviorFlag(const KDComplexUnit& inUnit, uint32_t inFlag) {
  return inUnit.mBehavior != nullptr && inUnit.mBehavior->GetFlag(inFlag) != 0;
}

/// Goal queue 0 holds an attack move.
bool HasAttackMoveGoal(const KDComplexUnit& inUnit) {
  // The whole queue is searched, so an attack move still waiting behind other goals counts as much
  // as one at the front.
  const KDGoalQueueContainer& theQueue = inUnit.mGoalQueues[0];
  for (size_t i = 0; i < theQueue.GetCount(); ++i) {
    if (IsAttackMoveGoal(theQueue.GetAt(i))) return true;
  }
  return false;
}

/// The unit may engage as its behaviour flag allows, or because it hits
/// friends as enemies, or because it was ordered to attack-move.
bool EngagementAllowed(const KDComplexUnit& inUnit, uint32_t inFlag) {
  return HasBehaviorFlag(inUnit, inFlag) || inUnit.mCombatState.mBehaviorOverride != 0 || HasAttackMoveGoal(inUnit);
}

/// The square of the distance within which the unit strikes back: the
/// computer player's own (kept squared), else the world table's.
float RetaliationDistanceSquared(const KDComplexUnit& inUnit) {
  // Callers compare this with a squared distance, so both sources must give a square. The computer
  // player's value is returned as it is, while the table's value is squared here: an entry of 12
  // gives 144.
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner != nullptr && theOwner->mComputerPlayer != nullptr) return theOwner->mComputerPlayer->mMaxRetaliationRangeSquared;
  const float theDistance = KDWorldTable::GetValue(kRetaliationRule);
  return theDistance * theDistance;
}

// Height is left out, so a flying or submerged unit is measured by its place on the ground.
float GroundDistanceSquared(const GE3DPoint& inA, const GE3DPoint& inB) {
  return (inA.x - inB.x) * (inA.x - inB.x) + (inA.y - inB.y) * (inA.y - inB.y);
}

/// The first part of the flee rule: a fleeing behaviour not overridden by
/// an attack move, or a submerged unit that does not stay to fight.
bool FleesByNature(const KDComplexUnit& inUnit) {
  // The override and the attack move cancel only the fleeing behaviour. A submerged unit outside
  // the stay-to-fight set flees even when it has an attack move.
  const bool theBehaviour = HasBehaviorFlag(inUnit, kBehaviorFlee) && inUnit.mCombatState.mBehaviorOverride == 0 &&
                            !HasAttackMoveGoal(inUnit);
  const bool theSubmerged = inUnit.mIsBelowWaterSurface != 0 && inUnit.mUnitClass != nullptr &&
                            !inUnit.mUnitClass->IsInUnitSet(kSetSubmergedStaysToFight);
  return theBehaviour || theSubmerged;
}

/// Whether the unit's weapon hurts the target; a thrower of shots is judged
/// by its shot's attack type.
bool IsDamagingTo(const KDComplexUnit& inUnit, const KDUnit& inTarget) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  // Without a projectile class the thrower falls through to the ordinary damage test below. With
  // one, the target must be attackable and the shot's effectiveness against its family must not be
  // zero.
  if (theClass != nullptr && theClass->mClassID == kClassRockThrower && theClass->mProjectileClass) {
    KDUnitClass* const theTargetClass = inTarget.mUnitClass;
    return theTargetClass != nullptr && theTargetClass->IsAttackable(&inTarget) &&
           KDFamilyTable::GetEffectiveness(theTargetClass->mFamily, theClass->mProjectileClass->mAttackType) != 0.0f;
  }
  return inUnit.CanDamageUnit(&inTarget);
}

bool IsDefencelessBuilding(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->IsBuilding() &&
         !(inUnit->GetAttackDamage() > 0.0f);
}

/// The game time minus the goal's last dispatch is above inMs (unsigned).
bool ElapsedSinceDispatch(void* inGoal, uint32_t inMs) {
  // The comparison is strict, so callers pass one less than the time they mean: with 999, a goal
  // dispatched 1000 ms ago passes and one dispatched 999 ms ago does not. Without a goal nothing
  // has elapsed.
  return inGoal != nullptr && KDGetGameClock() - GoalOf(inGoal)->GetParameter() > inMs;
}

void PostAction(KDComplexUnit& ioUnit, int32_t inAction) {
  // For a unit without an owner the action is dropped silently; the caller is not told and still
  // returns its own answer.
  if (KDPlayer* theOwner = ioUnit.GetOwner(); theOwner != nullptr) {
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, &ioUnit, inAction));
  }
}

bool AttackMoveEnabled(KDUnit* u, void* g) {
  return IsAttackMoveGoal(GoalOf(g)) && u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->CanAct(u);
}
bool AmIUnderAttack(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->GetCurrentAttacker() != nullptr;
}
bool HasValidInitialContactLocation(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A stored facing of -10000 marks that no contact location is held. The comparison is exact, so
  // the marker must be written as this very value.
  return c != nullptr && KDStoredFacing(*c) != -10000.0f;
}
bool AmmoExhausted(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A count of 0 means nothing for a class that does not use ammunition, so the class flag is
  // needed to keep such units from reading as empty.
  return c != nullptr && c->mAmmunition == 0 && c->mUnitClass != nullptr && c->mUnitClass->mUsesAmmunition != 0;
}
// There is no lower limit: a unit at 99 of 100 hit points passes, and so does one at 1 of 100.
bool TakingLightDamage(KDUnit* u, void*) { return u != nullptr && u->mHitPoints < u->GetMaxHitPoints(); }
bool EnemyUnitSpotted(KDUnit* u, void* g) {
  // The unit and its goal are handed over writable to the class's own target search, whereas
  // EnemyUnitInLOS only asks about sight for a const unit.
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->AutoAcquireTarget(u, static_cast<KDUnitGoal*>(g));
}
bool EnemyUnitInLOS(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && KDIsEnemyInSight(*c);
}
bool GoalIsLocation(KDUnit*, void* g) { return GoalIs(g, kkdugtLocation); }
bool GoalIsUnit(KDUnit*, void* g) { return GoalIs(g, kkdugtAttackUnit); }
bool OwnerIsHuman(KDUnit* u, void*) { return u != nullptr && u->GetOwner() != nullptr && u->GetOwner()->IsHuman(); }
bool OwnerIsComputer(KDUnit* u, void*) {
  return u != nullptr && u->GetOwner() != nullptr && u->GetOwner()->IsComputerPlayer();
}
bool GoalIsPlayerInitiated(KDUnit*, void* g) { return g != nullptr && GoalOf(g)->mPlayerInitiated != 0; }
// Also true when there is no goal at all, since a missing goal was not started by a player.
bool GoalIsNotPlayerInitiated(KDUnit* u, void* g) { return !GoalIsPlayerInitiated(u, g); }
bool GoalIsExplore(KDUnit*, void* g) { return GoalIs(g, kkdugtExplore); }
bool AlwaysTrue(KDUnit*, void*) { return true; }
bool GoalIsCalamity(KDUnit*, void* g) { return GoalIs(g, kkdugtCastCalamity); }
bool UnitHasGoal(KDUnit*, void* g) { return g != nullptr; }
bool GoalIsAttackLocation(KDUnit*, void* g) { return GoalIs(g, kkdugtAttackGround); }
bool OneSecondElapsed(KDUnit*, void* g) { return ElapsedSinceDispatch(g, 999); }
bool TwoSecondsElapsed(KDUnit*, void* g) { return ElapsedSinceDispatch(g, 1999); }
bool ThreeSecondsElapsed(KDUnit*, void* g) { return ElapsedSinceDispatch(g, 2999); }
bool HealSearchTimeElapsed(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A search interval of 0 switches healing searches off for the class; without that test a
  // countdown resting at 0 would make every such unit pass.
  return c != nullptr && c->mUnitClass != nullptr && c->mUnitClass->mHealSearchInterval != 0.0f && c->mHealCountdown <= 0;
}
bool LocationOffMap(KDUnit* u, void*) {
  // A missing unit or map counts as off the map, unlike LocationWayOffMap, which answers false for
  // a missing unit.
  if (u == nullptr || gWorld.mMap == nullptr) return true;
  const GE3DPoint p = u->GetPosition();
  return !gWorld.mMap->GetTerrainMesh().GetIsValidTile(KDRoundHalfUp(std::fabs(p.x)), KDRoundHalfUp(std::fabs(p.y)));
}
bool UnitIsBoobyTrap(KDUnit* u, void*) { return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->TestFlag(30); }
bool UnitIsArtillery(KDUnit* u, void*) { return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->TestFlag(34); }
bool UnitHasNoAdditionalGoalsInQueue(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // Exactly one goal is required. An empty queue gives false as well, so a false answer does not
  // prove that more goals are waiting.
  return c != nullptr && c->mGoalQueues[0].GetCount() == 1;
}
/// The death animation has played out: its slot has reached its last frame.
/// A unit without a descriptor, or whose slot holds a single frame or never
/// steps (a frame time of 0), has nothing to wait for.
bool DyingAnimationFinished(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  const RTSUnitDescriptor* theDescriptor = c->GetDescriptor();
  // The range check guards the index into mAnimationTimings below. An animation outside the slots
  // has nothing to play, so the unit counts as finished and is not kept dying forever.
  if (theDescriptor == nullptr || c->mAnimation < 0 ||
      c->mAnimation >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) {
    return true;
  }
  // A slot still queued behind a blend has not begun.
  if (c->mAnimationState != c->mAnimation) return false;
  const RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[c->mAnimation];
  if (theTiming.mFrameTime == 0) return true;
  // Taking the larger of the two frames covers a slot whose last frame lies below its first: with
  // first 5 and last 0 the wait runs to frame 5. With both at 0 it ends at once.
  return c->mGraphicsFrame >= static_cast<int32_t>(std::max(theTiming.mLastFrame, theTiming.mFirstFrame));
}
bool UnitRottedAway(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mRottingTime == 0;
}
bool GroupIsNearFinalDestination(KDUnit* u, void* g) {
  if (u == nullptr || g == nullptr) return false;
  GE3DPoint theTarget;
  GoalOf(g)->GetTargetPoint(theTarget);
  const GE3DPoint p = u->GetPosition();
  // Near means closer than 4 tiles, compared as a square and without height. Offsets of 3 and 2
  // give 13 and pass; offsets of 4 and 0 give 16 and do not. The distance is that of this one
  // unit, not of its group's centre.
  return (theTarget.x - p.x) * (theTarget.x - p.x) + (theTarget.y - p.y) * (theTarget.y - p.y) < 16.0f;
}
bool GroupHasNotDoneFinalFormationPath(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A unit outside any group has no formation path to wait for and gives false.
  return c != nullptr && c->mActiveGroup != nullptr && !c->mActiveGroup->IsFinalRepathDone();
}
bool MovePreparationComplete(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // Both tests are needed: waypoints may be there before the delivery flag is set, and a path may
  // be delivered with no waypoints in it.
  return c != nullptr && c->mPathDelivered != 0 && !c->mWaypoints.empty();
}
bool CanIMove(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->GetMoveSpeed() > 0.1f;
}
bool PackingCompleted(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mIsPacked == 0;
}
bool ObstacleDetected(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  int32_t theWait = kObstacleWait;
  // The adjustments below apply only to a unit that has speed and a goal; any other waits the
  // plain 4000.
  if (c->mVelocity > 0.0f && g != nullptr) {
    // The unit's ID spreads the waits over 3990, 4000 and 4010, so that units held up at the same
    // moment do not all react together. An ID of 7 leaves the remainder 1 and keeps 4000.
    if (c->mUnitID % 3 == 0) theWait -= 10;
    if (c->mUnitID % 3 == 2) theWait += 10;
    const KDUnitClass* theClass = c->mUnitClass;
    float theFactor = 1.0f;
    // The first match wins, so a citizen on a build or repair goal gets 1.5 even if its class also
    // has the patient flag. From a wait of 4000 the three factors give 1520, 6000 and 7400.
    if (theClass != nullptr && theClass->mRecordByte962 != 0 && GoalIs(g, kkdugtAttackUnit)) {
      theFactor = 0.38f;
    } else if (theClass != nullptr && (theClass->mKind == kLandCitizen || theClass->mKind == kNavalCitizen) &&
               GoalIs(g, kkdugtBuildRepair)) {
      theFactor = 1.5f;
    } else if (theClass != nullptr && theClass->TestFlag(kFlagPatientWalker)) {
      theFactor = 1.85f;
    }
    if (theFactor != 1.0f) theWait = KDRoundHalfUp(static_cast<float>(theWait) * theFactor);
  }
  // The count must exceed the wait; a count equal to it still holds the unit.
  if (static_cast<float>(theWait) >= c->mCollisionResolutionCount) return false;
  // Asking has a side effect: a true answer starts the count again, so a second call in a row
  // gives false. A script or caller that tests this twice for one obstacle loses the second
  // answer.
  c->mCollisionResolutionCount = 0.0f;
  return true;
}
bool ShouldStopAdvancing(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  // Arrival is looked at before the obstacle. On arrival ObstacleDetected is not called, so its
  // count is neither tested nor reset, and only one of the two actions is posted per call.
  if (c->mArrivedAtWaypoint != 0) {
    PostAction(*c, kActGetNextMoveWaypoint);
    c->mCollisionState = 0;
    return true;
  }
  // ObstacleDetected has already reset the held count when it returns true, so the repath is
  // posted once and the next one needs a full new wait. The collision state is left as it is here.
  if (ObstacleDetected(u, g)) {
    PostAction(*c, kActRepathAroundObstacle);
    return true;
  }
  return false;
}
bool ArrivedAtMoveWaypoint(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || c->mArrivedAtWaypoint == 0) return false;
  // Clears the collision state as ShouldStopAdvancing does on arrival, but posts no action, so the
  // script itself has to choose what follows. The arrival flag stays set.
  c->mCollisionState = 0;
  return true;
}
bool NextWaypointRetrieved(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && !c->mWaypoints.empty();
}
bool NoMoreWaypoints(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  // A unit without a complex part gives false here and in NextWaypointRetrieved, so the two are
  // not exact opposites. Only this one changes the unit, by clearing its collision state.
  if (c == nullptr || !c->mWaypoints.empty()) return false;
  c->mCollisionState = 0;
  return true;
}
bool GoalIsPatrol(KDUnit*, void* g) {
  return GoalIs(g, kkdugtLocation) && static_cast<const KDUGLocation*>(GoalOf(g))->mPatrol != 0;
}
bool OneWaypointRemaining(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A unit still in the path manager's auto-path queue is left out, even if its list holds just
  // one waypoint.
  return c != nullptr && c->mWaypoints.size() == 1 && !gPathManager.IsInAutoPathQueue(c);
}
bool EnemyWithinMinimumRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || c->mUnitClass == nullptr || g == nullptr) return false;
  // Squared to match the distances below: a minimum range of 3 gives 9, so a target 2 tiles away
  // (4) is too close and one exactly 3 away is not. A minimum of 0 can never be undercut.
  const float theMinimum = c->mUnitClass->mMinRange * c->mUnitClass->mMinRange;
  if (GoalIs(g, kkdugtAttackUnit)) {
    KDUnit* theTarget = GoalOf(g)->GetTargetUnit();
    return theTarget != nullptr && KDGetSquaredDistanceToTarget(*c, theTarget, -10000.0f, -10000.0f) < theMinimum;
  }
  // A ground attack has no target unit to measure to, so the aim point is used, and height is
  // ignored.
  if (GoalIs(g, kkdugtAttackGround)) {
    KDUnit* theUsed = nullptr;
    const GE3DPoint theAim = KDGetAttackAimPoint(*c, theUsed, nullptr, false);
    return GroundDistanceSquared(c->GetPosition(), theAim) < theMinimum;
  }
  return false;
}
bool IsAttackerInRetaliationRange(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  return theAttacker != nullptr &&
         GroundDistanceSquared(c->GetPosition(), theAttacker->GetPosition()) < RetaliationDistanceSquared(*c);
}
bool AttackerIsReachable(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  const KDPlayer* theOwner = c != nullptr ? c->GetOwner() : nullptr;
  if (theAttacker == nullptr) return false;
  // An attacker camouflaged from this unit's owner counts as out of reach before any path question
  // is asked. A unit without an owner skips this test.
  if (theOwner != nullptr && KDIsUnitCamouflagedFrom(*theAttacker, *theOwner)) return false;
  return c->CanReachUnit(theAttacker);
}
bool CanDamageAttacker(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  return theAttacker != nullptr && c->GetAttackDamage() > 0.0f && theAttacker->mHitPoints > 0 &&
         IsDamagingTo(*c, *theAttacker);
}
bool AttackerIsNotBuilding(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  // Without an attacker the answer is false, so false does not mean that the attacker is a
  // building.
  return theAttacker != nullptr && theAttacker->mUnitClass != nullptr && theAttacker->mUnitClass->mFamily != kBuildingFamily;
}
/// The weapon may fire again. The launcher class 507 reloads by its deck,
/// which its own kind answers for; here it counts like any other.
bool Reloaded(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && !(c->mCombatState.mReloadCountdown > 0);
}
bool CanFlee(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  if (FleesByNature(*c)) return true;
  const KDPlayer* theOwner = c->GetOwner();
  // The second way to flee: a computer player's transport whose current action is the under-attack
  // one. It runs only from an attacker it cannot hurt, and with no attacker it stays.
  if (theOwner == nullptr || !theOwner->IsComputerPlayer() || c->mUnitClass == nullptr || c->mUnitClass->mIsTransport == 0 ||
      c->mActionID != kActUnderAttack) {
    return false;
  }
  const KDComplexUnit* theAttacker = c->GetCurrentAttacker();
  return theAttacker != nullptr && !IsDamagingTo(*c, *theAttacker);
}
bool CanITargetEnemies(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // A unit inside a container never targets, whatever its behaviour or orders allow.
  return c != nullptr && c->mContainer == nullptr && !c->TestStateBit(kFlagNoTargeting) &&
         EngagementAllowed(*c, kBehaviorTarget);
}
bool EnemyInsideInitialContactLOS(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || !(GoalIs(g, kkdugtAttackUnit) || GoalIs(g, kkdugtAttackGround))) return false;
  KDUnit* theUsed = nullptr;
  GE3DPoint theAim = KDGetAttackAimPoint(*c, theUsed, GoalOf(g)->GetTargetUnit(), false);
  theAim.z = 0.0f;
  const float theSight = c->GetLineOfSight();
  // Measured from the stored contact point and not from where the unit stands now, which limits a
  // chase. With a sight of 8 and the contact at (0, 0), an enemy at (10, 0) gives 100 against 64
  // and is outside, even if the unit has followed to (7, 0). A target exactly at the limit is
  // inside.
  return GroundDistanceSquared(c->mStoredPoint, theAim) <= theSight * theSight;
}
bool ReturnsToInitialContactLocation(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // An attack move cancels the return, since going back would undo the ordered advance.
  return c != nullptr && HasBehaviorFlag(*c, kBehaviorReturn) && !HasAttackMoveGoal(*c);
}
bool CanIPursuePastInitialContactLOS(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // Unlike EngagementAllowed, this does not look at mBehaviorOverride: only the pursue flag or an
  // attack move lets the unit go on.
  return c != nullptr && (HasBehaviorFlag(*c, kBehaviorPursue) || HasAttackMoveGoal(*c)) && c->mContainer == nullptr;
}
bool UnitIdleOrAttackingDefenselessBuilding(KDUnit*, void* g) {
  // An attack on a building that deals no damage counts as being idle, so the unit can be drawn to
  // something else. ShouldIRetaliate applies the same rule.
  return g == nullptr || (GoalIs(g, kkdugtAttackUnit) && IsDefencelessBuilding(GoalOf(g)->GetTargetUnit()));
}
bool OneAndAHalfSecondsElapsed(KDUnit*, void* g) {
  if (GoalIs(g, kkdugtCastCalamity)) {
    const int32_t theCalamity = static_cast<const KDUGCastCalamity*>(GoalOf(g))->mType;
    // These two calamity types do not wait at all; any other goal, including other calamities,
    // passes 1500 ms after its dispatch.
    if (theCalamity == 69 || theCalamity == 73) return true;
  }
  return ElapsedSinceDispatch(g, 1499);
}
bool LocationWayOffMap(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  const GE3DPoint p = c->GetPosition();
  const float dx = p.x - static_cast<float>(c->mTileX);
  const float dy = p.y - static_cast<float>(c->mTileY);
  const float dz = p.z - c->mCruiseAltitude;
  // Compares the unit's real position with its recorded tile and cruise altitude, in three
  // dimensions. Offsets of 3, 4 and 0 give a distance of 5, which must exceed the table's entry.
  return std::sqrt(dx * dx + dy * dy + dz * dz) > KDWorldTable::GetValue(kWayOffMapRule);
}
bool EnemyUnitConverted(KDUnit* u, void* g) {
  if (u == nullptr || !GoalIs(g, kkdugtAttackUnit)) return false;
  const KDUnit* theTarget = GoalOf(g)->GetTargetUnit();
  const KDPlayer* theOwner = u->GetOwner();
  const RTSPlayer* theTargetOwner = theTarget != nullptr ? theTarget->GetOwner() : nullptr;
  if (theTargetOwner == nullptr || theOwner == nullptr) return false;
  // Wider than conversion: the target also passes when its owner is no longer hostile to this
  // unit's owner. A target without an owner has already given false above.
  return theTargetOwner == theOwner || !theOwner->IsHostileToward(theTargetOwner);
}
bool HasEnoughManaForConversion(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  return theAttacker != nullptr && c->mSpecialEnergy >= KDGetUnitMaxEnergy(theAttacker);
}
bool AttackerIsLegalConversionTarget(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  // The class decides, with the attacker as the candidate; the script needs no target goal for
  // this.
  return theAttacker != nullptr && c->mUnitClass != nullptr && c->mUnitClass->CanConvert(c, theAttacker);
}
bool ShouldIRun(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  // Uses only the first part of CanFlee's rule, so a computer player's transport that merely
  // cannot hurt its attacker does not pass here. A goal the player gave keeps the unit from
  // running.
  return c != nullptr && FleesByNature(*c) && c->GetCurrentAttacker() != nullptr && !GoalIsPlayerInitiated(u, g);
}
bool ShouldIRetaliate(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  const KDComplexUnit* theAttacker = c != nullptr ? c->GetCurrentAttacker() : nullptr;
  // A dead attacker may still be recorded as the current one, so its hit points are tested too.
  if (theAttacker == nullptr || theAttacker->mHitPoints <= 0) return false;
  // The same demands as CanITargetEnemies, and in addition the player's own orders are not
  // interrupted.
  if (!EngagementAllowed(*c, kBehaviorTarget) || c->mContainer != nullptr || c->TestStateBit(kFlagNoTargeting) ||
      GoalIsPlayerInitiated(u, g)) {
    return false;
  }
  if (!IsDamagingTo(*c, *theAttacker)) return false;
  // A unit busy with any goal does not turn round, unless that goal is an attack on a defenceless
  // building, which may be dropped for a real threat.
  if (g != nullptr && !(GoalIs(g, kkdugtAttackUnit) && IsDefencelessBuilding(GoalOf(g)->GetTargetUnit()))) return false;
  // CanReachUnit is asked last, and only for an attacker inside the retaliation distance.
  return GroundDistanceSquared(c->GetPosition(), theAttacker->GetPosition()) < RetaliationDistanceSquared(*c) &&
         c->CanReachUnit(theAttacker);
}
/// A wild animal: its class has an animal record.
bool IsAnimal(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mUnitClass != nullptr && c->mUnitClass->mAnimalValue != KDHerd::kNoHerdType;
}
// As a plain negation this is true for a missing unit and for one without a complex part.
bool IsNotAnimal(KDUnit* u, void* g) { return !IsAnimal(u, g); }
bool IsPartOfHerd(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mHerd != nullptr;
}
bool IsAnimalLeader(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // The leader is compared by identity, so at most one unit of a herd passes.
  return c != nullptr && c->mHerd != nullptr && c->mHerd->GetLeader() == c;
}
/// The animal record of the unit's herd, or null.
const KDAnimal* HerdRecordOf(KDUnit* u) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mHerd != nullptr ? c->mHerd->GetAnimalRecord() : nullptr;
}
bool HasGroupAttack(KDUnit* u, void*) {
  const KDAnimal* theRecord = HerdRecordOf(u);
  return theRecord != nullptr && theRecord->mGroupAttack != 0;
}
bool HasGroupFlee(KDUnit* u, void*) {
  const KDAnimal* theRecord = HerdRecordOf(u);
  return theRecord != nullptr && theRecord->mGroupFlee != 0;
}
bool HasParentalVengance(KDUnit* u, void*) {
  const KDAnimal* theRecord = HerdRecordOf(u);
  // A record that is not null proves that the unit exists, because HerdRecordOf returns null
  // without one; that is why u is used here without its own test. The base attack keeps harmless
  // animals from taking revenge.
  return theRecord != nullptr && theRecord->mParentalVengeance != 0 && u->mUnitClass != nullptr && u->mUnitClass->mBaseAttack > 0;
}
/// A young animal grows its pace towards 1.0, when it is grown.
bool IsBaby(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  // Looks at the pace factor alone and not at IsAnimal. IsAdult takes exactly 1.0 and above, and
  // both are false for a unit without a complex part.
  return c != nullptr && c->mPaceFactor < 1.0f;
}
bool IsAdult(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mPaceFactor >= 1.0f;
}
bool GoalIsNotAttack(KDUnit*, void* g) { return !GoalIs(g, kkdugtAttackUnit) && !GoalIs(g, kkdugtAttackGround); }
bool CanISeeEnemy(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  // The state bit is tested before the search, so a unit barred from targeting never starts an
  // acquisition.
  if (c == nullptr || c->TestStateBit(kFlagNoTargeting)) return false;
  return EnemyUnitSpotted(u, g);
}

}  // namespace

KDUnitConditionFunction KDFindCommonCondition(int32_t inConditionID) {
  // The numbers are the IDs by which conditions are asked for, so changing one breaks its link
  // with whoever asks. IDs listed here are answered first; the rest go on to the reach conditions,
  // which cannot override one of these.
  switch (inConditionID) {
    case 2029: return &AttackMoveEnabled;
    case 2035: return &EnemyWithinMinimumRange;
    case 2037: return &AmIUnderAttack;
    case 2039: return &IsAttackerInRetaliationRange;
    case 2040: return &AttackerIsReachable;
    case 2041: return &CanDamageAttacker;
    case 2043: return &AttackerIsNotBuilding;
    case 2044: return &Reloaded;
    case 2045: return &CanFlee;
    case 2047: return &CanITargetEnemies;
    case 2048: return &EnemyInsideInitialContactLOS;
    case 2049: return &ReturnsToInitialContactLocation;
    case 2051: return &CanIPursuePastInitialContactLOS;
    case 2052: return &HasValidInitialContactLocation;
    case 2057: return &UnitIdleOrAttackingDefenselessBuilding;
    case 2058: return &AmmoExhausted;
    case 5000: return &TakingLightDamage;
    case 5004: return &EnemyUnitSpotted;
    // Two IDs share one condition, so a change to GoalIsLocation affects both.
    case 5009: case 11001: return &GoalIsLocation;
    case 5010: return &GoalIsUnit;
    case 5013: return &OwnerIsHuman;
    case 5014: return &OwnerIsComputer;
    case 5015: return &EnemyUnitInLOS;
    case 5016: return &GoalIsPlayerInitiated;
    case 5017: return &GoalIsExplore;
    case 5018: return &AlwaysTrue;
    case 5020: return &GoalIsCalamity;
    case 5021: return &GoalIsNotPlayerInitiated;
    case 5022: return &UnitHasGoal;
    case 5023: return &GoalIsAttackLocation;
    case 5024: return &OneSecondElapsed;
    case 5025: return &TwoSecondsElapsed;
    case 5026: return &ThreeSecondsElapsed;
    case 18000: return &HealSearchTimeElapsed;
    case 5027: return &LocationOffMap;
    case 5028: return &LocationWayOffMap;
    case 5029: return &OneAndAHalfSecondsElapsed;
    case 5030: return &UnitIsBoobyTrap;
    case 5034: return &UnitIsArtillery;
    case 5035: return &UnitHasNoAdditionalGoalsInQueue;
    case 6000: return &DyingAnimationFinished;
    case 6002: return &UnitRottedAway;
    case 7001: return &GroupIsNearFinalDestination;
    case 7002: return &GroupHasNotDoneFinalFormationPath;
    case 8000: return &MovePreparationComplete;
    case 8012: return &CanIMove;
    case 8013: return &PackingCompleted;
    case 8015: return &ShouldStopAdvancing;
    case 9000: return &ObstacleDetected;
    case 9004: return &ArrivedAtMoveWaypoint;
    case 9005: return &NextWaypointRetrieved;
    case 9006: return &NoMoreWaypoints;
    case 9013: return &GoalIsPatrol;
    case 9017: return &OneWaypointRemaining;
    case 12014: return &GoalIsNotAttack;
    case 15001: return &EnemyUnitConverted;
    case 15008: return &HasEnoughManaForConversion;
    case 15009: return &AttackerIsLegalConversionTarget;
    case 19000: return &IsAnimal;
    case 19001: return &IsNotAnimal;
    case 19002: return &IsPartOfHerd;
    case 19003: return &IsAnimalLeader;
    case 19004: return &IsBaby;
    case 19005: return &IsAdult;
    case 19006: return &HasGroupAttack;
    case 19007: return &HasGroupFlee;
    case 19008: return &HasParentalVengance;
    case 20000: return &ShouldIRun;
    case 20001: return &ShouldIRetaliate;
    case 20002: return &CanISeeEnemy;
    default: return KDFindReachCondition(inConditionID);
  }
}

KDUnitConditionFunction KDUnitClass::GetConditionFunction(int32_t inConditionID) {
  // Reads no member of the class, so the answer depends on the ID alone.
  return KDFindCommonCondition(inConditionID);
}

void KDInstallUnitConditionTables() {
  KDInstallUnitGoalConditionTables();
  KDInstallUnitKindConditionTables();
  // Set after the two installers have run, so this lookup is the one that stands in mCommon
  // whatever they put there.
  gUnitConditionTables.mCommon = &KDFindCommonCondition;
}
