/*
 * Drives the physics clock by hand: apart from the last test there is no thread, and messages and
 * timer batches are direct calls. The tick length, the speed mode and the clock's percentage
 * together give the timer's interval; a start message sets the clock running, and a batch then
 * weighs processed against current network turns to decide how many ticks to run. A small subclass
 * counts those ticks and supplies the network's figures from plain fields. Random draws and the
 * saved record are checked through the seed they leave behind. Tests that start a timer stop it
 * again before it goes out of scope.
 */
#include "rts/physics/RTSPhysics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/tm/TMTimer.h"
#include "engine/ne/NEMessage.h"

namespace {

/// The lower half alone, without a thread: counts what the loop asks of it.
class TestPhysics : public RTSPhysics {
 public:
  /// Real time unless a case asks for another pace, whatever the
  /// environment the tests run in.
  explicit TestPhysics(TMTimer* inTimer, uint32_t inClockPercent = 100) : RTSPhysics(nullptr, inTimer, 1, 15, false) {
    mClockPercent = inClockPercent;
  }
  void QueueServerMessage(NEMessage* inMessage) override { mServerMessageQueue.push_back(inMessage); }
  void UpdateTickTiming() override { ++mTimingUpdates; }
  void BeginTicks() override {}
  void IdleUpdate() override {}
  void Tick() override { ++mTicks; }
  void CreateGameTimer() override {}
  void EndTicks() override {}
  uint32_t GetTicksLeftInTurn() const override { return mLeft; }
  void GetNetworkTurns(uint32_t& outProcessed, uint32_t& outCurrent) const override {
    outProcessed = mProcessed;
    outCurrent = mCurrent;
  }
  void RunBatch() { RunTimerBatch(); }

  int32_t mTimingUpdates = 0;
  int32_t mTicks = 0;
  uint32_t mLeft = 0;
  uint32_t mProcessed = 0;
  uint32_t mCurrent = 0;
};

struct IntervalCase {
  int32_t mMode;
  uint32_t mInterval;
};

class RTSPhysicsIntervalTest : public testing::TestWithParam<IntervalCase> {};

// The tick starts at one second, so the intervals are 1000 × 4, 1000 and 1000 / 2; an unknown mode
// such as 7 counts as normal speed. Setting a mode also starts the timer, hence the Stop at the
// end.
TEST_P(RTSPhysicsIntervalTest, SpeedModeScalesTheTimerInterval) {
  TMTimer theTimer;
  TestPhysics thePhysics(&theTimer);
  thePhysics.SetSpeedMode(GetParam().mMode);
  EXPECT_EQ(thePhysics.GetTimerInterval(), GetParam().mInterval);
  EXPECT_EQ(theTimer.GetInterval(), GetParam().mInterval);
  EXPECT_TRUE(theTimer.IsRunning());
  theTimer.Stop();
}

INSTANTIATE_TEST_SUITE_P(Modes, RTSPhysicsIntervalTest,
                         testing::Values(IntervalCase{0, 4000}, IntervalCase{1, 1000}, IntervalCase{2, 500},
                                         IntervalCase{7, 1000}));

struct ClockCase {
  const char* mVariable;  ///< ORVANE_CLOCK_PERCENT, or null for none
  uint32_t mPercent;
  int32_t mMode;
  float mTickSeconds;
  uint32_t mInterval;
};

class RTSPhysicsClockTest : public testing::TestWithParam<ClockCase> {};

// The clock's pace divides the timer's interval, never the tick's length.
TEST_P(RTSPhysicsClockTest, TheClocksPaceDividesOnlyTheTimersInterval) {
  const ClockCase& theCase = GetParam();
  const char* const theOld = std::getenv("ORVANE_CLOCK_PERCENT");
  // Copied before setenv, which may invalidate the text getenv returned. From here on theOld is
  // just compared with null.
  const std::string theKept = theOld != nullptr ? theOld : "";
  if (theCase.mVariable != nullptr) {
    setenv("ORVANE_CLOCK_PERCENT", theCase.mVariable, 1);
  } else {
    unsetenv("ORVANE_CLOCK_PERCENT");
  }
  const uint32_t thePercent = RTSPhysics::ClockPercentFromEnvironment();
  // Put back before the first check, so the environment is restored whatever the checks find; a
  // variable that was unset is unset again.
  if (theOld != nullptr) {
    setenv("ORVANE_CLOCK_PERCENT", theKept.c_str(), 1);
  } else {
    unsetenv("ORVANE_CLOCK_PERCENT");
  }
  EXPECT_EQ(thePercent, theCase.mPercent);
  TMTimer theTimer;
  TestPhysics thePhysics(&theTimer, thePercent);
  thePhysics.SetSpeedMode(theCase.mMode);
  thePhysics.SetTickLength(theCase.mTickSeconds);
  EXPECT_EQ(theTimer.GetInterval(), theCase.mInterval);
  EXPECT_EQ(thePhysics.mTickMilliseconds, static_cast<uint32_t>(theCase.mTickSeconds * 1000.0f + 0.5f));
  theTimer.Stop();
}

// The interval is tick × 100 / percent, halved at fast speed and never under 1 ms: 25 ms at 10000
// percent and fast speed would be 0.125 and becomes 1. 10000 is still accepted; 0, 10001,
// negative, huge or partly numeric text gives 100.
INSTANTIATE_TEST_SUITE_P(
    Paces, RTSPhysicsClockTest,
    testing::Values(ClockCase{nullptr, 100, RTSPhysics::kSpeedNormal, 0.025f, 25},
                    ClockCase{"2500", 2500, RTSPhysics::kSpeedNormal, 0.025f, 1},
                    ClockCase{"400", 400, RTSPhysics::kSpeedNormal, 1.0f, 250},
                    ClockCase{"400", 400, RTSPhysics::kSpeedFast, 1.0f, 125},
                    ClockCase{"10000", 10000, RTSPhysics::kSpeedFast, 0.025f, 1},
                    ClockCase{"0", 100, RTSPhysics::kSpeedNormal, 1.0f, 1000},
                    ClockCase{"10001", 100, RTSPhysics::kSpeedNormal, 1.0f, 1000},
                    ClockCase{"99999999999", 100, RTSPhysics::kSpeedNormal, 1.0f, 1000},
                    ClockCase{"-50", 100, RTSPhysics::kSpeedNormal, 1.0f, 1000},
                    ClockCase{"25x", 100, RTSPhysics::kSpeedNormal, 1.0f, 1000},
                    ClockCase{"", 100, RTSPhysics::kSpeedSlow, 1.0f, 4000}));

// A new length changes the timer's interval without starting it. The timing update runs even when
// the length is unchanged, so two calls count two. Zero, negative and infinite lengths give no
// usable rate and are refused.
TEST(RTSPhysicsTest, TickLengthSetsMillisecondsRateAndTimer) {
  TMTimer theTimer;
  TestPhysics thePhysics(&theTimer);
  thePhysics.SetTickLength(0.25f);
  EXPECT_EQ(thePhysics.mTickMilliseconds, 250u);
  EXPECT_EQ(thePhysics.mTicksPerSecond, 4u);
  EXPECT_EQ(theTimer.GetInterval(), 250u);
  EXPECT_FALSE(theTimer.IsRunning());  // the clock is stopped
  thePhysics.SetTickLength(0.25f);
  EXPECT_EQ(thePhysics.mTimingUpdates, 2);
  EXPECT_EQ(thePhysics.mTickMilliseconds, 250u);
  // Lengths without a rate leave the timing as it was.
  for (const float theBad : {0.0f, -1.0f, std::numeric_limits<float>::infinity()}) {
    thePhysics.SetTickLength(theBad);
    EXPECT_EQ(thePhysics.mTickMilliseconds, 250u) << theBad;
    EXPECT_EQ(thePhysics.mTicksPerSecond, 4u) << theBad;
  }
}

TEST(RTSPhysicsTest, StartAndStopMessages) {
  TMTimer theTimer;
  TestPhysics thePhysics(&theTimer);
  // Start must drop these waiting ticks, so that a clock set going again doesn't rush through an
  // old backlog.
  thePhysics.mTicksPending = 5;
  thePhysics.HandleThreadMessage(kRTSPhysicsStart, 0, 0);
  EXPECT_TRUE(thePhysics.mRunning);
  EXPECT_TRUE(theTimer.IsRunning());
  EXPECT_EQ(thePhysics.mTicksPending, 0u);
  thePhysics.SetTickLength(0.5f);
  thePhysics.HandleThreadMessage(kRTSPhysicsStopAndResetRate, 0, 0);
  EXPECT_FALSE(thePhysics.mRunning);
  EXPECT_FALSE(theTimer.IsRunning());
  EXPECT_EQ(thePhysics.mTickMilliseconds, 1000u);
  thePhysics.HandleThreadMessage(kRTSPhysicsQuit, 0, 0);
  EXPECT_TRUE(thePhysics.mQuit);
}

TEST(RTSPhysicsTest, BatchRunsAtMostTwoTicksAndNeverMoreThanTheTurnHolds) {
  TestPhysics thePhysics(nullptr);
  thePhysics.mRunning = true;
  // The network is two turns ahead: catch up at two ticks an interval.
  thePhysics.mProcessed = 3;
  // Turn 5 against 3 raises the pending ticks to kCatchUpTicks; this batch runs two of them and
  // the rest wait.
  thePhysics.mCurrent = 5;
  thePhysics.RunBatch();
  EXPECT_EQ(thePhysics.mTicks, 2);
  EXPECT_EQ(thePhysics.mTicksPending, RTSPhysics::kCatchUpTicks - 2);
  // In step with the network and no ticks left: one tick takes the next turn.
  thePhysics.mCurrent = 4;
  // One turn ahead counts as in step. The turn has no ticks left, so the seven waiting ticks are
  // cut to one and the surplus is dropped, not carried over: the total goes from 2 to 3.
  thePhysics.mTicksPending = 7;
  thePhysics.RunBatch();
  EXPECT_EQ(thePhysics.mTicks, 3);
  EXPECT_EQ(thePhysics.mTicksPending, 0u);
  // A stopped clock runs nothing.
  thePhysics.mRunning = false;
  thePhysics.RunBatch();
  EXPECT_EQ(thePhysics.mTicks, 3);
}

// The draw is multiplied by the number of values, rounded to the nearest, added to the low end and
// capped at the high end. 0.3 × 2 = 0.6 gives 1; 0.999 × 10 = 9.99 rounds to 10 and is capped at
// 9. The low end thus gets half a share: in 0..1, 0 comes from draws below about 0.25.
TEST(RTSPhysicsTest, RandomIntRoundsItsDraw) {
  struct Case {
    float mDraw;
    int32_t mLow, mHigh, mExpected;
  };
  const Case theCases[] = {{0.2f, 0, 1, 0}, {0.3f, 0, 1, 1}, {0.9f, 0, 1, 1}, {0.0f, 5, 5, 5},
                           {0.999f, 5, 5, 5}, {0.999f, 0, 9, 9}, {0.04f, 0, 9, 0}, {0.06f, 0, 9, 1}};
  for (const Case& c : theCases) {
    EXPECT_EQ(RTSPhysics::RandomIntFromDraw(c.mDraw, c.mLow, c.mHigh), c.mExpected)
        << c.mDraw << " in " << c.mLow << ".." << c.mHigh;
  }
}

TEST(RTSPhysicsTest, DrawsComeFromTheSeededGenerator) {
  TestPhysics a(nullptr);
  TestPhysics b(nullptr);
  a.SeedRandom(0);
  EXPECT_EQ(a.GetRandomSeed(), 1u);
  a.SeedRandom(77);
  b.SeedRandom(77);
  for (int32_t i = 0; i < 50; ++i) {
    // A range of one value still uses up a draw. That keeps the two generators level: a makes 50
    // integer draws, b 50 float draws, and their seeds must match at the end.
    EXPECT_EQ(a.RandomInt(5, 5), 5);
    const float theValue = b.RandomFloatInRange(2.0f, 4.0f);
    EXPECT_GE(theValue, 2.0f);
    EXPECT_LT(theValue, 4.0f);
  }
  EXPECT_EQ(a.GetRandomSeed(), b.GetRandomSeed());
}

TEST(RTSPhysicsTest, SavedRecordRoundTripsAndSeedZeroBecomesOne) {
  TestPhysics theSaved(nullptr);
  theSaved.SeedRandom(1234);
  theSaved.SetTickLength(0.5f);
  theSaved.mTicksDone = 9;
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(theFile), keseOK);
  EXPECT_EQ(theFile.GetLength(), 31u);
  theFile.SetPosition(0);
  TestPhysics theRestored(nullptr);
  ASSERT_EQ(theRestored.Restore(theFile, 0, 0), keseOK);
  EXPECT_EQ(theRestored.GetRandomSeed(), 1234u);
  EXPECT_EQ(theRestored.mTickMilliseconds, 500u);
  EXPECT_EQ(theRestored.mTicksDone, 9u);

  FSMemoryFile theZero;
  theSaved.SeedRandom(1);
  // Set on the generator itself, since SeedRandom would turn 0 into 1 before it reached the file.
  // Restore has to make the same change.
  theSaved.mRandomNumberGenerator.SetSeed(0);
  ASSERT_EQ(theSaved.Persist(theZero), keseOK);
  theZero.SetPosition(0);
  ASSERT_EQ(theRestored.Restore(theZero, 0, 0), keseOK);
  EXPECT_EQ(theRestored.GetRandomSeed(), 1u);
}

TEST(RTSPhysicsTest, ThreadStartsAndQuitsOnItsMessage) {
  TMTimer theTimer;
  // A threaded object: the loop idles until told to quit.
  class Live : public RTSPhysics {
   public:
    // The loop starts in this constructor's body, where Live's overrides are already in force;
    // from the base constructor, virtual calls would not reach them.
    explicit Live(TMTimer* t) : RTSPhysics(nullptr, t, 1, 15, true) { StartMainLoop(); }
    void QueueServerMessage(NEMessage* m) override { m->Dereference(); }
    void UpdateTickTiming() override {}
    void BeginTicks() override {}
    void IdleUpdate() override {}
    void Tick() override {}
    void CreateGameTimer() override {}
    void EndTicks() override {}
    uint32_t GetTicksLeftInTurn() const override { return 0; }
  };
  Live theLive(&theTimer);
  // Waits for the thread to end, so it no longer uses theLive or theTimer when they go out of
  // scope, and mQuit can be read without a race.
  EXPECT_EQ(theLive.PostQuitAndWait(), keseOK);
  EXPECT_TRUE(theLive.mQuit);
}

}  // namespace
