// Orders unit and tree records for drawing by depth: a list running from
// the nearest bucket to the farthest, and within a bucket from the newest
// record to the oldest. Insertion is constant time into an occupied bucket
// and otherwise scans at most the occupied range; list nodes come from a
// shared pool that keeps freed nodes, so steady frames allocate nothing.
// Graphics thread only; presentation only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UMemoryPool.h"

struct RTSUnitParameters;

struct RTSSorterNode {
  const RTSUnitParameters* mRecord = nullptr;
  RTSSorterNode* mPrevious = nullptr;
  RTSSorterNode* mNext = nullptr;
};

/// The nodes of every depth sorter's list.
extern UMemoryPool<RTSSorterNode> gSorterNodePool;

class RTSUnitDepthSorter {
 public:
  explicit RTSUnitDepthSorter(uint32_t inBucketCount = 0) { SetBucketCount(inBucketCount); }
  virtual ~RTSUnitDepthSorter();
  RTSUnitDepthSorter(const RTSUnitDepthSorter&) = delete;
  RTSUnitDepthSorter& operator=(const RTSUnitDepthSorter&) = delete;

  /// A new count drops the buckets (not the records' order in the list).
  void SetBucketCount(uint32_t inCount);
  uint32_t GetBucketCount() const { return static_cast<uint32_t>(mBuckets.size()); }
  /// inDepth runs from 0 (near) to 1 (far); anything outside, and a depth
  /// that is not a number, goes to the last bucket. Nothing is inserted
  /// while there are no buckets.
  void Insert(const RTSUnitParameters* inRecord, float inDepth);
  /// Gives every node back to the pool.
  void Clear();
  bool GetEmpty() const { return mEmpty; }
  /// The bucket inDepth falls into with inCount buckets.
  static uint32_t GetBucket(float inDepth, uint32_t inCount);

  /// The first node in drawing order (walk with mNext), or null.
  const RTSSorterNode* GetFirst() const { return mFirst; }
  /// The records in drawing order.
  std::vector<const RTSUnitParameters*> GetRecords() const;

 private:
  void InsertBefore(RTSSorterNode* inNode, RTSSorterNode* inBefore);
  void Append(RTSSorterNode* inNode);

  RTSSorterNode* mFirst = nullptr;
  RTSSorterNode* mLast = nullptr;
  std::vector<RTSSorterNode*> mBuckets;  ///< the first node of each bucket, or null
  uint32_t mLastBucket = 0;
  uint32_t mLowest = 0;
  uint32_t mHighest = 0;
  bool mEmpty = true;
};
