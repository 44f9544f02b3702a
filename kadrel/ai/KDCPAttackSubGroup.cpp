// The attack subgroup base: controllers, centre, orders to units, states and
// conditions, and the saved record.
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPASGUFactory.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackFormation.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDRegionCounts.h"
#include "kadrel/units/KDUnitVisibility.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

/// Version step that added the calamity cooldowns to the record.
inline constexpr uint32_t kkdsvSubGroupCooldownsMajor = 2;
// Paired with the major above this makes 2.17: Restore looks for the saved mKindValues from that
// version on, while Persist writes them without asking the version.
inline constexpr uint32_t kkdsvSubGroupCooldownsMinor = 17;
/// Version step that added the target lists, their tally, the centre cache
/// and the gathering deadline.
inline constexpr uint32_t kkdsvSubGroupScanMinor = 45;
// Persist and Restore both ask this, so writer and reader agree on whether the block is in the
// stream. 2.44 has none, 2.45 has it, and so does 3.0, because a higher major counts whatever its
// minor is.
inline bool KDSubGroupHasScan(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kkdsvSubGroupScanMinor);
}
/// Version step that added the route search: a found route not yet taken
/// with its points, a running one by its ends.
inline constexpr uint32_t kkdsvSubGroupRouteSearchMinor = 75;
// Guards the block of PersistRouteSearch and RestoreRouteSearch. A record below 2.75 ends its
// subgroup part earlier, so reading the block there would take bytes that belong to whatever
// follows.
inline bool KDSubGroupHasRouteSearch(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kkdsvSubGroupRouteSearchMinor);
}
/// Version step that added whether the formation's next arrangement may
/// flip (it draws a number then, so a loaded game must draw as the live one).
inline constexpr uint32_t kkdsvSubGroupFormationFlipMinor = 82;
// Guards the single byte at the end of the record. New blocks go behind it with their own version
// step, since older records have to keep reading in the old order.
inline bool KDSubGroupHasFormationFlip(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kkdsvSubGroupFormationFlipMinor);
}

namespace {
// Plain and forced attacks get the same goal in OrderUnitToAttack; this action number is the only
// thing that tells them apart.
constexpr int32_t kASGAttackAction = 2016;
constexpr int32_t kASGForcedAttackAction = 2004;
// Given with each move goal made here, both for moves that start at once and for the one queued
// behind an attack.
constexpr int32_t kASGMoveAction = 8000;
// A unit class id. Units of this class are sent against the target's position instead of the
// target itself.
constexpr int32_t kASGGroundAttackType = 797;

// The off-map marker is looked for in the X tile alone, so code that takes a unit off the map has
// to set at least that one.
bool ASGIsOnMap(const KDComplexUnit& inUnit) { return inUnit.mTileX != kRTSOffMap; }

/// How many times the unit waited for a blocked way; units keep no such
/// count yet, so every unit counts as not waiting.
int32_t ASGWaitCount(const KDComplexUnit&) { return 0; }

/// The tile a unit counts at: its carrier's when carried.
const KDComplexUnit& ASGPlaceOf(const KDComplexUnit& inUnit) {
  // Looks one level up: for a unit inside a carrier the result is that carrier, even if the
  // carrier is itself being carried.
  return inUnit.mContainer != nullptr ? *inUnit.mContainer : inUnit;
}

// Also false while no map is loaded, so callers can use it as the one test before they send units
// to a point.
bool ASGTileExists(const U2DPoint& inPoint) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

// Builds a move goal from tile coordinates. The caller owns it until IssueGoal takes it over.
std::unique_ptr<KDUnitGoal> ASGMoveGoal(const U2DPoint& inPoint) {
  return std::make_unique<KDUGLocation>(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f, 1, 1, 0,
                                        0.0f, 0, 0, 0, 0, 0);
}
}  // namespace

// The formation is made in the initializer list, before the body has set the player and serial, so
// at that moment it can do no more than keep the pointer to its subgroup.
KDCPAttackSubGroup::KDCPAttackSubGroup(KDCPAttackGroup* inGroup, int32_t inKind)
    : mAttackGroup(inGroup), mKind(inKind), mFormation(std::make_unique<KDCPAttackFormation>(this)) {
  mOwner = mPlayer = inGroup != nullptr ? inGroup->GetPlayer() : nullptr;
  // The counter belongs to the player's combat manager, so each subgroup made for that player
  // takes the next number. Without a group, player or manager the serial keeps its initial value.
  // Restore later overwrites it with the saved one.
  if (mPlayer != nullptr && mPlayer->mCombatManager != nullptr) mSerial = mPlayer->mCombatManager->mNextSubGroupID++;
  // The world keeps no game-over state yet: the task player is always taken.
  if (inGroup != nullptr) mTask.mTargetPlayer = inGroup->mTask.mTargetPlayer;
}

// Ends the search and the targets first, then lets the controllers go. Living units are not handed
// back to the personnel here; that is the work of ReleaseAllUnits or Disband, which have to run
// earlier if the units are to be used again.
KDCPAttackSubGroup::~KDCPAttackSubGroup() {
  ReleasePathRequest();
  ClearTargets();
  mFormation.reset();
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    // A controller may outlive this object when someone else holds a reference, so its link to the
    // subgroup is cut before the subgroup's own reference is given up.
    theController->SetSubGroup(nullptr);
    theController->Dereference();
  }
  mUnits.clear();
}

// Reads ------------------------------------------------------------------------

KDCPPersonnel* KDCPAttackSubGroup::GetPersonnel() const {
  // Null when the subgroup has no group or the group no commander; callers test the result before
  // they request or return units.
  return mAttackGroup != nullptr && mAttackGroup->GetCommander() != nullptr
             ? mAttackGroup->GetCommander()->GetPersonnel()
             : nullptr;
}

int32_t KDCPAttackSubGroup::GetIssuedOrders() const {
  return mAttackGroup != nullptr && mAttackGroup->GetCommander() != nullptr
             ? mAttackGroup->GetCommander()->GetWorkDone()
             : 0;
}

void KDCPAttackSubGroup::AddIssuedOrders(int32_t inCount) {
  // IssueGoal counts each order it gives here, so the commander sees the work of its subgroups in
  // one sum.
  if (mAttackGroup != nullptr && mAttackGroup->GetCommander() != nullptr) mAttackGroup->GetCommander()->AddWork(inCount);
}

KDPlayer* KDCPAttackSubGroup::GetTaskPlayer() const { return mTask.mTargetPlayer; }

KDCPAttackSubGroupUnit* KDCPAttackSubGroup::FindController(const KDComplexUnit* inUnit) const {
  // Null is refused up front because a controller may have no unit, for example between Restore
  // and RepairPointers, and would otherwise match a null argument.
  if (inUnit == nullptr) return nullptr;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit == inUnit) return theController;
  }
  return nullptr;
}

bool KDCPAttackSubGroup::ContainsUnit(const KDComplexUnit* inUnit) const { return FindController(inUnit) != nullptr; }

bool KDCPAttackSubGroup::GetLeadFlag(const KDComplexUnit* inUnit) const {
  const KDCPAttackSubGroupUnit* const theController = FindController(inUnit);
  // False for a unit that is not in the subgroup. The flag itself is set by UpdateUnitFlags.
  return theController != nullptr && theController->mIsLead != 0;
}

bool KDCPAttackSubGroup::HasUnitsOnTheWay() const { return mRequest && !mRequest->IsEmpty(); }

// mUnitList repeats mUnits in the same order, leaving out controllers without a unit. It has to be
// rebuilt after each change of mUnits: the dominant continent, the visibility test and the
// checksum read the list and not the controllers.
void KDCPAttackSubGroup::RebuildUnitList() {
  mUnitList.clear();
  for (const KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit != nullptr) mUnitList.push_back(theController->mUnit);
  }
}

// Units ------------------------------------------------------------------------

KDCPAttackSubGroupUnit* KDCPAttackSubGroup::MakeController(KDComplexUnit* inUnit) {
  const int32_t theKind = KDCPAttackGroup::GetControllerKind(inUnit != nullptr ? inUnit->mUnitClass : nullptr);
  KDCPAttackSubGroupUnit* const theController = KDCPCreateSubGroupUnitController(theKind, this, inUnit);
  // The kind is kept because Persist writes it in front of the controller's record and ReplaceUnit
  // compares it to decide whether the controller can stay.
  theController->mControllerKind = theKind;
  // A unit that joins while updates are suspended starts out suspended as well, like those already
  // in the subgroup.
  theController->mUpdatesSuspended = mUnitUpdatesSuspended;
  return theController;
}

// First order for a unit that has just joined. A unit on its own feet goes to the common point; a
// carried unit gets an order only if its class can fly and the task is valid, and otherwise stays
// aboard without one.
void KDCPAttackSubGroup::SendNewUnit(KDCPAttackSubGroupUnit& ioController, uint32_t inNow) {
  KDComplexUnit* const theUnit = ioController.mUnit;
  if (theUnit == nullptr) return;
  (void)inNow;
  if (theUnit->mContainer == nullptr) {
    U2DPoint thePoint = mDestination.mPoint;
    // While waiting, the subgroup stands at its destination, so the newcomer goes there. In other
    // states, or when that tile does not exist, it goes to the centre, computed afresh; AddUnit
    // has already listed the unit, so its own position counts in it.
    if (mState != kStateWaiting || !ASGTileExists(thePoint)) ComputeCentre(thePoint, true, true);
    IssueGoal(theUnit, ASGMoveGoal(thePoint), 0, kASGMoveAction);
    return;
  }
  // A carried aircraft takes off towards the task.
  if (theUnit->mUnitClass != nullptr && (theUnit->mUnitClass->mMovementDomain & kkdmdAir) != 0 && mTask.mValid != 0 &&
      ASGTileExists(mTask.mLocation.mPoint)) {
    OrderUnitToLocation(&ioController, mTask.mLocation, true);
  }
}

// Returns false and changes nothing for null or for a unit already here, so a unit never gets two
// controllers by this path. The controller is listed before the first order goes out, because that
// order may need the centre of all units.
bool KDCPAttackSubGroup::AddUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || ContainsUnit(inUnit)) return false;
  KDCPAttackSubGroupUnit* const theController = MakeController(inUnit);
  mUnits.push_back(theController);
  RebuildUnitList();
  UpdateUnitFlags();
  SendNewUnit(*theController, KDGetGameClock());
  RefreshAfterUnitChange();
  return true;
}

// Moves the units the personnel has found so far from the request into the subgroup. The request
// itself stays open, so further units can still arrive through it.
void KDCPAttackSubGroup::TakeDeliveredUnits() {
  if (!mRequest) return;
  std::vector<KDComplexUnit*> theDelivered;
  // The pointers are copied first, since RemoveUnit below changes the request's entries and would
  // upset a loop running over them.
  for (const KDCPPersonnelEntry& theEntry : mRequest->mEntries) {
    if (theEntry.mUnit != nullptr) theDelivered.push_back(theEntry.mUnit);
  }
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  for (KDComplexUnit* theUnit : theDelivered) {
    // Holds the unit while it changes hands: the request and a continent group may both let go of
    // it before its new controller exists.
    theUnit->Reference();
    mRequest->RemoveUnit(theUnit);
    // Taken as the request's last unit is taken: no continent group keeps it.
    if (thePersonnel != nullptr) thePersonnel->ReleaseFromContinentGroups(theUnit);
    AddUnit(theUnit);
    theUnit->Dereference();
  }
}

// Takes what the request holds, closes the request and calls everyone to one point. Units are
// added without SendNewUnit because Regroup orders the active ones anyway. The result is that of
// Regroup, so false if the subgroup still has no units.
bool KDCPAttackSubGroup::GatherRequestedUnits() {
  while (mRequest && !mRequest->IsEmpty()) {
    KDComplexUnit* const theUnit = mRequest->mEntries.back().mUnit;
    if (theUnit != nullptr) theUnit->Reference();
    // Done for an entry without a unit too; otherwise the same entry would stay last and the loop
    // would not end.
    mRequest->TakeLastUnit();
    if (theUnit != nullptr) {
      if (!ContainsUnit(theUnit)) mUnits.push_back(MakeController(theUnit));
      theUnit->Dereference();
    }
  }
  RebuildUnitList();
  UpdateUnitFlags();
  const bool theResult = Regroup();
  if (mRequest) {
    // The personnel is told by id before the reference is dropped, as the id is read from the
    // request.
    if (KDCPPersonnel* const thePersonnel = GetPersonnel()) thePersonnel->CancelRequest(mRequest->mId);
    mRequest.Reset();
  }
  RefreshAfterUnitChange();
  return theResult;
}

// Brings everything derived from the set of units up to date: lead flags, statistics, weapon flag,
// passable ground, prejudices and common terrain kinds. Call it after the unit list has been
// rebuilt.
void KDCPAttackSubGroup::RefreshAfterUnitChange() {
  // While the world is being cleared, units disappear one after another; nothing is worked out and
  // no move orders are given then.
  if (gWorld.mClearing) return;
  // Only a missing gathering tile leads to new orders here. With a usable gathering point a
  // changed unit list does not move the subgroup.
  if (!ASGTileExists(mGatherPoint.mPoint)) Regroup();
  UpdateUnitFlags();
  UpdateHasSpecialWeapon();
  ComputePassability();
  AssignPrejudices();
  ComputeCommonTerrainKinds();
}

// Marks the most valuable quarter, rounded up, as leads. Five units give ceil(1.25) = 2 leads and
// four give 1. A single unit gives ceil(0.25) = 1, which is not below the count of 1, so a lone
// unit is no lead.
void KDCPAttackSubGroup::UpdateUnitFlags() {
  mHitByCategory44 = 1;
  if (!mUnits.empty()) {
    mHitByCategory44 = 0;
    std::vector<KDCPAttackSubGroupUnit*> theOrdered(mUnits);
    // The sort works on a copy and is stable: mUnits keeps its order, and units of equal value are
    // taken in list order, so the choice comes out the same on each run.
    std::stable_sort(theOrdered.begin(), theOrdered.end(),
                     [](const auto* a, const auto* b) { return a->mUnitValue > b->mUnitValue; });
    const auto theCount = static_cast<size_t>(std::ceil(static_cast<float>(theOrdered.size()) * 0.25f));
    for (KDCPAttackSubGroupUnit* theController : theOrdered) theController->mIsLead = 0;
    if (theCount != 0 && theCount < theOrdered.size()) {
      for (size_t i = 0; i < theCount; ++i) theOrdered[i]->mIsLead = 1;
    }
    // Row 44 of the to-hit table lies beyond the table's rows here, so no
    // unit is marked as hit by it.
  }
  mStats.Recompute(mUnits);
}

// One unit is enough to set the flag. Its range, base times factor plus bonus, must exceed 1 and
// its class must have indirect fire: base 0.5 with factor 1 and bonus 1 gives 1.5 and passes. A
// unit without a class upgrade is passed over.
void KDCPAttackSubGroup::UpdateHasSpecialWeapon() {
  mHasSpecialWeapon = 0;
  for (const KDCPAttackSubGroupUnit* theController : mUnits) {
    const KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit != nullptr && theUnit->mClassUpgrade != nullptr && theUnit->mUnitClass != nullptr &&
        theUnit->mUnitClass->mBaseRange * theUnit->mClassUpgrade->mRangeFactor + theUnit->mClassUpgrade->mRangeBonus >
            1.0f &&
        KDCPAIValues(*theUnit->mUnitClass).mIndirectFire != 0) {
      mHasSpecialWeapon = 1;
    }
  }
}

// Starts with all path kinds open and closes each one that some unit cannot cross, so what stays 1
// is passable for the whole subgroup. If one unit crosses kinds 1 and 2 and another only kind 1,
// only kind 1 of the two remains.
void KDCPAttackSubGroup::ComputePassability() {
  std::fill(std::begin(mPassability), std::end(mPassability), uint8_t{1});
  for (const KDCPAttackSubGroupUnit* theController : mUnits) {
    const KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    // The bytes are path kinds (land 1, water 2, cliff 3, …), which the
    // class's terrain capabilities map onto; they are not the same numbers.
    uint8_t theKinds[sizeof(mPassability)] = {};
    theUnit->mUnitClass->GetPassableTerrains(theUnit, theKinds);
    for (size_t i = 0; i < std::size(mPassability); ++i) {
      if (theKinds[i] == 0) mPassability[i] = 0;
    }
  }
  // Kept beside the bytes so that they can be told to belong to this player; -1 stands for no
  // player.
  mPassabilityPlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : -1;
}

void KDCPAttackSubGroup::ComputeCommonTerrainKinds() {
  mCommonTerrainKinds.clear();
  bool theFour = true, theThree = true;
  for (const KDCPAttackSubGroupUnit* theController : mUnits) {
    const KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
    // A kind stays common only while each unit with a class has that capability; one unit without
    // it settles the matter for the subgroup.
    theFour = theFour && theUnit->mUnitClass->HasCapability(theUnit, 4);
    theThree = theThree && theUnit->mUnitClass->HasCapability(theUnit, 3);
  }
  if (theFour) mCommonTerrainKinds.push_back(4);
  if (theThree) mCommonTerrainKinds.push_back(3);
}

// Replaces the open request with a new one for these unit ids and object types. With both lists
// empty, or no personnel, it returns early and the old request stays as it is.
void KDCPAttackSubGroup::RequestUnits(const std::vector<int32_t>& inUnitIDs, const std::vector<int32_t>& inObjectTypes,
                                      uint16_t inContinentID) {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  if (thePersonnel == nullptr || (inUnitIDs.empty() && inObjectTypes.empty())) return;
  if (mRequest) thePersonnel->CancelRequest(mRequest->mId);
  mRequest.Reset();
  mRequest = thePersonnel->RequestUnits(inObjectTypes, inUnitIDs, inContinentID);
  // The new request may already hold units when it comes back, so they are taken at once and not
  // at the next think.
  TakeDeliveredUnits();
  if (!mUnits.empty()) RefreshAfterUnitChange();
}

// False in one case only: no units yet and a request that is not completely filled. A subgroup
// that waits for nothing, or already has somebody, counts as staffed.
bool KDCPAttackSubGroup::IsStaffed() const { return !mUnits.empty() || !mRequest || mRequest->mFillFraction == 1.0f; }

// Lets go of the target and nothing more. Taking the controller off the list, cutting its links
// and dropping the reference remain with the caller.
void KDCPAttackSubGroup::ReleaseController(KDCPAttackSubGroupUnit* inController) {
  if (inController != nullptr) inController->ReleaseTarget();
}

// The subgroup's own flag is stored first because MakeController copies it for later arrivals.
// Controllers of dead units are left as they were.
void KDCPAttackSubGroup::SetUnitUpdatesSuspended(bool inOn) {
  mUnitUpdatesSuspended = inOn ? 1 : 0;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit != nullptr && theController->mUnit->mHitPoints > 0) {
      theController->mUpdatesSuspended = mUnitUpdatesSuspended;
    }
  }
}

// Takes units out without returning them to the personnel; whoever calls this decides where they
// go. Units that are not here are skipped.
void KDCPAttackSubGroup::RemoveUnits(const std::vector<KDComplexUnit*>& inUnits) {
  bool theRemoved = false;
  for (const KDComplexUnit* theUnit : inUnits) {
    const auto theFound = std::find_if(mUnits.begin(), mUnits.end(), [&](auto* c) { return c->mUnit == theUnit; });
    if (theFound == mUnits.end()) continue;
    KDCPAttackSubGroupUnit* const theController = *theFound;
    theController->mUnitStateTag = kUnknownStateTag;
    ReleaseController(theController);
    theController->SetPartner(nullptr);
    // The list entry goes before the reference does, since Dereference may destroy the controller
    // and the list must not name it then.
    mUnits.erase(theFound);
    theController->SetSubGroup(nullptr);
    theController->Dereference();
    theRemoved = true;
  }
  RebuildUnitList();
  // An emptied subgroup is not refreshed: it has no units to gather or to work values out from.
  if (theRemoved && !mUnits.empty()) RefreshAfterUnitChange();
}

bool KDCPAttackSubGroup::RemoveUnitById(uint32_t inUnitID) {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit != nullptr && theController->mUnit->mUnitID == inUnitID) {
      // RemoveUnits erases from mUnits and so spoils this loop's iterator; the return straight
      // after it is needed.
      RemoveUnits({theController->mUnit});
      return true;
    }
  }
  return false;
}

bool KDCPAttackSubGroup::RemoveUnit(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && RemoveUnitById(inUnit->mUnitID);
}

// Puts another unit in the place of the old one. False means the old unit is not here; a null
// replacement gives true but changes nothing. The place in the list is kept either way, and with
// it the order the checksum depends on.
bool KDCPAttackSubGroup::ReplaceUnit(KDComplexUnit* inOld, KDComplexUnit* inNew) {
  const auto theFound = std::find_if(mUnits.begin(), mUnits.end(), [&](auto* c) { return c->mUnit == inOld; });
  if (theFound == mUnits.end() || inOld == nullptr) return false;
  if (inNew == nullptr) return true;
  KDCPAttackSubGroupUnit* const theOld = *theFound;
  const int32_t theKind = KDCPAttackGroup::GetControllerKind(inNew->mUnitClass);
  // Same controller kind: the controller stays with its state and only its unit changes. The new
  // unit is referenced before the old one is let go.
  if (theKind == theOld->mControllerKind) {
    inNew->Reference();
    KDComplexUnit* const theOldUnit = theOld->mUnit;
    theOld->mUnit = inNew;
    theOldUnit->Dereference();
  } else {
    *theFound = MakeController(inNew);
    theOld->SetSubGroup(nullptr);
    theOld->Dereference();
  }
  RebuildUnitList();
  return true;
}

// Returns the living units to the personnel and drops the controllers. The request is not touched,
// which is why Shutdown deals with it separately.
void KDCPAttackSubGroup::ReleaseAllUnits() {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  std::vector<KDCPAttackSubGroupUnit*> theControllers;
  // The list is emptied by the swap before any unit is returned, so code reached through
  // ReturnUnit finds no controllers here and cannot disturb the loop.
  theControllers.swap(mUnits);
  for (KDCPAttackSubGroupUnit* theController : theControllers) {
    ReleaseController(theController);
    theController->SetPartner(nullptr);
    if (thePersonnel != nullptr && theController->mUnit != nullptr && theController->mUnit->mHitPoints > 0) {
      thePersonnel->ReturnUnit(theController->mUnit);
    }
    theController->SetSubGroup(nullptr);
    theController->Dereference();
  }
  RebuildUnitList();
}

// Closes the request first, so that no more units arrive for a subgroup that is ending, and then
// frees its units in two passes: all controllers go, and only afterwards are the units offered to
// the personnel again.
void KDCPAttackSubGroup::Disband() {
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  if (mRequest) {
    if (thePersonnel != nullptr) thePersonnel->CancelRequest(mRequest->mId);
    mRequest.Reset();
  }
  std::vector<KDComplexUnit*> theKept;
  std::vector<KDCPAttackSubGroupUnit*> theControllers;
  theControllers.swap(mUnits);
  for (KDCPAttackSubGroupUnit* theController : theControllers) {
    if (theController->mUnit != nullptr) {
      // An extra reference carries the unit over the gap between the two passes, as dropping its
      // controller may drop the last other reference.
      theController->mUnit->Reference();
      theKept.push_back(theController->mUnit);
    }
    ReleaseController(theController);
    theController->SetPartner(nullptr);
    theController->SetSubGroup(nullptr);
    theController->Dereference();
  }
  RebuildUnitList();
  // The group keeps no spare units (its quiet count is 0): every unit goes
  // back to the personnel pool.
  for (KDComplexUnit* theUnit : theKept) {
    // Dead units are not returned, only released.
    if (thePersonnel != nullptr && theUnit->mHitPoints > 0) thePersonnel->ReturnUnit(theUnit);
    theUnit->Dereference();
  }
}

// Ends the search, the units, the targets and the request, in that order. Restore calls it before
// it reads, so that controllers and references held from before do not mix with the loaded ones.
void KDCPAttackSubGroup::Shutdown() {
  ReleasePathRequest();
  ReleaseAllUnits();
  ClearTargets();
  if (mRequest) {
    if (KDCPPersonnel* const thePersonnel = GetPersonnel()) thePersonnel->CancelRequest(mRequest->mId);
    mRequest.Reset();
  }
}

void KDCPAttackSubGroup::CollectCalamityAnalyzers(std::vector<CalamityAnalyzerPair>& outPairs,
                                                  int32_t inCalamityType) const {
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    auto* const theProphet = dynamic_cast<KDCPASGUProphet*>(theController);
    if (theProphet == nullptr) continue;
    for (KDCPASGUProphetCalamityAnalyzerBase* theAnalyzer : theProphet->mAnalyzers) {
      // A controller appears once for each of its analyzers with the wanted calamity id, so the
      // same one can be in several pairs. Controllers of another type are skipped by the cast
      // above.
      if (theAnalyzer != nullptr && theAnalyzer->mCalamityID == inCalamityType) {
        outPairs.emplace_back(theController, theAnalyzer);
      }
    }
  }
}

void KDCPAttackSubGroup::ReleasePathRequest() {
  // Cleared even when there is no request, so a search still to be asked again after loading is
  // given up together with a live one.
  mAskRouteAgain = 0;
  if (mPathRequest == nullptr) return;
  // The path manager has to forget the request while it still exists; only then is the subgroup's
  // reference dropped.
  gPathManager.CancelPathRequest(mPathRequest);
  mPathRequest->Dereference();
  mPathRequest = nullptr;
}

int32_t KDCPAttackSubGroup::CountActiveControllers() const {
  return static_cast<int32_t>(
      std::count_if(mUnits.begin(), mUnits.end(), [](auto* c) { return !KDCPAttackSubGroupUnit::IsInactive(*c); }));
}

int32_t KDCPAttackSubGroup::CountUnitsInTransition() const {
  // Packing takes no time until the packed classes replace units: no unit
  // is ever between its forms.
  return 0;
}

float KDCPAttackSubGroup::FractionUnitsEndangered() {
  if (mUnits.empty()) return 0.0f;
  int32_t theCount = 0;
  // The share is taken over all controllers: one unit in trouble among four gives 0.25. The empty
  // case is answered above, which keeps the division below from dividing by zero.
  for (KDCPAttackSubGroupUnit* theController : mUnits) theCount += theController->IsHurtAndThreatened(0.25f) ? 1 : 0;
  return static_cast<float>(theCount) / static_cast<float>(mUnits.size());
}

// Centre ----------------------------------------------------------------------

void KDCPAttackSubGroup::GetRectCentre(const int32_t (&inBounds)[4], U2DPoint& outPoint) {
  // top, left, right, bottom
  outPoint.mX = inBounds[1] + (inBounds[2] - inBounds[1]) / 2;
  // Integer halves are cut toward zero, so an odd span leans to the left and to the top. Left 3
  // and right 8 give 3 + 2 = 5, while top 8 and bottom 3 give 8 - 2 = 6; top is the larger Y.
  outPoint.mY = inBounds[0] + (inBounds[3] - inBounds[0]) / 2;
}

// Finds the unit nearest to the middle of the box around all units and gives its tile, so the
// centre is a place where a unit stands. Units at X 2, 4 and 12 in one row have the middle 7, and
// the answer is 4. It also leaves the box in mBounds. False means that only the gathering point
// could be offered.
bool KDCPAttackSubGroup::ComputeCentre(U2DPoint& outPoint, bool, bool inForce) {
  const uint32_t theNow = KDGetGameClock();
  auto theCollapse = [&](const U2DPoint& p) {
    mBounds[0] = mBounds[3] = p.mY;
    mBounds[1] = mBounds[2] = p.mX;
  };
  // The cache answers until its time is up, unless the caller forces a new count. With no units
  // force does not help, and the cached centre is used as well.
  if (mUnits.empty() || (!inForce && theNow < mCentreRecomputeTime)) {
    // The point 0,0 stands for an empty cache; the gathering point then fills it, and later calls
    // return that as a cached centre with true.
    if (mCachedCentre.mX == 0 && mCachedCentre.mY == 0) {
      outPoint = mGatherPoint.mPoint;
      theCollapse(outPoint);
      mCachedCentre = outPoint;
      return false;
    }
    outPoint = mCachedCentre;
    return true;
  }
  std::vector<U2DPoint> thePositions;
  // The first pass takes active controllers only. The second counts everyone and runs only if the
  // first found no position, so a subgroup of inactive units still has a centre.
  for (int32_t thePass = 0; thePass < 2 && thePositions.empty(); ++thePass) {
    for (const KDCPAttackSubGroupUnit* theController : mUnits) {
      if (theController->mUnit == nullptr) continue;
      if (thePass == 0 && KDCPAttackSubGroupUnit::IsInactive(*theController)) continue;
      const KDComplexUnit& thePlace = ASGPlaceOf(*theController->mUnit);
      U2DPoint p{thePlace.mTileX, thePlace.mTileY};
      // Without a tile the world position is used, rounded to the nearest tile: 7.5 becomes 8. If
      // that gives 0,0 it is taken as no position at all, since it would pull the box into the map
      // corner.
      if (!ASGIsOnMap(thePlace)) {
        p = U2DPoint{static_cast<int32_t>(std::floor(thePlace.mPosition.x + 0.5f)),
                     static_cast<int32_t>(std::floor(thePlace.mPosition.y + 0.5f))};
        if (p.mX == 0 && p.mY == 0) continue;
      }
      if (thePositions.empty()) {
        // The first position starts the box. Bounds left over from an earlier call would otherwise
        // stay in the minimum and maximum.
        theCollapse(p);
      } else {
        mBounds[0] = std::max(mBounds[0], p.mY);
        mBounds[1] = std::min(mBounds[1], p.mX);
        mBounds[2] = std::max(mBounds[2], p.mX);
        mBounds[3] = std::min(mBounds[3], p.mY);
      }
      thePositions.push_back(p);
    }
  }
  if (thePositions.empty()) {
    outPoint = mGatherPoint.mPoint;
    theCollapse(outPoint);
    mCachedCentre = outPoint;
    return false;
  }
  // Set only after a real count, so a failed one is tried again at the next call. A count at clock
  // 20000 serves unforced calls until 25000.
  mCentreRecomputeTime = theNow + 5000;
  U2DPoint c{0, 0};
  GetRectCentre(mBounds, c);
  auto theDistance = [&](const U2DPoint& p) {
    const int64_t dx = p.mX - c.mX, dy = p.mY - c.mY;
    // Worked out in 64 bits, and without a root, because the distances are only compared.
    return dx * dx + dy * dy;
  };
  U2DPoint theBest = thePositions.back();
  int64_t theBestDistance = theDistance(theBest);
  if (!(theBest == c)) {
    // Runs from the second last to the first with a strict comparison, so among equally near units
    // the later one in the list wins. A unit exactly on the middle cannot be beaten and ends the
    // search.
    for (size_t i = thePositions.size() - 1; i-- > 0;) {
      const int64_t d = theDistance(thePositions[i]);
      if (d < theBestDistance) {
        theBest = thePositions[i];
        theBestDistance = d;
      }
      if (thePositions[i] == c) break;
    }
  }
  outPoint = theBest;
  mCachedCentre = theBest;
  return true;
}

void KDCPAttackSubGroup::GetCentre(float& outX, float& outY) {
  U2DPoint theCentre{0, 0};
  GetCentre(theCentre);
  outX = static_cast<float>(theCentre.mX);
  outY = static_cast<float>(theCentre.mY);
}

void KDCPAttackSubGroup::GetCurrentLocation(KDCPILocation& outLocation) {
  U2DPoint thePoint{0, 0};
  // The given location keeps its old point if no centre could be found. Only the point is written;
  // area and type stay as the caller left them.
  if (ComputeCentre(thePoint, true, true)) outLocation.mPoint = thePoint;
}

// The average tile of the units on the map, rounded to the nearest tile, or 0,0 if there are none.
// With inSnap the result moves to the tile of the nearest unit, as the average itself may be a
// tile nobody stands on.
void KDCPAttackSubGroup::GetUnitsMeanPoint(U2DPoint& outPoint, bool inSnap) const {
  std::vector<U2DPoint> thePositions;
  float x = 0.0f, y = 0.0f;
  for (const KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit == nullptr) continue;
    const KDComplexUnit& thePlace = ASGPlaceOf(*theController->mUnit);
    if (!ASGIsOnMap(thePlace)) continue;
    thePositions.push_back({thePlace.mTileX, thePlace.mTileY});
    x += static_cast<float>(thePlace.mTileX);
    y += static_cast<float>(thePlace.mTileY);
  }
  outPoint = U2DPoint{0, 0};
  if (thePositions.empty()) return;
  const auto n = static_cast<float>(thePositions.size());
  outPoint = U2DPoint{static_cast<int32_t>(std::floor(x / n + 0.5f)), static_cast<int32_t>(std::floor(y / n + 0.5f))};
  if (!inSnap || std::find(thePositions.begin(), thePositions.end(), outPoint) != thePositions.end()) return;
  const U2DPoint theMean = outPoint;
  int64_t theBest = -1;
  for (size_t i = thePositions.size(); i-- > 0;) {
    const int64_t dx = thePositions[i].mX - theMean.mX, dy = thePositions[i].mY - theMean.mY;
    // Walking backwards with "less or equal" lets the earlier unit in the list win a tie, the
    // opposite of ComputeCentre. A negative best marks that nothing has been measured yet.
    if (theBest < 0 || dx * dx + dy * dy <= theBest) {
      theBest = dx * dx + dy * dy;
      outPoint = thePositions[i];
    }
  }
}

// Both centres are counted anew, so the call also renews both caches and boxes. Null and the
// subgroup itself give 0, which a caller cannot tell from two subgroups at the same spot.
float KDCPAttackSubGroup::DistanceSquaredTo(KDCPAttackSubGroup* inOther) {
  if (inOther == nullptr || inOther == this) return 0.0f;
  U2DPoint a{0, 0}, b{0, 0};
  ComputeCentre(a, true, true);
  inOther->ComputeCentre(b, true, true);
  const auto dx = static_cast<float>(a.mX - b.mX), dy = static_cast<float>(a.mY - b.mY);
  return dx * dx + dy * dy;
}

float KDCPAttackSubGroup::DistanceTo(KDCPAttackSubGroup* inOther) { return std::sqrt(DistanceSquaredTo(inOther)); }

// Counts units per continent, a carried unit where its carrier is, and leaves out continents with
// id 0. The ordered map presents the counts by ascending id, independent of the order of the
// units.
uint16_t KDCPAttackSubGroup::GetDominantContinent() const {
  std::map<uint16_t, uint32_t> theCounts;
  for (const KDComplexUnit* theUnit : mUnitList) {
    const KDAIContinent* const theContinent = gContinentManager.GetContinentOfUnit(&ASGPlaceOf(*theUnit));
    if (theContinent != nullptr && theContinent->GetGraphId() != 0) ++theCounts[theContinent->GetGraphId()];
  }
  return KDMostCountedRegion(theCounts);
}

int32_t KDCPAttackSubGroup::GroupUnitsByRegion(std::map<uint16_t, std::vector<KDCPAttackSubGroupUnit*>>& outMap,
                                               bool inSkipCarried) const {
  outMap.clear();
  // A single unit cannot be spread over regions, so the map stays empty and the result is 0, not
  // 1. Callers looking for a scattered subgroup therefore need a result above 1.
  if (mUnits.size() <= 1) return 0;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mUnit == nullptr) continue;
    if (inSkipCarried && theController->mUnit->mContainer != nullptr) continue;
    // Units whose region id is 0 form a group of their own and add to the returned number.
    outMap[gContinentManager.GetUnitRegionId(&ASGPlaceOf(*theController->mUnit))].push_back(theController);
  }
  return static_cast<int32_t>(outMap.size());
}

bool KDCPAttackSubGroup::AreUnitsSettled() const {
  for (const KDComplexUnit* theUnit : mUnitList) {
    const int32_t theAction = theUnit->GetActionID();
    const int32_t theLimit = theUnit->GetMoveSpeed() <= 13.0f ? 7 : 3;
    if (ASGWaitCount(*theUnit) < theLimit || theAction == 5000 || (theAction > 9000 && theAction < 9006)) continue;
    return false;
  }
  return true;
}

// Orders -----------------------------------------------------------------------

bool KDCPAttackSubGroup::IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                                   int32_t inAction) {
  // Orders are refused for units that are dead, off the map or about to be deleted. The goal came
  // in by value, so a refused one is freed on return and the caller has nothing to clean up.
  if (inUnit == nullptr || inGoal == nullptr || inUnit->mHitPoints < 1 || !ASGIsOnMap(*inUnit) ||
      inUnit->mQueuedForDelete != 0) {
    return false;
  }
  AddIssuedOrders(1);
  // The goal has to be in place before the action is set and dispatched, as the class acts on the
  // unit as it then stands.
  inUnit->PushGoalFront(std::move(inGoal), false, inQueue);
  inUnit->SetAction(inAction);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
  return true;
}

// Sends one controller's unit against a target and, if a point is given, on to that point
// afterwards. Null arguments and inactive controllers are ignored without a result.
void KDCPAttackSubGroup::OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget,
                                           const U2DPoint& inPoint, bool inForced) {
  if (inController == nullptr || inTarget == nullptr) return;
  // A carried unit cannot be aimed at where it is, so the carrier becomes the target, and the
  // controller remembers the carrier too.
  if (inTarget->mContainer != nullptr) inTarget = inTarget->mContainer;
  if (KDCPAttackSubGroupUnit::IsInactive(*inController)) return;
  inController->SetTarget(inTarget);
  KDComplexUnit* const theUnit = inController->mUnit;
  const int32_t theAction = inForced ? kASGForcedAttackAction : kASGAttackAction;
  std::unique_ptr<KDUnitGoal> theGoal;
  if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kASGGroundAttackType) {
    // This goal knows just the place where the target is now and does not follow it when it moves.
    GE3DPoint thePoint = inTarget->GetPosition();
    theGoal = std::make_unique<KDUGAttackGround>(thePoint, 0);
  } else {
    theGoal = std::make_unique<KDUGAttackUnit>(theUnit, inTarget, 1);
  }
  IssueGoal(theUnit, std::move(theGoal), 0, theAction);
  // Queued behind the attack through the 1, where the attack itself went in with 0. The point 0,0
  // means that the caller named none.
  if (inPoint.mX != 0 || inPoint.mY != 0) IssueGoal(theUnit, ASGMoveGoal(inPoint), 1, kASGMoveAction);
}

bool KDCPAttackSubGroup::OrderUnitToLocation(KDCPAttackSubGroupUnit* inController, const KDCPILocation& inLocation,
                                             bool inQueued) {
  // A copy is changed, so a tile picked from the area is used for this order alone and the
  // caller's location keeps its own point.
  KDCPILocation theLocation = inLocation;
  if (!ASGTileExists(theLocation.mPoint)) theLocation.SetPointToAreaTile();
  if (inController == nullptr || inController->mUnit == nullptr || !ASGTileExists(theLocation.mPoint)) return false;
  return IssueGoal(inController->mUnit, ASGMoveGoal(theLocation.mPoint), inQueued ? 1 : 0, kASGMoveAction);
}

// Makes the current centre the gathering point and sends the active units there. False only when
// there are no units.
bool KDCPAttackSubGroup::Regroup() {
  if (mUnits.empty()) return false;
  U2DPoint theCentre{0, 0};
  // Not forced, so shortly after a count the cached centre is reused, even if units have joined
  // since.
  ComputeCentre(theCentre, true, false);
  // If the centre is missing or 0,0, the first unit's rounded position takes its place, or that of
  // its carrier if the carrier is on the map.
  if (!ASGTileExists(theCentre) || (theCentre.mX == 0 && theCentre.mY == 0)) {
    const KDComplexUnit* const theFirst = mUnits.front()->mUnit;
    if (theFirst != nullptr) {
      const KDComplexUnit& thePlace =
          theFirst->mContainer != nullptr && ASGIsOnMap(*theFirst->mContainer) ? *theFirst->mContainer : *theFirst;
      theCentre = U2DPoint{static_cast<int32_t>(std::floor(thePlace.mPosition.x + 0.5f)),
                           static_cast<int32_t>(std::floor(thePlace.mPosition.y + 0.5f))};
    }
  }
  mGatherPoint.mPoint = theCentre;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (!KDCPAttackSubGroupUnit::IsInactive(*theController)) {
      IssueGoal(theController->mUnit, ASGMoveGoal(theCentre), 0, kASGMoveAction);
    }
  }
  return true;
}

void KDCPAttackSubGroup::UpdateUnits(uint32_t inNow) {
  // Walk a counted copy: a controller's goals may change the list.
  std::vector<KDCPAttackSubGroupUnit*> theControllers(mUnits);
  // The references keep each controller alive through the walk, even if an earlier one's update
  // removes it from the subgroup.
  for (KDCPAttackSubGroupUnit* c : theControllers) c->Reference();
  for (KDCPAttackSubGroupUnit* c : theControllers) {
    // Checked at each step and not when the copy is made: a controller removed meanwhile has
    // another subgroup or none, and must not act for this one.
    if (c->mSubGroup == this && c->mUnit != nullptr && c->mUnit->mHitPoints > 0 && c->mUpdatesSuspended == 0 &&
        inNow >= c->mNextThinkTime) {
      c->Update(inNow);
    }
  }
  for (KDCPAttackSubGroupUnit* c : theControllers) c->Dereference();
}

void KDCPAttackSubGroup::MoveInFormation(const U2DPoint& inPoint) {
  mFormation->Arrange();
  // The three water kinds are marked as arrived from the start and get a spacing of 2 on each
  // node; other kinds keep the spacing of the arrangement. This stands between Arrange and Apply
  // so that the move uses these values.
  mFormation->mArrived = mKind == kSea || mKind == kSubmarine || mKind == kSeaSpecial ? 1 : 0;
  if (mFormation->mArrived != 0) {
    for (const auto& theNode : mFormation->GetNodes()) theNode->mSpacing = 2.0f;
  }
  mFormation->Apply(inPoint, 0.0f, true);
}

void KDCPAttackSubGroup::PlanFormationMove(const KDCPILocation& inLocation) { MoveInFormation(inLocation.mPoint); }

void KDCPAttackSubGroup::SetRoute(const std::vector<KDCPASGRoutePoint>& inPoints) {
  // Replaces the whole route; points not yet visited from the old one are lost.
  mRoute.assign(inPoints.begin(), inPoints.end());
}

// States and conditions ----------------------------------------------------------

void KDCPAttackSubGroup::TagUnits(int32_t inCode) {
  // The tag lets each controller know the state of its subgroup. RemoveUnits sets it to unknown
  // for a unit that leaves.
  for (KDCPAttackSubGroupUnit* theController : mUnits) theController->mUnitStateTag = inCode;
}

// Enters a state and runs its entry action once. Callers must not use it to confirm a state
// already held: entering 1001 again, for instance, gathers anew and moves the deadline.
void KDCPAttackSubGroup::SetState(int32_t inState, uint32_t inNow) {
  mState = inState;
  bool theKnown = true;
  switch (inState) {
    case 0:
      // A task is chosen only when there are units and no valid task, so coming back to state 0
      // does not throw away a task in progress.
      if (!mUnits.empty() && mTask.mValid == 0 && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
      break;
    case 1000:
    case 3000:
    case 4000:
    case 4001:
    case 5000:
    case 6001:
    case 10001:
    case 10002:
    case 10003: break;
    case 1001:
      GatherRequestedUnits();
      // Entered at clock 100000, the gathering may last until 130000.
      mGatherDeadline = inNow + 30000;
      break;
    // Splitting and disbanding go through the group's order queue: the group carries them out
    // later, and not while this subgroup's code is still running.
    case 1002: RequestDisband(); break;
    case 1006: PostSplitOrders(true); break;
    case 1022:
    case 10000: RefreshTaskLocation(false, inNow); break;
    case 2001: GoToDestination(inNow); break;
    case 3004:
      RetreatToNearestTown();
      ClearTargets();
      break;
    case 6002: StartAttackLocation(inNow); break;
    case 6006: StartFollowTarget(inNow); break;
    case 6007: ReturnHome(); break;
    case 6008:
      // Picks a new point in the task's area first, so the move below goes to it. If no area is
      // known the move uses the old point.
      AimAtTaskArea();
      MoveTo(mTask.mLocation, inNow);
      break;
    default: theKnown = false; break;
  }
  // Tagging comes after the action, so controllers that were added while gathering carry the new
  // state as well. For an unknown code mState still takes the number, but the units are tagged
  // unknown.
  TagUnits(theKnown ? inState : kUnknownStateTag);
}

// Answers a condition by its number. With no units 1003 and 3009 hold, while 1013, 1015 and 1020
// do not; an unknown number is false. Some are more than a look: 1002 runs the task check.
bool KDCPAttackSubGroup::TestCondition(int32_t inCode, uint32_t inNow) {
  switch (inCode) {
    case 0: return true;
    case 1000: return IsStaffed();
    case 1001: return AreUnitsGathered(inNow);
    case 1002: return CheckTask(inNow);
    case 1003: return mUnits.empty() || IsAtLocation(mGatherPoint);
    case 1006: return AreUnitsSettled();
    case 1008: return GetTargetCount() > 0;
    case 1013:
    case 1015: return !mUnits.empty();
    case 1018: return CanReachTaskArea();
    case 1020: return !mUnits.empty() && ConsiderSplit();
    // Needs a request that exists and holds nothing; without any request the answer is false.
    case 1021: return mRequest && mRequest->IsEmpty();
    case 1023: return IsAwayFromTowns();
    case 3003: return mTask.mValid != 0 && mTask.mKind == 7 && mTask.GetTargetUnit() != nullptr;
    case 3007: return mTask.mValid != 0 && (mTask.mKind == 1 || mTask.mKind == 10 || mTask.mKind == 11);
    case 3009: return mUnits.empty() || (mTask.mValid != 0 && mTask.mKind == 8);
    case 3010: return IsPursuitPointless(inNow);
    case 3011: return !IsTaskKind2Valid(inNow);
    case 10000: return gWorld.mTimeOfDay >= 0.5f;
    case 10001: return IsHiddenFromTaskPlayer();
    case 10004: return IsAtLocation(mTask.mLocation);
    default: return false;
  }
}

bool KDCPAttackSubGroup::IsHiddenFromTaskPlayer() {
  KDPlayer* const thePlayer = GetTaskPlayer();
  // Without a task player, or with player number 0, there is nobody to hide from and the answer is
  // false. An empty unit list, on the other hand, counts as hidden.
  if (thePlayer == nullptr || thePlayer->GetNumber() == 0) return false;
  for (const KDComplexUnit* theUnit : mUnitList) {
    if (KDIsUnitVisibleToPlayer(*theUnit, *thePlayer, 0)) return false;
  }
  return true;
}

// Gives a chase up when the target is more than 10 tiles from the average position of the units. A
// target 10 tiles straight away gives 100 and is still followed; one 8 and 7 tiles off gives 113
// and is not.
bool KDCPAttackSubGroup::IsPursuitPointless(uint32_t inNow) {
  if (mTask.mValid == 0) return false;
  const KDComplexUnit* const theTarget = mTask.GetTargetUnit();
  // With the target gone, only a task of priority 2 whose recheck time has passed is given up
  // here.
  if (theTarget == nullptr) return mTask.mPriority == 2 && inNow > mTaskRecheckTime;
  U2DPoint theMean{0, 0};
  GetUnitsMeanPoint(theMean, false);
  const int64_t dx = theTarget->mTileX - theMean.mX, dy = theTarget->mTileY - theMean.mY;
  return dx * dx + dy * dy > 100;
}

void KDCPAttackSubGroup::PostSplitOrders(bool inAlsoSeven) {
  if (mAttackGroup == nullptr) return;
  KDCPAGOrder theOrder;
  theOrder.mKind = KDCPAGOrder::kSplit;
  // In a split order this field carries the reason for the split, while the order below uses the
  // same field for the state to enter.
  theOrder.mState = mSplitReason;
  theOrder.SetSubGroup(this);
  theOrder.mValid = 1;
  mAttackGroup->QueueOrder(theOrder);
  // Queued second, so the return to state 0 stands behind the split in the group's queue.
  if (inAlsoSeven) {
    KDCPAGOrder theSeven;
    theSeven.mKind = KDCPAGOrder::kSetState;
    theSeven.mState = 0;
    theSeven.SetSubGroup(this);
    theSeven.mValid = 1;
    mAttackGroup->QueueOrder(theSeven);
  }
}

void KDCPAttackSubGroup::RequestDisband() {
  if (mAttackGroup == nullptr) return;
  KDCPAGOrder theOrder;
  theOrder.mKind = KDCPAGOrder::kRemove;
  theOrder.SetSubGroup(this);
  theOrder.mValid = 1;
  mAttackGroup->QueueOrder(theOrder);
}

bool KDCPAttackSubGroup::AimAtTaskArea() {
  // Leaves before any number is drawn, so the synchronized generator does not advance for a task
  // without an area.
  if (mTask.mValid == 0 || mTask.mLocation.mAreaID == 0 || gSimulationSeam.mSynchronizedRandom == nullptr) return false;
  const KDAIArea* const theArea = gContinentManager.FindArea(mTask.mLocation.mAreaID);
  if (theArea == nullptr) return false;
  const U2DPoint thePoint = theArea->GetRandomPoint(*gSimulationSeam.mSynchronizedRandom);
  if (ASGTileExists(thePoint)) {
    mTask.mLocation.mPoint = thePoint;
    // The clock plus a drawn wait of 6000 to 35000: at 50000 the task is looked at again between
    // 56000 and 85000. If the drawn tile does not exist, both point and time stay.
    mTaskRecheckTime = KDGetGameClock() + static_cast<uint32_t>(KDCPASGRandomInt(6000, 35000));
  }
  return false;
}

// The base think --------------------------------------------------------------

void KDCPAttackSubGroup::Think(uint32_t inNow) {
  // Set before anything else, because several paths below return early and would otherwise leave
  // the subgroup due at once.
  mNextThinkTime = inNow + kThinkInterval;
  // The kinds replace this with their state machines; until they come the
  // base takes its delivered units, keeps a task, moves to it, scans and lets
  // its controllers fight, and splits once when scattered.
  TakeDeliveredUnits();
  if (mRequest && mRequest->IsEmpty()) mRequest.Reset();
  if (mTask.mValid == 0 || inNow >= mTaskRecheckTime) {
    if (!CheckTask(inNow) && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
    // Applies only if neither the check nor the choice moved the time past now; a later time set
    // by them stands.
    if (mTaskRecheckTime <= inNow) mTaskRecheckTime = inNow + kThinkInterval;
  }
  if (mUnits.empty() || mUnitUpdatesSuspended != 0) return;
  if (inNow >= mNextScanTime) ScanForTargets(false, inNow);
  // Targets come before travel. The comparison with the destination avoids giving the same move
  // again at each think.
  if (mTargets.empty() && mTask.mValid != 0 && mTask.mLocation.IsOnMap() &&
      !(mTask.mLocation.mPoint == mDestination.mPoint)) {
    MoveTo(mTask.mLocation, inNow);
  }
  // The state follows the target list: it is entered when targets appear and left for state 0 when
  // the last one is gone. Testing the present state first keeps the entry action from running at
  // each think.
  if (mState != kStateGathering && !mTargets.empty()) SetState(kStateGathering, inNow);
  if (mState == kStateGathering && mTargets.empty()) SetState(0, inNow);
  // If a split is coming, the controllers are not updated in this think.
  if (TestCondition(1020, inNow)) return;
  UpdateUnits(inNow);
}

// Saved record ---------------------------------------------------------------

ESResult KDCPAttackSubGroup::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  // 1: controllers
  ESResult r = outFile.Write(static_cast<uint32_t>(mUnits.size()));
  // Each write runs only while r is OK, so the first failure ends the record and is returned. The
  // order here has to match Restore field for field, since the stream carries no names.
  for (size_t i = 0; r == keseOK && i < mUnits.size(); ++i) {
    // Written ahead of the controller's own data because Restore needs it to make the right type
    // before it can read the rest.
    r = outFile.Write(mUnits[i]->mControllerKind);
    if (r == keseOK) r = mUnits[i]->Persist(inMajor, inMinor, outFile);
  }
  // 2: route
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mRoute.size()));
  for (size_t i = 0; r == keseOK && i < mRoute.size(); ++i) {
    r = outFile.Write(mRoute[i].mPoint.mX);
    if (r == keseOK) r = outFile.Write(mRoute[i].mPoint.mY);
    if (r == keseOK) r = outFile.Write(mRoute[i].mValue);
  }
  // 3: bounds (left, bottom, right, top), locations, task
  if (r == keseOK) r = outFile.Write(mBounds[1]);
  if (r == keseOK) r = outFile.Write(mBounds[3]);
  if (r == keseOK) r = outFile.Write(mBounds[2]);
  if (r == keseOK) r = outFile.Write(mBounds[0]);
  if (r == keseOK) r = mDestination.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mGatherPoint.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mTask.Persist(inMajor, inMinor, outFile);
  // 4: request
  if (r == keseOK) r = outFile.Write(mRequest ? mRequest->mId : -1);
  // 5
  if (r == keseOK) r = outFile.Write(mScanRadius);
  if (r == keseOK) r = outFile.Write(mRiskFactor);
  if (r == keseOK) r = outFile.Write(mSerial);
  if (r == keseOK) r = outFile.Write(mNextScanTime);
  if (r == keseOK) r = outFile.Write(mNextThinkTime);
  if (r == keseOK) r = outFile.Write(mReservedTimeA);
  if (r == keseOK) r = outFile.Write(mRandomTimer);
  if (r == keseOK) r = outFile.Write(mFollowTargetTime);
  if (r == keseOK) r = outFile.Write(mAttackMoveTime);
  if (r == keseOK) r = outFile.Write(mTaskRecheckTime);
  if (r == keseOK) r = outFile.Write(mSplitCount);
  if (r == keseOK) r = outFile.Write(mState);
  if (r == keseOK) r = outFile.Write(mKind);
  // 6
  if (r == keseOK) r = outFile.Write(mReservedFlagA);
  if (r == keseOK) r = outFile.Write(mReservedFlagB);
  if (r == keseOK) r = outFile.Write(mReservedFlagC);
  if (r == keseOK) r = outFile.Write(mUnitUpdatesSuspended);
  // 7
  if (r == keseOK) r = outFile.Write(mModeValue);
  if (r == keseOK) r = outFile.Write(mSplitReason);
  if (r == keseOK) r = outFile.Write(mAttackOrderTime);
  if (r == keseOK) r = outFile.Write(mReservedTimeB);
  // 8
  if (r == keseOK) r = outFile.Write(mNeverReturnHome);
  // 9 (2.17 and later; every version we write is)
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(5));
  // The number 5 goes in front, so a reader can step over more values than it knows.
  for (size_t i = 0; r == keseOK && i < 5; ++i) r = outFile.Write(mKindValues[i]);
  // 10 (2.45 and later)
  if (r == keseOK && KDSubGroupHasScan(inMajor, inMinor)) r = PersistScan(outFile);
  // 11 (2.75 and later)
  if (r == keseOK && KDSubGroupHasRouteSearch(inMajor, inMinor)) r = PersistRouteSearch(outFile);
  // 12 (2.82 and later)
  if (r == keseOK && KDSubGroupHasFormationFlip(inMajor, inMinor)) r = outFile.Write(mFormation->mAllowFlip);
  return r;
}

ESResult KDCPAttackSubGroup::PersistRouteSearch(FSBasicFile& outFile) const {
  // 0: none; 1: running (asked again on load); 2: found, not yet taken.
  uint8_t theSearch = 0;
  // The saved ends serve for a game that was loaded but has not asked yet; a live request replaces
  // them with its own.
  U2DPoint theStart = mRouteAskStart;
  U2DPoint theTarget = mRouteAskTarget;
  if (mPathRequest != nullptr) {
    theSearch = mPathRequest->mDone ? 2 : 1;
    theStart = mPathRequest->mStart;
    theTarget = mPathRequest->mTarget;
  } else if (mAskRouteAgain != 0) {
    theSearch = 1;  // saved again before the loaded game asked
  }
  ESResult r = outFile.Write(theSearch);
  // Without a search the block is this single byte.
  if (r != keseOK || theSearch == 0) return r;
  r = outFile.Write(theStart.mX);
  if (r == keseOK) r = outFile.Write(theStart.mY);
  if (r == keseOK) r = outFile.Write(theTarget.mX);
  if (r == keseOK) r = outFile.Write(theTarget.mY);
  // A running search ends after its four coordinates, 17 bytes in all. A found one adds the sum,
  // the count and 8 bytes a point, so three points make 17 + 8 + 24 = 49 bytes.
  if (r != keseOK || theSearch != 2) return r;
  r = outFile.Write(mPathRequest->mRouteDistanceSum);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mPathRequest->mRoutePoints.size()));
  for (size_t i = 0; r == keseOK && i < mPathRequest->mRoutePoints.size(); ++i) {
    r = outFile.Write(mPathRequest->mRoutePoints[i].mX);
    if (r == keseOK) r = outFile.Write(mPathRequest->mRoutePoints[i].mY);
  }
  return r;
}

ESResult KDCPAttackSubGroup::RestoreRouteSearch(FSBasicFile& inFile) {
  uint8_t theSearch = 0;
  ESResult r = inFile.Read(theSearch);
  if (r != keseOK || theSearch == 0) return r;
  if (theSearch > 2) return keseCorruptData;
  U2DPoint theStart, theTarget;
  r = inFile.Read(theStart.mX);
  if (r == keseOK) r = inFile.Read(theStart.mY);
  if (r == keseOK) r = inFile.Read(theTarget.mX);
  if (r == keseOK) r = inFile.Read(theTarget.mY);
  if (r != keseOK) return r;
  // The search is only noted, not started, while the record is being read; AskAgainForSavedRoute
  // starts it later.
  if (theSearch == 1) {
    mRouteAskStart = theStart;
    mRouteAskTarget = theTarget;
    mAskRouteAgain = 1;
    return r;
  }
  int32_t theSum = 0;
  uint32_t theCount = 0;
  r = inFile.Read(theSum);
  if (r == keseOK) r = inFile.Read(theCount);
  // Each point takes 8 bytes: a count the rest of the file cannot hold is
  // damage, refused before anything is allocated.
  if (r == keseOK && (theCount > kMaxSavedRoutePoints || theCount > inFile.GetRemaining() / 8)) r = keseCorruptData;
  if (r != keseOK) return r;
  auto* const theRequest = new KDAutoPathRequest();
  theRequest->mStart = theStart;
  theRequest->mTarget = theTarget;
  theRequest->mRouteDistanceSum = theSum;
  // Marks the request as finished, so it is taken like a search that has just ended, and is
  // written as 2 if the game is saved again first.
  theRequest->mDone = true;
  theRequest->mRoutePoints.reserve(theCount);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    U2DPoint thePoint;
    r = inFile.Read(thePoint.mX);
    if (r == keseOK) r = inFile.Read(thePoint.mY);
    if (r == keseOK) theRequest->mRoutePoints.push_back(thePoint);
  }
  if (r != keseOK) {
    // The request is not yet held by the subgroup, so a read that breaks off has to release it
    // here.
    theRequest->Dereference();
    return r;
  }
  // The subgroup holds the reference it was made with, as after a search.
  mPathRequest = theRequest;
  return r;
}

// Does nothing unless a running search was loaded. The ends are copied and the mark cleared before
// PlanRoute, so the question is put once even if planning touches these members.
void KDCPAttackSubGroup::AskAgainForSavedRoute() {
  if (mAskRouteAgain == 0) return;
  const U2DPoint theStart = mRouteAskStart;
  const U2DPoint theTarget = mRouteAskTarget;
  mAskRouteAgain = 0;
  PlanRoute(theStart, theTarget);
}

ESResult KDCPAttackSubGroup::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  Shutdown();
  // The smallest controller record: its kind, two locations, ten 4-byte and
  // three 1-byte values.
  constexpr uint32_t kMinController = 4 + 2 * KDCPILocation::kRecordSize + 10 * 4 + 3;
  uint32_t theCount = 0;
  ESResult r = inFile.Read(theCount);
  // Two limits apply: a fixed maximum, and the number of smallest records the rest of the file
  // could hold. A damaged count is refused before any controller is made.
  if (r == keseOK && (theCount > kMaxSavedControllers || theCount > inFile.GetRemaining() / kMinController)) {
    r = keseCorruptData;
  }
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    int32_t theKind = 0;
    r = inFile.Read(theKind);
    if (r != keseOK) break;
    // The saved kind chooses the controller; an unknown kind reads as the base.
    KDCPAttackSubGroupUnit* const theController = KDCPCreateSubGroupUnitController(theKind, this, nullptr);
    theController->mControllerKind = theKind;
    // Listed before its data is read, so if reading fails the controller already belongs to the
    // subgroup and is released with it. Its unit stays null until RepairPointers.
    mUnits.push_back(theController);
    r = theController->Restore(inMajor, inMinor, inFile);
  }
  if (r == keseOK) r = inFile.Read(theCount);
  // A route point is 12 bytes, two coordinates and a value, hence the divisor.
  if (r == keseOK && (theCount > kMaxSavedRoutePoints || theCount > inFile.GetRemaining() / 12)) r = keseCorruptData;
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPASGRoutePoint thePoint;
    r = inFile.Read(thePoint.mPoint.mX);
    if (r == keseOK) r = inFile.Read(thePoint.mPoint.mY);
    if (r == keseOK) r = inFile.Read(thePoint.mValue);
    if (r == keseOK) mRoute.push_back(thePoint);
  }
  if (r == keseOK) r = inFile.Read(mBounds[1]);
  if (r == keseOK) r = inFile.Read(mBounds[3]);
  if (r == keseOK) r = inFile.Read(mBounds[2]);
  if (r == keseOK) r = inFile.Read(mBounds[0]);
  if (r == keseOK) r = mDestination.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mGatherPoint.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mTask.Restore(inMajor, inMinor, inFile);
  // Only the id can be read here; RepairPointers looks the request up once the personnel is there,
  // and -1 means there was none.
  if (r == keseOK) r = inFile.Read(mSavedRequestID);
  if (r == keseOK) r = inFile.Read(mScanRadius);
  if (r == keseOK) r = inFile.Read(mRiskFactor);
  if (r == keseOK) r = inFile.Read(mSerial);
  if (r == keseOK) r = inFile.Read(mNextScanTime);
  if (r == keseOK) r = inFile.Read(mNextThinkTime);
  if (r == keseOK) r = inFile.Read(mReservedTimeA);
  if (r == keseOK) r = inFile.Read(mRandomTimer);
  if (r == keseOK) r = inFile.Read(mFollowTargetTime);
  if (r == keseOK) r = inFile.Read(mAttackMoveTime);
  if (r == keseOK) r = inFile.Read(mTaskRecheckTime);
  if (r == keseOK) r = inFile.Read(mSplitCount);
  if (r == keseOK) r = inFile.Read(mState);
  if (r == keseOK) r = inFile.Read(mKind);
  if (r == keseOK) r = inFile.Read(mReservedFlagA);
  if (r == keseOK) r = inFile.Read(mReservedFlagB);
  if (r == keseOK) r = inFile.Read(mReservedFlagC);
  if (r == keseOK) r = inFile.Read(mUnitUpdatesSuspended);
  if (r == keseOK) r = inFile.Read(mModeValue);
  if (r == keseOK) r = inFile.Read(mSplitReason);
  if (r == keseOK) r = inFile.Read(mAttackOrderTime);
  if (r == keseOK) r = inFile.Read(mReservedTimeB);
  if (r == keseOK) r = inFile.Read(mNeverReturnHome);
  const bool theHasCooldowns = inMajor > kkdsvSubGroupCooldownsMajor ||
                               (inMajor == kkdsvSubGroupCooldownsMajor && inMinor >= kkdsvSubGroupCooldownsMinor);
  if (r == keseOK && theHasCooldowns) {
    r = inFile.Read(theCount);
    if (r == keseOK && theCount > inFile.GetRemaining() / 4) r = keseCorruptData;
    for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
      uint32_t theValue = 0;
      r = inFile.Read(theValue);
      // Values past the fifth are read and dropped, which keeps the stream in step. With fewer
      // than five the remaining ones keep what they had.
      if (r == keseOK && i < 5) mKindValues[i] = theValue;
    }
  }
  // An older record starts with empty lists, to be filled at the next scan.
  if (r == keseOK && KDSubGroupHasScan(inMajor, inMinor)) r = RestoreScan(inFile);
  if (r == keseOK && KDSubGroupHasRouteSearch(inMajor, inMinor)) r = RestoreRouteSearch(inFile);
  // An older record's formation has not moved yet, as a new one.
  if (r == keseOK && KDSubGroupHasFormationFlip(inMajor, inMinor)) {
    uint8_t theFlip = 0;
    r = inFile.Read(theFlip);
    // The byte is a yes or no, so anything above 1 is taken as damage and not stored.
    if (r == keseOK && theFlip > 1) r = keseCorruptData;
    if (r == keseOK) mFormation->mAllowFlip = theFlip;
  }
  return r;
}

// Second half of loading: turns saved ids into pointers, drops controllers whose unit is gone, and
// then works out what the record does not hold.
ESResult KDCPAttackSubGroup::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const uint32_t theNow = KDGetGameClock();
  // Walks from the end, so that erasing an entry does not shift those still to be visited.
  for (size_t i = mUnits.size(); i-- > 0;) {
    KDCPAttackSubGroupUnit* const theController = mUnits[i];
    const bool theRepaired = theController->RepairPointers(inMajor, inMinor) == keseOK;
    KDComplexUnit* const theUnit = theController->mUnit;
    if (!theRepaired || theUnit == nullptr || theUnit->mHitPoints < 1 || theUnit->mQueuedForDelete != 0) {
      // Cutting this link is also what the partner check below relies on: a dropped controller is
      // known by no longer naming this subgroup.
      theController->SetSubGroup(nullptr);
      theController->Dereference();
      mUnits.erase(mUnits.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  // Partners resolved before a removal may name a dropped controller.
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    if (theController->mPartner != nullptr && theController->mPartner->mSubGroup != this) theController->SetPartner(nullptr);
  }
  RebuildUnitList();
  TagUnits(mState);
  mDestination.RepairPointers(inMajor, inMinor);
  mGatherPoint.RepairPointers(inMajor, inMinor);
  const ESResult r = mTask.RepairPointers(inMajor, inMinor);
  KDCPPersonnel* const thePersonnel = GetPersonnel();
  KDCPPersonnelRequest* const theRequest =
      mSavedRequestID != -1 && thePersonnel != nullptr ? thePersonnel->FindRequest(mSavedRequestID) : nullptr;
  if (theRequest != nullptr) {
    // Adopt takes over a reference without adding one, so one is added first; the request found
    // belongs to the personnel.
    theRequest->Reference();
    mRequest = KDCPPersonnelRequestRef::Adopt(theRequest);
  }
  mSavedRequestID = -1;
  RepairScan();
  // Needs the rebuilt list and the repaired gathering point, as it may call Regroup when that
  // point has no tile.
  if (!mUnits.empty()) RefreshAfterUnitChange();
  // A record from before 2.45 has no deadline. If it was saved while gathering it gets 10000 from
  // now, less than the 30000 of a fresh start, and does not count as overdue at once.
  if (!KDSubGroupHasScan(inMajor, inMinor) && mState == 1001 && mGatherDeadline == 0) mGatherDeadline = theNow + 10000;
  return r;
}

uint32_t KDCPAttackSubGroup::GetChecksum() const {
  uint32_t theSum =
      static_cast<uint32_t>(mSerial) * 31u + static_cast<uint32_t>(mKind) * 7u + static_cast<uint32_t>(mState);
  // Multiplying at each step makes the order count. Serial 2, kind 1 and state 0 start at 69;
  // units 5 and 9 lead to 1178 and then 20035, but 9 and 5 to 20099. The sum is unsigned, so
  // overflow wraps in a defined way.
  for (const KDComplexUnit* theUnit : mUnitList) theSum = theSum * 17u + theUnit->mUnitID;
  return theSum + static_cast<uint32_t>(mTask.mKind) + mTask.mValid;
}
