// The common behaviour-script conditions every kind falls back to: goal
// kinds, timers since the goal's last dispatch, waypoint progress and the
// movement triggers that move a unit along its path. Some conditions also
// act: they post the unit's next action to its owner as a state change,
// applied at the end of the tick's unit pass.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kadrel/ai/KDPathManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr int32_t kActGetNextMoveWaypoint = 9000;
constexpr int32_t kActRepathAroundObstacle = 9002;
constexpr uint32_t kFlagNoTargeting = 11;
constexpr int32_t kObstacleWait = 4000;  ///< collision-resolution count, ms of being held

KDComplexUnit* ComplexOf(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }
const KDUnitGoal* GoalOf(void* inGoal) { return static_cast<const KDUnitGoal*>(inGoal); }
bool GoalIs(void* inGoal, uint8_t inType) { return inGoal != nullptr && GoalOf(inGoal)->mGoalType == inType; }

bool IsAttackMoveGoal(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtLocation &&
         static_cast<const KDUGLocation*>(inGoal)->mForcedMove == 0;
}

/// The game time minus the goal's last dispatch is above inMs (unsigned).
bool ElapsedSinceDispatch(void* inGoal, uint32_t inMs) {
  return inGoal != nullptr && KDGetGameClock() - GoalOf(inGoal)->GetParameter() > inMs;
}

void PostAction(KDComplexUnit& ioUnit, int32_t inAction) {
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
  return c != nullptr && KDStoredFacing(*c) != -10000.0f;
}
bool AmmoExhausted(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mAmmunition == 0 && c->mUnitClass != nullptr && c->mUnitClass->mUsesAmmunition != 0;
}
bool TakingLightDamage(KDUnit* u, void*) { return u != nullptr && u->mHitPoints < u->GetMaxHitPoints(); }
bool EnemyUnitSpotted(KDUnit* u, void* g) {
  return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->AutoAcquireTarget(u, static_cast<KDUnitGoal*>(g));
}
bool GoalIsLocation(KDUnit*, void* g) { return GoalIs(g, kkdugtLocation); }
bool GoalIsUnit(KDUnit*, void* g) { return GoalIs(g, kkdugtAttackUnit); }
bool OwnerIsHuman(KDUnit* u, void*) { return u != nullptr && u->GetOwner() != nullptr && u->GetOwner()->IsHuman(); }
bool OwnerIsComputer(KDUnit* u, void*) {
  return u != nullptr && u->GetOwner() != nullptr && u->GetOwner()->IsComputerPlayer();
}
bool GoalIsPlayerInitiated(KDUnit*, void* g) { return g != nullptr && GoalOf(g)->mPlayerInitiated != 0; }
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
  return c != nullptr && c->mUnitClass != nullptr && c->mUnitClass->mHealSearchInterval != 0.0f && c->mHealCountdown <= 0;
}
bool LocationOffMap(KDUnit* u, void*) {
  if (u == nullptr || gWorld.mMap == nullptr) return true;
  const GE3DPoint p = u->GetPosition();
  return !gWorld.mMap->GetTerrainMesh().GetIsValidTile(KDRoundHalfUp(std::fabs(p.x)), KDRoundHalfUp(std::fabs(p.y)));
}
bool UnitIsBoobyTrap(KDUnit* u, void*) { return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->TestFlag(30); }
bool UnitIsArtillery(KDUnit* u, void*) { return u != nullptr && u->mUnitClass != nullptr && u->mUnitClass->TestFlag(34); }
bool UnitHasNoAdditionalGoalsInQueue(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mGoalQueues[0].GetCount() == 1;
}
/// The death animation has played out: its slot has reached its last frame.
/// A unit without a descriptor, or whose slot holds a single frame or never
/// steps (a frame time of 0), has nothing to wait for.
bool DyingAnimationFinished(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  const RTSUnitDescriptor* theDescriptor = c->GetDescriptor();
  if (theDescriptor == nullptr || c->mAnimation < 0 ||
      c->mAnimation >= static_cast<int32_t>(RTSUnitDescriptor::kSlotCount)) {
    return true;
  }
  // A slot still queued behind a blend has not begun.
  if (c->mAnimationState != c->mAnimation) return false;
  const RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[c->mAnimation];
  if (theTiming.mFrameTime == 0) return true;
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
  return (theTarget.x - p.x) * (theTarget.x - p.x) + (theTarget.y - p.y) * (theTarget.y - p.y) < 16.0f;
}
bool MovePreparationComplete(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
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
  if (c->mVelocity > 0.0f && g != nullptr) {
    if (c->mUnitID % 3 == 0) theWait -= 10;
    if (c->mUnitID % 3 == 2) theWait += 10;
  }
  if (static_cast<float>(theWait) >= c->mCollisionResolutionCount) return false;
  c->mCollisionResolutionCount = 0.0f;
  return true;
}
bool ShouldStopAdvancing(KDUnit* u, void* g) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr) return false;
  if (c->mArrivedAtWaypoint != 0) {
    PostAction(*c, kActGetNextMoveWaypoint);
    c->mCollisionState = 0;
    return true;
  }
  if (ObstacleDetected(u, g)) {
    PostAction(*c, kActRepathAroundObstacle);
    return true;
  }
  return false;
}
bool ArrivedAtMoveWaypoint(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || c->mArrivedAtWaypoint == 0) return false;
  c->mCollisionState = 0;
  return true;
}
bool NextWaypointRetrieved(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && !c->mWaypoints.empty();
}
bool NoMoreWaypoints(KDUnit* u, void*) {
  KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || !c->mWaypoints.empty()) return false;
  c->mCollisionState = 0;
  return true;
}
bool GoalIsPatrol(KDUnit*, void* g) {
  return GoalIs(g, kkdugtLocation) && static_cast<const KDUGLocation*>(GoalOf(g))->mPatrol != 0;
}
bool OneWaypointRemaining(KDUnit* u, void*) {
  const KDComplexUnit* c = ComplexOf(u);
  return c != nullptr && c->mWaypoints.size() == 1 && !gPathManager.IsInAutoPathQueue(c);
}
bool GoalIsNotAttack(KDUnit*, void* g) { return !GoalIs(g, kkdugtAttackUnit) && !GoalIs(g, kkdugtAttackGround); }
bool CanISeeEnemy(KDUnit* u, void* g) {
  const KDComplexUnit* c = ComplexOf(u);
  if (c == nullptr || c->TestStateBit(kFlagNoTargeting)) return false;
  return EnemyUnitSpotted(u, g);
}

}  // namespace

KDUnitConditionFunction KDFindCommonCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 2029: return &AttackMoveEnabled;
    case 2037: return &AmIUnderAttack;
    case 2052: return &HasValidInitialContactLocation;
    case 2058: return &AmmoExhausted;
    case 5000: return &TakingLightDamage;
    case 5004: return &EnemyUnitSpotted;
    case 5009: case 11001: return &GoalIsLocation;
    case 5010: return &GoalIsUnit;
    case 5013: return &OwnerIsHuman;
    case 5014: return &OwnerIsComputer;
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
    case 5030: return &UnitIsBoobyTrap;
    case 5034: return &UnitIsArtillery;
    case 5035: return &UnitHasNoAdditionalGoalsInQueue;
    case 6000: return &DyingAnimationFinished;
    case 6002: return &UnitRottedAway;
    case 7001: return &GroupIsNearFinalDestination;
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
    case 20002: return &CanISeeEnemy;
    default: return KDFindReachCondition(inConditionID);
  }
}

KDUnitConditionFunction KDUnitClass::GetConditionFunction(int32_t inConditionID) {
  return KDFindCommonCondition(inConditionID);
}

void KDInstallUnitConditionTables() {
  KDInstallUnitGoalConditionTables();
  KDInstallUnitKindConditionTables();
  gUnitConditionTables.mCommon = &KDFindCommonCondition;
}
