// The open and closed sets of an A* storage, shared by the tile and graph
// storages: an open window refilled from hashed buckets (best first), a
// last-in-first-out open list (floods), closed buckets or a closed list, and
// per cell one flag byte and one node pointer, held either in whole-grid
// arrays or, for searches that touch little of a large map, in small blocks
// made on first touch.
//
// The window's order is total cost, then the newest insertion first among
// equal costs; it is kept as one last-in-first-out list per cost, found
// through a short sorted array of the costs present, so inserting costs a
// search among the distinct costs and taking the best none. A node joins the window
// when it is not dearer than the window's dearest node, otherwise its bucket;
// refilling takes the 15 cheapest bucket nodes as a scan from the last bucket
// to the first finds them. Every walk that decides an order follows heap key,
// list or bucket order, never addresses.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIAStarNode.h"

/// Bits of a cell's flag byte.
enum : uint8_t {
  kkdaiCellPassable = 1,  ///< passability asked: passable
  kkdaiCellBlocked = 2,   ///< passability asked: impassable
  kkdaiCellOpen = 4,      ///< the cell's node is in the open set
  kkdaiCellClosed = 8,    ///< the cell's node is in the closed set
};

/// Flag bytes and node pointers of the cells one search touched, in blocks
/// of 64 consecutive cells made on first write; a directory with one entry
/// per block finds them. Starting a search empties the directory only, so a
/// search pays for the cells it touches, not for the map. (The tile storage
/// numbers its cells so that a block is a square of 8 × 8 tiles.)
template <class Node>
class KDAIAStarSparseCells {
 public:
  static constexpr uint32_t kCellsPerBlock = 64;

  struct Block {
    std::array<Node*, kCellsPerBlock> mNodes{};
    std::array<uint8_t, kCellsPerBlock> mFlags{};
  };

  /// Every cell clear; the blocks made so far are kept for reuse.
  void Fit(uint32_t inCellCount) {
    mCellCount = inCellCount;
    mDirectory.assign((static_cast<size_t>(inCellCount) + kCellsPerBlock - 1) / kCellsPerBlock, 0);
    mUsed = 0;
  }
  /// Gives all memory back.
  void Free() {
    mDirectory = {};
    mBlocks = {};
    mUsed = 0;
    mCellCount = 0;
  }
  uint32_t GetCellCount() const { return mCellCount; }
  uint32_t GetBlocksInUse() const { return mUsed; }

  /// The block holding the cell, or null when none was made (cell in range).
  const Block* Find(uint32_t inCell) const {
    const uint32_t theSlot = mDirectory[inCell / kCellsPerBlock];
    return theSlot == 0 ? nullptr : mBlocks[theSlot - 1].get();
  }
  /// The block holding the cell, its flags made clear when missing (cell
  /// in range). Blocks never move once made.
  Block& Claim(uint32_t inCell) {
    uint32_t& theSlot = mDirectory[inCell / kCellsPerBlock];
    if (theSlot == 0) {
      if (mUsed == mBlocks.size()) {
        // One allocation per block: a long search that grows to hundreds of
        // blocks never copies the ones it has.
        mBlocks.push_back(std::make_unique<Block>());
      } else {
        // A node pointer is read only while its cell's open or closed bit is
        // set, and written when the bit is: the flags alone need clearing.
        mBlocks[mUsed]->mFlags.fill(0);
      }
      theSlot = ++mUsed;
    }
    return *mBlocks[theSlot - 1];
  }

 private:
  std::vector<uint32_t> mDirectory;  ///< block number + 1 per run of cells; 0: none
  std::vector<std::unique_ptr<Block>> mBlocks;
  uint32_t mUsed = 0;
  uint32_t mCellCount = 0;
};

template <class Node, uint32_t kBuckets>
class KDAIAStarNodeSets {
 public:
  using NodeType = Node;
  static constexpr uint32_t kBucketCount = kBuckets;
  /// Nodes moved into the window when it runs empty.
  static constexpr uint32_t kWindowRefillCount = 15;

  KDAIAStarNodeSets() { FreeBuckets(); }
  KDAIAStarNodeSets(const KDAIAStarNodeSets&) = delete;
  KDAIAStarNodeSets& operator=(const KDAIAStarNodeSets&) = delete;
  ~KDAIAStarNodeSets() { ReleaseAllNodes(); }

  static KDAIAStarNodePool<Node>& GetPool() { return KDAIAStarNodePool<Node>::Get(); }
  /// Frees every pooled record of this family (no storage may hold any).
  static bool ReleaseNodePool() { return GetPool().ReleaseAll(); }
  /// A record with null links and zero costs: the last one released, else
  /// the next of the borrowed blocks.
  Node* AllocateRecord() {
    Node* theNode = mFreeRecords;
    bool theReused = true;
    if (theNode != nullptr) {
      mFreeRecords = theNode->mNext;
    } else {
      if (mRecordBlocks.empty() || mUsedInLastBlock == kNodesPerBlock) {
        bool theNew = false;
        mRecordBlocks.push_back(GetPool().LendBlock(theNew));
        mLastBlockIsNew = theNew;
        mUsedInLastBlock = 0;
      }
      theNode = &mRecordBlocks.back()[mUsedInLastBlock++];
      theReused = !mLastBlockIsNew;
    }
    ++mRecordsLent;
    GetPool().CountHandedOut(theReused);
    *theNode = Node{};
    return theNode;
  }
  /// Back to this storage's free list, to be handed out first. Once the
  /// storage holds no record its blocks go back to the pool.
  void ReleaseNode(Node* inNode) {
    if (inNode == nullptr) return;
    inNode->mNext = mFreeRecords;
    inNode->mList = KDAIAStarNodeList::kNone;
    mFreeRecords = inNode;
    GetPool().CountReleased();
    if (--mRecordsLent == 0) GiveBlocksBack();
  }

  /// Best-first insertion: into the window when the node is not dearer than
  /// the window's dearest node, otherwise at the front of its open bucket.
  void AddToOpen(Node* inNode) {
    PlaceOpen(inNode);
    MarkCell(inNode, kkdaiCellOpen);
  }
  /// The open node of least total cost, removed; null when there is none.
  Node* PopBestOpen() {
    if (mWindowCosts.empty()) RefillWindow();
    if (mWindowCosts.empty()) return nullptr;
    Node* theNode = mWindowCosts.back().mHead;
    Unlink(theNode);
    UnmarkCell(theNode, kkdaiCellOpen);
    return theNode;
  }
  /// Last-in-first-out open list of the floods.
  void PushOpen(Node* inNode) {
    LinkFront(mOpenList, inNode, KDAIAStarNodeList::kOpenList);
    MarkCell(inNode, kkdaiCellOpen);
  }
  Node* PopOpen() {
    Node* theNode = mOpenList;
    if (theNode == nullptr) return nullptr;
    Unlink(theNode);
    UnmarkCell(theNode, kkdaiCellOpen);
    return theNode;
  }
  void AddToClosed(Node* inNode) {
    if (mClosedInList) {
      LinkFront(mClosedList, inNode, KDAIAStarNodeList::kClosedList);
    } else {
      LinkFront(mClosedBuckets[BucketOf(inNode)], inNode, KDAIAStarNodeList::kClosedBucket);
    }
    MarkCell(inNode, kkdaiCellClosed);
  }
  void RemoveFromClosed(Node* inNode) {
    Unlink(inNode);
    UnmarkCell(inNode, kkdaiCellClosed);
  }
  /// Re-sorts an open node whose total cost the caller lowered.
  void UpdateOpenNode(Node* inNode) {
    if (inNode->mList == KDAIAStarNodeList::kOpenList) return;  // floods keep their order
    Unlink(inNode);
    PlaceOpen(inNode);
  }

  /// Removes and returns the open (closed) node nearest to the point by
  /// Manhattan distance, the first found on a tie; null when the set is
  /// empty. Open: window in its order, open list, buckets from last to
  /// first; closed: closed list, buckets from last to first.
  Node* ExtractNearestOpen(int32_t inX, int32_t inY) {
    Nearest theNearest{inX, inY};
    for (Node* theNode : GetWindowInOrder()) theNearest.Consider(theNode);
    for (Node* theNode = mOpenList; theNode != nullptr; theNode = theNode->mNext) theNearest.Consider(theNode);
    ConsiderBuckets(mOpenBuckets, theNearest);
    if (theNearest.mNode != nullptr) {
      Unlink(theNearest.mNode);
      UnmarkCell(theNearest.mNode, kkdaiCellOpen);
    }
    return theNearest.mNode;
  }
  Node* ExtractNearestClosed(int32_t inX, int32_t inY) {
    Nearest theNearest{inX, inY};
    for (Node* theNode = mClosedList; theNode != nullptr; theNode = theNode->mNext) theNearest.Consider(theNode);
    ConsiderBuckets(mClosedBuckets, theNearest);
    if (theNearest.mNode != nullptr) RemoveFromClosed(theNearest.mNode);
    return theNearest.mNode;
  }

  /// Window, open list and every open bucket empty.
  bool IsOpenSetEmpty() const {
    if (!mWindowCosts.empty() || mOpenList != nullptr) return false;
    for (const Node* theHead : mOpenBuckets) {
      if (theHead != nullptr) return false;
    }
    return true;
  }

  /// Keeps a node that was taken out of the sets and refused until the next
  /// set-up or reset, so that a path read through it stays intact.
  void Discard(Node* inNode) { LinkFront(mDiscarded, inNode, KDAIAStarNodeList::kDiscarded); }

  Node* GetCurrentNode() const { return mCurrentNode; }
  void SetCurrentNode(Node* inNode) { mCurrentNode = inNode; }
  Node* GetResultNode() const { return mPathEnd; }
  void SetResultNode(Node* inNode) { mPathEnd = inNode; }

  /// The finished path read backwards: the end node first, then up the
  /// parent chain; null when there is no end node or after the start.
  const Node* GetFirstPathNode() {
    mPathCursor = mPathEnd;
    return mPathCursor;
  }
  const Node* GetNextPathNode() {
    if (mPathCursor != nullptr) mPathCursor = mPathCursor->mParent;
    return mPathCursor;
  }

  /// Every node of the sets in this order: the window in its order, the
  /// closed list, the closed buckets, the open list, the open buckets
  /// (bucket arrays from the last bucket to the first).
  template <class F>
  void ForEachSearchedNode(F inVisit) const {
    for (const Node* theNode : GetWindowInOrder()) inVisit(*theNode);
    for (const Node* theNode = mClosedList; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
    VisitBuckets(mClosedBuckets, inVisit);
    for (const Node* theNode = mOpenList; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
    VisitBuckets(mOpenBuckets, inVisit);
  }
  /// The closed list and closed buckets, then the open list: the tiles a
  /// flood reached.
  template <class F>
  void ForEachClosedThenOpenListNode(F inVisit) const {
    for (const Node* theNode = mClosedList; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
    VisitBuckets(mClosedBuckets, inVisit);
    for (const Node* theNode = mOpenList; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
  }

  uint8_t GetCellFlags(uint32_t inCell) const {
    if (inCell >= GetCellCount()) return 0;
    if (mSparseCells) {
      const auto* theBlock = mSparse.Find(inCell);
      return theBlock != nullptr ? theBlock->mFlags[inCell % kCellsPerBlock] : 0;
    }
    return mFlags[inCell];
  }
  void SetCellFlags(uint32_t inCell, uint8_t inFlags) {
    if (inCell < GetCellCount()) CellFlags(inCell) = inFlags;
  }
  /// The node recorded for a cell while it is open or closed (null otherwise).
  Node* GetCellNode(uint32_t inCell) const {
    if (inCell >= GetCellCount()) return nullptr;
    if (mSparseCells) {
      const auto* theBlock = mSparse.Find(inCell);
      if (theBlock == nullptr || (theBlock->mFlags[inCell % kCellsPerBlock] & (kkdaiCellOpen | kkdaiCellClosed)) == 0) {
        return nullptr;
      }
      return theBlock->mNodes[inCell % kCellsPerBlock];
    }
    return inCell < mPointers.size() ? mPointers[inCell] : nullptr;
  }
  uint32_t GetCellCount() const {
    return mSparseCells ? mSparse.GetCellCount() : static_cast<uint32_t>(mFlags.size());
  }
  /// Cells kept in blocks made on first touch instead of whole-grid arrays.
  bool HasSparseCells() const { return mSparseCells; }
  /// Cell blocks the current search made (sparse cells only).
  uint32_t GetCellBlocksInUse() const { return mSparse.GetBlocksInUse(); }

  uint32_t GetWindowLength() const { return mWindowLength; }
  /// The next node PopBestOpen would take while the window is not empty.
  const Node* GetWindowHead() const { return mWindowCosts.empty() ? nullptr : mWindowCosts.back().mHead; }
  /// The window's nodes in its order: cheapest first, newest first among
  /// equal costs.
  std::vector<Node*> GetWindowInOrder() const {
    std::vector<Node*> theNodes;
    theNodes.reserve(mWindowLength);
    for (size_t i = mWindowCosts.size(); i-- > 0;) {
      for (Node* theNode = mWindowCosts[i].mHead; theNode != nullptr; theNode = theNode->mNext) theNodes.push_back(theNode);
    }
    return theNodes;
  }

 protected:
  static constexpr uint32_t kCellsPerBlock = KDAIAStarSparseCells<Node>::kCellsPerBlock;

  /// Gives every node (all sets, the current node, a result node held in no
  /// set) back to the pool and forgets the path: the borrowed blocks go back
  /// whole, nothing is walked node by node.
  void ReleaseAllNodes() {
    mWindowCosts.clear();
    mWindowLength = 0;
    mOpenList = nullptr;
    mClosedList = nullptr;
    mDiscarded = nullptr;
    mOpenBuckets.fill(nullptr);
    mClosedBuckets.fill(nullptr);
    mCurrentNode = nullptr;
    mPathEnd = nullptr;
    mPathCursor = nullptr;
    GiveBlocksBack();
  }
  /// Empty buckets (they are fixed arrays; nothing is allocated).
  void AllocateBuckets() { FreeBuckets(); }
  void FreeBuckets() {
    mOpenBuckets.fill(nullptr);
    mClosedBuckets.fill(nullptr);
    mOpenBucketLeast.fill(kNoCost);
  }
  /// The open or closed node of a cell: one read of the cell's entry.
  Node* FindInSet(uint32_t inCell, uint8_t inBit) const {
    uint8_t theFlags = 0;
    return FindInSet(inCell, inBit, theFlags);
  }
  /// As above for any of the bits; outFlags gets those of them set.
  Node* FindInSet(uint32_t inCell, uint8_t inBits, uint8_t& outFlags) const {
    outFlags = 0;
    if (inCell >= GetCellCount()) return nullptr;
    if (mSparseCells) {
      const auto* theBlock = mSparse.Find(inCell);
      if (theBlock == nullptr) return nullptr;
      outFlags = theBlock->mFlags[inCell % kCellsPerBlock] & inBits;
      return outFlags != 0 ? theBlock->mNodes[inCell % kCellsPerBlock] : nullptr;
    }
    outFlags = mFlags[inCell] & inBits;
    if (outFlags == 0) return nullptr;
    return inCell < mPointers.size() ? mPointers[inCell] : nullptr;
  }
  /// The flag byte of a cell in range, to change; with sparse cells its
  /// block is made when missing. The reference lasts until the next write
  /// to another cell.
  uint8_t& CellFlags(uint32_t inCell) {
    if (mSparseCells) return mSparse.Claim(inCell).mFlags[inCell % kCellsPerBlock];
    return mFlags[inCell];
  }

  static uint32_t BucketOf(int32_t inX, int32_t inY) {
    return (16u * static_cast<uint32_t>(inX) + static_cast<uint32_t>(inY)) % kBuckets;
  }
  static uint32_t BucketOf(const Node* inNode) { return BucketOf(inNode->mX, inNode->mY); }

  // Sets
  std::array<Node*, kBuckets> mClosedBuckets{};
  std::array<Node*, kBuckets> mOpenBuckets{};
  Node* mClosedList = nullptr;
  Node* mOpenList = nullptr;
  Node* mPathEnd = nullptr;
  Node* mPathCursor = nullptr;
  Node* mCurrentNode = nullptr;
  Node* mDiscarded = nullptr;
  // Cells: whole-grid arrays, or blocks made on first touch.
  std::vector<uint8_t> mFlags;
  std::vector<Node*> mPointers;
  KDAIAStarSparseCells<Node> mSparse;
  bool mSparseCells = false;
  bool mClosedInList = false;  ///< closed set as a list (fast kinds) or in buckets

 private:
  static constexpr uint32_t kNoCost = std::numeric_limits<uint32_t>::max();
  /// The window's nodes of one total cost, newest first.
  struct WindowCost {
    uint32_t mCost;
    Node* mHead;
  };

  struct Nearest {
    int32_t mX;
    int32_t mY;
    Node* mNode = nullptr;
    int64_t mDistance = 0;
    void Consider(Node* inNode) {
      const int64_t theDistance = std::llabs(static_cast<int64_t>(inNode->mX) - mX) +
                                  std::llabs(static_cast<int64_t>(inNode->mY) - mY);
      if (mNode == nullptr || theDistance < mDistance) {
        mNode = inNode;
        mDistance = theDistance;
      }
    }
  };

  static void ConsiderBuckets(const std::array<Node*, kBuckets>& inBuckets, Nearest& ioNearest) {
    for (size_t i = inBuckets.size(); i-- > 0;) {
      for (Node* theNode = inBuckets[i]; theNode != nullptr; theNode = theNode->mNext) ioNearest.Consider(theNode);
    }
  }
  template <class F>
  static void VisitBuckets(const std::array<Node*, kBuckets>& inBuckets, F& inVisit) {
    for (size_t i = inBuckets.size(); i-- > 0;) {
      for (const Node* theNode = inBuckets[i]; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
    }
  }

  void MarkCell(Node* inNode, uint8_t inBit) {
    const uint32_t theCell = inNode->mCell;
    if (theCell >= GetCellCount()) return;
    if (mSparseCells) {
      auto& theBlock = mSparse.Claim(theCell);
      theBlock.mFlags[theCell % kCellsPerBlock] |= inBit;
      theBlock.mNodes[theCell % kCellsPerBlock] = inNode;
      return;
    }
    mFlags[theCell] |= inBit;
    if (!mPointers.empty()) mPointers[theCell] = inNode;
  }
  void UnmarkCell(Node* inNode, uint8_t inBit) {
    const uint32_t theCell = inNode->mCell;
    if (theCell >= GetCellCount()) return;
    if (mSparseCells) {
      auto& theBlock = mSparse.Claim(theCell);
      theBlock.mFlags[theCell % kCellsPerBlock] &= static_cast<uint8_t>(~inBit);
      if (theBlock.mNodes[theCell % kCellsPerBlock] == inNode) theBlock.mNodes[theCell % kCellsPerBlock] = nullptr;
      return;
    }
    mFlags[theCell] &= static_cast<uint8_t>(~inBit);
    if (!mPointers.empty() && mPointers[theCell] == inNode) mPointers[theCell] = nullptr;
  }

  void PlaceOpen(Node* inNode) {
    if (!mWindowCosts.empty() && inNode->mTotalCost <= mWindowCosts.front().mCost) {
      InsertIntoWindow(inNode);
    } else {
      const uint32_t theBucket = BucketOf(inNode);
      LinkFront(mOpenBuckets[theBucket], inNode, KDAIAStarNodeList::kOpenBucket);
      mOpenBucketLeast[theBucket] = std::min(mOpenBucketLeast[theBucket], inNode->mTotalCost);
    }
  }

  /// The list of a cost in the window (costs from the dearest down), or
  /// where it would go.
  typename std::vector<WindowCost>::iterator FindWindowCost(uint32_t inCost) {
    return std::lower_bound(mWindowCosts.begin(), mWindowCosts.end(), inCost,
                            [](const WindowCost& inEntry, uint32_t inWanted) { return inEntry.mCost > inWanted; });
  }

  /// Into the window before the nodes of equal cost (the newest first).
  void InsertIntoWindow(Node* inNode) {
    const uint32_t theCost = inNode->mTotalCost;
    WindowCost* theEntry;
    if (!mWindowCosts.empty() && mWindowCosts.back().mCost == theCost) {
      theEntry = &mWindowCosts.back();  // most often: the cheapest cost again
    } else if (mWindowCosts.empty() || mWindowCosts.back().mCost > theCost) {
      theEntry = &mWindowCosts.emplace_back(WindowCost{theCost, nullptr});  // a new cheapest cost
    } else {
      auto theFound = FindWindowCost(theCost);
      if (theFound->mCost != theCost) theFound = mWindowCosts.insert(theFound, WindowCost{theCost, nullptr});
      theEntry = &*theFound;
    }
    LinkFront(theEntry->mHead, inNode, KDAIAStarNodeList::kWindow);
    inNode->mWindowCost = theCost;
    ++mWindowLength;
  }

  /// By the cost the node entered with: an update lowers the node's cost
  /// before it is taken out.
  void RemoveFromWindow(Node* inNode) {
    auto theEntry = mWindowCosts.back().mCost == inNode->mWindowCost ? mWindowCosts.end() - 1
                                                                     : FindWindowCost(inNode->mWindowCost);
    if (inNode->mPrevious != nullptr) inNode->mPrevious->mNext = inNode->mNext; else theEntry->mHead = inNode->mNext;
    if (inNode->mNext != nullptr) inNode->mNext->mPrevious = inNode->mPrevious;
    if (theEntry->mHead == nullptr) mWindowCosts.erase(theEntry);
    --mWindowLength;
  }

  /// Keeps the 15 cheapest open nodes of the buckets (scanned from the last
  /// bucket, each chain from its head) and moves them into the window. Once
  /// 15 are kept, a bucket whose least cost is not below the worst kept one
  /// cannot change them and is passed over; each bucket walked learns its
  /// least cost again.
  void RefillWindow() {
    std::array<Node*, kWindowRefillCount> theKept{};
    uint32_t theKeptCount = 0;
    uint32_t theWorst = 0;
    for (size_t i = mOpenBuckets.size(); i-- > 0;) {
      if (mOpenBuckets[i] == nullptr) {
        mOpenBucketLeast[i] = kNoCost;
        continue;
      }
      if (theKeptCount == kWindowRefillCount && mOpenBucketLeast[i] >= theKept[theWorst]->mTotalCost) continue;
      uint32_t theLeast = kNoCost;
      for (Node* theNode = mOpenBuckets[i]; theNode != nullptr; theNode = theNode->mNext) {
        theLeast = std::min(theLeast, theNode->mTotalCost);
        if (theKeptCount < kWindowRefillCount) {
          // The worst of the first ones: the last found with the greatest cost.
          if (theKeptCount == 0 || theNode->mTotalCost >= theKept[theWorst]->mTotalCost) theWorst = theKeptCount;
          theKept[theKeptCount++] = theNode;
        } else if (theNode->mTotalCost < theKept[theWorst]->mTotalCost) {
          theKept[theWorst] = theNode;
          theWorst = 0;  // the first of the greatest-cost entries
          for (uint32_t k = 1; k < kWindowRefillCount; ++k) {
            if (theKept[k]->mTotalCost > theKept[theWorst]->mTotalCost) theWorst = k;
          }
        }
      }
      mOpenBucketLeast[i] = theLeast;
    }
    for (uint32_t k = theKeptCount; k-- > 0;) {
      Unlink(theKept[k]);
      InsertIntoWindow(theKept[k]);
    }
  }

  void LinkFront(Node*& ioHead, Node* inNode, KDAIAStarNodeList inList) {
    inNode->mList = inList;
    inNode->mPrevious = nullptr;
    inNode->mNext = ioHead;
    if (ioHead != nullptr) ioHead->mPrevious = inNode;
    ioHead = inNode;
  }

  Node*& HeadOf(Node* inNode) {
    switch (inNode->mList) {
      case KDAIAStarNodeList::kOpenBucket: return mOpenBuckets[BucketOf(inNode)];
      case KDAIAStarNodeList::kOpenList: return mOpenList;
      case KDAIAStarNodeList::kClosedBucket: return mClosedBuckets[BucketOf(inNode)];
      case KDAIAStarNodeList::kDiscarded: return mDiscarded;
      case KDAIAStarNodeList::kWindow: break;
      case KDAIAStarNodeList::kClosedList: break;
      case KDAIAStarNodeList::kNone: break;
    }
    return mClosedList;
  }

  void Unlink(Node* inNode) {
    if (inNode->mList == KDAIAStarNodeList::kNone) return;
    if (inNode->mList == KDAIAStarNodeList::kWindow) {
      RemoveFromWindow(inNode);
    } else {
      Node*& theHead = HeadOf(inNode);
      if (inNode->mPrevious != nullptr) inNode->mPrevious->mNext = inNode->mNext; else theHead = inNode->mNext;
      if (inNode->mNext != nullptr) inNode->mNext->mPrevious = inNode->mPrevious;
    }
    inNode->mNext = nullptr;
    inNode->mPrevious = nullptr;
    inNode->mList = KDAIAStarNodeList::kNone;
  }

  void GiveBlocksBack() {
    if (mRecordBlocks.empty()) return;
    GetPool().TakeBackBlocks(mRecordBlocks, mRecordsLent);
    mRecordBlocks.clear();
    mFreeRecords = nullptr;
    mUsedInLastBlock = 0;
    mRecordsLent = 0;
  }

  static constexpr uint32_t kNodesPerBlock = KDAIAStarNodePool<Node>::kNodesPerBlock;

  // Records: blocks borrowed from the pool, used in order, and the records
  // released since, handed out again last in first out.
  std::vector<Node*> mRecordBlocks;
  Node* mFreeRecords = nullptr;
  uint32_t mUsedInLastBlock = 0;
  uint32_t mRecordsLent = 0;
  bool mLastBlockIsNew = false;

  std::vector<WindowCost> mWindowCosts;  ///< the costs in the window, dearest first
  uint32_t mWindowLength = 0;
  std::array<uint32_t, kBuckets> mOpenBucketLeast{};  ///< at most each open bucket's least total cost
};
