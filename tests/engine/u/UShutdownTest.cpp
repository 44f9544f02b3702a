// Shutdown callbacks: reverse order, the clean flag, the in-progress state.
#include "engine/u/UShutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESVerify.h"

namespace {

// What the callbacks saw, in the order they ran.
std::vector<std::string> sCalls;

// A callback is a plain function pointer without a context argument, so each recorder is a
// function of its own that appends to sCalls. It adds its letter and the flag it was handed:
// RecordC in a clean shutdown adds "C1".
void RecordA(bool inClean) { sCalls.push_back(std::string("A") + (inClean ? "1" : "0")); }
void RecordB(bool inClean) { sCalls.push_back(std::string("B") + (inClean ? "1" : "0")); }
void RecordC(bool inClean) { sCalls.push_back(std::string("C") + (inClean ? "1" : "0")); }
void RecordInProgress(bool) { sCalls.push_back(UShutdownInProgress() ? "busy" : "idle"); }
void RegisterDuringShutdown(bool) {
  sCalls.push_back(URegisterShutdown(&RecordA) == keseOK ? "registered" : "refused");
}
// Calls UShutdown from inside a callback. If that were allowed, the remaining callbacks could run
// twice.
void ShutdownAgain(bool inClean) {
  sCalls.push_back(UShutdown(inClean) == keseOK ? "nested ran" : "nested refused");
}

class UShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list of callbacks is shared by the whole process. Resetting it before and after each
    // test keeps registrations from leaking between tests.
    UResetShutdown();
    sCalls.clear();
  }
  void TearDown() override { UResetShutdown(); }
};

TEST_F(UShutdownTest, RunsInReverseOrderHandingTheCleanFlag) {
  for (const bool theClean : {true, false}) {
    // A shutdown can run once until it is reset, so the second pass of the loop needs a reset of
    // its own.
    UResetShutdown();
    sCalls.clear();
    ASSERT_EQ(URegisterShutdown(&RecordA), keseOK);
    ASSERT_EQ(URegisterShutdown(&RecordB), keseOK);
    ASSERT_EQ(URegisterShutdown(&RecordC), keseOK);
    EXPECT_FALSE(UShutdownInProgress());
    EXPECT_EQ(UShutdown(theClean, 0), keseOK);
    const std::string theFlag = theClean ? "1" : "0";
    EXPECT_EQ(sCalls, (std::vector<std::string>{"C" + theFlag, "B" + theFlag, "A" + theFlag}));
  }
}

TEST_F(UShutdownTest, InProgressWhileCallbacksRunAndAfter) {
  ASSERT_EQ(URegisterShutdown(&RecordInProgress), keseOK);
  EXPECT_FALSE(UShutdownInProgress());
  EXPECT_EQ(UShutdown(true), keseOK);
  EXPECT_EQ(sCalls, std::vector<std::string>{"busy"});
  // The state doesn't return to idle when the callbacks are done.
  EXPECT_TRUE(UShutdownInProgress());
}

TEST_F(UShutdownTest, CallbacksRunOnceAndLateRegistrationIsRefused) {
  ASSERT_EQ(URegisterShutdown(&RecordB), keseOK);
  ASSERT_EQ(URegisterShutdown(&ShutdownAgain), keseOK);
  ASSERT_EQ(URegisterShutdown(&RegisterDuringShutdown), keseOK);
  const uint32_t theFailures = ESGetVerifyFailureCount();
  EXPECT_EQ(UShutdown(false), keseOK);
  // The last one registered runs first. "B0" comes after the nested attempt, so that call was
  // refused without running or dropping what was left.
  EXPECT_EQ(sCalls, (std::vector<std::string>{"refused", "nested refused", "B0"}));
  // Misuse during shutdown is also reported as a verify failure, not just through the result code.
  EXPECT_GT(ESGetVerifyFailureCount(), theFailures);
  // A second shutdown does not run anything again.
  sCalls.clear();
  EXPECT_EQ(UShutdown(true), keseFailed);
  EXPECT_TRUE(sCalls.empty());
}

TEST_F(UShutdownTest, NullCallbackIsRefused) {
  EXPECT_EQ(URegisterShutdown(nullptr), keseFailed);
  // Succeeds with nothing to run, because the null pointer was not put on the list.
  EXPECT_EQ(UShutdown(true), keseOK);
  EXPECT_TRUE(sCalls.empty());
}

// Two threads register at once; no registration is lost.
std::vector<int> sThreadCalls;
// The template gives each thread its own function address, as a callback has no argument that
// could say who registered it.
template <int kThread>
void RecordThread(bool) { sThreadCalls.push_back(kThread); }

TEST_F(UShutdownTest, RegistrationFromManyThreadsLosesNothing) {
  // The fixture clears sCalls but not this list.
  sThreadCalls.clear();
  constexpr int kPerThread = 500;
  std::thread theFirst([] { for (int i = 0; i < kPerThread; ++i) URegisterShutdown(&RecordThread<1>); });
  std::thread theSecond([] { for (int i = 0; i < kPerThread; ++i) URegisterShutdown(&RecordThread<2>); });
  theFirst.join();
  theSecond.join();
  // Both threads have been joined, so the callbacks can append to the list without a lock.
  EXPECT_EQ(UShutdown(true), keseOK);
  // The same function was registered 500 times and must run 500 times; repeats are not merged.
  EXPECT_EQ(std::count(sThreadCalls.begin(), sThreadCalls.end(), 1), kPerThread);
  EXPECT_EQ(std::count(sThreadCalls.begin(), sThreadCalls.end(), 2), kPerThread);
}

}  // namespace
