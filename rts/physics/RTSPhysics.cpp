// The simulation thread's loop, its mailbox, the pacing timer and the saved
// record of the lower half.
#include "rts/physics/RTSPhysics.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSBasicFile.h"
#include "engine/tm/TMTime.h"
#include "engine/um/UMFloatingPoint.h"
#include "engine/tm/TMTimer.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/ne/NEMessage.h"

// Runs the simulation on its own thread, paced by a timer and steered by messages. The constructor
// starts the thread, which waits in Main until StartMainLoop, so the derived class's operations
// aren't called from it before that object is complete. A loop turn takes at most one message and,
// while the clock runs, waits for the timer's event and lets RunTimerBatch run up to two ticks.
// Posted messages are numbered under a lock and Main counts those handled, which tells PostAndWait
// when its own is done. Persist and Restore carry the clock and generator state in one fixed
// order.
RTSPhysics::RTSPhysics(TSEvent* inRenderNow, TMTimer* inTimer, uint32_t inDefaultTickRate, int32_t inThreadPriority,
                       bool inStartThread)
    : mRenderNow(inRenderNow),
      mTimer(inTimer),
      mClockPercent(ClockPercentFromEnvironment()),
      mDefaultTickRate(inDefaultTickRate == 0 ? 1 : inDefaultTickRate) {
  ESVerify(TSScheduler::CreateEvent(this->mThreadCreated) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadDone) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mStartThreadMainLoop) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mTimerTick, false) == keseOK);
  if (mTimer != nullptr) {
    mTimer->Stop();
    mTimer->SetTimerType(kTMTimerPeriodic);
    mTimer->SetEvent(mTimerTick);
    mTimer->SetInterval(GetTimerInterval(), 0);
  }
  ESVerify(TSScheduler::CreateCriticalSection(this->mServerMessageQueueLock) == keseOK);
  if (inStartThread) {
    ESVerify(TSScheduler::CreateThread(this->mThread, RTSPhysics::Main, (void*)this) == keseOK);
    if (mThread != nullptr) {
      ESVerify(this->mThread->SetPriority(inThreadPriority) == keseOK);
      mThreadCreated->Wait();
      mThread->SetName("Physics");
    }
  }
}

RTSPhysics::~RTSPhysics() {
  // The timer lets go of mTimerTick before that event is destroyed, and the thread goes before the
  // events it waits on.
  if (mTimer != nullptr) {
    mTimer->Stop();
    mTimer->SetEvent(nullptr);
  }
  if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
  for (TSEvent* theEvent : {mThreadCreated, mThreadDone, mStartThreadMainLoop, mTimerTick}) {
    if (theEvent != nullptr) TSScheduler::DestroyEvent(theEvent);
  }
  if (mServerMessageQueueLock != nullptr) {
    {
      TSCriticalSectionGuard theGuard(*mServerMessageQueueLock);
      for (NEMessage* theMessage : mServerMessageQueue) theMessage->Dereference();
      mServerMessageQueue.clear();
    }
    TSScheduler::DestroyCriticalSection(mServerMessageQueueLock);
  }
}

void RTSPhysics::GetNetworkTurns(uint32_t& outProcessed, uint32_t& outCurrent) const {
  outProcessed = 0;
  outCurrent = 0;
}

uint32_t RTSPhysics::GetTimerInterval() const {
  // A 100 ms tick at speed 200 and clock 100 gives 100 * 10000 / 20000 = 50 ms; at speed 25 it
  // gives 400. The product is taken in 64 bits so that long ticks don't overflow, and the lower
  // bound of 1 also keeps Main from dividing by zero.
  const uint64_t theInterval =
      uint64_t{mTickMilliseconds} * 10000u / (uint64_t{std::max(mSpeedPercent, 1u)} * std::max(mClockPercent, 1u));
  return static_cast<uint32_t>(std::clamp<uint64_t>(theInterval, 1, UINT32_MAX));
}

uint32_t RTSPhysics::ClockPercentFromEnvironment() {
  const char* const theText = std::getenv("ORVANE_CLOCK_PERCENT");
  // Five characters are enough for 10000 and keep the sum below from overflowing. Signs, spaces
  // and decimal points fail the digit test and give 100.
  if (theText == nullptr || *theText == '\0' || std::strlen(theText) > 5) return 100;
  uint32_t thePercent = 0;
  for (const char* c = theText; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 100;
    thePercent = thePercent * 10 + static_cast<uint32_t>(*c - '0');
  }
  return thePercent >= 1 && thePercent <= 10000 ? thePercent : 100;
}

ESResult RTSPhysics::RearmTimer(bool inStart) {
  if (mTimer == nullptr) return keseOK;
  mTimer->Stop();
  mTimer->SetInterval(GetTimerInterval(), 0);
  return inStart ? mTimer->Start() : keseOK;
}

void RTSPhysics::SetSpeedMode(int32_t inMode) {
  // An unknown mode runs at 100 percent, though mSpeedMode keeps it as given.
  mSpeedPercent = inMode == kSpeedFast ? 200u : inMode == kSpeedSlow ? 25u : 100u;
  mSpeedMode = inMode;
  RearmTimer(true);
}

void RTSPhysics::SetTickLength(float inSeconds) {
  // A length of 0 or less (or not a number) has no rate; keep the current one.
  if (!ESVerify(inSeconds > 0.0f && std::isfinite(inSeconds))) return;
  if (inSeconds != mTickLength) {
    mTickLength = inSeconds;
    const float theMilliseconds = inSeconds * 1000.0f;
    const float theRate = 1.0f / inSeconds;
    // Both conversions cut off the fraction: 0.125 s gives 125 ms and 8 ticks per second, 0.3 s
    // gives 3 per second, and a tick of 2 s gives 0 per second.
    mTickMilliseconds = static_cast<uint32_t>(std::fabs(theMilliseconds));
    mTicksPerSecond = static_cast<uint32_t>(std::fabs(theRate));
    if (mTickMilliseconds == 0) mTickMilliseconds = 1;  // the timer needs an interval above 0
    RearmTimer(mRunning);
  }
  UpdateTickTiming();
}

float RTSPhysics::RandomFloatInRange(float inLow, float inHigh) { return inLow + RandomFloat() * (inHigh - inLow); }

int32_t RTSPhysics::RandomIntFromDraw(float inDraw, int32_t inLow, int32_t inHigh) {
  // The span is worked out in double because high - low can exceed an int32_t. For 1 to 6 a draw
  // of 0.5 gives 0.5 * 6 + 1 = 4, while 0.95 gives 6.7, which rounds to 7 and is folded back to 6.
  const double theSpan = static_cast<double>(inHigh) - static_cast<double>(inLow) + 1.0;
  const float theValue = static_cast<float>(static_cast<double>(inDraw) * theSpan + static_cast<double>(inLow));
  int32_t theResult = static_cast<int32_t>(std::floor(static_cast<double>(theValue) + 0.5));
  if (static_cast<int64_t>(theResult) == static_cast<int64_t>(inHigh) + 1) theResult = inHigh;
  return theResult;
}

void RTSPhysics::SeedRandom(uint32_t inSeed) {
  mRandomNumberGenerator.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, inSeed == 0 ? 1u : inSeed);
  mHasRestoredSeed = false;
}

bool RTSPhysics::ReseedWithRestoredValue() {
  if (!mHasRestoredSeed) return false;
  SeedRandom(mRestoredSeed);
  return true;
}

ESResult RTSPhysics::Post(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  if (mThread == nullptr) return keseNotInitialized;
  // The lock covers both the post and the count, so ticket numbers follow the mailbox order. A
  // failed post isn't counted, as the loop would never handle it and later tickets would stay out
  // of reach.
  std::lock_guard<std::mutex> theGuard(mPostLock);
  const ESResult theResult = mThread->Post(inId, inA, inB, true, false);
  if (theResult == keseOK) ++mMessagesPosted;
  return theResult;
}

// Must not be called on the simulation thread while its loop runs: the loop could not reach the
// message it is waiting for.
ESResult RTSPhysics::PostAndWait(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  if (mThread == nullptr) {
    HandleThreadMessage(inId, inA, inB);
    return keseOK;
  }
  uint64_t theTicket = 0;
  {
    std::lock_guard<std::mutex> theGuard(mPostLock);
    const ESResult theResult = mThread->Post(inId, inA, inB, true, false);
    if (theResult != keseOK) return theResult;
    // With 7 messages posted and 5 handled, this one gets ticket 8 and the wait ends when the
    // handled count reaches 8.
    theTicket = ++mMessagesPosted;
  }
  // A loop that ended meanwhile handles nothing more.
  while (mMessagesHandled.load(std::memory_order_acquire) < theTicket && !mThreadDone->IsSet()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return keseOK;
}

// StartMainLoop must have been called, since a thread still waiting for it reads no messages and
// never sets mThreadDone.
ESResult RTSPhysics::PostQuitAndWait() {
  if (mThread == nullptr) return keseNotInitialized;
  const ESResult theResult = Post(kRTSPhysicsQuit);
  if (theResult != keseOK) return theResult;
  return mThreadDone->Wait();
}

void RTSPhysics::StartMainLoop() {
  if (mStartThreadMainLoop != nullptr) mStartThreadMainLoop->Set();
}

void RTSPhysics::StopClock() {
  mRunning = false;
  if (mTimer != nullptr) mTimer->Stop();
  // Cleared after the timer stops, so that a tick already signalled doesn't set off a batch when
  // the clock starts again.
  if (mTimerTick != nullptr) mTimerTick->Clear();
  mTicksDone = 0;
  mTicksPending = 0;
}

void RTSPhysics::HandleThreadMessage(uint32_t inId, uintptr_t /*inA*/, uintptr_t /*inB*/) {
  switch (inId) {
    case kRTSPhysicsQuit:
      mQuit = true;
      break;
    case kRTSPhysicsStop:
      StopClock();
      break;
    case kRTSPhysicsStopAndResetRate:
      StopClock();
      // StopClock has cleared mRunning by now, so SetTickLength changes the interval but leaves
      // the timer stopped. A default rate of 8 gives 0.125 s.
      SetTickLength(1.0f / static_cast<float>(mDefaultTickRate));
      mTicksDone = 0;
      mTicksPending = 0;
      break;
    case kRTSPhysicsStart:
      mTicksDone = 0;
      mTicksPending = 0;
      if (mTimerTick != nullptr) mTimerTick->Clear();
      if (mTimer != nullptr) mTimer->Start();
      mRunning = true;
      break;
    default:
      break;
  }
}

void RTSPhysics::RunTimerBatch() {
  // One tick is owed for this wake, on top of those Main added for missed ones.
  mTicksPending += 1;
  uint32_t theProcessed = 0;
  uint32_t theCurrent = 0;
  GetNetworkTurns(theProcessed, theCurrent);
  // With 5 turns processed and the network at 7, 6 < 7 holds and the limit of the turn is passed
  // over; at 6 it doesn't, and one turn of lag counts as normal.
  if (theProcessed + 1 < theCurrent) {
    mTicksPending = kCatchUpTicks;
  } else {
    const uint32_t theLeft = GetTicksLeftInTurn();
    // Four ticks owed with two left in the turn become two, and the rest are dropped. With none
    // left one tick is still run.
    if (theLeft < mTicksPending) mTicksPending = theLeft == 0 ? 1 : theLeft;
  }
  for (int32_t i = 0; i < 2; ++i) {
    if (mTicksPending == 0 || !mRunning) break;
    Tick();
    mTicksDone += 1;
    mTicksPending -= 1;
  }
}

uint32_t RTSPhysics::Main(void* inArgument) {
  RTSPhysics* const theThis = static_cast<RTSPhysics*>(inArgument);
  theThis->mThreadCreated->Set();
  theThis->mStartThreadMainLoop->Wait();
  UMSetFloatingPointPrecision(kumPrecision53);
  uint32_t theLastWake = 0;
  while (!theThis->mQuit) {
    uint32_t theId = 0;
    uintptr_t theA = 0;
    uintptr_t theB = 0;
    const bool theHasMessage = theThis->mThread->Receive(theId, theA, theB) == keseOK;
    // Every machine must round alike, whatever a library left behind.
    if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
    if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
    if (theHasMessage) {
      theThis->HandleThreadMessage(theId, theA, theB);
      // Counted only after the handling, with release order, so that a waiter in PostAndWait that
      // sees the new count also sees what the message changed.
      theThis->mMessagesHandled.fetch_add(1, std::memory_order_release);
    }
    // Tested after the message is handled, so stop and quit still work while the flag is cleared.
    if (!theThis->mReloadFlag.load(std::memory_order_acquire) && !theThis->mQuit) {
      // The game is being replaced: no tick, no idle turn on a world that
      // is being taken apart.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // With the clock stopped the loop still serves idle work and drawing, and the sleep keeps it
    // from spinning.
    if (!theThis->mRunning || theThis->mQuit) {
      theThis->IdleUpdate();
      if (theThis->mRenderNow != nullptr) theThis->mRenderNow->Set();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    // At an interval of 50, a gap of 170 since the last wake gives 3, and 2 are added because
    // RunTimerBatch adds one itself. Unsigned subtraction keeps the gap right when the time value
    // wraps.
    const uint32_t theBehind = (TMGetTime() - theLastWake) / theThis->GetTimerInterval();
    if (theBehind > 1) theThis->mTicksPending += theBehind - 1;
    while (theThis->mTimerTick->Wait(kTimerWatchdog) == keseWaitTimeout) {
      // A timer that stopped firing is re-armed; the loop never stops.
      const ESResult theStart = theThis->RearmTimer(true);
      ESDebugOut("!RTSPhysics::Main: the timer wasn't ticking. Performed a hard reset on the timer.\n");
      // Any result but a timeout ends the wait, so the batch below then runs without a timer
      // event.
      if (theStart != keseWaitTimeout) break;
    }
    // Taken before the ticks run, so their own running time counts in the next gap.
    theLastWake = TMGetTime();
    theThis->BeginTicks();
    theThis->RunTimerBatch();
    if (theThis->mRenderNow != nullptr) theThis->mRenderNow->Set();
    theThis->EndTicks();
  }
  theThis->mThreadDone->Set();
  return 0;
}

// The order and widths here are the saved format and must match Restore; flags take one byte.
// Speed settings and owed ticks are left out.
ESResult RTSPhysics::Persist(FSBasicFile& outFile) const {
  ESResult r = outFile.Write(mRandomNumberGenerator.GetSeed());
  if (r == keseOK) r = outFile.Write(mReserved);
  if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(mRunning ? 1 : 0));
  if (r == keseOK) r = outFile.Write(mTickLength);
  if (r == keseOK) r = outFile.Write(mTickMilliseconds);
  if (r == keseOK) r = outFile.Write(mTicksPerSecond);
  if (r == keseOK) r = outFile.Write(mTicksDone);
  if (r == keseOK) r = outFile.Write(mDefaultTickRate);
  if (r == keseOK) r = outFile.Write(static_cast<uint8_t>(mQuit ? 1 : 0));
  if (r == keseOK) r = outFile.Write(mRecordFrames);
  return r;
}

ESResult RTSPhysics::Restore(FSBasicFile& inFile, uint32_t /*inMajor*/, uint32_t /*inMinor*/) {
  uint32_t theSeed = 0;
  uint8_t theRunning = 0;
  uint8_t theQuit = 0;
  ESResult r = inFile.Read(theSeed);
  if (r == keseOK) {
    SeedRandom(theSeed);
    // Set after SeedRandom, which clears mHasRestoredSeed; the other order would lose the value
    // ReseedWithRestoredValue needs.
    mRestoredSeed = theSeed;
    mHasRestoredSeed = true;
  }
  if (r == keseOK) r = inFile.Read(mReserved);
  if (r == keseOK) r = inFile.Read(theRunning);  // the clock keeps its current state
  if (r == keseOK) r = inFile.Read(mTickLength);
  if (r == keseOK) r = inFile.Read(mTickMilliseconds);
  if (r == keseOK && mTickMilliseconds == 0) mTickMilliseconds = 1;
  if (r == keseOK) r = inFile.Read(mTicksPerSecond);
  if (r == keseOK) r = inFile.Read(mTicksDone);
  if (r == keseOK) r = inFile.Read(mDefaultTickRate);
  if (r == keseOK && mDefaultTickRate == 0) mDefaultTickRate = 1;
  if (r == keseOK) r = inFile.Read(theQuit);
  if (r == keseOK) mQuit = theQuit != 0;
  if (r == keseOK) r = inFile.Read(mRecordFrames);
  mTicksPending = 0;
  // The timer takes up the restored interval even after a failed read, when fields read so far
  // keep their new values. A read error is returned ahead of a timer error.
  const ESResult theStart = RearmTimer(mRunning);
  return r != keseOK ? r : theStart;
}
