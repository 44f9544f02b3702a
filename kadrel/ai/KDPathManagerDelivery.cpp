// The path manager's delivery: finished tile paths become a unit's
// waypoints (refined near the unit, joined to what it already walks), routes
// become intermediate move goals or a request's route points; searches are
// finished on demand, and loaded units ask for their paths again.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/ai/KDPathManagerMachines.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDComplexUnitPathQuery.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"

namespace {

// With 40 points the refinement aims at index 30, the tenth point from the start. With 10 points
// or fewer it aims at index 0, so the whole path is searched again.
constexpr int32_t kRefinementPoints = 10;   ///< points of a path's beginning that are searched again
constexpr int32_t kRefinementReach = 26;    ///< tiles around the unit the refinement may use
constexpr int32_t kRefinementTileCap = 50;
constexpr size_t kShortPathPoints = 4;      ///< a path this short next to the unit needs no refinement
constexpr int32_t kPrepareToMoveAction = 8000;

U2DPoint TileOf(const GE3DPoint& inPoint) { return KDPathTileOf(inPoint); }
U2DPoint TileOf(const KDComplexUnit& inUnit) { return U2DPoint{inUnit.mTileX, inUnit.mTileY}; }

// Yields null for no goal as well as for a goal of another kind, so callers need only one check.
// The const is cast away for the cast alone; the callers here only read through the result.
KDUGLocation* MoveGoalOf(const KDUnitGoal* inGoal) {
  return dynamic_cast<KDUGLocation*>(const_cast<KDUnitGoal*>(inGoal));
}

// Tells a leg of a delivered route from a goal of the unit's own; false when there is no goal. It
// keeps route goals from being put in front of others of their kind, and a leg from being routed
// again after loading.
bool IsAutoWaypointMove(const KDUnitGoal* inGoal) {
  const KDUGLocation* theMove = MoveGoalOf(inGoal);
  return theMove != nullptr && theMove->mAutoWaypoint != 0;
}

}  // namespace

KDPathPoints KDPathManager::ReadPathPoints(KDAIAStarMachineBase& ioMachine) {
  std::vector<UMVector3> thePoints;
  ioMachine.GetPathPoints(thePoints);
  return KDPathPoints(thePoints.begin(), thePoints.end());
}

// The node holds only a base pointer, so comparing it with the manager's one bounded machine
// decides which goal type to read. Any other machine is cast without a check and must therefore be
// a path-finding machine. The plain delivery is taken only when the goal accepts the nearest tile
// and its failure flag is clear; every other combination is refined.
void KDPathManager::DeliverPath(KDPathManagerNode& ioNode) {
  bool theAcceptNearest = false;
  bool theFailedWithAcceptNearest = false;
  if (ioNode.mTileMachine == mBoundedMachine) {
    const KDAIAStarBoundedPathGoal& theGoal = mBoundedMachine->GetGoal();
    theAcceptNearest = theGoal.mAcceptNearest;
    theFailedWithAcceptNearest = theGoal.mFailedWithAcceptNearest;
  } else {
    const KDAIAStarPathfindingGoal& theGoal = static_cast<KDAIPathfindingMachine*>(ioNode.mTileMachine)->GetGoal();
    theAcceptNearest = theGoal.mAcceptNearest;
    theFailedWithAcceptNearest = theGoal.mFailedWithAcceptNearest;
  }
  // A search that was stopped by its cap while it would take the nearest
  // tile ends somewhere short: it is delivered as it is.
  if (!theAcceptNearest || theFailedWithAcceptNearest) {
    DeliverRefinedPath(ioNode);
  } else {
    DeliverPlainPath(ioNode);
  }
}

// Hands the points over without refining them or joining them to the unit's present waypoints. An
// empty path leaves the unit's path unset, yet the unit is still marked as served and its pending
// path cleared. The request's callback and the goal's OnPathReady belong to the refined delivery
// only.
void KDPathManager::DeliverPlainPath(KDPathManagerNode& ioNode) {
  KDPathPoints thePoints = ReadPathPoints(*ioNode.mTileMachine);
  KDComplexUnit* theUnit = ioNode.mUnit;
  if (theUnit != nullptr && !thePoints.empty()) {
    // Points run end first, so front() is the destination, the one point that has to agree with
    // the goal.
    theUnit->MatchPathEndToGoal(thePoints.front());
    theUnit->SetPath(thePoints, false);
  }
  if (ioNode.mRequest != nullptr) {
    ioNode.mRequest->mPathPoints = thePoints;
    ioNode.mRequest->mPending = true;
  }
  if (theUnit != nullptr) {
    theUnit->mPathDelivered = 1;
    theUnit->ClearPendingPath();
    theUnit->MatchNextWaypointToGoal();
  }
}

void KDPathManager::DeliverRefinedPath(KDPathManagerNode& ioNode) {
  // The points are copied out before anything else because the refinement below may reuse the very
  // machine that holds them.
  KDPathPoints thePoints = ReadPathPoints(*ioNode.mTileMachine);
  KDComplexUnit* theUnit = ioNode.mUnit;
  // Without a unit there is no position to refine from and nothing to join, so the request gets
  // the points as searched.
  if (theUnit == nullptr) {
    if (ioNode.mRequest != nullptr) {
      ioNode.mRequest->mPathPoints = thePoints;
      ioNode.mRequest->mPending = true;
    }
    return;
  }
  theUnit->mPathDelivered = 1;
  theUnit->ClearPendingPath();
  const U2DPoint theUnitTile = TileOf(*theUnit);
  const size_t theWaypoints = theUnit->mWaypoints.size();
  // Looks at the point as many places from the path's start as the unit has waypoints: with 20
  // points and 5 waypoints, index 15. A squared distance of at most 2 means the unit's own tile or
  // one of its eight neighbours (1 + 1 = 2). If the cut succeeds the waypoints are gone, and the
  // test below then skips the refinement.
  if (theWaypoints > 0 && theWaypoints < thePoints.size()) {
    const U2DPoint theJoin = TileOf(thePoints[thePoints.size() - theWaypoints]);
    const int32_t theDx = theJoin.mX - theUnitTile.mX;
    const int32_t theDy = theJoin.mY - theUnitTile.mY;
    if (theDx * theDx + theDy * theDy <= 2) TrimPathAtUnit(*theUnit, thePoints);
  }

  // Reads the front waypoint, so it may be called only while the unit has waypoints; the order of
  // the conditions below sees to that.
  const auto IsNextWaypointBeside = [&]() {
    const U2DPoint theNext = TileOf(theUnit->mWaypoints.front().mPoint);
    return std::abs(theNext.mX - theUnitTile.mX) <= 1 && std::abs(theNext.mY - theUnitTile.mY) <= 1;
  };
  // An empty path always skips, whatever the waypoints. The other branch can therefore count on at
  // least one point and at least one waypoint, which keeps its index count − n within the path.
  const bool theSkipRefinement =
      theUnit->mWaypoints.empty() || (thePoints.size() <= kShortPathPoints && (thePoints.empty() || IsNextWaypointBeside()));
  KDPathPoints theDelivered;
  if (theSkipRefinement) {
    // The old waypoints go in before the end is matched and the path set, so that the unit
    // receives one continuous path.
    PrependUnitWaypoints(theUnit, thePoints);
    if (!thePoints.empty()) theUnit->MatchPathEndToGoal(thePoints.front());
    theUnit->SetPath(thePoints, true);
    theDelivered = std::move(thePoints);
  } else {
    // The unit may have moved on while the search was queued: the path's
    // beginning is searched again from where it stands.
    KDMap* theMap = ioNode.mTileMachine == mBoundedMachine
                        ? mBoundedMachine->GetMap()
                        : static_cast<KDAIPathfindingMachine*>(ioNode.mTileMachine)->GetMap();
    KDAIPathGoalModifierBase* theModifier = ioNode.mRequest != nullptr ? ioNode.mRequest->GetBoundedModifier() : nullptr;
    // This may be the machine the node's search ran on, since there is only one bounded machine.
    // From here on the finished search can no longer be read from the node; only the copied points
    // remain.
    KDAIBoundedPathMachine* theBounded = TakeBoundedMachine(theMap, ioNode.mTileMachine->GetType(), theModifier);
    const auto theCount = static_cast<int32_t>(thePoints.size());
    const int32_t theN = std::min(theCount, kRefinementPoints);
    const U2DPoint theRefinementTarget = TileOf(thePoints[static_cast<size_t>(theCount - theN)]);
    SetBounds(*theBounded, KDPathRectangleAround(theUnitTile, kRefinementReach, theMap));
    // The request falls back on these unrefined points when a join below is refused.
    theDelivered = thePoints;
    KDPathPoints theJoined;
    if (RunRefinement(*theBounded, theUnit, theUnitTile, theRefinementTarget, kRefinementTileCap)) {
      if (JoinRefinedPath(thePoints, ReadPathPoints(*theBounded), theJoined, theN)) {
        theUnit->ClearWaypoints();
        theUnit->SetPath(theJoined, true);
        theDelivered = std::move(theJoined);
      }
    } else if (!thePoints.empty()) {
      const KDPathPoints theReached = ReadPathPoints(*theBounded);  // ends at the nearest tile reached
      int32_t theFound = -1;
      if (!theReached.empty()) {
        const U2DPoint theEnd = TileOf(theReached.front());
        for (int32_t i = theN - 1; i >= 0 && theFound < 0; --i) {
          if (TileOf(thePoints[static_cast<size_t>(i)]) == theEnd) theFound = i;
        }
      }
      if (theFound >= 0) {
        // The count is chosen so that the join splits exactly at the found index: with 8 points
        // and a match at 3 it passes 5, and 8 − 5 gives 3 again. Points 0 to 2 are kept and the
        // refined part follows.
        if (JoinRefinedPath(thePoints, theReached, theJoined, theCount - theFound)) {
          theUnit->ClearWaypoints();
          theUnit->SetPath(theJoined, true);
          theDelivered = std::move(theJoined);
        }
      } else {
        // The refinement's end does not meet the path, so the unit keeps its present waypoints as
        // the first stretch and the found path follows them.
        PrependUnitWaypoints(theUnit, thePoints);
        theUnit->SetPath(thePoints, true);
        theDelivered = std::move(thePoints);
      }
    }
    theBounded->Reset();
  }

  // The points are stored before the callback runs, so the callback can read the finished path
  // from the request.
  if (KDPathRequest* theRequest = ioNode.mRequest; theRequest != nullptr) {
    theRequest->mPathPoints = theDelivered;
    theRequest->mPending = true;
    if (KDPathRequestInformationBase* theCallback = theRequest->GetCallback(); theCallback != nullptr) {
      theCallback->OnPathCompleted(theRequest);
    }
  }
  theUnit->MatchNextWaypointToGoal();
  // The goal is told last, when the unit's waypoints and the request are already in place.
  if (KDUnitGoal* theGoal = theUnit->mCurrentGoal; theGoal != nullptr) theGoal->OnPathReady(theUnit);
}

// Accepting the nearest tile makes the machine yield a usable path even when the target is not
// reached; the result says only whether the target itself was found. The caller must set the
// search bounds beforehand and read the path before the machine is reset.
bool KDPathManager::RunRefinement(KDAIBoundedPathMachine& ioMachine, KDComplexUnit* inUnit, const U2DPoint& inStart,
                                  const U2DPoint& inTarget, int32_t inTileCap) {
  ioMachine.SetTileCap(inTileCap);
  KDAIAStarBoundedPathGoal& theGoal = ioMachine.GetGoal();
  theGoal.SetUnit(KDMakePathUnitQuery(inUnit));
  theGoal.mAcceptNearest = true;
  ioMachine.SetStartPoint(inStart);
  ioMachine.SetDestinationPoint(inTarget);
  ioMachine.Run();
  return !theGoal.mNotFound;
}

// Both lists run end first, so the kept destination part comes first and the refined beginning
// goes behind it. With 40 points and a count of 10 the split is 30: point 30 must lie on the
// refined path's end tile, points 0 to 29 are kept, and the shared tile enters once, from the
// refined path. On false, including a count of 0 or one above the path's size, the output is
// untouched.
bool KDPathManager::JoinRefinedPath(const KDPathPoints& inPoints, const KDPathPoints& inRefined, KDPathPoints& outJoined,
                                    int32_t inCount) {
  const auto theSplit = static_cast<int32_t>(inPoints.size()) - inCount;
  if (inRefined.empty() || theSplit < 0 || theSplit >= static_cast<int32_t>(inPoints.size())) return false;
  if (TileOf(inPoints[static_cast<size_t>(theSplit)]) != TileOf(inRefined.front())) return false;
  outJoined.assign(inPoints.begin(), inPoints.begin() + theSplit);
  outJoined.insert(outJoined.end(), inRefined.begin(), inRefined.end());
  return true;
}

// Walks from the path's start toward its end, looking for the tile the unit stands on. The lowest
// indices are left out: with 20 points and 5 waypoints only 19 down to 6 are tried. At least one
// point therefore survives a cut. Without a match, neither the path nor the waypoints change.
bool KDPathManager::TrimPathAtUnit(KDComplexUnit& ioUnit, KDPathPoints& ioPoints) {
  const auto theCount = static_cast<int32_t>(ioPoints.size());
  const int32_t theFirst = std::min(static_cast<int32_t>(ioUnit.mWaypoints.size()), theCount) + 1;
  const U2DPoint theUnitTile = TileOf(ioUnit.GetPosition());
  for (int32_t i = theCount - 1; i >= theFirst; --i) {
    if (TileOf(ioPoints[static_cast<size_t>(i)]) != theUnitTile) continue;
    // The part behind the unit goes, and with it the old waypoints.
    ioPoints.erase(ioPoints.begin() + i, ioPoints.end());
    ioUnit.ClearWaypoints();
    return true;
  }
  return false;
}

// Waypoints are kept next one first and path points end first, so the waypoints are appended in
// reverse. For waypoints A, B, C and a path running from P back to C, the result is P … C, B, A.
// After a successful trim there is nothing left to join. The caller must set the path afterwards,
// as the waypoints are cleared here.
void KDPathManager::PrependUnitWaypoints(KDComplexUnit* inUnit, KDPathPoints& ioPoints) {
  if (inUnit == nullptr || TrimPathAtUnit(*inUnit, ioPoints)) return;
  const std::deque<KDWaypoint>& theWaypoints = inUnit->mWaypoints;
  // The path usually starts on the tile of the last waypoint; it is added only when the tiles
  // differ, so that the tile does not appear twice.
  if (!ioPoints.empty() && !theWaypoints.empty() && TileOf(ioPoints.back()) != TileOf(theWaypoints.back().mPoint)) {
    ioPoints.push_back(theWaypoints.back().mPoint);
  }
  for (size_t i = theWaypoints.size() > 0 ? theWaypoints.size() - 1 : 0; i-- > 0;) ioPoints.push_back(theWaypoints[i].mPoint);
  // The loop reads the unit's own waypoints by reference, so they may be cleared only after it.
  if (!ioPoints.empty()) inUnit->ClearWaypoints();
}

void KDPathManager::CompleteAutoPath(KDPathManagerNode& ioNode) {
  DeliverAutoPath(ioNode.mUnit, ioNode.mAutoPathRequest, *ioNode.mGraphMachine);
  KDComplexUnit* theUnit = ioNode.mUnit;
  if (theUnit == nullptr || !theUnit->IsPlacedOnMap()) return;
  // Read after the delivery, which may have put a route goal in front and made it current.
  const KDUGLocation* theMove = MoveGoalOf(theUnit->mCurrentGoal);
  if (theMove == nullptr || theMove->mAutoWaypoint == 0) return;
  // The unit's first tile path leads to the first intermediate goal.
  theUnit->ClearWaypoints();
  const U2DPoint theTarget = TileOf(theMove->mTargetPoint);
  // No route is tried first here, since the target is already a leg of the route just delivered.
  // The cap of -1 has it computed.
  RequestPath(theUnit, TileOf(*theUnit), theTarget, false, nullptr, nullptr, nullptr, nullptr, -1, false, false, false, 1.0f);
}

// A unit takes precedence over a request: the request's route points are filled only when there is
// no unit.
bool KDPathManager::DeliverAutoPath(KDComplexUnit* inUnit, KDAutoPathRequest* inRequest, KDAIRouteMachine& ioMachine) {
  std::vector<int32_t> theIds;  // the target's sub-sector first, the start's last
  ioMachine.GetPathNodeIds(theIds);
  // Null when the continent manager knows no sub-sector with that id; such a node is then left out
  // of the route.
  const auto KeyTileOf = [](int32_t inId) -> const U2DPoint* {
    const KDAIPathSubSector* theSubSector = gContinentManager.GetPathSubSectorById(static_cast<uint16_t>(inId));
    return theSubSector != nullptr ? &theSubSector->GetKeyTile() : nullptr;
  };

  if (inUnit != nullptr) {
    KDUnitGoal* theCurrent = inUnit->mCurrentGoal;
    if (theCurrent != nullptr) theCurrent->mPathRequested = 1;
    const KDUGLocation* theMove = MoveGoalOf(theCurrent);
    const bool theForced = theMove == nullptr || theMove->mForcedMove != 0;
    KDGoalQueueContainer* theQueue = inUnit->GetGoalList(0);
    // An attack the unit took up by itself keeps its place: the route's
    // goals go behind it.
    const bool theBehindAttack =
        theMove == nullptr && theCurrent != nullptr && theCurrent->mGoalType == kkdugtAttackUnit && theCurrent->mPlayerInitiated == 0;
    bool theInsert = false;
    bool thePushFront = false;
    // Behind an attack, goals are inserted only when the queue holds something after it. Otherwise
    // they go to the front, unless a route goal already stands there, so a second route is not
    // stacked on the first.
    if (theBehindAttack) {
      theInsert = theQueue != nullptr && theQueue->GetCount() >= 2;
    } else {
      thePushFront = theQueue != nullptr && !theQueue->IsEmpty() && !IsAutoWaypointMove(theQueue->GetFront());
    }
    bool thePushed = false;
    if (theIds.size() >= 2 && inUnit->IsPlacedOnMap() && (theInsert || thePushFront)) {
      const uint8_t thePlayerInitiated = theCurrent != nullptr ? theCurrent->mPlayerInitiated : 0;
      // Each goal goes before the previous one: the unit first walks to
      // the sub-sector nearest its start. The start's sub-sector and the
      // next one get no goal.
      for (size_t i = 0; i + 2 < theIds.size(); ++i) {
        const U2DPoint* theKey = KeyTileOf(theIds[i]);
        if (theKey == nullptr) continue;
        const GE3DPoint thePoint(static_cast<float>(theKey->mX), static_cast<float>(theKey->mY), 0.0f);
        auto theGoal = std::make_unique<KDUGLocation>(thePoint, thePlayerInitiated, theForced ? 1 : 0, 0, 0.0f, 1, 0, 0, 0, 0);
        if (thePushFront) {
          inUnit->PushGoalFront(std::move(theGoal), true, 0);
          thePushed = true;
        } else {
          theQueue->Insert(1, std::move(theGoal));
        }
      }
    }
    inUnit->UpdateCurrentGoal();
    inUnit->UpdatePrimaryGoal();
    // Only goals pushed to the front change what the unit does now, so an attack with goals
    // inserted behind it keeps its action.
    if (thePushed) {
      inUnit->SetAction(kPrepareToMoveAction);
      if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
    }
  } else if (inRequest != nullptr) {
    inRequest->mRoutePoints.clear();
    if (!theIds.empty()) {
      // The ids run from target to start; reading them backwards gives the request its points in
      // walking order.
      for (size_t i = theIds.size(); i-- > 0;) {
        if (const U2DPoint* theKey = KeyTileOf(theIds[i]); theKey != nullptr) inRequest->mRoutePoints.push_back(*theKey);
      }
    }
    // Each point's distance from the route's first point, summed.
    int32_t theSum = 0;
    // This is not the route's length: for (0, 0), (3, 4), (6, 8) it adds 0 + 7 + 14 = 21, while
    // the steps between neighbours add up to 14.
    for (const U2DPoint& thePoint : inRequest->mRoutePoints) {
      const U2DPoint& theFirst = inRequest->mRoutePoints.front();
      theSum += std::abs(thePoint.mX - theFirst.mX) + std::abs(thePoint.mY - theFirst.mY);
    }
    inRequest->mRouteDistanceSum = theSum;
    inRequest->mDone = true;
  }
  // Compares where the search ended with where it was meant to go, as a route that stopped short
  // is delivered too. Without a target sub-sector the answer is false.
  const KDAIPathSubSector* theTarget = ioMachine.GetGoal().mTargetSubSector;
  return theTarget != nullptr && ioMachine.GetDestinationId() == static_cast<int32_t>(theTarget->GetId());
}

template <class Match>
void KDPathManager::FinishRoute(Match inMatch) {
  const auto theFound = std::find_if(mAutoPathQueue.begin(), mAutoPathQueue.end(), inMatch);
  if (theFound == mAutoPathQueue.end()) return;
  KDPathManagerNode* theNode = *theFound;
  // The node leaves the queue before its completion, which may request a new path for the unit, so
  // nothing called from there can find a node about to be released.
  mAutoPathQueue.erase(theFound);
  KDAIRouteMachine* theMachine = theNode->mGraphMachine;
  theMachine->SetSearchLimit(-1);
  theMachine->Run();
  CompleteAutoPath(*theNode);
  RecycleGraphMachine(theMachine);
  ReleaseQueueNode(theNode);
}

void KDPathManager::FinishUnitPathsNow(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The route comes first because completing it may queue a tile search toward its first leg,
  // which the lookup below then finds and finishes in the same call.
  if (!mAutoPathQueue.empty()) FinishAutoPathOfUnit(inUnit);
  const auto theFound = std::find_if(mPathQueue.begin(), mPathQueue.end(),
                                     [inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
  if (theFound == mPathQueue.end()) return;
  KDPathManagerNode* theNode = *theFound;
  mPathQueue.erase(theFound);
  // Every removal from the path queue has to be noted, or the unit's count would no longer match
  // its queued nodes.
  NotePathLeftQueue(theNode);
  auto* theMachine = static_cast<KDAIPathfindingMachine*>(theNode->mTileMachine);
  theMachine->SetSearchLimit(-1);
  theMachine->Run();
  DeliverPath(*theNode);
  RemoveUnitAutoPaths(inUnit);
  RecycleTileMachine(theMachine);
  ReleaseQueueNode(theNode);
}

void KDPathManager::FinishAutoPathOfUnit(KDComplexUnit* inUnit) {
  // Without the null check, no unit would match the first queued route that was requested without
  // one.
  if (inUnit != nullptr) FinishRoute([inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
}

void KDPathManager::FinishAutoPathRequest(KDAutoPathRequest* inRequest) {
  // A null request would likewise match a route queued for a unit without a request object.
  if (inRequest != nullptr) {
    FinishRoute([inRequest](const KDPathManagerNode* inNode) { return inNode->mAutoPathRequest == inRequest; });
  }
}

void KDPathManager::RepathLoadedUnits() {
  std::vector<KDRepathEntry> theEntries;
  // Swapping empties the member first, so entries added while the requests run go to a fresh list
  // and do not disturb these loops.
  theEntries.swap(mUnitsToRepath);
  // Searches whose progress was saved go on in their saved queue order.
  std::vector<const KDRepathEntry*> theResumed;
  for (const KDRepathEntry& theEntry : theEntries) {
    if (theEntry.mResume) theResumed.push_back(&theEntry);
  }
  // The sort is stable, so entries with equal queue indices keep their order in the list. The
  // pointers stay valid because the entries are not changed until the function ends.
  std::stable_sort(theResumed.begin(), theResumed.end(), [](const KDRepathEntry* a, const KDRepathEntry* b) {
    return a->mSearch.mQueueIndex < b->mSearch.mQueueIndex;
  });
  for (const KDRepathEntry* theEntry : theResumed) {
    // An id that finds no unit, or one of another class, is passed over.
    if (auto* theUnit = dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(theEntry->mUnitId)); theUnit != nullptr) {
      ResumeSearch(*theUnit, *theEntry);
    }
  }
  // Units without saved progress come after all the resumed ones, so their new searches do not get
  // ahead of those in the queue.
  for (size_t i = theEntries.size(); i-- > 0;) {
    if (theEntries[i].mResume) continue;
    auto* theUnit = dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(theEntries[i].mUnitId));
    if (theUnit == nullptr) continue;
    theUnit->ClearWaypoints();
    const KDUnitGoal* theGoal = theUnit->mCurrentGoal;
    // A unit already walking toward a route goal needs only the tile path to it; one with another
    // goal may have its route searched again. Without a goal no route is tried.
    const bool theTryRoute = theGoal != nullptr && !IsAutoWaypointMove(theGoal);
    RequestPath(theUnit, TileOf(*theUnit), U2DPoint{theEntries[i].mTargetX, theEntries[i].mTargetY}, false, nullptr,
                nullptr, nullptr, nullptr, -1, theTryRoute, false, false, 1.0f);
  }
}
