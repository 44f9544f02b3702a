// The path manager's scheduling: the two queues stepped within their budget,
// the repeated-request watch, the pacing of the map analysis's repair steps,
// spare machines, the node pool, reset and the out-of-sync dump.
#include "kadrel/ai/KDPathManager.h"

#include <algorithm>

#include "engine/es/ESVerify.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManagerMachines.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "rts/map/RTSTile.h"

// Runs queued searches a slice at a time: a node taken from the pool pairs a search machine with
// the unit or request that wants it, and waits in the route queue or the tile path queue. Update()
// steps both queues round-robin, and a finished search is delivered, its machine kept as a spare
// or deleted, and its node returned to the pool. A count of queued tile paths per unit shortens
// look-ups and has to change together with the path queue. Requests are also recorded by time, so
// that units asking again and again for the same target can be found and dropped. Repairs of the
// map analysis wait until no route search is queued.
KDPathManager gPathManager;

namespace {

// The slot is emptied before the reference is dropped, so that code run by the object's
// destruction finds null there and not a dying object.
template <class T>
void ReleaseReference(T*& ioObject) {
  T* theObject = ioObject;
  ioObject = nullptr;
  if (theObject != nullptr) theObject->Dereference();
}

// The new object gains its reference before the old one loses its own. If both are the same object
// with one reference left, the count goes 1, 2, 1; the other order would pass through 0.
template <class T>
void HoldReference(T*& ioSlot, T* inObject) {
  if (inObject != nullptr) inObject->Reference();
  ReleaseReference(ioSlot);
  ioSlot = inObject;
}

/// Removes and returns the first node of the queue that matches, or null.
template <class Match>
KDPathManagerNode* TakeFirst(std::deque<KDPathManagerNode*>& ioQueue, Match inMatch) {
  // Only the first match leaves the queue, and the order of the rest is kept. The caller then owns
  // the node and must see to its machine and its release.
  const auto theFound = std::find_if(ioQueue.begin(), ioQueue.end(), inMatch);
  if (theFound == ioQueue.end()) return nullptr;
  KDPathManagerNode* theNode = *theFound;
  ioQueue.erase(theFound);
  return theNode;
}

/// Keeps a finished machine for reuse, without its unit and modifier, while
/// fewer than inLimit are kept; deletes it otherwise.
template <class Machine>
void RecycleMachine(Machine* inMachine, std::deque<Machine*>& ioSpares, size_t inLimit) {
  if (inMachine == nullptr) return;
  inMachine->Reset();
  inMachine->AbandonSearch();
  // The size is tested before adding, so the list grows to inLimit at most. The search has been
  // reset and abandoned by now on either path.
  if (ioSpares.size() >= inLimit) {
    delete inMachine;
    return;
  }
  // A spare may wait a long time for its next search, so it must not hold on to the last unit or
  // carry an old modifier into a search that sets none.
  inMachine->GetGoal().ReleaseModifier();
  inMachine->GetGoal().SetUnit(nullptr);
  ioSpares.push_back(inMachine);
}


// Id 0 stands for a node without a unit in the dump.
int32_t UnitIdOf(const KDComplexUnit* inUnit) { return inUnit != nullptr ? static_cast<int32_t>(inUnit->mUnitID) : 0; }

}  // namespace

// The three counted pointers are copied out, the node is blanked, and only then are the references
// dropped, so a destructor that reaches this node sees it empty. The machine pointers are just
// forgotten: whoever clears a node must have recycled its machine first.
void KDPathManagerNode::Clear() {
  KDComplexUnit* theUnit = mUnit;
  KDAutoPathRequest* theAutoPathRequest = mAutoPathRequest;
  KDPathRequest* theRequest = mRequest;
  *this = KDPathManagerNode{};
  ReleaseReference(theUnit);
  ReleaseReference(theAutoPathRequest);
  ReleaseReference(theRequest);
}

void KDPathManagerNode::HoldUnit(KDComplexUnit* inUnit) { HoldReference(mUnit, inUnit); }
void KDPathManagerNode::HoldRequest(KDPathRequest* inRequest) { HoldReference(mRequest, inRequest); }
void KDPathManagerNode::HoldAutoPathRequest(KDAutoPathRequest* inRequest) { HoldReference(mAutoPathRequest, inRequest); }

// Fills the node but does not queue it; EnqueuePath() does that and needs the unit to be set
// already, since it counts by unit. The unit is held by reference, the machine by plain pointer.
void KDPathManagerNode::TakeTileSearch(KDComplexUnit* inUnit, KDAIAStarMachineBase* inMachine, const U2DPoint& inTarget) {
  HoldUnit(inUnit);
  mTileMachine = inMachine;
  mTargetX = inTarget.mX;
  mTargetY = inTarget.mY;
}

KDPathManager::KDPathManager() : mNodePool(kNodesPerBlock, kNodeBlocks, 0) {}

KDPathManager::~KDPathManager() { Shutdown(); }

// Routes go first, so that a route queue emptied in this update already lets the analysis take a
// repair step at the end of it.
void KDPathManager::Update() {
  if (!mAutoPathQueue.empty()) UpdateAutoPaths();
  if (!mPathQueue.empty()) UpdatePaths();
  if (mAnalysisPending) UpdateAnalysis();
}

// Each step takes the front node out before it runs, so that whatever a
// delivery sets off (a new request for the same unit, a callback) meets
// queues without the node being delivered.
void KDPathManager::UpdateAutoPaths() {
  int32_t theWork = 0;
  // The budget is tested before a step, not during it, so the last step may go over. While budget
  // is left, an unfinished search that comes round to the front again gets a further step in the
  // same update.
  while (theWork < kRevolutionBudget && !mAutoPathQueue.empty()) {
    KDPathManagerNode* theNode = mAutoPathQueue.front();
    mAutoPathQueue.pop_front();
    KDAIRouteMachine* theMachine = theNode->mGraphMachine;
    theMachine->Run();
    ++theNode->mQueuedCount;
    theWork += theMachine->GetRevolutionsThisStep();
    if (theMachine->IsInProgress()) {
      // The limit is raised before the node goes to the back, so that its next turn can carry the
      // search further.
      KDRaiseSearchLimit(*theMachine);
      mAutoPathQueue.push_back(theNode);
    } else {
      // The delivery reads its result through the node, so the machine is recycled and the node
      // cleared only afterwards.
      CompleteAutoPath(*theNode);
      RecycleGraphMachine(theMachine);
      ReleaseQueueNode(theNode);
    }
  }
}

void KDPathManager::UpdatePaths() {
  const uint32_t theNow = KDGetGameClock();
  int32_t theWork = 0;
  while (theWork < kRevolutionBudget && !mPathQueue.empty()) {
    KDPathManagerNode* theNode = mPathQueue.front();
    mPathQueue.pop_front();
    auto* theMachine = static_cast<KDAIPathfindingMachine*>(theNode->mTileMachine);
    theMachine->Run();
    ++theNode->mQueuedCount;
    theWork += theMachine->GetRevolutionsThisStep();
    if (theMachine->IsInProgress()) {
      KDRaiseSearchLimit(*theMachine);
      // Pushed directly and not through EnqueuePath(): the unit's count was never lowered for this
      // step, and counting again would leave it too high for good.
      mPathQueue.push_back(theNode);
    } else {
      // The count must drop before the delivery. A callback that asks about this unit, or queues a
      // new path for it, then finds counts that match the queue. It also has to come before the
      // release, which clears the unit it reads.
      NotePathLeftQueue(theNode);
      DeliverPath(*theNode);
      RecycleTileMachine(theMachine);
      ReleaseQueueNode(theNode);
    }
  }
  // These two checks run only in updates that began with a path queued, as Update() skips this
  // method otherwise. The due times move on from the current clock, so time missed is not made up
  // by several checks in a row.
  if (mNextRequestAnalysisTime <= theNow) {
    if (!mRecentRequests.empty()) AnalyzeRecentRequests(theNow);
    mNextRequestAnalysisTime = theNow + kRequestAnalysisPeriod;
  }
  if (mNextRepeatCheckTime <= theNow) {
    if (!mRepeatedRequests.empty()) HandleRepeatedRequests();
    mNextRepeatCheckTime = theNow + kRepeatCheckPeriod;
  }
}

// Turns the recent requests into counts per unit and target, and passes those made more than once
// to mRepeatedRequests. The list is emptied at the end in any case, even while a saved game loads,
// so no request is counted in two analyses.
void KDPathManager::AnalyzeRecentRequests(uint32_t inNow) {
  const uint32_t theCutoff = inNow > kRecentRequestWindow ? inNow - kRecentRequestWindow : inNow;
  if (!gWorld.mLoadingSavedGame) {
    struct Count {
      uint32_t mUnitId;
      U2DPoint mTarget;
      int32_t mCount;
    };
    std::vector<Count> theCounts;
    for (auto theRecord = mRecentRequests.begin(); theRecord != mRecentRequests.end(); ++theRecord) {
      // RecordRequest() puts new records at the front, so the first one at or before the cutoff is
      // followed only by records as old or older, and the whole tail can go. The break is needed
      // because the erase invalidates the iterator.
      if (theRecord->mTime <= theCutoff) {
        mRecentRequests.erase(theRecord, mRecentRequests.end());
        break;
      }
      const U2DPoint theTarget{theRecord->mTargetX, theRecord->mTargetY};
      const auto theFound = std::find_if(theCounts.begin(), theCounts.end(), [&](const Count& inCount) {
        return inCount.mUnitId == theRecord->mUnitId && inCount.mTarget == theTarget;
      });
      if (theFound != theCounts.end()) {
        ++theFound->mCount;
      } else {
        theCounts.push_back(Count{theRecord->mUnitId, theTarget, 1});
      }
    }
    for (size_t i = theCounts.size(); i-- > 0;) {
      const Count& theCount = theCounts[i];
      // A single request for a target is normal and is not watched.
      if (theCount.mCount <= 1) continue;
      const auto theUnit = mRepeatedRequests.find(theCount.mUnitId);
      if (theUnit == mRepeatedRequests.end()) {
        // The first sighting stores the number of requests, later ones add 1 each. Three requests
        // in one analysis store 3; five more in the next analysis make it 4, not 8.
        mRepeatedRequests[theCount.mUnitId][theCount.mTarget] = theCount.mCount;
      } else if (const auto thePoint = theUnit->second.find(theCount.mTarget); thePoint == theUnit->second.end()) {
        theUnit->second[theCount.mTarget] = theCount.mCount;
      } else {
        // A target already watched counts one more analysis, whatever the
        // number of requests in this one.
        ++thePoint->second;
      }
    }
  }
  mRecentRequests.clear();
}

// Takes the units with a target counted more than kRepeatLimit times, removes their queued
// searches and has their owners forget them. A count equal to the limit is still let through.
void KDPathManager::HandleRepeatedRequests() {
  if (gWorld.mLoadingSavedGame) return;
  std::vector<uint32_t> theUnitIds;
  for (const auto& [theUnitId, theTargets] : mRepeatedRequests) {
    if (std::any_of(theTargets.begin(), theTargets.end(), [](const auto& inEntry) { return inEntry.second > kRepeatLimit; })) {
      theUnitIds.push_back(theUnitId);
    }
  }
  // All counts are dropped, including those under the limit, so a unit has to pass the limit
  // between two checks. The ids were copied first and do not depend on the map any more.
  mRepeatedRequests.clear();
  for (size_t i = theUnitIds.size(); i-- > 0;) {
    // The watch holds ids, not references, so the unit may be gone by now; the cast also gives
    // null for a unit of another kind. Both are passed over.
    auto* theUnit = dynamic_cast<KDComplexUnit*>(gWorld.FindUnit(theUnitIds[i]));
    if (theUnit == nullptr) continue;
    RemoveUnitPaths(theUnit, true);
    if (KDPlayer* thePlayer = theUnit->GetOwner(); thePlayer != nullptr) thePlayer->ForgetUnit(theUnit);
  }
}

void KDPathManager::SetAnalysisPending(bool inPending, bool inImmediately) {
  // Asking again while an analysis is already pending leaves the wake time alone. Otherwise
  // frequent requests would keep pushing the repair back.
  if (inPending == mAnalysisPending) return;
  if (inPending) {
    const uint32_t theNow = KDGetGameClock();
    // The normal wait grows with the game speed value: 1.0 gives 10000 clock units, 1.5 gives
    // 15000. An immediate request still waits one unit.
    const int32_t theDelay = inImmediately ? 1 : KDRoundHalfUp(gWorld.mGameSpeed * 10000.0f);
    mAnalysisWakeTime = theNow + static_cast<uint32_t>(theDelay);
  }
  mAnalysisPending = inPending;
}

// Sets both values as given. SetAnalysisPending() would work out a new wake time from the current
// clock and lose the remaining wait.
void KDPathManager::RestoreAnalysisPending(bool inPending, uint32_t inWakeTime) {
  mAnalysisPending = inPending;
  mAnalysisWakeTime = inWakeTime;
}

void KDPathManager::UpdateAnalysis() {
  const uint32_t theNow = KDGetGameClock();
  // A repair step rebuilds sub-sectors that queued route searches point to.
  if (mAnalysisWakeTime > theNow || !mAutoPathQueue.empty()) return;
  // A true result ends the analysis; on false it stays pending and the next step waits for
  // kAnalysisRetryDelay, which spreads the repair over many updates.
  if (gContinentManager.RepairStep()) {
    mAnalysisPending = false;
  } else {
    mAnalysisWakeTime = theNow + kAnalysisRetryDelay;
  }
}

// Drops the searches, machines and request records without delivering anything to those who asked.
// The timers, the pending analysis and the pool itself are left to Reset() and Shutdown().
void KDPathManager::ForgetGame() {
  if (mBoundedMachine != nullptr) {
    mBoundedMachine->Reset();
    delete mBoundedMachine;
    mBoundedMachine = nullptr;
  }
  // Cleared as a whole, so the loop below needs no NotePathLeftQueue() for each node. The keys are
  // unit pointers, which must not outlive the references dropped there.
  mQueuedPathCounts.clear();
  while (!mPathQueue.empty()) {
    KDPathManagerNode* theNode = mPathQueue.front();
    mPathQueue.pop_front();
    RecycleTileMachine(static_cast<KDAIPathfindingMachine*>(theNode->mTileMachine));
    ReleaseQueueNode(theNode);
  }
  while (!mAutoPathQueue.empty()) {
    KDPathManagerNode* theNode = mAutoPathQueue.front();
    mAutoPathQueue.pop_front();
    RecycleGraphMachine(theNode->mGraphMachine);
    ReleaseQueueNode(theNode);
  }
  // The spares can be deleted only after both queues are drained, because recycling the queued
  // machines adds to these lists.
  for (KDAIPathfindingMachine* theMachine : mSpareTileMachines) {
    theMachine->Reset();
    delete theMachine;
  }
  mSpareTileMachines.clear();
  for (KDAIRouteMachine* theMachine : mSpareGraphMachines) {
    theMachine->Reset();
    delete theMachine;
  }
  mSpareGraphMachines.clear();
  mRepeatedRequests.clear();
  mRecentRequests.clear();
  // The ids name units of the game that ends; a later game may give them
  // to others.
  mUnitsToRepath.clear();
}

// Gets the manager ready for a new game. The nodes must be back in the pool before it is
// initialized again, hence ForgetGame() first. With the due times at 0, the first UpdatePaths()
// finds both request checks due.
void KDPathManager::Reset() {
  ForgetGame();
  mNodePool.Initialize(kNodesPerBlock, kNodeBlocks, kNodeBlocksMadeAtOnce);
  mNextRequestAnalysisTime = 0;
  mNextRepeatCheckTime = 0;
  mNextRequestId = 0;
  mRoadsPaused = false;
  mAnalysisPending = false;
  mAnalysisWakeTime = 0;
}

// Also run by the destructor, and may be called more than once, since the emptied queues and lists
// leave nothing to free twice.
void KDPathManager::Shutdown() {
  ForgetGame();
  // Has to follow ForgetGame(), which returns the queued nodes; the pool could not be empty
  // before. The two search storage pools are likewise released after the machines held here are
  // deleted.
  mNodePool.ReleaseIfEmpty();
  KDAIAStarStorage::ReleaseNodePool();
  KDAIAStarGraphStorage::ReleaseNodePool();
  mNextRequestAnalysisTime = 0;
  mNextRepeatCheckTime = 0;
  mNextRequestId = 0;
  mAnalysisPending = false;
  mAnalysisWakeTime = 0;
}

bool KDPathManager::IsInAutoPathQueue(const KDComplexUnit* inUnit) const {
  return std::any_of(mAutoPathQueue.begin(), mAutoPathQueue.end(),
                     [inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
}

void KDPathManager::EnqueuePath(KDPathManagerNode* inNode) {
  mPathQueue.push_back(inNode);
  // A node without a unit is queued but not counted, so look-ups by unit never find it. The node's
  // unit must stay the same until it leaves the queue, or the wrong count would be lowered.
  if (inNode->mUnit != nullptr) ++mQueuedPathCounts[inNode->mUnit];
}

// Call this once for each counted node that leaves the queue for good, while its unit is still
// set.
void KDPathManager::NotePathLeftQueue(const KDPathManagerNode* inNode) {
  if (inNode->mUnit == nullptr) return;
  const auto theFound = mQueuedPathCounts.find(inNode->mUnit);
  if (!ESVerify(theFound != mQueuedPathCounts.end())) return;
  // Entries at zero are erased, since MayHaveQueuedPath() takes the mere presence of a key as a
  // yes. With two paths queued, the first departure leaves 1 and the second removes the entry.
  if (--theFound->second == 0) mQueuedPathCounts.erase(theFound);
}

// A yes is not final: a node being stepped by UpdatePaths() is out of the queue but still counted.
// A no spares the callers a walk through the queue.
bool KDPathManager::MayHaveQueuedPath(const KDComplexUnit* inUnit) const {
  return inUnit != nullptr && mQueuedPathCounts.count(inUnit) != 0;
}

KDPathManagerNode* KDPathManager::FindPathNode(const KDComplexUnit* inUnit) const {
  if (!MayHaveQueuedPath(inUnit)) return nullptr;
  const auto theFound = std::find_if(mPathQueue.begin(), mPathQueue.end(),
                                     [inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
  return theFound != mPathQueue.end() ? *theFound : nullptr;
}

bool KDPathManager::IsNotInPathQueue(const KDComplexUnit* inUnit) const { return FindPathNode(inUnit) == nullptr; }

// The result is true when no path is queued, and outTarget is then a default point. False means
// that outTarget holds the target of the unit's first queued path.
bool KDPathManager::GetQueuedPathTarget(const KDComplexUnit* inUnit, U2DPoint& outTarget) const {
  const KDPathManagerNode* theNode = FindPathNode(inUnit);
  outTarget = theNode != nullptr ? U2DPoint{theNode->mTargetX, theNode->mTargetY} : U2DPoint{};
  return theNode == nullptr;
}

// Removes the first queued tile path of the unit, and its first route too if asked, without
// delivering a result. Further paths of the same unit stay queued and counted.
void KDPathManager::RemoveUnitPaths(const KDComplexUnit* inUnit, bool inAlsoAutoPaths) {
  if (inAlsoAutoPaths) RemoveUnitAutoPaths(inUnit);
  if (!MayHaveQueuedPath(inUnit)) return;
  KDPathManagerNode* theNode =
      TakeFirst(mPathQueue, [inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
  if (theNode == nullptr) return;
  NotePathLeftQueue(theNode);
  RecycleTileMachine(static_cast<KDAIPathfindingMachine*>(theNode->mTileMachine));
  ReleaseQueueNode(theNode);
}

void KDPathManager::RemoveUnitAutoPaths(const KDComplexUnit* inUnit) {
  // Needed beyond the usual null check: nodes without a unit hold null, so a null argument would
  // match and remove one of them.
  if (inUnit == nullptr) return;
  KDPathManagerNode* theNode =
      TakeFirst(mAutoPathQueue, [inUnit](const KDPathManagerNode* inNode) { return inNode->mUnit == inUnit; });
  if (theNode == nullptr) return;
  RecycleGraphMachine(theNode->mGraphMachine);
  ReleaseQueueNode(theNode);
}

// Finds the route by the identity of its request object and drops it undelivered, along with the
// queue's reference to the request. Null is turned away because it would match nodes that have no
// such request.
void KDPathManager::CancelPathRequest(const KDAutoPathRequest* inRequest) {
  if (inRequest == nullptr) return;
  KDPathManagerNode* theNode = TakeFirst(
      mAutoPathQueue, [inRequest](const KDPathManagerNode* inNode) { return inNode->mAutoPathRequest == inRequest; });
  if (theNode == nullptr) return;
  RecycleGraphMachine(theNode->mGraphMachine);
  ReleaseQueueNode(theNode);
}

KDAIPathfindingMachine* KDPathManager::GetTileMachine(int32_t inMovementKind, KDMap* inMap) {
  KDAIPathfindingMachine* theMachine = nullptr;
  if (!mSpareTileMachines.empty()) {
    theMachine = mSpareTileMachines.front();
    mSpareTileMachines.pop_front();
    // A machine is tied to its map. Only the front spare is looked at; if its map differs it is
    // deleted and a new machine is made, even if another spare would fit.
    if (theMachine->GetMap() != inMap) {
      delete theMachine;
      theMachine = nullptr;
    }
  }
  if (theMachine == nullptr) theMachine = new KDAIPathfindingMachine(kkdaiPathfindingMachineType, inMap);
  // Only sea searches get a modifier here. Other kinds rely on RecycleMachine() having released
  // the one from the spare's previous use.
  if (inMovementKind == kkdpmkSea) {
    auto* theModifier = new KDAIPathGoalModifierSea();
    theMachine->GetGoal().SetModifier(theModifier);
    theModifier->Dereference();  // the goal keeps its own reference
  }
  theMachine->SetType(inMovementKind);
  return theMachine;
}

KDAIRouteMachine* KDPathManager::GetGraphMachine(int32_t inType) {
  // A route machine is sized for the sub-sector list plus one. With 40 slots it needs 41 nodes, so
  // a spare made when there were 38 slots has 39 and is deleted. The loop goes on until a spare
  // fits or none are left.
  const auto theNodeCount = static_cast<int32_t>(gContinentManager.GetPathSubSectors().size() + 1);
  KDAIRouteMachine* theMachine = nullptr;
  while (theMachine == nullptr && !mSpareGraphMachines.empty()) {
    theMachine = mSpareGraphMachines.front();
    mSpareGraphMachines.pop_front();
    if (theMachine->KDAIAStarGraphMachineBase::GetNodeCount() != theNodeCount) {
      theMachine->Reset();
      delete theMachine;
      theMachine = nullptr;
    }
  }
  if (theMachine == nullptr) theMachine = new KDAIRouteMachine(inType, theNodeCount);
  theMachine->SetType(inType);
  return theMachine;
}

// One machine is shared by all callers and stays owned by the manager, so it must not be deleted
// or recycled by them. Asking for another map deletes it, and pointers from earlier calls are then
// no longer valid.
KDAIBoundedPathMachine* KDPathManager::GetBoundedMachine(KDMap* inMap) {
  if (mBoundedMachine != nullptr && mBoundedMachine->GetMap() == inMap) return mBoundedMachine;
  if (mBoundedMachine != nullptr) {
    mBoundedMachine->Reset();
    delete mBoundedMachine;
  }
  mBoundedMachine = new KDAIBoundedPathMachine(kkdaiBoundedMachineType, inMap);
  mBoundedMachine->SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  return mBoundedMachine;
}

void KDPathManager::RecycleTileMachine(KDAIPathfindingMachine* inMachine) {
  RecycleMachine(inMachine, mSpareTileMachines, kSpareTileMachines);
}

void KDPathManager::RecycleGraphMachine(KDAIRouteMachine* inMachine) {
  RecycleMachine(inMachine, mSpareGraphMachines, kSpareGraphMachines);
}

KDPathManagerNode* KDPathManager::AllocateQueueNode() {
  KDPathManagerNode* theNode = mNodePool.Take();
  theNode->Clear();
  return theNode;
}

// Clearing before the return drops the node's references at once, so an idle node in the pool
// keeps no unit or request alive. The machine must have been recycled already, as its pointer is
// lost here.
void KDPathManager::ReleaseQueueNode(KDPathManagerNode* inNode) {
  if (inNode == nullptr) return;
  inNode->Clear();
  mNodePool.Return(inNode);
}

void KDPathManager::RecordRequest(const KDComplexUnit* inUnit, const U2DPoint& inTarget) {
  if (inUnit == nullptr) return;
  // New records go to the front; AnalyzeRecentRequests() relies on this newest-first order to cut
  // off the old ones.
  mRecentRequests.push_front(KDRecentPathRequest{inTarget.mX, inTarget.mY, inUnit->mUnitID, KDGetGameClock()});
}

size_t KDPathManager::GetSpareTileMachineCount() const { return mSpareTileMachines.size(); }
size_t KDPathManager::GetSpareGraphMachineCount() const { return mSpareGraphMachines.size(); }

void KDPathManager::AddUnitToRepath(uint32_t inUnitId, const U2DPoint& inTarget) {
  mUnitsToRepath.push_back(KDRepathEntry{inUnitId, inTarget.mX, inTarget.mY});
}

// Describes the unit's first queued tile search so that it can be taken up again after a load. On
// false, outSearch holds only default values.
bool KDPathManager::GetQueuedSearch(const KDComplexUnit* inUnit, KDQueuedSearch& outSearch) const {
  outSearch = KDQueuedSearch();
  if (!MayHaveQueuedPath(inUnit)) return false;
  for (size_t i = 0; i < mPathQueue.size(); ++i) {
    const KDPathManagerNode* theNode = mPathQueue[i];
    if (theNode->mUnit != inUnit) continue;
    // A caller's request object and its modifiers are not saved: such a
    // search is asked for afresh after a load.
    if (theNode->mRequest != nullptr) return false;
    outSearch.mStart = theNode->mSearchStart;
    outSearch.mTileCap = theNode->mTileMachine != nullptr ? theNode->mTileMachine->GetTileCap() : 0;
    outSearch.mQueuedCount = theNode->mQueuedCount;
    // The place in the queue is kept as well, counted from 0 at the front.
    outSearch.mQueueIndex = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

// Completes an entry made earlier by AddUnitToRepath(); without one nothing happens. Going from
// the back, it marks the latest entry if the unit has several.
void KDPathManager::SetUnitRepathSearch(uint32_t inUnitId, const KDQueuedSearch& inSearch) {
  for (size_t i = mUnitsToRepath.size(); i-- > 0;) {
    if (mUnitsToRepath[i].mUnitId != inUnitId) continue;
    mUnitsToRepath[i].mResume = true;
    mUnitsToRepath[i].mSearch = inSearch;
    return;
  }
}

KDPathWatch KDPathManager::GetWatch() const {
  return KDPathWatch{mRepeatedRequests, mRecentRequests, mNextRequestAnalysisTime, mNextRepeatCheckTime};
}

// Replaces the present watch and does not merge with it. The two due times are game clock values,
// so they fit only the clock they were taken from.
void KDPathManager::RestoreWatch(const KDPathWatch& inWatch) {
  mRepeatedRequests = inWatch.mRepeatedRequests;
  mRecentRequests = inWatch.mRecentRequests;
  mNextRequestAnalysisTime = inWatch.mNextRequestAnalysisTime;
  mNextRepeatCheckTime = inWatch.mNextRepeatCheckTime;
}

void KDPathManager::GiveUnitsToRepath(const std::vector<KDRepathEntry>& inEntries) {
  mUnitsToRepath.insert(mUnitsToRepath.end(), inEntries.begin(), inEntries.end());
}

std::vector<KDRepathEntry> KDPathManager::TakeUnitsToRepath() {
  std::vector<KDRepathEntry> theEntries;
  // The swap leaves the member list empty, so each entry is handed out once, and entries added
  // while the caller works through the result are kept for the next call.
  theEntries.swap(mUnitsToRepath);
  return theEntries;
}

ESResult KDPathManager::Dump(FSBasicFile& outFile) const {
  ESResult r = keseOK;
  // Each line only while the earlier ones were written; the formats stay
  // literal so that the compiler checks them.
#define KD_PM_LINE(...) \
  if (r == keseOK) r = RTSDumpPrintf(outFile, __VA_ARGS__)
  KD_PM_LINE("OUT OF SYNCH DUMP: Pathfinding Information\nOUT OF SYNCH DUMP:----------------------------------\n");
  const std::vector<KDAIPathSubSector*>& theSubSectors = gContinentManager.GetPathSubSectors();
  // The signed count matters for the loop below: an empty list starts it at -1 and it ends at
  // once, where an unsigned value would wrap around.
  const auto theSlots = static_cast<int32_t>(theSubSectors.size());
  KD_PM_LINE("OUT OF SYNCH DUMP: Path SubSectors: %d\n", theSlots);
  // Goes from the last slot down to 1 and leaves out slot 0. The number printed above counts slot
  // 0 and empty slots too, so 5 slots give at most 4 lines.
  for (int32_t i = theSlots - 1; i >= 1; --i) {
    const KDAIPathSubSector* theSubSector = theSubSectors[static_cast<size_t>(i)];
    if (theSubSector == nullptr) continue;
    KD_PM_LINE("OUT OF SYNCH DUMP: PathSubSector[%d] with center point: %d,%d\n", static_cast<int32_t>(theSubSector->GetId()),
         theSubSector->GetKeyTile().mX, theSubSector->GetKeyTile().mY);
  }
  KD_PM_LINE("OUT OF SYNCH DUMP: Paths In progress: %d\n", static_cast<int32_t>(mPathQueue.size()));
  // Both queues are written from the front, so the index shows the order in which the searches
  // will be stepped.
  for (size_t i = 0; i < mPathQueue.size(); ++i) {
    const KDPathManagerNode& theNode = *mPathQueue[i];
    KD_PM_LINE("OUT OF SYNCH DUMP:\n");
    KD_PM_LINE("OUT OF SYNCH DUMP: Paths Queue[%d]: \n", static_cast<int32_t>(i));
    KD_PM_LINE("OUT OF SYNCH DUMP: Path for Unit: %d to (%d,%d) has been queued %d time.\n", UnitIdOf(theNode.mUnit),
         theNode.mTargetX, theNode.mTargetY, theNode.mQueuedCount);
    KD_PM_LINE("OUT OF SYNCH DUMP: Revs completed: %d. Tile Cap is: %d Pathfinder Type is: %d\n",
         theNode.mTileMachine->GetTotalRevolutions(), theNode.mTileMachine->GetTileCap(), theNode.mTileMachine->GetType());
  }
  KD_PM_LINE("OUT OF SYNCH DUMP: Graphs In progress: %d\n", static_cast<int32_t>(mAutoPathQueue.size()));
  for (size_t i = 0; i < mAutoPathQueue.size(); ++i) {
    const KDPathManagerNode& theNode = *mAutoPathQueue[i];
    KD_PM_LINE("OUT OF SYNCH DUMP:\n");
    KD_PM_LINE("OUT OF SYNCH DUMP: AutoPaths Queue[%d]: \n", static_cast<int32_t>(i));
    KD_PM_LINE("OUT OF SYNCH DUMP: AutoPath for Unit: %d to (%d,%d) has been queued %d time.\n", UnitIdOf(theNode.mUnit),
         theNode.mTargetX, theNode.mTargetY, theNode.mQueuedCount);
    KD_PM_LINE("OUT OF SYNCH DUMP: Revs completed: %d. Tile Cap is: %d\n", theNode.mGraphMachine->GetTotalRevolutions(),
         theNode.mGraphMachine->GetTileCap());
  }
#undef KD_PM_LINE
  return r;
}
