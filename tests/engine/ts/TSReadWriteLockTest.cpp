// Read/write locks: readers together, a writer alone, writers ahead of new
// readers, nesting on one thread, refusals, and the lockable base.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSLockable.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"

namespace {

// Milliseconds allowed for a step on another thread that should take almost no time.
constexpr uint32_t kPatience = 10000;

// Polls a condition that another thread will make true; false only on fault.
template <class Condition>
bool Eventually(Condition inCondition) {
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatience);
  // The condition is tested before the deadline, so it is evaluated at least once and a condition
  // that already holds returns without sleeping.
  while (!inCondition()) {
    if (std::chrono::steady_clock::now() > theDeadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace

TEST(TSReadWriteLock, ReadersHoldTheLockTogether) {
  TSReadWriteLock* theLock = nullptr;
  ASSERT_EQ(TSScheduler::CreateReadWriteLock(theLock), keseOK);
  // This hold stays open until the second reader has reported in, so the timed wait below can only
  // succeed if both hold the lock at once.
  theLock->ReadLock();
  TSEvent theSecondReaderIn;
  std::thread theSecondReader([&] {
    theLock->ReadLock();
    theSecondReaderIn.Set();
    theLock->ReadUnlock();
  });
  EXPECT_EQ(theSecondReaderIn.Wait(kPatience), keseOK);
  theSecondReader.join();
  EXPECT_EQ(theLock->ReadUnlock(), keseOK);
  EXPECT_EQ(TSScheduler::DestroyReadWriteLock(theLock), keseOK);
}

TEST(TSReadWriteLock, WaitingWriterGoesBeforeNewReadersButNotBeforeNestedOnes) {
  TSReadWriteLock theLock;
  theLock.ReadLock();

  std::atomic<bool> theWriterIn{false};
  std::atomic<bool> theLateReaderIn{false};
  std::atomic<bool> theWriterSawReader{false};
  std::thread theWriter([&] {
    theLock.WriteLock();
    theWriterIn = true;
    // Read while the write lock is held. The late reader raises its flag under its read lock, so a
    // true value here would mean it got in ahead of the writer.
    theWriterSawReader = theLateReaderIn.load();
    theLock.WriteUnlock();
  });
  // The writer must be queued before the late reader starts. Otherwise that reader could rightly
  // join the current read hold and the order would prove nothing.
  ASSERT_TRUE(Eventually([&] { return theLock.GetWaitingWriterCount() == 1; }));

  std::thread theLateReader([&] {
    theLock.ReadLock();
    theLateReaderIn = true;
    theLock.ReadUnlock();
  });
  // The holder may read again although a writer waits (it would otherwise
  // wait for itself).
  theLock.ReadLock();
  // The depth counts the holds of this thread alone: one from the start and one nested.
  EXPECT_EQ(theLock.GetReadDepthOfCurrentThread(), 2u);
  EXPECT_EQ(theLock.ReadUnlock(), keseOK);
  // One read hold is left, which keeps the writer out, and the queued writer in turn keeps the
  // late reader out.
  EXPECT_FALSE(theWriterIn);
  EXPECT_FALSE(theLateReaderIn);

  // This gives up the last read hold and lets the writer go in; both threads can be joined only
  // after it.
  EXPECT_EQ(theLock.ReadUnlock(), keseOK);
  theWriter.join();
  theLateReader.join();
  EXPECT_TRUE(theWriterIn);
  EXPECT_TRUE(theLateReaderIn);
  EXPECT_FALSE(theWriterSawReader);
}

TEST(TSReadWriteLock, WriterNestsReadsInsideAndKeepsThemAfterItsWrite) {
  TSReadWriteLock theLock;
  theLock.WriteLock();
  // Two writes and one read are nested here. The first WriteUnlock leaves one write, the second
  // leaves only the read, with its depth still 1.
  theLock.WriteLock();
  theLock.ReadLock();
  EXPECT_TRUE(theLock.IsWriteLockedByCurrentThread());
  EXPECT_EQ(theLock.GetReadDepthOfCurrentThread(), 1u);
  EXPECT_EQ(theLock.WriteUnlock(), keseOK);
  EXPECT_TRUE(theLock.IsWriteLockedByCurrentThread());
  EXPECT_EQ(theLock.WriteUnlock(), keseOK);
  EXPECT_FALSE(theLock.IsWriteLockedByCurrentThread());
  EXPECT_EQ(theLock.GetReadDepthOfCurrentThread(), 1u);

  // Still a reader: another writer waits for it, another reader does not.
  std::atomic<bool> theWriterIn{false};
  std::thread theWriter([&] {
    theLock.WriteLock();
    theWriterIn = true;
    theLock.WriteUnlock();
  });
  ASSERT_TRUE(Eventually([&] { return theLock.GetWaitingWriterCount() == 1; }));
  // The remaining read hold alone must keep the writer waiting.
  EXPECT_FALSE(theWriterIn);
  EXPECT_EQ(theLock.ReadUnlock(), keseOK);
  theWriter.join();
  EXPECT_TRUE(theWriterIn);
}

TEST(TSReadWriteLock, UnlocksWithoutAHoldAreRefused) {
  TSReadWriteLock theLock;
  // Starting from zero lets the count below cover just the refusals of this test.
  ESResetVerifyFailureCount();
  EXPECT_EQ(theLock.ReadUnlock(), keseFailed);
  EXPECT_EQ(theLock.WriteUnlock(), keseFailed);
  theLock.WriteLock();
  ESResult theForeignUnlock = keseOK;
  std::thread([&] { theForeignUnlock = theLock.WriteUnlock(); }).join();
  EXPECT_EQ(theForeignUnlock, keseFailed);
  // The three are a read unlock and a write unlock on a free lock, and the write unlock from a
  // thread that does not hold it.
  EXPECT_EQ(ESGetVerifyFailureCount(), 3u);
  EXPECT_TRUE(theLock.IsWriteLockedByCurrentThread());
  EXPECT_EQ(theLock.WriteUnlock(), keseOK);
}

TEST(TSReadWriteLock, WritersAreAloneUnderLoad) {
  constexpr int kRounds = 3000;
  TSReadWriteLock theLock;
  std::atomic<int> theReaders{0};
  std::atomic<int> theWriters{0};
  std::atomic<int> theViolations{0};
  // Plain variables on purpose: a writer changes them in two steps, so a reader let in between
  // would see them differ.
  long theFirst = 0, theSecond = 0;  // guarded by the lock; a reader must see them equal

  std::vector<std::thread> theThreads;
  for (int theWriter = 0; theWriter < 2; ++theWriter) {
    theThreads.emplace_back([&] {
      for (int theRound = 0; theRound < kRounds; ++theRound) {
        TSWriteLockGuard theGuard(theLock);
        // fetch_add returns the value before the addition, so anything but 0 means another writer
        // is inside as well.
        if (theWriters.fetch_add(1) != 0 || theReaders.load() != 0) ++theViolations;
        ++theFirst;
        ++theSecond;
        theWriters.fetch_sub(1);
      }
    });
  }
  for (int theReader = 0; theReader < 3; ++theReader) {
    theThreads.emplace_back([&] {
      for (int theRound = 0; theRound < kRounds; ++theRound) {
        TSReadLockGuard theGuard(theLock);
        theReaders.fetch_add(1);
        // Other readers are allowed here, so only a writer or a half-finished update counts as a
        // violation.
        if (theWriters.load() != 0 || theFirst != theSecond) ++theViolations;
        theReaders.fetch_sub(1);
      }
    });
  }
  for (std::thread& theThread : theThreads) theThread.join();
  EXPECT_EQ(theViolations, 0);
  // Two writers with 3000 rounds each make 6000; a lost increment would give less. The joins above
  // make this unlocked read sound.
  EXPECT_EQ(theFirst, 2L * kRounds);
}

// The hold in place before the try. kRead and kWrite belong to a second thread, the two kOwn
// values to the thread that tries.
enum class TSOtherHold { kNone, kRead, kWrite, kOwnRead, kOwnWrite };

struct TSTryWriteCase {
  const char* mName;
  TSOtherHold mHold;
  bool mTaken;
};

class TSTryWriteLockTest : public ::testing::TestWithParam<TSTryWriteCase> {};

// A try never waits: it takes a free lock (or nests a write of its own) and
// is refused by another thread's hold and by its own read.
TEST_P(TSTryWriteLockTest, TakesOnlyAFreeLockAndNeverWaits) {
  const TSTryWriteCase& c = GetParam();
  TSReadWriteLock theLock;
  TSEvent theHeld;
  TSEvent theLetGo;
  std::thread theOther;
  // Holds are counted by thread, so a foreign hold has to be taken and released on a real second
  // thread, which stays parked between the two events.
  if (c.mHold == TSOtherHold::kRead || c.mHold == TSOtherHold::kWrite) {
    theOther = std::thread([&] {
      if (c.mHold == TSOtherHold::kWrite) theLock.WriteLock(); else theLock.ReadLock();
      theHeld.Set();
      theLetGo.Wait();
      if (c.mHold == TSOtherHold::kWrite) theLock.WriteUnlock(); else theLock.ReadUnlock();
    });
    // Without this wait the try could run before the other thread holds the lock, and then
    // succeed.
    ASSERT_EQ(theHeld.Wait(kPatience), keseOK);
  }
  if (c.mHold == TSOtherHold::kOwnRead) theLock.ReadLock();
  if (c.mHold == TSOtherHold::kOwnWrite) theLock.WriteLock();

  // A refused try is an ordinary answer, so unlike a wrong unlock it must not raise the failure
  // count.
  ESResetVerifyFailureCount();
  EXPECT_EQ(theLock.TryWriteLock(), c.mTaken);
  EXPECT_EQ(theLock.IsWriteLockedByCurrentThread(), c.mTaken);
  EXPECT_EQ(ESGetVerifyFailureCount(), 0u);
  if (c.mTaken) EXPECT_EQ(theLock.WriteUnlock(), keseOK);
  // The unlock above undid only the nested try, so the outer write is still held and needs an
  // unlock of its own.
  if (c.mHold == TSOtherHold::kOwnWrite) {
    EXPECT_TRUE(theLock.IsWriteLockedByCurrentThread()) << "the nested try is undone alone";
    EXPECT_EQ(theLock.WriteUnlock(), keseOK);
  }
  if (c.mHold == TSOtherHold::kOwnRead) EXPECT_EQ(theLock.ReadUnlock(), keseOK);
  // The other thread keeps its hold until this is set, so it must come before the join. In the
  // cases without a second thread nobody waits for it.
  theLetGo.Set();
  if (theOther.joinable()) theOther.join();
  // Whatever was refused, the lock is whole: a try takes it now.
  EXPECT_TRUE(theLock.TryWriteLock());
  EXPECT_EQ(theLock.WriteUnlock(), keseOK);
}

INSTANTIATE_TEST_SUITE_P(Holds, TSTryWriteLockTest,
                         ::testing::Values(TSTryWriteCase{"Free", TSOtherHold::kNone, true},
                                           TSTryWriteCase{"Read", TSOtherHold::kRead, false},
                                           TSTryWriteCase{"Written", TSOtherHold::kWrite, false},
                                           TSTryWriteCase{"OwnRead", TSOtherHold::kOwnRead, false},
                                           TSTryWriteCase{"OwnWrite", TSOtherHold::kOwnWrite, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(TSLockable, ACopyHasALockOfItsOwn) {
  struct GameStateLike : TSLockable {
    int mValue = 4;
  };
  GameStateLike theOriginal;
  theOriginal.WriteLock();
  // Copied while the original is write-locked. Had the copy taken over the lock or its state, the
  // reader on the other thread could not get in. The const copy also shows that read locking works
  // on a const object.
  const GameStateLike theCopy = theOriginal;
  EXPECT_EQ(theCopy.mValue, 4);
  TSEvent theCopyRead;
  std::thread theReader([&] {
    theCopy.ReadLock();
    theCopyRead.Set();
    theCopy.ReadUnlock();
  });
  EXPECT_EQ(theCopyRead.Wait(kPatience), keseOK);
  theReader.join();
  // Reading through the copy must not have disturbed the write hold on the original.
  EXPECT_TRUE(theOriginal.GetLock().IsWriteLockedByCurrentThread());
  EXPECT_EQ(theOriginal.WriteUnlock(), keseOK);
}
