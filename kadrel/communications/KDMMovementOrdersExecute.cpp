// The orders that explore, follow, join a patrol, return aircraft to base,
// halt, stop, change formation and switch the shift mode.
#include <cmath>
#include <optional>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDOrderFrame.h"
#include "kadrel/database/KDGameplayTables.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDSavedGroup.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Carries out movement orders on the sender's own selected units. Each Execute finds the sender
// through mSource and does nothing when there is none. Exploring only fills an order frame and
// leaves the grouping to KDRunOrderFrame, while the patrol, return, halt and stop orders loop over
// KDOwnSelectedUnits and change the units directly. Following links units to a leader and then
// gathers the followers into a new active group. A formation change ends by running a KDMPathTo
// built on the spot, and the shift mode orders just set a flag on the player.
constexpr int32_t kAirplaneClassKind = 3;
constexpr int32_t kTakeoffAction = 1000;
constexpr int32_t kActionLanding = 1002;
constexpr int32_t kActionLanded = 1003;
constexpr uint32_t kFormationFacingBit = 17;
constexpr int32_t kMobileBuildingClassKind = 31;
constexpr int32_t kFollowBehavior = 2;  ///< the unit behaviour table's follow entry

// The action is set first because DispatchAction receives only the unit and so can learn the new
// action only from it. A unit without a class still gets the action, but nothing is dispatched.
void SetActionAndDispatch(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

// A packed unit counts as movable even while its speed is zero.
bool CanMove(const KDComplexUnit& inUnit) { return inUnit.GetMoveSpeed() != 0.0f || inUnit.mIsPacked != 0; }

bool IsAirplane(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mKind == kAirplaneClassKind;
}

/// Actions during which a stopped airplane keeps what it does: taking off,
/// landing and the flight manoeuvres.
bool KeepsFlightAction(int32_t inAction) {
  // The two ranges leave gaps: 1001 and 1006 return false, although both lie between 1000 and
  // 1022.
  return inAction == kTakeoffAction || (inAction >= 1002 && inAction <= 1005) || (inAction >= 1007 && inAction <= 1022);
}

// Turning by an angle a carries the +Y axis to (-sin a, cos a), so negating x before the
// arctangent gives a back. An unturned unit has heading 0.
float HeadingOf(const KDComplexUnit& inUnit) {
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
  return UMArcTan2(-theAxis.x, theAxis.y);
}

bool HoldsFacing(const KDComplexUnit& inUnit) { return inUnit.TestStateBit(kFormationFacingBit); }
}  // namespace

void KDMExplore::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  KDOrderFrame theFrame;
  theFrame.mSorter = 1;
  theFrame.mMode = kkdugtExplore;
  theFrame.mOrderCode = kkdgoaFindUnexploredArea;
  // KDMPathTo passes mKeepMobileBuildings in this same place, so true leaves mobile buildings in
  // after the first call; RemoveNonExplorers then has the last word on who stays.
  theFrame.mFilter = [](KDActiveGroup& ioGroup) {
    ioGroup.RemoveInvalidMembers(true);
    ioGroup.RemoveNonExplorers();
  };
  // Each call builds a new goal and hands over its ownership, so no two groups share one.
  theFrame.mMakeGoal = [](KDActiveGroup&) { return std::unique_ptr<KDUnitGoal>(std::make_unique<KDUGExplore>(uint8_t{1})); };
  KDRunOrderFrame(*theSender, theFrame);
}

// The route is collected once, from a town or from a unit's goal queue, and the same tiles are
// then given to every selected unit that may join.
void KDMJoinPatrolRoute::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  std::vector<U2DPoint> theRoute;
  // Rounds to the nearest tile, halves upward: 12.5 becomes 13. The floor matters below zero,
  // where -0.7 becomes -1 while a plain cast of -0.2 would give 0.
  const auto AddTile = [&theRoute](float inX, float inY) {
    theRoute.push_back({static_cast<int32_t>(std::floor(inX + 0.5f)), static_cast<int32_t>(std::floor(inY + 0.5f))});
  };
  if (mTownRoute) {
    // Only the sender's own towns: a peer names no other player's route.
    const KDTown* theTown = theSender->FindTownByID(static_cast<int32_t>(mRouteOwnerID));
    if (theTown == nullptr) return;
    for (const U2DPoint& thePoint : theTown->mPatrolGoals) {
      AddTile(static_cast<float>(thePoint.mX), static_cast<float>(thePoint.mY));
    }
  } else {
    // In this branch mRouteOwnerID names a unit, not a town, and the target points in its goal
    // queue 0 become the route in queue order.
    auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mRouteOwnerID));
    KDComplexUnit* theOwner = theFound != nullptr ? theFound->mComplexUnit : nullptr;
    const KDGoalQueueContainer* theGoals = theOwner != nullptr ? theOwner->GetGoalList(0) : nullptr;
    if (theGoals == nullptr) return;
    for (size_t i = 0; i < theGoals->GetCount(); ++i) {
      GE3DPoint thePoint{};
      theGoals->GetAt(i)->GetTargetPoint(thePoint);
      AddTile(thePoint.x, thePoint.y);
    }
  }
  // A town without patrol goals or a unit with an empty queue ends here, so the selected units
  // keep their present orders.
  if (theRoute.empty()) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kMobileBuildingClassKind) continue;
    theUnit->JoinPatrolRoute(theRoute, 0);
  }
}

// Works in two passes: first the selected units are linked to the leader, then the sender's units
// among the leader's followers are put into one group that moves behind it. The leader must be
// alive, and it is skipped if it is itself selected.
void KDMFollowUnit::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mLeaderID));
  KDComplexUnit* theLeader = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  if (theLeader == nullptr || theLeader->mHitPoints <= 0) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (theUnit == theLeader || theUnit->mHitPoints <= 0 || !CanMove(*theUnit)) continue;
    if (theUnit->mUnitClass == nullptr || theUnit->mUnitClass->IsBuilding()) continue;
    // A unit the leader follows, however far up, would close a circle.
    bool theInChain = false;
    // If leader L follows M and M follows the selected unit U, the walk visits M, then U, and U is
    // skipped, since U following L would give U, L, M, U. The break ends the walk when the chain
    // comes back to the leader.
    for (const KDComplexUnit* theLink = theLeader->mFollowedUnit; theLink != nullptr && !theInChain;
         theLink = theLink->mFollowedUnit) {
      theInChain = theLink == theUnit;
      if (theLink == theLeader) break;
    }
    if (theInChain) continue;
    // When the table has no follow entry the unit keeps its old behaviour but is still linked to
    // the leader.
    if (KDUnitBehavior* theFollowing = KDUnitBehavior::Get(kFollowBehavior)) theUnit->mBehavior = theFollowing;
    theUnit->SetFollowedUnit(theLeader);
  }
  // The followers may include units from earlier orders, so a group can be formed even when no
  // selected unit passed the checks above.
  if (theLeader->mFollowers.empty()) return;
  auto* theGroup = new KDActiveGroup(theSender);
  theSender->AddNewGroup(theGroup);
  // The creating reference is given up once the player has the group; the calls below rely on the
  // player's hold on it.
  theGroup->Dereference();
  // The loop runs over a copy, so a change to mFollowers while members are added cannot upset it.
  // Followers that belong to other players are left out.
  for (KDComplexUnit* theFollower : std::vector<KDComplexUnit*>(theLeader->mFollowers)) {
    if (theFollower->mPlayer == theSender) theGroup->AddMember(theFollower);
  }
  theGroup->MoveBehindLeader(theLeader);
  theGroup->Activate();
  KDPostRefreshGameStatus();
}

void KDMReturnToBase::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  auto* theFound = static_cast<KDUnit*>(gWorld.FindUnit(mAirfieldID));
  KDComplexUnit* theAirfield = theFound != nullptr ? theFound->mComplexUnit : nullptr;
  theAirfield = KDMainUnitOf(theAirfield);
  if (theAirfield == nullptr) return;
  KDComplexUnit* theLast = nullptr;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    const int32_t theAction = theUnit->GetActionID();
    if (!IsAirplane(*theUnit) || theAction == kActionLanding || theAction == kActionLanded) continue;
    // An airplane whose flight time has already run out keeps the airfield it has.
    if (theUnit->mFlightTime <= 0) continue;
    theUnit->mLandingAirfield = theAirfield;
    // Without flight time left the airplane turns home.
    if (!mKeepFlying) theUnit->mFlightTime = 0;
    theLast = theUnit;
  }
  // One acknowledgement covers the whole order, given for the last airplane changed; if none was
  // changed there is none.
  if (theLast != nullptr) theSender->AcknowledgeOrder(theLast);
}

void KDMHaltSelectedGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    // The idle action comes after the goal step, so it replaces any action that step may have set.
    // Unlike the stop order, this one tests neither hit points nor mobility and treats airplanes
    // like other units.
    theUnit->AdvanceGoal(0);
    SetActionAndDispatch(*theUnit, kkdgoaIdle);
  }
}

void KDMStopActiveGroup::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  for (KDComplexUnit* theUnit : KDOwnSelectedUnits(*theSender)) {
    if (theUnit->mHitPoints <= 0 || !CanMove(*theUnit)) continue;
    if (!IsAirplane(*theUnit)) {
      theUnit->CancelAllOrders();
      continue;
    }
    theUnit->ClearPendingTargets();
    theUnit->ClearGoals(0);
    theUnit->AdvanceGoal(0);
    if (!KeepsFlightAction(theUnit->GetActionID())) {
      // The airplane's own tile becomes its target, at its present height. Read by position as in
      // KDMPathTo, the goal's flags mean a forced move without facing or patrol.
      const GE3DPoint theHere(static_cast<float>(theUnit->mTileX), static_cast<float>(theUnit->mTileY),
                              theUnit->GetPosition().z);
      theUnit->PushGoalFront(std::make_unique<KDUGLocation>(theHere, uint8_t{1}, uint8_t{1}, uint8_t{0}, 0.0f,
                                                            uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}),
                             false, 0);
      theUnit->SetAction(kkdgoaPrepareToMove);
    }
    // Dispatches whichever action is now in force: the flight action that was kept, or the move
    // just prepared.
    if (theUnit->mUnitClass != nullptr) theUnit->mUnitClass->DispatchAction(theUnit);
  }
}

void KDMChangeFormation::Execute() {
  KDPlayer* theSender = KDFindOrderSender(mSource);
  if (theSender == nullptr) return;
  KDSelectedGroup& theSelection = *theSender->mSelection;
  const std::vector<KDComplexUnit*> theMembers = KDOwnSelectedUnits(*theSender);
  if (theMembers.empty()) return;
  // A type that yields no formation leaves the selection's present one in place, and the move
  // below still runs.
  KDFormation* theFormation = KDCreateFormation(static_cast<int32_t>(mFormationType));
  if (theFormation != nullptr) {
    theFormation->mEnabled = mFormationFlag ? 1 : 0;
    theSelection.SetFormation(theFormation);
    // Must follow SetFormation, so that the selection has taken the formation before the creating
    // reference goes.
    theFormation->Dereference();
  }
  // The centre: the one member in slot 0, else the mean position.
  const KDComplexUnit* theSlotZero = nullptr;
  // Slot 0 sets the centre only when exactly one member claims it. With members at x 10, 20 and 30
  // the centre is 20, but if only the one at 10 has slot 0 it is 10.
  uint32_t theInSlotZero = 0;
  float theSumX = 0.0f, theSumY = 0.0f, theYaw = 0.0f;
  std::optional<float> theKeptFacing;
  for (size_t i = 0; i < theMembers.size(); ++i) {
    const KDComplexUnit& theUnit = *theMembers[i];
    if (theUnit.mFormationIndex == 0) {
      theSlotZero = &theUnit;
      ++theInSlotZero;
    }
    const GE3DPoint theAt = theUnit.GetPosition();
    theSumX += theAt.x;
    theSumY += theAt.y;
    theYaw += HeadingOf(theUnit);
    // Each holder overwrites the one before, so this ends as the facing of the nearest holder
    // ahead of the last member, which is compared separately below.
    if (i + 1 < theMembers.size() && HoldsFacing(theUnit)) theKeptFacing = theUnit.mFormationYaw;
  }
  const auto theCount = static_cast<float>(theMembers.size());
  float theX = theSumX / theCount, theY = theSumY / theCount;
  if (theInSlotZero == 1) {
    const GE3DPoint theAt = theSlotZero->GetPosition();
    theX = theAt.x;
    theY = theAt.y;
  }
  theYaw /= theCount;
  const KDComplexUnit& theLast = *theMembers.back();
  // A held facing replaces the mean heading if the last member holds one and is either alone or
  // agrees exactly with the kept facing.
  if (HoldsFacing(theLast) && (theMembers.size() == 1 || (theKeptFacing && *theKeptFacing == theLast.mFormationYaw))) {
    theYaw = theLast.mFormationYaw;
  }
  // The move does not travel: every machine runs it here alike.
  KDMPathTo theMove(theX, theY, true, true, theYaw, true, false, false, false);
  // KDMPathTo::Execute finds the player through mSource, so the local move needs the sender's ID
  // before it runs.
  theMove.mSource = mSource;
  theMove.Execute();
}

// The mode is a plain flag, not a count: entering twice is undone by a single exit.
void KDMEnterShiftMode::Execute() {
  if (KDPlayer* theSender = gWorld.FindPlayerByID(mSource)) theSender->mShiftMode = 1;
}

void KDMExitShiftMode::Execute() {
  if (KDPlayer* theSender = gWorld.FindPlayerByID(mSource)) theSender->mShiftMode = 0;
}
