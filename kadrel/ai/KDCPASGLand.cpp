// The land subgroup: its replaced operations, the think table, conditions,
// state entry actions, splitting and the saved record.
#include "kadrel/ai/KDCPASGLand.h"

#include <algorithm>
#include <cmath>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPASGTransport.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathRequest.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {
// Drives a ground subgroup through a numbered state table: it plans a route, walks it waypoint by
// waypoint, fights, and calls a transport when one is needed. Think refreshes targets and units
// first, then Transition tests conditions in order and SetState performs the entry action of the
// chosen state. Some conditions also act, for example by taking over a finished path, so the order
// of tests is part of the behaviour. The held transport, the route and the split reason are shared
// between these steps. The saved record stores the transport by ID, and RepairPointers turns it
// back into a counted pointer.
bool LandTileExists(const U2DPoint& inPoint) {
  return gWorld.mMap != nullptr && gWorld.mMap->GetTile(inPoint.mX, inPoint.mY) != nullptr;
}

/// Whether the world's per-player cell table holds a value of the player
/// at the point's cell.
bool LandHasCellEntry(const KDPlayer& inPlayer, const U2DPoint& inPoint) {
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  // Negative coordinates are refused before the division, which rounds toward zero and would put
  // them into cell 0.
  if (theTable == nullptr || inPoint.mX < 0 || inPoint.mY < 0) return false;
  // With a cell size of 8, for example, the point (17, 5) falls into cell (2, 0).
  const int32_t x = inPoint.mX / theTable->GetCellSize(), y = inPoint.mY / theTable->GetCellSize();
  return theTable->HasRegion(x, y) && theTable->GetRegionValue(static_cast<int32_t>(inPlayer.GetNumber()), x, y) != 0;
}

/// How often the unit waited for a blocked way; units keep no such count
/// yet, so every unit counts as not waiting.
int32_t LandWaitCount(const KDComplexUnit&) { return 0; }
}  // namespace

KDCPASGLand::KDCPASGLand(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPAttackSubGroup(inGroup, inKind) {}

KDCPASGLand::~KDCPASGLand() { ResetTransportPlan(); }

// Replaced operations ------------------------------------------------------------

bool KDCPASGLand::IsGreatlyOutnumbered() {
  // Without targets there is nothing to be outnumbered by, and the division below would have a
  // zero divisor.
  if (mTargets.empty()) return false;
  // One unit against 26 targets gives about 0.038 and counts as outnumbered; one against 20 gives
  // 0.05 and does not.
  return static_cast<float>(mUnits.size()) / static_cast<float>(mTargets.size()) < 0.04f;
}

void KDCPASGLand::AssignTask(const KDCPAGTask& inTask) {
  // In kStateFinished a held transport is carrying the units, as AdvanceAlongRoute sets it, so a
  // new task must not let go of it there.
  if (mTransport != nullptr && mState != kStateFinished) ReleaseTransport();
  KDCPAttackSubGroup::AssignTask(inTask);
}

void KDCPASGLand::OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget,
                                    const U2DPoint& inPoint, bool inForced) {
  // A carried unit cannot fight until it is put down.
  if (inController != nullptr && inController->mUnit != nullptr && inController->mUnit->mContainer != nullptr) return;
  KDCPAttackSubGroup::OrderUnitToAttack(inController, inTarget, inPoint, inForced);
}

void KDCPASGLand::Shutdown() {
  ResetTransportPlan();
  KDCPAttackSubGroup::Shutdown();
}

float KDCPASGLand::FractionUnitsEndangered() {
  // Units being carried share the fate of their carrier, so the transport's own figure is reported
  // for them.
  if (mState == kStateFinished && mTransport != nullptr) {
    KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
    return theTransport != nullptr ? theTransport->FractionUnitsEndangered() : 0.0f;
  }
  return KDCPAttackSubGroup::FractionUnitsEndangered();
}

void KDCPASGLand::ComputePassability() {
  // Runs first, so that the two entries set below stand over whatever the base computed.
  KDCPAttackSubGroup::ComputePassability();
  // Walls and gates are broken through, so they count as passable.
  mPassability[13] = 1;
  mPassability[14] = 1;
  mPassabilityPlayer = mPlayer != nullptr ? static_cast<int32_t>(mPlayer->GetNumber()) : -1;
}

bool KDCPASGLand::SplitInto(const std::vector<KDComplexUnit*>& inUnits, KDCPAttackSubGroup& ioOther) {
  // A partner that is not a land subgroup has no crossing plan to receive and gets just the base
  // split.
  auto* const theOther = dynamic_cast<KDCPASGLand*>(&ioOther);
  if (theOther != nullptr) {
    theOther->mTransportDestination = mTransportDestination;
    theOther->mLandingLocation = mLandingLocation;
    theOther->mCrossingStart = mCrossingStart;
    theOther->mCrossingEnd = mCrossingEnd;
    theOther->mGatherDeadline = mGatherDeadline;
    theOther->mReservedTimeA = theOther->mFollowTargetTime = theOther->mAttackMoveTime = 0;
    // Zero makes these times due at once: Think scans as soon as the clock has reached
    // mNextScanTime, which any time has with 0.
    theOther->mTaskRecheckTime = theOther->mNextScanTime = theOther->mNextThinkTime = 0;
    theOther->mCentreRecomputeTime = 0;
  }
  const bool theSplit = KDCPAttackSubGroup::SplitInto(inUnits, ioOther);
  // The units that leave do not come with the transport: they need a task
  // of their own.
  if (theSplit && theOther != nullptr && mTransport != nullptr) theOther->mTask.mValid = 0;
  return theSplit;
}

void KDCPASGLand::ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) {
  outUnits.clear();
  KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
  bool theDone = false;
  // Reason 11 is set on entering 9002 and has its own source of units below, so the transport's
  // preferences are not asked then.
  if (theTransport != nullptr && mSplitReason != 11) {
    // With no active carrier the units left behind are collected; otherwise the ones the transport
    // will not take.
    if (theTransport->CountActiveControllers() < 1) {
      CollectUnitsLeftBehind(outUnits);
    } else {
      CollectUnitsTransportRejects(outUnits);
    }
    theDone = !outUnits.empty();
  }
  if (!theDone && mSplitReason == 11) {
    CollectUnitsOutsideContainers(outUnits);
    theDone = !outUnits.empty();
  }
  if (!theDone) {
    // The fallback when nothing was picked above: a working transport divides the units by its
    // boarding plan, and without one the base rule chooses.
    if (theTransport != nullptr && theTransport->CountActiveControllers() > 0) {
      PlanBoarding(outUnits);
    } else {
      KDCPAttackSubGroup::ChooseUnitsToSplit(outUnits);
    }
  }
  // A subgroup never hands over all of its units.
  if (!outUnits.empty() && outUnits.size() >= mUnits.size()) outUnits.pop_back();
}

void KDCPASGLand::MoveTo(const KDCPILocation& inLocation, uint32_t inNow) {
  // A direct move is made on foot, so the transport is let go before the base issues the order.
  ReleaseTransport();
  KDCPAttackSubGroup::MoveTo(inLocation, inNow);
}

bool KDCPASGLand::GatherRequestedUnits() {
  const bool theGathered = KDCPAttackSubGroup::GatherRequestedUnits();
  // A single unit cannot stand in two regions, so grouping is worth doing from two units on.
  if (theGathered && mUnits.size() >= 2) {
    std::map<uint16_t, std::vector<KDCPAttackSubGroupUnit*>> theRegions;
    if (GroupUnitsByRegion(theRegions, true) > 1 && mAttackGroup != nullptr) {
      // Units in several regions walk apart: the group separates them.
      KDCPAGOrder theOrder;
      theOrder.mKind = KDCPAGOrder::kSplit;
      theOrder.mState = 7;
      theOrder.SetSubGroup(this);
      theOrder.mValid = 1;
      mAttackGroup->QueueOrder(theOrder);
    }
  }
  // Done even when nothing was gathered, and after the split order has been queued.
  RefreshAfterUnitChange();
  return theGathered;
}

bool KDCPASGLand::IsReadyForTaskKind2(uint32_t) {
  if (mTask.mValid == 0 || mTask.mKind != 2) return false;
  // An unfinished path search or remaining waypoints mean the subgroup is still on its way.
  if ((mPathRequest != nullptr && !mPathRequest->mDone) || !mRoute.empty()) return false;
  KDCPILocation theHere;
  GetCurrentLocation(theHere);
  const int64_t dx = theHere.mPoint.mX - mTask.mLocation.mPoint.mX;
  const int64_t dy = theHere.mPoint.mY - mTask.mLocation.mPoint.mY;
  // Squared distance against 64, a radius of 8: offsets of 5 and 6 give 61 and pass, 8 and 1 give
  // 65 and fail.
  const bool theNear = dx * dx + dy * dy <= 64;
  // Being at the end of the route with no crossing end set also counts as arrival, however far the
  // task point is.
  const bool theLanded = mState == 2004 && mCrossingEnd.mX == 0 && mCrossingEnd.mY == 0;
  if (!theNear && !theLanded) return false;
  KDPlayer* const theTaskPlayer = GetTaskPlayer();
  if (theTaskPlayer == nullptr || !LandHasCellEntry(*theTaskPlayer, mTask.mLocation.mPoint)) {
    return false;
  }
  // Being near is not enough: the task point must lie in the region where the subgroup mainly
  // stands, so a spot across a barrier is refused.
  return gContinentManager.GetRegionId(mTask.mLocation.mPoint) == GetDominantContinent();
}

bool KDCPASGLand::StartTask(uint32_t inNow) {
  const bool theStarted = KDCPAttackSubGroup::StartTask(inNow);
  // The transport is let go only once the base has really started the task; a refusal leaves it
  // held.
  if (theStarted) ReleaseTransport();
  return theStarted;
}

bool KDCPASGLand::IsLocationInReach(const KDCPILocation& inLocation) {
  if (mUnits.empty()) return true;
  // Works on a copy because EnsurePointOnMap may adjust the point and the caller's location is
  // const.
  KDCPILocation theLocation = inLocation;
  if (!theLocation.EnsurePointOnMap()) return false;
  const KDAIContinent* const theContinent = gContinentManager.GetContinentAtPoint(theLocation.mPoint);
  if (theContinent == nullptr) return false;
  // The same region needs no ride, so the transport questions below are skipped.
  if (theContinent->GetGraphId() == GetDominantContinent()) return true;
  if (theContinent->GetKind() == kkdaickCliff) return false;
  const auto& theNeighbours = theContinent->GetAdjacent();
  // Air only means that each neighbouring region is a cliff. The test for an empty list is needed
  // because all_of is true for no elements.
  const bool theAirOnly = !theNeighbours.empty() && std::all_of(theNeighbours.begin(), theNeighbours.end(), [](auto* c) {
    return c != nullptr && c->GetKind() == kkdaickCliff;
  });
  bool theQualified = false;
  for (size_t i = mUnitList.size(); i-- > 0 && !theQualified;) {
    const KDUnitClass* const theClass = mUnitList[i]->mUnitClass;
    if (theClass == nullptr) continue;
    // One unit that may ride is enough, and the loop stops at the first. Kind 34 serves every
    // case, kind 36 only places that are not air only.
    theQualified = MayRide(*theClass, 34) || (!theAirOnly && MayRide(*theClass, 36));
  }
  if (theQualified && theContinent->GetKind() == kkdaickWater) {
    // Water also asks for a unit with capability 1, which need not be the unit that qualified
    // above.
    theQualified = std::any_of(mUnitList.begin(), mUnitList.end(), [](const KDComplexUnit* u) {
      return u->mUnitClass != nullptr && u->mUnitClass->HasCapability(1);
    });
  }
  if (theQualified && theAirOnly) {
    // Helicopter transports (class kind 17) must be buildable to fly there;
    // the computer player cannot answer that yet, so such a place counts as
    // out of reach.
    return false;
  }
  return theQualified;
}

// Think ---------------------------------------------------------------------------

void KDCPASGLand::Think(uint32_t inNow) {
  // State 2002 scans on every pass instead of waiting for the scan time. When no scan is made,
  // invalid targets are still pruned, so the steps below do not work with stale ones.
  if ((inNow >= mNextScanTime || mState == 2002) && !mUnits.empty() && mState != kStateFinished &&
      mState != kStateWaiting) {
    ScanForTargets(true, inNow);
  } else {
    PruneInvalidTargets();
  }
  UpdateUnits(inNow);
  CheckApproach(inNow);
  Transition(inNow);
  // The state is read after the transition, so a subgroup that has just entered 2000 already gets
  // the route delay.
  mNextThinkTime = inNow + (mState == 2000 ? kRouteThinkDelay : kThinkDelay);
}

void KDCPASGLand::Transition(uint32_t inNow) {
  const auto C = [this, inNow](int32_t inCode) { return TestCondition(inCode, inNow); };
  const auto Go = [this, inNow](int32_t inState) { SetState(inState, inNow); };
  switch (mState) {
    case 0:
      if (!C(1015)) return Go(1000);
      if (C(1008)) return Go(3000);
      if (C(1018)) return Go(1004);
      if (C(3009)) return Go(6007);
      if (!C(1002)) return Go(0);
      StartTask(inNow);
      return;
    case 1000:
      if (C(1021)) return Go(1002);
      if (!C(1000)) return;
      return Go(1001);
    case 1001:
      if (!C(1015)) return Go(6007);
      if (C(1020)) return Go(0);
      // Set before 1001 is tested. It also replaces an 11 left by 9002, which would steer
      // ChooseUnitsToSplit to the units outside containers.
      mSplitReason = 10;
      if (C(1001)) return Go(0);
      return;
    case 1002: return;
    case 1004:
      if (!C(1002)) return Go(0);
      if (!C(1013)) return Go(0);
      return Go(2000);
    case 1006:
      if (C(0)) return Go(0);
      return;
    case 1007:
      if (!C(1002) && !C(4004)) Go(0);
      if (!C(4005)) return Go(0);
      if (C(5004)) return Go(0);
      return Go(2005);
    case 2000:
      // The transport is looked at before the path result, so with one available the finished path
      // is not taken over here.
      if (C(4005)) return Go(8000);
      if (!C(1002)) return Go(0);
      // A true answer has already stored the route, and entering 2003 takes its first waypoint.
      if (C(1004)) return Go(2003);
      if (C(1008)) return Go(3000);
      return;
    case 2001:
      if (StartTask(inNow)) return;
      if (C(1008)) return Go(3000);
      if (!C(1002)) return Go(0);
      if (C(5006) && C(1007)) return Go(2002);
      // On arrival a failed route check leads to 2002; otherwise 2003 takes the next waypoint.
      if (C(1006)) return Go(C(1007) ? 2002 : 2003);
      if (C(3009)) return Go(6007);
      return;
    case 2002:
      if (!C(1007)) return Go(0);
      if (StartTask(inNow)) return;
      if (!C(5002)) return Go(0);
      if (C(5007)) return;
      return Go(0);
    case 2003:
      if (StartTask(inNow)) return;
      if (C(1008)) return Go(3000);
      if (!C(1002)) return Go(0);
      // States 2003 and 2001 alternate, using up one waypoint each round. When the route is empty
      // the destination stays reset, this test fails and the subgroup ends in 2004.
      if (C(1005)) return Go(2001);
      if (C(3009)) return Go(6007);
      return Go(2004);
    case 2004:
      if (C(4005)) return Go(8000);
      if (StartTask(inNow)) return;
      if (C(1008)) return Go(3000);
      (void)C(1002);
      return Go(0);
    case 2005:
      if (!C(4005)) return Go(0);
      if (!C(1002) && !C(4004)) return Go(0);
      // Without room for all, 1007 posts split orders and afterwards comes back here.
      if (!C(4007)) return Go(1007);
      if (C(4000)) return Go(2006);
      if (C(5006) && C(1007)) return Go(2002);
      // Entering the same state again is deliberate: it repeats the entry action, which calls the
      // transport once more.
      if (C(4009)) return Go(2005);
      if (C(1008)) return Go(3003);
      return;
    case 2006:
      // Nobody aboard is tested first, since zero aboard of zero units would also pass as everyone
      // aboard.
      if (C(4002)) return Go(0);
      // Condition 5001 is evaluated only if no landing point could be chosen, because it discards
      // the present one.
      if (C(4010) || C(5001)) return Go(2007);
      if (C(4000)) return;
      if (C(4002)) return;
      // Reached with some units aboard and others not: 9002 splits off those outside containers,
      // and the next pass returns to 2006 if anyone is still aboard.
      return Go(9002);
    case 2007:
      if (C(4000)) return Go(2006);
      if (C(4002)) return Go(0);
      return Go(9002);
    case 3000:
      if (!C(1008)) return Go(0);
      if (C(1023)) return Go(3004);
      return;
    case 3003:
      if (!C(4005)) return Go(0);
      if (!C(1008)) return Go(2005);
      if (!C(1002)) return Go(0);
      if (C(4009)) return Go(2005);
      return;
    case 3004:
      if (C(1006)) return Go(0);
      return;
    case 6000:
      if (C(1008)) return Go(3000);
      if (C(3005)) return;
      return Go(0);
    case 6002:
      if (C(1008)) return Go(3000);
      if (!C(1002)) return Go(0);
      if (C(3010)) return Go(6008);
      return;
    case 6006:
      if (C(1008)) return Go(3000);
      if (C(3004)) return Go(6006);
      if (!C(1002)) return Go(0);
      if (C(1018)) return Go(1004);
      return;
    case 6007:
      if (C(1003)) return Go(1002);
      if (C(1008)) return Go(3000);
      return;
    case 6008:
      if (!C(1002)) return Go(0);
      return Go(6002);
    case 8000:
      if (!C(4005)) return Go(0);
      // A staffed transport ends the wait, and 2005 calls it on entry.
      if (C(4008)) return Go(2005);
      if (C(1008)) return Go(3003);
      if (C(1002)) return;
      return Go(0);
    case 9001:
      if (C(5003)) return;
      return Go(0);
    case 9002:
      if (C(4002)) return Go(0);
      return Go(2006);
    case 10000:
      if (C(1008)) return Go(3000);
      if (C(3011)) return Go(0);
      return;
    // A state without an entry above starts over from 0.
    default: return Go(0);
  }
}

// Conditions ------------------------------------------------------------------------

bool KDCPASGLand::TestCondition(int32_t inCode, uint32_t inNow) {
  switch (inCode) {
    case 1004:
      if (mPathRequest == nullptr) {
        // With the search gone no result can come. Marking the task invalid lets the entry to
        // state 0 ask the group for another.
        mTask.mValid = 0;
        return false;
      }
      if (!mPathRequest->mDone) return false;
      FollowPathResult();
      return true;
    case 1005:
      // A reset destination is (0, 0), a tile of every map: taken for a
      // waypoint, the army would walk to the map's corner instead of
      // going on to the end of its route.
      return !(mDestination.mPoint.mX == 0 && mDestination.mPoint.mY == 0) && LandTileExists(mDestination.mPoint);
    // True means the route check failed, so callers read this code as a blocked route.
    case 1007: return !CheckRoute();
    case 1019: return mRoute.empty();
    case 3004:
    case 3005: return false;  // neither the land nor the base test answers these
    case 3010: return IsPursuitPointless(inNow);
    case 4000: return CountUnitsAboard() == GetUnitCount();
    case 4002: return CountUnitsAboard() == 0;
    case 4004: return CountUnitsAboard() != 0;
    case 4005: {
      KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
      if (theTransport == nullptr) return false;
      // An empty transport that still has a personnel request open counts as available, because
      // its aircraft or ships are yet to come.
      return (!theTransport->HasUnits() && theTransport->HasPersonnelRequest()) ||
             theTransport->CountActiveControllers() > 0;
    }
    case 4007: return HasTransportRoomForAll();
    case 4008: {
      KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
      return theTransport != nullptr && theTransport->IsStaffed();
    }
    case 4009: return IsBoardingStalled();
    case 4010: return ChooseLandingPoint();
    case 5001:
      if (!IsTransportHeldUp()) return false;
      // The old landing point is dropped so that the search below starts afresh; the answer is
      // true even if it finds none.
      mLandingLocation.Reset();
      ChooseLandingPoint();
      return true;
    case 5002: return RecheckStagingPoint();
    case 5003: {
      U2DPoint theCentre{0, 0};
      GetCentre(theCentre);
      return theCentre.mX == kRTSOffMap;
    }
    case 5004: return CountUnitsLeftBehind() == GetUnitCount();
    case 5006: return AreMostUnitsSettled();
    case 5007: return RecheckWall(inNow);
    default: return KDCPAttackSubGroup::TestCondition(inCode, inNow);
  }
}

bool KDCPASGLand::AreMostUnitsSettled() const {
  int32_t theCount = 0;
  for (const KDComplexUnit* theUnit : mUnitList) {
    const int32_t theAction = theUnit->GetActionID();
    if (LandWaitCount(*theUnit) < 7 || theAction == 5000 || (theAction >= 9001 && theAction <= 9005)) ++theCount;
  }
  return AreMostSettled(theCount, static_cast<int32_t>(mUnitList.size()));
}

bool KDCPASGLand::AreMostSettled(int32_t inSettled, int32_t inUnits) {
  // From five units on 70 percent is enough: 4 of 5 is 0.8 and passes, 3 of 5 is 0.6 and fails.
  // Smaller groups need every unit.
  if (inSettled > 0 && inUnits >= 5) return static_cast<float>(inSettled) / static_cast<float>(inUnits) >= 0.7f;
  return inSettled == inUnits;
}

// State entry actions --------------------------------------------------------------

void KDCPASGLand::SetState(int32_t inState, uint32_t inNow) {
  const int32_t theOld = mState;
  // Set before the entry action runs, because an action may choose a different state itself, as
  // AdvanceAlongRoute does.
  mState = inState;
  switch (inState) {
    case 0:
      if (mTransport != nullptr) ReleaseTransport();
      // The group is asked only when there are units and no valid task, and after the transport
      // has been let go.
      if (!mUnits.empty() && mTask.mValid == 0 && mAttackGroup != nullptr) mAttackGroup->ChooseTask(*this);
      break;
    case 1004:
    case 1005:
    case 2007:
    case 3003:
    case 9001: break;
    case 1006: PostSplitOrders(true); break;
    case 1007: PostSplitOrders(false); break;
    case 2000: AdvanceAlongRoute(); break;
    case 2002: mAttackOrderTime = 0; break;
    case 2003:
      mStagingPoint = U2DPoint{0, 0};
      mDestination.Reset();
      // An empty route leaves the destination at its reset value, which condition 1005 reads as no
      // waypoint.
      if (!mRoute.empty()) {
        mDestination.mPoint = mRoute.front().mPoint;
        mRoute.pop_front();
      }
      break;
    case 2004:
      // The random draw comes last, so it is made only for a valid task of these kinds. A draw of
      // 0.5 goes ahead, 0.8 does not.
      if (mTask.mValid != 0 && (mTask.mKind == 2 || mTask.mKind == 5 || mTask.mKind == 10 || mTask.mKind == 13) &&
          KDCPASGRandomFloat() <= 0.65f) {
        CastCalamitiesAtTarget();
      }
      break;
    case 2005: CallTransport(); break;
    case 2006: HandLandingToTransport(); break;
    case 3000:
      if (IsAwayFromTowns()) SetState(kStateWaiting, inNow);
      return;  // the nested call has tagged the units
    case 8000: ScanForTargets(true, inNow); break;
    case 9002:
      // Must stand before the split: it makes ChooseUnitsToSplit pick the units outside
      // containers.
      mSplitReason = 11;
      PostSplitOrders(false);
      break;
    case 10000: RefreshTaskLocation(false, inNow); break;
    default:
      // The base sees the state being left and does its own tagging, hence the return below.
      mState = theOld;
      KDCPAttackSubGroup::SetState(inState, inNow);
      return;
  }
  TagUnits(inState);
}

void KDCPASGLand::AdvanceAlongRoute() {
  U2DPoint theCentre{0, 0};
  GetCentre(theCentre);
  if (theCentre.mX == kRTSOffMap) {
    // No unit on the map: carried, or gone.
    mState = mTransport != nullptr ? kStateFinished : 9001;
    return;
  }
  // A new route on foot starts without the remains of an earlier crossing.
  ResetTransportPlan();
  U2DPoint theTarget = mTask.mLocation.mPoint;
  // A target off the map is moved to the closest tile, so the planner gets a real end point.
  if (!LandTileExists(theTarget)) theTarget = KDPathManager::SnapToClosestTile(dynamic_cast<KDMap*>(gWorld.mMap), theTarget);
  PlanRoute(theCentre, theTarget);
}

void KDCPASGLand::FollowPathResult() {
  std::vector<KDCPASGRoutePoint> thePoints;
  // The points are copied out before the request is dereferenced below, since the list belongs to
  // it.
  for (const U2DPoint& thePoint : mPathRequest->mRoutePoints) {
    KDCPASGRoutePoint theRoutePoint;
    theRoutePoint.mPoint = thePoint;
    const KDAIPathSubSector* const theSubSector = gContinentManager.GetPathSubSectorAtPoint(thePoint);
    theRoutePoint.mValue = theSubSector != nullptr ? theSubSector->GetKind() : 0;
    thePoints.push_back(theRoutePoint);
  }
  mPathRequest->Dereference();
  // Cleared so that the released request is not used again; condition 1004 treats null as no
  // search.
  mPathRequest = nullptr;
  SetRoute(thePoints);
  ReviewRoute();
}

// Saved record ----------------------------------------------------------------------

ESResult KDCPASGLand::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult r = KDCPAttackSubGroup::Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mTransportDestination.Persist(inMajor, inMinor, outFile);
  if (r == keseOK) r = mLandingLocation.Persist(inMajor, inMinor, outFile);
  const KDCPAttackSubGroup* const theTransport = GetTransportSubGroup();
  // A pointer would mean nothing after loading, so the ID is written, with 0 for no transport.
  if (r == keseOK) r = outFile.Write(theTransport != nullptr ? theTransport->GetID() : 0);
  if (r == keseOK) r = outFile.Write(mTransportStage);
  // The search itself is not stored, just whether one was running or waiting to be asked for
  // again.
  const bool theSearching = (mPathRequest != nullptr && !mPathRequest->mDone) || IsWaitingToAskAgainForRoute();
  const uint8_t thePending = theSearching ? 1 : 0;
  if (r == keseOK) r = outFile.Write(thePending);
  if (r == keseOK) r = outFile.Write(mCrossingStart.mX);
  if (r == keseOK) r = outFile.Write(mCrossingStart.mY);
  if (r == keseOK) r = outFile.Write(mCrossingEnd.mX);
  if (r == keseOK) r = outFile.Write(mCrossingEnd.mY);
  if (r == keseOK) r = outFile.Write(static_cast<uint32_t>(mBlockedTiles.size()));
  for (size_t i = 0; r == keseOK && i < mBlockedTiles.size(); ++i) {
    r = outFile.Write(mBlockedTiles[i].mX);
    if (r == keseOK) r = outFile.Write(mBlockedTiles[i].mY);
    if (r == keseOK) r = outFile.Write(mBlockedTiles[i].mExpiryTime);
  }
  return r;
}

ESResult KDCPASGLand::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult r = KDCPAttackSubGroup::Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mTransportDestination.Restore(inMajor, inMinor, inFile);
  if (r == keseOK) r = mLandingLocation.Restore(inMajor, inMinor, inFile);
  // Kept aside until RepairPointers, when the subgroup with this ID can be looked up.
  if (r == keseOK) r = inFile.Read(mSavedTransportSerial);
  if (r == keseOK) r = inFile.Read(mTransportStage);
  uint8_t thePending = 0;
  if (r == keseOK) r = inFile.Read(thePending);
  if (r == keseOK) r = inFile.Read(mCrossingStart.mX);
  if (r == keseOK) r = inFile.Read(mCrossingStart.mY);
  if (r == keseOK) r = inFile.Read(mCrossingEnd.mX);
  if (r == keseOK) r = inFile.Read(mCrossingEnd.mY);
  uint32_t theCount = 0;
  if (r == keseOK) r = inFile.Read(theCount);
  // Each tile takes 12 bytes: a count the rest of the file cannot hold is
  // damage, refused before anything is allocated.
  if (r == keseOK && (theCount > kMaxSavedBlockedTiles || theCount > inFile.GetRemaining() / 12)) r = keseCorruptData;
  // Cleared even after a failed read, so no earlier tiles survive a damaged record.
  mBlockedTiles.clear();
  if (r == keseOK) mBlockedTiles.reserve(theCount);
  for (uint32_t i = 0; r == keseOK && i < theCount; ++i) {
    KDCPASGLandBlockedTile theTile;
    r = inFile.Read(theTile.mX);
    if (r == keseOK) r = inFile.Read(theTile.mY);
    if (r == keseOK) r = inFile.Read(theTile.mExpiryTime);
    // A tile is added only when all three of its values were read.
    if (r == keseOK) mBlockedTiles.push_back(theTile);
  }
  // The route is asked for again (from 2.75 the base record holds the
  // search's ends; the group's next update asks) and waited for in 1004.
  if (r == keseOK && thePending != 0 && !mUnits.empty()) mState = 1004;
  return r;
}

ESResult KDCPASGLand::RepairPointers(uint32_t inMajor, uint32_t inMinor) {
  const ESResult r = KDCPAttackSubGroup::RepairPointers(inMajor, inMinor);
  mTransportDestination.RepairPointers(inMajor, inMinor);
  mLandingLocation.RepairPointers(inMajor, inMinor);
  KDCPAttackCommander* const theCommander = mAttackGroup != nullptr ? mAttackGroup->GetCommander() : nullptr;
  // The lookup needs a commander, reached through the group, so the base must repair its pointers
  // first.
  KDCPAttackSubGroup* const theFound =
      mSavedTransportSerial != 0 && theCommander != nullptr ? theCommander->FindSubGroupByID(mSavedTransportSerial)
                                                            : nullptr;
  // The ID has served its purpose; leaving it would let a later repair look up the transport
  // again.
  mSavedTransportSerial = 0;
  // The serial comes from the file: only a subgroup with a transport part
  // is held as the transport; any other kind leaves none.
  auto* const theTransport = dynamic_cast<KDCPASGTransport*>(theFound);
  if (theTransport != nullptr) {
    mTransport = theTransport;
    // The subgroup now holds the transport, so it takes its own reference on it.
    theFound->Reference();
  }
  return r;
}
