// Events: waits that end by a set or by their time limit, manual and
// automatic reset, and waiting for the first of several events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"

namespace {

// Limit in milliseconds for waits that are expected to succeed; a broken event then fails the test
// instead of hanging it.
constexpr uint32_t kPatience = 10000;

// One row: how the event is made, whether it is set before the wait, and what the wait and the
// event must show afterwards. mSetAfterwards is what tells the two reset kinds apart.
struct WaitCase {
  const char* mName;
  bool mManualReset;
  bool mSetFirst;
  uint32_t mTimeout;
  ESResult mExpected;
  bool mSetAfterwards;
};

class TSEventWait : public ::testing::TestWithParam<WaitCase> {};

}  // namespace

TEST_P(TSEventWait, EndsBySetOrByTimeLimit) {
  const WaitCase& theCase = GetParam();
  TSEvent* theEvent = nullptr;
  ASSERT_EQ(TSScheduler::CreateEvent(theEvent, theCase.mManualReset), keseOK);
  if (theCase.mSetFirst) theEvent->Set();
  // Taken before the wait begins, so the measured time covers at least the whole wait.
  const auto theStart = std::chrono::steady_clock::now();
  EXPECT_EQ(theEvent->Wait(theCase.mTimeout), theCase.mExpected);
  if (theCase.mExpected == keseWaitTimeout) {
    // A time-out may come late on a busy machine, never early.
    EXPECT_GE(std::chrono::steady_clock::now() - theStart, std::chrono::milliseconds(theCase.mTimeout));
  }
  EXPECT_EQ(theEvent->IsSet(), theCase.mSetAfterwards);
  EXPECT_EQ(TSScheduler::DestroyEvent(theEvent), keseOK);
}

// A limit of 0 only looks at the state. In AutoSetIsConsumed the wait succeeds at once and IsSet
// is then false, while the manual event stays set.
INSTANTIATE_TEST_SUITE_P(Cases, TSEventWait,
                         ::testing::Values(WaitCase{"ManualSetStaysSet", true, true, 0, keseOK, true},
                                           WaitCase{"AutoSetIsConsumed", false, true, kPatience, keseOK, false},
                                           WaitCase{"ManualUnsetOnlyLooks", true, false, 0, keseWaitTimeout, false},
                                           WaitCase{"AutoUnsetTimesOut", false, false, 30, keseWaitTimeout, false},
                                           WaitCase{"ManualUnsetTimesOut", true, false, 30, keseWaitTimeout, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(TSEvent, SetOnAnotherThreadEndsAWaitWithoutLimit) {
  // This event only shows that the waiter is running, not that it already waits. The order does
  // not matter, because theWake stays set until a wait consumes it.
  TSEvent theStarted;
  TSEvent theWake(false);
  std::atomic<int> theResult{-1};
  std::thread theWaiter([&] {
    theStarted.Set();
    theResult = theWake.Wait(kTSInfinite);
  });
  ASSERT_EQ(theStarted.Wait(kPatience), keseOK);
  theWake.Set();
  theWaiter.join();
  EXPECT_EQ(theResult, keseOK);
  EXPECT_FALSE(theWake.IsSet());
}

TEST(TSEvent, ClearUndoesASet) {
  TSEvent theEvent;
  theEvent.Set();
  theEvent.Clear();
  EXPECT_EQ(theEvent.Wait(0), keseWaitTimeout);
}

TEST(TSEvent, WaitForAnyTakesTheFirstSetInOrderAndClearsOnlyIt) {
  // True makes a manual event that stays set, false one that a successful wait clears.
  TSEvent theExit(true), thePause(false), theStart(false);
  // The null entry is skipped but keeps its place, so thePause is index 2 and theStart index 3.
  TSEvent* theEvents[] = {&theExit, nullptr, &thePause, &theStart};
  thePause.Set();
  theStart.Set();
  // 99 can be neither an index nor the count, so a call that leaves the output alone would be
  // noticed.
  uint32_t theIndex = 99;
  ASSERT_EQ(TSEvent::WaitForAny(theEvents, 4, kPatience, theIndex), keseOK);
  EXPECT_EQ(theIndex, 2u);
  EXPECT_FALSE(thePause.IsSet());
  EXPECT_TRUE(theStart.IsSet());
  ASSERT_EQ(TSEvent::WaitForAny(theEvents, 4, kPatience, theIndex), keseOK);
  EXPECT_EQ(theIndex, 3u);
  // Both automatic events are used up by now and theExit is unset; a time-out reports the count,
  // 4, as the index.
  EXPECT_EQ(TSEvent::WaitForAny(theEvents, 4, 0, theIndex), keseWaitTimeout);
  EXPECT_EQ(theIndex, 4u);

  std::thread theSetter([&theExit] { theExit.Set(); });
  EXPECT_EQ(TSEvent::WaitForAny(theEvents, 4, kPatience, theIndex), keseOK);
  theSetter.join();
  EXPECT_EQ(theIndex, 0u);
  EXPECT_TRUE(theExit.IsSet());
}
