// Writer-first read/write lock with nesting. Each thread keeps its own count
// of read holds per lock, so that a nested read never waits behind a waiting
// writer (which would wait for that very reader).
#include "engine/ts/TSReadWriteLock.h"

#include <utility>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSThreadKey.h"

namespace {

// Read holds of the calling thread, by lock; a few entries at most.
thread_local std::vector<std::pair<const TSReadWriteLock*, uint32_t>> sReadHolds;

uint32_t& TSReadHoldsOf(const TSReadWriteLock* inLock) {
  for (auto& theEntry : sReadHolds) {
    if (theEntry.first == inLock) return theEntry.second;
  }
  sReadHolds.emplace_back(inLock, 0);
  return sReadHolds.back().second;
}

void TSForgetEmptyReadHolds() {
  std::erase_if(sReadHolds, [](const auto& inEntry) { return inEntry.second == 0; });
}

}  // namespace

TSReadWriteLock::~TSReadWriteLock() { ESVerify(mReaders == 0 && mWriteDepth == 0); }

void TSReadWriteLock::ReadLock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::unique_lock theLock(mMutex);
  if (mWriter == theSelf) {
    ++mWriterReadDepth;
    return;
  }
  uint32_t& theHolds = TSReadHoldsOf(this);
  if (theHolds == 0) {
    mChanged.wait(theLock, [this] { return mWriter == 0 && mWaitingWriters == 0; });
  }
  ++theHolds;
  ++mReaders;
}

ESResult TSReadWriteLock::ReadUnlock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (mWriter == theSelf && mWriterReadDepth != 0) {
    --mWriterReadDepth;
    return keseOK;
  }
  uint32_t& theHolds = TSReadHoldsOf(this);
  if (!ESVerify(theHolds != 0)) {
    TSForgetEmptyReadHolds();
    return keseFailed;
  }
  --theHolds;
  if (theHolds == 0) TSForgetEmptyReadHolds();
  // Notified under the lock: a thread let in may destroy the lock at once.
  if (--mReaders == 0) mChanged.notify_all();
  return keseOK;
}

void TSReadWriteLock::WriteLock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::unique_lock theLock(mMutex);
  if (mWriter == theSelf) {
    ++mWriteDepth;
    return;
  }
  // A reader asking to write would wait for itself; it is a caller's fault,
  // reported, and the wait then ignores the caller's own reads (two threads
  // doing this at once still deadlock, as they would on any such lock).
  const uint32_t theOwnReads = TSReadHoldsOf(this);
  if (theOwnReads == 0) TSForgetEmptyReadHolds();
  ESVerify(theOwnReads == 0);
  ++mWaitingWriters;
  mChanged.wait(theLock, [this, theOwnReads] { return mWriter == 0 && mReaders == theOwnReads; });
  --mWaitingWriters;
  mWriter = theSelf;
  mWriteDepth = 1;
}

ESResult TSReadWriteLock::WriteUnlock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (!ESVerify(mWriter == theSelf && mWriteDepth != 0)) return keseFailed;
  if (--mWriteDepth != 0) return keseOK;
  if (mWriterReadDepth != 0) {
    TSReadHoldsOf(this) += mWriterReadDepth;
    mReaders += mWriterReadDepth;
    mWriterReadDepth = 0;
  }
  mWriter = 0;
  mChanged.notify_all();
  return keseOK;
}

bool TSReadWriteLock::IsWriteLockedByCurrentThread() const {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  return mWriter == theSelf;
}

uint32_t TSReadWriteLock::GetReadDepthOfCurrentThread() const {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  uint32_t theDepth = mWriter == theSelf ? mWriterReadDepth : 0;
  for (const auto& theEntry : sReadHolds) {
    if (theEntry.first == this) theDepth += theEntry.second;
  }
  return theDepth;
}

uint32_t TSReadWriteLock::GetWaitingWriterCount() const {
  std::lock_guard theLock(mMutex);
  return mWaitingWriters;
}
