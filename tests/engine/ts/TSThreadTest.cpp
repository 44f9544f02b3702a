// Engine threads: mailbox order and capacity, ending by the quit message,
// self-destruction as the game's worker managers do it, names, priorities
// and the floating-point settings a new thread takes.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/um/UMFloatingPoint.h"

namespace {

// Bound of every wait that only a fault would reach.
constexpr uint32_t kPatience = 10000;

// The three values of a message in the order Receive fills them.
struct Received {
  uint32_t mId;
  uintptr_t mA;
  uintptr_t mB;
};

// Receives until the quit message, as the game's worker loops do.
std::vector<Received> ReceiveUntilQuit() {
  TSThread* theSelf = TSScheduler::GetCurrentThread();
  std::vector<Received> theMessages;
  for (;;) {
    // A wait that fails ends the loop, so a missing quit message costs one time limit and the
    // messages gathered so far are still returned.
    if (theSelf->WaitForMessage(kPatience) != keseOK) break;
    Received theMessage{};
    if (theSelf->Receive(theMessage.mId, theMessage.mA, theMessage.mB) != keseOK) continue;
    // The quit message is not stored, so the size of the result counts only what was posted before
    // it.
    if (theMessage.mId == kTSMessageQuit) break;
    theMessages.push_back(theMessage);
  }
  return theMessages;
}

// Asks the system itself for the thread's name through Linux's /proc, independently of what the
// thread object reports. If the file cannot be opened, the result is empty and the comparison
// fails.
std::string HostNameOf(uint32_t inThreadId) {
  std::ifstream theFile("/proc/self/task/" + std::to_string(inThreadId) + "/comm");
  std::string theName;
  std::getline(theFile, theName);
  return theName;
}

}  // namespace

TEST(TSThread, MailboxKeepsEveryPostersOrderAndLosesNothing) {
  constexpr uint32_t kPerPoster = 5000;
  std::vector<Received> theReceived;
  TSThread* theReceiver = nullptr;
  // theReceived is filled on the new thread without a lock; the test reads it only after
  // WaitForEnd has succeeded.
  ASSERT_EQ(TSScheduler::CreateThread(theReceiver, [&theReceived] {
              theReceived = ReceiveUntilQuit();
              return 0u;
            }),
            keseOK);

  std::vector<std::thread> thePosters;
  for (uintptr_t thePoster = 0; thePoster < 2; ++thePoster) {
    thePosters.emplace_back([theReceiver, thePoster] {
      // ASSERT_EQ leaves only this lambda when a post fails; the check of the total size below
      // then shows the missing messages.
      for (uintptr_t theSequence = 0; theSequence < kPerPoster; ++theSequence)
        ASSERT_EQ(theReceiver->Post(kTSMessageFirstUser + static_cast<uint32_t>(thePoster), thePoster, theSequence),
                  keseOK);
    });
  }
  for (std::thread& thePoster : thePosters) thePoster.join();
  // Posted only after both posters are joined, so it is the last message. Sent earlier, it would
  // leave the messages behind it untaken.
  ASSERT_EQ(theReceiver->Post(kTSMessageQuit, 0, 0), keseOK);
  ASSERT_EQ(theReceiver->WaitForEnd(kPatience), keseOK);
  ASSERT_EQ(TSScheduler::DestroyThread(theReceiver), keseOK);

  ASSERT_EQ(theReceived.size(), 2 * kPerPoster);
  // The next sequence number expected from each poster. The two streams may mix freely; only the
  // order within one poster is fixed.
  uintptr_t theNext[2] = {0, 0};
  for (const Received& theMessage : theReceived) {
    // Must stop the test on failure, because mA is the index into theNext.
    ASSERT_LT(theMessage.mA, 2u);
    EXPECT_EQ(theMessage.mId, kTSMessageFirstUser + theMessage.mA);
    ASSERT_EQ(theMessage.mB, theNext[theMessage.mA]) << "poster " << theMessage.mA;
    ++theNext[theMessage.mA];
  }
}

TEST(TSThread, QuitMessageEndsTheLoopAndLeavesLaterMessagesUntaken) {
  TSThread* theThread = nullptr;
  // The exit code carries the number of messages taken before the quit message.
  ASSERT_EQ(TSScheduler::CreateThread(theThread, [] { return static_cast<uint32_t>(ReceiveUntilQuit().size()); }),
            keseOK);
  // Nothing has been posted yet, so the thread is still in its first wait.
  EXPECT_FALSE(theThread->HasEnded());
  for (uintptr_t theIndex = 0; theIndex < 3; ++theIndex) theThread->Post(kTSMessageFirstUser, theIndex, 0);
  theThread->Post(kTSMessageQuit, 0, 0);
  // Posted behind the quit message, so the loop has ended before reaching it: exit code 3 for the
  // first three messages, and one message left in the mailbox.
  theThread->Post(kTSMessageFirstUser, 99, 0);

  ASSERT_EQ(theThread->WaitForEnd(kPatience), keseOK);
  EXPECT_TRUE(theThread->HasEnded());
  EXPECT_EQ(theThread->GetExitCode(), 3u);
  EXPECT_EQ(theThread->GetMessageCount(), 1u);
  EXPECT_EQ(TSScheduler::DestroyThread(theThread), keseOK);
}

TEST(TSThread, ReceiveOnAnEmptyMailboxReportsNothingAndKeepsOutputs) {
  TSThread* theSelf = TSScheduler::GetCurrentThread();
  uint32_t theId = 7;
  uintptr_t theA = 8, theB = 9;
  // This thread's mailbox may still hold messages from elsewhere, and the check needs it empty.
  while (theSelf->Receive(theId, theA, theB) == keseOK) {
  }
  // Draining may have overwritten the values, so they are set again before the call that must
  // leave them alone.
  theId = 7, theA = 8, theB = 9;
  EXPECT_EQ(theSelf->Receive(theId, theA, theB), keseNotFound);
  EXPECT_EQ(theId, 7u);
  EXPECT_EQ(theA, 8u);
  EXPECT_EQ(theB, 9u);
  EXPECT_EQ(theSelf->WaitForMessage(0), keseWaitTimeout);
}

// The start-up and save/load managers: the thread reads its owner's pointer
// under a lock, and on its end message destroys its own thread object.
struct SelfEndingWorker {
  // Written by CreateThread on the owner's side and cleared by the worker, both under
  // mThreadUsageLock; the owner learns from the null that the object is gone.
  TSThread* mThread = nullptr;
  TSCriticalSection mThreadUsageLock;
  TSEvent mThreadShutdown;
  std::atomic<bool> mSawItself{false};
  std::atomic<int> mDestroyResult{-1};

  static uint32_t ThreadMain(void* inWorker) {
    auto* theWorker = static_cast<SelfEndingWorker*>(inWorker);
    bool theDone = false;
    while (!theDone) {
      // Blocks the first pass until the owner has stored mThread and posted the message, as the
      // owner holds this lock throughout.
      theWorker->mThreadUsageLock.Enter();
      theWorker->mSawItself = TSScheduler::GetCurrentThread() == theWorker->mThread;
      uint32_t theId = 0;
      uintptr_t theA = 0, theB = 0;
      // Both parts are needed: an empty mailbox leaves theId at 0, and a message with any other id
      // is taken and dropped while the loop goes on.
      theDone = theWorker->mThread->Receive(theId, theA, theB) == keseOK && theId == 1026;
      theWorker->mThreadUsageLock.Leave();
      // Waits outside the lock so the owner can enter meanwhile. The result is not needed, since
      // the next pass looks into the mailbox again either way.
      if (!theDone) theWorker->mThread->WaitForMessage(kPatience);
    }
    // Set before the object is destroyed, so it announces the end but does not prove it; the owner
    // still has to watch mThread.
    theWorker->mThreadShutdown.Set();
    theWorker->mThreadUsageLock.Enter();
    // The destruction and the clearing of the pointer share one hold of the lock, so the owner
    // cannot pick up the pointer between the two steps.
    theWorker->mDestroyResult = TSScheduler::DestroyThread(theWorker->mThread);
    theWorker->mThread = nullptr;
    theWorker->mThreadUsageLock.Leave();
    return 0;
  }
};

TEST(TSThread, ThreadDestroysItsOwnObjectAndEndsCleanly) {
  SelfEndingWorker theWorker;
  // Held across creation and the first post. A new thread may run before CreateThread returns, and
  // would otherwise read mThread too early.
  theWorker.mThreadUsageLock.Enter();
  ASSERT_EQ(TSScheduler::CreateThread(theWorker.mThread, &SelfEndingWorker::ThreadMain, &theWorker), keseOK);
  ASSERT_NE(theWorker.mThread, nullptr);
  theWorker.mThread->Post(1026, 0, 0);
  theWorker.mThreadUsageLock.Leave();

  ASSERT_EQ(theWorker.mThreadShutdown.Wait(kPatience), keseOK);
  bool theGone = false;
  // The shutdown event comes before the destruction, so the pointer is polled under the lock, up
  // to 10000 times with 1 ms between tries.
  for (int theTry = 0; theTry < 10000 && !theGone; ++theTry) {
    theWorker.mThreadUsageLock.Enter();
    theGone = theWorker.mThread == nullptr;
    theWorker.mThreadUsageLock.Leave();
    if (!theGone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(theGone);
  EXPECT_TRUE(theWorker.mSawItself);
  EXPECT_EQ(theWorker.mDestroyResult, keseOK);
}

TEST(TSThread, FullMailboxRefusesOrWaitsForRoom) {
  TSEvent theGo;
  std::atomic<int> theSelfPostResult{-1};
  TSThread* theThread = nullptr;
  ASSERT_EQ(TSScheduler::CreateThread(theThread,
                                      [&theGo, &theSelfPostResult] {
                                        // Keeps the thread from taking anything while the test
                                        // fills its mailbox to the limit.
                                        theGo.Wait(kPatience);
                                        TSThread* theSelf = TSScheduler::GetCurrentThread();
                                        // Full now: posting to itself must not wait for itself.
                                        theSelfPostResult = theSelf->Post(kTSMessageFirstUser, 0, 0, true);
                                        uint32_t theId = 0;
                                        uintptr_t theA = 0, theB = 0;
                                        // Takes exactly one message, which makes the room that the
                                        // waiting post needs.
                                        theSelf->Receive(theId, theA, theB);
                                        return 0u;
                                      }),
            keseOK);
  for (uint32_t theIndex = 0; theIndex < kTSMailboxCapacity; ++theIndex)
    ASSERT_EQ(theThread->Post(kTSMessageFirstUser, theIndex, 0, false), keseOK);
  // With false as the last argument a post to a full mailbox is refused at once instead of
  // waiting.
  EXPECT_EQ(theThread->Post(kTSMessageFirstUser, 0, 0, false), keseOutOfRange);

  std::atomic<int> theWaitingPostResult{-1};
  // Started before theGo is set, while the mailbox is still full and its owner is parked, so
  // success depends on the one message taken later.
  std::thread thePoster([&] { theWaitingPostResult = theThread->Post(kTSMessageFirstUser + 1, 0, 0, true); });
  theGo.Set();
  thePoster.join();
  ASSERT_EQ(theThread->WaitForEnd(kPatience), keseOK);
  EXPECT_EQ(theSelfPostResult, keseOutOfRange);
  EXPECT_EQ(theWaitingPostResult, keseOK);
  // One message was taken and one added, and the refused posts left nothing behind, so the mailbox
  // is full again.
  EXPECT_EQ(theThread->GetMessageCount(), kTSMailboxCapacity);
  EXPECT_EQ(TSScheduler::DestroyThread(theThread), keseOK);
}

TEST(TSThread, NamesReachTheHostAndPrioritiesStayInRange) {
  TSEvent theQuit;
  TSThread* theThread = nullptr;
  // The thread parks on theQuit so that the calls below meet a running thread. It returns 0 only
  // if the event ended the wait, 1 on a time-out.
  ASSERT_EQ(TSScheduler::CreateThread(theThread, [&theQuit] { return theQuit.Wait(kPatience) == keseOK ? 0u : 1u; }),
            keseOK);
  const uint32_t theId = theThread->GetThreadId();
  ASSERT_NE(theId, 0u);
  EXPECT_EQ(TSThread::SetThreadName(theId, "Physics"), keseOK);
  EXPECT_EQ(theThread->GetName(), "Physics");
  EXPECT_EQ(HostNameOf(theId), "Physics");
  EXPECT_EQ(theThread->SetName("SaveLoadManagerThread"), keseOK);
  EXPECT_EQ(theThread->GetName(), "SaveLoadManagerThread");
  // Linux keeps at most 15 characters of a thread name: of the 21 in SaveLoadManagerThread the
  // first 15 remain, while GetName returns them all.
  EXPECT_EQ(HostNameOf(theId), "SaveLoadManager");
  EXPECT_EQ(TSThread::SetThreadName(0, "Nobody"), keseNotFound);

  ESResetVerifyFailureCount();
  EXPECT_EQ(theThread->SetPriority(15), keseOK);
  EXPECT_EQ(theThread->SetPriority(-1), keseOK);
  // 16 is just past the accepted 15. It is refused and counted as a failure, and the priority
  // stays at the -1 set before.
  EXPECT_EQ(theThread->SetPriority(16), keseOutOfRange);
  EXPECT_EQ(ESGetVerifyFailureCount(), 1u);
  EXPECT_EQ(theThread->GetPriority(), -1);

  theQuit.Set();
  ASSERT_EQ(theThread->WaitForEnd(kPatience), keseOK);
  EXPECT_EQ(theThread->GetExitCode(), 0u);
  EXPECT_EQ(TSScheduler::DestroyThread(theThread), keseOK);
  // Once the thread object is destroyed, its old id no longer finds anything.
  EXPECT_EQ(TSThread::SetThreadName(theId, "Gone"), keseNotFound);
}

TEST(TSThread, MainThreadIsAdoptedWithAWorkingMailbox) {
  ASSERT_EQ(TSInitialize(), keseOK);
  TSThread* theMain = TSScheduler::GetCurrentThread();
  // Asking again must return the same object rather than adopt the thread a second time.
  EXPECT_EQ(TSScheduler::GetCurrentThread(), theMain);
  EXPECT_TRUE(theMain->IsAdopted());
  EXPECT_EQ(theMain->GetName(), "Main");
  EXPECT_EQ(theMain->GetThreadId(), TSThread::GetCurrentThreadId());
  // An adopted thread was not made by CreateThread, and DestroyThread declines to destroy it.
  EXPECT_EQ(TSScheduler::DestroyThread(theMain), keseUnsupported);

  // Joined before the Receive, so the message is already there and no wait is needed.
  std::thread([theMain] { theMain->Post(1031, 5, 6); }).join();
  uint32_t theId = 0;
  uintptr_t theA = 0, theB = 0;
  ASSERT_EQ(theMain->Receive(theId, theA, theB), keseOK);
  EXPECT_EQ(theId, 1031u);
  EXPECT_EQ(theA, 5u);
  EXPECT_EQ(theB, 6u);
}

TEST(TSThread, AdoptedThreadIsMarkedEndedWhenItsHostThreadEnds) {
  TSThread* theAdopted = nullptr;
  uint32_t theId = 0;
  std::thread([&] {
    // Asking for the current thread on a plain std::thread is what adopts it; the object is looked
    // at again after that thread has ended.
    theAdopted = TSScheduler::GetCurrentThread();
    theId = theAdopted->GetThreadId();
    EXPECT_EQ(TSThread::SetThreadName(theId, "Online"), keseOK);
  }).join();
  ASSERT_NE(theAdopted, nullptr);
  EXPECT_EQ(theAdopted->WaitForEnd(kPatience), keseOK);
  EXPECT_EQ(theAdopted->GetName(), "Online");
  // The object outlives its host thread and keeps its name but gives up its id. The system may
  // hand the same id to a new thread, so the lookup below must not find this object.
  EXPECT_EQ(theAdopted->GetThreadId(), 0u);
  EXPECT_EQ(TSThread::SetThreadName(theId, "Reused"), keseNotFound);
}

// The settings belong to the thread that runs the tests, so they are put back after each one;
// TearDown runs even when an ASSERT has ended the test early.
class TSThreadFloatingPoint : public ::testing::Test {
 protected:
  void TearDown() override {
    UMSetFloatingPointPrecision(kumPrecision53);
    UMSetFloatingPointRoundingMode(kumRoundToNearest);
  }
};

namespace {

float OneThird() {
  // Volatile makes the division happen at run time under the current rounding mode; the compiler
  // could otherwise compute it in advance with default rounding.
  volatile float theOne = 1.0f;
  volatile float theThree = 3.0f;
  return theOne / theThree;
}

}  // namespace

TEST_F(TSThreadFloatingPoint, NewThreadTakesTheCreatorsSettingsAndKeepsItsOwn) {
  const float theNearest = OneThird();
  ASSERT_EQ(UMSetFloatingPointPrecision(kumPrecision24), keseOK);
  ASSERT_EQ(UMSetFloatingPointRoundingMode(kumRoundDown), keseOK);
  const float theDown = OneThird();
  // The nearest float to one third lies just above it, so rounding down gives the next lower
  // float. Without this difference the comparison with the thread's result would prove nothing.
  ASSERT_NE(theDown, theNearest);

  UMFloatingPointSettings theSeen;
  float theThreadResult = 0.0f;
  TSThread* theThread = nullptr;
  ASSERT_EQ(TSScheduler::CreateThread(theThread,
                                      [&] {
                                        theSeen = UMGetFloatingPointSettings();
                                        theThreadResult = OneThird();
                                        // The changes come after the settings and the quotient are
                                        // recorded, so they cannot affect either. They differ from
                                        // the creator's values, so a leak back would show.
                                        UMSetFloatingPointRoundingMode(kumRoundUp);
                                        UMSetFloatingPointPrecision(kumPrecision64);
                                        return 0u;
                                      }),
            keseOK);
  ASSERT_EQ(theThread->WaitForEnd(kPatience), keseOK);
  ASSERT_EQ(TSScheduler::DestroyThread(theThread), keseOK);

  EXPECT_EQ(theSeen.mPrecision, kumPrecision24);
  EXPECT_EQ(theSeen.mRoundingMode, kumRoundDown);
  EXPECT_EQ(theThreadResult, theDown);
  // The thread's own changes stay on the thread.
  EXPECT_EQ(UMGetFloatingPointPrecision(), kumPrecision24);
  EXPECT_EQ(UMGetFloatingPointRoundingMode(), kumRoundDown);
}

TEST_F(TSThreadFloatingPoint, UnknownCodesAreRefusedAndChangeNothing) {
  // Known values are set first, so the last two checks can tell that a refused call changed
  // nothing.
  ASSERT_EQ(UMSetFloatingPointPrecision(kumPrecision53), keseOK);
  ASSERT_EQ(UMSetFloatingPointRoundingMode(kumRoundTowardZero), keseOK);
  ESResetVerifyFailureCount();
  EXPECT_EQ(UMSetFloatingPointPrecision(0x30000), keseOutOfRange);
  EXPECT_EQ(UMSetFloatingPointRoundingMode(0x400), keseOutOfRange);
  EXPECT_EQ(ESGetVerifyFailureCount(), 2u);
  EXPECT_EQ(UMGetFloatingPointPrecision(), kumPrecision53);
  EXPECT_EQ(UMGetFloatingPointRoundingMode(), kumRoundTowardZero);
}
