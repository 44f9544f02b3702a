// The use-count protocol shared by every media class.
#include "kadrel/database/KDMedia.h"

#include <chrono>
#include <thread>

#include "engine/ts/TSCriticalSection.h"

namespace {
// Concurrent users wait for a load in progress by polling, as the media
// loaders may themselves take engine locks for a long while.
void WaitAMoment() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
}  // namespace

int32_t KDMedia::GetUseCount() const {
  TSCriticalSectionGuard theGuard(mClassLock);
  return mUseCount;
}

ESResult KDMedia::AcquireMedia() {
  mClassLock.Enter();
  while (mLoading.load(std::memory_order_acquire)) {
    // Another thread loads: count ourselves only once we know the outcome.
    mClassLock.Leave();
    WaitAMoment();
    mClassLock.Enter();
  }
  if (mUseCount > 0) {
    ++mUseCount;
    mClassLock.Leave();
    return keseOK;
  }
  mUseCount = 1;
  mLoading.store(true, std::memory_order_release);
  mClassLock.Leave();

  const ESResult theResult = LoadMedia();

  mClassLock.Enter();
  if (theResult != keseOK) mUseCount = 0;
  mLoading.store(false, std::memory_order_release);
  mClassLock.Leave();
  return theResult;
}

ESResult KDMedia::ReleaseMedia() {
  mClassLock.Enter();
  while (mLoading.load(std::memory_order_acquire)) {
    mClassLock.Leave();
    WaitAMoment();
    mClassLock.Enter();
  }
  ESResult theResult = keseOK;
  if (mUseCount == 1) {
    mUseCount = 0;
    if (UnloadMedia() == keseInUse) {
      mUseCount = 1;
      theResult = keseInUse;
    }
  } else if (mUseCount > 1) {
    --mUseCount;
  }
  mClassLock.Leave();
  return theResult;
}

void KDMedia::ReleaseAllUses() {
  TSCriticalSectionGuard theGuard(mClassLock);
  if (mUseCount > 0) {
    mUseCount = 0;
    UnloadMedia();
  }
}
