// The resumable A* search over a graph of map regions (path sub-sectors,
// continents), one loop per storage, goal and region class. The storage's
// loop kind picks sliced A* or the last-in-first-out flood.
//
// The region class derives from AStarGraphableObjectBase and provides
// GetGraphNeighbours() (a sequence of region pointers), GetGraphId() (its
// 16-bit id, the slot in the storage's arrays) and GetGraphPoint() (for
// sub-sectors the grid column and row of their path sector). The goal class
// provides mStart, mTarget, mSearchLimit, mTileCap, mNotFound,
// mAcceptNearest, GetStartRegion(), GetDestinationRegion(),
// AttachToMachine(storage, machine), OnSearchStarting(), OnSearchEnded(machine),
// Reset(), AcceptNeighbour(region, from), and for A* IsGoalReached(node) and
// GetStepCost(node, region).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/u/U2DPoint.h"
#include "kadrel/ai/AStarGraphableObjectBase.h"
#include "kadrel/ai/KDAIAStarGraphStorage.h"

// Searches a graph of regions in slices that can be paused and resumed. The base class holds the
// progress counters and a type-free interface; the template below joins a storage, a goal and a
// region class into the actual loop. Callers set start, destination and limits, then call Run,
// again and again while IsInProgress is true. Each Run takes nodes from the open list, offers
// their neighbours to the goal and moves them to the closed list. When a search ends, the goal's
// not-found flag decides between the current node and a nearest substitute as the result.
class KDAIAStarGraphMachineBase {
 public:
  KDAIAStarGraphMachineBase(int32_t inType, int32_t inNodeCount) : mType(inType), mNodeCount(inNodeCount) {}
  virtual ~KDAIAStarGraphMachineBase() = default;

  /// Releases every node and resets the goal; the in-progress flag stays.
  virtual void Reset() = 0;
  virtual int32_t GetTileCap() const = 0;
  /// Node ids from the result back to the start.
  virtual void GetPathNodeIds(std::vector<int32_t>& outIds) = 0;
  /// Points (consecutive equal points once) and ids from the result back.
  virtual void GetPathPointsAndNodeIds(std::vector<U2DPoint>& outPoints, std::vector<int32_t>& outIds) = 0;
  virtual int32_t GetSearchLimit() const = 0;
  virtual void Run() = 0;
  virtual void SetTileCap(int32_t inCap) = 0;
  virtual void SetDestination(const U2DPoint& inPoint, int32_t inNodeId) = 0;
  virtual void SetSearchLimit(int32_t inLimit) = 0;
  // Clears only the flag: nodes stay where they are, and the next Run takes the set-up branch
  // instead of resuming.
  virtual void AbandonSearch() { mInProgress = false; }
  virtual void SetStart(const U2DPoint& inPoint, int32_t inNodeId) = 0;

  bool IsInProgress() const { return mInProgress; }
  int32_t GetType() const { return mType; }
  void SetType(int32_t inType) { mType = inType; }
  int32_t GetTotalRevolutions() const { return mTotalRevolutions; }
  int32_t GetSteps() const { return mSteps; }
  int32_t GetRevolutionsThisStep() const { return mRevolutionsThisStep; }
  /// The destination region's id, or the fallback result's.
  int32_t GetDestinationId() const { return mDestinationId; }
  const U2DPoint& GetDestinationCopy() const { return mDestination; }
  int32_t GetNodeCount() const { return mNodeCount; }

 protected:
  U2DPoint mDestination;
  int32_t mType = 0;
  // Counts over the whole search, across pauses, and is compared with the tile cap.
  int32_t mTotalRevolutions = 0;
  int32_t mSteps = 0;
  // Starts again at 0 in each Run and is compared with the search limit.
  int32_t mRevolutionsThisStep = 0;
  int32_t mDestinationId = 0;
  int32_t mNodeCount = 0;
  bool mInProgress = false;
};

// The machine is its own storage by inheritance, so the goal is handed this same object twice,
// once as storage and once as machine.
template <class Storage, class Goal, class Region>
class KDAIAStarGraphMachine : public KDAIAStarGraphMachineBase, public Storage {
 public:
  using Node = typename Storage::Node;
  static constexpr KDAIAStarLoop kLoop = Storage::kLoop;

  KDAIAStarGraphMachine(int32_t inType, int32_t inNodeCount) : KDAIAStarGraphMachineBase(inType, inNodeCount) {}
  ~KDAIAStarGraphMachine() override = default;

  Goal& GetGoal() { return mGoal; }
  Storage& GetStorage() { return *this; }

  void Reset() override {
    Storage::Reset();
    mGoal.Reset();
  }
  int32_t GetTileCap() const override { return mGoal.mTileCap; }
  int32_t GetSearchLimit() const override { return mGoal.mSearchLimit; }
  void SetTileCap(int32_t inCap) override { mGoal.mTileCap = inCap; }
  void SetSearchLimit(int32_t inLimit) override { mGoal.mSearchLimit = inLimit; }
  void SetDestination(const U2DPoint& inPoint, int32_t inNodeId) override {
    mGoal.mTarget = inPoint;
    mGoal.mDestinationNodeId = inNodeId;
  }
  void SetStart(const U2DPoint& inPoint, int32_t inNodeId) override {
    mGoal.mStart = inPoint;
    mGoal.mStartNodeId = inNodeId;
  }
  // The goal base's WritePath only appends, so a caller wanting just this route passes an empty
  // vector.
  void GetPathNodeIds(std::vector<int32_t>& outIds) override { mGoal.WritePath(outIds); }
  void GetPathPointsAndNodeIds(std::vector<U2DPoint>& outPoints, std::vector<int32_t>& outIds) override {
    mGoal.WritePath(outPoints, outIds);
  }

  void Run() override {
    // A paused search skips this block, keeping its lists, counters and goal state, and goes
    // straight on in Iterate.
    if (!mInProgress) {
      mSteps = 0;
      mTotalRevolutions = 0;
      Storage::SetUp(mNodeCount);
      mGoal.mNotFound = false;
      // The goal gets its storage before OnSearchStarting, so that hook may already use it.
      mGoal.AttachToMachine(static_cast<Storage*>(this), this);
      mGoal.OnSearchStarting();
      BeginSearch();
    }
    Iterate();
  }

 private:
  static constexpr bool kIsFlood = kLoop == KDAIAStarLoop::kFlood;

  static Region* RegionOf(const Node* inNode) { return static_cast<Region*>(inNode->mObject); }
  static uint32_t Manhattan10(const U2DPoint& inA, const U2DPoint& inB) {
    // Widening to 64 bits keeps the subtraction from overflowing. Points (2, 3) and (5, 1) give 10
    // * (3 + 2) = 50.
    return static_cast<uint32_t>(10 * (std::llabs(static_cast<int64_t>(inA.mX) - inB.mX) +
                                       std::llabs(static_cast<int64_t>(inA.mY) - inB.mY)));
  }

  void BeginSearch() {
    // A working copy: the nearest-result fallback overwrites it while the goal's own target stays
    // as set.
    mDestination = mGoal.mTarget;
    Region* theStart = mGoal.GetStartRegion();
    // Without a start region the node gets id -1 and no neighbours are expanded from it.
    const int32_t theStartId = theStart != nullptr ? static_cast<int32_t>(theStart->GetGraphId()) : -1;
    Node* theNode = Storage::AllocateNode(mGoal.mStart.mX, mGoal.mStart.mY, theStart, theStartId);
    Storage::SetCurrentNode(theNode);
    if constexpr (kIsFlood) {
      mDestinationId = 0;
      theNode->mEstimate = 1;
      theNode->mTotalCost = 1;
      Storage::PushOpen(theNode);
    } else {
      Region* theDestination = mGoal.GetDestinationRegion();
      mDestinationId = theDestination != nullptr ? static_cast<int32_t>(theDestination->GetGraphId()) : -1;
      theNode->mEstimate = Manhattan10(mGoal.mStart, mDestination);
      theNode->mTotalCost = theNode->mEstimate;
      Storage::AddToOpen(theNode);
    }
  }

  Node* TakeNext() {
    if constexpr (kIsFlood) {
      return Storage::PopOpen();
    } else {
      return Storage::PopBestOpen();
    }
  }

  void Iterate() {
    mRevolutionsThisStep = 0;
    ++mSteps;
    // Counts the node taken just below; the increment at the loop's end counts each later one.
    ++mTotalRevolutions;
    Storage::SetCurrentNode(TakeNext());
    bool thePaused = false;
    for (;;) {
      Node* theNode = Storage::GetCurrentNode();
      if constexpr (kIsFlood) {
        if (theNode == nullptr) break;
      } else {
        // The goal is also asked when the open list is empty and the node is null; it must answer
        // true then, because the code below reads the node.
        if (mGoal.IsGoalReached(theNode)) break;
      }
      if (Region* theRegion = RegionOf(theNode); theRegion != nullptr) {
        const auto& theNeighbours = theRegion->GetGraphNeighbours();
        // Walks backwards, so in a flood the first neighbour is pushed last and taken first. An
        // empty list never enters the loop.
        for (size_t i = theNeighbours.size(); i-- > 0;) {
          Region* theNeighbour = theNeighbours[i];
          if (theNeighbour != nullptr && mGoal.AcceptNeighbour(theNeighbour, theRegion)) AddNeighbour(theNode, theNeighbour);
        }
      }
      Storage::AddToClosed(theNode);
      // Tested before the count is raised, so a limit of 2 expands three nodes (counts 0, 1, 2)
      // and then pauses. The node is already closed, so the next Run resumes from the open list.
      if (mGoal.mSearchLimit != -1 && mRevolutionsThisStep >= mGoal.mSearchLimit) {
        Storage::SetCurrentNode(nullptr);
        mInProgress = true;
        thePaused = true;
        break;
      }
      // The total starts at 1, so a cap of 2 ends the search after two expansions. Unlike a pause,
      // this reaches OnSearchEnded.
      if (mGoal.mTileCap != -1 && mTotalRevolutions >= mGoal.mTileCap) {
        Storage::SetCurrentNode(nullptr);
        break;
      }
      ++mRevolutionsThisStep;
      ++mTotalRevolutions;
      Storage::SetCurrentNode(TakeNext());
    }
    if (!thePaused) {
      mInProgress = false;
      // Runs before mNotFound is read below, so a verdict the goal sets in this call still takes
      // effect.
      mGoal.OnSearchEnded(*this);
    }
    Node* theCurrent = Storage::GetCurrentNode();
    if (mGoal.mNotFound) {
      if (theCurrent != nullptr) {
        // Puts the last node back on a list so that it too can be picked as the nearest result.
        Storage::AddToClosed(theCurrent);
        Storage::SetCurrentNode(nullptr);
      }
      ChooseNearestResult();
    } else if (!mInProgress && theCurrent != nullptr) {
      Storage::SetResultNode(theCurrent);
    } else {
      Storage::SetCurrentNode(nullptr);
    }
  }

  void AddNeighbour(Node* inFrom, Region* inNeighbour) {
    const int32_t theId = static_cast<int32_t>(inNeighbour->GetGraphId());
    uint32_t theCost;
    if constexpr (kIsFlood) {
      // In a flood the cost is the number of steps from the start.
      theCost = inFrom->mCostSoFar + 1;
    } else {
      theCost = inFrom->mCostSoFar + static_cast<uint32_t>(mGoal.GetStepCost(inFrom, inNeighbour));
    }
    Node* theOpen = Storage::FindOpen(theId);
    // An equal cost changes nothing, so the parent found first is kept.
    if (theOpen != nullptr && theCost >= theOpen->mCostSoFar) return;
    if (Node* theClosed = Storage::FindClosed(theId); theClosed != nullptr) {
      // A cheaper way to a closed region drops the old node and opens a new one, so its neighbours
      // are looked at again with the lower cost.
      if (theCost >= theClosed->mCostSoFar) return;
      Storage::RemoveFromClosed(theClosed);
      Storage::ReleaseNode(theClosed);  // handed straight back for the new node below
    }
    if (theOpen != nullptr) {
      theOpen->mParent = inFrom;
      theOpen->mCostSoFar = theCost;
      if constexpr (kIsFlood) {
        theOpen->mTotalCost = theCost + 1;  // the flood's open list keeps its order
      } else if (theCost + theOpen->mEstimate != theOpen->mTotalCost) {
        // With an estimate of 50, lowering the cost from 30 to 20 takes the total from 80 to 70,
        // and the open list must then be told of the change.
        theOpen->mTotalCost = theCost + theOpen->mEstimate;
        Storage::UpdateOpenNode(theOpen);
      }
      return;
    }
    const U2DPoint thePoint = inNeighbour->GetGraphPoint();
    Node* theNode = Storage::AllocateNode(thePoint.mX, thePoint.mY, inNeighbour, theId);
    theNode->mParent = inFrom;
    theNode->mCostSoFar = theCost;
    if constexpr (kIsFlood) {
      theNode->mEstimate = 1;
      theNode->mTotalCost = theCost + 1;
      Storage::PushOpen(theNode);
    } else {
      theNode->mEstimate = Manhattan10(thePoint, mDestination);
      theNode->mTotalCost = theCost + theNode->mEstimate;
      Storage::AddToOpen(theNode);
    }
  }

  // Takes one candidate from each list and puts the loser back. The two are compared by total
  // cost, not by distance, and a tie goes to the open node.
  Node* TakeNearestNode() {
    Node* theOpen = Storage::ExtractNearestOpen(mDestination);
    Node* theClosed = Storage::ExtractNearestClosed(mDestination);
    if (theOpen == nullptr) return theClosed;
    if (theClosed == nullptr) return theOpen;
    if (theClosed->mTotalCost < theOpen->mTotalCost) {
      if constexpr (kIsFlood) Storage::PushOpen(theOpen); else Storage::AddToOpen(theOpen);
      return theClosed;
    }
    Storage::AddToClosed(theClosed);
    return theOpen;
  }

  void ChooseNearestResult() {
    Storage::SetResultNode(nullptr);
    Node* theResult = TakeNearestNode();
    if (theResult != nullptr) {
      // From here the destination getters report where the route really ends.
      mDestination = U2DPoint{theResult->mX, theResult->mY};
      mDestinationId = theResult->mIndex;
    } else {
      // With both lists empty, a fresh start node with index -1 becomes the result, while the
      // destination and its id keep their earlier values.
      theResult = Storage::AllocateNode(mGoal.mStart.mX, mGoal.mStart.mY, mGoal.GetStartRegion(), -1);
      theResult->mEstimate = 1;
      theResult->mTotalCost = 1;
    }
    Storage::SetCurrentNode(theResult);
    Storage::SetResultNode(theResult);
    mInProgress = false;
  }

  Goal mGoal;
};
