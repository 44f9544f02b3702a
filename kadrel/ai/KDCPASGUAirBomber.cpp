// The bomber's target choice and the aircraft's think.
#include "kadrel/ai/KDCPASGUAirBomber.h"

#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {
// Picks and keeps the bomber's target and runs the think that bombers and fighters share.
// PickOrKeepTarget takes the best record of the search and either stays with the held target or
// releases it, sets the new one and has the subgroup order the attack. KDCPAirControllerUpdate
// handles the idle and off-map states itself, sending units with nothing to do toward the
// subgroup's task, and leaves the other states to the base Update.
constexpr int32_t kBomberCirclingAction = 1008;
constexpr uint32_t kBomberKeepCapability = 26;

bool BomberIsAttackGoalOn(const KDUnitGoal* inGoal, const KDComplexUnit* inTarget) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtAttackUnit && inGoal->GetTargetUnit() == inTarget;
}
}  // namespace

bool KDCPASGUAirBomber::PickOrKeepTarget() {
  uint8_t theFlag = 0;
  U2DPoint thePoint{0, 0};
  KDCPASTargetUnit* const theBest = FindBestTarget(false, thePoint, theFlag);
  // A search without a result does not drop the held target: the answer is just whether there is
  // one.
  if (theBest == nullptr || mUnit == nullptr || mSubGroup == nullptr || !KDCPClassAttacks(mUnit)) return mTarget != nullptr;
  KDComplexUnit* const t = theBest->GetUnit();
  if (t == mTarget && BomberIsAttackGoalOn(mUnit->GetFrontGoal(0), t)) return true;
  if (mUnit->mUnitClass->HasCapability(mUnit, kBomberKeepCapability)) return mTarget != nullptr;
  // A living target close by is kept even when a better one shows up.
  const bool theKeep = mTarget != nullptr && mTarget->mHitPoints > 0 && mUnit->DistanceSquaredTo(*mTarget) <= kKeepDistanceSquared;
  // The limit is a squared distance of 100, so a target exactly 10 away is kept and one 11 away
  // (121) gives way.
  if (theKeep) return true;
  ReleaseTarget();
  SetTarget(t);
  mSubGroup->OrderUnitToAttack(this, t, thePoint, theFlag != 0);
  return mTarget != nullptr;
}

void KDCPASGUAirBomber::Update(uint32_t inNow) { KDCPAirControllerUpdate(*this, inNow, true); }

void KDCPAirControllerUpdate(KDCPAttackSubGroupUnit& ioController, uint32_t inNow, bool inStrikeTaskTarget) {
  KDComplexUnit* const theUnit = ioController.mUnit;
  KDCPAttackSubGroup* const theSub = ioController.mSubGroup;
  const bool theOffMap = theUnit != nullptr && theUnit->mTileX == kRTSOffMap;
  // Only callers that pass false, such as the fighter, enter the off-map state here. The state is
  // written directly, without SetState, and the off-map branch below already handles it in this
  // same call.
  if (!inStrikeTaskTarget && theOffMap && ioController.mState != KDCPAttackSubGroupUnit::kStateOffMap) {
    ioController.mState = KDCPAttackSubGroupUnit::kStateOffMap;
  }
  auto theIdle = [&] {
    return theUnit != nullptr && theUnit->GetFrontGoal(0) == nullptr && theUnit->GetActionID() != kBomberCirclingAction &&
           (theUnit->mFlightTime > 0 || theUnit->mContainer != nullptr);
  };
  if (ioController.mState == KDCPAttackSubGroupUnit::kStateIdle) {
    if (ioController.TestCondition(3, inNow)) {
      ioController.SetState(KDCPAttackSubGroupUnit::kStateDecide, inNow);
    } else if (theSub != nullptr && theIdle() && theSub->HasValidTask()) {
      const KDCPAGTask& theTask = theSub->GetTask();
      KDComplexUnit* const theObject = theTask.GetTargetUnit();
      const KDPlayer* const theOwner = theUnit->GetOwner();
      const KDPlayer* const theTheirs = theObject != nullptr ? theObject->GetOwner() : nullptr;
      // Without a hostile owner on the task's target, or with inStrikeTaskTarget false, the unit
      // flies to the task's location instead.
      if (inStrikeTaskTarget && theObject != nullptr && theTheirs != nullptr && theTheirs != theOwner &&
          theOwner != nullptr && theOwner->IsHostileToward(theTheirs)) {
        theSub->OrderUnitToAttack(&ioController, theObject, U2DPoint{0, 0}, false);
      } else {
        theSub->OrderUnitToLocation(&ioController, theTask.mLocation, true);
      }
    }
  } else if (ioController.mState == KDCPAttackSubGroupUnit::kStateOffMap) {
    if (theUnit != nullptr && (theUnit->mContainer != nullptr || !theOffMap)) {
      if (theSub != nullptr && theIdle() && theSub->HasValidTask()) {
        theSub->OrderUnitToLocation(&ioController, theSub->GetTask().mLocation, true);
      }
      ioController.SetState(KDCPAttackSubGroupUnit::kStateIdle, inNow);
    }
  } else {
    ioController.KDCPAttackSubGroupUnit::Update(inNow);
  }
  // Set last on every path, so this interval holds whichever branch ran.
  ioController.mNextThinkTime = inNow + KDCPAttackSubGroupUnit::kThinkInterval;
}
