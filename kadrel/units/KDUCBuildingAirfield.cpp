// The airfield rules of buildings: which held aircraft may leave, the
// take-off clearance they ask their owner's air traffic control for, and
// the launch that brings an aircraft out with its orders. A finished
// airfield that stands in the world joins its owner's control. Simulation
// thread, world lock.
#include <memory>
#include <vector>

#include "kadrel/physics/KDAirTrafficControl.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitGoal.h"

namespace {

constexpr int32_t kAfKindAirplane = 3;
constexpr int32_t kAfKindNavalBuilding = 21;
constexpr int32_t kAfCarrierCategory = 2;
constexpr int32_t kAfTakeoff = 1000;
constexpr int32_t kAfExplore = 11002;
constexpr uint32_t kAfOrderQueue = 1;
constexpr int32_t kAfNoSlot = -1;

KDComplexUnit* AfComplex(KDUnit* inUnit) { return inUnit != nullptr ? inUnit->mComplexUnit : nullptr; }

KDAirTrafficControl* AfControl(const KDComplexUnit& inAirfield) {
  const KDPlayer* theOwner = inAirfield.GetOwner();
  const int32_t theCategory = KDGetAirplaneKind(&inAirfield);
  return theOwner != nullptr && theCategory != 0 ? theOwner->GetAirTrafficControl(theCategory) : nullptr;
}

bool AfIsAircraft(const KDComplexUnit* inUnit) {
  return inUnit != nullptr && inUnit->mUnitClass != nullptr && inUnit->mUnitClass->mKind == kAfKindAirplane;
}

/// The held aircraft with the id; null when none is held.
KDComplexUnit* AfHeld(const KDComplexUnit& inAirfield, int32_t inID) {
  if (inID < 0) return nullptr;
  for (KDComplexUnit* thePassenger : inAirfield.mPassengers) {
    if (static_cast<int32_t>(thePassenger->mUnitID) == inID) return thePassenger;
  }
  return nullptr;
}

/// An order of the airfield given to a leaving aircraft: an attack on a
/// living target the aircraft accepts, or any order it accepts, as it is;
/// otherwise a move to the order's point (the target's tile for an attack).
std::unique_ptr<KDUnitGoal> AfGivenOrder(KDUnitGoal& inOrder, KDComplexUnit* inAircraft) {
  GE3DPoint thePoint;
  inOrder.GetTargetPoint(thePoint);
  if (inOrder.mGoalType == kkdugtAttackUnit) {
    const KDUnit* theTarget = inOrder.GetTargetUnit();
    if (theTarget != nullptr && theTarget->mHitPoints > 0 && inOrder.CanStartOnUnit(inAircraft)) return inOrder.Clone();
    if (theTarget != nullptr) {
      thePoint = GE3DPoint{static_cast<float>(theTarget->mTileX), static_cast<float>(theTarget->mTileY), 0.0f};
    }
  } else if (inOrder.CanStartOnUnit(inAircraft)) {
    return inOrder.Clone();
  }
  return std::make_unique<KDUGLocation>(thePoint.x, thePoint.y, 0.0f, inOrder.mPlayerInitiated, 0, 0, 0.0f, 0, 0, 0, 0, 0);
}

/// Copies the orders of one of the airfield's queues to the aircraft; the
/// number copied.
size_t AfCopyOrders(KDComplexUnit& inAirfield, uint32_t inQueue, KDComplexUnit* inAircraft) {
  if (inQueue >= inAirfield.mGoalQueues.size()) return 0;
  const KDGoalQueueContainer& theOrders = inAirfield.mGoalQueues[inQueue];
  size_t theCopied = 0;
  for (size_t i = 0; i < theOrders.GetCount(); ++i) {
    KDUnitGoal* theOrder = theOrders.GetAt(i);
    if (theOrder == nullptr) continue;
    if (std::unique_ptr<KDUnitGoal> theGiven = AfGivenOrder(*theOrder, inAircraft)) {
      inAircraft->AddGoal(std::move(theGiven), 0);
      ++theCopied;
    }
  }
  return theCopied;
}

/// Copies of the aircraft's own orders (queue 0), kept while it leaves the
/// airfield: coming out idles it, which ends the orders it was given inside.
std::vector<std::unique_ptr<KDUnitGoal>> AfKeepOwnOrders(const KDComplexUnit& inAircraft) {
  std::vector<std::unique_ptr<KDUnitGoal>> theKept;
  if (inAircraft.mGoalQueues.empty()) return theKept;
  const KDGoalQueueContainer& theOrders = inAircraft.mGoalQueues[0];
  for (size_t i = 0; i < theOrders.GetCount(); ++i) {
    if (const KDUnitGoal* theOrder = theOrders.GetAt(i)) theKept.push_back(theOrder->Clone());
  }
  return theKept;
}

// ---- Conditions of airfields.

bool AfAirplaneAvailableToLaunch(KDUnit* inUnit, void*) {
  auto* theClass = inUnit != nullptr ? dynamic_cast<KDUCBuilding*>(inUnit->mUnitClass) : nullptr;
  return theClass != nullptr && theClass->ReleaseHeldUnit(inUnit);
}

bool AfTakeoffClearanceGranted(KDUnit* inUnit, void*) {
  KDComplexUnit* theAirfield = AfComplex(inUnit);
  if (theAirfield == nullptr) return false;
  if (theAirfield->mClearedAircraftId != kAfNoSlot) {
    KDComplexUnit* theAircraft = AfHeld(*theAirfield, theAirfield->mClearedAircraftId);
    if (theAircraft != nullptr) return theAircraft->mClearanceGranted != 0;
    // The aircraft in the slot is gone: so is its request.
    theAirfield->mClearedAircraftId = kAfNoSlot;
    return false;
  }
  for (KDComplexUnit* theHeld : theAirfield->mPassengers) {
    if (AfIsAircraft(theHeld) && theHeld->mClearanceGranted != 0) {
      theAirfield->mClearedAircraftId = static_cast<int32_t>(theHeld->mUnitID);
      return true;
    }
  }
  return false;
}

bool AfLaunchedAirplane(KDUnit*, void*) { return true; }

bool AfNoLaunchRequests(KDUnit* inUnit, void*) {
  KDComplexUnit* theAirfield = AfComplex(inUnit);
  if (theAirfield == nullptr) return true;
  const KDAirTrafficControl* theControl = AfControl(*theAirfield);
  const bool theRequests = theControl != nullptr && theControl->GetTakeoffCount(theAirfield) > 0;
  return !(theRequests && theAirfield->mClearedAircraftId != kAfNoSlot);
}

}  // namespace

KDUnitConditionFunction KDFindAirfieldCondition(int32_t inConditionID) {
  switch (inConditionID) {
    case 13000: return &AfAirplaneAvailableToLaunch;
    case 13001: return &AfTakeoffClearanceGranted;
    case 13002: return &AfLaunchedAirplane;
    case 13003: return &AfNoLaunchRequests;
    default: return nullptr;
  }
}

bool KDUCBuilding::ReleaseHeldUnit(KDUnit* inUnit) {
  KDComplexUnit* theAirfield = AfComplex(inUnit);
  if (theAirfield == nullptr) return false;
  JoinAirTrafficControl(theAirfield);
  if (theAirfield->mClearedAircraftId != kAfNoSlot) return false;
  const KDPlayer* theOwner = theAirfield->GetOwner();
  const bool theHuman = theOwner != nullptr && theOwner->IsHuman();
  const bool theAirfieldOrders =
      kAfOrderQueue < theAirfield->mGoalQueues.size() && theAirfield->mGoalQueues[kAfOrderQueue].GetCount() > 0;
  for (KDComplexUnit* theHeld : theAirfield->mPassengers) {
    if (!AfIsAircraft(theHeld) || theHeld->mHitPoints < theHeld->GetMaxHitPoints()) continue;
    const uint32_t theSlot = KDGetRallyQueueIndex(theAirfield, theHeld->mUnitClass);
    const bool theRally = theSlot < theAirfield->mGoalQueues.size() && theAirfield->GetFrontGoal(theSlot) != nullptr;
    const bool theOwnOrder = theHeld->mCurrentGoal != nullptr || theHeld->GetFrontGoal(0) != nullptr;
    if (!((theHuman && theRally) || theOwnOrder || theAirfieldOrders)) continue;
    theHeld->UpdateCurrentGoal();
    theAirfield->mClearedAircraftId = static_cast<int32_t>(theHeld->mUnitID);
    if (theHeld->mCurrentGoal != nullptr && theHeld->mCurrentGoal->mGoalType == kkdugtExplore) {
      theHeld->SetAction(kAfExplore);
    }
    return true;
  }
  return false;
}

void KDUCBuilding::RequestTakeoffClearance(KDComplexUnit* inAirfield) {
  KDComplexUnit* theAircraft = AfHeld(*inAirfield, inAirfield->mClearedAircraftId);
  KDAirTrafficControl* theControl = AfControl(*inAirfield);
  if (theAircraft == nullptr || theControl == nullptr) return;
  // A request already waiting keeps its place in the queue.
  if (theControl->HasRequestOf(theAircraft)) return;
  theControl->RequestClearance(inAirfield, theAircraft, KDAirTrafficControl::kTakeoff);
}

void KDUCBuilding::LaunchNextAirplane(KDComplexUnit* inAirfield) {
  KDComplexUnit* theAircraft = AfHeld(*inAirfield, inAirfield->mClearedAircraftId);
  inAirfield->mClearedAircraftId = kAfNoSlot;
  if (theAircraft == nullptr) return;
  theAircraft->Reference();
  std::vector<std::unique_ptr<KDUnitGoal>> theOwnOrders = AfKeepOwnOrders(*theAircraft);
  // The aircraft comes out on the airfield, facing the way the airfield does.
  const KDOrientation theOrientation{inAirfield->mOrientation.mYaw, 0.0f, 0.0f};
  const UMMatrix theFrame = KDPhysicsModel::MakeTransformation(theOrientation, inAirfield->GetPosition());
  inAirfield->UnloadPassengerById(theAircraft->mUnitID, theFrame, theOrientation);
  // The orders it was let out for go with it, taken as the airfield's
  // orders are (an attack on a fallen target becomes a move to its tile).
  if (theAircraft->GetFrontGoal(0) == nullptr && theAircraft->mCurrentGoal == nullptr) {
    for (const std::unique_ptr<KDUnitGoal>& theOrder : theOwnOrders) {
      if (theOrder == nullptr) continue;
      if (std::unique_ptr<KDUnitGoal> theGiven = AfGivenOrder(*theOrder, theAircraft)) theAircraft->AddGoal(std::move(theGiven), 0);
    }
  }
  if (theAircraft->GetFrontGoal(0) == nullptr && theAircraft->mCurrentGoal == nullptr) {
    const KDPlayer* theOwner = inAirfield->GetOwner();
    const bool theCarrier = mKind == kAfKindNavalBuilding && KDGetAirplaneKind(inAirfield) == kAfCarrierCategory;
    if (AfCopyOrders(*inAirfield, kAfOrderQueue, theAircraft) == 0 && (theCarrier || (theOwner != nullptr && theOwner->IsHuman()))) {
      const uint32_t theSlot = KDGetRallyQueueIndex(inAirfield, theAircraft->mUnitClass);
      if (theSlot != kAfOrderQueue) AfCopyOrders(*inAirfield, theSlot, theAircraft);
    }
  }
  theAircraft->UpdateCurrentGoal();
  if (theAircraft->mCurrentGoal == nullptr) {
    // Nowhere to go: the aircraft stays in and gives up its turn.
    inAirfield->LoadPassenger(theAircraft, true, false);
    if (KDAirTrafficControl* theControl = AfControl(*inAirfield)) theControl->CancelTakeoff(theAircraft);
    theAircraft->Dereference();
    return;
  }
  theAircraft->mLandingAirfield = inAirfield;
  theAircraft->SetAction(kAfTakeoff);
  if (theAircraft->mUnitClass != nullptr) theAircraft->mUnitClass->DispatchAction(theAircraft);
  theAircraft->Dereference();
}

void KDUCBuilding::JoinAirTrafficControl(KDComplexUnit* inAirfield) {
  // A disabled airfield stays out of its control until it is enabled.
  if (inAirfield->mIsComplete == 0 || inAirfield->mHitPoints <= 0 || inAirfield->mTile == nullptr ||
      inAirfield->mIsDisabled != 0) {
    return;
  }
  if (KDAirTrafficControl* theControl = AfControl(*inAirfield); theControl != nullptr && !theControl->HasAirport(inAirfield)) {
    theControl->AddAirport(inAirfield);
  }
}
