// Critical sections: re-entry by the holder, others kept out until the last
// leave, a leave by a thread that does not hold it refused, exclusion under
// load.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSScheduler.h"

namespace {

// The probe needs a thread of its own: a try on the calling thread would count as re-entry and
// succeed while that thread holds the section. A try that gets in leaves again at once, so the
// section ends as it was.
bool TryEnterFromAnotherThread(TSCriticalSection& inSection) {
  bool theEntered = false;
  // Joining at once makes the write to theEntered finish before it is read below.
  std::thread([&] {
    theEntered = inSection.TryEnter();
    if (theEntered) inSection.Leave();
  }).join();
  return theEntered;
}

}  // namespace

TEST(TSCriticalSection, HolderReentersAndOthersWaitForItsLastLeave) {
  TSCriticalSection* theSection = nullptr;
  ASSERT_EQ(TSScheduler::CreateCriticalSection(theSection), keseOK);
  theSection->Enter();
  theSection->Enter();
  // A try by the holder nests like an Enter, so three holds are now open and three leaves must
  // follow.
  EXPECT_TRUE(theSection->TryEnter());
  EXPECT_EQ(theSection->Leave(), keseOK);
  EXPECT_FALSE(TryEnterFromAnotherThread(*theSection));

  std::atomic<bool> theOtherInside{false};
  std::thread theOther([&] {
    theSection->Enter();
    theOtherInside = true;
    theSection->Leave();
  });
  EXPECT_EQ(theSection->Leave(), keseOK);
  EXPECT_TRUE(theSection->IsHeldByCurrentThread());
  EXPECT_FALSE(TryEnterFromAnotherThread(*theSection));
  // One hold is still open, so this is false whether the other thread is already blocked in Enter
  // or has not yet run.
  EXPECT_FALSE(theOtherInside);
  EXPECT_EQ(theSection->Leave(), keseOK);
  EXPECT_FALSE(theSection->IsHeldByCurrentThread());
  theOther.join();
  EXPECT_TRUE(theOtherInside);
  EXPECT_TRUE(TryEnterFromAnotherThread(*theSection));
  EXPECT_EQ(TSScheduler::DestroyCriticalSection(theSection), keseOK);
}

TEST(TSCriticalSection, LeaveByANonHolderIsRefused) {
  TSCriticalSection theSection;
  ESResetVerifyFailureCount();
  // Nobody holds the section here, and that is refused just like a leave by the wrong thread.
  EXPECT_EQ(theSection.Leave(), keseFailed);
  theSection.Enter();
  ESResult theForeignLeave = keseOK;
  std::thread([&] { theForeignLeave = theSection.Leave(); }).join();
  EXPECT_EQ(theForeignLeave, keseFailed);
  // One failure comes from leaving the free section, one from the foreign leave.
  EXPECT_EQ(ESGetVerifyFailureCount(), 2u);
  EXPECT_TRUE(theSection.IsHeldByCurrentThread());
  EXPECT_FALSE(TryEnterFromAnotherThread(theSection));
  EXPECT_EQ(theSection.Leave(), keseOK);
}

TEST(TSCriticalSection, KeepsNestedHoldersExclusiveUnderLoad) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  TSCriticalSection theSection;
  int theCounter = 0;  // deliberately unguarded but by the section
  std::vector<std::thread> theThreads;
  for (int theThread = 0; theThread < kThreads; ++theThread) {
    theThreads.emplace_back([&] {
      for (int theRound = 0; theRound < kRounds; ++theRound) {
        TSCriticalSectionGuard theOuter(theSection);
        TSCriticalSectionGuard theInner(theSection);
        // Reading and writing in separate steps lets an overlap lose an increment, so the total
        // would fall short of 4 * 5000 = 20000.
        const int theSeen = theCounter;
        theCounter = theSeen + 1;
      }
    });
  }
  for (std::thread& theThread : theThreads) theThread.join();
  EXPECT_EQ(theCounter, kThreads * kRounds);
}
