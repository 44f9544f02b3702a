// The behaviour-script conditions and actions that ask where a unit stands
// against its goal's target.
#include <memory>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitDelivery.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitReach.h"
#include "kadrel/units/KDUnitWorkPoints.h"

namespace {

// Connects behaviour-script ids to the reach tests. KDFindReachCondition hands out a predicate for
// a condition id, and the predicate takes the target from the goal it is given.
// KDDispatchReachAction carries out the two actions on the unit's current goal. Both work through
// the goal-type filters, so a goal of another type counts as having no target.
constexpr int32_t kActMoveInRangeOfTarget = 2039;
constexpr int32_t kActAddResourceToStorage = 4005;

// The pointer must be a KDUnitGoal or null, since the cast cannot check it. The type is compared
// before the target is asked for.
KDUnit* GoalTarget(void* inGoal, uint8_t inType) {
  const auto* theGoal = static_cast<const KDUnitGoal*>(inGoal);
  return theGoal != nullptr && theGoal->mGoalType == inType ? theGoal->GetTargetUnit() : nullptr;
}

KDUnit* GoalWorkTarget(void* inGoal, uint8_t inType) {
  const auto* theGoal = static_cast<const KDUnitGoal*>(inGoal);
  return theGoal != nullptr && theGoal->mGoalType == inType ? theGoal->GetWorkTarget() : nullptr;
}

bool UnitInWeaponRange(KDUnit* u, void* g) {
  KDUnit* theTarget = GoalTarget(g, kkdugtAttackUnit);
  return u != nullptr && u->mComplexUnit != nullptr && theTarget != nullptr &&
         KDIsTargetInReach(*u->mComplexUnit, *theTarget);
}
// Not the plain opposite of the test above: without an attack target both are false, so a script
// does not start moving towards nothing.
bool UnitNotInWeaponRange(KDUnit* u, void* g) {
  return GoalTarget(g, kkdugtAttackUnit) != nullptr && !UnitInWeaponRange(u, g);
}
bool ResourceInRange(KDUnit* u, void* g) {
  const KDUnit* theResource = GoalTarget(g, kkdugtGather);
  return u != nullptr && theResource != nullptr && KDIsUnitInGatherReach(*u, *theResource);
}
bool SiteInRange(KDUnit* u, void* g) {
  const KDUnit* theSite = GoalWorkTarget(g, kkdugtBuildRepair);
  return u != nullptr && theSite != nullptr && KDIsInWorkReach(*u, *theSite);
}
// Likewise false without a build or repair site.
bool SiteNotInRange(KDUnit* u, void* g) {
  return GoalWorkTarget(g, kkdugtBuildRepair) != nullptr && !SiteInRange(u, g);
}

}  // namespace

KDUnitConditionFunction KDFindReachCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 2013: return &UnitInWeaponRange;
    case 2021: return &UnitNotInWeaponRange;
    case 4009: return &ResourceInRange;
    case 4012: case 4014: return &SiteInRange;
    case 4013: case 4040: return &SiteNotInRange;
    default: return nullptr;
  }
}

// True means that the id belongs here, even when nothing could be done; false lets the caller look
// elsewhere.
bool KDDispatchReachAction(KDComplexUnit& ioUnit, int32_t inActionID) {
  KDUnitGoal* theGoal = ioUnit.mCurrentGoal;
  if (inActionID == kActMoveInRangeOfTarget) {
    KDUnit* theTarget = GoalTarget(theGoal, kkdugtAttackUnit);
    if (theTarget == nullptr) return true;
    GE3DPoint thePoint;
    KDChooseAttackPosition(ioUnit, *theTarget, thePoint);
    const GE3DPoint theOwn = ioUnit.GetPosition();
    // Height is left out of the comparison. When the chosen place is where the unit already
    // stands, no movement goal is pushed in front of the attack.
    if (thePoint.x != theOwn.x || thePoint.y != theOwn.y) {
      ioUnit.PushGoalFront(std::make_unique<KDUGLocation>(thePoint, 0, 0, 0, 0.0f, 0, 0, 0, 1, 0), true, 0);
    }
    return true;
  }
  if (inActionID == kActAddResourceToStorage) {
    KDUnit* theSite = GoalWorkTarget(theGoal, kkdugtGather);
    // A site exists only if GoalWorkTarget found a goal, so theGoal is not null here. A work
    // target equal to the gather target is the resource itself and not a drop site.
    if (theSite != nullptr && theSite != theGoal->GetTargetUnit() && theSite->mComplexUnit != nullptr &&
        ioUnit.mCarriedAmount > 0) {
      KDDeliverCarriedResource(ioUnit, *theSite->mComplexUnit);
    }
    return true;
  }
  return false;
}
