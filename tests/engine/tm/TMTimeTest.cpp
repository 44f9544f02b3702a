// Clocks: the millisecond clock never goes back, agrees with the microsecond
// clock, can be replaced by a test clock (wrap included), and the local time
// of day counts months from 0.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "engine/tm/TMClock.h"
#include "engine/tm/TMTime.h"

TEST(TMGetTime, NeverGoesBackAndCountsAtLeastTheTimeSlept) {
  ASSERT_EQ(TMInitialize(), keseOK);
  const uint32_t theStart = TMGetTime();
  uint32_t thePrevious = theStart;
  for (int theRead = 0; theRead < 200000; ++theRead) {
    const uint32_t theNow = TMGetTime();
    ASSERT_LT(theNow - thePrevious, 0x80000000u) << "went back at read " << theRead;
    thePrevious = theNow;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(TMGetTime() - theStart, 20u);
}

TEST(TMGetTime, AgreesWithTheMicrosecondClock) {
  const uint64_t theBefore = TMGetMicroTime();
  const uint32_t theMilliseconds = TMGetTime();
  const uint64_t theAfter = TMGetMicroTime();
  EXPECT_LE(theBefore, theAfter);
  EXPECT_LE(theMilliseconds - static_cast<uint32_t>(theBefore / 1000),
            static_cast<uint32_t>(theAfter / 1000 - theBefore / 1000));
}

class TMTestClock : public ::testing::Test {
 protected:
  void SetUp() override { TMSetClock(&mClock); }
  void TearDown() override { TMSetClock(nullptr); }
  TMManualClock mClock;
};

TEST_F(TMTestClock, ReplacesTheRealClockAndWrapsAt32Bits) {
  mClock.SetMilliseconds(0xFFFFFFFBull);
  const uint32_t theBefore = TMGetTime();
  EXPECT_EQ(theBefore, 0xFFFFFFFBu);
  mClock.AdvanceMilliseconds(10);
  EXPECT_EQ(TMGetTime(), 5u);
  EXPECT_EQ(TMGetTime() - theBefore, 10u);
  EXPECT_EQ(TMGetMicroTime(), 0x100000005ull * 1000);
  TMSetClock(nullptr);
  EXPECT_NE(TMGetMicroTime(), 0x100000005ull * 1000);
}

TEST(TMGetTimeOfDay, GivesTheLocalDateWithMonthsFromZero) {
  for (int theTry = 0; theTry < 3; ++theTry) {
    // The host's wall clock read the precise way (std::time may run on a
    // coarser clock that turns the second a little later).
    const auto theWallSeconds = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t theSeconds = theWallSeconds();
    std::tm theExpected{};
    ASSERT_NE(localtime_r(&theSeconds, &theExpected), nullptr);
    TMTimeOfDay theTime;
    ASSERT_EQ(TMGetTimeOfDay(theTime), keseOK);
    if (theWallSeconds() != theSeconds) continue;  // a second turned over between the readings
    EXPECT_EQ(theTime.mYear, theExpected.tm_year + 1900);
    EXPECT_EQ(theTime.mMonth, theExpected.tm_mon);
    EXPECT_EQ(theTime.mDay, theExpected.tm_mday);
    EXPECT_EQ(theTime.mDayOfWeek, theExpected.tm_wday);
    EXPECT_EQ(theTime.mHour, theExpected.tm_hour);
    EXPECT_EQ(theTime.mMinute, theExpected.tm_min);
    EXPECT_EQ(theTime.mSecond, theExpected.tm_sec);
    EXPECT_GE(theTime.mMilliseconds, 0);
    EXPECT_LT(theTime.mMilliseconds, 1000);
    return;
  }
  FAIL() << "the seconds kept turning over";
}
