// Writer-first read/write lock with nesting. Each thread keeps its own count
// of read holds per lock, so that a nested read never waits behind a waiting
// writer (which would wait for that very reader).
#include "engine/ts/TSReadWriteLock.h"

#include "engine/es/ESVerify.h"
#include "engine/ts/TSThreadKey.h"

namespace {

// More locks than any thread reads at once; a thread past it is reported and
// its further read holds are not tracked (their unlocks are then refused).
constexpr uint32_t kTSMaxReadHeldLocks = 64;

struct TSReadHold {
  const TSReadWriteLock* mLock;
  uint32_t mCount;
};

// Read holds of the calling thread, by lock. Trivially destructible, so that
// locks still work while static objects are destroyed at exit.
thread_local TSReadHold sReadHolds[kTSMaxReadHeldLocks];
thread_local uint32_t sReadHoldCount;

TSReadHold* TSFindReadHold(const TSReadWriteLock* inLock) {
  for (uint32_t theIndex = 0; theIndex < sReadHoldCount; ++theIndex) {
    if (sReadHolds[theIndex].mLock == inLock) return &sReadHolds[theIndex];
  }
  return nullptr;
}

uint32_t TSReadHoldsOf(const TSReadWriteLock* inLock) {
  const TSReadHold* theHold = TSFindReadHold(inLock);
  return theHold != nullptr ? theHold->mCount : 0;
}

void TSAddReadHolds(const TSReadWriteLock* inLock, uint32_t inCount) {
  if (TSReadHold* theHold = TSFindReadHold(inLock)) {
    theHold->mCount += inCount;
  } else if (ESVerify(sReadHoldCount < kTSMaxReadHeldLocks)) {
    sReadHolds[sReadHoldCount++] = TSReadHold{inLock, inCount};
  }
}

// False when the calling thread holds no read of the lock.
bool TSRemoveReadHold(const TSReadWriteLock* inLock) {
  TSReadHold* theHold = TSFindReadHold(inLock);
  if (theHold == nullptr) return false;
  if (--theHold->mCount == 0) *theHold = sReadHolds[--sReadHoldCount];
  return true;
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
  if (TSReadHoldsOf(this) == 0) {
    mChanged.wait(theLock, [this] { return mWriter == 0 && mWaitingWriters == 0; });
  }
  TSAddReadHolds(this, 1);
  ++mReaders;
}

ESResult TSReadWriteLock::ReadUnlock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (mWriter == theSelf && mWriterReadDepth != 0) {
    --mWriterReadDepth;
    return keseOK;
  }
  if (!ESVerify(TSRemoveReadHold(this))) return keseFailed;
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
  ESVerify(theOwnReads == 0);
  ++mWaitingWriters;
  mChanged.wait(theLock, [this, theOwnReads] { return mWriter == 0 && mReaders == theOwnReads; });
  --mWaitingWriters;
  mWriter = theSelf;
  mWriteDepth = 1;
}

bool TSReadWriteLock::TryWriteLock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (mWriter == theSelf) {
    ++mWriteDepth;
    return true;
  }
  if (mWriter != 0 || mReaders != 0 || mWaitingWriters != 0) return false;
  mWriter = theSelf;
  mWriteDepth = 1;
  return true;
}

ESResult TSReadWriteLock::WriteUnlock() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (!ESVerify(mWriter == theSelf && mWriteDepth != 0)) return keseFailed;
  if (--mWriteDepth != 0) return keseOK;
  if (mWriterReadDepth != 0) {
    TSAddReadHolds(this, mWriterReadDepth);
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
  return (mWriter == theSelf ? mWriterReadDepth : 0) + TSReadHoldsOf(this);
}

uint32_t TSReadWriteLock::GetWaitingWriterCount() const {
  std::lock_guard theLock(mMutex);
  return mWaitingWriters;
}
