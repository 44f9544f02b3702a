// Re-targeting of an attack that lost its target: another part of the same
// structure, else a unit near where the old target stood.
#include <cmath>

#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFindObjectScreens.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

// The action that KDAbandonAttackTarget switches the attacker to once the goal names its new
// target.
constexpr int32_t kActCheckRange = 2013;
constexpr int32_t kKindGate = 25;
/// Units within 5 tiles of the old target are candidates.
constexpr float kRetargetDistanceSquared = 25.0f;
// A half size of 5 gives an 11 by 11 tile square, just large enough to hold the circle of squared
// radius 25; a unit 5 tiles off on both axes is in the square but at squared distance 50.
constexpr int32_t kRetargetHalfSize = 5;

// Follows the previous links back to the head of an open chain. In a closed ring it stops one link
// before coming round to inPart: for A, B, C linked in a ring and started at B, it goes to A, then
// C, and returns C.
KDComplexUnit* FirstPartOf(KDComplexUnit* inPart) {
  KDComplexUnit* thePart = inPart;
  while (thePart->mTargetState.mPreviousChainPart != nullptr && thePart->mTargetState.mPreviousChainPart != inPart) {
    thePart = thePart->mTargetState.mPreviousChainPart;
  }
  return thePart;
}

}  // namespace

// Despite the name, inTarget is the new target: the goal is pointed at it, and the hold time,
// secondary target, paths and waypoints are dropped so that nothing of the old approach is carried
// on. The action is set before the dispatch, which hands the attacker to its class in the new
// state.
void KDAbandonAttackTarget(KDComplexUnit& inAttacker, KDUnitGoal& inGoal, KDUnit& inTarget) {
  if (inGoal.GetTargetUnit() != &inTarget) KDAttackGoalSetTarget(&inAttacker, &inGoal, &inTarget);
  inAttacker.mHoldUntilTime = 0;
  inAttacker.mSecondaryTarget = nullptr;
  inAttacker.ClearPendingPath();
  gPathManager.RemoveUnitPaths(&inAttacker, true);
  inAttacker.ClearWaypoints();
  inAttacker.SetAction(kActCheckRange);
  if (inAttacker.mUnitClass != nullptr) inAttacker.mUnitClass->DispatchAction(&inAttacker);
}

void KDRetargetAfterLostTarget(KDComplexUnit& inAttacker, KDUnit& inOldTarget) {
  KDUnitGoal* const theGoal = inAttacker.mCurrentGoal;
  if (theGoal == nullptr || theGoal->mGoalType != kkdugtAttackUnit) return;
  // The old target goes on the ignore list first, before the searches below that consult it.
  inAttacker.AddIgnoredTarget(&inOldTarget);
  KDComplexUnit* const theOld = inOldTarget.mComplexUnit;
  const bool theMultiPart = theOld != nullptr && (theOld->mTargetState.mNextChainPart != nullptr ||
                                                  theOld->mTargetState.mPreviousChainPart != nullptr);
  // Gates are left out here because their next links are read as doors further down.
  if (theMultiPart && theOld->mUnitClass != nullptr && theOld->mUnitClass->mKind != kKindGate) {
    KDComplexUnit* const theFirst = FirstPartOf(theOld);
    for (KDComplexUnit* thePart = theFirst; thePart != nullptr; thePart = thePart->mTargetState.mNextChainPart) {
      if (thePart != theOld && thePart->mHitPoints > 0 && thePart->mUnitClass != nullptr &&
          !thePart->mUnitClass->CanOpenFor(&inAttacker) && !inAttacker.IsIgnoredTarget(thePart)) {
        KDAbandonAttackTarget(inAttacker, *theGoal, *thePart);
        return;
      }
      // A ring has no null link, so the walk ends when the next part would be the one it began
      // with.
      if (thePart->mTargetState.mNextChainPart == theFirst) break;
    }
  }
  const KDComplexUnit* theReference = theOld;
  bool theSkipCategory = false;
  if (theOld != nullptr && theOld->mUnitClass != nullptr && theOld->mUnitClass->mKind == kKindGate) {
    // The nearer of the gate's two doors.
    const KDComplexUnit* theDoorA = theOld->mTargetState.mNextChainPart;
    const KDComplexUnit* theDoorB = theDoorA != nullptr ? theDoorA->mTargetState.mNextChainPart : nullptr;
    if (theDoorA != nullptr) theReference = theDoorA;
    // At equal distance door A is kept; with a single linked door there is nothing to compare.
    if (theDoorA != nullptr && theDoorB != nullptr &&
        inAttacker.DistanceSquaredTo(*theDoorB) < inAttacker.DistanceSquaredTo(*theDoorA)) {
      theReference = theDoorB;
    }
    theSkipCategory = true;
  }
  // Without a complex unit for the old target there is no place to search around, and the goal
  // stays as it is.
  if (theReference == nullptr) return;
  KDFOFindNewTargetNearOldTarget theScreen(*theReference, kRetargetDistanceSquared);
  KDFindNewTargetInSquare(theScreen, theGoal, inAttacker, U2DPoint{theReference->mTileX, theReference->mTileY},
                          kRetargetHalfSize, theSkipCategory, true);
}
