// The tile storage as it ordered, found and released nodes before the
// open window became a heap and the cells an index: a sorted window walked
// on every insert, node look-ups through the window and the hash chains, and
// grids cleared at every set-up. Kept only as the reference the differential
// tests compare the game's storages against.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/u/U2DRectangle.h"
#include "kadrel/ai/KDAIAStarNode.h"
#include "kadrel/ai/KDAIAStarStorage.h"

/// The per-record free list the reference storages take their nodes from,
/// shared by every reference storage of one family.
template <class Node>
class KDAIAStarOracleNodePool {
 public:
  static constexpr uint32_t kNodesPerBlock = 512;
  static KDAIAStarOracleNodePool& Get() {
    static KDAIAStarOracleNodePool* const sPool = new KDAIAStarOracleNodePool();
    return *sPool;
  }
  Node* Allocate() {
    Node* theNode = mFree;
    if (theNode != nullptr) {
      mFree = theNode->mNext;
    } else {
      if (mBlocks.empty() || mUsedInLastBlock == kNodesPerBlock) {
        mBlocks.push_back(std::make_unique<Node[]>(kNodesPerBlock));
        mUsedInLastBlock = 0;
      }
      theNode = &mBlocks.back()[mUsedInLastBlock++];
    }
    *theNode = Node{};
    return theNode;
  }
  void Release(Node* inNode) {
    if (inNode == nullptr) return;
    inNode->mNext = mFree;
    inNode->mList = KDAIAStarNodeList::kNone;
    mFree = inNode;
  }

 private:
  KDAIAStarOracleNodePool() = default;
  std::vector<std::unique_ptr<Node[]>> mBlocks;
  uint32_t mUsedInLastBlock = 0;
  Node* mFree = nullptr;
};

template <class Node, uint32_t kBuckets>
class KDAIAStarOracleNodeSets {
 public:
  using NodeType = Node;
  static constexpr uint32_t kBucketCount = kBuckets;
  /// Nodes moved into the sorted window when it runs empty.
  static constexpr uint32_t kWindowRefillCount = 15;

  KDAIAStarOracleNodeSets() = default;
  KDAIAStarOracleNodeSets(const KDAIAStarOracleNodeSets&) = delete;
  KDAIAStarOracleNodeSets& operator=(const KDAIAStarOracleNodeSets&) = delete;
  ~KDAIAStarOracleNodeSets() { ReleaseAllNodes(); }

  static KDAIAStarOracleNodePool<Node>& GetPool() { return KDAIAStarOracleNodePool<Node>::Get(); }
  void ReleaseNode(Node* inNode) { GetPool().Release(inNode); }

  /// Best-first insertion: into the sorted window when the node is not dearer
  /// than the window's last node, otherwise at the front of its open bucket.
  void AddToOpen(Node* inNode) {
    PlaceOpen(inNode);
    MarkCell(inNode, kkdaiCellOpen, inNode);
  }
  /// The open node of least total cost, removed; null when there is none.
  Node* PopBestOpen() {
    if (mWindowHead == nullptr) RefillWindow();
    Node* theNode = mWindowHead;
    if (theNode == nullptr) return nullptr;
    Unlink(theNode);
    UnmarkCell(theNode, kkdaiCellOpen);
    return theNode;
  }
  /// Last-in-first-out open list of the floods.
  void PushOpen(Node* inNode) {
    LinkFront(mOpenList, inNode, KDAIAStarNodeList::kOpenList);
    MarkCell(inNode, kkdaiCellOpen, inNode);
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
    MarkCell(inNode, kkdaiCellClosed, inNode);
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
  /// empty. Open: window, open list, buckets from last to first; closed:
  /// closed list, buckets from last to first.
  Node* ExtractNearestOpen(int32_t inX, int32_t inY) {
    Nearest theNearest{inX, inY};
    for (Node* theNode = mWindowHead; theNode != nullptr; theNode = theNode->mNext) theNearest.Consider(theNode);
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
    if (mWindowHead != nullptr || mOpenList != nullptr) return false;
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

  /// Every node of the sets in this order: the sorted window, the closed
  /// list, the closed buckets, the open list, the open buckets (bucket arrays
  /// from the last bucket to the first).
  template <class F>
  void ForEachSearchedNode(F inVisit) const {
    for (const Node* theNode = mWindowHead; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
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

  uint8_t GetCellFlags(uint32_t inCell) const { return inCell < mFlags.size() ? mFlags[inCell] : 0; }
  void SetCellFlags(uint32_t inCell, uint8_t inFlags) {
    if (inCell < mFlags.size()) mFlags[inCell] = inFlags;
  }
  /// The node recorded for a cell by the fast kinds (null otherwise).
  Node* GetCellNode(uint32_t inCell) const { return inCell < mPointers.size() ? mPointers[inCell] : nullptr; }
  uint32_t GetWindowLength() const {
    uint32_t theLength = 0;
    for (const Node* theNode = mWindowHead; theNode != nullptr; theNode = theNode->mNext) ++theLength;
    return theLength;
  }
  const Node* GetWindowHead() const { return mWindowHead; }

 protected:
  /// Gives every node (all sets, the current node, a result node held in no
  /// set) back to the pool and forgets the path.
  void ReleaseAllNodes() {
    ReleaseChain(mWindowHead);
    mWindowTail = nullptr;
    ReleaseChain(mOpenList);
    ReleaseChain(mClosedList);
    ReleaseChain(mDiscarded);
    for (Node*& theHead : mOpenBuckets) ReleaseChain(theHead);
    for (Node*& theHead : mClosedBuckets) ReleaseChain(theHead);
    if (mPathEnd != nullptr && mPathEnd != mCurrentNode && mPathEnd->mList == KDAIAStarNodeList::kNone) {
      ReleaseNode(mPathEnd);
    }
    if (mCurrentNode != nullptr && mCurrentNode->mList == KDAIAStarNodeList::kNone) ReleaseNode(mCurrentNode);
    mCurrentNode = nullptr;
    mPathEnd = nullptr;
    mPathCursor = nullptr;
  }
  void AllocateBuckets() {
    mOpenBuckets.assign(kBuckets, nullptr);
    mClosedBuckets.assign(kBuckets, nullptr);
  }
  void FreeBuckets() {
    mOpenBuckets = {};
    mClosedBuckets = {};
  }
  /// The open or closed node of a cell; with a pointer grid one read,
  /// otherwise the window and the cell's bucket chain are walked.
  Node* FindInSet(uint32_t inCell, int32_t inX, int32_t inY, uint8_t inBit) const {
    if ((GetCellFlags(inCell) & inBit) == 0) return nullptr;
    if (!mPointers.empty()) return mPointers[inCell];
    if (inBit == kkdaiCellOpen) {
      for (Node* theNode = mWindowHead; theNode != nullptr; theNode = theNode->mNext) {
        if (theNode->mCell == inCell) return theNode;
      }
    }
    const std::vector<Node*>& theBuckets = inBit == kkdaiCellOpen ? mOpenBuckets : mClosedBuckets;
    if (theBuckets.empty()) return nullptr;
    for (Node* theNode = theBuckets[BucketOf(inX, inY)]; theNode != nullptr; theNode = theNode->mNext) {
      if (theNode->mCell == inCell) return theNode;
    }
    return nullptr;
  }

  static uint32_t BucketOf(int32_t inX, int32_t inY) {
    return (16u * static_cast<uint32_t>(inX) + static_cast<uint32_t>(inY)) % kBuckets;
  }
  static uint32_t BucketOf(const Node* inNode) { return BucketOf(inNode->mX, inNode->mY); }

  // Sets
  std::vector<Node*> mClosedBuckets;
  std::vector<Node*> mOpenBuckets;
  Node* mClosedList = nullptr;
  Node* mOpenList = nullptr;
  Node* mWindowHead = nullptr;
  Node* mWindowTail = nullptr;
  Node* mPathEnd = nullptr;
  Node* mPathCursor = nullptr;
  Node* mCurrentNode = nullptr;
  Node* mDiscarded = nullptr;
  // Cells
  std::vector<uint8_t> mFlags;
  std::vector<Node*> mPointers;  ///< empty for the kinds without a pointer grid
  bool mClosedInList = false;    ///< closed set as a list (fast kinds) or in buckets

 private:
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

  static void ConsiderBuckets(const std::vector<Node*>& inBuckets, Nearest& ioNearest) {
    for (size_t i = inBuckets.size(); i-- > 0;) {
      for (Node* theNode = inBuckets[i]; theNode != nullptr; theNode = theNode->mNext) ioNearest.Consider(theNode);
    }
  }
  template <class F>
  static void VisitBuckets(const std::vector<Node*>& inBuckets, F& inVisit) {
    for (size_t i = inBuckets.size(); i-- > 0;) {
      for (const Node* theNode = inBuckets[i]; theNode != nullptr; theNode = theNode->mNext) inVisit(*theNode);
    }
  }

  void MarkCell(Node* inNode, uint8_t inBit, Node* inPointer) {
    if (inNode->mCell >= mFlags.size()) return;
    mFlags[inNode->mCell] |= inBit;
    if (!mPointers.empty()) mPointers[inNode->mCell] = inPointer;
  }
  void UnmarkCell(Node* inNode, uint8_t inBit) {
    if (inNode->mCell >= mFlags.size()) return;
    mFlags[inNode->mCell] &= static_cast<uint8_t>(~inBit);
    if (!mPointers.empty() && mPointers[inNode->mCell] == inNode) mPointers[inNode->mCell] = nullptr;
  }

  void PlaceOpen(Node* inNode) {
    if (mWindowHead != nullptr && inNode->mTotalCost <= mWindowTail->mTotalCost) {
      InsertIntoWindow(inNode);
    } else {
      LinkFront(mOpenBuckets[BucketOf(inNode)], inNode, KDAIAStarNodeList::kOpenBucket);
    }
  }

  /// Before the first window node whose total cost is not below the node's
  /// (so the newest of equal costs comes first), else at the tail.
  void InsertIntoWindow(Node* inNode) {
    Node* theBefore = mWindowHead;
    while (theBefore != nullptr && theBefore->mTotalCost < inNode->mTotalCost) theBefore = theBefore->mNext;
    inNode->mList = KDAIAStarNodeList::kWindow;
    inNode->mNext = theBefore;
    if (theBefore == nullptr) {
      inNode->mPrevious = mWindowTail;
      if (mWindowTail != nullptr) mWindowTail->mNext = inNode; else mWindowHead = inNode;
      mWindowTail = inNode;
      return;
    }
    inNode->mPrevious = theBefore->mPrevious;
    if (theBefore->mPrevious != nullptr) theBefore->mPrevious->mNext = inNode; else mWindowHead = inNode;
    theBefore->mPrevious = inNode;
  }

  /// Keeps the 15 cheapest open nodes of the buckets (scanned from the last
  /// bucket, each chain from its head) and moves them into the window.
  void RefillWindow() {
    std::array<Node*, kWindowRefillCount> theKept{};
    uint32_t theKeptCount = 0;
    uint32_t theWorst = 0;
    for (size_t i = mOpenBuckets.size(); i-- > 0;) {
      for (Node* theNode = mOpenBuckets[i]; theNode != nullptr; theNode = theNode->mNext) {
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
      case KDAIAStarNodeList::kWindow: return mWindowHead;
      case KDAIAStarNodeList::kOpenBucket: return mOpenBuckets[BucketOf(inNode)];
      case KDAIAStarNodeList::kOpenList: return mOpenList;
      case KDAIAStarNodeList::kClosedBucket: return mClosedBuckets[BucketOf(inNode)];
      case KDAIAStarNodeList::kDiscarded: return mDiscarded;
      case KDAIAStarNodeList::kClosedList: break;
      case KDAIAStarNodeList::kNone: break;
    }
    return mClosedList;
  }

  void Unlink(Node* inNode) {
    if (inNode->mList == KDAIAStarNodeList::kNone) return;
    Node*& theHead = HeadOf(inNode);
    if (inNode->mPrevious != nullptr) inNode->mPrevious->mNext = inNode->mNext; else theHead = inNode->mNext;
    if (inNode->mNext != nullptr) {
      inNode->mNext->mPrevious = inNode->mPrevious;
    } else if (inNode->mList == KDAIAStarNodeList::kWindow) {
      mWindowTail = inNode->mPrevious;
    }
    inNode->mNext = nullptr;
    inNode->mPrevious = nullptr;
    inNode->mList = KDAIAStarNodeList::kNone;
  }

  void ReleaseChain(Node*& ioHead) {
    while (ioHead != nullptr) {
      Node* theNode = ioHead;
      ioHead = theNode->mNext;
      if (theNode == mCurrentNode) mCurrentNode = nullptr;
      if (theNode == mPathEnd) mPathEnd = nullptr;
      ReleaseNode(theNode);
    }
  }
};

class KDAIAStarOracleStorage : public KDAIAStarOracleNodeSets<KDAIAStarNode, 53> {
 public:
  using Node = KDAIAStarNode;
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kSliced;
  /// Tiles cleared around the dirty rectangle before the next search.
  static constexpr int32_t kDirtyMargin = 2;

  KDAIAStarOracleStorage() = default;
  virtual ~KDAIAStarOracleStorage() = default;

  /// Gives every node back to the pool, frees the bucket arrays and forgets
  /// the path. The grids stay.
  virtual void Reset() {
    ReleaseAllNodes();
    FreeBuckets();
  }
  /// Starts a search over inSize1 × inSize2 tiles (x below size1, y below
  /// size2): every node back to the pool, the grids fitted and cleared
  /// (AllocateNodes), empty buckets. Returns true.
  /// Fits the grids to the size and clears them: only around the dirty
  /// rectangle when the size is unchanged and the rectangle is valid.

  /// A zeroed node for a tile, from the shared pool.
  Node* AllocateNode(int32_t inX, int32_t inY) {
    Node* theNode = GetPool().Allocate();
    theNode->mX = inX;
    theNode->mY = inY;
    theNode->mCell = CellOf(inX, inY);
    return theNode;
  }
  Node* FindOpen(int32_t inX, int32_t inY) const { return FindInSet(CellOf(inX, inY), inX, inY, kkdaiCellOpen); }
  Node* FindClosed(int32_t inX, int32_t inY) const {
    return FindInSet(CellOf(inX, inY), inX, inY, kkdaiCellClosed);
  }
  /// The open node, else the closed node, of the tile, each found as
  /// before; outFlags gets the tile's open and closed bits.
  Node* FindReached(int32_t inX, int32_t inY, uint8_t& outFlags) const {
    outFlags = GetTileFlags(inX, inY) & (kkdaiCellOpen | kkdaiCellClosed);
    Node* theOpen = FindOpen(inX, inY);
    return theOpen != nullptr ? theOpen : FindClosed(inX, inY);
  }
  Node* ExtractNearestOpen(const U2DPoint& inTarget) {
    return KDAIAStarOracleNodeSets::ExtractNearestOpen(inTarget.mX, inTarget.mY);
  }
  Node* ExtractNearestClosed(const U2DPoint& inTarget) {
    return KDAIAStarOracleNodeSets::ExtractNearestClosed(inTarget.mX, inTarget.mY);
  }

  /// Grows the dirty rectangle to include the tile.
  void TouchTile(int32_t inX, int32_t inY) {
    if (!mDirtyValid) {
      mDirty.SetToPoint({inX, inY});
      mDirtyValid = true;
    } else {
      mDirty.Extend({inX, inY});
    }
  }
  /// Pre-marks a tile inside the grid as passable or impassable.
  bool IsInside(int32_t inX, int32_t inY) const {
    return static_cast<uint32_t>(inX) < static_cast<uint32_t>(mSize1) &&
           static_cast<uint32_t>(inY) < static_cast<uint32_t>(mSize2);
  }
  uint32_t CellOf(int32_t inX, int32_t inY) const {
    return static_cast<uint32_t>(inX) * static_cast<uint32_t>(mSize2) + static_cast<uint32_t>(inY);
  }
  uint8_t GetTileFlags(int32_t inX, int32_t inY) const { return IsInside(inX, inY) ? GetCellFlags(CellOf(inX, inY)) : 0; }
  uint8_t& TileFlags(int32_t inX, int32_t inY) { return mFlags[CellOf(inX, inY)]; }

  /// The path read backwards: false when there is nothing (more) to yield.
  bool GetFirstPathPoint(int32_t& outX, int32_t& outY) { return Yield(GetFirstPathNode(), outX, outY); }
  bool GetNextPathPoint(int32_t& outX, int32_t& outY) { return Yield(GetNextPathNode(), outX, outY); }

  const U2DRectangle& GetDirtyRectangle() const { return mDirty; }
  bool IsDirtyRectangleValid() const { return mDirtyValid; }
  int32_t GetSize1() const { return mSize1; }
  int32_t GetSize2() const { return mSize2; }

 protected:
  /// Reallocates the grids when the size changed or none exists; answers
  /// whether it did (they are then all clear).
  /// Clears flags (and pointers) over the row-major run of cells from the
  /// rectangle's least corner to its greatest, grown by the margin and
  /// clamped to the grid.

  U2DRectangle mDirty;  ///< tiles whose passability the search looked at
  bool mHasPointerGrid = false;  ///< the fast kinds keep a node pointer per tile
  int32_t mSize1 = 0;
  int32_t mSize2 = 0;
  bool mDirtyValid = false;

 public:
  virtual bool SetUp(int32_t inSize1, int32_t inSize2) {
    ReleaseAllNodes();
    AllocateNodes(inSize1, inSize2);
    mSize1 = inSize1;
    mSize2 = inSize2;
    AllocateBuckets();
    return true;
  }

  virtual void AllocateNodes(int32_t inSize1, int32_t inSize2) {
    if (!FitGrids(inSize1, inSize2, mHasPointerGrid)) {
      if (mDirtyValid && !mDirty.IsEmpty()) {
        ClearRun(mDirty, kDirtyMargin);
      } else {
        ClearAll();
      }
    }
    mDirty = U2DRectangle{};
    mDirtyValid = false;
  }

  void SetTilePassability(int32_t inX, int32_t inY, bool inPassable) {
    if (!IsInside(inX, inY)) return;
    uint8_t& theFlags = TileFlags(inX, inY);
    theFlags = static_cast<uint8_t>((theFlags & ~(kkdaiCellPassable | kkdaiCellBlocked)) |
                                    (inPassable ? kkdaiCellPassable : kkdaiCellBlocked));
    TouchTile(inX, inY);
  }

  bool FitGrids(int32_t inSize1, int32_t inSize2, bool inWithPointers) {
    const size_t theCells = static_cast<size_t>(std::max(inSize1, 0)) * static_cast<size_t>(std::max(inSize2, 0));
    const bool theSameSize = inSize1 == mSize1 && inSize2 == mSize2 && mFlags.size() == theCells &&
                             (!inWithPointers || mPointers.size() == theCells) && theCells > 0;
    mSize1 = inSize1;
    mSize2 = inSize2;
    if (theSameSize) return false;
    mFlags.assign(theCells, 0);
    if (inWithPointers) mPointers.assign(theCells, nullptr);
    return true;
  }

  void ClearRun(const U2DRectangle& inRectangle, int32_t inMargin) {
    if (mSize1 <= 0 || mSize2 <= 0) return;
    const int32_t theFirstX = std::clamp(inRectangle.mLeastX - inMargin, 0, mSize1 - 1);
    const int32_t theFirstY = std::clamp(inRectangle.mLeastY - inMargin, 0, mSize2 - 1);
    const int32_t theLastX = std::clamp(inRectangle.mGreatestX + inMargin, 0, mSize1 - 1);
    const int32_t theLastY = std::clamp(inRectangle.mGreatestY + inMargin, 0, mSize2 - 1);
    const uint32_t theFirst = CellOf(theFirstX, theFirstY);
    const uint32_t theLast = CellOf(theLastX, theLastY);
    if (theLast < theFirst) return;
    std::fill(mFlags.begin() + theFirst, mFlags.begin() + theLast + 1, uint8_t{0});
    if (!mPointers.empty()) std::fill(mPointers.begin() + theFirst, mPointers.begin() + theLast + 1, nullptr);
  }

  void ClearAll() {
    std::fill(mFlags.begin(), mFlags.end(), uint8_t{0});
    std::fill(mPointers.begin(), mPointers.end(), nullptr);
  }

 private:
  static bool Yield(const Node* inNode, int32_t& outX, int32_t& outY) {
    if (inNode == nullptr) return false;
    outX = inNode->mX;
    outY = inNode->mY;
    return true;
  }
};

/// The bounded storage's reference: best first with a pointer grid and a
/// closed list, cleared around the dirty rectangle.
class KDAIAStarOracleBoundedStorage : public KDAIAStarOracleStorage {
 public:
  static constexpr KDAIAStarLoop kLoop = KDAIAStarLoop::kBounded;
  KDAIAStarOracleBoundedStorage() {
    mHasPointerGrid = true;
    mClosedInList = true;
  }
  U2DRectangle& GetAreaRectangle() { return mArea; }
  void SetAreaRectangle(const U2DRectangle& inArea) { mArea = inArea; }

 private:
  U2DRectangle mArea;
};

/// The graph storage's reference over the same sets (27 buckets).
using KDAIAStarOracleGraphSets = KDAIAStarOracleNodeSets<KDAIAStarGraphNode, 27>;
