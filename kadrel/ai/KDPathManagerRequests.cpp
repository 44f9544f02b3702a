// The path manager's requests: unit tile paths (a short bounded search, then
// a queued sliced search), routes over the path sub-sectors, bounded
// searches finished at once, and the tile caps that size each search.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/es/ESVerify.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIGraphPathGoalModifier.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathManagerMachines.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitPathQuery.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kBoundedCapLimit = 200;       ///< FindBoundedPathNow never searches more
constexpr int32_t kShortPathQueueAllowance = 10;  ///< queued searches that still widen a short path
constexpr uint32_t kRouteRepeatWindow = 4000;   ///< ms within which a computer unit's route counts as repeated
// From this many waypoints on, a request made with inFewWaypoints skips the short search in
// RequestPath and goes straight to the long one.
constexpr int32_t kUnitWaypointsForFewOption = 7;

/// The straight-line distance between two tiles, rounded to the nearest
/// whole tile.
int32_t RoundedDistance(const U2DPoint& inA, const U2DPoint& inB) {
  // The result sizes the tile caps, so small offsets matter: 3 by 4 tiles gives 5, 1 by 1 gives
  // 1.41 and so 1, and 2 by 2 gives 2.83 and so 3. Two equal tiles give 0, and every factor
  // multiplied by it then gives a cap of 0.
  const auto theDx = static_cast<float>(inA.mX - inB.mX);
  const auto theDy = static_cast<float>(inA.mY - inB.mY);
  return KDRoundHalfUp(std::sqrt(theDx * theDx + theDy * theDy));
}

// Null when the world has no map or its map is not a KDMap. SnapToClosestTile and
// KDPathRectangleAround both accept that null.
KDMap* RunningMap() { return dynamic_cast<KDMap*>(gWorld.mMap); }

// A unit without an owner still gets an index, taken from the bits of its id above the low 24: id
// 0x03000012 gives 3.
int32_t PlayerIndexOf(const KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  return theOwner != nullptr ? static_cast<int32_t>(theOwner->GetNumber()) : static_cast<int32_t>(inUnit.mUnitID >> 24);
}

/// Units whose requests the repeated-request watch leaves out: those of
/// people other than the host's slot 0, those a computer player's unit
/// manager holds, and linked units.
bool IsExemptFromWatch(const KDComplexUnit& inUnit) {
  const KDPlayer* theOwner = inUnit.GetOwner();
  if (theOwner != nullptr && theOwner->IsHuman() && theOwner->GetNumber() != 0) return true;
  return inUnit.mHeldByComputerPlayerManager != 0 || inUnit.IsLinkedToUnit();
}

// Picks the movement kind that selects the tile machine and, for kkdpmkSea, the sea modifier of a
// bounded search. Capability 1 alone decides against land: a class that has capability 0 as well
// still counts as sea or submerged. A unit without a class moves as land.
int32_t MovementKindOf(const KDComplexUnit& inUnit) {
  const KDUnitClass* theClass = inUnit.mUnitClass;
  if (theClass == nullptr || !theClass->HasCapability(1)) return kkdpmkLand;
  return theClass->TestFlag(1) ? kkdpmkSubmerged : kkdpmkSea;
}

}  // namespace

// Moves a point that has no tile under it to the closest tile of the terrain mesh. A point already
// on a tile comes back unchanged, and so does any point when there is no map or the mesh finds no
// tile, so callers cannot take the result as proof of a valid tile.
U2DPoint KDPathManager::SnapToClosestTile(const KDMap* inMap, const U2DPoint& inPoint) {
  if (inMap == nullptr || inMap->GetTile(inPoint.mX, inPoint.mY) != nullptr) return inPoint;
  int32_t theColumn = 0;
  int32_t theRow = 0;
  const GE3DPoint thePoint(static_cast<float>(inPoint.mX), static_cast<float>(inPoint.mY), 0.0f);
  if (!inMap->GetTerrainMesh().GetClosestTile(thePoint, theColumn, theRow)) return inPoint;
  return U2DPoint{theColumn, theRow};
}

// Route request that belongs to no unit. The passable kinds come from the caller's table, carried
// in the request, where RequestAutoPathForUnit lets the unit's path query supply them.
KDAutoPathRequest* KDPathManager::RequestAutoPath(int32_t inMovementValue, U2DPoint inStart, U2DPoint inTarget,
                                                  const KDPathPassability& inPassability, int32_t inGraphType,
                                                  int32_t inTileCap, KDAIGraphPathGoalModifierBase* inModifier,
                                                  bool inNoPerCallLimit) {
  auto* theRequest = new KDAutoPathRequest();
  theRequest->mRequestId = mNextRequestId++;
  theRequest->mMovementValue = inMovementValue;
  theRequest->mStart = inStart;
  theRequest->mTarget = inTarget;
  theRequest->mPassabilityTable = inPassability.mKinds;
  // The result is dropped, so the caller cannot tell from this call whether the search has already
  // been delivered or still waits in the queue.
  StartAutoPath(nullptr, inStart, inTarget, inMovementValue, theRequest, inGraphType, inTileCap, inModifier,
                inNoPerCallLimit);
  return theRequest;
}

// Returns true while the route search waits in the queue, and false when it ended within this call
// and its result has been delivered. RequestPath relies on this difference to choose its next
// step.
bool KDPathManager::RequestAutoPathForUnit(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget,
                                           int32_t inMovementValue, int32_t inGraphType, int32_t inTileCap,
                                           KDAIGraphPathGoalModifierBase* inModifier, bool inNoPerCallLimit) {
  return StartAutoPath(inUnit, inStart, inTarget, inMovementValue, nullptr, inGraphType, inTileCap, inModifier,
                       inNoPerCallLimit);
}

// Common start of both kinds of route request: it prepares a graph machine, runs it once, and
// either delivers the result now or queues the machine for later runs. Its two callers each pass a
// null unit or a null request, so every use of either one is guarded.
bool KDPathManager::StartAutoPath(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget, int32_t inMovementValue,
                                  KDAutoPathRequest* inRequest, int32_t inGraphType, int32_t inTileCap,
                                  KDAIGraphPathGoalModifierBase* inModifier, bool inNoPerCallLimit) {
  KDAIRouteMachine* theMachine = GetGraphMachine(inGraphType);
  // Earlier route searches of the same unit go first, before the new one can be delivered or
  // queued beside them.
  if (inUnit != nullptr) RemoveUnitAutoPaths(inUnit);
  theMachine->Reset();
  theMachine->AbandonSearch();
  KDAIAStarPathGraphGoal& theGoal = theMachine->GetGoal();
  theGoal.Clear();
  if (!inNoPerCallLimit) theMachine->SetSearchLimit(kRequestSearchLimit);
  if (inModifier != nullptr) theGoal.SetModifier(inModifier);

  const KDMap* theMap = RunningMap();
  // Both points are snapped before the sub-sector lookup, so that a point just off the map still
  // finds the sub-sector of its closest tile.
  inStart = SnapToClosestTile(theMap, inStart);
  inTarget = SnapToClosestTile(theMap, inTarget);
  KDAIPathSubSector* theStart = gContinentManager.GetPathSubSectorAtTile(inStart.mX, inStart.mY);
  KDAIPathSubSector* theTarget = gContinentManager.GetPathSubSectorAtTile(inTarget.mX, inTarget.mY);
  // Distances in the route graph are counted in path sectors.
  const U2DPoint theStartPoint = theStart != nullptr ? theStart->GetGraphPoint() : U2DPoint{};
  const U2DPoint theTargetPoint = theTarget != nullptr ? theTarget->GetGraphPoint() : U2DPoint{};

  if (inUnit != nullptr) {
    std::shared_ptr<KDComplexUnitPathQuery> theQuery = KDMakePathUnitQuery(inUnit);
    // The kinds the unit's class allows, as the search start will read them
    // again, so that the tile cap judges the target's kind for this unit.
    theQuery->GetPassableKinds(theGoal.mPassableKinds);
    // The query is moved into the goal here, so theQuery must not be used after this line; the
    // passable kinds had to be read from it first.
    theGoal.SetUnit(std::move(theQuery));
  }
  if (inRequest != nullptr) {
    theGoal.mPassableKinds.mHeader = inRequest->mPassabilityValue;
    std::copy(inRequest->mPassabilityTable.begin(), inRequest->mPassabilityTable.end(), theGoal.mPassableKinds.mKinds.begin());
  }
  // A tile without a sub-sector does not stop the request: the machine then gets a default point
  // and the id -1 for that end.
  theMachine->SetStart(theStartPoint, theStart != nullptr ? theStart->GetId() : -1);
  theMachine->SetDestination(theTargetPoint, theTarget != nullptr ? theTarget->GetId() : -1);
  theGoal.mStartSubSector = theStart;
  theGoal.mTargetSubSector = theTarget;
  theGoal.mOwner = inMovementValue;
  // The cap is computed only after the goal's passable kinds are filled in, because
  // ComputeAutoPathTileCap reads them from this machine. An inTileCap of 0 or less asks for the
  // computed value.
  theMachine->SetTileCap(inTileCap > 0 ? inTileCap : ComputeAutoPathTileCap(*theMachine, inUnit, inStart, inTarget));
  theMachine->Run();

  // A search that ended in its first run never enters the queue. The delivery reads the machine,
  // so it has to come before the machine is recycled.
  if (!theMachine->IsInProgress()) {
    DeliverAutoPath(inUnit, inRequest, *theMachine);
    RecycleGraphMachine(theMachine);
    return false;
  }
  KDPathManagerNode* theNode = AllocateQueueNode();
  theNode->HoldAutoPathRequest(inRequest);
  theNode->HoldUnit(inUnit);
  theNode->mGraphMachine = theMachine;
  theNode->mTargetX = inTarget.mX;
  theNode->mTargetY = inTarget.mY;
  // The run made above counts as the first.
  theNode->mQueuedCount = 1;
  mAutoPathQueue.push_back(theNode);
  return true;
}

// Sizes a route search as distance times a factor that depends on the distance band: 10 tiles give
// 10 * 250 = 2500, and 100 tiles give 100 * 90 = 9000. The value is only returned, and the caller
// sets it on the machine.
int32_t KDPathManager::ComputeAutoPathTileCap(KDAIRouteMachine& ioMachine, const KDComplexUnit* inUnit,
                                              const U2DPoint& inStart, const U2DPoint& inTarget) const {
  const int32_t theDistance = RoundedDistance(inStart, inTarget);
  int32_t theFactor = theDistance <= 15 ? 250 : theDistance <= 80 ? 75 : theDistance <= 160 ? 90 : 110;
  const KDAIPathSubSector* theTarget = gContinentManager.GetPathSubSectorAtTile(inTarget.mX, inTarget.mY);
  // The unit or request may not enter the target's kind of sub-sector, so less effort is spent on
  // it: 100 tiles then give 4000 in place of 9000. All the band factors lie above 40, so this
  // lowers each of them.
  if (theTarget != nullptr && !ioMachine.GetGoal().mPassableKinds.Allows(theTarget->GetKind())) {
    theFactor = std::min(theFactor, 40);
  }
  const KDPlayer* theOwner = inUnit != nullptr ? inUnit->GetOwner() : nullptr;
  if (theOwner != nullptr && theOwner->IsComputerPlayer() && inUnit->mComputerPlayerFlag != 0) {
    // A computer unit that asked again for the same target within a short
    // while gets a small search: the route it had did not get it there.
    const uint32_t theNow = KDGetGameClock();
    const uint32_t theCutoff = theNow > kRouteRepeatWindow ? theNow - kRouteRepeatWindow : theNow;
    // The early break on an old record relies on the list being ordered newest first. The loop
    // also stops at the first record of this unit, so only its latest request is compared: if it
    // went to another target in between, the factor stays as it was. A repeat over 100 tiles gets
    // a cap of 300.
    for (const KDRecentPathRequest& theRecord : mRecentRequests) {
      if (theRecord.mTime < theCutoff) break;
      if (theRecord.mUnitId != inUnit->mUnitID) continue;
      if (theRecord.mTargetX == inTarget.mX && theRecord.mTargetY == inTarget.mY) theFactor = 3;
      break;
    }
  }
  return theDistance * theFactor;
}

// Sizes a tile search and, unlike ComputeAutoPathTileCap, also sets the cap on the machine before
// returning it. A caller that wants another limit must set it afterwards, as FindBoundedPathNow
// does.
int32_t KDPathManager::ComputePathTileCap(KDAIAStarMachineBase& ioMachine, const KDComplexUnit* inUnit,
                                          const U2DPoint& inStart, const U2DPoint& inTarget, float inScale) const {
  const int32_t theDistance = RoundedDistance(inStart, inTarget);
  // The cap is not monotonic across the first band edge: 15 tiles give 15 * 375 = 5625, while 16
  // tiles give 16 * 140 = 2240.
  int32_t theFactor = theDistance <= 15 ? 375 : theDistance <= 80 ? 140 : 145;
  const KDUnitClass* theClass = inUnit != nullptr ? inUnit->mUnitClass : nullptr;
  const bool theCrossesWater = theClass != nullptr && theClass->HasCapability(0) && theClass->HasCapability(1);
  // Ends on different continents get the small factor, unless the class has both capability 0 and
  // capability 1 and so is not held to one continent. For 10 tiles that means 400 in place of
  // 3750.
  if (gContinentManager.GetContinentAtPoint(inStart) != gContinentManager.GetContinentAtPoint(inTarget) &&
      !theCrossesWater) {
    theFactor = 40;
  }
  int32_t theCap = theDistance * theFactor;
  // A scale of 0 means the same as 1 and leaves the cap alone; it does not produce a cap of 0.
  // With a scale of 0.5, a cap of 3750 becomes 1875.
  if (inScale != 1.0f && inScale != 0.0f) theCap = KDRoundHalfUp(inScale * static_cast<float>(theCap));
  ioMachine.SetTileCap(theCap);
  return theCap;
}

// Finds a unit's path in up to three stages: a route over the sub-sectors, a short bounded search
// that is delivered at once, and a long tile search that may be queued. The stages run in this
// order because each can end the request or change the start or target of the next. The result is
// null when inMakeRequest is false, even if a search was started, and also when inUnit is null.
KDPathRequest* KDPathManager::RequestPath(KDComplexUnit* inUnit, U2DPoint inStart, U2DPoint inTarget, bool inImmediate,
                                          KDAIGraphPathGoalModifierBase* inRouteModifier,
                                          KDAIPathGoalModifierBase* inBoundedModifier,
                                          KDAIPathGoalModifierBase* inPathfindingModifier,
                                          KDPathRequestInformationBase* inCallback, int32_t inTileCap,
                                          bool inTryRouteFirst, bool inFewWaypoints, bool inMakeRequest, float inScale) {
  if (!ESVerify(inUnit != nullptr)) return nullptr;
  KDPathRequest* theRequest =
      inMakeRequest ? new KDPathRequest(inUnit, inStart, inTarget, inRouteModifier, inBoundedModifier, inCallback) : nullptr;
  // Without a start there is nothing to search, so the request goes back as it was made.
  if (inStart.mX == kNoPoint || inStart.mY == kNoPoint) return theRequest;
  KDMap* theMap = RunningMap();
  inStart = SnapToClosestTile(theMap, inStart);
  inTarget = SnapToClosestTile(theMap, inTarget);

  bool theRouteQueued = false;
  if (inTryRouteFirst) {
    // The cap of 0 lets StartAutoPath compute one, and an immediate request leaves its per-call
    // limit unset.
    theRouteQueued = RequestAutoPathForUnit(inUnit, inStart, inTarget, PlayerIndexOf(*inUnit), 1, 0, inRouteModifier,
                                            inImmediate);
    if (!theRouteQueued) {
      // A route that ended at once gave the unit its intermediate goals:
      // the tile path leads to the first of them.
      const auto* theMove = dynamic_cast<const KDUGLocation*>(inUnit->mCurrentGoal);
      if (theMove != nullptr && theMove->mAutoWaypoint != 0) inTarget = KDPathTileOf(theMove->mTargetPoint);
    }
    // A unit that has waypoints after the route attempt needs no tile path from this call, so
    // neither the short nor the long search runs.
    if (!inUnit->mWaypoints.empty()) return theRequest;
  }

  const int32_t theKind = MovementKindOf(*inUnit);
  ++inUnit->mPathRequestCount;
  // This comes after the route attempt, whose tile cap looks at the recent requests; recording
  // earlier would put the present request among those it is compared with.
  if (!IsExemptFromWatch(*inUnit)) RecordRequest(inUnit, inTarget);
  RemoveUnitPaths(inUnit, false);

  U2DPoint theLongStart = inStart;
  const bool theFewWaypoints =
      inFewWaypoints && inUnit->mWaypoints.size() >= static_cast<size_t>(kUnitWaypointsForFewOption);
  if (!inImmediate && !theFewWaypoints) {
    U2DPoint theShortEnd = inTarget;
    // True ends the request here. Otherwise theShortEnd has come back as the tile where the short
    // path stops, and the long search continues from there instead of from the unit's start.
    if (RequestShortPath(inUnit, theMap, theKind, inStart, theShortEnd, inBoundedModifier, theRequest)) return theRequest;
    theLongStart = theShortEnd;
  }
  // The short path, if one was made, gets the unit going while the queued route search is still
  // running, so no long tile search is started beside it.
  if (theRouteQueued) return theRequest;

  KDPathManagerNode* theNode = AllocateQueueNode();
  theNode->HoldRequest(theRequest);
  if (theRequest != nullptr) theRequest->mPending = false;
  KDAIPathfindingMachine* theMachine = GetTileMachine(theKind, theMap);
  theMachine->AbandonSearch();
  // An immediate request takes -1 instead of the usual limit. KDRaiseSearchLimit compares limits
  // as unsigned values, where -1 is the largest, so it would not raise this one.
  theMachine->SetSearchLimit(inImmediate ? -1 : kRequestSearchLimit);
  if (inTileCap > 0) {
    theMachine->SetTileCap(inTileCap);
  } else {
    ComputePathTileCap(*theMachine, inUnit, theLongStart, inTarget, inScale);
  }
  StartTileSearch(*theNode, inUnit, *theMachine, theLongStart, inTarget, inPathfindingModifier);

  if (!theMachine->IsInProgress()) {
    // DeliverPath works from the node, which still refers to the machine, so the machine is
    // recycled and the node released only afterwards.
    DeliverPath(*theNode);
    RecycleTileMachine(theMachine);
    ReleaseQueueNode(theNode);
  } else {
    theNode->mQueuedCount = 1;
    EnqueuePath(theNode);
  }
  return theRequest;
}

// Binds node, unit and machine together and makes the first run. RequestPath and ResumeSearch
// share it, so that a resumed search is set up the same way as a new one. The caller must have set
// the tile cap and search limit already, since the run happens before this returns.
void KDPathManager::StartTileSearch(KDPathManagerNode& ioNode, KDComplexUnit* inUnit, KDAIPathfindingMachine& ioMachine,
                                   const U2DPoint& inStart, const U2DPoint& inTarget,
                                   KDAIPathGoalModifierBase* inPathfindingModifier) {
  // The node has to know its unit, machine and target before the run, because the caller may
  // deliver from it as soon as this method returns.
  ioNode.TakeTileSearch(inUnit, &ioMachine, inTarget);
  ioNode.mSearchStart = inStart;
  ioMachine.SetStartPoint(inStart);
  ioMachine.SetDestinationPoint(inTarget);
  KDAIAStarPathfindingGoal& theGoal = ioMachine.GetGoal();
  theGoal.mRequestedTarget = inTarget;
  theGoal.SetUnit(KDMakePathUnitQuery(inUnit));
  ioMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  if (inPathfindingModifier != nullptr) theGoal.SetModifier(inPathfindingModifier);
  ioMachine.Run();
}

// Rebuilds a queued search by repeating it: the same start, target and tile cap, then as many runs
// as the entry counts. The machine's inner state is not restored but reached again, so the steps
// here must match those of the original request and of the queue.
void KDPathManager::ResumeSearch(KDComplexUnit& ioUnit, const KDRepathEntry& inEntry) {
  KDMap* const theMap = RunningMap();
  KDPathManagerNode* theNode = AllocateQueueNode();
  KDAIPathfindingMachine* theMachine = GetTileMachine(MovementKindOf(ioUnit), theMap);
  theMachine->AbandonSearch();
  theMachine->SetSearchLimit(kRequestSearchLimit);
  // The cap comes from the entry and is not computed again, since a different cap could end the
  // search at another point.
  theMachine->SetTileCap(inEntry.mSearch.mTileCap);
  StartTileSearch(*theNode, &ioUnit, *theMachine, SnapToClosestTile(theMap, inEntry.mSearch.mStart),
                  SnapToClosestTile(theMap, U2DPoint{inEntry.mTargetX, inEntry.mTargetY}), nullptr);
  // The later runs as the queue made them, each with its raised limit.
  int32_t theRuns = 1;
  // StartTileSearch has already made run one, so the count starts at 1. An entry with a count of 3
  // gets two more runs here and, if still unfinished, leaves with theRuns at 3 and its limit
  // raised twice.
  for (; theRuns < inEntry.mSearch.mQueuedCount && theMachine->IsInProgress(); ++theRuns) {
    theMachine->Run();
    if (theMachine->IsInProgress()) KDRaiseSearchLimit(*theMachine);
  }
  if (!theMachine->IsInProgress()) {
    // The map is not what the search saw: it ends here rather than never.
    DeliverPath(*theNode);
    RecycleTileMachine(theMachine);
    ReleaseQueueNode(theNode);
    return;
  }
  theNode->mQueuedCount = theRuns;
  EnqueuePath(theNode);
}

// Hands out the bounded machine with the leftovers of its last use removed. The caller still has
// to set the unit, both end points, the tile cap and the bounds before running it.
KDAIBoundedPathMachine* KDPathManager::TakeBoundedMachine(KDMap* inMap, int32_t inMovementKind,
                                                          KDAIPathGoalModifierBase* inModifier) {
  KDAIBoundedPathMachine* theMachine = GetBoundedMachine(inMap);
  KDAIAStarBoundedPathGoal& theGoal = theMachine->GetGoal();
  // The machine is kept across requests: what an earlier caller attached or
  // marked must not steer this search.
  theGoal.ReleaseModifier();
  theGoal.mNearTarget = false;
  // The goal gets one modifier here, and the caller's takes precedence: a sea search that brings
  // its own does not get the sea modifier. Land and submerged searches without one run with none.
  if (inModifier != nullptr) {
    theGoal.SetModifier(inModifier);
  } else if (inMovementKind == kkdpmkSea) {
    auto* theSea = new KDAIBPGModifierSea(&theGoal);
    theGoal.SetModifier(theSea);
    theSea->Dereference();  // the goal keeps its own reference
  }
  return theMachine;
}

// The goal and the storage each hold the rectangle, and it is set through this one place so that
// the two cannot differ.
void KDPathManager::SetBounds(KDAIBoundedPathMachine& ioMachine, const U2DRectangle& inBounds) {
  ioMachine.GetGoal().mBounds = inBounds;
  ioMachine.GetStorage().SetAreaRectangle(inBounds);
}

// Runs a small bounded search near the start and delivers whatever it finds at once, so that the
// unit need not wait for the queue. ioTarget goes in as the wanted target and comes out as the
// last tile of the path found. The return value tells RequestPath whether the long search can be
// left out.
bool KDPathManager::RequestShortPath(KDComplexUnit* inUnit, KDMap* inMap, int32_t inMovementKind, const U2DPoint& inStart,
                                     U2DPoint& ioTarget, KDAIPathGoalModifierBase* inBoundedModifier,
                                     KDPathRequest* inRequest) {
  KDPathManagerNode* theNode = AllocateQueueNode();
  KDAIBoundedPathMachine* theMachine = TakeBoundedMachine(inMap, inMovementKind, inBoundedModifier);
  KDAIAStarBoundedPathGoal& theGoal = theMachine->GetGoal();
  theGoal.SetUnit(KDMakePathUnitQuery(inUnit));
  theNode->TakeTileSearch(inUnit, theMachine, ioTarget);
  theNode->HoldRequest(inRequest);
  theMachine->SetStartPoint(inStart);
  theMachine->SetDestinationPoint(ioTarget);

  int32_t theDistance = std::abs(ioTarget.mX - inStart.mX) + std::abs(ioTarget.mY - inStart.mY);
  if (theDistance > 20) theDistance /= 20;
  const auto theQueued = static_cast<int32_t>(mPathQueue.size());
  // The cap grows with the queue up to the allowance, since a long queue means a longer wait for
  // the full path. Over 8 tiles an empty queue gives 8 + 4 = 12, ten queued searches give 8 + 14 =
  // 22, and eleven fall back to 8 + 11 = 19. A start and target 40 tiles apart count as 2, which
  // gives 6 with an empty queue.
  const int32_t theCap = theDistance + (theQueued <= kShortPathQueueAllowance ? theQueued + 4 : 11);
  theMachine->SetTileCap(theCap);
  // The rectangle reaches one tile further than the cap on each side, except where the map ends.
  SetBounds(*theMachine, KDPathRectangleAround(inStart, theCap + 1, inMap));
  theMachine->Run();

  // Read before the delivery, which may run the same machine again to
  // refine the path.
  const bool theReachedOrEnclosed = theGoal.mFailedWithAcceptNearest;
  std::vector<U2DPoint> theTiles;
  theMachine->GetPathTiles(theTiles);
  DeliverPath(*theNode);
  // The machine lists path tiles from the end back to the start, so the front one is where the
  // path stops.
  if (!theTiles.empty()) ioTarget = theTiles.front();
  inUnit->mPathDelivered = 1;
  inUnit->ClearPendingPath();
  // The bounded machine is not recycled like a tile machine; this reset is what leaves it ready
  // for the next caller.
  theMachine->Reset();
  ReleaseQueueNode(theNode);
  return theReachedOrEnclosed;
}

// Runs a bounded search to its end within the call and hands the tiles to the caller; nothing is
// queued or delivered to the unit. outPath may hold a partial path even when the result is false,
// so callers must check the result before treating the path as complete.
bool KDPathManager::FindBoundedPathNow(KDComplexUnit* inUnit, KDMap* inMap, U2DPoint inStart, U2DPoint inTarget,
                                       U2DRectangle inRectangle, std::vector<U2DPoint>& outPath, int32_t inMovementKind,
                                       int32_t inTileCap, KDAIPathGoalModifierBase* inWallPather,
                                       std::vector<U2DPoint>* outSearched) {
  outPath.clear();
  // Kept from before the snapping, for the arrival test at the end.
  const U2DPoint theAskedTarget = inTarget;
  inStart = SnapToClosestTile(inMap, inStart);
  inTarget = SnapToClosestTile(inMap, inTarget);
  KDAIBoundedPathMachine* theMachine = TakeBoundedMachine(inMap, inMovementKind, inWallPather);
  theMachine->GetGoal().SetUnit(KDMakePathUnitQuery(inUnit));
  theMachine->SetStartPoint(inStart);
  theMachine->SetDestinationPoint(inTarget);

  int32_t theCap = kBoundedCapLimit;
  if (inTileCap > 0) {
    theCap = inTileCap;
  } else if (inUnit != nullptr) {
    theCap = ComputePathTileCap(*theMachine, inUnit, inStart, inTarget, 1.0f);
  }
  // The limit applies to the caller's own cap too. A computed cap soon exceeds it: 10 tiles on one
  // continent give 3750, which becomes 200.
  theCap = std::min(theCap, kBoundedCapLimit);
  theMachine->SetTileCap(theCap);
  // An empty rectangle means that the caller gave no bounds. The edges are inclusive, so a
  // rectangle only one tile wide or high is also taken as unset and replaced by the square around
  // the start.
  if (inRectangle.mLeastX == inRectangle.mGreatestX || inRectangle.mLeastY == inRectangle.mGreatestY) {
    inRectangle = KDPathRectangleAround(inStart, theCap + 1, inMap);
  }
  SetBounds(*theMachine, inRectangle);
  theMachine->Run();

  if (outSearched != nullptr) {
    theMachine->GetPathTilesAndSearchedTiles(outPath, *outSearched);
  } else {
    theMachine->GetPathTiles(outPath);
  }
  // A nearest tile, or a target that had to be moved onto the tiles, is no
  // arrival.
  const bool theArrived = theMachine->GetDestinationCopy() == theAskedTarget;
  theMachine->Reset();
  return theArrived;
}

// Searches around the start and adds the path to ioPoints only on arrival; on failure ioPoints
// stays as it was. inRadius serves twice, as the half width of the searched square and as the tile
// cap.
bool KDPathManager::FindPathNearTarget(KDComplexUnit* inUnit, KDMap* inMap, int32_t inMovementKind, U2DPoint inStart,
                                       U2DPoint inTarget, KDPathPoints& ioPoints, int32_t inRadius) {
  inStart = SnapToClosestTile(inMap, inStart);
  inTarget = SnapToClosestTile(inMap, inTarget);
  KDAIBoundedPathMachine* theMachine = TakeBoundedMachine(inMap, inMovementKind, nullptr);
  KDAIAStarBoundedPathGoal& theGoal = theMachine->GetGoal();
  SetBounds(*theMachine, KDPathRectangleAround(inStart, inRadius, inMap));
  theMachine->AbandonSearch();
  theMachine->SetTileCap(inRadius);
  theMachine->SetStartPoint(inStart);
  theMachine->SetDestinationPoint(inTarget);
  theGoal.mRequestedTarget = inTarget;
  theMachine->SetSearchLimit(-1);
  theGoal.SetUnit(KDMakePathUnitQuery(inUnit));
  // Set after TakeBoundedMachine, which clears the mark, and cleared again below so that it does
  // not outlive this search.
  theGoal.mNearTarget = true;
  theMachine->Run();
  // The points are copied out before the reset at the end. They come last point first, which is
  // why they are appended in reverse.
  const KDPathPoints thePoints = ReadPathPoints(*theMachine);

  // The comparison uses the snapped target, so a target that had to be moved onto the tiles can
  // still count as reached here, unlike in FindBoundedPathNow.
  const bool theArrived = theMachine->GetDestinationCopy() == inTarget;
  if (theArrived) ioPoints.insert(ioPoints.end(), thePoints.rbegin(), thePoints.rend());
  theGoal.ReleaseModifier();
  theGoal.mNearTarget = false;
  theMachine->Reset();
  return theArrived;
}

// Extends a path with the waypoints that lie beyond it. The waypoints are searched from the last
// one back, so the junction is the latest waypoint whose tile is on the path. If none is, the path
// stays unchanged.
void KDPathManager::JoinWaypointsToPath(KDPathPoints& ioPath, const std::deque<KDWaypoint>& inWaypoints) {
  const auto IsOnPath = [&ioPath](const U2DPoint& inTile) {
    return std::any_of(ioPath.begin(), ioPath.end(), [&inTile](const GE3DPoint& inPoint) { return KDPathTileOf(inPoint) == inTile; });
  };
  KDPathPoints theBeyond;  // the waypoints after the junction, last first
  for (size_t i = inWaypoints.size(); i-- > 0;) {
    // With waypoints A, B, C and D and a path that touches A and C, D is set aside first, C
    // matches, and only D is appended. The second reversal restores travel order when several
    // waypoints follow the junction. The junction itself is left out because its tile is already
    // on the path.
    if (IsOnPath(KDPathTileOf(inWaypoints[i].mPoint))) {
      ioPath.insert(ioPath.end(), theBeyond.rbegin(), theBeyond.rend());
      return;
    }
    theBeyond.push_back(inWaypoints[i].mPoint);
  }
}
