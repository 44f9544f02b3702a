// Object orders: a scenario object's units ordered to the units of another
// object or to a place in an area, through the ordinary active groups and
// unit goals, so that scripted units behave like commanded ones. Run by the
// executor on the simulation thread under the world write lock; every draw
// uses the synchronized generator.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Turns a scripted order into ordinary groups and goals. The two entry methods at the end collect
// an object's usable units, sort them by owning player, form fresh active groups and hand each
// group to a rule function, one for a unit target and one for a point. The rule functions choose a
// goal by order code and pass it to the whole group or to single members, either replacing present
// orders or queueing behind them. A unit target that matches no special rule falls back to the
// point rules for the move and patrol codes. Codes from 10 up lead to calamity powers.
enum OrOrderCode : int32_t {
  kOrMoveOrGather = 0,
  kOrPatrol = 1,
  kOrMove = 2,
  kOrBoard = 3,
  kOrUnload = 4,
  kOrGarrison = 5,
  kOrAttack = 6,
  kOrFollow = 7,
  kOrAttackGround = 8,
  kOrFirstPower = 10,
};

// Compared for exact equality, which works because a float holds -10000 without rounding.
constexpr float kOrOffMap = -10000.0f;
// Both ends belong to the range: actions 6001, 6002, 6003 and 6004 count as dying.
constexpr int32_t kOrFirstDyingAction = 6001;
constexpr int32_t kOrLastDyingAction = 6004;
constexpr int32_t kOrFlyingKind = 3;
constexpr int32_t kOrNavalCitizenKind = 22;
constexpr int32_t kOrResourceKind = 1;
constexpr int32_t kOrIdleAction = 5000;
constexpr int32_t kOrFlyingMoveAction = 1000;
/// Units of this type carry a height the location goals aim at.
constexpr int32_t kOrHeightMarkerType = 1781;
/// A member farther than this from a unit it is to follow walks first.
constexpr float kOrFollowReach = 4.0f;
/// The attack-ground point stands this far above the ground.
constexpr float kOrGroundLift = 0.05f;
/// A calamity class of this target kind aims at units.
constexpr int32_t kOrUnitTargetKind = 3;

/// One list of units per player number (0 to 16).
using OrOwnerLists = std::array<std::vector<KDComplexUnit*>, KDPlayer::kPlayerSlots>;

bool OrIsDying(const KDComplexUnit& inUnit) {
  const int32_t theAction = inUnit.GetActionID();
  return theAction >= kOrFirstDyingAction && theAction <= kOrLastDyingAction;
}

// Either sign is enough: a unit with a valid position but no world link also counts as off the
// map.
bool OrIsOffMap(const KDUnit& inUnit) { return inUnit.GetPosition().x == kOrOffMap || !inUnit.HasWorldLink(); }

// A unit without a class gives -1, which equals none of the kinds compared here, so callers need
// no null test of their own.
int32_t OrKindOf(const KDComplexUnit& inUnit) { return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mKind : -1; }

// inFirstFlag is set for code 0 and clear for code 2, the one difference between those two orders
// to a point. inPatrol is set for both legs of a patrol. The other arguments are the same for
// every goal built here.
std::unique_ptr<KDUGLocation> OrMoveGoal(const GE3DPoint& inPoint, bool inFirstFlag, bool inPatrol) {
  return std::make_unique<KDUGLocation>(inPoint.x, inPoint.y, inPoint.z, uint8_t{1}, static_cast<uint8_t>(inFirstFlag),
                                        uint8_t{0}, 0.0f, uint8_t{0}, uint8_t{0}, static_cast<uint8_t>(inPatrol),
                                        uint8_t{0}, uint8_t{0});
}

/// Gives one unit a goal: in front of its queue and acting at once, or with
/// inAppend behind what it already does (at once when it does nothing).
void OrGiveUnitGoal(KDComplexUnit& ioUnit, std::unique_ptr<KDUnitGoal> inGoal, int32_t inAction, bool inAppend) {
  // An idle unit skips this branch even with inAppend, because a goal merely queued would not set
  // its action. In this branch inAction goes unused: the unit keeps its present action.
  if (inAppend && ioUnit.GetActionID() != kOrIdleAction) {
    ioUnit.AddGoal(std::move(inGoal), 0);
    return;
  }
  // The old orders must go before the new goal is pushed, or the cancel would take the new goal
  // with it. The action is then set before the dispatch, so that the class acts on the new one.
  ioUnit.CancelAllOrders();
  ioUnit.PushGoalFront(std::move(inGoal), false, 0);
  ioUnit.SetAction(inAction);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

void OrGiveGroupGoal(KDActiveGroup& ioGroup, std::unique_ptr<KDUnitGoal> inGoal, int32_t inOrder, bool inAppend) {
  // Without inAppend the current goal is removed first, so the new one takes its place. The order
  // action is set before AssignOrder, which passes the group's order on.
  if (!inAppend) ioGroup.DeleteCurrentGoal();
  ioGroup.SetGoal(std::move(inGoal), inAppend);
  ioGroup.SetOrderAction(inOrder);
  ioGroup.AssignOrder();
}

// Returns a copy, so callers can remove members from the group while they walk the list.
std::vector<KDComplexUnit*> OrMembers(const KDActiveGroup& inGroup) {
  return std::vector<KDComplexUnit*>(inGroup.GetMembers().begin(), inGroup.GetMembers().end());
}

/// Takes the object's units that can take an order, bringing back those a
/// scenario effect froze.
std::vector<KDComplexUnit*> OrTakeUnits(KDSMObject& ioObject) {
  // Must run before the loop, which reads the ids that this collection leaves in the object.
  ioObject.CollectUnits(false, true);
  std::vector<KDComplexUnit*> theUnits;
  for (const uint32_t theID : ioObject.mUnitIds) {
    // An id can outlive its unit; the lookup then gives null and the unit is passed over, as are
    // units with no complex part.
    auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
    KDComplexUnit* const theComplex = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
    if (theComplex == nullptr || theComplex->mHitPoints <= 0 || OrIsDying(*theComplex)) continue;
    // Units held inside a container are left out and get no order.
    if (theComplex->mContainer != nullptr) continue;
    // Comes after the tests above, so a unit that is passed over keeps its frozen or disabled
    // state.
    if (theComplex->mFrozen != 0 || theComplex->mIsDisabled != 0) theComplex->SetDisabled(false);
    theUnits.push_back(theComplex);
  }
  return theUnits;
}

// Units without an owner are dropped. Each list keeps the order of the input, which decides how
// units are dealt to targets and which member stands first in its group.
OrOwnerLists OrSortByOwner(const std::vector<KDComplexUnit*>& inUnits) {
  OrOwnerLists theLists;
  for (KDComplexUnit* const theUnit : inUnits) {
    const KDPlayer* const theOwner = theUnit->GetOwner();
    if (theOwner != nullptr && theOwner->GetNumber() < theLists.size()) theLists[theOwner->GetNumber()].push_back(theUnit);
  }
  return theLists;
}

/// A new group of the owner holding the units, with those that cannot act
/// removed; null when none is left (the group leaves the owner's list).
KDActiveGroup* OrMakeGroup(KDPlayer& ioOwner, const std::vector<KDComplexUnit*>& inUnits) {
  auto* const theGroup = new KDActiveGroup(&ioOwner);
  ioOwner.AddNewGroup(theGroup);
  // Gives up the creator's reference once the owner's list has the group; from here on the list
  // keeps it alive, so the order of these two calls matters.
  theGroup->Dereference();
  for (KDComplexUnit* const theUnit : inUnits) theGroup->AddMember(theUnit);
  theGroup->RemoveInvalidMembers(true);
  // Callers must test for null: a player whose units all prove invalid gets no order, and the
  // empty group is disbanded instead of staying in the list.
  if (theGroup->GetMemberCount() == 0) {
    theGroup->Disband();
    return nullptr;
  }
  return theGroup;
}

/// The owner's available technologies that grant calamity kind inKind: the
/// powers its units may use.
std::vector<int32_t> OrListPowers(const KDPlayer& inOwner, int32_t inKind) {
  std::vector<int32_t> thePowers;
  const KDTechTree* const theTree = inOwner.mTechTree.get();
  // Kinds start at 1; zero or less gives an empty list, as does a player without a technology
  // tree.
  if (theTree == nullptr || gCalamityServices == nullptr || inKind <= 0) return thePowers;
  std::vector<int32_t> theIDs;
  theTree->CollectTechIDs(theIDs);
  for (const int32_t theID : theIDs) {
    const KDTechTreeNode* const theNode = theTree->GetDatabaseRecord(theID);
    // Both tests must hold: the technology is available to this player, and the calamity it grants
    // is of the wanted kind.
    if (theNode != nullptr && theNode->IsAvailable() && gCalamityServices->GetTechCalamityType(inOwner, theID) == inKind) {
      thePowers.push_back(theID);
    }
  }
  return thePowers;
}

/// The first listed power the member's type may use (its own technologies,
/// or a record that lists the type); -1 when it uses none.
int32_t OrOfferedPower(const KDComplexUnit& inMember, const std::vector<int32_t>& inPowers) {
  const KDPlayer* const theOwner = inMember.GetOwner();
  if (inMember.mUnitClass == nullptr || theOwner == nullptr || theOwner->mTechTree == nullptr) return -1;
  const std::vector<int32_t>& theOwn = inMember.mUnitClass->mTechIDs;
  // The order of inPowers decides: with two usable powers the earlier one is returned, whichever
  // of the two tests it passed.
  for (const int32_t theID : inPowers) {
    const KDTechTreeNode* const theNode = theOwner->mTechTree->GetDatabaseRecord(theID);
    if (std::find(theOwn.begin(), theOwn.end(), theID) != theOwn.end() ||
        (theNode != nullptr && theNode->HasListedID(inMember.mUnitClass->mClassID))) {
      return theID;
    }
  }
  return -1;
}

/// Codes 10 and up: every member that may use a power of kind (code - 9)
/// casts it, at the target's tile or at the point. A kind that does not aim
/// at units gives an order to an object nothing.
void OrUsePower(KDActiveGroup& ioGroup, int32_t inCode, KDUnit* inTarget, const GE3DPoint& inPoint, bool inAppend) {
  std::vector<KDComplexUnit*> theMembers = OrMembers(ioGroup);
  if (theMembers.empty() || gCalamityServices == nullptr) return;
  // Code 10 gives kind 1 and code 12 gives kind 3.
  const int32_t theKind = inCode - (kOrFirstPower - 1);
  if (inTarget != nullptr) {
    const KDCalamityClassInfo* const theClass = gCalamityServices->GetCalamityClass(theKind);
    if (theClass == nullptr || theClass->mTargetKind != kOrUnitTargetKind) return;
  }
  // One owner stands for the group, since groups here are built from a single player's units; the
  // power list is therefore worked out once and not per member.
  const KDPlayer* const theOwner = theMembers.front()->GetOwner();
  if (theOwner == nullptr) return;
  const std::vector<int32_t> thePowers = OrListPowers(*theOwner, theKind);
  if (thePowers.empty()) return;
  for (KDComplexUnit* const theMember : theMembers) {
    const int32_t theTech = OrOfferedPower(*theMember, thePowers);
    // Members without a fitting power are skipped and keep what they were doing, while the others
    // cast.
    if (theTech < 0) continue;
    std::unique_ptr<KDUnitGoal> theGoal =
        inTarget != nullptr
            ? std::make_unique<KDUGCastCalamity>(theMember, inTarget, inTarget->mTileX, inTarget->mTileY, theTech,
                                                 uint8_t{1}, theKind)
            : std::make_unique<KDUGCastCalamity>(theMember, nullptr, inPoint, theTech, uint8_t{1}, theKind);
    OrGiveUnitGoal(*theMember, std::move(theGoal), kkdgoaPrepareToMove, inAppend);
  }
}

/// Order to area with a point: codes 0 to 8.
void OrOrderGroupToPoint(KDActiveGroup& ioGroup, int32_t inCode, const GE3DPoint& inPoint, bool inAppend) {
  std::vector<KDComplexUnit*> theMembers = OrMembers(ioGroup);
  if (theMembers.empty()) return;
  switch (inCode) {
    case kOrMoveOrGather:
    case kOrMove: {
      const bool theFirstFlag = inCode == kOrMoveOrGather;
      KDComplexUnit& theFirst = *theMembers.front();
      // The first member decides for the whole group. When it is an idle flier, every member gets
      // its own goal and action; otherwise the group shares a single goal.
      if (OrKindOf(theFirst) == kOrFlyingKind && theFirst.GetActionID() == kOrIdleAction) {
        for (KDComplexUnit* const theMember : theMembers) {
          OrGiveUnitGoal(*theMember, OrMoveGoal(inPoint, theFirstFlag, false),
                       theMember->mContainer == nullptr ? kOrFlyingMoveAction : kkdgoaPrepareToMove, inAppend);
        }
        return;
      }
      OrGiveGroupGoal(ioGroup, OrMoveGoal(inPoint, theFirstFlag, false), kkdgoaPrepareToMove, inAppend);
      return;
    }
    case kOrPatrol: {
      // The patrol keeps the formation: each member's offset from the group's average position is
      // carried over to the destination. With members at x 10 and 14 the average is 12, so a point
      // at x 50 sends them to 48 and 52.
      float theX = 0.0f, theY = 0.0f;
      for (const KDComplexUnit* const theMember : theMembers) {
        theX += theMember->GetPosition().x;
        theY += theMember->GetPosition().y;
      }
      const auto theCount = static_cast<float>(theMembers.size());
      theX /= theCount;
      theY /= theCount;
      for (KDComplexUnit* const theMember : theMembers) {
        const GE3DPoint theHere = theMember->GetPosition();
        const GE3DPoint theThere{inPoint.x + theHere.x - theX, inPoint.y + theHere.y - theY, inPoint.z};
        // The way back ends at the centre of the member's present tile: x 10.3 becomes 10.5.
        const GE3DPoint theBack{std::floor(theHere.x) + 0.5f, std::floor(theHere.y) + 0.5f, theHere.z};
        // The outward leg has to be given first, because without inAppend this call cancels all
        // orders and would wipe out a return leg queued earlier.
        OrGiveUnitGoal(*theMember, OrMoveGoal(theThere, false, true), kkdgoaPrepareToMove, inAppend);
        theMember->AddGoal(OrMoveGoal(theBack, false, true), 0);
      }
      return;
    }
    case kOrUnload:
      for (KDComplexUnit* const theMember : theMembers) {
        // The cast also gives null for a member without a class, so such a member leaves the group
        // along with the other non-transports. The loop walks a copy, so the removal does not
        // disturb it.
        auto* const theTransport = dynamic_cast<KDUCTransport*>(theMember->mUnitClass);
        if (theTransport == nullptr) {
          ioGroup.RemoveMember(theMember);
          continue;
        }
        // The goal takes whole tile numbers: a point at 12.5, 7.5 unloads at tile 12, 7.
        OrGiveUnitGoal(*theMember,
                     std::make_unique<KDUGUnloadTransport>(theMember, static_cast<int32_t>(std::floor(inPoint.x)),
                                                           static_cast<int32_t>(std::floor(inPoint.y)), uint8_t{1}),
                     kkdgoaPrepareToMove, inAppend);
      }
      return;
    case kOrAttackGround: {
      ioGroup.RemoveNonGroundAttackers();
      const GE3DPoint theLifted{inPoint.x, inPoint.y, inPoint.z + kOrGroundLift};
      // The members are read again because the call above may have removed some; the list taken at
      // the start could still name them.
      for (KDComplexUnit* const theMember : OrMembers(ioGroup)) {
        OrGiveUnitGoal(*theMember, std::make_unique<KDUGAttackGround>(theLifted, uint8_t{1}), kkdgoaAttackLocation,
                     inAppend);
      }
      return;
    }
    // Power codes arrive here only from an order to an area; an order to a unit sends them to
    // OrUsePower before it reaches this function.
    default:
      // Codes 3, 5, 6, 7 give no order to an area.
      if (inCode >= kOrFirstPower) OrUsePower(ioGroup, inCode, nullptr, inPoint, inAppend);
      return;
  }
}

/// The rule chain of an order to object for one group and its target.
void OrOrderGroupToUnit(KDActiveGroup& ioGroup, int32_t inCode, KDUnit& ioTarget, bool inAppend) {
  // The rules below are tried in order and the first that gives an order ends the chain, so moving
  // one changes what a code does.
  std::vector<KDComplexUnit*> theMembers = OrMembers(ioGroup);
  KDPlayer* const theOwner = theMembers.empty() ? nullptr : theMembers.front()->GetOwner();
  if (theOwner == nullptr) return;
  GE3DPoint thePoint = ioTarget.GetPosition();
  // A marker of height keeps the height for the move; other targets are
  // reached on the ground.
  if (ioTarget.mUnitClass == nullptr || ioTarget.mUnitClass->mClassID != kOrHeightMarkerType) thePoint.z = 0.0f;
  KDComplexUnit* const theTargetComplex = ioTarget.mComplexUnit;
  // Tested before ownership and hostility: the ground under a friendly unit can be attacked as
  // well.
  if (inCode == kOrAttackGround) {
    OrOrderGroupToPoint(ioGroup, kOrAttackGround, thePoint, inAppend);
    return;
  }
  if (inCode >= kOrFirstPower) {
    OrUsePower(ioGroup, inCode, &ioTarget, thePoint, inAppend);
    return;
  }
  // Patrol and plain move are left out, so those codes send gatherers to a resource without
  // starting work. One member with a carrying capacity is enough to give the whole group the
  // gather goal.
  if (inCode != kOrPatrol && inCode != kOrMove && ioTarget.mUnitClass != nullptr &&
      ioTarget.mUnitClass->mKind == kOrResourceKind && theTargetComplex != nullptr) {
    const bool theGatherers = std::any_of(theMembers.begin(), theMembers.end(),
                                          [](const KDComplexUnit* m) { return m->mUnitClass != nullptr && m->mUnitClass->mResourceCarryCapacity > 0; });
    if (theGatherers) {
      OrGiveGroupGoal(ioGroup, std::make_unique<KDUGGather>(theTargetComplex, nullptr, uint8_t{1}, uint8_t{0}),
                    kkdgoaGatherResource, inAppend);
      return;
    }
  }
  const KDPlayer* const theTargetOwner = ioTarget.GetOwner();
  // Hostility is asked from the ordering player's side only; a target without an owner is never an
  // enemy.
  const bool theEnemy = theTargetOwner != nullptr && theTargetOwner != theOwner && theOwner->IsHostileToward(theTargetOwner);
  if (theEnemy && OrKindOf(*theMembers.front()) != kOrNavalCitizenKind) {
    // Against an enemy only codes 0 and 6 attack. Other codes leave this branch without an order
    // and go on to the last rules, where move and patrol still lead to the target's position.
    if (inCode == kOrMoveOrGather || inCode == kOrAttack) {
      auto theGoal = std::make_unique<KDUGAttackUnit>(theMembers.front(), &ioTarget, uint8_t{1});
      OrGiveGroupGoal(ioGroup, std::move(theGoal), kkdgoaAttackEnemyUnit, inAppend);
      return;
    }
  } else if (inCode == kOrFollow && theTargetComplex != nullptr) {
    for (KDComplexUnit* const theMember : theMembers) {
      if (theMember == theTargetComplex) continue;
      // Both sides are squared, so the limit is 16: a squared distance of 25 walks first, one of 9
      // only starts to follow.
      if (theMember->GetTileDistanceSquared(ioTarget) > kOrFollowReach * kOrFollowReach) {
        OrGiveUnitGoal(*theMember, OrMoveGoal(thePoint, false, false), kkdgoaPrepareToMove, inAppend);
      }
      theMember->SetFollowedUnit(theTargetComplex);
    }
    return;
  } else if (theTargetComplex != nullptr && theTargetComplex->mHitPoints < theTargetComplex->GetMaxHitPoints() &&
             inCode != kOrGarrison && inCode != kOrBoard && !theEnemy) {
    // Reached for a hurt target that is not an enemy. If at least one member can heal, the healers
    // go to work and the rest get no order. If none can, the chain goes on, so a move code still
    // brings the group to the target.
    bool theHealed = false;
    for (KDComplexUnit* const theMember : theMembers) {
      if (theMember == theTargetComplex || theMember->mUnitClass == nullptr ||
          theMember->mUnitClass->mBaseHealingPoints <= 0) {
        continue;
      }
      OrGiveUnitGoal(*theMember, std::make_unique<KDUGHealUnit>(theTargetComplex, uint8_t{1}), kkdgoaHealUnit, inAppend);
      theHealed = true;
    }
    if (theHealed) return;
  }
  // Garrisoning and boarding work only with the ordering player's own units; an ally's building or
  // transport does not match.
  if (theTargetOwner == theOwner && theTargetComplex != nullptr && ioTarget.mUnitClass != nullptr) {
    if (inCode == kOrGarrison && ioTarget.mUnitClass->mContainerValues.mPassengerCapacity > 0 &&
        ioTarget.mUnitClass->IsBuilding()) {
      OrGiveGroupGoal(ioGroup, std::make_unique<KDUGLoadGarrison>(theTargetComplex, theMembers, uint8_t{1}),
                    kkdgoaPrepareToMove, inAppend);
      return;
    }
    if (inCode == kOrBoard && dynamic_cast<KDUCTransport*>(ioTarget.mUnitClass) != nullptr) {
      OrGiveGroupGoal(ioGroup, std::make_unique<KDUGLoadTransport>(theTargetComplex, theMembers, uint8_t{1}),
                    kkdgoaPrepareToMove, inAppend);
      return;
    }
  }
  // Codes 3 to 7 that met no rule above end here without an order.
  if (inCode == kOrMoveOrGather || inCode == kOrMove || inCode == kOrPatrol) {
    OrOrderGroupToPoint(ioGroup, inCode, thePoint, inAppend);
  }
}

}  // namespace

// Each player's units are spread over the targets, with one new group for each target served.
void KDSMEffect::OrderObjectToObject(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  KDSMObject* const theDestination = ioManager.GetObject(mDestinationObject);
  if (theObject == nullptr || theDestination == nullptr) return;
  // The units are copied out before the destination is collected, so the order also holds together
  // when both ids name the same object.
  const std::vector<KDComplexUnit*> theUnits = OrTakeUnits(*theObject);
  theDestination->CollectUnits(false, true);
  std::vector<KDUnit*> theTargets;
  for (const uint32_t theID : theDestination->mUnitIds) {
    if (auto* const theTarget = static_cast<KDUnit*>(gWorld.FindUnit(theID))) theTargets.push_back(theTarget);
  }
  if (theUnits.empty() || theTargets.empty()) return;
  const OrOwnerLists theLists = OrSortByOwner(theUnits);
  for (uint32_t p = 0; p < theLists.size(); ++p) {
    const std::vector<KDComplexUnit*>& theOwned = theLists[p];
    KDPlayer* const theOwner = gWorld.GetKDPlayer(p);
    if (theOwned.empty() || theOwner == nullptr) continue;
    // Never more groups than units or targets: two units facing five targets serve only the first
    // two.
    const size_t theGroups = std::min(theOwned.size(), theTargets.size());
    for (size_t j = 0; j < theGroups; ++j) {
      KDUnit* const theTarget = theTargets[j];
      // Units dealt to a target that is off the map get no order; they are not dealt again to the
      // other targets.
      if (OrIsOffMap(*theTarget)) continue;
      std::vector<KDComplexUnit*> theDealt;
      // Deals the units like cards: with five units and two targets, group 0 takes units 0, 2 and
      // 4, and group 1 takes 1 and 3.
      for (size_t i = j; i < theOwned.size(); i += theGroups) theDealt.push_back(theOwned[i]);
      KDActiveGroup* const theGroup = OrMakeGroup(*theOwner, theDealt);
      if (theGroup != nullptr) OrOrderGroupToUnit(*theGroup, mOrder, *theTarget, mImmediate != 0);
    }
  }
}

// Brings units that are off the map into the area first, then orders every owner's group to one
// shared point drawn from it.
void KDSMEffect::OrderObjectToArea(KDScenarioManager& ioManager) const {
  KDSMObject* const theObject = ioManager.GetObject(mObject);
  if (theObject == nullptr) return;
  KDSMArea* const theArea = ioManager.GetArea(mDestinationArea);
  bool theHasPoint = false;
  GE3DPoint thePoint;
  if (theArea != nullptr && !theArea->HasNoLocation() && !theArea->HasNegativeLocation()) {
    std::vector<U2DPoint> theTiles;
    theArea->GetTiles(theTiles);
    // An area whose tiles are all gone gives no point.
    if (!theTiles.empty()) {
      // A single draw, made before the units are looked at, so the generator advances equally
      // whether or not the object has units left. The added half aims at the tile's centre: tile
      // 12, 7 gives 12.5, 7.5.
      const U2DPoint theTile = theTiles[static_cast<size_t>(KDRandomVectorIndex(theTiles.size()))];
      thePoint = gWorld.GetGroundPoint(GE3DPoint(static_cast<float>(theTile.mX) + 0.5f,
                                                 static_cast<float>(theTile.mY) + 0.5f, 0.0f));
      theHasPoint = true;
    }
  }
  const std::vector<KDComplexUnit*> theUnits = OrTakeUnits(*theObject);
  for (KDComplexUnit* const theUnit : theUnits) {
    if (!OrIsOffMap(*theUnit) || theArea == nullptr) continue;
    if (theUnit->mContainer != nullptr && OrKindOf(*theUnit) == kOrFlyingKind) continue;
    // The placement search reads the area from the object, so the destination is lent to it for
    // the call. Both fields are put back before the result is tested, so a failed search also
    // leaves the object unchanged.
    const int32_t theSavedArea = theObject->mArea;
    const int32_t theSavedMode = theObject->mAreaMode;
    theObject->mArea = mDestinationArea;
    theObject->mAreaMode = KDSMObject::kMustHold;
    float theAt[2] = {0.0f, 0.0f};
    const bool theFound =
        theUnit->mUnitClass != nullptr && theObject->FindPlacementTile(theUnit->mUnitClass->mClassID, theAt, true);
    theObject->mArea = theSavedArea;
    theObject->mAreaMode = theSavedMode;
    // A unit for which no tile is found stays off the map but remains in theUnits, so it is still
    // offered to its owner's group below.
    if (!theFound) continue;
    theUnit->SetPosition(gWorld.GetGroundPoint(GE3DPoint(theAt[0], theAt[1], 0.0f)), true);
    if (theHasPoint) theUnit->FacePoint(thePoint);
  }
  // Stands after the placement loop: without a point to go to, units may still have been placed,
  // but no group is formed.
  if (!theHasPoint) return;
  const OrOwnerLists theLists = OrSortByOwner(theUnits);
  for (uint32_t p = 0; p < theLists.size(); ++p) {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(p);
    if (theLists[p].empty() || theOwner == nullptr) continue;
    KDActiveGroup* const theGroup = OrMakeGroup(*theOwner, theLists[p]);
    if (theGroup != nullptr) OrOrderGroupToPoint(*theGroup, mOrder, thePoint, mImmediate != 0);
  }
}
