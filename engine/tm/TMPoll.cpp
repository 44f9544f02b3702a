// Poll timers on the engine clock; every difference is taken unsigned so the
// clock's wrap at 2^32 ms does no harm.
#include "engine/tm/TMPoll.h"

#include "engine/tm/TMTime.h"

// Counts elapsed periods on demand from two time stamps: mStartTime, set only by Start, gives the
// total, and mPeriodStart, which Poll also moves on, gives the current period.
TMPoll::TMPoll(uint32_t inPeriod, bool inStart, bool inOneShot) : mPeriod(inPeriod), mOneShot(inOneShot) {
  if (inStart) Start();
}

void TMPoll::Start() {
  mStartTime = TMGetTime();
  mPeriodStart = mStartTime;
  mRunning = true;
}

void TMPoll::Start(uint32_t inPeriod) {
  mPeriod = inPeriod;
  Start();
}

void TMPoll::Stop() { mRunning = false; }

uint32_t TMPoll::Poll() {
  if (!mRunning) return 0;
  uint32_t thePeriods = 1;
  if (mPeriod != 0) {
    const uint32_t theNow = TMGetTime();
    thePeriods = (theNow - mPeriodStart) / mPeriod;
    if (thePeriods == 0) return 0;
    // Moving by whole periods, not to theNow, keeps the remainder: with period 100 started at 0, a
    // poll at 250 returns 2 and leaves 200 here.
    mPeriodStart += thePeriods * mPeriod;
  }
  if (mOneShot) {
    mRunning = false;
    return 1;
  }
  return thePeriods;
}

uint32_t TMPoll::GetElapsed() const { return mRunning ? TMGetTime() - mStartTime : 0; }

uint32_t TMPoll::GetTimeLeft() const {
  if (!mRunning) return 0;
  const uint32_t theInPeriod = TMGetTime() - mPeriodStart;
  return theInPeriod >= mPeriod ? 0 : mPeriod - theInPeriod;
}
