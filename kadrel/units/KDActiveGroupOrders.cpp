// How an active group hands its order to its members: the goal each member
// gets for the group's order action, and the move in formation.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitSetManager.h"

namespace {
// Compared with a class's mKind. A unit of this kind whose action is idle is sent to take off
// before it attacks or moves.
constexpr int32_t kFlyingKind = 3;
// Id of the class set whose members MoveInFormation pulls out of the formation on an unforced
// move.
constexpr int64_t kAttackMoveSetAside = 397;
constexpr uint32_t kHoldFacingBit = 17;
// The square of 8, compared with a squared distance that includes height. An offset of (4, 4, 4)
// gives 48 and counts as reached, while (6, 6, 0) gives 72 and does not.
constexpr float kSlotReachedSquared = 64.0f;
constexpr int32_t kActionTakeoff = 1000;
constexpr int32_t kActionInitialAttack = 2016;
constexpr int32_t kActionTurnToFaceHealee = 16002;
constexpr int32_t kOrderMoveToWaitingArea = 4023;
constexpr int32_t kOrderMoveToStorage = 8009;
constexpr int32_t kActionWeaponsFire = 13000;
// Upper bound of the queues an armed building loads. Queue 0 is not among them.
constexpr uint32_t kLastWeaponQueue = 4;
/// A unit with this state bit takes no attack order.
constexpr uint32_t kNoOrdersBit = 26;
/// Class ability bit of units that convert what they attack.
constexpr uint32_t kConvertAbility = 3;
/// The object type that only ever bombards the ground.
constexpr int32_t kSiegeOnlyType = 797;
/// The distance behind a leader its followers keep, in leader spacings.
constexpr float kFollowSpacings = 2.0f;

// The action is set before the class dispatches it. Callers put the goal in place first, so the
// dispatch finds it there. A unit without a class only has its action changed.
void StartAction(KDComplexUnit& ioUnit, int32_t inAction) {
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// Replaces queue 0 with the goal, or appends it for a queued order to a
/// unit that is busy; true when the goal replaced the queue.
bool GiveGoal(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal, bool inQueued) {
  // The false result tells callers to start no action, so a busy unit goes on with what it is
  // doing.
  if (inQueued && ioUnit.GetFrontGoal(0) != nullptr) {
    ioUnit.AddGoal(std::move(inGoal), 0);
    return false;
  }
  // An immediate order lands here, and so does a queued order to a unit with an empty queue 0,
  // which therefore starts at once.
  ioUnit.ClearGoals(0);
  ioUnit.PushGoalFront(std::move(inGoal), false, 0);
  return true;
}

/// A unit of the weapon-queue role that has a goal queue 1 to take orders.
bool TakesOrdersOnQueue1(const KDComplexUnit& inUnit) {
  // Queue 1 exists only when the class has at least two queues, hence the count test beside the
  // role test.
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->GetRoleCode() == kkdRoleWeaponQueue &&
         KDComplexUnit::GetGoalQueueCount(inUnit.mUnitClass) > 1;
}

// Turns the model's own +Y axis into the world and measures its angle. Yaw 0 faces +Y, and an axis
// of (-1, 0) gives a quarter turn. FollowUnit relies on this convention for its sine and cosine
// signs.
float LeaderYaw(const KDComplexUnit& inUnit) {
  const UMVector3 theAxis = UMVec3TransformNormal(UMVector3{0.0f, 1.0f, 0.0f}, inUnit.mModelTransformation);
  return UMArcTan2(-theAxis.x, theAxis.y);
}

/// A forced move to the tile, for a member that cannot do the work order
/// from where it is.
std::unique_ptr<KDUnitGoal> MoveToTile(int32_t inX, int32_t inY, uint8_t inPlayerInitiated) {
  return std::make_unique<KDUGLocation>(GE3DPoint(static_cast<float>(inX), static_cast<float>(inY), 0.0f), inPlayerInitiated,
                                        uint8_t{1}, uint8_t{0}, 0.0f, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0});
}

// The goal type is checked before the static_cast, which is valid only for a gather goal. A null
// goal gives null, so callers can pass a unit's current goal untested.
KDUGGather* GatherGoalOf(KDUnitGoal* inGoal) {
  return inGoal != nullptr && inGoal->mGoalType == kkdugtGather ? static_cast<KDUGGather*>(inGoal) : nullptr;
}

// The tests run in a fixed order: an unreachable resource becomes a walk, a unit already on this
// resource is left alone, a queued order to a busy unit is appended, and only then is the old work
// dropped.
void OrderGather(KDComplexUnit& ioUnit, const KDUGGather& inGoal, bool inQueued) {
  KDComplexUnit* theResource = inGoal.GetResource();
  if (theResource == nullptr) return;
  if (!gContinentManager.IsTileReachableByUnit(&ioUnit, theResource->mTileX, theResource->mTileY)) {
    auto theMove = MoveToTile(theResource->mTileX, theResource->mTileY, inGoal.mPlayerInitiated);
    if (GiveGoal(ioUnit, std::move(theMove), inQueued)) StartAction(ioUnit, kkdgoaPrepareToMove);
    return;
  }
  const KDUGGather* theCurrent = GatherGoalOf(ioUnit.mCurrentGoal);
  // Repeating the order on the same resource changes nothing, queued or not, so the gatherer does
  // not start over.
  if (theCurrent != nullptr && theCurrent->GetResource() == theResource) return;
  if (inQueued && ioUnit.GetFrontGoal(0) != nullptr) {
    ioUnit.AddGoal(inGoal.Clone(), 0);
    return;
  }
  // A gatherer leaving another resource frees its place there (woodcutters
  // and hunters hold none).
  const KDUnit* theOld = theCurrent != nullptr ? theCurrent->GetResource() : nullptr;
  // theOld was read from the current goal before ClearGoals, which may end that goal. It is null
  // for a unit that was not gathering or whose goal has no resource, and then no place is given
  // up.
  if (theOld != nullptr && theOld->mResourceType != kkdResourceWood) ioUnit.SetWorkPosition(nullptr);
  ioUnit.ClearGoals(0);
  ioUnit.PushGoalFront(inGoal.Clone(), false, 0);
  StartAction(ioUnit, kOrderMoveToWaitingArea);
}

// Ends in one of three ways: the order is appended for later, the unit delivers to the storage, or
// it merely walks there because it has no load the storage takes.
void OrderDropoff(KDComplexUnit& ioUnit, const KDUGGather& inGoal, bool inQueued) {
  KDComplexUnit* theStorage = inGoal.GetStorage();
  if (theStorage == nullptr) return;
  // This comes before the look at the load, so a queued drop-off is appended even when the unit
  // carries nothing yet.
  if (inQueued && ioUnit.GetFrontGoal(0) != nullptr) {
    ioUnit.AddGoal(inGoal.Clone(), 0);
    return;
  }
  KDUGGather* theCurrent = GatherGoalOf(ioUnit.mCurrentGoal);
  // A unit with a gather goal counts as carrying even at amount 0. The storage must still take its
  // carried resource type.
  const bool theCarries = ioUnit.mCarriedAmount > 0 || theCurrent != nullptr;
  if (theCarries && KDStorageTakesResource(*theStorage, ioUnit.mCarriedResourceType)) {
    ioUnit.SetWorkPosition(nullptr);
    // A gatherer keeps its own goal, and with it its resource; only the storage is exchanged. A
    // unit that carries a load without such a goal gets a copy of the order's goal instead.
    if (theCurrent != nullptr) {
      theCurrent->SetStorage(theStorage);
      theCurrent->GoToStorage(ioUnit);
    } else {
      ioUnit.ClearGoals(0);
      ioUnit.PushGoalFront(inGoal.Clone(), false, 0);
    }
    StartAction(ioUnit, kOrderMoveToStorage);
    return;
  }
  int32_t theX = theStorage->mTileX, theY = theStorage->mTileY;
  const int32_t theSize = theStorage->mUnitClass != nullptr ? theStorage->mUnitClass->mFootprintSize : 1;
  // For a storage larger than one tile the walk aims at the footprint tile nearest to the unit. If
  // that tile is not on the map, the storage's own tile stays the target.
  if (theSize > 1) {
    int32_t theNearX = theX, theNearY = theY;
    ioUnit.GetNearestFootprintTile(*theStorage, theNearX, theNearY);
    if (gWorld.mMap != nullptr && gWorld.mMap->GetTile(theNearX, theNearY) != nullptr) {
      theX = theNearX;
      theY = theNearY;
    }
  }
  // Passing false loses no goals of a queued order: one gets this far only when queue 0 is empty,
  // since the busy case returned above.
  if (GiveGoal(ioUnit, MoveToTile(theX, theY, inGoal.mPlayerInitiated), false)) StartAction(ioUnit, kkdgoaPrepareToMove);
}

/// A loaded transport's own unload at the slot (a building unloads where
/// it stands), when its class accepts that tile; none otherwise.
std::unique_ptr<KDUnitGoal> UnloadGoalFor(KDComplexUnit& ioUnit, const GE3DPoint& inSlot) {
  // A null result is no failure for MoveInFormation, which then gives the member a plain move to
  // its slot.
  if (ioUnit.mUnitClass == nullptr || ioUnit.mUnitClass->mIsTransport == 0) return nullptr;
  // A carrier of the shared garrison lets out the owner's whole garrison,
  // wherever it waits: it unloads even with none of its own aboard.
  const KDPlayer* const theOwner = ioUnit.GetOwner();
  const bool theSharedRoom = ioUnit.mUnitClass->TestFlag(KDComplexUnit::kFlagSharedGarrison) && theOwner != nullptr &&
                             !theOwner->mGarrisonedUnits.empty();
  if (ioUnit.GetCargoCount() == 0 && !theSharedRoom) return nullptr;
  const bool theStays = ioUnit.IsBuildingClass();
  // The slot is rounded to the nearest tile, so x = 12.6 becomes column 13 and 12.4 becomes column
  // 12.
  const int32_t theX = theStays ? ioUnit.mTileX : static_cast<int32_t>(std::lround(inSlot.x));
  const int32_t theY = theStays ? ioUnit.mTileY : static_cast<int32_t>(std::lround(inSlot.y));
  auto theGoal = std::make_unique<KDUGUnloadTransport>(&ioUnit, theX, theY, uint8_t{1});
  // The goal is built first and then asked about its tile. If it refuses, it is destroyed here and
  // the member only moves.
  if (!theGoal->UnloadAtTarget()) return nullptr;
  return theGoal;
}

int32_t TypeOfUnit(const KDComplexUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mClassID : 0; }

// 0 stands for no group and matches none of the order actions.
int32_t OrderCodeOf(const KDActiveGroup* inGroup) { return inGroup != nullptr ? inGroup->GetOrderAction() : 0; }

/// Attack orders of these categories go to OrderSpecialUnits (14 only comes
/// through the cast-calamity order).
bool IsSpecialOrderCategory(int32_t inCategory) { return inCategory >= 5 && inCategory <= 13; }
}  // namespace

// Drops the dead members, then switches on the order action. The goal must be set beforehand: the
// cases that cast it check its type first and do nothing when it does not fit.
void KDActiveGroup::AssignOrder() {
  // Members' checksum and dump lines name their group's order.
  KDComplexUnit::sActiveGroupOrderCode = &OrderCodeOf;
  // Counting down keeps the index valid while RemoveMember shrinks the list. With three members
  // and the middle one dead, i runs 2, 1, 0 and no living member is skipped.
  for (uint32_t i = GetMemberCount(); i-- > 0;) {
    if (mMembers[i]->mHitPoints < 1) RemoveMember(mMembers[i]);
  }
  if (mMembers.empty()) return;
  const bool theQueued = mQueueOrders != 0;
  switch (mOrderAction) {
    case kkdgoaDisband: Disband(); break;
    case kkdgoaGroupFinalRepath:
      if (mFinalRepathDone == 0 && mGoal != nullptr && mGoal->mGoalType == kkdugtLocation) MoveInFormation();
      // Set even when the goal was no location and nothing moved, so the closing regroup is tried
      // at most once per setting of the flag.
      mFinalRepathDone = 1;
      break;
    case kkdgoaPrepareToMove: MoveInFormation(); break;
    case kkdgoaUnloadTransport:
      // Set before the move, so the motion getters already answer with the group's values when the
      // members start.
      mGroupMovement = 1;
      MoveInFormation();
      break;
    case kkdgoaAttackEnemyUnit: {
      if (mGoal == nullptr || mGoal->mGoalType != kkdugtAttackUnit) break;
      auto& theAttack = static_cast<KDUGAttackUnit&>(*mGoal);
      KDUnit* const theTarget = theAttack.GetTargetUnit();
      // A special category is ordered as a whole by one call, not member by member. Without a
      // target it gets no order.
      if (IsSpecialOrderCategory(mCategory)) {
        if (theTarget != nullptr) OrderSpecialUnits(theTarget, theTarget->GetPosition());
        break;
      }
      // Walks a copy of the list, so a member that leaves the group while taking its order cannot
      // upset the loop.
      for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) OrderMemberToAttackUnit(*theUnit, theAttack, theTarget);
      break;
    }
    case kkdgoaAttackLocation:
    case kkdgoaFindUnexploredArea:
    case kkdgoaHealUnit: {
      if (mGoal == nullptr) break;
      if (mOrderAction == kkdgoaAttackLocation && IsSpecialOrderCategory(mCategory)) {
        GE3DPoint thePoint;
        mGoal->GetTargetPoint(thePoint);
        OrderSpecialUnits(nullptr, thePoint);
        break;
      }
      // The first action of a member that starts now: attacking a location begins with preparing
      // to move, healing with turning to the healee, and exploring with the search itself.
      const int32_t theStart = mOrderAction == kkdgoaAttackLocation    ? kkdgoaPrepareToMove
                               : mOrderAction == kkdgoaHealUnit        ? kActionTurnToFaceHealee
                                                                       : kkdgoaFindUnexploredArea;
      for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
        if (theUnit->mAcceptsOrders == 0) continue;
        // Each member owns its own copy, and the group keeps mGoal.
        if (GiveGoal(*theUnit, mGoal->Clone(), theQueued)) StartAction(*theUnit, theStart);
      }
      break;
    }
    case kkdgoaGatherResource:
    case kkdgoaDropoffResource: {
      const KDUGGather* theGoal = GatherGoalOf(mGoal.get());
      if (theGoal == nullptr) break;
      for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
        if (theUnit->mAcceptsOrders == 0) continue;
        if (mOrderAction == kkdgoaGatherResource) {
          OrderGather(*theUnit, *theGoal, theQueued);
        } else {
          OrderDropoff(*theUnit, *theGoal, theQueued);
        }
      }
      break;
    }
    default: break;
  }
}

// The first case that fits decides: armed building, idle flyer, unit with attack damage,
// weapon-queue role, then everything else. The order matters, because the later cases assume the
// earlier ones did not apply.
void KDActiveGroup::OrderMemberToAttackUnit(KDComplexUnit& ioUnit, const KDUGAttackUnit& inGoal, KDUnit* inTarget) {
  if (ioUnit.mAcceptsOrders == 0 || ioUnit.TestStateBit(kNoOrdersBit)) return;
  // A queued order to a unit with nothing in queue 0 is treated as immediate.
  const bool theQueued = mQueueOrders != 0 && ioUnit.GetFrontGoal(0) != nullptr;
  KDUnitClass* const theClass = ioUnit.mUnitClass;
  // An armed building fires with its weapons: each weapon queue takes the
  // attack.
  if (theClass != nullptr && ioUnit.IsBuildingClass() && KDUnitClassIsBuildingInState1(theClass)) {
    const uint32_t theQueues = KDComplexUnit::GetGoalQueueCount(theClass);
    // Runs from queue 1 to the class's last queue but not past 4: a class with 3 queues loads 1
    // and 2, one with 7 loads 1 to 4.
    for (uint32_t q = 1; q < theQueues && q <= kLastWeaponQueue; ++q) {
      if (theQueued && ioUnit.GetFrontGoal(q) != nullptr) {
        ioUnit.AddGoal(inGoal.Clone(), q);
        continue;
      }
      if (!theQueued) ioUnit.ClearGoals(q);
      ioUnit.PushGoalFront(inGoal.Clone(), false, q);
    }
    // Started once, after every weapon queue has its goal. A queued order leaves the running
    // action alone.
    if (!theQueued) StartAction(ioUnit, kActionWeaponsFire);
    return;
  }
  // An airplane on the ground takes off first; one in the air attacks as
  // any armed unit.
  if (theClass != nullptr && theClass->mKind == kFlyingKind && ioUnit.GetActionID() == kkdgoaIdle) {
    if (GiveGoal(ioUnit, inGoal.Clone(), theQueued)) StartAction(ioUnit, kActionTakeoff);
    return;
  }
  // Siege fire bombards the ground where the target stands.
  const auto theAttackGround = [&ioUnit, &inGoal, inTarget]() {
    // Without a target the unit's own position is used. Height is raised to at least 0, so a
    // target at z = -3 is bombarded at 0.
    GE3DPoint thePoint = inTarget != nullptr ? inTarget->GetPosition() : ioUnit.GetPosition();
    thePoint.z = std::max(0.0f, thePoint.z);
    return std::make_unique<KDUGAttackGround>(thePoint, inGoal.mPlayerInitiated);
  };
  const bool theSiege = ioUnit.mSuperSiege != 0 || TypeOfUnit(ioUnit) == kSiegeOnlyType;
  if (ioUnit.GetAttackDamage() > 0.0f) {
    // Conversion is tried before the damage test, so a converter that cannot hurt the target still
    // gets its order. If it cannot convert, it goes on to the damage test like any armed unit.
    const bool theConverts = inGoal.mTargetEffectShown != 0 || (theClass != nullptr && theClass->TestAbility(kConvertAbility));
    if (theConverts && inTarget != nullptr && KDCanConvertUnit(ioUnit, inTarget)) {
      if (GiveGoal(ioUnit, inGoal.Clone(), theQueued)) StartAction(ioUnit, kActionInitialAttack);
      return;
    }
    // An armed member that cannot hurt the target keeps its present goals.
    if (inTarget == nullptr || !ioUnit.CanDamageUnit(inTarget)) return;
    if (theSiege) {
      if (GiveGoal(ioUnit, theAttackGround(), theQueued)) StartAction(ioUnit, kkdgoaPrepareToMove);
      return;
    }
    if (GiveGoal(ioUnit, inGoal.Clone(), theQueued)) StartAction(ioUnit, kActionInitialAttack);
    return;
  }
  // A unit of the weapon-queue role takes the attack on queue 1.
  if (TakesOrdersOnQueue1(ioUnit)) {
    // Reached only without attack damage. The queue that counts here is 1, so a unit busy in queue
    // 0 but with nothing in queue 1 takes the attack at once.
    if (theQueued && ioUnit.GetFrontGoal(1) != nullptr) {
      ioUnit.AddGoal(inGoal.Clone(), 1);
      return;
    }
    ioUnit.ClearGoals(1);
    ioUnit.PushGoalFront(inGoal.Clone(), false, 1);
    StartAction(ioUnit, kActionWeaponsFire);
    return;
  }
  // Any other member goes at the target without its conversion effect.
  if (theSiege) {
    if (GiveGoal(ioUnit, theAttackGround(), theQueued)) StartAction(ioUnit, kkdgoaPrepareToMove);
    return;
  }
  // The effect is switched off on a copy, because the same goal is still handed to the other
  // members.
  std::unique_ptr<KDUnitGoal> theCopy = inGoal.Clone();
  static_cast<KDUGAttackUnit&>(*theCopy).mTargetEffectShown = 0;
  if (GiveGoal(ioUnit, std::move(theCopy), theQueued)) StartAction(ioUnit, kActionInitialAttack);
}

// Works in stages: set some members aside, give the formation its centre and heading, match
// members to slots, give each its goal, and last ask for routes. The references taken on the
// set-aside units must be released on every way out.
void KDActiveGroup::MoveInFormation() {
  if (mGoal == nullptr) return;
  GE3DPoint theTarget;
  mGoal->GetTargetPoint(theTarget);
  const bool theQueued = mQueueOrders != 0;
  auto* theMove = mGoal->mGoalType == kkdugtLocation ? static_cast<KDUGLocation*>(mGoal.get()) : nullptr;
  // An attack move leaves the units of the set-aside set behind the others,
  // following them, unless nobody else moves.
  std::vector<KDComplexUnit*> theSetAside;
  if (theMove != nullptr && theMove->mForcedMove == 0) {
    for (KDComplexUnit* theUnit : std::vector<KDComplexUnit*>(mMembers)) {
      if (theUnit->mUnitClass == nullptr ||
          !gUnitSetManager.UnitSetContainsClass(theUnit->mUnitClass->mClassID, kAttackMoveSetAside)) {
        continue;
      }
      // The extra reference keeps the unit alive once the group has let it go. It is paired with
      // one Dereference, below or in the release helper.
      theUnit->Reference();
      RemoveMember(theUnit);
      theSetAside.push_back(theUnit);
    }
    if (mMembers.empty() && !theSetAside.empty()) {
      // The units rejoin the group before their extra references are dropped. Marking the move as
      // forced makes them go as ordinary movers and keeps a later run with this goal from setting
      // them aside again.
      for (KDComplexUnit* theUnit : theSetAside) TakeUnit(theUnit, false);
      theMove->mForcedMove = 1;
      for (KDComplexUnit* theUnit : theSetAside) theUnit->Dereference();
      theSetAside.clear();
    }
  }
  // Empties the list as well, so calling it again releases nothing twice.
  const auto theReleaseSetAside = [&theSetAside] {
    for (KDComplexUnit* theUnit : theSetAside) theUnit->Dereference();
    theSetAside.clear();
  };
  if (mMembers.empty() || mFormation == nullptr) {
    theReleaseSetAside();
    return;
  }
  auto* theUnload = mGoal->mGoalType == kkdugtUnloadTransport ? static_cast<KDUGUnloadTransport*>(mGoal.get()) : nullptr;
  // An unload faces from the first member towards the unload tile.
  const bool theHasFacing = theMove != nullptr || theUnload != nullptr;
  float theFacing = theMove != nullptr ? theMove->mYaw : 0.0f;
  if (theUnload != nullptr) {
    const KDComplexUnit* theFirst = mMembers.front();
    // Same yaw convention as LeaderYaw: from a first member at (20, 20) to an unload tile at (10,
    // 20) the arguments are 10 and 0, a quarter turn, which faces -X.
    theFacing = UMArcTan2(-static_cast<float>(theUnload->mUnloadTile.mX - theFirst->mTileX),
                          static_cast<float>(theUnload->mUnloadTile.mY - theFirst->mTileY));
  }
  // Centre and heading have to be set before ArrangeGroup computes the slots. A goal that is
  // neither a move nor an unload leaves the heading as it was.
  mFormation->SetCentre(theTarget);
  if (theHasFacing) {
    mFormation->SetHeading(theFacing);
    mFacing = theFacing;
    mHasFacing = 1;
  }
  std::vector<KDFormationSlot> theSlots;
  mFormation->ArrangeGroup(*this, theSlots, false);
  AssignSlots(theSlots);
  std::vector<KDComplexUnit*> theNeedPaths;
  uint32_t theWithoutGoal = 0;
  // A group of one has no formation to close up, so its final repath counts as done from the
  // start.
  if (GetMemberCount() < 2) mFinalRepathDone = 1;
  const auto theCount = static_cast<int32_t>(theSlots.size());
  for (int32_t k = 0; k < theCount; ++k) {
    KDComplexUnit* theUnit = theSlots[static_cast<size_t>(k)].mUnit;
    if (theUnit == nullptr) continue;
    const GE3DPoint& theSlot = theSlots[static_cast<size_t>(k)].mPosition;
    const GE3DPoint theAt = theUnit->GetPosition();
    const float theDX = theAt.x - theSlot.x, theDY = theAt.y - theSlot.y, theDZ = theAt.z - theSlot.z;
    // One member already within 8 of its slot is enough to cancel the closing regroup for the
    // whole group.
    if (theDX * theDX + theDY * theDY + theDZ * theDZ <= kSlotReachedSquared) mFinalRepathDone = 1;
    // The index counts slots, not members, so it can have gaps where a slot has no unit.
    theUnit->mFormationIndex = k;
    if (theHasFacing) {
      theUnit->mFormationYaw = theFacing;
      theUnit->SetStateBit(kHoldFacingBit, true);
    } else {
      theUnit->ResetHoldFacing();
    }
    // Read before the member gets its new goal, since afterwards queue 0 would no longer tell
    // whether it had been busy.
    const bool theBusy = theUnit->GetFrontGoal(0) != nullptr;
    if (!theBusy) ++theWithoutGoal;
    std::unique_ptr<KDUnitGoal> theGoal = theUnload != nullptr ? UnloadGoalFor(*theUnit, theSlot) : nullptr;
    if (theGoal == nullptr) {
      // When this stands in for an unload it is forced and carries no facing. For a location order
      // the forced, facing and patrol settings are copied from the group's goal.
      auto theLocation = std::make_unique<KDUGLocation>(
          theSlot, theUnload != nullptr ? uint8_t{0} : mGoal->mPlayerInitiated,
          theMove != nullptr ? theMove->mForcedMove : uint8_t{1}, theMove != nullptr ? theMove->mShouldFace : uint8_t{0},
          theUnload != nullptr ? 0.0f : theSlots[static_cast<size_t>(k)].mFacing, uint8_t{0},
          theUnload != nullptr ? uint8_t{0} : uint8_t{1}, theMove != nullptr ? theMove->mPatrol : uint8_t{0}, uint8_t{0},
          uint8_t{0});
      if (theQueued && theBusy) theLocation->mGroupPathState = 0;
      theGoal = std::move(theLocation);
    }
    // Only a goal that starts now is marked as having its route requested. For a queued order
    // these members are collected, because the busy ones must not be rerouted yet.
    if (!theQueued || !theBusy) {
      theGoal->mPathRequested = 1;
      if (theQueued) theNeedPaths.push_back(theUnit);
    }
    if (TakesOrdersOnQueue1(*theUnit)) {
      // On land its move goes to queue 1 with its weapons; over water (or
      // off the map) to queue 0 as any unit's.
      const GE3DPoint theGround = gWorld.GetGroundPoint(GE3DPoint(theSlot.x, theSlot.y, 0.0f));
      const bool theOnLand = gWorld.mMap != nullptr &&
                             gWorld.mMap->GetTile(static_cast<int32_t>(std::lround(theSlot.x)),
                                                  static_cast<int32_t>(std::lround(theSlot.y))) != nullptr &&
                             theGround.z >= 0.0f;
      const uint32_t theQueue = theOnLand ? 1 : 0;
      if (theQueued && theUnit->GetFrontGoal(theQueue) != nullptr) {
        theUnit->AddGoal(std::move(theGoal), theQueue);
      } else {
        // These units are finished here and never become the one the set-aside units follow.
        theUnit->ClearGoals(theQueue);
        theUnit->PushGoalFront(std::move(theGoal), false, theQueue);
        StartAction(*theUnit, theOnLand ? kActionWeaponsFire : kkdgoaPrepareToMove);
      }
      continue;
    }
    // The set-aside units are pointed at each appended member in turn until one starts at once.
    // With A and B busy and C idle in a queued order, they end up following C; the list is then
    // emptied, so later members do not change it.
    if (!GiveGoal(*theUnit, std::move(theGoal), theQueued)) {
      for (KDComplexUnit* theFollower : theSetAside) theFollower->SetFollowedUnit(theUnit);
      continue;
    }
    // Tested before StartAction, which overwrites the idle action that marks a flyer on the
    // ground.
    const bool theTakesOff = theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kFlyingKind &&
                             theUnit->GetActionID() == kkdgoaIdle;
    StartAction(*theUnit, theTakesOff ? kActionTakeoff : kkdgoaPrepareToMove);
    for (KDComplexUnit* theFollower : theSetAside) theFollower->SetFollowedUnit(theUnit);
    theReleaseSetAside();
  }
  // Still needed when no member started at once, for then the list was not emptied in the loop.
  theReleaseSetAside();
  // Routes are asked only after the loop, when the goals are in place. An immediate order covers
  // all members, a queued one just those that had been idle.
  if (!theQueued) {
    RequestPathsForAll();
  } else if (theWithoutGoal > 0 && !theNeedPaths.empty()) {
    RequestPaths(theNeedPaths);
  }
}

// Aims once at a point behind the leader's present position; the target does not move along with
// the leader afterwards.
void KDActiveGroup::FollowUnit(KDComplexUnit* inLeader) {
  if (mMembers.empty() || inLeader == nullptr || inLeader->mUnitClass == nullptr) return;
  const float theYaw = LeaderYaw(*inLeader);
  const float theBehind = theYaw + 3.14159265f;
  const float theDistance = kFollowSpacings * inLeader->mUnitClass->GetScaledRate(false);
  const GE3DPoint theAt = inLeader->GetPosition();
  // Steps from the leader along the reversed yaw. With the leader at (50, 50), yaw 0 and a scaled
  // rate of 5, the distance is 10 and the target is (50, 40).
  const GE3DPoint theTarget(theAt.x - theDistance * UMFastSinFullFunction(theBehind),
                            theAt.y + theDistance * UMFastCosFullFunction(theBehind), theAt.z);
  // The move is forced, so MoveInFormation sets no member aside, and it takes over the leader's
  // yaw.
  auto theGoal = std::make_unique<KDUGLocation>(theTarget, uint8_t{0}, uint8_t{1}, uint8_t{1}, theYaw, uint8_t{0},
                                                uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0});
  theGoal->mUseGroupMovement = 1;
  // Goal and action must both be set before AssignOrder, which reads them. The order is not
  // queued, so it replaces what the members were doing.
  SetGoal(std::move(theGoal), false);
  mOrderAction = kkdgoaPrepareToMove;
  AssignOrder();
}
