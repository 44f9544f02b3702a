// Events share one lock and one condition: waits for several events at once
// need no registration with each event, and the game's events are few and
// rarely set, so waking every waiter on a set costs nothing measurable.
#include "engine/ts/TSEvent.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct TSEventHub {
  std::mutex mMutex;
  std::condition_variable mChanged;
};

// Never destroyed: events are set and destroyed during static destruction.
TSEventHub& TSGetEventHub() {
  static TSEventHub* sHub = new TSEventHub;
  return *sHub;
}

}  // namespace

TSEvent::TSEvent(bool inManualReset, bool inInitiallySet) : mManualReset(inManualReset), mSet(inInitiallySet) {}

void TSEvent::Set() {
  TSEventHub& theHub = TSGetEventHub();
  {
    std::lock_guard theLock(theHub.mMutex);
    mSet = true;
  }
  theHub.mChanged.notify_all();
}

void TSEvent::Clear() {
  std::lock_guard theLock(TSGetEventHub().mMutex);
  mSet = false;
}

bool TSEvent::IsSet() const {
  std::lock_guard theLock(TSGetEventHub().mMutex);
  return mSet;
}

ESResult TSEvent::Wait(uint32_t inTimeout) {
  TSEvent* theSelf = this;
  uint32_t theIndex = 0;
  return WaitForAny(&theSelf, 1, inTimeout, theIndex);
}

ESResult TSEvent::WaitForAny(TSEvent* const* inEvents, uint32_t inCount, uint32_t inTimeout, uint32_t& outIndex) {
  TSEventHub& theHub = TSGetEventHub();
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(inTimeout);
  std::unique_lock theLock(theHub.mMutex);
  bool theTimeIsUp = false;
  for (;;) {
    for (uint32_t theIndex = 0; theIndex < inCount; ++theIndex) {
      TSEvent* theEvent = inEvents[theIndex];
      if (theEvent != nullptr && theEvent->mSet) {
        if (!theEvent->mManualReset) theEvent->mSet = false;
        outIndex = theIndex;
        return keseOK;
      }
    }
    if (theTimeIsUp || inTimeout == 0) break;
    if (inTimeout == kTSInfinite) {
      theHub.mChanged.wait(theLock);
    } else {
      // One more look after the time runs out, so a set that raced with the
      // deadline is not lost.
      theTimeIsUp = theHub.mChanged.wait_until(theLock, theDeadline) == std::cv_status::timeout;
    }
  }
  outIndex = inCount;
  return keseWaitTimeout;
}
