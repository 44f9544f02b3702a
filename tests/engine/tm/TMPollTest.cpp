// Poll timers on a test clock: whole periods with the remainder carried,
// one-shot polls, stopped polls, and the clock's wrap.
#include <gtest/gtest.h>

#include <vector>

#include "engine/tm/TMClock.h"
#include "engine/tm/TMPoll.h"
#include "engine/tm/TMTime.h"

namespace {

struct PollStep {
  uint32_t mAdvance;   ///< ms the clock moves before the poll
  uint32_t mExpected;  ///< what Poll reports
  bool mRunningAfter;
};

struct PollCase {
  const char* mName;
  uint32_t mPeriod;
  bool mOneShot;
  uint64_t mStartTime;  ///< ms
  std::vector<PollStep> mSteps;
};

class TMPollOnTestClock : public ::testing::Test {
 protected:
  void SetUp() override { TMSetClock(&mClock); }
  void TearDown() override { TMSetClock(nullptr); }
  TMManualClock mClock;
};

class TMPollSteps : public TMPollOnTestClock, public ::testing::WithParamInterface<PollCase> {};

}  // namespace

TEST_P(TMPollSteps, ReportsElapsedPeriods) {
  const PollCase& theCase = GetParam();
  TMManualClock& theClock = mClock;
  theClock.SetMilliseconds(theCase.mStartTime);
  TMPoll thePoll(theCase.mPeriod, true, theCase.mOneShot);
  for (size_t theStep = 0; theStep < theCase.mSteps.size(); ++theStep) {
    theClock.AdvanceMilliseconds(theCase.mSteps[theStep].mAdvance);
    EXPECT_EQ(thePoll.Poll(), theCase.mSteps[theStep].mExpected) << "step " << theStep;
    EXPECT_EQ(thePoll.IsRunning(), theCase.mSteps[theStep].mRunningAfter) << "step " << theStep;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TMPollSteps,
    ::testing::Values(
        // 200 ms status poll: the 50 ms left over from 250 count toward the next period.
        PollCase{"PeriodicCarriesRemainder", 200, false, 1000, {{199, 0, true}, {51, 1, true}, {150, 1, true}, {600, 3, true}}},
        // The start-game guard: one report after 3000 ms, then stopped.
        PollCase{"OneShotReportsOnce", 3000, true, 0, {{2999, 0, true}, {1, 1, false}, {5000, 0, false}}},
        PollCase{"OneShotLateStillReportsOne", 25, true, 0, {{1000, 1, false}}},
        PollCase{"ZeroPeriodReportsEveryPoll", 0, false, 0, {{0, 1, true}, {0, 1, true}}},
        PollCase{"SurvivesTheClockWrap", 100, false, 0xFFFFFFC0ull, {{50, 0, true}, {60, 1, true}, {95, 1, true}}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(TMPollOnTestClock, StoppedPollReportsNothingAndRestartsFromNow) {
  TMManualClock& theClock = mClock;
  theClock.SetMilliseconds(5000);
  TMPoll thePoll(10);
  EXPECT_FALSE(thePoll.IsRunning());
  theClock.AdvanceMilliseconds(100);
  EXPECT_EQ(thePoll.Poll(), 0u);
  EXPECT_EQ(thePoll.GetElapsed(), 0u);

  thePoll.Start(40);
  theClock.AdvanceMilliseconds(30);
  EXPECT_EQ(thePoll.GetElapsed(), 30u);
  EXPECT_EQ(thePoll.GetTimeLeft(), 10u);
  thePoll.Stop();
  theClock.AdvanceMilliseconds(100);
  EXPECT_EQ(thePoll.Poll(), 0u);
  EXPECT_EQ(thePoll.GetTimeLeft(), 0u);
  thePoll.Start();
  theClock.AdvanceMilliseconds(39);
  EXPECT_EQ(thePoll.Poll(), 0u);
  theClock.AdvanceMilliseconds(1);
  EXPECT_EQ(thePoll.Poll(), 1u);
}
