// Timers: one worker thread per timer, made on the first start and kept until
// the timer goes, sleeping on a condition until the next due moment or a
// change. Due moments advance by whole intervals so the pace does not drift;
// a timer that fell behind (a suspended host) skips the missed signals
// instead of giving them in a burst.
#include "engine/tm/TMTimer.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSEvent.h"

using TMTimerClock = std::chrono::steady_clock;

struct TMTimerState {
  mutable std::mutex mMutex;
  std::condition_variable mChanged;
  uint32_t mInterval = 0;
  uint32_t mResolution = 0;
  uint32_t mTimerType = kTMTimerPeriodic;
  TSEvent* mEvent = nullptr;
  bool mRunning = false;
  bool mQuit = false;
  TMTimerClock::time_point mLastDue;  ///< start or last signal
  TMTimerClock::time_point mNextDue;
  uint32_t mSignalCount = 0;
  std::thread mWorker;
};

namespace {

bool TMIsKnownTimerType(uint32_t inTimerType) {
  return inTimerType == kTMTimerOneShot || inTimerType == kTMTimerPeriodic;
}

}  // namespace

TMTimer::TMTimer(uint32_t inInterval, uint32_t inResolution, uint32_t inTimerType)
    : mState(std::make_unique<TMTimerState>()) {
  mState->mInterval = inInterval;
  mState->mResolution = inResolution;
  mState->mTimerType = ESVerify(TMIsKnownTimerType(inTimerType)) ? inTimerType : kTMTimerPeriodic;
}

TMTimer::~TMTimer() {
  {
    std::lock_guard theLock(mState->mMutex);
    mState->mQuit = true;
    mState->mRunning = false;
  }
  mState->mChanged.notify_all();
  if (mState->mWorker.joinable()) mState->mWorker.join();
}

ESResult TMTimer::Start() {
  {
    std::lock_guard theLock(mState->mMutex);
    if (mState->mEvent == nullptr || mState->mInterval == 0) return keseNotInitialized;
    mState->mLastDue = TMTimerClock::now();
    mState->mNextDue = mState->mLastDue + std::chrono::milliseconds(mState->mInterval);
    mState->mRunning = true;
    if (!mState->mWorker.joinable()) mState->mWorker = std::thread(&TMTimer::Run, this);
  }
  mState->mChanged.notify_all();
  return keseOK;
}

ESResult TMTimer::Stop() {
  {
    std::lock_guard theLock(mState->mMutex);
    mState->mRunning = false;
  }
  mState->mChanged.notify_all();
  return keseOK;
}

bool TMTimer::IsRunning() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mRunning;
}

ESResult TMTimer::SetInterval(uint32_t inInterval, uint32_t inResolution) {
  if (!ESVerify(inInterval != 0)) return keseOutOfRange;
  {
    std::lock_guard theLock(mState->mMutex);
    mState->mInterval = inInterval;
    mState->mResolution = inResolution;
    mState->mNextDue = mState->mLastDue + std::chrono::milliseconds(inInterval);
  }
  mState->mChanged.notify_all();
  return keseOK;
}

uint32_t TMTimer::GetInterval() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mInterval;
}

uint32_t TMTimer::GetResolution() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mResolution;
}

ESResult TMTimer::SetTimerType(uint32_t inTimerType) {
  if (!ESVerify(TMIsKnownTimerType(inTimerType))) return keseOutOfRange;
  std::lock_guard theLock(mState->mMutex);
  mState->mTimerType = inTimerType;
  return keseOK;
}

uint32_t TMTimer::GetTimerType() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mTimerType;
}

ESResult TMTimer::SetEvent(TSEvent* inEvent) {
  std::lock_guard theLock(mState->mMutex);
  mState->mEvent = inEvent;
  return keseOK;
}

TSEvent* TMTimer::GetEvent() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mEvent;
}

uint32_t TMTimer::GetSignalCount() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mSignalCount;
}

void TMTimer::Run() {
  TMTimerState& theState = *mState;
  std::unique_lock theLock(theState.mMutex);
  while (!theState.mQuit) {
    if (!theState.mRunning) {
      theState.mChanged.wait(theLock);
      continue;
    }
    const auto theNow = TMTimerClock::now();
    if (theNow < theState.mNextDue) {
      // Woken early by a change or spuriously: look at the state again.
      theState.mChanged.wait_until(theLock, theState.mNextDue);
      continue;
    }
    // The event is set under the timer's lock, so that after Stop or
    // SetInterval returns no signal of the old schedule can follow.
    if (theState.mEvent != nullptr) theState.mEvent->Set();
    ++theState.mSignalCount;
    if (theState.mTimerType == kTMTimerOneShot) {
      theState.mRunning = false;
      continue;
    }
    const auto theInterval = std::chrono::milliseconds(theState.mInterval);
    theState.mLastDue = theState.mNextDue;
    theState.mNextDue += theInterval;
    if (theState.mNextDue <= theNow) {
      theState.mLastDue = theNow;
      theState.mNextDue = theNow + theInterval;
    }
  }
}
