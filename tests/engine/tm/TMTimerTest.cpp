// Event timers: periodic signals, an interval changed while running, stop,
// one-shot, and refusal to start half set up. Only counts are checked, over
// waits bounded far beyond any expected time: no assertion on exact timing.
#include <gtest/gtest.h>

#include "engine/es/ESVerify.h"
#include "engine/tm/TMTimer.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"

namespace {

// Checks a TMTimer through the event it signals and through its own signal count. The fixture
// makes the event and sets the timer's type and event, but no interval; each test on it sets one
// before Start, as a timer without both refuses to run. Expected signals are awaited with the long
// limit, and silence is looked for over the short one.
constexpr uint32_t kPatience = 10000;
constexpr uint32_t kHour = 3600 * 1000;
// How long a test looks for a signal that must not come.
constexpr uint32_t kQuietLook = 50;

class TMTimerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TSScheduler::CreateEvent(mTick, false), keseOK);
    // As the simulation prepares its pacing timer.
    ASSERT_EQ(mTimer.Stop(), keseOK);
    ASSERT_EQ(mTimer.SetTimerType(kTMTimerPeriodic), keseOK);
    ASSERT_EQ(mTimer.SetEvent(mTick), keseOK);
  }
  void TearDown() override {
    // Stopped first, since a running timer would go on signalling an event that is being
    // destroyed.
    mTimer.Stop();
    TSScheduler::DestroyEvent(mTick);
  }
  void ExpectSignals(int inCount) {
    for (int theSignal = 0; theSignal < inCount; ++theSignal)
      ASSERT_EQ(mTick->Wait(kPatience), keseOK) << "signal " << theSignal;
  }

  TMTimer mTimer{0, 0, 1};
  TSEvent* mTick = nullptr;
};

}  // namespace

TEST_F(TMTimerFixture, SignalsItsEventEachInterval) {
  ASSERT_EQ(mTimer.SetInterval(5, 0), keseOK);
  ASSERT_EQ(mTimer.Start(), keseOK);
  EXPECT_TRUE(mTimer.IsRunning());
  ExpectSignals(4);
  // At least, not exactly: the timer keeps running and may signal again before the count is read.
  EXPECT_GE(mTimer.GetSignalCount(), 4u);
}

TEST_F(TMTimerFixture, IntervalChangeWhileRunningTakesEffect) {
  ASSERT_EQ(mTimer.SetInterval(kHour, 0), keseOK);
  ASSERT_EQ(mTimer.Start(), keseOK);
  EXPECT_EQ(mTick->Wait(kQuietLook), keseWaitTimeout);

  // The change must cut short the hour already under way. If it waited for that interval to end,
  // the first Wait would run out after 10 seconds.
  ASSERT_EQ(mTimer.SetInterval(5, 0), keseOK);
  EXPECT_TRUE(mTimer.IsRunning());
  ExpectSignals(3);

  ASSERT_EQ(mTimer.SetInterval(kHour, 0), keseOK);
  // A signal from the 5 ms interval may still be pending and would end the quiet wait at once.
  mTick->Clear();
  const uint32_t theCount = mTimer.GetSignalCount();
  EXPECT_EQ(mTick->Wait(kQuietLook), keseWaitTimeout);
  EXPECT_EQ(mTimer.GetSignalCount(), theCount);
  EXPECT_EQ(mTimer.GetInterval(), kHour);
}

TEST_F(TMTimerFixture, StopEndsTheSignalsAndStartResumesThem) {
  ASSERT_EQ(mTimer.SetInterval(5, 0), keseOK);
  ASSERT_EQ(mTimer.Start(), keseOK);
  ExpectSignals(2);
  ASSERT_EQ(mTimer.Stop(), keseOK);
  mTick->Clear();
  const uint32_t theCount = mTimer.GetSignalCount();
  EXPECT_EQ(mTick->Wait(kQuietLook), keseWaitTimeout);
  EXPECT_EQ(mTimer.GetSignalCount(), theCount);
  ASSERT_EQ(mTimer.Start(), keseOK);
  ExpectSignals(2);
}

TEST_F(TMTimerFixture, OneShotSignalsOnceAndStops) {
  ASSERT_EQ(mTimer.SetTimerType(kTMTimerOneShot), keseOK);
  ASSERT_EQ(mTimer.SetInterval(5, 0), keseOK);
  ASSERT_EQ(mTimer.Start(), keseOK);
  ExpectSignals(1);
  EXPECT_FALSE(mTimer.IsRunning());
  EXPECT_EQ(mTimer.GetSignalCount(), 1u);
}

TEST(TMTimer, RefusesToStartWithoutEventOrIntervalAndRefusesBadValues) {
  TMTimer theTimer(0, 0, 1);
  EXPECT_EQ(theTimer.Start(), keseNotInitialized);
  TSEvent theEvent(false);
  theTimer.SetEvent(&theEvent);
  // The event is now set but the interval is still 0, so Start refuses again. The constructor
  // accepts 0, while SetInterval does not.
  EXPECT_EQ(theTimer.Start(), keseNotInitialized);
  EXPECT_FALSE(theTimer.IsRunning());
  // Zeroed here so that the count below covers only the two refused calls.
  ESResetVerifyFailureCount();
  EXPECT_EQ(theTimer.SetInterval(0), keseOutOfRange);
  EXPECT_EQ(theTimer.SetTimerType(2), keseOutOfRange);
  EXPECT_EQ(ESGetVerifyFailureCount(), 2u);
  EXPECT_EQ(theTimer.GetTimerType(), kTMTimerPeriodic);
}
