// The unit class's action dispatcher and the per-unit operations the
// actions call: a unit's set-up, stopping, fleeing, the periodic enemy
// search and dying. Runs on the simulation thread under the world lock;
// every draw comes from the synchronized generator.
#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/database/KDCivilizationTables.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitCollection.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitUtilities.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSMap.h"
#include "rts/map/RTSTile.h"
#include "rts/physics/RTSPhysics.h"

namespace {

// Actions with their own case in the dispatcher.
enum : int32_t {
  kActConvertEnemyUnit = 2004,
  kActCheckRange = 2013,
  kActRunFromAttacker = 2019,
  kActRetaliate = 2020,
  kActWaitForReload = 2021,
  kActAnimalRetaliation = 2022,
  kActAnimalParentalVengeance = 2023,
  kActReturnToInitialContact = 2026,
  kActPostCalamityFlee = 2029,
  kActPayForConversion = 2032,
  kActCheckRangeWhileMoving = 2038,
  kActDeathDueToDetection = 3000,
  kActReacquireGoal = 5001,
  kActWaitForPackingCompletion = 8024,
  kActFleeDanger = 8019,
  kActGetNextAutoWaypoint = 8021,
  kActMoveToValidMapLocation = 8022,
  kActGetNextMoveWaypoint = 9000,
  kActRepathAroundObstacle = 9002,
  kActTurnToUnitFacing = 9006,
  kActMoveToAttackGoal = 9007,
  kActAdvance = 10003,
  kActStop = 10006,
  kActFindSafeLocation = 11001,
  kActWaitForPassengers = 12010,
  kActWaitForTransport = 12011,
  kActLookForHealee = 16000,
  kActHealUnit = 16001,
};

/// The actions whose only effect is the current goal's own step.
bool IsGoalStepAction(int32_t inAction) {
  switch (inAction) {
    case 2001: case 2002: case 2012: case 2016: case 2017: case 2027: case 2028: case 2030: case 2031:
    case 2033: case 2034: case 2035: case 4030: case 4031: case 4032: case 5002: case 7002: case 8023:
    case 11002: case 12000: case 12001: case 12002: case 12003: case 12004: case 12005: case 12006:
    case 12007: case 12008: case 12010: case 12011: case 12012: case 16002:
      return true;
    default:
      return false;
  }
}

// Marks the stored point as empty. It lies far outside any yaw an arctangent gives, and it is
// compared exactly, so the code that clears and the code that tests must both use this constant.
constexpr float kNoStoredFacing = -10000.0f;
// While this bit is set on a unit, AutoAcquireTarget tries neither its powers nor the enemy
// search, but still sets the next search time.
constexpr uint32_t kFlagNoTargeting = 11;
constexpr uint32_t kFlagAttackBlocked = 20;
// DispatchIdle sets this bit when a goal is left after the queue moved on; AutoAcquireTarget sets
// it when its search gave no attack order and clears it when one was given.
constexpr uint32_t kFlagGoalPending = 22;
constexpr int32_t kPhysicsMove = 0;
constexpr int32_t kPhysicsIdle = 3;
constexpr int32_t kPhysicsStop = 4;
constexpr int32_t kPhysicsTurn = 5;
constexpr int32_t kPhysicsDead = 6;
constexpr int32_t kPhysicsDying = 2;
constexpr uint32_t kFlagNoDeathAnimation = 26;
constexpr uint32_t kFlagNoRotAnimation = 52;
constexpr int32_t kRottingEvent = 121;
constexpr int32_t kNoAmmunitionClass = 797;
constexpr int32_t kMaxEnergyRow = 46;
constexpr int32_t kKindLandCitizen = 6;
constexpr int32_t kKindNavalCitizen = 22;
constexpr uint32_t kFlagAlwaysConverts = 27;
constexpr int32_t kConversionShieldZone = 4;

void StepGoal(KDComplexUnit& ioUnit) {
  if (ioUnit.mCurrentGoal != nullptr) ioUnit.mCurrentGoal->Update(&ioUnit);
}

// Sets the action and runs its effects before returning, so callers inside DispatchAction re-enter
// it: the inner action completes first, then the outer call goes on to its own closing step. The
// dispatcher is that of the unit's own class. A unit without a class gets the action but no
// effects.
void SetAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// The yaw the unit's forward axis (its local +y) points to.
float CurrentYaw(const KDComplexUnit& inUnit) {
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
  // A turn by yaw takes the axis (0, 1) to (-sin yaw, cos yaw), hence the minus sign on x.
  return UMArcTan2(-theAxis.x, theAxis.y);
}

/// Remembers where the unit first met the enemy and how it faced then.
void StoreFacing(KDComplexUnit& ioUnit) {
  // Only the first range check after an Idle stores anything. Later checks would overwrite the
  // meeting point with wherever the chase has led, so they leave until DispatchIdle empties the
  // facing again.
  if (KDStoredFacing(ioUnit) != kNoStoredFacing) return;
  const GE3DPoint thePosition = ioUnit.GetPosition();
  // The third coordinate carries the yaw, not a height; readers of mStoredPoint must not use it as
  // a position in space.
  ioUnit.mStoredPoint = GE3DPoint{thePosition.x, thePosition.y, CurrentYaw(ioUnit)};
}

/// Between shots a unit on the ground stands in its ready pose, unless it is
/// already standing, firing from a launch point, or held by flag 9.
void TakeReloadPose(const KDUnitClass& inClass, KDComplexUnit& ioUnit) {
  constexpr int32_t kReadySlot = 7;
  constexpr int32_t kLaunchSlot = 8;
  constexpr uint32_t kFlagNoReloadPose = 9;
  if ((inClass.mMovementDomain & kkdmdAir) != 0 || ioUnit.TestStateBit(kFlagNoReloadPose)) return;
  // Both the playing animation and the animation state are tested, and a match in either one is
  // enough to leave the unit as it is. Slot 8 counts only for a class with a launch point; without
  // one the unit does go to the ready pose.
  for (const int32_t theSlot : {ioUnit.mAnimation, ioUnit.mAnimationState}) {
    if (theSlot == 0 || theSlot == 14 || theSlot == 15) return;
    if (theSlot == kLaunchSlot && inClass.mHasLaunchPoint != 0) return;
  }
  ioUnit.mPhysicsAction = kPhysicsIdle;
  ioUnit.PlayAnimation(kReadySlot, -1, 0, false);
}

/// Back to where the unit first met the enemy, facing as it faced then.
void ReturnToInitialContact(KDComplexUnit& ioUnit) {
  const KDUnitGoal* theCurrent = ioUnit.mCurrentGoal;
  // A move or explore order stays in the queue beneath the walk back, so the unit can take it up
  // again afterwards; any other current goal is not kept.
  const bool theSuspend =
      theCurrent != nullptr && (theCurrent->mGoalType == kkdugtLocation || theCurrent->mGoalType == kkdugtExplore);
  // The stored z is a facing, so the destination gets height 0 and the facing is handed to the
  // goal separately.
  const GE3DPoint thePoint{ioUnit.mStoredPoint.x, ioUnit.mStoredPoint.y, 0.0f};
  ioUnit.PushGoalFront(std::make_unique<KDUGLocation>(thePoint, 0, 0, 1, KDStoredFacing(ioUnit), 0, 0, 0, 0, 0), theSuspend, 0);
  // Zero is never later than the clock, so the next AutoAcquireTarget passes its time test at once
  // instead of waiting out the old interval.
  ioUnit.mNextTargetSearchTime = 0;
}

/// After a cast: a computer player's caster led as one of its attack
/// subgroup's casters steps away from where it cast; any other unit of a
/// computer player rests. Another player's unit is left for its script.
void FinishPostCalamityFlee(KDComplexUnit& ioUnit) {
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  const KDComputerPlayer* const theBrain = theOwner != nullptr ? theOwner->mComputerPlayer : nullptr;
  // Leaves the action untouched. From here on every missing link (no combat manager, commander,
  // subgroup or controller, or a controller of another type) ends in Idle instead.
  if (theBrain == nullptr) return;
  const KDCPAttackCommander* const theCommander =
      theBrain->mCombatManager != nullptr ? theBrain->mCombatManager->mAttackCommander.get() : nullptr;
  const KDCPAttackSubGroup* const theSubGroup =
      theCommander != nullptr ? theCommander->FindSubGroupOfUnit(&ioUnit) : nullptr;
  auto* const theCaster =
      theSubGroup != nullptr ? dynamic_cast<KDCPASGUProphet*>(theSubGroup->FindController(&ioUnit)) : nullptr;
  if (theCaster != nullptr) {
    theCaster->StepAwayFromCastTarget();
    return;
  }
  SetAndDispatch(ioUnit, kkdaidIdle);
}

// Idle is also how a unit moves to its next order: it clears the walk, drops the finished goal and
// then looks at what the queue holds. Steps after AdvanceGoal therefore see the new current goal,
// not the one that led here.
void DispatchIdle(KDUnitClass& inClass, KDComplexUnit& ioUnit) {
  ioUnit.mPhysicsAction = kPhysicsIdle;
  ioUnit.SetStateBit(kFlagAttackBlocked, false);
  ioUnit.ClearWaypoints();
  // A citizen inside a container with two or more goals in its first queue keeps the current one.
  // With one goal, or outside, the queue advances as for other units.
  const bool theCitizenInside = (inClass.mKind == kKindLandCitizen || inClass.mKind == kKindNavalCitizen) &&
                                ioUnit.mContainer != nullptr && ioUnit.mGoalQueues[0].GetCount() >= 2;
  if (!theCitizenInside) ioUnit.AdvanceGoal(0);
  // Empties the stored facing so that the next range check records a fresh meeting point.
  ioUnit.mStoredPoint.z = kNoStoredFacing;
  // Must follow the advance: only a unit with no goal left gives up its paths, while one with a
  // further order keeps them.
  if (ioUnit.mCurrentGoal == nullptr) gPathManager.RemoveUnitPaths(&ioUnit, true);
  // The speed boost ends with the order, except for classes whose animal value is exactly 1000.
  if (inClass.mAnimalValue != 1000) ioUnit.mSpeedBoost = 0;
  if (ioUnit.mCurrentGoal != nullptr) ioUnit.SetStateBit(kFlagGoalPending, true);
}

// Picks what comes before a move: a packed unit first waits, a unit with a goal still within its
// limit has its move planned, and anything else ends in Idle or in a transport wait.
void DispatchPrepareToMove(KDUnitClass& inClass, KDComplexUnit& ioUnit) {
  if (ioUnit.mIsPacked != 0) {
    SetAndDispatch(ioUnit, kActWaitForPackingCompletion);
    return;
  }
  KDUnitGoal* theGoal = ioUnit.mCurrentGoal;
  int32_t theNext = kkdaidIdle;
  if (theGoal != nullptr) {
    // The goal's count may reach its limit and still be planned: with a limit of 3, a value of 3
    // plans and 4 gives up.
    if (theGoal->mAuxValue <= theGoal->GetAuxLimit()) {
      inClass.PlanMove(&ioUnit);
      return;
    }
    if (theGoal->mGoalType == kkdugtLoadTransport) {
      // Past the limit a transport goal waits instead of idling. When the goal's target is the
      // unit itself, the unit is the transport and waits for its passengers; otherwise it is a
      // passenger waiting for the transport.
      theNext = theGoal->GetTargetUnit() == &ioUnit ? kActWaitForPassengers : kActWaitForTransport;
    }
  }
  SetAndDispatch(ioUnit, theNext);
}

/// The facing turn's and the advance's animation choice.
void PlayMoveAnimation(KDComplexUnit& ioUnit, bool inAdvance) {
  constexpr int32_t kWalkSlot = 13;
  constexpr int32_t kSwimSlot = 2;
  // Under water only the turn starts the swim animation; the advance leaves running whatever is
  // playing.
  if (ioUnit.mIsBelowWaterSurface != 0) {
    if (!inAdvance) ioUnit.PlayAnimation(kSwimSlot, -1, 0, false);
    return;
  }
  // Classes with flag 32 and projectiles keep their current animation while advancing, but still
  // change it when they turn.
  if (inAdvance && ioUnit.mUnitClass != nullptr && (ioUnit.mUnitClass->TestFlag(32) || ioUnit.mUnitClass->mIsProjectile)) {
    return;
  }
  ioUnit.PlayAnimation(kWalkSlot, -1, 0, false);
}

}  // namespace

float KDStoredFacing(const KDComplexUnit& inUnit) { return inUnit.mStoredPoint.z; }

// The class's maximum, capped by a world table row: 150 under a cap of 100 gives 100. A missing
// unit or upgrade, or a result below 1, gives 0.
int32_t KDGetUnitMaxEnergy(const KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mClassUpgrade == nullptr) return 0;
  const int32_t theMax = std::min(inUnit->mClassUpgrade->mMaxEnergy, KDWorldTable::GetIntValue(kMaxEnergyRow));
  return theMax < 1 ? 0 : theMax;
}

// Each call uses up one draw of the shared sequence, so a call must depend only on simulation
// state. One made on a single machine alone would shift all later draws there and break the
// lockstep.
int32_t KDSynchronizedRandomInt(int32_t inLow, int32_t inHigh) {
  float theDraw = 0.0f;
  KDDrawSynchronizedRandom(theDraw);
  return RTSPhysics::RandomIntFromDraw(theDraw, inLow, inHigh);
}

// Runs the effects of the unit's present action. Goal steps are tried first, then the cases, then
// the reach actions, and after any of them the goal is stamped with the clock. Cases may push,
// drop or replace goals and may dispatch another action, so the goal and action seen at the top
// need not be those at the end.
void KDUnitClass::DispatchAction(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  KDComplexUnit& u = *theUnit;
  // Without an action object the id is not trusted to be current and 0 is used instead.
  const int32_t theAction = u.mAction != nullptr ? u.mActionID : 0;
  if (IsGoalStepAction(theAction)) {
    StepGoal(u);
  } else {
    switch (theAction) {
      case kActConvertEnemyUnit:
        // The conversion itself comes with the combat actions; the unit
        // stands and stops walking.
        u.mPhysicsAction = 1;
        u.mNextTargetSearchTime = 0;
        u.ClearWaypoints();
        break;
      case kActCheckRange: StoreFacing(u); break;
      case kActRunFromAttacker: ChoosePositionAwayFromAttacker(&u, u.mLastAttacker); break;
      case kActRetaliate: RetaliateAgainstAttacker(&u, u.mLastAttacker); break;
      case kActWaitForReload: TakeReloadPose(*this, u); break;
      case kActAnimalRetaliation:
        if (u.mHerd != nullptr) u.mHerd->OnAnimalAttacked(&u);
        break;
      case kActAnimalParentalVengeance:
        if (u.mHerd != nullptr) u.mHerd->OnAnimalAttackedByUnit(&u, true);
        break;
      case kActReturnToInitialContact: ReturnToInitialContact(u); break;
      case kActPostCalamityFlee: FinishPostCalamityFlee(u); break;
      case kActPayForConversion:
        // Takes at most one full charge and does not go below zero: with a maximum of 100, energy
        // 130 leaves 30 and energy 60 leaves 0. CanConvert asks for a full charge beforehand.
        u.mSpecialEnergy -= std::min(KDGetUnitMaxEnergy(&u), u.mSpecialEnergy);
        break;
      case kActCheckRangeWhileMoving:
        // Puts the next range check 350 clock units ahead.
        u.mNextRangeCheckTime = static_cast<int32_t>(KDGetGameClock() + 350);
        break;
      case kActDeathDueToDetection:
        // A unit already at zero hit points or below is not killed a second time.
        if (u.mHitPoints >= 1) u.Kill(true, false, false, false, nullptr);
        break;
      case kkdaidIdle: DispatchIdle(*this, u); break;
      case kActReacquireGoal:
        if (u.mCurrentGoal != nullptr && u.mCurrentGoal->mGoalType == kkdugtLoadTransport) StepGoal(u);
        break;
      case kkdaidDying: StartDying(&u); break;
      case kkdaidResourcesDepleting: u.mPhysicsAction = kPhysicsIdle; break;
      case kkdaidKill: u.Kill(true, false, false, false, nullptr); break;
      case kkdaidPrepareToMove: DispatchPrepareToMove(*this, u); break;
      case kActFleeDanger: ChoosePositionAwayFromThreat(&u, u.mLastAttacker); break;
      case kActGetNextAutoWaypoint: u.AdvanceGoal(0); break;
      case kActMoveToValidMapLocation: MoveToValidMapLocation(&u); break;
      case kActGetNextMoveWaypoint: StepToNextWaypoint(&u); break;
      case kActRepathAroundObstacle: RepathAroundObstacle(&u); break;
      case kActTurnToUnitFacing:
        u.mPhysicsAction = kPhysicsTurn;
        PlayMoveAnimation(u, false);
        break;
      case kActMoveToAttackGoal:
        // Drops goals until an attack on a unit, or a move into range that is not an automatic
        // waypoint, comes to the front, or until none is left. The goal type is tested before each
        // cast, and the loop relies on AdvanceGoal to change the current goal.
        while (u.mCurrentGoal != nullptr && u.mCurrentGoal->mGoalType != kkdugtAttackUnit &&
               !(u.mCurrentGoal->mGoalType == kkdugtLocation &&
                 static_cast<const KDUGLocation*>(u.mCurrentGoal)->mAutoWaypoint == 0 &&
                 static_cast<const KDUGLocation*>(u.mCurrentGoal)->mMovingIntoRange != 0)) {
          u.AdvanceGoal(0);
        }
        break;
      case kActAdvance:
        u.mPhysicsAction = kPhysicsMove;
        u.mCollisionFlag = 1;
        PlayMoveAnimation(u, true);
        break;
      case kActStop: u.mPhysicsAction = kPhysicsStop; break;
      case kActFindSafeLocation: FindSafeLocation(&u); break;
      case kActLookForHealee: LookForHealee(&u); break;
      case kActHealUnit: StartGoalAnimation(&u); break;
      // The three end states share the dead physics. A rotting unit gets its class's rotting time;
      // rotting resources get zero, play the death animation where the class has one, and drop
      // their current goal.
      case kkdaidResourcesRotting:
      case kkdaidUnitRotting:
      case kkdaidDead:
        u.mPhysicsAction = kPhysicsDead;
        if (theAction == kkdaidUnitRotting) u.mRottingTime = mRottingDuration;
        if (theAction == kkdaidResourcesRotting) {
          if (!TestFlag(kFlagNoDeathAnimation) && !TestFlag(kFlagNoRotAnimation)) {
            u.PlayAnimation(KDPickUnitModelVariant(u), -1, 0, true);
          }
          StartUnitEffects(kRottingEvent, 0, &u, nullptr, false);
          u.mRottingTime = 0;
          u.AdvanceGoal(0);
        }
        // The rest of a chain rots with its head; a chain closed on itself
        // stops at the first part already rotting.
        if (theAction != kkdaidDead) {
          KDComplexUnit* const theNext = u.mTargetState.mNextChainPart;
          if (theNext != nullptr && theNext->mActionID != theAction && theNext->mUnitClass != nullptr) {
            // Goes through the next part's own class, so its rotting time and animation come from
            // that class and not from this one. The recursion carries the action down the chain
            // part by part.
            SetAndDispatch(*theNext, theAction);
          }
        }
        // The dead leave their owner's lists, and the world, at the next
        // settling; the last reference then returns them to the pool.
        if (theAction == kkdaidDead && u.GetOwner() != nullptr) {
          KDPlayer* const theOwner = u.GetOwner();
          for (KDComplexUnit* theChain = &u; theChain != nullptr; theChain = theChain->mTargetState.mNextChainPart) {
            // The lookup confirms that the owner still lists this very object under the id; a part
            // already gone, or an id that now gives another unit, is skipped.
            if (theOwner->FindUnitByID(theChain->mUnitID) == theChain) theOwner->ScheduleUnitRemoval(theChain, false);
            // Tested after the part was scheduled, so in a ring of A, B and C starting at A, C is
            // still removed before the walk stops.
            if (theChain->mTargetState.mNextChainPart == &u) break;
          }
        }
        break;
      default:
        // Reach and delivery actions; no entry: nothing happens and the
        // goal is not stamped.
        if (!KDDispatchReachAction(u, theAction)) return;
        break;
    }
  }
  // Reads the current goal anew, because the case may have changed it. Nothing is stamped while
  // the world is being cleared.
  if (u.mCurrentGoal != nullptr && !gWorld.mClearing) u.mCurrentGoal->SetParameter(KDGetGameClock());
}

// Brings a new unit to its starting state. A plain unit gets only its hit points; the rest needs a
// complex unit. The values are filled in before the first Idle is dispatched, and that Idle also
// empties the stored facing, without which the first range check could not record a meeting point.
void KDUnitClass::InitUnit(KDUnit* inUnit) {
  if (inUnit == nullptr) return;
  ResetHitPoints(inUnit);
  KDComplexUnit* theUnit = inUnit->mComplexUnit;
  if (theUnit == nullptr) return;
  theUnit->mHealCountdown = static_cast<int32_t>(mHealSearchInterval);
  theUnit->SetCurrentSpeed(0.0f);
  const int32_t theMaxEnergy = theUnit->mClassUpgrade != nullptr ? theUnit->mClassUpgrade->mMaxEnergy : 0;
  // Rounds down: a maximum of 75 with a fraction of 0.5 starts at 37. The share is taken of the
  // upgrade's own maximum, without the world table's cap.
  theUnit->mSpecialEnergy = static_cast<int32_t>(std::floor(static_cast<float>(theMaxEnergy) * mInitialEnergyFraction));
  theUnit->mAmmunition = mClassID == kNoAmmunitionClass ? 0 : mAmmunition;
  theUnit->mBehavior = mUnitBehavior;
  // Units take their behaviour step every tick unless a force holds them.
  theUnit->UpdateGoalDriven();
  theUnit->SetAction(kkdaidIdle);
  DispatchAction(theUnit);
  // Buildings and air units take no draw here, so the number of draws depends on the class alone,
  // which is the same on every machine.
  if (!IsBuilding() && (mMovementDomain & kkdmdAir) == 0) {
    // Units made together start their idle counting at different times.
    theUnit->mNextIdleCheckTime = KDGetGameClock() + static_cast<uint32_t>(KDSynchronizedRandomInt(0, 500));
  }
}

void KDUnitClass::ResetHitPoints(KDUnit* inUnit) {
  if (inUnit != nullptr) inUnit->SetHitPoints(inUnit->GetMaxHitPoints(), true);
}

namespace {

/// A tower that carries its passengers where they can fight: kind 30 with
/// the flag that shows them standing on it.
bool IsLookoutTower(const KDUnitClass* inClass) {
  constexpr int32_t kTowerTransportKind = 30;
  return inClass != nullptr && inClass->mKind == kTowerTransportKind && inClass->TestFlag(KDComplexUnit::kFlagShowsPassengers);
}

/// The enemy search of an idle or moving unit around its own tile: the best
/// target becomes an attack order in front of the unit's queue (the current
/// order is kept under an explore or attack move).
bool TakeTargetFromSearch(KDComplexUnit& ioUnit, KDUnitGoal* inGoal, const KDComplexUnit* inTower) {
  const KDUnitClass* theClass = ioUnit.mUnitClass;
  // Priests may search without any attack damage; every other unit needs more than zero.
  if (theClass == nullptr || (!(ioUnit.GetAttackDamage() > 0.0f) && theClass->mIsPriest == 0)) return false;
  // A passenger on a tower looks out from the tower's tile.
  KDUnit* const theEnemy = inTower == nullptr ? KDSearchForTarget(ioUnit)
                                              : KDFindTargetInArea(ioUnit, inTower->mTileX, inTower->mTileY, 1.0f);
  if (theEnemy == nullptr) return false;
  const bool theDefenceless = theEnemy->mUnitClass != nullptr && theEnemy->mUnitClass->IsBuilding() &&
                              !(theEnemy->GetAttackDamage() > 0.0f);
  // An attack the unit chose itself is not given up for a building that cannot hit back. An attack
  // ordered by the player does not stop here.
  if (inGoal != nullptr && inGoal->mGoalType == kkdugtAttackUnit && inGoal->mPlayerInitiated == 0 && theDefenceless) {
    return false;
  }
  // Explore and a move that is not forced stay beneath the new attack and resume later; a forced
  // move or an earlier attack is not kept.
  const bool theKeep = inGoal != nullptr && (inGoal->mGoalType == kkdugtExplore ||
                                             (inGoal->mGoalType == kkdugtLocation &&
                                              static_cast<const KDUGLocation*>(inGoal)->mForcedMove == 0));
  ioUnit.PushGoalFront(std::make_unique<KDUGAttackUnit>(&ioUnit, theEnemy, 0), theKeep, 0);
  // Flag 20 marks a chaser's attack on a unit that does not chase; Idle
  // clears it.
  if (theClass->mRecordByte962 != 0 && theEnemy->mUnitClass != nullptr && theEnemy->mUnitClass->mRecordByte962 == 0) {
    ioUnit.SetStateBit(kFlagAttackBlocked, true);
  }
  return true;
}

}  // namespace

void KDUnitClass::StopUnit(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  // Classes with flag 26 ignore the stop and keep their action and goals.
  if (theUnit == nullptr || TestFlag(26)) return;
  SetAndDispatch(*theUnit, kkdaidIdle);
}

namespace {

constexpr int32_t kRemainsKind = 0;
constexpr int32_t kSpawnCreatedEvent = 6;
constexpr uint32_t kSetTurnedRemains = 121;
constexpr uint32_t kFlagStillInWater = 54;

/// What a dying unit leaves behind: remains of kind 0 stand where it fell,
/// on the ground, as it stood; any other class is made on its tile.
void LeaveDeathSpawn(KDComplexUnit& ioUnit) {
  KDUnitClass* const theSpawn = ioUnit.mUnitClass != nullptr ? ioUnit.mUnitClass->mDeathSpawnClass.Get() : nullptr;
  KDPlayer* const theOwner = ioUnit.GetOwner();
  if (theSpawn == nullptr || theOwner == nullptr || ioUnit.mTile == nullptr || ioUnit.IsHidden() || gWorld.mMap == nullptr) return;
  KDUnit* theMade = nullptr;
  if (theSpawn->mKind == kRemainsKind) {
    UMMatrix theTransformation = ioUnit.mModelTransformation;
    const RTSTile* theTile = gWorld.mMap->GetTile(ioUnit.mTileX, ioUnit.mTileY);
    // Only the height in the translation row is replaced; facing and tilt stay. A flyer at height
    // 5 over ground at 1.2 leaves its remains at 1.2, and without a tile the old height stands.
    theTransformation(3, 2) = theTile != nullptr ? theTile->GetElevation() : theTransformation(3, 2);
    theMade = theSpawn->CreateUnitWithTransformation(theOwner, theTransformation);
    // Remains that are a building are marked complete at once, so they do not stand as an
    // unfinished site.
    if (theMade != nullptr && theMade->mComplexUnit != nullptr && theSpawn->IsBuilding()) theMade->mComplexUnit->mIsComplete = 1;
  } else {
    theMade = theSpawn->CreateUnitAtTile(theOwner, ioUnit.mTileX, ioUnit.mTileY, 0.0f);
    KDComplexUnit* const theTurned = theMade != nullptr ? theMade->mComplexUnit : nullptr;
    // Only this set turns at random, so other spawns use no draw. A draw of 2 adds two quarter
    // turns, about 3.14, to the yaw of the fallen unit.
    if (theTurned != nullptr && theSpawn->IsInUnitSet(kSetTurnedRemains)) {
      constexpr float kQuarterTurn = 1.5707964f;
      const float theYaw =
          ioUnit.mOrientation.mYaw + kQuarterTurn * static_cast<float>(KDSynchronizedRandomInt(0, 3));
      theTurned->SetOrientation(KDOrientation{theYaw, 0.0f, 0.0f}, true);
      // The creation effects are restarted after the turn, so they begin with the unit already
      // facing its final way.
      theSpawn->StopUnitEffects(kSpawnCreatedEvent, theTurned);
      theSpawn->StartUnitEffects(kSpawnCreatedEvent, 0, theTurned, nullptr, true);
    }
  }
  // The owner and the world hold the new unit; creation's own reference goes.
  if (theMade != nullptr) theMade->Dereference();
}

}  // namespace

void KDUnitClass::StartDying(KDUnit* inUnit) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  // Comes first, before the physics, speed and goals are changed below.
  LeaveDeathSpawn(*theUnit);
  theUnit->mPhysicsAction = kPhysicsDying;
  // A land unit with flag 54 that dies on a water tile loses its spin and speed; elsewhere it
  // keeps the motion it had.
  if ((mMovementDomain & kkdmdLand) != 0 && TestFlag(kFlagStillInWater) && gWorld.mMap != nullptr) {
    const RTSTile* theTile = gWorld.mMap->GetTile(theUnit->mTileX, theUnit->mTileY);
    if (theTile != nullptr && theTile->GetTerrainType() == kRTSTerrainWater) {
      theUnit->mAngularVelocity = KDOrientation{};
      theUnit->SetCurrentSpeed(0.0f);
    }
  }
  // The Dying state ends when this animation has played out.
  if (!TestFlag(kFlagNoDeathAnimation)) theUnit->PlayAnimation(KDPickUnitModelVariant(*theUnit), -1, 0, true);
  theUnit->ClearWaypoints();
  // A unit that bursts as it dies fires its own weapon at its feet: the
  // area effect deals the blast; then it rots at once.
  if (mZoneValue > 0 && theUnit->mClassUpgrade != nullptr && theUnit->mClassUpgrade->mAreaEffect > 0.0f) {
    // The ground attack must be at the front before the weapon fires, as it names the unit's own
    // position as the target. The rotting action comes last and replaces the dying physics set
    // above.
    theUnit->PushGoalFront(std::make_unique<KDUGAttackGround>(theUnit->GetPosition(), uint8_t{0}), false, 0);
    FireWeapon(theUnit, 0);
    SetAndDispatch(*theUnit, kkdaidUnitRotting);
  }
}

bool KDUnitClass::FindSafeLocation(KDUnit*) {
  // The safe-place search of the computer players is not part of the game
  // yet: no place is found.
  return false;
}

// Waypoints are cleared even when the target is missing or out of reach; only the animation needs
// a target within reach.
void KDUnitClass::StartGoalAnimation(KDUnit* inUnit) {
  constexpr int32_t kGoalWorkSlot = 3;
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return;
  theUnit->ClearWaypoints();
  const KDUnit* theTarget = theUnit->mCurrentGoal != nullptr ? theUnit->mCurrentGoal->GetTargetUnit() : nullptr;
  if (theTarget != nullptr && theUnit->CanReachUnit(theTarget)) theUnit->PlayAnimation(kGoalWorkSlot, -1, 0, false);
}

// Returns 1 and the unit found, or 0 with outTarget null. A radius of zero or less means the
// healer's line of sight.
uint8_t KDUnitClass::FindHealTarget(KDUnit* inUnit, float inRadius, KDComplexUnit*& outTarget) {
  outTarget = nullptr;
  KDComplexUnit* theHealer = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theHealer == nullptr) return 0;
  const float theRadius = inRadius > 0.0f ? inRadius : theHealer->GetLineOfSight();
  std::vector<KDUnit*> theUnits;
  KDCollectUnitsInCircle(theHealer->GetPosition2D(), theRadius, theUnits);
  // Walks the collected units from the back and takes the first that passes both tests, not the
  // nearest or the most hurt. Changing the direction changes which unit is picked.
  for (auto theIt = theUnits.rbegin(); theIt != theUnits.rend(); ++theIt) {
    KDComplexUnit* theCandidate = (*theIt)->mComplexUnit;
    if (theCandidate == nullptr || !KDCanHealUnit(theHealer, theCandidate)) continue;
    if (!theHealer->CanReachUnit(theCandidate)) continue;
    outTarget = theCandidate;
    return 1;
  }
  return 0;
}

void KDUnitClass::LookForHealee(KDUnit* inUnit) {
  KDComplexUnit* theHealer = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theHealer == nullptr) return;
  KDComplexUnit* theTarget = nullptr;
  if (FindHealTarget(theHealer, theHealer->GetLineOfSight(), theTarget) != 0) {
    const KDUnitGoal* theCurrent = theHealer->mCurrentGoal;
    const bool theSuspend = theCurrent != nullptr && (theCurrent->mGoalType == kkdugtLocation || theCurrent->mGoalType == kkdugtExplore);
    theHealer->PushGoalFront(std::make_unique<KDUGHealUnit>(theTarget, uint8_t{0}), theSuspend, 0);
    // The rate is written on the patient, so a later healer choosing the same unit replaces it. A
    // healer without an upgrade gives 0.
    theTarget->mHealRate = theHealer->mClassUpgrade != nullptr ? theHealer->mClassUpgrade->mHealingPoints : 0;
  }
  // The countdown restarts whether or not someone was found, which keeps a lone healer from
  // searching on every step.
  theHealer->mHealCountdown = static_cast<int32_t>(mHealSearchInterval);
}

bool KDUnitClass::AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  const auto* theMove = inGoal != nullptr && inGoal->mGoalType == kkdugtLocation ? static_cast<const KDUGLocation*>(inGoal)
                                                                                  : nullptr;
  const bool theAttackMove = theMove != nullptr && theMove->mForcedMove == 0;
  const uint32_t theNow = KDGetGameClock();
  // An attack move searches at every call; all other units wait until their search time has come.
  if (!theAttackMove && theNow < theUnit->mNextTargetSearchTime) return false;
  bool theFound = false;
  if (!theUnit->TestStateBit(kFlagNoTargeting)) {
    const KDComplexUnit* theContainer = theUnit->mContainer;
    // The unit's auto-cast powers have the first turn at the tile it looks
    // out from; a power that gives an order ends the search.
    if (theContainer == nullptr) {
      if (!theUnit->TryAutoCastHandlers(theUnit->mTileX, theUnit->mTileY)) {
        theFound = TakeTargetFromSearch(*theUnit, inGoal, nullptr);
      }
    } else if (IsLookoutTower(theContainer->mUnitClass)) {
      if (!theUnit->TryAutoCastHandlers(theContainer->mTileX, theContainer->mTileY)) {
        theFound = TakeTargetFromSearch(*theUnit, inGoal, theContainer);
      }
    }
  }
  // Set even when nothing was found: at clock 1000 with an interval of 500, the next ordinary
  // search is due at 1500.
  theUnit->mNextTargetSearchTime = theNow + static_cast<uint32_t>(mTargetSearchInterval);
  theUnit->SetStateBit(kFlagGoalPending, !theFound);
  return theFound;
}

// Tests run from ownership to upgrades, target, energy and last the zone. outZoneProtected, when
// given, becomes 1 only if the zone alone refused, so a caller can tell that from the other
// refusals.
bool KDUnitClass::CanConvert(const KDUnit* inUnit, const KDUnit* inTarget, uint8_t* outZoneProtected) {
  if (outZoneProtected != nullptr) *outZoneProtected = 0;
  const KDComplexUnit* theConverter = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theConverter == nullptr || inTarget == nullptr || inTarget->mUnitClass == nullptr) return false;
  const KDPlayer* theOwner = theConverter->GetOwner();
  const KDPlayer* theTargetOwner = inTarget->GetOwner();
  if (theOwner == nullptr || theTargetOwner == nullptr || theTargetOwner == theOwner || !theOwner->IsHostileToward(theTargetOwner)) {
    return false;
  }
  const KDUnitClassUpgrade* theUpgrade = theConverter->mClassUpgrade;
  if (theUpgrade == nullptr || !(theUpgrade->mConversionRate > 0.0f)) return false;
  KDUnitClass* const theTargetClass = inTarget->mUnitClass;
  if (!theTargetClass->CanBeConverted(inTarget)) return false;
  const KDUnitClassUpgrade* theTargetUpgrade = inTarget->mClassUpgrade;
  // A resistance of 1.0 or more makes the target immune; 0.99 still passes.
  if (theTargetUpgrade != nullptr && !(theTargetUpgrade->mConversionResistance < 1.0f)) return false;
  if (inTarget->mHitPoints <= 0) return false;
  // An attack type with zero effect on the target's family cannot convert it either.
  if (!theTargetClass->IsAttackable(inTarget) || KDFamilyTable::GetEffectiveness(theTargetClass->mFamily, mAttackType) == 0.0f) {
    return false;
  }
  // A target counts as a priest if it is marked as one or if its class can convert by itself.
  const bool thePriest = theTargetClass->mConversionRate != 0.0f || theTargetClass->mIsPriest != 0;
  if (thePriest && theUpgrade->mConvertPriests == 0) return false;
  // Needs the full charge that the payment action later takes.
  if (theConverter->mSpecialEnergy < KDGetUnitMaxEnergy(theConverter)) return false;
  if (theTargetClass->IsBuilding() && theUpgrade->mConvertBuildings == 0) return false;
  // The flag on either class skips only the zone shield; every test above must still have passed.
  if (TestFlag(kFlagAlwaysConverts) || theTargetClass->TestFlag(kFlagAlwaysConverts)) return true;
  KDComplexUnit* const theTarget = inTarget->mComplexUnit;
  const bool theShielded = theTarget != nullptr && theTarget->IsAffectedByZone(kConversionShieldZone, false);
  if (outZoneProtected != nullptr) *outZoneProtected = theShielded ? 1 : 0;
  return !theShielded;
}

bool KDUnitClass::ChoosePositionAwayFromThreat(KDUnit* inUnit, const KDUnit* inThreat) {
  KDComplexUnit* theUnit = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  if (theUnit == nullptr) return false;
  // The last attacker may be null; with nobody to flee from, the unit just goes idle.
  if (inThreat == nullptr) {
    SetAndDispatch(*theUnit, kkdaidIdle);
    return false;
  }
  const KDPlayer* theOwner = theUnit->GetOwner();
  // Units without an owner or owned by player 0 flee only a short random step; the others go one
  // and a half times their sight.
  const bool theNature = theOwner == nullptr || theOwner->GetNumber() == 0;
  int32_t theDistance = 0;
  if (theNature) {
    theDistance = KDSynchronizedRandomInt(1, 2);
  } else {
    // Rounds to the nearest whole tile: a sight of 7 gives 10.5 and so 11 tiles.
    theDistance = static_cast<int32_t>(std::floor(theUnit->GetLineOfSight() * 1.5f + 0.5f));
  }
  // Away from the threat: the opposite compass code.
  int32_t theDirection = (KDGetDirectionBetweenUnits(*theUnit, *inThreat) + 4) % 8;
  const U2DPoint theTile{theUnit->mTileX, theUnit->mTileY};
  // Starts straight away from the threat and goes round by one code at a time, so from 2 it tries
  // 3, 4 and so on to 1. The first tile the unit can stand on wins, even one toward the threat.
  for (int32_t i = 0; i < 8; ++i, theDirection = (theDirection + 1) % 8) {
    const U2DPoint theCandidate = KDOffsetTilePointByDirection(theTile, theDirection, theDistance);
    if (!KDCanUnitStandOnTile(theCandidate, theUnit)) continue;
    const GE2DPoint thePosition = theUnit->GetPosition2D();
    // Moves the exact position by whole tiles, so the place within the tile is kept: from 10.3 on
    // tile 10 to tile 14 gives 14.3.
    const float theX = thePosition.x + static_cast<float>(theCandidate.mX - theTile.mX);
    const float theY = thePosition.y + static_cast<float>(theCandidate.mY - theTile.mY);
    const bool theKeep = theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mGoalType == kkdugtExplore;
    theUnit->PushGoalFront(std::make_unique<KDUGLocation>(theX, theY, 0.0f, 0, 1, 0, 0.0f, 1, 0, 0, 0, 0), theKeep, 0);
    // Starts the flight at once, planning the move for the goal just pushed.
    SetAndDispatch(*theUnit, kkdaidPrepareToMove);
    return true;
  }
  // None of the eight directions had a tile to stand on.
  SetAndDispatch(*theUnit, kkdaidIdle);
  return false;
}
