// The loading orders: the shared list of units to take in, the rendezvous,
// the loading distance, taking a unit in, the garrison's validity and
// upgrade, and the records.
#include "kadrel/units/KDUGLoadContainer.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitSearches.h"
#include "kadrel/units/KDUnitWorkPoints.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/units/KDUnitDelivery.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

namespace {

// Stands for "no unit" in the dump and in mRestoredContainerID. RepairPointers skips the world
// lookup when it finds this value.
constexpr uint32_t kLcNoID = 0xFFFFFFFFu;
constexpr uint32_t kLcMaxLoadable = 4096;  ///< more units than any order can name
// The numbers from here to kLcGarrisonUpgrade are action ids, compared with a unit's current
// action. Several of them, such as 12006 and 12007, also appear as condition numbers in the
// FindConditionTest switches, where they mean something else.
constexpr int32_t kLcBumpExtraLoadableUnits = 12006;
constexpr int32_t kLcWaitForPassengers = 12010;
constexpr int32_t kLcWaitForTransport = 12011;
constexpr int32_t kLcReacquireGoal = 5001;
constexpr int32_t kLcCannotReachContainer = 12012;
constexpr int32_t kLcLoadIntoContainer = 12000;
constexpr int32_t kLcGarrisonUpgrade = 12007;
// Goes into mPhysicsAction, not into the unit's action id.
constexpr int32_t kLcWaitState = 3;
constexpr int32_t kLcPrepareToMove = 8000;
// A class id that ComputeValidity accepts even when the class has no carry capacity.
constexpr int32_t kLcGarrisonableClass = 698;
// The reach is this factor times the footprint size, but at least the floor below. The results are
// worked out in KDUGLoadGarrison::ComputeMinimumLoadingDistance.
constexpr float kLcGarrisonReach = 1.2f;
constexpr float kLcGarrisonReachFloor = 2.0f;

// The void pointer must have been made from a KDUnitGoal*, because the static_cast takes that on
// trust. A null pointer or a goal of another kind comes back as null, which the conditions below
// test for.
KDUGLoadContainer* LcGoal(void* inGoal) { return dynamic_cast<KDUGLoadContainer*>(static_cast<KDUnitGoal*>(inGoal)); }
KDComplexUnit* LcUnit(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

// Setting the action alone is not enough here: the class is asked to dispatch it at once. Both
// LoadUnit methods use this for a unit that was turned away.
void LcStopAndIdle(KDComplexUnit& ioUnit) {
  ioUnit.SetAction(kkdIdleActionID);
  if (ioUnit.mUnitClass != nullptr) ioUnit.mUnitClass->DispatchAction(&ioUnit);
}

/// The units once each, by id.
std::vector<KDComplexUnit*> LcSortedByID(std::vector<KDComplexUnit*> inUnits) {
  // Sorting by id gives an order that does not depend on how the caller gathered the units, and it
  // puts repeated pointers side by side, which std::unique needs. The order matters later, since
  // the transport's loading distance is taken from the first unit. Entries must not be null, as
  // the comparison reads their ids.
  std::sort(inUnits.begin(), inUnits.end(), [](const KDComplexUnit* a, const KDComplexUnit* b) { return a->mUnitID < b->mUnitID; });
  inUnits.erase(std::unique(inUnits.begin(), inUnits.end()), inUnits.end());
  return inUnits;
}

U2DPoint LcTileOf(const KDUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

// True on the tile itself and on its four straight neighbours. A diagonal neighbour gives 1 + 1 =
// 2 and fails.
bool LcNearTile(const KDComplexUnit& inUnit, const U2DPoint& inTile) {
  const int32_t dx = inUnit.mTileX - inTile.mX, dy = inUnit.mTileY - inTile.mY;
  return dx * dx + dy * dy <= 1;
}

// ---- Conditions of both kinds.
bool LcContainerIsFull(KDUnit*, void* g) { return LcGoal(g) != nullptr && LcGoal(g)->GetFreeRoom() < 1; }
// A goal without a container counts as a dead container, so the order does not wait on something
// that is gone.
bool LcContainerIsDead(KDUnit*, void* g) {
  const KDComplexUnit* c = LcGoal(g) != nullptr ? LcGoal(g)->GetContainer() : nullptr;
  return c == nullptr || c->mHitPoints <= 0;
}
// A dead or absent container is not idle; LcContainerIsDead covers those cases.
bool LcContainerIsIdle(KDUnit*, void* g) {
  const KDComplexUnit* c = LcGoal(g) != nullptr ? LcGoal(g)->GetContainer() : nullptr;
  return c != nullptr && c->mHitPoints > 0 && c->mActionID == kkdIdleActionID;
}
// Either reason is enough: no room left, or nobody left on the list. When the goal is not a
// loading goal, both this and LcMoreToPickUp are false, so neither can stand in for the negation
// of the other.
bool LcNoMoreToPickUp(KDUnit*, void* g) {
  return LcGoal(g) != nullptr && (LcGoal(g)->GetFreeRoom() == 0 || LcGoal(g)->GetLoadableUnits().IsEmpty());
}
bool LcExtraBumped(KDUnit*, void* g) { return LcGoal(g) != nullptr && LcGoal(g)->GetRoomStillNeeded() == 0; }
// The same goal type is held by the container and by its passengers, so the tile to compare with
// depends on who asks: the container has its own meeting tile, and any other unit uses mUnitTile.
bool LcReachedRendezvous(KDUnit* u, void* g) {
  const KDComplexUnit* c = LcUnit(u);
  const KDUGLoadContainer* theGoal = LcGoal(g);
  if (c == nullptr || theGoal == nullptr) return false;
  return LcNearTile(*c, c == theGoal->GetContainer() ? theGoal->mContainerTile : theGoal->mUnitTile);
}
// As a plain negation this is also true when the unit or the loading goal is missing.
bool LcNotReachedRendezvous(KDUnit* u, void* g) { return !LcReachedRendezvous(u, g); }
bool LcMoreToPickUp(KDUnit*, void* g) {
  return LcGoal(g) != nullptr && LcGoal(g)->GetFreeRoom() > 0 && !LcGoal(g)->GetLoadableUnits().IsEmpty();
}
// Looks past this goal to the one the container is carrying out now. The passenger has lost its
// lift when the container has moved on to another kind of order, or when its list no longer names
// the unit.
bool LcContainerLostGoal(KDUnit* u, void* g) {
  const KDUGLoadContainer* theGoal = LcGoal(g);
  const KDUGLoadContainer* theOwn = theGoal != nullptr ? theGoal->GetContainerGoal() : nullptr;
  return theOwn == nullptr || !theOwn->IsLoadableUnit(LcUnit(u));
}
// A container that is dead or absent gives false here, not true.
bool LcContainerHasNoWaypoints(KDUnit*, void* g) {
  const KDComplexUnit* c = LcGoal(g) != nullptr ? LcGoal(g)->GetContainer() : nullptr;
  return c != nullptr && c->mHitPoints > 0 && c->mWaypoints.empty();
}

// ---- The transport's.
bool LtGoalIsLoadContainer(KDUnit*, void* g) { return LcGoal(g) != nullptr && LcGoal(g)->mGoalType == kkdugtLoadTransport; }
// The goal's own test comes first (on the list, near enough, nothing in between). Then the
// transport's class must accept this kind of passenger and find it within its own load range. The
// container itself never passes, so a transport cannot board itself.
bool LtContainerInRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = LcUnit(u);
  const KDUGLoadContainer* theGoal = LcGoal(g);
  KDComplexUnit* t = theGoal != nullptr ? theGoal->GetContainer() : nullptr;
  if (c == nullptr || t == nullptr || c == t || t->mHitPoints <= 0 || !theGoal->IsWithinLoadingDistance(c)) return false;
  auto* theClass = dynamic_cast<KDUCTransport*>(t->mUnitClass);
  return theClass != nullptr && theClass->AcceptsPassengerClass(*t, *c) && KDUCTransport::IsInLoadRange(*t, *c);
}
// Judged by the transport's cargo, not by the passenger list, because LoadUnit takes a unit off
// the list even when boarding is refused.
bool LtUnitLoaded(KDUnit* u, void* g) {
  const KDComplexUnit* t = LcGoal(g) != nullptr ? LcGoal(g)->GetContainer() : nullptr;
  return t != nullptr && t->mHitPoints > 0 && t->HasCargoUnit(LcUnit(u));
}

// ---- The garrison's.
bool LgNoMoreWaypoints(KDUnit* u, void*) {
  const KDComplexUnit* c = LcUnit(u);
  return c != nullptr && (c->mWaypoints.empty() || c->mUnitClass == nullptr || c->mUnitClass->mMaxVelocity == 0.0f);
}
// Answers conditions 9014 and 9015, which thereby hold for a garrison order without any check.
bool LgAlwaysTrue(KDUnit*, void*) { return true; }
bool LgGoalIsLoadGarrison(KDUnit*, void* g) { return LcGoal(g) != nullptr && LcGoal(g)->mGoalType == kkdugtLoadGarrison; }
// A building that is in the middle of its garrison upgrade takes nobody in, even when the unit is
// close enough.
bool LgContainerInRange(KDUnit* u, void* g) {
  const KDComplexUnit* c = LcUnit(u);
  const KDUGLoadContainer* theGoal = LcGoal(g);
  const KDComplexUnit* t = theGoal != nullptr ? theGoal->GetContainer() : nullptr;
  return c != nullptr && t != nullptr && c != t && t->mHitPoints > 0 && theGoal->IsWithinLoadingDistance(c) &&
         t->mActionID != kLcGarrisonUpgrade;
}
// A garrisoned unit is not looked up in any cargo as a transport's passenger is. It counts as
// loaded once it has no hit points left while the building still stands.
bool LgUnitLoaded(KDUnit* u, void* g) {
  const KDComplexUnit* c = LcUnit(u);
  const KDComplexUnit* t = LcGoal(g) != nullptr ? LcGoal(g)->GetContainer() : nullptr;
  return c != nullptr && t != nullptr && t->mHitPoints >= 1 && c->mHitPoints <= 0;
}
// Asks for an exact match, the same comparison with which LoadUnit stops taking units in.
bool LgCostMet(KDUnit*, void* g) {
  const auto* theGoal = dynamic_cast<const KDUGLoadGarrison*>(LcGoal(g));
  return theGoal != nullptr && theGoal->mGarrisonCost == theGoal->GetUsedRoom();
}

}  // namespace

// ------------------------------------------------------------ the container

KDUGLoadContainer::KDUGLoadContainer(uint8_t inGoalType, KDComplexUnit* inContainer, uint8_t inPlayerInitiated)
    : KDUnitGoal(inGoalType, inPlayerInitiated), mLoadable(std::make_shared<KDLoadableUnits>()) {
  // Goes through SetContainer so that the container gains the reference which the destructor gives
  // back.
  SetContainer(inContainer);
}

// The unnamed int only sets this constructor apart from an ordinary copy constructor. The
// passenger list is shared, not copied: a unit removed through one clone is gone for all the goals
// that hold the same list, which is how the container and its passengers agree on who is still to
// come. The container gets one more reference for each clone.
KDUGLoadContainer::KDUGLoadContainer(const KDUGLoadContainer& inOther, int)
    : KDUnitGoal(inOther.mGoalType, inOther.mPlayerInitiated),
      mDestination(inOther.mDestination),
      mContainerTile(inOther.mContainerTile),
      mUnitTile(inOther.mUnitTile),
      mMinLoadingDistanceSquared(inOther.mMinLoadingDistanceSquared),
      mLoadable(inOther.mLoadable) {
  SetContainer(inOther.mContainer);
}

// Setting null gives back the reference held on the container.
KDUGLoadContainer::~KDUGLoadContainer() { SetContainer(nullptr); }

// The new container is referenced before the old one is released, and mContainer already holds its
// new value when Dereference runs. Setting the same container again leaves the count alone.
void KDUGLoadContainer::SetContainer(KDComplexUnit* inContainer) {
  if (inContainer == mContainer) return;
  if (inContainer != nullptr) inContainer->Reference();
  KDComplexUnit* const theOld = mContainer;
  mContainer = inContainer;
  if (theOld != nullptr) theOld->Dereference();
}

void KDUGLoadContainer::AddUnit(KDComplexUnit* inUnit) { AddLoadableUnit(inUnit); }

// Null is ignored and a unit already listed is not added twice.
void KDUGLoadContainer::AddLoadableUnit(KDComplexUnit* inUnit) {
  if (inUnit != nullptr) mLoadable->mUnits.AddUnique(inUnit);
}

void KDUGLoadContainer::AddUnits(const std::vector<KDComplexUnit*>& inUnits) {
  for (KDComplexUnit* theUnit : inUnits) AddLoadableUnit(theUnit);
}

void KDUGLoadContainer::RemoveLoadableUnit(KDComplexUnit* inUnit) { mLoadable->mUnits.Remove(inUnit); }

// The ids still waiting for RepairPointers must go too, or the repair would bring the cleared
// units back.
void KDUGLoadContainer::ClearLoadableUnits() {
  mLoadable->mUnits.Clear();
  mLoadable->mPendingIDs.clear();
}

bool KDUGLoadContainer::IsLoadableUnit(const KDComplexUnit* inUnit) const {
  return inUnit != nullptr && mLoadable->mUnits.Contains(inUnit);
}

// Only units on the list can be in range, so this turns false as soon as LoadUnit has removed the
// unit. The comparison is between squares, so no root is taken.
bool KDUGLoadContainer::IsWithinLoadingDistance(const KDComplexUnit* inUnit) const {
  if (!IsLoadableUnit(inUnit) || mContainer == nullptr) return false;
  if (KDGetUnitDistanceSquared(*mContainer, *inUnit) > mMinLoadingDistanceSquared) return false;
  // Nearness is not enough: an obstacle on the tile line from the unit to the container refuses
  // it. The blocker and its tile are required by the call but not used here.
  KDUnit* theBlocker = nullptr;
  int32_t x = 0, y = 0;
  return !KDFindObstacleOnTileLine(LcTileOf(*inUnit), LcTileOf(*mContainer), theBlocker, x, y);
}

// Returns the loading goal the container is carrying out at the moment, which may be this very
// object, a clone that shares the list, or an order with a list of its own. Null means there is no
// container or it is busy with something else.
KDUGLoadContainer* KDUGLoadContainer::GetContainerGoal() const {
  KDUnitGoal* theGoal = mContainer != nullptr ? mContainer->mPrimaryGoal : nullptr;
  if (theGoal == nullptr || (theGoal->mGoalType != kkdugtLoadTransport && theGoal->mGoalType != kkdugtLoadGarrison)) {
    return nullptr;
  }
  return dynamic_cast<KDUGLoadContainer*>(theGoal);
}

// Finds the point a unit should walk to. The container goes to its own meeting tile. A passenger
// starts from mUnitTile, and this is then refined to its present position, a boarding place, or a
// free point beside the building. If no refinement succeeds, the meeting tile stands.
void KDUGLoadContainer::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  if (inUnit == nullptr || gWorld.mMap == nullptr) {
    outPoint = mDestination;
    return;
  }
  const U2DPoint& theTile = inUnit == mContainer ? mContainerTile : mUnitTile;
  GE3DPoint theLocation;
  if (!static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(theTile.mX, theTile.mY, theLocation)) {
    // When the map has no location for the tile, the raw tile numbers serve as the point, at
    // height zero.
    theLocation = GE3DPoint{static_cast<float>(theTile.mX), static_cast<float>(theTile.mY), 0.0f};
  }
  outPoint = theLocation;
  if (inUnit != mContainer && mContainer != nullptr) {
    auto* theTransport = dynamic_cast<KDUCTransport*>(mContainer->mUnitClass);
    GE3DPoint theBoarding;
    // A unit that can already board is given its own position, so it stays where it is. For a
    // transport both range tests must pass, since LtContainerInRange asks for both as well; a
    // building needs only the first.
    if (IsWithinLoadingDistance(inUnit) &&
        (theTransport == nullptr || KDUCTransport::IsInLoadRange(*mContainer, *inUnit))) {
      outPoint = inUnit->GetPosition();
    } else if (theTransport != nullptr) {
      // Each passenger boards from a free place of its own near the meeting
      // point; all aiming at the one tile, those of some size push each
      // other out of the transport's reach.
      if (theTransport->PlacePassenger(*mContainer, *inUnit, theLocation, theBoarding)) outPoint = theBoarding;
    } else {
      // A building is entered from a free point around its footprint that
      // the unit reaches in a straight line.
      std::vector<U2DPoint> theRing;
      KDCollectFootprintRingOfUnit(*inUnit, *mContainer, true, theRing);
      GE2DPoint theFree;
      GE3DPoint theGround;
      if (KDCanUnloadAtAnyTile(theRing, *inUnit, *mContainer, false, theFree, 0.0f) &&
          static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(KDRoundHalfUp(theFree.x), KDRoundHalfUp(theFree.y),
                                                            theGround)) {
        // The free point gives x and y, while the height comes from the map at the nearest tile.
        outPoint = GE3DPoint{theFree.x, theFree.y, theGround.z};
      }
    }
  }
  // mDestination holds the answer given last, whichever unit asked, and it is what the early
  // return above hands out. The place is also reserved with the unit's group under this unit's
  // name.
  mDestination = outPoint;
  if (inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, mDestination);
}

// Does the work of the action the unit is in now; the conditions decide elsewhere when that action
// changes. Actions not named here need nothing from the goal.
void KDUGLoadContainer::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  switch (inUnit->GetActionID()) {
    case kLcBumpExtraLoadableUnits:
      // The list is shared, so clearing it here also releases the waiting passengers that hold the
      // same list: LcContainerLostGoal then becomes true for them.
      if (GetFreeRoom() == 0) ClearLoadableUnits();
      break;
    case kLcWaitForPassengers:
    case kLcWaitForTransport:
    case kLcReacquireGoal:
      inUnit->mPhysicsAction = kLcWaitState;
      // Waiting means standing still, so path and speed are dropped. Buildings are left out of
      // this.
      if (!inUnit->IsBuildingClass()) {
        inUnit->ClearWaypoints();
        inUnit->mCurrentSpeed = 0.0f;
      }
      break;
    case kLcCannotReachContainer:
      // The container's current goal may keep a different list from this one, so the unit is
      // removed from both. If the list is shared, the second removal finds nothing to do.
      if (KDUGLoadContainer* theOwn = GetContainerGoal(); theOwn != nullptr) theOwn->RemoveLoadableUnit(inUnit);
      RemoveLoadableUnit(inUnit);
      break;
    case kLcLoadIntoContainer:
      // The range is checked again at the moment of loading, because either side may have moved
      // since the action was chosen.
      if (IsWithinLoadingDistance(inUnit)) LoadUnit(inUnit);
      break;
    default: break;
  }
}

// When a passenger gives up the order, the container must stop waiting for it. Nothing is done for
// the container itself, or for a unit that already sits inside a container.
void KDUGLoadContainer::EndOnUnit(KDComplexUnit* inUnit) {
  if (mContainer == nullptr || inUnit == nullptr || inUnit == mContainer || inUnit->mContainer != nullptr) return;
  if (KDUGLoadContainer* theOwn = GetContainerGoal(); theOwn != nullptr) theOwn->RemoveLoadableUnit(inUnit);
}

// Follows a unit that is exchanged for another, for instance by an upgrade. A container is
// followed only to a unit of the same player; otherwise the goal keeps the old one. A passenger is
// replaced under the same rule, but the old one leaves the list in either case.
void KDUGLoadContainer::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit*) {
  if (inOld == nullptr) return;
  KDComplexUnit* const theNew = KDComplexOf(inNew);
  if (inOld == mContainer) {
    if (theNew != nullptr && theNew->mPlayer == inOld->mPlayer) SetContainer(theNew);
    return;
  }
  auto* const theOld = KDComplexOf(inOld);
  if (theOld == nullptr || !IsLoadableUnit(theOld)) return;
  if (theNew != nullptr && theNew->mPlayer == inOld->mPlayer) AddLoadableUnit(theNew);
  RemoveLoadableUnit(theOld);
}

// Two orders are equal when kind, container and both meeting tiles agree. The passenger lists are
// not compared, nor are the two units passed in.
bool KDUGLoadContainer::IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal* inOtherGoal) const {
  const auto* theOther = dynamic_cast<const KDUGLoadContainer*>(inOtherGoal);
  return theOther != nullptr && theOther->mGoalType == mGoalType && theOther->mContainer == mContainer &&
         theOther->mContainerTile == mContainerTile && theOther->mUnitTile == mUnitTile;
}

ESResult KDUGLoadContainer::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = keseOK;
  // After the first failed write the remaining calls do nothing, so the result is the first error.
  const auto theLine = [&](const char* inFormat, auto... inValues) {
    if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, inFormat, inValues...);
  };
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Actual Destination X: %6.6f\n", static_cast<double>(mDestination.x));
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Actual Destination Y: %6.6f\n", static_cast<double>(mDestination.y));
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Actual Destination Z: %6.6f\n", static_cast<double>(mDestination.z));
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Loadable Unit List Size is %d\n",
          static_cast<int>(mLoadable->mUnits.GetCount()));
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Container Unit ID is #%08x\n",
          mContainer != nullptr ? mContainer->mUnitID : kLcNoID);
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Container Rendevous Tile X is %d\n", mContainerTile.mX);
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Container Rendevous Tile Y is %d\n", mContainerTile.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Loadable Unit Rendevous Tile X is %d\n", mUnitTile.mX);
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Loadable Unit Rendevous Tile Y is %d\n", mUnitTile.mY);
  theLine("OUT OF SYNCH DUMP:  KDUGLoadContainer - Minimum Loading Distance Squared is %6.6f\n",
          static_cast<double>(mMinLoadingDistanceSquared));
  if (theResult == keseOK) theResult = KDUnitGoal::DumpOOSInformation(outFile);
  return theResult;
}

// The terms are added as unsigned numbers, so overflow simply wraps. Passengers count only by
// their number, not by their ids, and a missing container adds 0, unlike the dump, which prints
// kLcNoID.
uint32_t KDUGLoadContainer::GetChecksumValue() const {
  uint32_t theSum = KDGoalFloatBits(mDestination.x) + KDGoalFloatBits(mDestination.y) + KDGoalFloatBits(mDestination.z);
  theSum += mLoadable->mUnits.GetCount() + (mContainer != nullptr ? mContainer->mUnitID : 0u);
  theSum += static_cast<uint32_t>(mContainerTile.mX) + static_cast<uint32_t>(mContainerTile.mY) +
            static_cast<uint32_t>(mUnitTile.mX) + static_cast<uint32_t>(mUnitTile.mY);
  theSum += KDGoalFloatBits(mMinLoadingDistanceSquared);
  return theSum + KDUnitGoal::GetChecksumValue();
}

void KDUGLoadContainer::GetDebugDetails(std::string& ioText) const {
  ioText += "Load Container.\n";
  if (mContainer != nullptr) {
    const std::string theName = mContainer->mUnitClass != nullptr ? mContainer->mUnitClass->mName.ToUTF8() : std::string();
    KDAppendGoalText(ioText, "Container: %s, (%d,%d)\n", theName.c_str(), mContainer->mTileX, mContainer->mTileY);
  }
  KDAppendGoalText(ioText, "Passengers: %d\n", static_cast<int>(mLoadable->mUnits.GetCount()));
  for (const KDComplexUnit* theUnit : mLoadable->mUnits) {
    const std::string theName = theUnit->mUnitClass != nullptr ? theUnit->mUnitClass->mName.ToUTF8() : std::string();
    KDAppendGoalText(ioText, "%s at %d,%d\n", theName.c_str(), theUnit->mTileX, theUnit->mTileY);
  }
  // The last value is the square of the distance: a reach of 2 tiles prints as 4.0000.
  KDAppendGoalText(ioText, "ContainerRendezvous:(%d,%d)\nLoadableUnitRendezvous:(%d,%d)\nMinLoadingDistance:%.4f\n",
                   mContainerTile.mX, mContainerTile.mY, mUnitTile.mX, mUnitTile.mY,
                   static_cast<double>(mMinLoadingDistanceSquared));
}

// Reads ids only, because the units they name may not exist yet; RepairPointers turns them into
// pointers later. The fields must be read in exactly the order in which Persist writes them.
ESResult KDUGLoadContainer::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUnitGoal::Restore(inMajor, inMinor, inFile);
  uint32_t theCount = 0;
  if (theResult == keseOK) theResult = inFile.Read(mRestoredContainerID);
  if (theResult == keseOK) theResult = inFile.Read(theCount);
  // A count no order can reach, or more ids than the file holds, is damage.
  if (theResult == keseOK && (theCount > kLcMaxLoadable || theCount * 4u > inFile.GetLength() - inFile.GetPosition())) {
    // Each id takes 4 bytes, so 10 ids with 39 bytes left are refused (40 > 39). The limit of 4096
    // is tested first, which keeps the multiplication from overflowing. The old list is still
    // untouched at this point.
    return keseOutOfRange;
  }
  // A fresh list, so restoring does not alter the one that clones of this goal may still share.
  mLoadable = std::make_shared<KDLoadableUnits>();
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    uint32_t theID = kLcNoID;
    theResult = inFile.Read(theID);
    mLoadable->mPendingIDs.push_back(theID);
  }
  if (theResult == keseOK) theResult = inFile.Read(mMinLoadingDistanceSquared);
  if (theResult == keseOK) theResult = mDestination.Load(inFile);
  if (theResult == keseOK) theResult = inFile.Read(mContainerTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(mContainerTile.mY);
  if (theResult == keseOK) theResult = inFile.Read(mUnitTile.mX);
  if (theResult == keseOK) theResult = inFile.Read(mUnitTile.mY);
  return theResult;
}

// Can also run between Restore and RepairPointers: the container's id then comes from
// mRestoredContainerID, and passengers still waiting as ids are written after those already
// resolved. Any change in the fields or their order needs the same change in Restore.
ESResult KDUGLoadContainer::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUnitGoal::Persist(inMajor, inMinor, outFile);
  const uint32_t theContainer = mContainer != nullptr ? mContainer->mUnitID : mRestoredContainerID;
  std::vector<uint32_t> theIDs;
  for (const KDComplexUnit* theUnit : mLoadable->mUnits) theIDs.push_back(theUnit->mUnitID);
  theIDs.insert(theIDs.end(), mLoadable->mPendingIDs.begin(), mLoadable->mPendingIDs.end());
  if (theResult == keseOK) theResult = outFile.Write(theContainer);
  if (theResult == keseOK) theResult = outFile.Write(static_cast<uint32_t>(theIDs.size()));
  for (uint32_t theID : theIDs) {
    if (theResult == keseOK) theResult = outFile.Write(theID);
  }
  if (theResult == keseOK) theResult = outFile.Write(mMinLoadingDistanceSquared);
  if (theResult == keseOK) theResult = mDestination.Save(outFile);
  if (theResult == keseOK) theResult = outFile.Write(mContainerTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(mContainerTile.mY);
  if (theResult == keseOK) theResult = outFile.Write(mUnitTile.mX);
  if (theResult == keseOK) theResult = outFile.Write(mUnitTile.mY);
  return theResult;
}

// Second half of loading, run once the units can be found in the world. A container that is
// already set is kept; if the saved one cannot be found, the goal reports that its unit is gone
// and the passenger ids stay pending.
ESResult KDUGLoadContainer::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  KDUnitGoal::RepairPointers(inMajor, inMinor);
  if (mContainer == nullptr) {
    KDComplexUnit* theContainer =
        mRestoredContainerID != kLcNoID ? KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(mRestoredContainerID))) : nullptr;
    mRestoredContainerID = kLcNoID;
    if (theContainer == nullptr) return kkdGoalUnitGone;
    SetContainer(theContainer);
  }
  // The ids are moved out first and the member is cleared explicitly, since a moved-from vector
  // has no guaranteed content. A second call therefore adds nobody again.
  const std::vector<uint32_t> theIDs = std::move(mLoadable->mPendingIDs);
  mLoadable->mPendingIDs.clear();
  // AddLoadableUnit skips a null as well as a unit that is already listed.
  for (uint32_t theID : theIDs) AddLoadableUnit(KDComplexOf(dynamic_cast<KDUnit*>(gWorld.FindUnit(theID))));
  return keseOK;
}

// Holds the conditions common to both kinds. Each kind looks through its own numbers first and
// then comes here, and what is unknown here goes on to the base goal.
KDUnitConditionFunction KDUGLoadContainer::FindContainerConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 12003: return &LcContainerIsFull;
    case 12004: return &LcContainerIsDead;
    case 12005: return &LcContainerIsIdle;
    case 12006: return &LcNoMoreToPickUp;
    case 12008: return &LcExtraBumped;
    case 12011: return &LcReachedRendezvous;
    case 12012: return &LcNotReachedRendezvous;
    case 12013: return &LcMoreToPickUp;
    case 12015: return &LcContainerLostGoal;
    case 12016: return &LcContainerHasNoWaypoints;
    default: return KDUnitGoal::FindConditionTest(inConditionID);
  }
}

// ------------------------------------------------------------ the transport

KDUGLoadTransport::KDUGLoadTransport(KDComplexUnit* inTransport, std::vector<KDComplexUnit*> inUnits, uint8_t inPlayerInitiated)
    : KDUGLoadContainer(kkdugtLoadTransport, inTransport, inPlayerInitiated) {
  // The units must be in the list before the two computations: the load point is chosen from all
  // of them, and the loading distance from the first.
  AddUnits(LcSortedByID(std::move(inUnits)));
  ComputeRendezvous();
  ComputeMinimumLoadingDistance();
}

// The clone shares this goal's passenger list, as described at the container's cloning
// constructor.
std::unique_ptr<KDUnitGoal> KDUGLoadTransport::Clone() const {
  return std::unique_ptr<KDUnitGoal>(new KDUGLoadTransport(*this, 0));
}

void KDUGLoadTransport::GetDebugDetails(std::string& ioText) const {
  ioText += "Load Transport. Part of ";
  KDUGLoadContainer::GetDebugDetails(ioText);
}

KDUnitConditionFunction KDUGLoadTransport::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 12000: return &LtGoalIsLoadContainer;
    case 12002: return &LtContainerInRange;
    case 12007: return &LtUnitLoaded;
    default: return FindContainerConditionTest(inConditionID);
  }
}

int32_t KDUGLoadTransport::GetCapacity() const {
  return mContainer != nullptr && mContainer->mUnitClass != nullptr ? mContainer->mUnitClass->mContainerValues.mPassengerCapacity
                                                                    : 0;
}
// Derived from the free room, so with a capacity of 10 and 4 places free, 6 are used.
int32_t KDUGLoadTransport::GetUsedRoom() const { return GetCapacity() - GetFreeRoom(); }
bool KDUGLoadTransport::IsInContainer(const KDComplexUnit* inUnit) const {
  return mContainer != nullptr && mContainer->HasCargoUnit(inUnit);
}
// Adds up the places that the units still on the list would take, by their size in this transport.
// An empty list, or no container, gives 0, and that is what LcExtraBumped waits for.
int32_t KDUGLoadTransport::GetRoomStillNeeded() const {
  int32_t theRoom = 0;
  for (const KDComplexUnit* theUnit : GetLoadableUnits()) {
    if (mContainer != nullptr) theRoom += mContainer->GetPassengerSize(*theUnit);
  }
  return theRoom;
}
int32_t KDUGLoadTransport::GetFreeRoom() const {
  // The owner's shared garrison room comes with the player's garrisons;
  // every transport counts its own room.
  return mContainer != nullptr ? mContainer->mFreePassengerCapacity : 0;
}

// Returns true only if the transport took the unit in. The unit leaves both lists before the
// attempt, so one that is refused is not tried again by this order; it is stopped and left idle
// instead.
bool KDUGLoadTransport::LoadUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !IsLoadableUnit(inUnit) || mContainer == nullptr) return false;
  if (KDUGLoadContainer* theOwn = GetContainerGoal(); theOwn != nullptr) theOwn->RemoveLoadableUnit(inUnit);
  RemoveLoadableUnit(inUnit);
  if (mContainer->LoadPassenger(inUnit, false, false) == KDComplexUnit::kLoadRefused) {
    LcStopAndIdle(*inUnit);
    return false;
  }
  // Sound object 387 plays at the transport with the unit's sounds.
  return true;
}

// The reach is the transport's own value plus half the scaled rate of the first passenger, squared
// and rounded up. With 2.0 and a rate of 3.0 that is 3.5, squared 12.25, stored as 13.
void KDUGLoadTransport::ComputeMinimumLoadingDistance() {
  const float theRadius = mContainer != nullptr && mContainer->mUnitClass != nullptr ? mContainer->mUnitClass->mRecordFloat948 : 0.0f;
  float r = theRadius;
  if (!GetLoadableUnits().IsEmpty()) {
    const KDUnitClass* theFirst = GetLoadableUnits()[0]->mUnitClass;
    r += 0.5f * (theFirst != nullptr ? theFirst->GetScaledRate(false) : 0.0f);
  }
  mMinLoadingDistanceSquared = std::ceil(r * r);
}

// Both tiles start as the transport's own, which is the meeting point if its class is not a
// transport class. Otherwise GetLoadPoint receives them together with all the listed units and can
// set them apart.
void KDUGLoadTransport::ComputeRendezvous() {
  if (mContainer == nullptr) return;
  auto* theClass = dynamic_cast<KDUCTransport*>(mContainer->mUnitClass);
  mContainerTile = LcTileOf(*mContainer);
  mUnitTile = mContainerTile;
  if (theClass == nullptr) return;
  std::vector<KDComplexUnit*> theUnits;
  theUnits.assign(GetLoadableUnits().begin(), GetLoadableUnits().end());
  theClass->GetLoadPoint(theUnits, *mContainer, mContainerTile, mUnitTile);
  // Until a group asks for the meeting point, the order's target is the
  // transport's rendezvous; left at (0, 0) a transport that moves alone
  // sailed to the map's corner.
  mDestination = GE3DPoint{static_cast<float>(mContainerTile.mX), static_cast<float>(mContainerTile.mY), 0.0f};
  if (gWorld.mMap != nullptr) {
    // Replaces the raw tile numbers with the map's own location for that tile, including its
    // height.
    static_cast<KDMap*>(gWorld.mMap)->GetTileLocation(mContainerTile.mX, mContainerTile.mY, mDestination);
  }
}

// ------------------------------------------------------------ the garrison

KDUGLoadGarrison::KDUGLoadGarrison(KDComplexUnit* inBuilding, std::vector<KDComplexUnit*> inUnits, uint8_t inPlayerInitiated)
    : KDUGLoadContainer(kkdugtLoadGarrison, inBuilding, inPlayerInitiated) {
  // Unlike the transport's, the three computations below depend on the building alone and not on
  // the units.
  AddUnits(LcSortedByID(std::move(inUnits)));
  ComputeRendezvous();
  ComputeMinimumLoadingDistance();
  ComputeValidity();
}

// Upgrade, cost and validity are taken over as they stand, not computed again from the building.
KDUGLoadGarrison::KDUGLoadGarrison(const KDUGLoadGarrison& inOther, int)
    : KDUGLoadContainer(inOther, 0),
      mGarrisonUpgrade(inOther.mGarrisonUpgrade),
      mGarrisonCost(inOther.mGarrisonCost),
      mValid(inOther.mValid) {}

std::unique_ptr<KDUnitGoal> KDUGLoadGarrison::Clone() const { return std::unique_ptr<KDUnitGoal>(new KDUGLoadGarrison(*this, 0)); }

ESResult KDUGLoadGarrison::DumpOOSInformation(FSBasicFile& outFile) const {
  ESResult theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDUGLoadGarrison - Garrison upgrade is %d\n", mGarrisonUpgrade);
  if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDUGLoadGarrison - Garrison Cost is %d\n", mGarrisonCost);
  if (theResult == keseOK) theResult = RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  KDUGLoadGarrison - Is Valid is %d\n", mValid);
  if (theResult == keseOK) theResult = KDUGLoadContainer::DumpOOSInformation(outFile);
  return theResult;
}

// Only a validity of exactly 1 adds to the sum.
uint32_t KDUGLoadGarrison::GetChecksumValue() const {
  return KDUGLoadContainer::GetChecksumValue() + (mValid == 1 ? 1u : 0u) + static_cast<uint32_t>(mGarrisonCost) +
         static_cast<uint32_t>(mGarrisonUpgrade);
}

void KDUGLoadGarrison::GetDebugDetails(std::string& ioText) const {
  ioText += "Load Garrison - Part of:";
  KDUGLoadContainer::GetDebugDetails(ioText);
}

// The numbers handled here come before the common ones. Those it shares with the transport, such
// as 12002 and 12007, get the garrison's own tests.
KDUnitConditionFunction KDUGLoadGarrison::FindConditionTest(int32_t inConditionID) {
  switch (inConditionID) {
    case 9006: return &LgNoMoreWaypoints;
    case 9014:
    case 9015: return &LgAlwaysTrue;
    case 12000:
    case 12010: return &LgGoalIsLoadGarrison;
    case 12002: return &LgContainerInRange;
    case 12007: return &LgUnitLoaded;
    case 12009: return &LgCostMet;
    default: return FindContainerConditionTest(inConditionID);
  }
}

// A building keeps count of its garrison in the carried amount, and its class's carry capacity
// below is the limit.
int32_t KDUGLoadGarrison::GetUsedRoom() const { return mContainer != nullptr ? mContainer->mCarriedAmount : 0; }

int32_t KDUGLoadGarrison::GetCapacity() const {
  return mContainer != nullptr && mContainer->mUnitClass != nullptr ? mContainer->mUnitClass->mResourceCarryCapacity : 0;
}

// Returns true only if the building absorbed the unit. As with the transport, the unit leaves both
// lists first, so a refused one is not tried again.
bool KDUGLoadGarrison::LoadUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || !IsLoadableUnit(inUnit) || mContainer == nullptr) return false;
  if (KDUGLoadContainer* theOwn = GetContainerGoal(); theOwn != nullptr) theOwn->RemoveLoadableUnit(inUnit);
  RemoveLoadableUnit(inUnit);
  // What the unit carries is handed over before it is absorbed, while it can still deliver. This
  // happens even if the building then turns the unit away.
  if (inUnit->mCarriedAmount > 0) KDDeliverCarriedResource(*inUnit, *mContainer);
  // Once the cost is met, AbsorbUnit is not called at all. A refused unit is made idle only if it
  // is still alive.
  if (mGarrisonCost == GetUsedRoom() || !mContainer->AbsorbUnit(inUnit)) {
    if (inUnit->mHitPoints > 0) LcStopAndIdle(*inUnit);
    return false;
  }
  // Sound object 134 plays at the building with the unit's sounds.
  return true;
}

void KDUGLoadGarrison::ComputeMinimumLoadingDistance() {
  const float theSize = mContainer != nullptr && mContainer->mUnitClass != nullptr
                            ? static_cast<float>(mContainer->mUnitClass->mFootprintSize)
                            : 0.0f;
  // A footprint of 1 gives 1.2, which the floor raises to 2.0, stored as 4.0. A footprint of 3
  // gives 3.6, stored as 12.96. Without a building the floor applies as well.
  const float a = std::max(kLcGarrisonReach * theSize, kLcGarrisonReachFloor);
  mMinLoadingDistanceSquared = a * a;
}

// Both tiles are the building's own, since it does not move. The units do not walk onto it:
// ReportTargetToGroup gives them a free point around the footprint.
void KDUGLoadGarrison::ComputeRendezvous() {
  if (mContainer == nullptr) return;
  mContainerTile = LcTileOf(*mContainer);
  mUnitTile = mContainerTile;
  mDestination = mContainer->GetPosition();
}

void KDUGLoadGarrison::ComputeValidity() {
  // Invalid until shown otherwise. If the building does not qualify, the upgrade and the cost keep
  // their earlier values.
  mValid = 0;
  const KDUnitClass* theClass = mContainer != nullptr ? mContainer->mUnitClass : nullptr;
  if (theClass == nullptr) return;
  // A building with garrison room (or of object type 698) takes its own
  // garrison without an upgrade; the garrison technologies that upgrade a
  // building come with the technology events.
  if (theClass->mResourceCarryCapacity > 0 || theClass->mClassID == kLcGarrisonableClass) {
    // An upgrade of 0 means there is none, and Update then skips the replacement.
    mGarrisonUpgrade = 0;
    mValid = 1;
    // The garrison is complete when the building is full: with a capacity of 5, LgCostMet becomes
    // true when the carried amount reaches 5.
    mGarrisonCost = theClass->mResourceCarryCapacity;
  }
}

// The upgrade action is dealt with here and does not reach the common code. It turns the building
// into the upgrade class for the same owner, and does nothing if no upgrade is set or the building
// has no owner.
void KDUGLoadGarrison::Update(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  if (inUnit->GetActionID() == kLcGarrisonUpgrade) {
    KDUnitClass* theUpgrade = mGarrisonUpgrade != 0 ? KDGetUnitClass(mGarrisonUpgrade) : nullptr;
    if (theUpgrade != nullptr && mContainer != nullptr && mContainer->GetOwner() != nullptr) {
      KDReplaceUnit(mContainer, mContainer->GetOwner()->GetNumber(), theUpgrade, true);
    }
    return;
  }
  KDUGLoadContainer::Update(inUnit);
}

// Living units are sent straight into the prepare-to-move action and it is dispatched at once.
// Dead ones are left alone.
void KDUGLoadGarrison::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0) return;
  inUnit->SetAction(kLcPrepareToMove);
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

// A unit other than the new building, whose front goal is a garrison order, does not follow the
// building through its replacement; it moves on to its next goal. The early return leaves this
// goal's container as it was.
void KDUGLoadGarrison::ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) {
  if (inOld != nullptr && inOld == mContainer && inHolder != nullptr && inHolder != KDComplexOf(inNew) &&
      inHolder->GetFrontGoal(1) != nullptr && inHolder->GetFrontGoal(1)->mGoalType == kkdugtLoadGarrison) {
    inHolder->AdvanceGoal(1);
    return;
  }
  // If the container did change, everything derived from it is computed again, because the new
  // building may differ in position, footprint and capacity.
  KDComplexUnit* const theBefore = mContainer;
  KDUGLoadContainer::ReplaceUnitReference(inOld, inNew, inHolder);
  if (mContainer != theBefore) {
    ComputeRendezvous();
    ComputeMinimumLoadingDistance();
    ComputeValidity();
  }
}

// The garrison's three values follow the container's record, in the order cost, upgrade, validity.
// That is not the order of the dump, so the two should not be taken as a pattern for each other.
ESResult KDUGLoadGarrison::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = KDUGLoadContainer::Restore(inMajor, inMinor, inFile);
  if (theResult == keseOK) theResult = inFile.Read(mGarrisonCost);
  if (theResult == keseOK) theResult = inFile.Read(mGarrisonUpgrade);
  if (theResult == keseOK) theResult = inFile.Read(mValid);
  return theResult;
}

// Must write the same fields in the same order as Restore above; the first error stops the
// remaining writes.
ESResult KDUGLoadGarrison::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = KDUGLoadContainer::Persist(inMajor, inMinor, outFile);
  if (theResult == keseOK) theResult = outFile.Write(mGarrisonCost);
  if (theResult == keseOK) theResult = outFile.Write(mGarrisonUpgrade);
  if (theResult == keseOK) theResult = outFile.Write(mValid);
  return theResult;
}
