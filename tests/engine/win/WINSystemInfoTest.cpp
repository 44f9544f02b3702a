// Memory status, the performance counter, message boxes and the answers of
// the services that do nothing here.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/es/ESDebugOut.h"
#include "engine/win/WINMemoryStatus.h"
#include "engine/win/WINMessageBox.h"
#include "engine/win/WINNoOpServices.h"
#include "engine/win/WINPerformanceCounter.h"

namespace {

// A text in the format of /proc/meminfo and the expected outcome. The three figures are compared
// only when the result is keseOK; mName becomes part of the test's name, so it must be unique and
// free of spaces.
struct MemoryCase {
  const char* mName;
  const char* mText;
  ESResult mResult;
  uint64_t mTotal;
  uint64_t mAvailable;
  uint32_t mLoad;
};

class WINParseMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(WINParseMemory, Case) {
  const MemoryCase& theCase = GetParam();
  WINMemoryStatus theStatus;
  // A marker no row expects as its total: if it is still there after a failure, the parser did not
  // write a partial result.
  theStatus.mTotalPhysical = 99;
  ASSERT_EQ(WINParseMemoryInfo(theCase.mText, theStatus), theCase.mResult);
  if (theCase.mResult != keseOK) {
    EXPECT_EQ(theStatus.mTotalPhysical, 99u);  // untouched
    return;
  }
  EXPECT_EQ(theStatus.mTotalPhysical, theCase.mTotal);
  EXPECT_EQ(theStatus.mAvailablePhysical, theCase.mAvailable);
  EXPECT_EQ(theStatus.mMemoryLoad, theCase.mLoad);
}

// A kB is 1024 bytes, so 250 of 1000 kB gives 256000 bytes and a load of 75 percent. Without
// MemAvailable the sum of free, buffers and cached is used: 100 + 50 + 50 = 200 kB, load 80, and
// SwapCached must not be taken for Cached. Available memory is capped at the total. A total that
// is absent, zero, not a number, in another unit or too large once multiplied by 1024 is corrupt
// data.
INSTANTIATE_TEST_SUITE_P(
    Table, WINParseMemory,
    ::testing::Values(
        MemoryCase{"Available", "MemTotal:        1000 kB\nMemFree:          100 kB\nMemAvailable:     250 kB\n",
                   keseOK, 1024000, 256000, 75},
        MemoryCase{"OldKernel", "MemTotal: 1000 kB\nMemFree: 100 kB\nBuffers: 50 kB\nCached: 50 kB\nSwapCached: 7 kB\n",
                   keseOK, 1024000, 204800, 80},
        MemoryCase{"NoFinalNewline", "MemAvailable: 1000 kB\nMemTotal: 1000 kB", keseOK, 1024000, 1024000, 0},
        MemoryCase{"AvailableAboveTotal", "MemTotal: 10 kB\nMemAvailable: 20 kB\n", keseOK, 10240, 10240, 0},
        MemoryCase{"Empty", "", keseCorruptData, 0, 0, 0},
        MemoryCase{"NoTotal", "MemFree: 100 kB\n", keseCorruptData, 0, 0, 0},
        MemoryCase{"ZeroTotal", "MemTotal: 0 kB\n", keseCorruptData, 0, 0, 0},
        MemoryCase{"TotalNotNumber", "MemTotal: lots kB\n", keseCorruptData, 0, 0, 0},
        MemoryCase{"TotalOverflows", "MemTotal: 18446744073709551615 kB\n", keseCorruptData, 0, 0, 0},
        MemoryCase{"UnknownUnit", "MemTotal: 1000 MB\n", keseCorruptData, 0, 0, 0}),
    [](const ::testing::TestParamInfo<MemoryCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(WINMemoryStatus, ThirtyTwoBitTotalSaturates) {
  WINMemoryStatus theStatus;
  theStatus.mTotalPhysical = 0xFFFFFFFFull;
  EXPECT_EQ(theStatus.GetTotalPhysical32(), 0xFFFFFFFFu);
  // Keeping only the low 32 bits would report a machine with over 4 GiB as having 5 bytes.
  theStatus.mTotalPhysical = 0x100000000ull + 5;  // would wrap to 5
  EXPECT_EQ(theStatus.GetTotalPhysical32(), 0xFFFFFFFFu);
  // A total that fits is passed on unchanged.
  theStatus.mTotalPhysical = 512u << 20;
  EXPECT_EQ(theStatus.GetTotalPhysical32(), 512u << 20);
}

TEST(WINMemoryStatus, ThisMachineReportsSaneFigures) {
  WINMemoryStatus theStatus;
  ASSERT_EQ(WINGlobalMemoryStatus(theStatus), keseOK);
  // The real figures vary by machine, so only loose bounds are checked.
  EXPECT_GT(theStatus.mTotalPhysical, 16ull << 20);
  EXPECT_LE(theStatus.mAvailablePhysical, theStatus.mTotalPhysical);
  EXPECT_LE(theStatus.mMemoryLoad, 100u);
}

TEST(WINPerformanceCounter, CountsNanosecondsForward) {
  int64_t theFrequency = 0;
  ASSERT_TRUE(WINQueryPerformanceFrequency(theFrequency));
  // A billion counts per second makes each count one nanosecond.
  EXPECT_EQ(theFrequency, 1000000000);
  int64_t theFirst = 0;
  int64_t theSecond = 0;
  ASSERT_TRUE(WINQueryPerformanceCounter(theFirst));
  // Volatile keeps the compiler from dropping the loop, so measurable time passes between the two
  // readings and the second must be strictly greater.
  volatile uint32_t theWork = 0;
  for (uint32_t i = 0; i < 100000; ++i) theWork = theWork + i;
  ASSERT_TRUE(WINQueryPerformanceCounter(theSecond));
  EXPECT_GT(theFirst, 0);
  EXPECT_GT(theSecond, theFirst);
}

TEST(WINMessageBox, WithoutAWindowTheTextIsLoggedAndOkReturned) {
  const std::filesystem::path theLog = std::filesystem::temp_directory_path() / "winmessagebox-test.log";
  // The log of an earlier run could already hold the text and let the test pass without anything
  // being logged.
  std::filesystem::remove(theLog);
  ESSetDebugLogFile(theLog.string());
  // A null caption must be accepted too.
  EXPECT_EQ(WINMessageBox("The display could not be started.", nullptr, 0), kwinIDOK);
  ESSetDebugLogFile("");
  std::ifstream theStream(theLog);
  std::stringstream theText;
  theText << theStream.rdbuf();
  EXPECT_NE(theText.str().find("The display could not be started."), std::string::npos);
  std::filesystem::remove(theLog);
}

// The handler is a plain function pointer and cannot capture anything, so it leaves what it was
// given in this variable.
std::string sShownText;
int ShowBox(const char* inText, const char* inCaption, uint32_t inType) {
  sShownText = std::string(inCaption) + "|" + inText + "|" + std::to_string(inType);
  // The handler's answer must come back from WINMessageBox unchanged.
  return 7;
}

TEST(WINMessageBox, InstalledHandlerShowsTheBox) {
  WINSetMessageBoxHandler(&ShowBox);
  EXPECT_EQ(WINMessageBox("text", "caption", 4), 7);
  // The handler stays installed across tests, so it is removed here; otherwise a later test that
  // expects the logging path would reach ShowBox.
  WINSetMessageBoxHandler(nullptr);
  EXPECT_EQ(sShownText, "caption|text|4");
}

// What start-up relies on from the services that do nothing: a non-null
// hook, a COM result it accepts, and sticky keys it leaves alone.
TEST(WINNoOpServices, AnswerAsTheCallsDoOnSuccess) {
  // The handle must be nonzero even with a null procedure, since start-up takes zero as failure.
  const WINHookHandle theHook = WINSetWindowsHook(4, nullptr);
  EXPECT_NE(theHook, 0u);
  EXPECT_EQ(WINCallNextHook(theHook, 0, 32, 0), 0);
  EXPECT_TRUE(WINUnhookWindowsHook(theHook));
  const int32_t theResult = WINCoInitialize();
  EXPECT_TRUE(theResult == kwinSOK || theResult == kwinSFalse);
  WINCoUninitialize();
  WINStickyKeys theKeys;
  // Every bit is set beforehand, so the available bit can read as clear only if the call itself
  // cleared it.
  theKeys.mFlags = 0xFFFFFFFFu;
  EXPECT_TRUE(WINGetStickyKeys(theKeys));
  EXPECT_EQ(theKeys.mFlags & kwinStickyKeysAvailable, 0u);
  EXPECT_TRUE(WINSetStickyKeys(theKeys));
}

}  // namespace
