// The records of an A* search (one reached tile, one reached graph node) and
// the process-wide pools of record blocks they are lent from. Records are
// never given back to the heap during play; an explicit pool release frees
// them.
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
  kWindow,        ///< open window, one list per cost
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
  uint32_t mWindowCost = 0;  ///< the total cost it entered the open window with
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
  uint32_t mWindowCost = 0;  ///< the total cost it entered the open window with
  KDAIAStarNodeList mList = KDAIAStarNodeList::kNone;
};

/// Blocks of node records shared by every storage of one family. A storage
/// borrows whole blocks, hands their records out one after another (and
/// again from its own free list), and gives every block back at once when
/// its search is dropped, so that dropping a search costs nothing per node.
/// The pool keeps returned blocks for the next borrower; its size is the
/// most blocks ever borrowed at one time. Not locked: every search runs on
/// the thread that holds the world lock.
template <class Node>
class KDAIAStarNodePool {
 public:
  static constexpr uint32_t kNodesPerBlock = 64;

  /// The family's pool. It is made on first use and never destroyed, so that
  /// storages living in other long-lived objects can give nodes back at
  /// exit; it holds memory only, no game state.
  static KDAIAStarNodePool& Get() {
    static KDAIAStarNodePool* const sPool = new KDAIAStarNodePool();
    return *sPool;
  }

  /// A block of kNodesPerBlock records; outNew tells whether it was made
  /// now (its records never served before).
  Node* LendBlock(bool& outNew) {
    ++mBlocksLent;
    outNew = mFreeBlocks.empty();
    if (outNew) {
      mBlocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
      return mBlocks.back().get();
    }
    Node* theBlock = mFreeBlocks.back();
    mFreeBlocks.pop_back();
    return theBlock;
  }
  /// Every block a storage borrowed, with the records it still had lent.
  void TakeBackBlocks(const std::vector<Node*>& inBlocks, uint32_t inRecordsLent) {
    mFreeBlocks.insert(mFreeBlocks.end(), inBlocks.rbegin(), inBlocks.rend());
    mBlocksLent -= static_cast<uint32_t>(inBlocks.size());
    mLent -= inRecordsLent;
  }
  void CountHandedOut(bool inReused) {
    ++mHandedOut;
    ++mLent;
    ++(inReused ? mReused : mNewlyAllocated);
  }
  void CountReleased() { --mLent; }

  /// Frees every block; refused (false) while blocks are borrowed.
  bool ReleaseAll() {
    if (!ESVerify(mBlocksLent == 0)) return false;
    mBlocks.clear();
    mFreeBlocks.clear();
    return true;
  }

  uint64_t GetHandedOutCount() const { return mHandedOut; }
  uint64_t GetReusedCount() const { return mReused; }
  uint64_t GetNewlyAllocatedCount() const { return mNewlyAllocated; }
  /// Records in the blocks no storage holds.
  uint32_t GetFreeListLength() const { return static_cast<uint32_t>(mFreeBlocks.size()) * kNodesPerBlock; }
  uint32_t GetLentCount() const { return mLent; }
  uint32_t GetBlocksLent() const { return mBlocksLent; }
  size_t GetBlockCount() const { return mBlocks.size(); }

 private:
  KDAIAStarNodePool() = default;

  std::vector<std::unique_ptr<Node[]>> mBlocks;
  std::vector<Node*> mFreeBlocks;  ///< the last returned is lent first
  uint64_t mHandedOut = 0;
  uint64_t mReused = 0;
  uint64_t mNewlyAllocated = 0;
  uint32_t mBlocksLent = 0;
  uint32_t mLent = 0;
};
