// The land subgroup's side of a carriage: holding the transport, boarding,
// the units aboard and left behind, landing points, and the attack orders
// and special powers at the target.
#include "kadrel/ai/KDCPASGLand.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGTransport.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDCPSpecialPowersManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
constexpr int32_t kBoardingAction = 8000;
constexpr int32_t kNobleChargeCalamity = 69;  ///< the charge a caster leads the assault with
constexpr int32_t kCastAtTargetAction = 8000;

/// A landing point has been chosen: a tile of the map other than (0, 0),
/// which is what a reset location holds. Taken for a real point, the reset
/// value sent a loaded transport to the map's corner.
bool BoardTileExists(const U2DPoint& inPoint) {
  if (inPoint.mX == 0 && inPoint.mY == 0) return false;
  // Without a loaded map no tile exists, so the answer is false and callers never treat a point as
  // chosen.
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

/// How often the unit waited for a blocked way or its passengers; units
/// keep no such count yet, so every unit counts as not waiting.
int32_t BoardWaitCount(const KDComplexUnit&) { return 0; }

// A unit without a class counts as having no room, so BoardFill gives it no passenger that takes
// up space.
int32_t BoardCapacity(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr ? inUnit.mUnitClass->mContainerValues.mPassengerCapacity : 0;
}

/// A transport's load while boarding is planned: the room in use and the
/// passengers given to it.
struct BoardLoad {
  // The units are referred to, not owned, here and in mPassengers.
  KDComplexUnit* mTransport = nullptr;
  // Starts at the room already taken by cargo and grows with each passenger planned, so it is not
  // the sum of mPassengers alone.
  int32_t mUsed = 0;
  std::vector<KDComplexUnit*> mPassengers;
};

/// Takes out of the candidates those the transport class does not accept
/// (into outRejected when given).
void BoardFilter(KDComplexUnit& inTransport, std::vector<KDComplexUnit*>& ioCandidates,
                 std::vector<KDComplexUnit*>* outRejected) {
  // The cast gives null for a unit without a class or with a class that is no transport; every
  // candidate is then rejected.
  auto* const theClass = dynamic_cast<KDUCTransport*>(inTransport.mUnitClass);
  // Walking from the back keeps the indexes still to be visited valid while entries are erased.
  // Those kept stay in order, while the rejected ones arrive in outRejected in reverse order.
  for (size_t i = ioCandidates.size(); i-- > 0;) {
    if (theClass != nullptr && theClass->AcceptsPassengerClass(inTransport, *ioCandidates[i])) continue;
    if (outRejected != nullptr) outRejected->push_back(ioCandidates[i]);
    ioCandidates.erase(ioCandidates.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

/// Fills each living transport, from the last, from the back of the
/// candidates, until its room is used or (with inRegionRule) a candidate
/// of another region comes.
std::vector<BoardLoad> BoardFill(const std::vector<KDComplexUnit*>& inTransports,
                                 std::vector<KDComplexUnit*>& ioCandidates, bool inRegionRule) {
  // Candidates that get a place are removed from ioCandidates, so what remains there afterwards is
  // the list of those without one. The loads come out in the reverse order of inTransports, which
  // OrderBoarding relies on when it walks them from the end.
  std::vector<BoardLoad> theLoads;
  for (size_t t = inTransports.size(); t-- > 0;) {
    KDComplexUnit* const theTransport = inTransports[t];
    if (theTransport == nullptr || theTransport->mHitPoints <= 0) continue;
    BoardLoad theLoad;
    theLoad.mTransport = theTransport;
    const int32_t theCapacity = BoardCapacity(*theTransport);
    // Room taken by units already aboard counts first. With a capacity of 10 and 4 free, mUsed
    // starts at 6: a candidate of size 3 brings it to 9, and a following one of size 2 would make
    // 11 and ends this transport's filling.
    theLoad.mUsed = theCapacity - theTransport->mFreePassengerCapacity;
    // The region is tracked per transport. The first candidate looked at sets it, and a candidate
    // of another region stays in the list, where it can set the region of the next transport.
    bool theRegionSet = false;
    uint16_t theRegion = 0;
    while (!ioCandidates.empty()) {
      KDComplexUnit* const theCandidate = ioCandidates.back();
      // Someone already in a container needs no place. Dropping the entry here also keeps it from
      // being reported as left over.
      if (theCandidate->mContainer != nullptr) {
        ioCandidates.pop_back();
        continue;
      }
      if (inRegionRule) {
        const uint16_t theHere = gContinentManager.GetUnitRegionId(theCandidate);
        if (!theRegionSet) {
          theRegion = theHere;
          theRegionSet = true;
        } else if (theHere != theRegion) {
          break;
        }
      }
      const int32_t theSize = theTransport->GetPassengerSize(*theCandidate);
      // The loop ends instead of trying the smaller candidates further forward. The one that did
      // not fit stays at the back and is the first to be offered to the next transport.
      if (theSize + theLoad.mUsed > theCapacity) break;
      theLoad.mUsed += theSize;
      theLoad.mPassengers.push_back(theCandidate);
      ioCandidates.pop_back();
    }
    // Loads without passengers are returned too: OrderBoarding takes a gathering place from them.
    theLoads.push_back(std::move(theLoad));
  }
  return theLoads;
}
}  // namespace

// Riders ------------------------------------------------------------------------------

bool KDCPASGLand::MayRide(const KDUnitClass& inClass, uint32_t inCapability) {
  // A capability set on the class decides at once. Only 34, 35 and 36 have the fallback below, and
  // it gives the same answer for the three of them; SumPassengerSizes uses 35 for land, 36 for
  // naval and 34 for helicopter.
  if (inClass.HasCapability(inCapability)) return true;
  if (inCapability < 34 || inCapability > 36) return false;
  // Class records hold no bytes for the riding capabilities: a ground unit
  // that is no building, has no room of its own and takes room aboard
  // may ride.
  return (inClass.mMovementDomain & kkdmdLand) != 0 && !const_cast<KDUnitClass&>(inClass).IsBuilding() &&
         inClass.mContainerValues.mPassengerCapacity == 0 && inClass.mPassengerSize > 0;
}

// Adds up the room the riders need for each way of travelling and returns how many riders there
// are. The sums overlap: a unit of size 2 that may ride all three ways adds 2 to each sum but 1 to
// the count, so the sums must not be added together. Units with room of their own are skipped, and
// units already aboard still count.
int32_t KDCPASGLand::SumPassengerSizes(int32_t& outLand, int32_t& outNaval, int32_t& outHelicopter) const {
  outLand = outNaval = outHelicopter = 0;
  int32_t theRiders = 0;
  for (const KDComplexUnit* theUnit : mUnitList) {
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    if (theClass == nullptr || theClass->mContainerValues.mPassengerCapacity != 0) continue;
    const int32_t theSize = theClass->mPassengerSize;
    const bool theLand = MayRide(*theClass, 35), theNaval = MayRide(*theClass, 36), theAir = MayRide(*theClass, 34);
    if (theLand) outLand += theSize;
    if (theNaval) outNaval += theSize;
    if (theAir) outHelicopter += theSize;
    if (theLand || theNaval || theAir) ++theRiders;
  }
  return theRiders;
}

// Holding the transport -------------------------------------------------------------

KDCPAttackSubGroup* KDCPASGLand::GetTransportSubGroup() const {
  return mTransport != nullptr ? mTransport->GetSubGroup() : nullptr;
}

// Swaps the held transport: the old plan and its reference go first, then the new subgroup is
// referenced. Null, or a transport without a subgroup, leaves this group holding none.
void KDCPASGLand::SetTransport(KDCPASGTransport* inTransport) {
  // Setting the same transport again must neither wipe the running plan nor take a second
  // reference.
  if (inTransport == mTransport) return;
  ResetTransportPlan();
  KDCPAttackSubGroup* const theSub = inTransport != nullptr ? inTransport->GetSubGroup() : nullptr;
  if (theSub == nullptr) return;
  mTransport = inTransport;
  theSub->Reference();
}

void KDCPASGLand::ResetTransportPlan() {
  ClearBlockedTiles();
  if (mTransport != nullptr) {
    KDCPASGTransport* const theTransport = mTransport;
    // Fetched while the transport is still at hand, because GetTransportSubGroup returns null once
    // mTransport is cleared.
    KDCPAttackSubGroup* const theSub = theTransport->GetSubGroup();
    mTransport = nullptr;
    // Cleared first: the transport's DropClient calls back here and then
    // finds nothing to let go.
    if (theTransport->GetClient() == this) theTransport->DropClient();
    // Gives back the reference taken when the transport was stored. It comes after DropClient so
    // that the subgroup is still held during that call.
    if (theSub != nullptr) theSub->Dereference();
  }
  // The stage goes back to 0 from 1, set by OrderBoarding once passengers are ordered aboard, or
  // from 2, set by HandLandingToTransport.
  mTransportStage = 0;
  mLandingLocation.Reset();
  mTransportDestination.Reset();
  mCrossingEnd = mCrossingStart = U2DPoint{0, 0};
}

// Asks the attack group for a transport and checks at once whom it can carry. Failure invalidates
// the task. A false result does not always mean that no transport is held: when nobody can be
// carried, mTransport stays set.
bool KDCPASGLand::RequestTransport(const U2DPoint& inPoint) {
  mTransportDestination.mPoint = inPoint;
  KDCPAttackSubGroup* const theSub = mAttackGroup != nullptr ? mAttackGroup->CreateTransportFor(*this) : nullptr;
  auto* const theTransport = dynamic_cast<KDCPASGTransport*>(theSub);
  if (theTransport == nullptr) {
    mTask.mValid = 0;
    mTransport = nullptr;
    return false;
  }
  mTransport = theTransport;
  theSub->Reference();
  // Of 5 units, 5 left behind makes the crossing pointless and ends the task, 2 are split off
  // while the other 3 go on, and 0 needs no split.
  const int32_t theLeft = CountUnitsLeftBehind();
  if (theLeft == GetUnitCount()) {
    mTask.mValid = 0;
    return false;
  }
  if (theLeft != 0) {
    mSplitReason = 1;
    PostSplitOrders(false);
  }
  return true;
}

void KDCPASGLand::CallTransport() {
  if (mTransport != nullptr) mTransport->BeginPickUp();
}

void KDCPASGLand::HandLandingToTransport() {
  KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr) return;
  // Read before UnloadAt, which gives the transport new work. A subgroup that was in state 8003 is
  // put back into it afterwards, with the current clock.
  const int32_t theTransportState = theSub->GetState();
  if (!BoardTileExists(mLandingLocation.mPoint) || IsBlockedTile(mLandingLocation.mPoint)) ChooseLandingPoint();
  // The combat manager keeps no rendezvous reports yet: nothing to tell.
  mTransport->UnloadAt(mLandingLocation);
  mTransportStage = 2;
  if (theTransportState == 8003) theSub->SetState(8003, KDGetGameClock());
}

// Units aboard and left behind ----------------------------------------------------------

int32_t KDCPASGLand::CountUnitsAboard() const {
  // The container pointer alone is not enough: the container must also list the unit in its cargo.
  // CollectUnitsOutsideContainers looks at the pointer only, so a unit with a container that does
  // not list it appears in neither result.
  return static_cast<int32_t>(std::count_if(mUnitList.begin(), mUnitList.end(), [](const KDComplexUnit* u) {
    return u->mContainer != nullptr && u->mContainer->HasCargoUnit(u);
  }));
}

// Appends without clearing, so the caller passes an empty vector. Inactive units and units off the
// map are included; OrderBoarding needs them excluded and makes its own pick.
void KDCPASGLand::CollectUnitsOutsideContainers(std::vector<KDComplexUnit*>& outUnits) const {
  for (KDComplexUnit* theUnit : mUnitList) {
    if (theUnit->mContainer == nullptr) outUnits.push_back(theUnit);
  }
}

// Zero is also the answer when no transport is held, so it does not prove that everyone can be
// carried.
int32_t KDCPASGLand::CountUnitsLeftBehind() {
  std::vector<KDComplexUnit*> theUnits;
  CollectUnitsLeftBehind(theUnits);
  return static_cast<int32_t>(theUnits.size());
}

// Lists the active units outside containers that the held transport cannot take from where they
// stand. The answer depends on the transport's kind, the unit's class and the kind of continent
// under it. Without a transport the list is empty.
void KDCPASGLand::CollectUnitsLeftBehind(std::vector<KDComplexUnit*>& outUnits) {
  outUnits.clear();
  const KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr) return;
  const int32_t theKind = theSub->GetKind();
  for (size_t i = mUnits.size(); i-- > 0;) {
    KDCPAttackSubGroupUnit* const theController = mUnits[i];
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || KDCPAttackSubGroupUnit::IsInactive(*theController) || theUnit->mContainer != nullptr) {
      continue;
    }
    const KDUnitClass* const theClass = theUnit->mUnitClass;
    // A unit with passenger room of its own is never carried, whatever the transport's kind.
    if (theClass != nullptr && theClass->mContainerValues.mPassengerCapacity != 0) {
      outUnits.push_back(theUnit);
      continue;
    }
    const bool theOffMap = theUnit->mTileX == kRTSOffMap;
    const KDAIContinent* const theContinent = theOffMap ? nullptr : gContinentManager.GetContinentOfUnit(theUnit);
    // Off the map, or on no continent, the kind is -1, which the tests below catch through
    // theOffMap and the null continent.
    const int32_t theContinentKind = theContinent != nullptr ? theContinent->GetKind() : -1;
    // A ship cannot fetch units from water, cliff or edge, while an air transport rules out water
    // alone. A rider standing on a cliff is therefore left behind by sea but not by air.
    if (theKind == kSeaTransport) {
      if (theClass == nullptr || !MayRide(*theClass, 36) || theOffMap || theContinent == nullptr ||
          theContinentKind == kkdaickWater || theContinentKind == kkdaickCliff || theContinentKind == kkdaickEdge) {
        outUnits.push_back(theUnit);
      }
    } else if (theKind == kAirTransport) {
      if (theClass == nullptr || !MayRide(*theClass, 34) || theOffMap || theContinent == nullptr ||
          theContinentKind == kkdaickWater) {
        outUnits.push_back(theUnit);
      }
    }
  }
}

// Boarding ------------------------------------------------------------------------------------

void KDCPASGLand::PlanBoarding(std::vector<KDComplexUnit*>& outUnits) {
  // Works out the boarding without ordering it. outUnits receives the accepted candidates that
  // found no place, not those that did.
  outUnits.clear();
  KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr) return;
  std::vector<KDComplexUnit*> theCandidates;
  CollectUnitsOutsideContainers(theCandidates);
  if (theCandidates.empty() || theSub->CountActiveControllers() == 0) return;
  const std::vector<KDComplexUnit*>& theTransports = theSub->GetUnits();
  if (theTransports.empty()) return;
  // The first transport's class stands for the whole subgroup. Units it does not accept drop out
  // here and are not reported; CollectUnitsTransportRejects lists those.
  BoardFilter(*theTransports.front(), theCandidates, nullptr);
  // The loads are thrown away, as only the shrunken candidate list matters. Under the region rule
  // a transport with room to spare still leaves units out: with one transport and two units in
  // different regions, the one at the back gets the place and the other is reported.
  BoardFill(theTransports, theCandidates, true);
  outUnits.insert(outUnits.end(), theCandidates.begin(), theCandidates.end());
}

bool KDCPASGLand::HasTransportRoomForAll() {
  // True also when there was nothing to plan, such as no transport, no active transport controller
  // or nobody outside a container.
  std::vector<KDComplexUnit*> theUnits;
  PlanBoarding(theUnits);
  return theUnits.empty();
}

// Gives the boarding orders: each transport with passengers gets a load goal, its passengers get
// copies of that goal, and everyone else is sent to a gathering place and split off. Returns
// whether at least one passenger was assigned.
bool KDCPASGLand::OrderBoarding(const std::vector<KDComplexUnit*>& inTransportUnits) {
  if (mTransport == nullptr || inTransportUnits.empty()) return false;
  std::vector<KDComplexUnit*> theCandidates, theLeftovers;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit != nullptr && !KDCPAttackSubGroupUnit::IsInactive(*theController) && theUnit->mContainer == nullptr &&
        theUnit->mTileX != kRTSOffMap) {
      theCandidates.push_back(theUnit);
    }
  }
  BoardFilter(*inTransportUnits.front(), theCandidates, &theLeftovers);
  // The region rule is off here, unlike in PlanBoarding, so one transport may be given passengers
  // from several regions. Leftovers are then both the units rejected by class and those for whom
  // no room remained.
  std::vector<BoardLoad> theLoads = BoardFill(inTransportUnits, theCandidates, false);
  theLeftovers.insert(theLeftovers.end(), theCandidates.begin(), theCandidates.end());
  bool theAny = false;
  U2DPoint theGathering{0, 0};
  // The loads are in reverse order, so this walk follows inTransportUnits again. Each load
  // overwrites theGathering, and the last living transport decides it: by its own tile when it has
  // no passengers, otherwise by its meeting point.
  for (size_t i = theLoads.size(); i-- > 0;) {
    BoardLoad& theLoad = theLoads[i];
    if (theLoad.mPassengers.empty()) {
      theGathering = U2DPoint{theLoad.mTransport->mTileX, theLoad.mTransport->mTileY};
      continue;
    }
    theAny = true;
    auto theGoal = std::make_unique<KDUGLoadTransport>(theLoad.mTransport, theLoad.mPassengers, uint8_t{1});
    // The destination and the template are taken before the goal is moved into IssueGoal, since
    // theGoal is empty afterwards. Each passenger needs a goal object of its own, hence the
    // clones.
    const GE3DPoint theMeeting = theGoal->mDestination;
    std::unique_ptr<KDUnitGoal> theTemplate = theGoal->Clone();
    IssueGoal(theLoad.mTransport, std::move(theGoal), 0, kBoardingAction);
    for (KDComplexUnit* thePassenger : theLoad.mPassengers) {
      IssueGoal(thePassenger, theTemplate->Clone(), 0, kBoardingAction);
    }
    // The cast drops the fraction, so a meeting at 12.7 gives tile 12.
    theGathering = U2DPoint{static_cast<int32_t>(theMeeting.x), static_cast<int32_t>(theMeeting.y)};
  }
  for (KDComplexUnit* theUnit : theLeftovers) {
    IssueGoal(theUnit,
              std::make_unique<KDUGLocation>(static_cast<float>(theGathering.mX), static_cast<float>(theGathering.mY),
                                             0.0f, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0),
              0, kBoardingAction);
  }
  // The units that stay are separated by the attack group through a queued order rather than
  // removed here, so mUnits is not changed by this method itself.
  if (!theLeftovers.empty() && mAttackGroup != nullptr) {
    KDCPAGOrder theOrder;
    theOrder.mKind = KDCPAGOrder::kSplit;
    theOrder.SetSubGroup(this);
    theOrder.mValid = 1;
    mAttackGroup->QueueOrder(theOrder);
  }
  // The stage moves on only when someone was really ordered aboard; otherwise it keeps its value.
  if (theAny) mTransportStage = 1;
  return theAny;
}

bool KDCPASGLand::IsBoardingStalled() {
  KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr || theSub->CountActiveControllers() == 0 || theSub->GetUnits().empty()) return false;
  std::vector<KDComplexUnit*> theCandidates;
  CollectUnitsOutsideContainers(theCandidates);
  BoardFilter(*theSub->GetUnits().front(), theCandidates, nullptr);
  // Repeats the filling of OrderBoarding, without the region rule, for the units still outside.
  // Nothing is ordered; the loads only tell who would be expected aboard which transport.
  for (const BoardLoad& theLoad : BoardFill(theSub->GetUnits(), theCandidates, false)) {
    // A transport that waits for passengers who stand idle with other
    // orders than boarding: the boarding has stalled.
    if (BoardWaitCount(*theLoad.mTransport) != 0) continue;
    for (const KDComplexUnit* thePassenger : theLoad.mPassengers) {
      // No primary goal counts as idle too. Only the goal's type is compared, so a passenger
      // loading into another transport is not seen as stalled.
      const KDUnitGoal* const thePrimary = thePassenger->mPrimaryGoal;
      if (BoardWaitCount(*thePassenger) == 0 &&
          (thePrimary == nullptr || thePrimary->mGoalType != kkdugtLoadTransport)) {
        return true;
      }
    }
  }
  return false;
}

// Finds units the transport's class will not accept, and returns whether there are such units. A
// group with a single active controller reports none, so a lone unit is never singled out.
bool KDCPASGLand::CollectUnitsTransportRejects(std::vector<KDComplexUnit*>& outUnits) {
  outUnits.clear();
  KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr || CountActiveControllers() <= 1 || theSub->CountActiveControllers() == 0 ||
      theSub->GetUnits().empty()) {
    return false;
  }
  std::vector<KDComplexUnit*> theCandidates;
  for (KDCPAttackSubGroupUnit* theController : mUnits) {
    KDComplexUnit* const theUnit = theController->mUnit;
    if (theUnit == nullptr || KDCPAttackSubGroupUnit::IsInactive(*theController) || theUnit->mContainer != nullptr) {
      continue;
    }
    const KDUnitGoal* const thePrimary = theUnit->mPrimaryGoal;
    // A unit already on its way aboard is left alone, whatever the class filter would say.
    if (thePrimary != nullptr && thePrimary->mGoalType == kkdugtLoadTransport) continue;
    theCandidates.push_back(theUnit);
  }
  BoardFilter(*theSub->GetUnits().front(), theCandidates, &outUnits);
  return !outUnits.empty();
}

bool KDCPASGLand::IsTransportHeldUp() {
  // One transport is enough for a true answer: it must carry cargo and have an action id of 0 or
  // 5001. Empty transports are ignored, as there is nobody aboard to be held up.
  KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr) return false;
  const std::vector<KDComplexUnit*>& theUnits = theSub->GetUnits();
  for (size_t i = theUnits.size(); i-- > 0;) {
    const KDComplexUnit* const theUnit = theUnits[i];
    if (theUnit->GetCargoCount() >= 1 && BoardWaitCount(*theUnit) == 0 &&
        (theUnit->GetActionID() == 0 || theUnit->GetActionID() == 5001)) {
      return true;
    }
  }
  return false;
}

// Landing points ------------------------------------------------------------------------------

bool KDCPASGLand::ChooseLandingPoint() {
  // The result tells whether the landing point changed, not whether landing is possible. A kept
  // point gives false, and so does a failed choice by air; a caller that needs to know whether the
  // task still stands must look at mTask.mValid.
  const KDCPAttackSubGroup* const theSub = GetTransportSubGroup();
  if (theSub == nullptr) return false;
  if (theSub->GetKind() == kSeaTransport) return ChooseSeaLandingPoint();
  if (theSub->GetKind() == kAirTransport) return ChooseAirLandingPoint();
  return false;
}

bool KDCPASGLand::ChooseSeaLandingPoint() {
  // Without a transport there is no crossing to land from, so the gather point stands in.
  if (GetTransportSubGroup() == nullptr) {
    mLandingLocation = mGatherPoint;
    return false;
  }
  U2DPoint theCentre{0, 0};
  if (!ComputeCentre(theCentre, true, false)) return false;
  const U2DPoint theBefore = mLandingLocation.mPoint;
  // A point already chosen is kept, so repeated calls do not move the landing while the ship is
  // under way.
  if (BoardTileExists(mLandingLocation.mPoint)) return false;
  // A new choice: the shore of the continent the units want to reach.
  const KDAIContinent* const theHome = gContinentManager.GetContinentById(GetDominantContinent());
  // (0, 0) marks a crossing end that is not set; the task's own location then tells which
  // continent is wanted.
  const KDAIContinent* const theTarget = gContinentManager.GetContinentAtPoint(
      !(mCrossingEnd.mX == 0 && mCrossingEnd.mY == 0) ? mCrossingEnd : mTask.mLocation.mPoint);
  U2DPoint thePoint = mCrossingEnd;
  if (theTarget != nullptr && FindLandingPointInContinent(theTarget, theHome != nullptr ? theHome : theTarget,
                                                          mTask.mLocation.mPoint, thePoint)) {
    mLandingLocation.mPoint = thePoint;
  } else if (theTarget != nullptr && theTarget != theHome) {
    // Across water no shore of the target faces the home continent itself:
    // the army lands on the target's shore nearest to where it is now (its
    // ship, once aboard). The target point inland is no place a ship can
    // put in at.
    U2DPoint theMean{0, 0};
    GetUnitsMeanPoint(theMean, false);
    // Holds if no shore point passes the test below; the common check after the branches then
    // decides whether it can be used.
    mLandingLocation.mPoint = mTask.mLocation.mPoint;
    // Minus one means no shore found yet. Distances stay squared, which is enough for comparing: a
    // shore 3 by 4 tiles away gives 25 and beats one 6 tiles straight off with 36. On equal
    // distances the earlier border point stays.
    int64_t theBest = -1;
    for (const U2DPoint& theShore : theTarget->GetBorderPoints()) {
      const int64_t dx = theShore.mX - theMean.mX, dy = theShore.mY - theMean.mY;
      const int64_t theDistance = dx * dx + dy * dy;
      if ((theBest < 0 || theDistance < theBest) && IsTileUsableForLanding(theShore)) {
        theBest = theDistance;
        mLandingLocation.mPoint = theShore;
      }
    }
  } else {
    mLandingLocation.mPoint = mTask.mLocation.mPoint;
  }
  // Reached from all three branches, so no point is kept without this test. On failure both the
  // task and the landing fall back to the gather point, and the result can still be true because
  // the point has changed.
  if (!IsTileUsableForLanding(mLandingLocation.mPoint)) {
    // Nowhere to land: the attack group gives a new task.
    mTask.mValid = 0;
    mTask.mLocation = mGatherPoint;
    mLandingLocation = mTask.mLocation;
  }
  mLandingLocation.mAreaType = KDCPILocation::kContinent;
  // Looked up from the final point, which may be the gather point instead of a shore of theTarget.
  const KDAIContinent* const theOn = gContinentManager.GetContinentAtPoint(mLandingLocation.mPoint);
  mLandingLocation.mAreaID = theOn != nullptr ? theOn->GetGraphId() : 0;
  return !(mLandingLocation.mPoint == theBefore);
}

bool KDCPASGLand::ChooseAirLandingPoint() {
  const U2DPoint theBefore = mLandingLocation.mPoint;
  // A point is kept only while its tile can still be used for landing; otherwise a new one is
  // looked for.
  if (BoardTileExists(mLandingLocation.mPoint) && IsTileUsableForLanding(mLandingLocation.mPoint)) return false;
  const KDAIContinent* const theTarget = gContinentManager.GetContinentAtPoint(mTask.mLocation.mPoint);
  U2DPoint theMean{0, 0};
  GetUnitsMeanPoint(theMean, false);
  bool theFound = false;
  if (theTarget != nullptr) {
    // A copy, because it is sorted by distance from the units and the continent's own border order
    // must stay as it is.
    std::vector<U2DPoint> theOutline = theTarget->GetBorderPoints();
    std::stable_sort(theOutline.begin(), theOutline.end(), [&](const U2DPoint& a, const U2DPoint& b) {
      const int64_t da = (a.mX - theMean.mX) * int64_t{a.mX - theMean.mX} + (a.mY - theMean.mY) * int64_t{a.mY - theMean.mY};
      const int64_t db = (b.mX - theMean.mX) * int64_t{b.mX - theMean.mX} + (b.mY - theMean.mY) * int64_t{b.mY - theMean.mY};
      return da < db;
    });
    // The sort puts the nearest point first and this walk starts at the back: with squared
    // distances 25, 36 and 100, the point at 100 is tried first. The first usable one ends the
    // search.
    for (size_t i = theOutline.size(); i-- > 0 && !theFound;) {
      if (IsTileUsableForLanding(theOutline[i])) {
        mLandingLocation.mPoint = theOutline[i];
        theFound = true;
      }
    }
  }
  // A found point implies a target continent, so theTarget can be used below without another null
  // test. On failure the task becomes invalid and the landing location is left untouched.
  if (!theFound) {
    mTask.mValid = 0;
    return false;
  }
  mLandingLocation.mAreaType = KDCPILocation::kContinent;
  mLandingLocation.mAreaID = theTarget->GetGraphId();
  return !(mLandingLocation.mPoint == theBefore);
}

// At the target -------------------------------------------------------------------------------

bool KDCPASGLand::CheckApproach(uint32_t inNow) {
  // Limits how often the approach is looked at. A check at 10000 blocks further ones until 18000,
  // or until 100000 if support was called. The time is set before the other tests, so a check that
  // fails them waits as well. The result is false on every path; the work lies in the requests
  // made.
  if (inNow < mAttackOrderTime) return false;
  mAttackOrderTime = inNow + 8000;
  KDComplexUnit* const theTarget = mTask.GetTargetUnit();
  if (mTask.mValid == 0 || theTarget == nullptr || mUnits.empty()) return false;
  if (mState != 2004 && mState != 3000 && mState != 10000) return false;
  // Close to the target (the tile of its outermost container stands for
  // its footprint), the player's other units are called in to strike it.
  KDComplexUnit* theRoot = theTarget;
  while (theRoot->mContainer != nullptr) theRoot = theRoot->mContainer;
  float theX = 0, theY = 0;
  GetCentre(theX, theY);
  const float dx = theX - static_cast<float>(theRoot->mTileX), dy = theY - static_cast<float>(theRoot->mTileY);
  // A squared distance, so the limit is a little over 22 tiles: 20 by 10 gives exactly 500 and
  // passes, 20 by 11 gives 521 and does not.
  if (dx * dx + dy * dy <= 500.0f) {
    const U2DPoint theTile{theTarget->mTileX, theTarget->mTileY};
    RequestSupport(true, false, false, 10001, theTile, theTarget, nullptr);
    RequestSupport(false, false, false, 19, theTile, theTarget, nullptr);
    RequestSupport(false, false, false, 1027, theTile, theTarget, nullptr);
    mAttackOrderTime = inNow + 90000;
  }
  // Considered near the target or far from it, at the same pace as the checks.
  if (mPlayer != nullptr && mPlayer->mSpecialPowersManager != nullptr) {
    mPlayer->mSpecialPowersManager->ConsiderPowers(nullptr, this, 0);
  }
  return false;
}

bool KDCPASGLand::CastCalamitiesAtTarget() {
  // At the target the casters' charge is cast on themselves, leading the
  // assault; the other powers are left to each caster's own choice.
  std::vector<CalamityAnalyzerPair> thePairs;
  CollectCalamityAnalyzers(thePairs, kNobleChargeCalamity);
  for (size_t i = thePairs.size(); i-- > 0;) {
    KDCPAttackSubGroupUnit* const theController = thePairs[i].first;
    KDCPASGUProphetCalamityAnalyzerBase* const theAnalyzer = thePairs[i].second;
    // The analyzer's target fields are read only after it has agreed to target its own caster; one
    // that declines is skipped.
    if (!theAnalyzer->TryTargetSelf()) continue;
    // The cast needs a real tile of the map; without one this caster is passed over and the others
    // still get their turn.
    if (gWorld.mMap == nullptr || gWorld.mMap->GetTile(theAnalyzer->mTargetX, theAnalyzer->mTargetY) == nullptr) continue;
    auto theGoal = std::make_unique<KDUGCastCalamity>(theController->mUnit, theAnalyzer->mTarget, theAnalyzer->mTargetX,
                                                      theAnalyzer->mTargetY, theAnalyzer->mPowerID, 1, 0);
    // The counts are refreshed after each order that was accepted, so the next caster is handled
    // with current figures.
    if (IssueGoal(theController->mUnit, std::move(theGoal), 0, kCastAtTargetAction)) mStats.RefreshCounts(mUnits);
  }
  // False even when charges were ordered, so the caller cannot learn from the result whether
  // something was cast.
  return false;
}
