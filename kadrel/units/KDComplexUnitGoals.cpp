// The complex unit's goal queues, its current and primary goal caches, the
// pending targets, the followers and the switching of its AI action.
#include <algorithm>
#include <cmath>

#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIPathSector.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"

namespace {
// Keeps a unit's orders as queues of goals and turns them into actions. The unit acts on queue 0:
// its front is cached as the current goal, and its first goal that is no automatic waypoint move
// as the primary one. The queues own the goals, so a change to queue 0 has to refresh both caches
// before they are used again. Changes to the queues also decide whether a unit ticked only while
// busy stays in the tick. SetAction chooses the action and DispatchCurrentAction hands it to the
// class. Pending targets, followers and work targets are held by counted references.
constexpr int32_t kkdKindAirplane = 3;
constexpr int32_t kkdClassNoAmmunitionKeep = 1393;

// A range test: it holds only while the action numbers from dying to kill all belong to death.
bool IsDeathState(int32_t inActionID) { return inActionID >= kkdaidDying && inActionID <= kkdaidKill; }

/// Group path points whose path sector lies this near the unit's own (in
/// sectors, either axis) are behind or around it: at most kNearPointsSkipped
/// of them are skipped before the first kept point.
constexpr int32_t kNearSectors = 2;
constexpr int32_t kNearPointsSkipped = 3;

bool TicksOnlyWhileBusy(const KDComplexUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mContainerValues.mUpdatedOnlyWhileBusy != 0;
}

/// A unit of a class ticked only while busy leaves the tick's set once it is
/// alive without a current goal (and built, when it ticks to be built); a
/// pending addition stands. A unit still busy with its first queue keeps
/// the tick when another queue is cleared.
void LeaveTickWhenIdle(KDComplexUnit& ioUnit) {
  // A unit without hit points is left in the set, so that its death action can go on ticking.
  if (!TicksOnlyWhileBusy(ioUnit) || ioUnit.mHitPoints < 1 || ioUnit.mCurrentGoal != nullptr) return;
  if (ioUnit.mClassUpgrade != nullptr && ioUnit.mClassUpgrade->mTicksWhileIncomplete != 0 && ioUnit.mIsComplete == 0) return;
  gWorld.QueueUnitRemove(&ioUnit, true);
}

// Halves round up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would cut
// towards zero and put -0.6 on tile 0 instead of -1.
int32_t RoundToTile(float inValue) { return static_cast<int32_t>(std::floor(inValue + 0.5f)); }

// With a limit of 2 only the unit's own sector and its direct neighbours are near: from column 5,
// column 6 is near and column 7 is not. A point without a sector counts as far and is kept.
bool IsNearSector(const KDAIPathSector* inOwn, const GE3DPoint& inPoint) {
  const KDAIPathSector* theSector = gContinentManager.GetPathSectorAtPoint(U2DPoint{RoundToTile(inPoint.x), RoundToTile(inPoint.y)});
  if (inOwn == nullptr || theSector == nullptr) return false;
  return std::abs(theSector->GetGridX() - inOwn->GetGridX()) < kNearSectors &&
         std::abs(theSector->GetGridY() - inOwn->GetGridY()) < kNearSectors;
}
}  // namespace

// Turns the points of a group's path into intermediate moves of this unit. They go in front of a
// move or a player's attack, or behind an attack the unit began by itself. If nothing was pushed
// in front, the unit may still start on its own path to the target.
void KDComplexUnit::ApplyGroupPath(const std::vector<GE3DPoint>& inPoints) {
  if (mHitPoints <= 0 || mIsDisabled != 0 || !IsPlacedOnMap() || mGoalQueues.empty()) return;
  KDUnitGoal* theCurrent = UpdateCurrentGoal();
  KDGoalQueueContainer& theQueue = mGoalQueues.front();
  auto* theMove = theCurrent != nullptr && theCurrent->mGoalType == kkdugtLocation ? static_cast<KDUGLocation*>(theCurrent) : nullptr;
  const bool theAttack = theCurrent != nullptr && theCurrent->mGoalType == kkdugtAttackUnit;
  bool theInsertBehind = false;
  bool theUsed = false;
  if (theAttack && theCurrent->mPlayerInitiated == 0) {
    theInsertBehind = true;
    // Something must follow the attack for the moves to lead to, so a lone attack gets none.
    theUsed = theQueue.GetCount() >= 2;
  } else if (theMove != nullptr || theAttack || GetActionID() == kkdaidIdle) {
    if (theMove != nullptr) theMove->mGroupPathState = 3;
    // If the front is already an automatic waypoint move, the unit has intermediate moves and gets
    // no second set on top.
    theUsed = !theQueue.IsEmpty() && !theQueue.GetFront()->IsAutoWaypointMove();
  }
  bool thePushed = false;
  if (theUsed && inPoints.size() >= 2) {
    const KDAIPathSector* theOwn = gContinentManager.GetPathSectorAtPoint(U2DPoint{mTileX, mTileY});
    std::vector<GE3DPoint> theKept;
    int32_t theSkipped = 0;
    for (const GE3DPoint& thePoint : inPoints) {
      // Skipping ends with the first kept point, so a path that comes back near the unit later
      // stays whole. Near, near, far, near keeps the last two; five near points in a row lose the
      // first three.
      if (theKept.empty() && theSkipped < kNearPointsSkipped && IsNearSector(theOwn, thePoint)) {
        ++theSkipped;
        continue;
      }
      theKept.push_back(thePoint);
    }
    const uint8_t theValue = theAttack ? theCurrent->mPlayerInitiated : uint8_t{0};
    const uint8_t theForced = theMove != nullptr ? theMove->mForcedMove : uint8_t{0};
    // Runs backwards because each goal goes in ahead of the one before it: C, then B, then A
    // leaves A, B, C in the queue.
    for (size_t i = theKept.size(); i-- > 0;) {
      auto theGoal = std::make_unique<KDUGLocation>(theKept[i], theValue, theForced, uint8_t{0}, 0.0f, uint8_t{1}, uint8_t{0},
                                                    uint8_t{0}, uint8_t{0}, uint8_t{0});
      if (theInsertBehind) {
        // The attack stays in front and thePushed stays false, so the check below finds no
        // location move and returns without changing the action.
        theQueue.Insert(1, std::move(theGoal));
      } else {
        // Keeps the current goal and notes the running action in it; the goal waits behind the
        // moves.
        PushGoalFront(std::move(theGoal), true, 0);
        thePushed = true;
      }
    }
  }
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  if (!thePushed) {
    // No intermediate moves: the unit walks on by its own path unless it is
    // already at its target or its path already ends there.
    if (mCurrentGoal == nullptr || mCurrentGoal->mGoalType != kkdugtLocation) return;
    auto* theTargetMove = static_cast<KDUGLocation*>(mCurrentGoal);
    const U2DPoint theTarget{RoundToTile(theTargetMove->mTargetPoint.x), RoundToTile(theTargetMove->mTargetPoint.y)};
    if (theTarget.mX == mTileX && theTarget.mY == mTileY) return;
    // A path is compared by the tile of its last waypoint, so a target elsewhere on the same tile
    // doesn't cause a new path.
    if (!mWaypoints.empty()) {
      const GE3DPoint& theLast = mWaypoints.back().mPoint;
      if (RoundToTile(theLast.x) == theTarget.mX && RoundToTile(theLast.y) == theTarget.mY) return;
    }
    theTargetMove->mGroupPathState = 4;
  }
  SetAction(kkdaidPrepareToMove);
  DispatchCurrentAction();
}

KDUnitGoal* KDComplexUnit::GetFrontGoal(uint32_t inQueue) const {
  return inQueue < mGoalQueues.size() ? mGoalQueues[inQueue].GetFront() : nullptr;
}

KDGoalQueueContainer* KDComplexUnit::GetGoalList(uint32_t inQueue) {
  return inQueue < mGoalQueues.size() ? &mGoalQueues[inQueue] : nullptr;
}

// Must follow each change at the front of queue 0, because the cache is a plain pointer to a goal
// the queue may have destroyed.
KDUnitGoal* KDComplexUnit::UpdateCurrentGoal() {
  mCurrentGoal = GetFrontGoal(0);
  mCurrentGoalKind = mCurrentGoal != nullptr ? mCurrentGoal->mGoalType : 0;
  return mCurrentGoal;
}

KDUnitGoal* KDComplexUnit::UpdatePrimaryGoal() {
  mPrimaryGoal = nullptr;
  if (!mGoalQueues.empty()) {
    const KDGoalQueueContainer& theQueue = mGoalQueues[0];
    // With two automatic waypoint moves before a gather goal, the first move is current and the
    // gather goal is primary. The primary goal is null if only such moves are queued.
    for (size_t i = 0; i < theQueue.GetCount() && mPrimaryGoal == nullptr; ++i) {
      if (!theQueue.GetAt(i)->IsAutoWaypointMove()) mPrimaryGoal = theQueue.GetAt(i);
    }
  }
  mPrimaryGoalKind = mPrimaryGoal != nullptr ? mPrimaryGoal->mGoalType : 0;
  return mPrimaryGoal;
}

void KDComplexUnit::AddGoal(std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue) {
  if (inQueue >= mGoalQueues.size()) return;
  mGoalQueues[inQueue].Append(std::move(inGoal));
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  // An order appended to an idle unit needs the tick as one pushed in front.
  if (TicksOnlyWhileBusy(*this) && mHitPoints > 0) gWorld.QueueUnitAdd(this, false);
}

// With inKeepCurrent the old front is suspended behind the new goal. Without it, the leading
// automatic waypoint moves and the one goal after them are dropped, and the rest stays: auto,
// auto, move, gather becomes the new goal and gather.
void KDComplexUnit::PushGoalFront(std::unique_ptr<KDUnitGoal> inGoal, bool inKeepCurrent, uint32_t inQueue) {
  if (inQueue < mGoalQueues.size() && inGoal != nullptr) {
    KDGoalQueueContainer& theQueue = mGoalQueues[inQueue];
    if (!theQueue.IsEmpty()) {
      if (inKeepCurrent) {
        // The action running now is noted before the new goal brings its own.
        theQueue.GetFront()->mSuspendedAction = static_cast<uint32_t>(mActionID);
        theQueue.GetFront()->SetAuxValue(0);
      } else {
        if (inQueue == 0) {
          // The primary goal may be among those destroyed below, so its cache is emptied first.
          mPrimaryGoal = nullptr;
          mPrimaryGoalKind = 0;
        }
        // Replaced goals are neither finished nor told that they are dropped.
        while (!theQueue.IsEmpty() && theQueue.GetFront()->IsAutoWaypointMove()) theQueue.TakeFront();
        if (!theQueue.IsEmpty()) {
          // Has to come before TakeFront, which gives up the goal that names the target.
          if (mIsGatherer != 0 && mHitPoints > 0) RememberWorkTarget(theQueue.GetFront());
          theQueue.TakeFront();
        }
      }
    }
    // The queue owns the goal from here on and inGoal is empty, so only the returned pointer may
    // be used.
    KDUnitGoal* theGoal = theQueue.Insert(0, std::move(inGoal));
    if (mIsGatherer != 0 && theGoal->mGoalType == kkdugtGather) mAvailableForTasking = 0;
    mAlternateAttack = 0;
    if (mUnitClass != nullptr && mUnitClass->mClassID == kkdClassNoAmmunitionKeep && theGoal->mGoalType != kkdugtCastCalamity) {
      mAmmunition = 0;
    }
    if (inQueue == 0) {
      // An automatic waypoint move becomes current but not primary; with the old goal kept, the
      // primary cache goes on naming the order behind it.
      if (!theGoal->IsAutoWaypointMove()) {
        mPrimaryGoal = theGoal;
        mPrimaryGoalKind = theGoal->mGoalType;
      }
      mCurrentGoal = theGoal;
      mCurrentGoalKind = theGoal->mGoalType;
    }
  }
  // A unit of a class ticked only while busy needs the tick once it has orders.
  if (TicksOnlyWhileBusy(*this) && mHitPoints > 0) gWorld.QueueUnitAdd(this, false);
}

// Ends the front goal and starts the next one that can start. Goals that can't start are ended and
// taken out in the same way: with A, B, C and a B that can't start, A and B end and C starts.
void KDComplexUnit::AdvanceGoal(uint32_t inQueue) {
  // The work place is given up first, even if the queue turns out to be empty, so a waiting
  // gatherer can take it.
  SetWorkPosition(nullptr);
  if (inQueue < mGoalQueues.size()) {
    KDGoalQueueContainer& theQueue = mGoalQueues[inQueue];
    while (!theQueue.IsEmpty()) {
      KDUnitGoal* theFront = theQueue.GetFront();
      // Copied before EndOnUnit, so that ending the goal can't alter the copy. It goes to the back
      // once the front is out: P1, P2, P3 becomes P2, P3, P1.
      std::unique_ptr<KDUnitGoal> theCycle = theFront->IsPatrolMove() ? theFront->Clone() : nullptr;
      if (mIsGatherer != 0 && mHitPoints > 0) RememberWorkTarget(theFront);
      theFront->EndOnUnit(this);
      // The unit pops its goals without the queue's dropped notice, which
      // only clearing a queue gives.
      theQueue.TakeFront();
      // A patrol cycles through its points.
      if (theCycle != nullptr) theQueue.Append(std::move(theCycle));
      // Both caches are renewed before the next goal starts, since starting works on this unit and
      // the old pointers name a goal already taken out.
      if (inQueue == 0) {
        mPrimaryGoal = nullptr;
        mPrimaryGoalKind = 0;
        UpdateCurrentGoal();
        UpdatePrimaryGoal();
      }
      if (theQueue.IsEmpty()) break;
      KDUnitGoal* theNext = theQueue.GetFront();
      if (theNext->CanStartOnUnit(this)) {
        theNext->StartOnUnit(this);
        break;
      }
    }
  }
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  LeaveTickWhenIdle(*this);
}

void KDComplexUnit::ClearGoals(uint32_t inQueue) {
  if (inQueue >= mGoalQueues.size()) return;
  KDGoalQueueContainer& theQueue = mGoalQueues[inQueue];
  // Only goals of queue 0 are told that they end; those of other queues get just the dropped
  // notice from Clear.
  if (inQueue == 0) {
    for (size_t i = 0; i < theQueue.GetCount(); ++i) theQueue.GetAt(i)->EndOnUnit(this);
  }
  theQueue.Clear();
  SetWorkPosition(nullptr);
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  LeaveTickWhenIdle(*this);
}

void KDComplexUnit::DropUnstartableGoals(uint32_t inQueue) {
  if (inQueue >= mGoalQueues.size()) return;
  KDGoalQueueContainer& theQueue = mGoalQueues[inQueue];
  bool thePopped = false;
  // These goals are neither ended nor is the one that remains started; that is left to the caller.
  while (!theQueue.IsEmpty() && !theQueue.GetFront()->CanStartOnUnit(this)) {
    theQueue.TakeFront();
    thePopped = true;
  }
  UpdateCurrentGoal();
  if (thePopped) UpdatePrimaryGoal();
}

// Starts the first real goal only if at least one automatic waypoint move was dropped before it.
// If that goal can't start it stays at the front, so a caller can still advance past it.
KDUnitGoal* KDComplexUnit::DropAutoWaypointMoves() {
  UpdateCurrentGoal();
  while (mCurrentGoal != nullptr && mCurrentGoal->IsAutoWaypointMove()) {
    mGoalQueues[0].TakeFront();
    // TakeFront has just given up the goal the cache named, so the cache is renewed before it is
    // read again.
    if (UpdateCurrentGoal() == nullptr) break;
    if (mCurrentGoal->IsAutoWaypointMove()) continue;
    if (mCurrentGoal->CanStartOnUnit(this)) mCurrentGoal->StartOnUnit(this);
    break;
  }
  UpdateCurrentGoal();
  return UpdatePrimaryGoal();
}

bool KDComplexUnit::IsOnPatrol() const { return mCurrentGoal != nullptr && mCurrentGoal->IsPatrolMove(); }

bool KDComplexUnit::IsGathering() const { return mCurrentGoal != nullptr && mCurrentGoal->mGoalType == kkdugtGather; }

// Starts the route at the point farthest from the unit or, if it already patrols, from the point
// it is heading for.
void KDComplexUnit::SetPatrolRoute(const std::vector<U2DPoint>& inPoints, uint32_t inQueue) {
  if (inQueue >= mGoalQueues.size()) return;
  GE3DPoint theReference = GetPosition();
  if (IsOnPatrol()) mCurrentGoal->GetTargetPoint(theReference);
  const float theX = std::floor(theReference.x + 0.5f);
  const float theY = std::floor(theReference.y + 0.5f);
  size_t theStart = 0;
  // Below any squared distance, so the first point is always taken, and the strict comparison
  // keeps the first of equally far ones. From x = 1 the points 0, 10 and 4 on one row give 1, 81
  // and 9, so the route starts at 10.
  float theFarthest = -1.0f;
  for (size_t i = 0; i < inPoints.size(); ++i) {
    const float theDx = static_cast<float>(inPoints[i].mX) - theX;
    const float theDy = static_cast<float>(inPoints[i].mY) - theY;
    const float theDistance = theDx * theDx + theDy * theDy;
    if (theDistance > theFarthest) {
      theFarthest = theDistance;
      theStart = i;
    }
  }
  LayPatrolRoute(inPoints, theStart, inQueue);
}

void KDComplexUnit::JoinPatrolRoute(const std::vector<U2DPoint>& inPoints, uint32_t inQueue) {
  if (inQueue >= mGoalQueues.size() || inPoints.empty()) return;
  const GE3DPoint thePosition = GetPosition();
  const float theX = std::floor(thePosition.x + 0.5f);
  const float theY = std::floor(thePosition.y + 0.5f);
  // The first of equally near points: every machine starts at the same one.
  size_t theStart = 0;
  float theNearest = 0.0f;
  for (size_t i = 0; i < inPoints.size(); ++i) {
    const float theDx = static_cast<float>(inPoints[i].mX) - theX;
    const float theDy = static_cast<float>(inPoints[i].mY) - theY;
    const float theDistance = theDx * theDx + theDy * theDy;
    // The first point is taken whatever its distance, so theNearest needs no large starting value.
    if (i == 0 || theDistance < theNearest) {
      theNearest = theDistance;
      theStart = i;
    }
  }
  LayPatrolRoute(inPoints, theStart, inQueue);
}

void KDComplexUnit::LayPatrolRoute(const std::vector<U2DPoint>& inPoints, size_t inStart, uint32_t inQueue) {
  // Destroys the old patrol goals, which is why both callers work out their starting point before
  // they come here.
  ClearGoals(inQueue);
  for (size_t n = 0; n < inPoints.size(); ++n) {
    // The index wraps round, so the whole route is laid from any start: four points from index 2
    // give 2, 3, 0, 1.
    const U2DPoint& thePoint = inPoints[(inStart + n) % inPoints.size()];
    // Player-initiated, forced, a patrol point.
    AddGoal(std::make_unique<KDUGLocation>(static_cast<float>(thePoint.mX), static_cast<float>(thePoint.mY), 0.0f, 1, 1,
                                           0, 0.0f, 0, 0, 1, 0, 0),
            inQueue);
  }
  if (inQueue == 0) {
    SetAction(kkdaidPrepareToMove);
    // While a saved game loads the action is set but not run.
    if (!gWorld.mLoadingSavedGame) DispatchCurrentAction();
  }
}

// Each pair holds two references: the list holds the follower, and the follower's link holds this
// unit. A follower that has since turned to another unit keeps its link, and only the list's
// reference goes.
void KDComplexUnit::ReleaseFollowers() {
  std::vector<KDComplexUnit*> theFollowers;
  theFollowers.swap(mFollowers);
  for (KDComplexUnit* theFollower : theFollowers) {
    if (theFollower->mFollowedUnit == this) {
      theFollower->mFollowedUnit = nullptr;
      Dereference();
    }
    theFollower->Dereference();
  }
}

void KDComplexUnit::CancelAllOrders() {
  // The target has to be noted while the goal still exists; ClearGoals below destroys it.
  if (mIsGatherer != 0 && mCurrentGoal != nullptr) RememberWorkTarget(mCurrentGoal);
  ClearPendingTargets();
  ClearGoals(0);
  AdvanceGoal(0);
  SetFollowedUnit(nullptr);
  SetAction(mUnitClass != nullptr && mUnitClass->mKind == kkdKindAirplane ? kkdaidCircle : kkdaidIdle);
  DispatchCurrentAction();
}

void KDComplexUnit::StopAndKeepBuildTarget(KDComplexUnit* inUnit) {
  if (mCurrentGoal != nullptr && mCurrentGoal->mGoalType == kkdugtBuildRepair) {
    // Pending targets are complex units, so a work target of a simpler type is not kept.
    if (auto* theBuilding = dynamic_cast<KDComplexUnit*>(mCurrentGoal->GetWorkTarget())) {
      theBuilding->Reference();
      mPendingTargets.push_front(theBuilding);
    }
  }
  // A patrol has to be cleared as a whole: AdvanceGoal would put a copy of the current point at
  // the back and carry on with the next.
  if (IsOnPatrol()) {
    ClearGoals(0);
  } else {
    DropAutoWaypointMoves();
  }
  AdvanceGoal(0);
  SetAction(kkdaidIdle);
  DispatchCurrentAction();
  if (inUnit == nullptr) return;
  const auto theFound = std::find(mPendingTargets.begin(), mPendingTargets.end(), inUnit);
  // A unit already in the list moves to the front instead of being listed twice. It thus stands
  // ahead of the build target pushed above.
  if (theFound != mPendingTargets.end()) {
    mPendingTargets.erase(theFound);  // its reference carries over
  } else {
    inUnit->Reference();
  }
  mPendingTargets.push_front(inUnit);
}

void KDComplexUnit::ReplaceUnitReferences(const std::vector<std::pair<KDComplexUnit*, KDComplexUnit*>>& inPairs) {
  for (KDGoalQueueContainer& theQueue : mGoalQueues) {
    for (size_t i = 0; i < theQueue.GetCount(); ++i) {
      KDUnitGoal* theGoal = theQueue.GetAt(i);
      for (const auto& [theOld, theNew] : inPairs) {
        theGoal->ReplaceUnitReference(theOld, theNew, this);
        // A replacement may change the queue. Once this place no longer holds the goal, the
        // pointer must not be used for further pairs.
        if (theQueue.GetAt(i) != theGoal) break;
      }
    }
  }
  // The list is popped until it is empty and then filled again, which keeps its order and drops
  // dead targets. Two targets replaced by the same unit end up as one entry, and a null
  // replacement is left out.
  std::vector<KDComplexUnit*> theTargets;
  while (KDComplexUnit* theTarget = PopLivePendingTarget()) theTargets.push_back(theTarget);
  for (KDComplexUnit* theTarget : theTargets) {
    KDComplexUnit* theReplacement = theTarget;
    for (const auto& [theOld, theNew] : inPairs) {
      // Compares with the original target, so pairs don't chain: A to B and B to C turn A into B,
      // not C.
      if (theOld == theTarget) theReplacement = theNew;
    }
    AddPendingTarget(theReplacement);
  }
  for (const auto& [theOld, theNew] : inPairs) ReplacePassenger(theOld, theNew);
}

// Returns the action actually in force, which may differ from the one asked for: the death action
// kept, circling in place of idling, or 0 if the class has no such action.
int32_t KDComplexUnit::SetAction(int32_t inActionID) {
  // A non-building that is dying stays in its death state.
  if (mAction != nullptr && !IsBuildingClass() && IsDeathState(mActionID) && !IsDeathState(inActionID)) return mActionID;
  int32_t theAction = inActionID;
  if (theAction == kkdaidIdle && mUnitClass != nullptr && mUnitClass->mKind == kkdKindAirplane && mContainer == nullptr &&
      mTile != nullptr && !gWorld.mEditorGame && !gWorld.mLoadingSavedGame && GetOwner() != nullptr &&
      GetOwner()->GetNumber() != 0 && mCruiseAltitude != 0.0f) {
    theAction = kkdaidCircle;  // an idle airplane in the air circles
  }
  // Told before the members change, while the unit still shows its old action.
  if (mUnitClass != nullptr) mUnitClass->OnActionChanged(this, mActionID, theAction);
  mAction = KDFindUnitAction(mUnitClass, theAction);
  mActionID = mAction != nullptr ? mAction->mActionID : 0;
  return mActionID;
}

void KDComplexUnit::DispatchCurrentAction() {
  if (mUnitClass != nullptr) mUnitClass->DispatchAction(this);
}

void KDComplexUnit::UpdateAction(uint32_t inNow) { KDUpdateUnitBehavior(*this, inNow); }

void KDComplexUnit::RememberWorkTarget(const KDUnitGoal* inGoal) {
  if (inGoal == nullptr || (inGoal->mGoalType != kkdugtBuildRepair && inGoal->mGoalType != kkdugtGather)) return;
  // Whether the unit may go back to it is the goal's to say: a goal names a
  // work target only while it is one.
  KDUnit* theTarget = inGoal->GetWorkTarget();
  if (theTarget != nullptr && theTarget->mIsValid) SetWorkTarget(theTarget);
}

void KDComplexUnit::SetWorkTarget(KDUnit* inUnit) {
  // Taken before the old reference is given back, so setting the same target again can't release
  // it in between.
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = mWorkTarget;
  mWorkTarget = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

ESResult KDComplexUnit::SaveGoalQueues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(static_cast<uint32_t>(mGoalQueues.size()));
  for (const KDGoalQueueContainer& theQueue : mGoalQueues) {
    // After a failed write the remaining queues are skipped and the first error is returned.
    if (theResult == keseOK) theResult = theQueue.Persist(inMajor, inMinor, outFile);
  }
  return theResult;
}

ESResult KDComplexUnit::LoadGoalQueues(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  uint32_t theCount = 0;
  ESResult theResult = inFile.Read(theCount);
  for (uint32_t i = 0; i < theCount && theResult == keseOK; ++i) {
    if (i < mGoalQueues.size()) {
      theResult = mGoalQueues[i].Restore(inMajor, inMinor, inFile);
    } else {
      // The file may hold more queues than the unit has. The surplus is read into a scratch queue
      // and dropped, because the data after it would otherwise be read from the wrong place.
      KDGoalQueueContainer theScratch(this);
      theResult = theScratch.Restore(inMajor, inMinor, inFile);
      theScratch.Clear();
    }
  }
  // The caches name goals of queue 0, which were just replaced.
  UpdateCurrentGoal();
  UpdatePrimaryGoal();
  return theResult;
}

void KDComplexUnit::AddPendingTarget(KDComplexUnit* inUnit) {
  if (inUnit == nullptr || std::find(mPendingTargets.begin(), mPendingTargets.end(), inUnit) != mPendingTargets.end()) return;
  inUnit->Reference();
  mPendingTargets.push_back(inUnit);
}

void KDComplexUnit::ClearPendingTargets() {
  while (!mPendingTargets.empty()) {
    KDComplexUnit* theUnit = mPendingTargets.front();
    // Taken out before its reference is given back, so the list does not name a unit that this
    // release may end.
    mPendingTargets.pop_front();
    theUnit->Dereference();
  }
}

KDComplexUnit* KDComplexUnit::PopLivePendingTarget() {
  while (!mPendingTargets.empty()) {
    KDComplexUnit* theUnit = mPendingTargets.front();
    mPendingTargets.pop_front();
    // Read before the release, after which the unit may no longer exist. A returned unit carries
    // no reference from the list; a caller that keeps it has to take one, as AddPendingTarget
    // does.
    const bool theLive = theUnit->mIsValid;
    // The list's reference goes; a live unit is still held by its owner.
    if (theUnit->Dereference() > 0 && theLive) return theUnit;
  }
  return nullptr;
}

// Following is recorded on both sides, each with a reference: the link holds the followed unit and
// its list holds this one. The old pair is undone completely before the new one is made, and null
// only undoes it.
void KDComplexUnit::SetFollowedUnit(KDComplexUnit* inUnit) {
  if (mFollowedUnit != nullptr) {
    KDComplexUnit* const theOld = mFollowedUnit;
    mFollowedUnit = nullptr;
    const auto theEntry = std::find(theOld->mFollowers.begin(), theOld->mFollowers.end(), this);
    if (theEntry != theOld->mFollowers.end()) {
      theOld->mFollowers.erase(theEntry);
      Dereference();
    }
    theOld->Dereference();
  }
  if (inUnit == nullptr) return;
  inUnit->Reference();
  if (std::find(inUnit->mFollowers.begin(), inUnit->mFollowers.end(), this) == inUnit->mFollowers.end()) {
    Reference();
    inUnit->mFollowers.push_back(this);
  }
  mFollowedUnit = inUnit;
}

// SetFollowedUnit takes the follower out of this list, so the front changes on each pass. An entry
// that did not follow this unit is removed by hand, or the loop would meet it for ever.
void KDComplexUnit::HandOverFollowers(KDComplexUnit* inUnit) {
  while (!mFollowers.empty()) {
    KDComplexUnit* theFollower = mFollowers.front();
    const size_t theBefore = mFollowers.size();
    theFollower->SetFollowedUnit(inUnit);
    // A follower that did not follow this unit leaves the list alone.
    if (mFollowers.size() == theBefore) {
      mFollowers.erase(mFollowers.begin());
      theFollower->Dereference();
    }
  }
}

float KDComplexUnit::GetAttackRange() const {
  if (mClassUpgrade == nullptr) return 0.0f;
  // The factor applies to the base range only: 8 with a factor of 1.5 and a bonus of 2 gives 14.
  float theRange = mClassUpgrade->GetClass().mBaseRange * mClassUpgrade->mRangeFactor + mClassUpgrade->mRangeBonus;
  // Super siege scales the range by power 78's factor (its record's float
  // at word 9).
  KDCivPowerRecord thePower;
  if (mSuperSiege != 0 && gCivPowersManager.GetPowerInfo(78, thePower)) theRange *= thePower.mValue;
  // Comes after the scaling, so that super siege can't lift a blinded unit above 1. A range
  // already below 1, such as 0.5, stays as it is.
  if (mBlinded != 0 && theRange >= 1.0f) theRange = 1.0f;
  return theRange;
}
