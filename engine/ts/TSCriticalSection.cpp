// Re-entrant critical section with an owner check on leave.
#include "engine/ts/TSCriticalSection.h"

#include "engine/es/ESVerify.h"
#include "engine/ts/TSThreadKey.h"

TSCriticalSection::~TSCriticalSection() { ESVerify(mDepth == 0); }

void TSCriticalSection::Enter() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::unique_lock theLock(mMutex);
  if (mOwner == theSelf) {
    ++mDepth;
    return;
  }
  mFree.wait(theLock, [this] { return mDepth == 0; });
  mOwner = theSelf;
  mDepth = 1;
}

bool TSCriticalSection::TryEnter() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (mDepth != 0 && mOwner != theSelf) return false;
  mOwner = theSelf;
  ++mDepth;
  return true;
}

ESResult TSCriticalSection::Leave() {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  if (!ESVerify(mDepth != 0 && mOwner == theSelf)) return keseFailed;
  if (--mDepth != 0) return keseOK;
  mOwner = 0;
  // Notified under the lock: the next holder may destroy the section as soon
  // as it has it, and this call must be done with it by then.
  mFree.notify_one();
  return keseOK;
}

bool TSCriticalSection::IsHeldByCurrentThread() const {
  const uint64_t theSelf = TSGetCurrentThreadKey();
  std::lock_guard theLock(mMutex);
  return mDepth != 0 && mOwner == theSelf;
}
