// The bookkeeping of an A* search over a graph of map regions: nodes are
// addressed by the region's id (their slot in the flag and pointer arrays)
// and hashed by the region's point into 27 buckets.
#pragma once

#include <cstdint>

#include "engine/u/U2DPoint.h"
#include "kadrel/ai/KDAIAStarNodeSets.h"
#include "kadrel/ai/KDAIAStarStorage.h"

class KDAIAStarGraphStorage : public KDAIAStarNodeSets<KDAIAStarGraphNode, 27> {
 public:
  using Node = KDAIAStarGraphNode;
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kSliced;

  KDAIAStarGraphStorage() = default;
  virtual ~KDAIAStarGraphStorage() = default;

  /// Every node back to the pool, buckets freed, path forgotten.
  virtual void Reset() {
    ReleaseAllNodes();
    FreeBuckets();
  }
  /// Starts a search over node ids 0 … inNodeCount − 1. Returns true.
  virtual bool SetUp(int32_t inNodeCount) {
    mPreviousNodeCount = mNodeCount;
    mNodeCount = inNodeCount;
    ReleaseAllNodes();
    AllocateNodes(inNodeCount);
    AllocateBuckets();
    return true;
  }
  /// Reallocates the arrays when the count differs from the previous
  /// set-up's, then clears both whole.
  virtual void AllocateNodes(int32_t inNodeCount) {
    const size_t theCount = static_cast<size_t>(inNodeCount > 0 ? inNodeCount : 0);
    if (inNodeCount != mPreviousNodeCount || mFlags.size() != theCount) {
      mFlags.assign(theCount, 0);
      mPointers.assign(theCount, nullptr);
      // A graph of no nodes still answers look-ups through the empty arrays.
    } else {
      std::fill(mFlags.begin(), mFlags.end(), uint8_t{0});
      std::fill(mPointers.begin(), mPointers.end(), nullptr);
    }
  }

  /// A zeroed node for a region at a point.
  Node* AllocateNode(int32_t inX, int32_t inY, AStarGraphableObjectBase* inObject, int32_t inIndex) {
    Node* theNode = AllocateRecord();
    theNode->mX = inX;
    theNode->mY = inY;
    theNode->mObject = inObject;
    theNode->mIndex = inIndex;
    // An id outside the arrays (the fallback node of id −1) has no cell.
    theNode->mCell = static_cast<uint32_t>(inIndex);
    return theNode;
  }
  Node* FindOpen(int32_t inIndex) const { return FindById(inIndex, kkdaiCellOpen); }
  Node* FindClosed(int32_t inIndex) const { return FindById(inIndex, kkdaiCellClosed); }
  Node* ExtractNearestOpen(const U2DPoint& inTarget) {
    return KDAIAStarNodeSets::ExtractNearestOpen(inTarget.mX, inTarget.mY);
  }
  Node* ExtractNearestClosed(const U2DPoint& inTarget) {
    return KDAIAStarNodeSets::ExtractNearestClosed(inTarget.mX, inTarget.mY);
  }

  /// The path read backwards: each node's point and id.
  bool GetFirstPathPoint(U2DPoint& outPoint, int32_t& outIndex) { return Yield(GetFirstPathNode(), outPoint, outIndex); }
  bool GetNextPathPoint(U2DPoint& outPoint, int32_t& outIndex) { return Yield(GetNextPathNode(), outPoint, outIndex); }

  int32_t GetNodeCount() const { return mNodeCount; }
  int32_t GetPreviousNodeCount() const { return mPreviousNodeCount; }

 private:
  Node* FindById(int32_t inIndex, uint8_t inBit) const {
    if (inIndex < 0) return nullptr;
    const uint32_t theCell = static_cast<uint32_t>(inIndex);
    return (GetCellFlags(theCell) & inBit) != 0 ? GetCellNode(theCell) : nullptr;
  }
  static bool Yield(const Node* inNode, U2DPoint& outPoint, int32_t& outIndex) {
    if (inNode == nullptr) return false;
    outPoint = U2DPoint{inNode->mX, inNode->mY};
    outIndex = inNode->mIndex;
    return true;
  }

  int32_t mNodeCount = 0;
  int32_t mPreviousNodeCount = 0;
};

/// The graph storage of the continental-chain flood (last in, first out).
class KDAIAStarGraphTerrainStorage : public KDAIAStarGraphStorage {
 public:
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kFlood;
  // The chain ids are given to the continents of the closed list, then of
  // the open list.
  KDAIAStarGraphTerrainStorage() { mClosedInList = true; }
  ~KDAIAStarGraphTerrainStorage() override = default;
};
