// The records of an A* search (one reached tile, one reached graph node) and
// the process-wide free lists they are lent from. Records are never given
// back to the heap during play; an explicit pool release frees them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/es/ESVerify.h"

class AStarGraphableObjectBase;

/// Which set of a storage holds a node, so that it can be unlinked without
/// searching.
enum class KDAIAStarNodeList : uint8_t {
  kNone = 0,
  kWindow,        ///< open window (a heap in window order)
  kOpenBucket,    ///< open hash bucket
  kOpenList,      ///< last-in-first-out open list
  kClosedBucket,  ///< closed hash bucket
  kClosedList,    ///< closed list
  kDiscarded,     ///< refused as a result; kept until the next set-up
};

/// One reached tile.
struct KDAIAStarNode {
  KDAIAStarNode* mParent = nullptr;    ///< reached from; null for the start
  KDAIAStarNode* mNext = nullptr;      ///< link in the list or chain holding it
  KDAIAStarNode* mPrevious = nullptr;  ///< back link
  uint32_t mTotalCost = 0;             ///< f = g + h, compared unsigned
  uint32_t mCostSoFar = 0;             ///< g
  uint32_t mEstimate = 0;              ///< h
  int32_t mX = 0;
  int32_t mY = 0;
  uint32_t mCell = 0;       ///< index of the tile's flag byte
  uint32_t mHeapIndex = 0;  ///< slot in the open window's heap while in the window
  KDAIAStarNodeList mList = KDAIAStarNodeList::kNone;
};

/// One reached graph node (a map region).
struct KDAIAStarGraphNode {
  AStarGraphableObjectBase* mObject = nullptr;  ///< the region
  KDAIAStarGraphNode* mParent = nullptr;
  KDAIAStarGraphNode* mNext = nullptr;
  KDAIAStarGraphNode* mPrevious = nullptr;
  int32_t mIndex = 0;  ///< the region's id: its slot in the flag and pointer arrays
  uint32_t mTotalCost = 0;
  uint32_t mCostSoFar = 0;
  uint32_t mEstimate = 0;
  int32_t mX = 0;  ///< the region's point, used for hashing and nearness
  int32_t mY = 0;
  uint32_t mCell = 0;       ///< equals the index for nodes inside the arrays
  uint32_t mHeapIndex = 0;  ///< slot in the open window's heap while in the window
  KDAIAStarNodeList mList = KDAIAStarNodeList::kNone;
};

/// A free list of node records shared by every storage of one family. Not
/// locked: every search runs on the thread that holds the world lock.
template <class Node>
class KDAIAStarNodePool {
 public:
  static constexpr uint32_t kNodesPerBlock = 512;

  /// The family's pool. It is made on first use and never destroyed, so that
  /// storages living in other long-lived objects can give nodes back at
  /// exit; it holds memory only, no game state.
  static KDAIAStarNodePool& Get() {
    static KDAIAStarNodePool* const sPool = new KDAIAStarNodePool();
    return *sPool;
  }

  /// A record with null links and zero costs.
  Node* Allocate() {
    ++mHandedOut;
    ++mLent;
    Node* theNode = mFree;
    if (theNode != nullptr) {
      mFree = theNode->mNext;
      --mFreeLength;
      ++mReused;
    } else {
      if (mBlocks.empty() || mUsedInLastBlock == kNodesPerBlock) {
        mBlocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
        mUsedInLastBlock = 0;
      }
      theNode = &mBlocks.back()[mUsedInLastBlock++];
      ++mNewlyAllocated;
    }
    *theNode = Node{};
    return theNode;
  }

  void Release(Node* inNode) {
    if (inNode == nullptr) return;
    inNode->mNext = mFree;
    inNode->mList = KDAIAStarNodeList::kNone;
    mFree = inNode;
    ++mFreeLength;
    --mLent;
  }

  /// Frees every record; refused (false) while records are lent.
  bool ReleaseAll() {
    if (!ESVerify(mLent == 0)) return false;
    mBlocks.clear();
    mUsedInLastBlock = 0;
    mFree = nullptr;
    mFreeLength = 0;
    return true;
  }

  uint64_t GetHandedOutCount() const { return mHandedOut; }
  uint64_t GetReusedCount() const { return mReused; }
  uint64_t GetNewlyAllocatedCount() const { return mNewlyAllocated; }
  uint32_t GetFreeListLength() const { return mFreeLength; }
  uint32_t GetLentCount() const { return mLent; }

 private:
  KDAIAStarNodePool() = default;

  std::vector<std::unique_ptr<Node[]>> mBlocks;
  uint32_t mUsedInLastBlock = 0;
  Node* mFree = nullptr;
  uint64_t mHandedOut = 0;
  uint64_t mReused = 0;
  uint64_t mNewlyAllocated = 0;
  uint32_t mFreeLength = 0;
  uint32_t mLent = 0;
};
