// The bucketed depth order of records.
#include "rts/graphics/RTSUnitDepthSorter.h"

#include <cmath>

// Keeps one doubly linked list of records in bucket order, beside an array that points at the
// first node of each occupied bucket. Insert turns a depth into a bucket, uses that array to find
// the node to go in front of, and makes the new node its bucket's head. While the list has nodes,
// mLowest and mHighest are its first and last occupied buckets. Clear empties the list but keeps
// the bucket count, so inserting can start again at once.
UMemoryPool<RTSSorterNode> gSorterNodePool(1024, 64, 0);

RTSUnitDepthSorter::~RTSUnitDepthSorter() { Clear(); }

void RTSUnitDepthSorter::SetBucketCount(uint32_t inCount) {
  if (inCount == mBuckets.size()) return;
  mBuckets.assign(inCount, nullptr);
  mLastBucket = inCount == 0 ? 0 : inCount - 1;
  // The list keeps its order; new records sort in front of any bucket's
  // old ones only once they share a bucket again.
  mLowest = 0;
  mHighest = 0;
  if (mFirst != nullptr) Clear();
}

uint32_t RTSUnitDepthSorter::GetBucket(float inDepth, uint32_t inCount) {
  // Without this exit inCount - 1 would wrap to the largest uint32_t.
  if (inCount == 0) return 0;
  const uint32_t theLast = inCount - 1;
  const float thePosition = static_cast<float>(theLast) * inDepth;
  // Negative, past the far end, or not finite (a far distance of 0): the
  // last bucket.
  if (!std::isfinite(thePosition) || thePosition < 0.0f) return theLast;
  // Rounds to the nearest bucket: with 11 buckets, depth 0.34 gives 3.4 and bucket 3, while 0.36
  // gives 3.6 and bucket 4.
  const float theRounded = std::floor(thePosition + 0.5f);
  return theRounded >= static_cast<float>(theLast) ? theLast : static_cast<uint32_t>(theRounded);
}

void RTSUnitDepthSorter::InsertBefore(RTSSorterNode* inNode, RTSSorterNode* inBefore) {
  inNode->mNext = inBefore;
  inNode->mPrevious = inBefore->mPrevious;
  if (inBefore->mPrevious != nullptr) {
    inBefore->mPrevious->mNext = inNode;
  } else {
    mFirst = inNode;
  }
  inBefore->mPrevious = inNode;
}

void RTSUnitDepthSorter::Append(RTSSorterNode* inNode) {
  inNode->mNext = nullptr;
  inNode->mPrevious = mLast;
  if (mLast != nullptr) {
    mLast->mNext = inNode;
  } else {
    mFirst = inNode;
  }
  mLast = inNode;
}

void RTSUnitDepthSorter::Insert(const RTSUnitParameters* inRecord, float inDepth) {
  if (mBuckets.empty()) return;
  const uint32_t theBucket = GetBucket(inDepth, static_cast<uint32_t>(mBuckets.size()));
  RTSSorterNode* const theNode = gSorterNodePool.Take();
  theNode->mRecord = inRecord;
  if (mBuckets[theBucket] != nullptr) {
    InsertBefore(theNode, mBuckets[theBucket]);
  } else if (mFirst == nullptr) {
    Append(theNode);
    mLowest = mHighest = theBucket;
  } else if (mLowest < theBucket && theBucket < mHighest) {
    // With buckets 2 and 7 occupied, a record for bucket 4 passes 5 and 6 and goes in front of the
    // head of 7. mHighest is occupied, so the scan ends on a node.
    uint32_t theNext = theBucket + 1;
    while (theNext < mHighest && mBuckets[theNext] == nullptr) ++theNext;
    InsertBefore(theNode, mBuckets[theNext]);
  } else if (theBucket < mLowest || (theBucket == mLowest && mBuckets[mLowest] == nullptr)) {
    InsertBefore(theNode, mFirst);
    mLowest = theBucket;
  } else {
    Append(theNode);
    mHighest = theBucket;
  }
  mBuckets[theBucket] = theNode;
  mEmpty = false;
}

void RTSUnitDepthSorter::Clear() {
  if (mEmpty && mFirst == nullptr) return;
  for (RTSSorterNode* theNode = mFirst; theNode != nullptr;) {
    // Read before Return, since the node belongs to the pool afterwards.
    RTSSorterNode* const theNext = theNode->mNext;
    gSorterNodePool.Return(theNode);
    theNode = theNext;
  }
  mFirst = mLast = nullptr;
  // The heads still point at returned nodes, and a later Insert would link to them.
  std::fill(mBuckets.begin(), mBuckets.end(), nullptr);
  mLowest = mHighest = 0;
  mEmpty = true;
}

std::vector<const RTSUnitParameters*> RTSUnitDepthSorter::GetRecords() const {
  std::vector<const RTSUnitParameters*> theRecords;
  for (const RTSSorterNode* theNode = mFirst; theNode != nullptr; theNode = theNode->mNext) {
    theRecords.push_back(theNode->mRecord);
  }
  return theRecords;
}
