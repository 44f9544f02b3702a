// The shared part of the goals of graph searches: start and target points
// and node ids, the storage and machine, the owner, the limits, the
// not-found verdict and the route output.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/U2DPoint.h"

class KDAIAStarGraphMachineBase;

template <class Storage>
class KDAIAStarGraphGoalBase {
 public:
  using Node = typename Storage::Node;

  virtual ~KDAIAStarGraphGoalBase() = default;

  virtual bool OnSearchStarting() { return true; }
  virtual void AttachToMachine(Storage* inStorage, KDAIAStarGraphMachineBase* inMachine) {
    mStorage = inStorage;
    mMachine = inMachine;
  }
  virtual void OnSearchEnded(KDAIAStarGraphMachineBase& inMachine) { (void)inMachine; }

  /// Points, limits (−1), flags, owner and node ids back to their start.
  void Reset() {
    mStart = mTarget = U2DPoint{};
    mOwner = 0;
    mSearchLimit = mTileCap = -1;
    mStartNodeId = mDestinationNodeId = 0;
    mNotFound = mAcceptNearest = mFailedWithAcceptNearest = false;
  }

  /// The node ids of the route from its end back to its start.
  void WritePath(std::vector<int32_t>& ioIds) {
    U2DPoint thePoint;
    int32_t theId = 0;
    for (bool theMore = mStorage->GetFirstPathPoint(thePoint, theId); theMore;
         theMore = mStorage->GetNextPathPoint(thePoint, theId)) {
      ioIds.push_back(theId);
    }
  }
  /// The same walk: each node's point unless it equals the last point
  /// already listed (regions of one path sector give one point), and every
  /// node's id.
  void WritePath(std::vector<U2DPoint>& ioPoints, std::vector<int32_t>& ioIds) {
    U2DPoint thePoint;
    int32_t theId = 0;
    for (bool theMore = mStorage->GetFirstPathPoint(thePoint, theId); theMore;
         theMore = mStorage->GetNextPathPoint(thePoint, theId)) {
      if (ioPoints.empty() || ioPoints.back() != thePoint) ioPoints.push_back(thePoint);
      ioIds.push_back(theId);
    }
  }

  U2DPoint mStart;
  U2DPoint mTarget;
  Storage* mStorage = nullptr;
  KDAIAStarGraphMachineBase* mMachine = nullptr;
  int32_t mOwner = 0;  ///< the player index whose gates open
  int32_t mSearchLimit = -1;
  int32_t mTileCap = -1;
  int32_t mStartNodeId = 0;
  int32_t mDestinationNodeId = 0;
  bool mNotFound = false;
  bool mAcceptNearest = false;
  bool mFailedWithAcceptNearest = false;
};
