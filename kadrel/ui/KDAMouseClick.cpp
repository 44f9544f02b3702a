// The mouse-click action: the right-click rules and the left-click select.
#include "kadrel/ui/KDAMouseClick.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ge/GETerrainMesh.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFastMath.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/communications/KDMTransportOrders.h"
#include "kadrel/core/KDGlobals.h"
#include "kadrel/core/KDPreferences.h"
#include "kadrel/graphics/KDDNewGfxEffects.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDUnitPicker.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/ui/KDCommunicationsLink.h"
#include "kadrel/ui/KDUserInterface.h"
#include "kadrel/ui/KDUserInterfaceHelpers.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDDoppelgangerManager.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kkdClickNoClass = 780;       ///< never selected by a click
constexpr int32_t kkdClickGroundAttacker = 507;
constexpr int32_t kkdClickBoarder = 1376;
constexpr int32_t kkdClickRaider = 1385;
constexpr int32_t kkdClickHunterClass = 779;
constexpr int32_t kkdClickNatureCastPower = 1812;
constexpr uint32_t kkdClickStatistic = 21;     ///< orders given
constexpr uint8_t kkdAllPlayers = 255;

/// A class's ability bits run from 0 to 20; the higher numbers the rules
/// test (the farm, drop-off, healer and caster marks) are its flag bits.
bool ClickHasAbility(const KDUnit* inUnit, uint32_t inBit) {
  // A missing unit or class reads as having no ability, so callers can pass GetMember(0) or a
  // failed pick straight in.
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return false;
  // The number itself picks the table: 7 is looked up among the abilities, 43 among the flags,
  // both unshifted.
  return inBit < kkdUnitAbilityBits ? inUnit->mUnitClass->TestAbility(inBit) : inUnit->mUnitClass->TestFlag(inBit);
}
// Returns the first match in the group's member order and takes no reference, so the result must
// not be released.
KDComplexUnit* ClickFirstWith(const KDSelectedGroup& inSelection, uint32_t inBit) {
  for (KDComplexUnit* theMember : inSelection.GetMembers()) {
    if (ClickHasAbility(theMember, inBit)) return theMember;
  }
  return nullptr;
}
// The -1 for a missing unit or class matches no class the click rules compare with, so such a unit
// falls to their default branches.
int32_t ClickClassID(const KDUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mClassID : -1;
}
int32_t ClickKind(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mUnitClass != nullptr ? inUnit->mUnitClass->mKind : -1; }
// A unit without an owner counts as nature's, just like one of player 0.
bool ClickIsNature(const KDUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return theOwner == nullptr || theOwner->GetNumber() == 0;
}
bool ClickIsBuilding(const KDUnit* inUnit) { return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->IsBuilding(); }
/// 1 land, 2 water, 0 neither.
int32_t ClickDomain(const KDUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mUnitClass == nullptr) return 0;
  const uint8_t theDomain = inUnit->mUnitClass->mMovementDomain;
  // Land is tested first, so a class with both the land and water bits counts as land.
  if ((theDomain & kkdmdLand) != 0) return 1;
  if ((theDomain & kkdmdWater) != 0) return 2;
  return 0;
}
// Here 1000 is the value of a class that is no animal; any other value, 0 included, makes the unit
// one.
bool ClickIsAnimal(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mAnimalValue != 1000; }
/// Units of a transport class take passengers on a click.
bool ClickIsOpenTransport(const KDUnit& inUnit) { return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mIsTransport != 0; }
// A unit without a class upgrade has no speed to read and counts as immobile.
bool ClickIsMobile(const KDUnit& inUnit) { return inUnit.mClassUpgrade != nullptr && inUnit.mClassUpgrade->mSpeed > 0.0f; }
/// A rallying class: a producing building.
bool ClickHasRallyFlag(const KDUnit* inUnit) { return ClickIsBuilding(inUnit); }
bool ClickIsBuildingOfDomainOne(const KDUnit* inUnit) { return ClickIsBuilding(inUnit) && ClickDomain(inUnit) == 1; }
bool ClickIsOwnedBy(const KDUnit& inUnit, const KDPlayer* inPlayer) { return inUnit.GetOwner() == inPlayer; }
/// A worker can work at a unit that holds resources, and at its owner's
/// buildings (building, repairing and working there).
bool ClickCanGatherFrom(const KDComplexUnit* inGatherer, const KDUnit& inTarget) {
  if (inGatherer == nullptr) return false;
  // Resources count whoever owns the unit, which is why OrderOnTarget tests ownership again once
  // this has returned true.
  if (inTarget.mResourceAmount > 0 && inTarget.mResourceType != 0) return true;
  return inTarget.GetOwner() == inGatherer->GetOwner() && ClickIsBuilding(&inTarget);
}

/// The unit the local player may target. A unit it cannot see is targeted
/// only as the player remembers it: when every tile of it is explored, its
/// own image on its tile keeps it, else the last unit the player keeps an
/// image of there stands in for it; otherwise it is dropped.
KDUnit* ClickApplyVisibility(KDUnit* inUnit) {
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  if (inUnit == nullptr || thePlayer == nullptr) return inUnit;
  if (KDIsUnitVisibleToPlayer(*inUnit, *thePlayer, 1)) return inUnit;
  auto* const theMap = dynamic_cast<KDMap*>(gWorld.mMap);
  KDTile* const theTile = theMap != nullptr ? theMap->GetKDTile(inUnit->mTileX, inUnit->mTileY) : nullptr;
  bool theExplored = theTile != nullptr;
  const int32_t theSize = inUnit->mUnitClass != nullptr ? std::max(inUnit->mUnitClass->mFootprintSize, 1) : 1;
  // The footprint runs from the unit's tile towards higher columns and rows: size 3 at (10, 20)
  // tests the nine tiles up to (12, 22). One unexplored or missing tile ends both loops and drops
  // the unit.
  for (int32_t r = 0; r < theSize && theExplored; ++r) {
    for (int32_t c = 0; c < theSize && theExplored; ++c) {
      const KDTile* const theCovered = theMap->GetKDTile(inUnit->mTileX + c, inUnit->mTileY + r);
      theExplored = theCovered != nullptr && KDTileIsExploredBy(*theMap, theCovered, *thePlayer);
    }
  }
  if (theExplored) {
    if (gDoppelgangerManager.HasImageOf(theTile, inUnit, thePlayer->GetNumber())) return inUnit;
    KDUnit* theRemembered = nullptr;
    // The loop does not stop at a match, so among several valid images of this viewer the last one
    // in the list wins.
    for (const KDDoppelganger* theImage : theTile->GetDoppelgangers()) {
      // A fallen unit's image is no target.
      if (theImage->GetViewer() == thePlayer && theImage->IsUnitValid()) theRemembered = theImage->GetUnit();
    }
    if (theRemembered != nullptr) {
      theRemembered->Reference();
      inUnit->Dereference();
      return theRemembered;
    }
  }
  inUnit->Dereference();
  return nullptr;
}

// The picked unit comes back with a reference that the caller must release; without a picker the
// click simply finds nothing.
KDUnit* ClickPick(bool inAlternate, int32_t inStrategy) {
  if (gUnitPicker == nullptr) return nullptr;
  return gUnitPicker->GetPickedUnit(KDGetMousePoint(), inAlternate, inStrategy, true);
}

// The force bit is passed inverted and the queue bit as it is: modifiers 0 give true and false, 2
// gives false and false, 3 gives false and true.
KDMessage* ClickPathTo(float inX, float inY, uint32_t inModifiers, bool inFacingSet, float inFacingAngle, bool inFormation) {
  return new KDMPathTo(inX, inY, (inModifiers & kkdModifierForce) == 0, inFacingSet, inFacingAngle, inFormation,
                       (inModifiers & kkdModifierQueue) != 0, false, false);
}
bool ClickFormationPreference() { return gPreferences.GetData().mFormationMovement != 0; }
}  // namespace

// From (0, 0) a goal at (0, 5) gives 0, one at (5, 0) gives -pi/2 and one at (-5, 0) gives +pi/2,
// so angles grow counterclockwise from the +y axis.
float KDComputeFacingAngle(float inFromX, float inFromY, float inToX, float inToY) {
  return UMArcTan2(-(inToX - inFromX), inToY - inFromY);
}

GE2DPoint KDGetMousePoint() {
  if (gUIManager == nullptr) return {0.0f, 0.0f};
  const UIPoint thePoint = gUIManager->GetMousePoint();
  return {thePoint.mX, thePoint.mY};
}

void KDQueueInterfaceAction(KDAction* inAction) {
  if (gUserInterfaceThread != nullptr) gUserInterfaceThread->QueueAction(inAction);
}

// Holding null releases a message that was never sent and does not queue the dying action.
KDAMouseClick::~KDAMouseClick() { Hold(nullptr); }

// Takes over the caller's reference to inMessage. Select and Prepare return early while a message
// waits, so only the destructor finds an old one to release here.
void KDAMouseClick::Hold(KDMessage* inMessage) {
  if (mMessage != nullptr) mMessage->Dereference();
  mMessage = inMessage;
  if (mMessage != nullptr) KDQueueInterfaceAction(this);
}

void KDAMouseClick::LoadMarkers() {
  for (uint32_t i = 0; i < 2; ++i) mMarkerEffect[i] = KDDNewGfxEffects::GetEffect(20 + i);
}

// Both the instance numbers and the effects are reset, so a second call does nothing, and
// ShowMarker starts no marker until LoadMarkers has run again.
void KDAMouseClick::ReleaseMarkers() {
  for (uint32_t i = 0; i < 2; ++i) {
    if (mMarkerInstance[i] != -1 && gFXManager != nullptr) gFXManager->RemoveInstance(mMarkerInstance[i]);
    mMarkerInstance[i] = -1;
    mMarkerEffect[i] = nullptr;
  }
}

void KDAMouseClick::Perform() {
  KDMessage* theMessage = mMessage;
  // The slot is emptied before sending, which lets the next click prepare a message. The action
  // does not touch the message after handing it over.
  mMessage = nullptr;
  if (theMessage == nullptr) return;
  // Counts each held message, selections included; a rally is sent by SendRally directly and does
  // not pass through here.
  if (KDPlayer* thePlayer = gWorld.GetLocalPlayer()) thePlayer->mStatistics.AddToStat(kkdClickStatistic, 1);
  KDSendToAllPlayers(theMessage);
}

void KDAMouseClick::Select(uint32_t inFlags, KDUnit* inUnit) {
  if (mMessage != nullptr) return;
  KDUnit* theUnit = inUnit;
  if (theUnit == nullptr) {
    theUnit = ClickPick(false, kkdUPCPSLocal);
  } else {
    // A given unit gets a reference of its own to match the one a pick brings, so the single
    // release below fits both cases.
    theUnit->Reference();
  }
  KDMessage* theMessage = nullptr;
  if (theUnit != nullptr) {
    const KDUnitClass* theClass = theUnit->mUnitClass;
    // One of nature's units whose class has flag 0 is refused unless its kind is 28; for units of
    // real players that flag does not matter.
    const bool theSelectable = theClass != nullptr && theClass->mClassID != kkdClickNoClass &&
                               (!ClickIsNature(*theUnit) || !theClass->mFlags.Test(0) || theClass->mKind == 28);
    if (theSelectable) {
      // Bit 0 wins over bit 1: flags of 3 send the always-add message, 2 the plain add, and 0
      // replaces the selection.
      if ((inFlags & 1u) != 0) {
        theMessage = new KDMAlwaysAddUnitToSelectedGroup(theUnit->mUnitID);
      } else if ((inFlags & 2u) != 0) {
        theMessage = new KDMAddUnitToSelectedGroup(theUnit->mUnitID);
      } else {
        theMessage = new KDMSelectUnit(theUnit->mUnitID);
      }
    }
    // A unit that was found but may not be selected ends here without a message, so clicking it
    // leaves the selection as it was; only a click on nothing unselects.
    theUnit->Dereference();
  } else if (inFlags == 0) {
    theMessage = new KDMUnselectAllUnits();
  }
  if (theMessage != nullptr) Hold(theMessage);
}

bool KDAMouseClick::SendRally(float inX, float inY, bool inHit, uint32_t inModifiers) {
  const KDSelectedGroup& theSelection = *KDGetLocalSelection();
  KDComplexUnit* theFirst = theSelection.GetMember(0);
  // The whole group must be of one kind that goes with its ability: kind 2 or 31 with 5, 29 with
  // 15, 30 with 17. A mix of kinds 2 and 31 does not rally.
  const bool theRallyGroup = ((KDAllMembersOfKind(theSelection, 2) || KDAllMembersOfKind(theSelection, 31)) && KDSelectionHasAbility(theSelection, 5)) ||
                             (KDAllMembersOfKind(theSelection, 29) && KDSelectionHasAbility(theSelection, 15)) ||
                             (KDAllMembersOfKind(theSelection, 30) && KDSelectionHasAbility(theSelection, 17));
  if (!theRallyGroup || !ClickHasRallyFlag(theFirst)) return false;
  KDUnit* theTarget = ClickPick(KDSelectionHasAbility(theSelection, 1), kkdUPCPSTarget);
  // Nature's units, immobile units such as buildings, and units of kind 31 skip this release and
  // stay candidates for the rally target.
  if (theTarget != nullptr && !ClickIsNature(*theTarget) && ClickIsMobile(*theTarget) && ClickKind(theTarget) != 31) KDReleaseUnit(theTarget);
  theTarget = ClickApplyVisibility(theTarget);
  if (inHit) {
    // All bits set stands for a rally on bare ground. Only the first member's goal is set, even
    // when several buildings are selected.
    const uint32_t theTargetID = theTarget != nullptr ? theTarget->mUnitID : 0xFFFFFFFFu;
    KDSendToAllPlayers(new KDMSetRallyGoal(theFirst->mUnitID, inX, inY, theTargetID, (inModifiers & kkdModifierQueue) != 0));
  }
  KDReleaseUnit(theTarget);
  // A rallying group returns true even when the click missed the ground, so Prepare does not go on
  // to give it a move or attack order.
  return true;
}

KDMessage* KDAMouseClick::OrderWithoutTarget(KDUnit* inTarget, float inX, float inY, bool inHit, uint32_t inModifiers,
                                             bool inFacingSet, float inFacingAngle) {
  // Without a ground hit there is no order at all, even for a raider or boarder with a unit under
  // the mouse.
  if (!inHit) return nullptr;
  const KDComplexUnit* theFirst = KDGetLocalSelection()->GetMember(0);
  const KDPlayer* theOwner = theFirst != nullptr ? theFirst->GetOwner() : nullptr;
  const auto thePath = [&] { return ClickPathTo(inX, inY, inModifiers, inFacingSet, inFacingAngle, ClickFormationPreference()); };
  switch (ClickClassID(theFirst)) {
    case kkdClickGroundAttacker: {
      const auto* theMap = static_cast<const KDMap*>(gWorld.mMap);
      const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
      // Adding 0.5 before the floor picks the nearest tile: 4.4 becomes 4, while 4.5 and 4.6
      // become 5.
      const RTSTile* theTile = theMap != nullptr ? theMap->GetTile(static_cast<int32_t>(std::floor(inX + 0.5f)),
                                                                   static_cast<int32_t>(std::floor(inY + 0.5f)))
                                                 : nullptr;
      if (theTile != nullptr && thePlayer != nullptr && KDTileIsVisibleTo(*theMap, theTile, *thePlayer)) {
        return new KDMAttackGround(inX, inY);
      }
      // A tile the player cannot see now gives no order, not even a move towards it.
      return nullptr;
    }
    case kkdClickBoarder:
      if (inTarget == nullptr) return thePath();
      // A boarder attacks any other unit unless the two owners hold stance zero towards each
      // other; among such players it boards an open transport or else walks to the clicked point.
      if (inTarget != theFirst && !KDPlayersHaveMutualStanceZero(inTarget->GetOwner(), theOwner)) {
        return new KDMAttackUnit(inTarget->mUnitID, false, false);
      }
      if (ClickIsOpenTransport(*inTarget)) return new KDMLoadTransport(inTarget->mUnitID, 0xFFFFFFFFu, false);
      return thePath();
    case kkdClickRaider:
      if (inTarget == nullptr) return thePath();
      // A raider attacks only units with neither flag 0 nor flag 2, and of nature's units only
      // animals.
      if (!inTarget->mUnitClass->mFlags.Test(0) && !inTarget->mUnitClass->mFlags.Test(2) &&
          (!ClickIsNature(*inTarget) || ClickIsAnimal(*inTarget)) &&
          !KDPlayersHaveMutualStanceZero(inTarget->GetOwner(), theOwner)) {
        return new KDMAttackUnit(inTarget->mUnitID, false, false);
      }
      if (inTarget->GetOwner() == theOwner && ClickIsOpenTransport(*inTarget)) {
        return new KDMLoadTransport(inTarget->mUnitID, 0xFFFFFFFFu, false);
      }
      // Unlike a boarder, a raider does not fall back to a move when the clicked unit suits
      // neither rule.
      return nullptr;
    default:
      return thePath();
  }
}

// The rules run in a fixed order and the first match decides: gathering and repair, hostile
// targets, healing, then the player's own units. Moving one up changes what a click means, since
// later rules rely on the earlier ones having declined.
KDMessage* KDAMouseClick::OrderOnTarget(KDUnit& inTarget, KDUnit* inSecond, float inX, float inY, uint32_t inModifiers,
                                        bool inFacingSet, float inFacingAngle) {
  const KDSelectedGroup& theSelection = *KDGetLocalSelection();
  const KDPlayer* thePlayer = gWorld.GetLocalPlayer();
  const bool theQueue = (inModifiers & kkdModifierQueue) != 0;
  const uint32_t theID = inTarget.mUnitID;
  // This test comes before every rule, so a class that fails it with no particular attacker gives
  // no order at all, not even a move.
  if (!KDCanAttackUnit(nullptr, inTarget.mUnitClass)) return nullptr;
  // Moves to the target's own position rather than the clicked point, which can lie elsewhere on a
  // large unit.
  const auto thePathToTarget = [&] {
    const GE2DPoint theAt = inTarget.GetPosition2D();
    return ClickPathTo(theAt.x, theAt.y, inModifiers, inFacingSet, inFacingAngle, ClickFormationPreference());
  };

  // Gathering.
  KDComplexUnit* theLandCitizen = ClickFirstWith(theSelection, 1);
  KDComplexUnit* theNavalCitizen = ClickFirstWith(theSelection, 7);
  if (ClickCanGatherFrom(theLandCitizen, inTarget) || ClickCanGatherFrom(theNavalCitizen, inTarget)) {
    // This runs before the hostile rule, so with a worker selected, a unit of another player that
    // holds resources is gathered from and not attacked.
    if (!ClickIsOwnedBy(inTarget, thePlayer)) return new KDMGatherResource(theID, theQueue);
    // Damage comes before work: a land worker clicking a building at 400 of 500 hit points repairs
    // it, and at 500 goes on to the rules below.
    if (KDSelectionHasAbility(theSelection, 1) && (ClickIsBuilding(&inTarget) || ClickHasAbility(&inTarget, 43)) &&
        inTarget.mHitPoints < inTarget.GetMaxHitPoints()) {
      return new KDMRepairUnit(theID, theQueue);
    }
    if (!ClickIsBuilding(&inTarget)) return nullptr;
    if (theSelection.GetMemberCount() > 1 && ClickHasAbility(&inTarget, 53)) {
      std::vector<KDUnit*> theFarms;
      KDFindAdjacentFarms(inTarget, theFarms);
      // Only exactly one adjacent farm makes the choice clear; with none, or with two or more, the
      // group is sent to work at the clicked building.
      if (theFarms.size() == 1) return new KDMSmartFarmers(theFarms.front()->mUnitID, theQueue);
    }
    return new KDMGatherResource(theID, theQueue);
  }

  // A hostile target.
  const KDPlayer* theTargetOwner = inTarget.GetOwner();
  // Any stance other than 0 towards the target's owner counts as hostile here. A unit without an
  // owner skips this block and ends in the plain move further down.
  if (theTargetOwner != thePlayer && thePlayer != nullptr && theTargetOwner != nullptr &&
      thePlayer->GetStance(theTargetOwner->GetNumber()) != 0) {
    // Every hostile unit is attacked except one of nature's that still holds resources: an amount
    // of 100 with a type set skips this block, an amount of 0 does not.
    if (inTarget.mResourceType == 0 || !ClickIsNature(inTarget) || inTarget.mResourceAmount < 1) {
      // Conversion rides on the attack order as a flag. It needs a member with ability 3, a
      // nonzero conversion rate and the class's consent to this target; otherwise the order is a
      // plain attack.
      KDComplexUnit* theConverter = KDSelectionHasAbility(theSelection, 3) ? ClickFirstWith(theSelection, 3) : nullptr;
      const bool theConvert = theConverter != nullptr && inTarget.mComplexUnit != nullptr &&
                              theConverter->mUnitClass->mConversionRate != 0.0f &&
                              theConverter->mUnitClass->CanConvert(theConverter, &inTarget);
      // A hostile target with no hit points left cannot be attacked, so the group walks to the
      // clicked point.
      if (inTarget.mHitPoints < 1) return ClickPathTo(inX, inY, inModifiers, inFacingSet, inFacingAngle, ClickFormationPreference());
      return new KDMAttackUnit(theID, theQueue, theConvert);
    }
    if (ClickIsAnimal(inTarget) || (theLandCitizen != nullptr && theLandCitizen->mClassUpgrade != nullptr &&
                               theLandCitizen->mClassUpgrade->mWorkRate > 0)) {
      // The first member's class decides for the whole selection: hunters attack the animal, any
      // other group is sent to gather it.
      if (ClickClassID(theSelection.GetMember(0)) == kkdClickHunterClass) return new KDMAttackUnit(theID, theQueue, false);
      return new KDMGatherResource(theID, theQueue);
    }
    const KDComplexUnit* theFirst = theSelection.GetMember(0);
    if (ClickIsBuildingOfDomainOne(theFirst) || (ClickKind(theFirst) == 21 && ClickDomain(theFirst) == 2)) {
      return new KDMSetRallyGoal(theFirst->mUnitID, inX, inY, theID, theQueue);
    }
    return ClickPathTo(inX, inY, inModifiers, inFacingSet, inFacingAngle, ClickFormationPreference());
  }

  // Healing.
  KDComplexUnit* theFirst = theSelection.GetMember(0);
  // Healing looks at the second pick, not at inTarget, so the unit healed can differ from the one
  // the other rules judge.
  if (ClickHasAbility(theFirst, 28) && inSecond != nullptr && inSecond->mHitPoints >= 1 && inSecond->mComplexUnit != nullptr &&
      KDCanHealUnit(theFirst, inSecond->mComplexUnit)) {
    return new KDMHealUnit(inSecond->mUnitID);
  }

  // What is neither hostile nor the player's own is only walked to. Every rule below can rely on
  // the local player owning inTarget.
  if (!ClickIsOwnedBy(inTarget, thePlayer)) return thePathToTarget();

  // The player's own target.
  if (ClickKind(&inTarget) == 25 && KDSelectionHasAbility(theSelection, 1) && inSecond != nullptr &&
      (ClickIsBuilding(inSecond) || ClickHasAbility(inSecond, 30)) && inSecond->mHitPoints < inSecond->GetMaxHitPoints()) {
    return new KDMRepairUnit(inSecond->mUnitID, theQueue);
  }
  // The worker's ability must fit the building's mark: 1 goes with 39 and 7 with 40, so a
  // selection with ability 7 alone gets no drop-off at a building marked only 39.
  if ((KDSelectionHasAbility(theSelection, 1) && ClickHasAbility(&inTarget, 39)) ||
      (KDSelectionHasAbility(theSelection, 7) && ClickHasAbility(&inTarget, 40))) {
    if (ClickHasAbility(&inTarget, 55)) return new KDMSmartFarmers(theID, theQueue);
    return new KDMDropoffResource(theID);
  }
  if (ClickIsOpenTransport(inTarget)) return new KDMLoadTransport(theID, 0xFFFFFFFFu, false);
  if (ClickIsBuildingOfDomainOne(&inTarget) && ClickDomain(theFirst) == 1) return new KDMReturnToBase(theID, theQueue);
  if (ClickKind(&inTarget) == 21 && ClickDomain(&inTarget) == 2 && ClickDomain(theFirst) == 2) return new KDMReturnToBase(theID, theQueue);
  // Every selected member must be in set 193 and the target's class in set 209. The ability test
  // also proves theFirst is not null before its owner is read.
  if (ClickHasAbility(theFirst, 35) && theFirst->GetOwner() == theTargetOwner &&
      theSelection.CountMembersInUnitSet(193) == theSelection.GetMemberCount() &&
      gUnitSetManager.UnitSetContainsClass(ClickClassID(&inTarget), 209)) {
    const GE3DPoint theAt = inTarget.GetPosition();
    return new KDMCastCalamity(theFirst->mUnitID, theID, {theAt.x, theAt.y, theAt.z}, kkdClickNatureCastPower);
  }
  if (inTarget.mComplexUnit != nullptr && theFirst->IsFriendlyMobileUnit(inTarget.mComplexUnit)) {
    return new KDMFollowUnit(theID);
  }
  return thePathToTarget();
}

// A click becomes at most one message. A dragged facing moves the group, a rallying group is
// served at once, and otherwise two picks choose between OrderWithoutTarget and OrderOnTarget. The
// marker is shown last, while the target is still referenced, and the message is then held for
// Perform.
void KDAMouseClick::Prepare(float inX, float inY, bool inHit, uint32_t inModifiers, bool inFacingSet, float inFacingAngle,
                            bool inFacingDragged) {
  const KDSelectedGroup* theSelection = KDGetLocalSelection();
  if (mMessage != nullptr || theSelection == nullptr || theSelection->GetMemberCount() == 0) return;
  // A facing never reaches an order unless it is a number.
  if (!std::isfinite(inFacingAngle)) {
    inFacingSet = false;
    inFacingAngle = 0.0f;
  }
  KDMessage* theMessage = nullptr;
  KDUnit* theTarget = nullptr;
  if (inFacingDragged) {
    // A dragged facing forces formation movement whatever the preference says, and skips both
    // picks, so units under the mouse do not matter.
    if (inHit) theMessage = ClickPathTo(inX, inY, inModifiers, inFacingSet, inFacingAngle, true);
  } else if (SendRally(inX, inY, inHit, inModifiers)) {
    // The rally has already been sent, so nothing is held and no marker is shown.
    return;
  } else {
    const bool theAlternate = KDSelectionHasAbility(*theSelection, 1) || KDSelectionHasAbility(*theSelection, 7);
    theTarget = ClickPick(theAlternate, kkdUPCPSTarget);
    KDUnit* theSecond = ClickPick(theAlternate, kkdUPCPSLocal);
    // With no second pick the target serves as both. It gets another reference because the two
    // pointers are released separately below.
    if (theSecond == nullptr && theTarget != nullptr) {
      theSecond = theTarget;
      theSecond->Reference();
    }
    // Class 315 and nature's animals skip the visibility step, so they stay targets even where the
    // player cannot see them now.
    const bool theRemembered = theTarget != nullptr && (ClickClassID(theTarget) == 315 ||
                                                        (ClickIsNature(*theTarget) && ClickIsAnimal(*theTarget)));
    if (!theRemembered) theTarget = ClickApplyVisibility(theTarget);
    const KDComplexUnit* theFirst = theSelection->GetMember(0);
    const bool theExcluded = theTarget != nullptr && theTarget->mUnitClass != nullptr &&
                             theTarget->mUnitClass->IsExcludedFromSearch(theTarget);
    // A first member of the raider or boarder class goes this way even with a usable target, since
    // its own rules replace the general ones.
    if (ClickClassID(theFirst) == kkdClickRaider || ClickClassID(theFirst) == kkdClickBoarder || theTarget == nullptr || theExcluded) {
      theMessage = OrderWithoutTarget(theTarget, inX, inY, inHit, inModifiers, inFacingSet, inFacingAngle);
    } else {
      theMessage = OrderOnTarget(*theTarget, theSecond, inX, inY, inModifiers, inFacingSet, inFacingAngle);
    }
    KDReleaseUnit(theSecond);
  }
  // A target dropped by the visibility step is null by now, so the click is marked as ground and
  // the marker does not give the hidden unit away.
  ShowMarker(theTarget, inX, inY);
  KDReleaseUnit(theTarget);
  if (theMessage != nullptr) Hold(theMessage);
}

void KDAMouseClick::ShowMarker(KDUnit* inTarget, float inX, float inY) {
  // A unit without hit points still counts while it holds resources, unless its kind is 6 or 22;
  // otherwise the click is marked as ground.
  const bool theOnUnit = inTarget != nullptr && (inTarget->mHitPoints >= 1 ||
                                                 (inTarget->mResourceAmount != 0 && ClickKind(inTarget) != 6 && ClickKind(inTarget) != 22));
  const uint32_t theIndex = theOnUnit ? 0 : 1;
  // During a pause the earlier marker of this index is removed before another is started; outside
  // a pause it is left alone.
  if (gCommunications != nullptr && gCommunications->IsGamePaused() && mMarkerInstance[theIndex] != -1) {
    if (gFXManager != nullptr) gFXManager->RemoveInstance(mMarkerInstance[theIndex]);
    mMarkerInstance[theIndex] = -1;
  }
  if (theOnUnit) return;
  float theZ = 0.0f;
  if (const auto* theMap = static_cast<const KDMap*>(gWorld.mMap)) {
    const auto theColumn = static_cast<int32_t>(std::floor(inX + 0.5f));
    const auto theRow = static_cast<int32_t>(std::floor(inY + 0.5f));
    // The height is held at 0 or above, so ground at -1.5 puts the marker at 0. Outside the mesh
    // it also stays at 0.
    if (theMap->GetTerrainMesh().GetIsValidVertex(theColumn, theRow)) theZ = std::max(0.0f, theMap->GetTerrainMesh().GetMeshZ(inX, inY));
  }
  // The position fields are written only past this test, so they keep the last marker that was
  // started, not the last click.
  if (gPreferences.GetData().mMovieMode != 0 || mMarkerEffect[1] == nullptr || gFXManager == nullptr) return;
  mMarkerX = inX;
  mMarkerY = inY;
  mMarkerZ = theZ;
  const GE3DPoint thePoint{inX, inY, theZ};
  mMarkerInstance[1] = gFXManager->StartEffect(mMarkerEffect[1], &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, 0, 0);
}
