// The airplane in combat: checking range and facing its target on the way,
// the secondary target once the first is lost, and the conditions that end a
// flight leg, check a moved pad and keep a bomber's run. Simulation thread,
// world lock.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPMAirplane.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitReach.h"
#include "rts/map/RTSTile.h"

namespace {

enum : int32_t {
  kContinueToFly = 1007,
  kCircle = 1008,
  kSearchForSecondaryTarget = 1017,
  kRequestLanding = 1021,
  kFaceEnemyUnit = 2012,
  kCheckRange = 2013,
  kInitialAttackState = 2016,
  kShouldIFollowEnemyUnit = 2024,
  kRunFromAttacker = 2019,
  kCalamityPreCast = 2030,
  kCanFlee = 2045,
  kCalamityTargetStillValid = 15007,
  kDropBomb = 2035,
  kLoadBomb = 2036,
  kBombingRunComplete = 2037,
};
constexpr int32_t kFlyStraight = 5;
constexpr int32_t kBombKind = 11;
/// The pause before a bomber's next run, ms.
constexpr int32_t kBombingRunReload = 5000;
constexpr int32_t kStateChangeAction = 1;
constexpr int32_t kCarrierKind = 2;
constexpr float kNoMarker = -10000.0f;
/// How close, squared, a landing goal stays to the pad's touch-down point
/// before the pad counts as moved.
constexpr float kPadMovedSquared = 0.35f;
/// A target moving slower than this keeps the route laid to where it was.
constexpr float kStillSpeed = 0.0001f;

KDComplexUnit* Plane(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

bool IsAirborne(const KDComplexUnit& inUnit) {
  const float theGround = inUnit.mTile != nullptr ? inUnit.mTile->GetElevation() : 0.0f;
  return inUnit.GetPosition().z != theGround;
}

/// The unit's own attack order, or null.
KDUGAttackUnit* AttackGoal(const KDComplexUnit& inUnit) {
  KDUnitGoal* theGoal = inUnit.mCurrentGoal;
  return theGoal != nullptr && theGoal->mGoalType == kkdugtAttackUnit ? dynamic_cast<KDUGAttackUnit*>(theGoal) : nullptr;
}

/// A move order that is not forced: the plane may take on what it meets.
bool IsMoveThatMayEngage(const KDUnitGoal* inGoal) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtLocation &&
         static_cast<const KDUGLocation*>(inGoal)->mForcedMove == 0;
}

/// A target the aircraft may still go for: alive, on the map and one it can
/// hurt.
bool CanStillEngage(KDComplexUnit& inUnit, KDUnit& inTarget) {
  if (inTarget.mHitPoints <= 0 || inTarget.mTileX == kRTSOffMap) return false;
  const KDComplexUnit* theBody = inTarget.mComplexUnit;
  if (theBody != nullptr && theBody->mContainer != nullptr) return false;
  const KDPlayer* theOwner = inUnit.GetOwner();
  const bool theHostile = inTarget.mPlayer != inUnit.mPlayer && theOwner != nullptr && theOwner->IsHostileToward(inTarget.mPlayer);
  return (theHostile || inUnit.mTargetState.mAttacksEveryone != 0) && inUnit.CanDamageUnit(&inTarget);
}

/// Posts the action that ends the flight leg; it is taken once every unit
/// has had its step this tick.
bool PostAction(KDComplexUnit& ioUnit, int32_t inAction) {
  KDPlayer* theOwner = ioUnit.GetOwner();
  if (theOwner == nullptr) return false;
  theOwner->AddUnitStateChange(KDPUnitStateChange(kStateChangeAction, &ioUnit, inAction));
  return true;
}

// ---- Conditions.

bool ShouldStopFlying(KDUnit* inUnit, void*) {
  KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr || u->mUnitClass == nullptr) return false;
  // A power it was sent to cast, while the cast is still possible.
  if (KDUnitGoal* theGoal = u->mCurrentGoal; theGoal != nullptr && theGoal->mGoalType == kkdugtCastCalamity) {
    const KDUnitConditionFunction theStillValid = theGoal->GetConditionTest(kCalamityTargetStillValid);
    if (theStillValid != nullptr && theStillValid(inUnit, theGoal)) return PostAction(*u, kCalamityPreCast);
  }
  // Attacked with no order of its own, by something it should not face.
  if (u->mCurrentGoal == nullptr && u->GetCurrentAttacker() != nullptr) {
    const KDUnitConditionFunction theCanFlee = u->mUnitClass->KDUnitClass::GetConditionFunction(kCanFlee);
    if (theCanFlee != nullptr && theCanFlee(inUnit, u->mPrimaryGoal)) return PostAction(*u, kRunFromAttacker);
  }
  // On a move that may engage (not a forced one) an enemy in sight becomes
  // the plane's target, the move waiting behind it; with none the leg runs
  // on, so a plane that meets nobody still reaches its point and circles.
  if (IsMoveThatMayEngage(u->mCurrentGoal) && u->mUnitClass->AutoAcquireTarget(inUnit, u->mCurrentGoal)) {
    return PostAction(*u, kCheckRange);
  }
  if (KDUGAttackUnit* theAttack = AttackGoal(*u)) {
    KDUnit* t = theAttack->GetTargetUnit();
    // The target left the tile the route was laid to: lay it again.
    if (t != nullptr && CanStillEngage(*u, *t) &&
        (t->mTileX != theAttack->mLastTileX || t->mTileY != theAttack->mLastTileY)) {
      return PostAction(*u, kCheckRange);
    }
    if (t == nullptr || !CanStillEngage(*u, *t)) return PostAction(*u, kSearchForSecondaryTarget);
    // In range and ahead: turn the pass into an attack.
    if (KDAttackGoalReachTest(*u, *t) && u->mUnitClass->IsFacingUnit(u, t, true)) return PostAction(*u, kFaceEnemyUnit);
    if (u->mWaypoints.empty()) return PostAction(*u, kCheckRange);
  }
  if (IsAirborne(*u) && u->mFlightTime == 0) return PostAction(*u, kRequestLanding);
  if (u->mArrivedAtWaypoint != 0) {
    u->mCollisionState = 0;
    return PostAction(*u, kContinueToFly);
  }
  return false;
}

bool AirtrafficControllerMoved(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  const KDComplexUnit* theAirfield = u != nullptr ? u->mLandingAirfield : nullptr;
  if (theAirfield == nullptr || KDGetAirplaneKind(theAirfield) != kCarrierKind) return false;
  const KDUnitGoal* theGoal = u->mCurrentGoal;
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtLocation) return false;
  GE3DPoint thePoint, theTouchDown, theEnd;
  theGoal->GetTargetPoint(thePoint);
  KDPMAirplane::GetDeckPoints(theAirfield, theTouchDown, theEnd);
  const float dx = thePoint.x - theTouchDown.x, dy = thePoint.y - theTouchDown.y, dz = thePoint.z - theTouchDown.z;
  return dx * dx + dy * dy + dz * dz > kPadMovedSquared;
}

/// The weapon of the unit's class drops bombs.
bool DropsBombs(const KDComplexUnit& inUnit) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  const KDUnitClass* theWeapon = theClass != nullptr ? theClass->mProjectileClass.Get() : nullptr;
  return theWeapon != nullptr && theWeapon->mKind == kBombKind;
}

/// A bomber is in range once a run has begun or while it stands over its
/// target; other aircraft answer as every unit does.
bool UnitInWeaponRange(KDUnit* inUnit, void* inGoal) {
  KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr || u->mUnitClass == nullptr) return false;
  if (!DropsBombs(*u)) {
    const KDUnitConditionFunction theCommon = u->mUnitClass->KDUnitClass::GetConditionFunction(kCheckRange);
    return theCommon != nullptr && theCommon(inUnit, inGoal);
  }
  if (u->mAmmunition < u->mUnitClass->mAmmunition) return true;
  KDUGAttackUnit* theAttack = AttackGoal(*u);
  KDUnit* t = theAttack != nullptr ? theAttack->GetTargetUnit() : nullptr;
  return t != nullptr && KDIsBomberOverTarget(*u, *t);
}

/// The run has dropped its bombs. A class that names no count drops one a
/// run; a count passed (a run loaded from a larger class) ends the run too,
/// never an endless one.
bool BombingLoadComplete(KDUnit* inUnit, void*) {
  const KDComplexUnit* u = Plane(inUnit);
  if (u == nullptr || u->mUnitClass == nullptr) return false;
  return u->mBombsDropped >= std::max(u->mUnitClass->mBombsPerRun, 1);
}

}  // namespace

// ---- Actions.

void KDUCAirplane::SearchForSecondaryTarget(KDComplexUnit* inUnit) {
  inUnit->mPhysicsAction = kkdpaStoppedByCollision;
  KDUGAttackUnit* theGoal = AttackGoal(*inUnit);
  if (theGoal == nullptr) return;
  KDUnit* const theOld = theGoal->GetTargetUnit();
  if (theOld != nullptr) {
    theOld->Reference();
    KDRetargetAfterLostTarget(*inUnit, *theOld);
  }
  KDUnit* const theNew = AttackGoal(*inUnit) == theGoal ? theGoal->GetTargetUnit() : nullptr;
  const bool theFound = theNew != nullptr && theNew != theOld && theNew->mHitPoints > 0;
  // A fallen target lies where it fell until it rots: nothing to look for
  // there, so only a living one out of reach is flown to.
  const bool theWhereItWas = !theFound && theOld != nullptr && theOld->mTileX != kRTSOffMap && theOld->mHitPoints > 0;
  if (theWhereItWas) {
    inUnit->PushGoalFront(std::make_unique<KDUGLocation>(static_cast<float>(theOld->mTileX),
                                                         static_cast<float>(theOld->mTileY), mCruiseAltitude, 0, 0, 0,
                                                         0.0f, 0, 0, 0, 0, 0),
                          true, 0);
  }
  if (theOld != nullptr) theOld->Dereference();
  if (theFound) return;
  if (theWhereItWas) {
    inUnit->SetAction(kkdaidPrepareToMove);
    DispatchAction(inUnit);
    return;
  }
  // Advancing destroys the goal: nothing of it is touched afterwards.
  inUnit->AdvanceGoal(0);
  if (inUnit->mActionID == kSearchForSecondaryTarget) {
    inUnit->SetAction(kCircle);
    DispatchAction(inUnit);
  }
}

bool KDUCAirplane::DispatchAttackAction(KDComplexUnit* inUnit) {
  KDComplexUnit& u = *inUnit;
  switch (u.mActionID) {
    case kSearchForSecondaryTarget: SearchForSecondaryTarget(&u); return true;
    case kCheckRange:
    case kShouldIFollowEnemyUnit: {
      // The position the pass started from, while one is being kept.
      if (u.mReferencePoint2D.x != kNoMarker) u.mStoredPoint = u.GetPosition();
      u.mReferencePoint2D = GE2DPoint{0.0f, 0.0f};
      return true;
    }
    case kInitialAttackState:
      u.mCruiseAltitude = std::max(u.mCruiseAltitude, mCruiseAltitude);
      KDUnitClass::DispatchAction(&u);
      return true;
    case kDropBomb: DropBomb(&u); return true;
    case kLoadBomb: return true;
    case kBombingRunComplete: BombingRunComplete(&u); return true;
    default: return false;
  }
}

void KDUCAirplane::DropBomb(KDComplexUnit* inUnit) {
  KDComplexUnit& u = *inUnit;
  u.mPhysicsOrder = kFlyStraight;
  // The bombs of the run go to the point the target stood at when it began.
  KDUnitGoal* theGoal = u.mCurrentGoal;
  if (theGoal != nullptr && theGoal->mGoalType != kkdugtAttackGround) {
    KDUnit* theAimed = nullptr;
    const GE3DPoint theAim = KDGetAttackAimPoint(u, theAimed, nullptr, false);
    u.PushGoalFront(std::make_unique<KDUGAttackGround>(theAim, 0), true, 0);
  }
  u.mBombsDropped += 1;
  KDUnitClass::DispatchAction(&u);
}

void KDUCAirplane::BombingRunComplete(KDComplexUnit* inUnit) {
  KDComplexUnit& u = *inUnit;
  u.mBombsDropped = 0;
  u.mCombatState.mReloadCountdown = kBombingRunReload;
  // The run's own ground order ends; the attack order behind it goes on.
  const KDGoalQueueContainer* theQueue = !u.mGoalQueues.empty() ? &u.mGoalQueues[0] : nullptr;
  if (theQueue != nullptr && theQueue->GetCount() == 2 && theQueue->GetAt(1)->mGoalType == kkdugtAttackUnit) {
    u.AdvanceGoal(0);
  }
}

bool KDUCAirplane::RouteToAttackTarget(KDComplexUnit* inUnit, KDUnitGoal& inGoal, GE3DPoint& outPoint) {
  auto* theAttack = dynamic_cast<KDUGAttackUnit*>(&inGoal);
  KDUnit* t = theAttack != nullptr ? theAttack->GetTargetUnit() : nullptr;
  if (t == nullptr) return false;
  const KDComplexUnit* theBody = t->mComplexUnit;
  const bool theMoving = theBody != nullptr && theBody->mCurrentSpeed > kStillSpeed;
  const bool theMoved = t->mTileX != theAttack->mLastTileX || t->mTileY != theAttack->mLastTileY;
  if ((theMoving || theMoved) && !KDAttackGoalReachTest(*inUnit, *t)) {
    GE3DPoint theApproach;
    theAttack->ReportTargetToGroup(inUnit, theApproach);
  }
  // A pass is flown over the target: the ground approach point, at range to
  // one side, would have the aircraft fly past it without ever facing it.
  outPoint = theBody != nullptr ? t->GetPosition()
                                : GE3DPoint{static_cast<float>(t->mTileX) + 0.5f, static_cast<float>(t->mTileY) + 0.5f, 0.0f};
  return true;
}

KDUnitConditionFunction KDFindAirplaneAttackCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 1007: return AirtrafficControllerMoved;
    case 2013: return UnitInWeaponRange;
    case 2068: return BombingLoadComplete;
    case 8016: return ShouldStopFlying;
    default: return nullptr;
  }
}
