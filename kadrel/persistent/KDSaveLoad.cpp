// The save/load thread and its queue of save jobs.
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/persistent/KDPPlayerHelper.h"
#include "kadrel/persistent/KDSaveLoad.h"

#include <chrono>
#include <thread>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/ts/TSTypes.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/persistent/KDSaveJob.h"

// Runs save jobs on a thread of their own, fed through its mailbox. PostMessage hands over a job,
// a quit or a wait ticket; ThreadMain moves jobs into mQueue and empties it before taking the next
// message, so an answered ticket means the earlier jobs are done. Without a thread the caller does
// the work itself. mThreadUsageLock guards mThread, mQueueLock the queue and mDoneLock the
// tickets; where the usage and done locks are held together, the usage lock is taken first.
KDSaveLoadThreadManager gSaveLoadThreadManager;

namespace {
void TSSleep(uint32_t inMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(inMilliseconds)); }

// Precision and rounding mode belong to each thread, so this thread must set its own. They are
// written only when they differ.
void ForceFloatingPoint() {
  if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
  if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
}
}  // namespace

KDSaveLoadThreadManager::KDSaveLoadThreadManager() {
  ESVerify(TSScheduler::CreateEvent(mThreadCreated, true) == keseOK);
  ESVerify(TSScheduler::CreateEvent(mThreadShutdown, true) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(mExecuteLock) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(mQueueLock) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(mThreadUsageLock) == keseOK);
}

// The thread must be gone before the locks and events are destroyed, since it uses them until its
// last block. Jobs dropped here are deleted unrun, which leaves their target files as they were.
KDSaveLoadThreadManager::~KDSaveLoadThreadManager() {
  if (mExecuteLock != nullptr) {
    TSCriticalSectionGuard theGuard(*mExecuteLock);
    DestroyQueuedJobs();
  }
  if (HasThread()) Shutdown();
  TSScheduler::DestroyCriticalSection(mThreadUsageLock);
  TSScheduler::DestroyCriticalSection(mQueueLock);
  TSScheduler::DestroyCriticalSection(mExecuteLock);
  TSScheduler::DestroyEvent(mThreadShutdown);
  TSScheduler::DestroyEvent(mThreadCreated);
}

// Does nothing when a thread already runs, so it may be called again, also after Shutdown.
void KDSaveLoadThreadManager::CreateThread() {
  if (mThreadUsageLock == nullptr || mThreadCreated == nullptr || mThreadShutdown == nullptr) return;
  TSCriticalSectionGuard theGuard(*mThreadUsageLock);
  if (mThread != nullptr) return;
  // The events are reused by each new thread; a signal left from an earlier one must not satisfy
  // the waits for this one.
  mThreadCreated->Clear();
  mThreadShutdown->Clear();
  const ESResult theResult = TSScheduler::CreateThread(mThread, &KDSaveLoadThreadManager::ThreadMain, this);
  if (!ESVerify(theResult == keseOK)) {
    mThread = nullptr;
    return;
  }
  // Waits while holding mThreadUsageLock, which works only because ThreadMain sets this event
  // before it first takes that lock.
  mThreadCreated->Wait(kTSInfinite);
  mThread->SetName(kThreadName);
  mThread->SetPriority(kThreadPriority);
}

void KDSaveLoadThreadManager::Shutdown() {
  // Noted before the quit is posted: with no thread, nobody would set mThreadShutdown and the wait
  // would never end.
  const bool theHadThread = HasThread();
  PostMessage(kkdslmQuit, 0, 0);
  if (theHadThread && mThreadShutdown != nullptr) mThreadShutdown->Wait(kTSInfinite);
  while (HasThread()) TSSleep(1);
}

bool KDSaveLoadThreadManager::HasThread() const {
  if (mThreadUsageLock == nullptr) return false;
  TSCriticalSectionGuard theGuard(*mThreadUsageLock);
  return mThread != nullptr;
}

uint32_t KDSaveLoadThreadManager::GetQueuedJobCount() const {
  TSCriticalSectionGuard theGuard(*mQueueLock);
  return static_cast<uint32_t>(mQueue.size());
}

void KDSaveLoadThreadManager::PostMessage(uint32_t inID, uintptr_t inFirst, uintptr_t inSecond) {
  TSCriticalSectionGuard theGuard(*mThreadUsageLock);
  // The lock is held across the post so that the thread cannot destroy mThread between the test
  // and the call.
  if (mThread != nullptr && mThread->Post(inID, inFirst, inSecond, true, false) == keseOK) return;
  // No thread (or it would take nothing more): the caller does the work.
  if (HandleMessage(inID, inFirst, inSecond)) {
    DestroyQueuedJobs();
  } else {
    RunNextJob();
  }
}

// Issues a numbered ticket, posts it behind the jobs already sent and sleeps until it is answered.
// It must not be called on the save/load thread, which would then wait for an answer only it can
// give.
void KDSaveLoadThreadManager::WaitForQueue() {
  uint64_t theTicket = 0;
  {
    TSCriticalSectionGuard theGuard(*mThreadUsageLock);
    if (mThread == nullptr) return;
    std::lock_guard<std::mutex> theDone(mDoneLock);
    theTicket = ++mTicketsIssued;
  }
  // If the thread ended since the ticket was issued, PostMessage answers it on this thread, so the
  // wait below still returns.
  PostMessage(kkdslmQueueDone, static_cast<uintptr_t>(theTicket), 0);
  std::unique_lock<std::mutex> theDone(mDoneLock);
  mDoneChanged.wait(theDone, [&] { return mTicketsAnswered >= theTicket; });
}

void KDSaveLoadThreadManager::AnswerWaiters(uint64_t inTicket) {
  {
    std::lock_guard<std::mutex> theDone(mDoneLock);
    // Only ever raised: two waiters may post tickets 1 and 2 in reverse order, and a late 1 must
    // not undo the answer to 2.
    if (inTicket > mTicketsAnswered) mTicketsAnswered = inTicket;
  }
  mDoneChanged.notify_all();
}

bool KDSaveLoadThreadManager::HandleMessage(uint32_t inID, uintptr_t inFirst, uintptr_t) {
  switch (inID) {
    case kkdslmQuit:
      return true;
    case kkdslmQueueJob:
      QueueJob(reinterpret_cast<KDSaveJob*>(inFirst));
      return false;
    case kkdslmQueueDone:
      AnswerWaiters(static_cast<uint64_t>(inFirst));
      return false;
    default:
      return false;
  }
}

// The queue owns the job from here; RunNextJob or DestroyQueuedJobs deletes it.
void KDSaveLoadThreadManager::QueueJob(KDSaveJob* inJob) {
  if (inJob == nullptr) return;
  TSCriticalSectionGuard theGuard(*mQueueLock);
  mQueue.push_back(inJob);
}

void KDSaveLoadThreadManager::RunNextJob() {
  KDSaveJob* theJob = nullptr;
  {
    TSCriticalSectionGuard theGuard(*mQueueLock);
    if (mQueue.empty()) return;
    theJob = mQueue.front();
    mQueue.pop_front();
  }
  // Run after mQueueLock is released, so a slow disk write does not block others from queueing or
  // counting jobs.
  theJob->Execute();
  delete theJob;
}

void KDSaveLoadThreadManager::DestroyQueuedJobs() {
  std::deque<KDSaveJob*> theJobs;
  {
    TSCriticalSectionGuard theGuard(*mQueueLock);
    // Swapped out so that the deletions, which discard temporary files, happen outside the lock.
    theJobs.swap(mQueue);
  }
  for (KDSaveJob* theJob : theJobs) delete theJob;
}

uint32_t KDSaveLoadThreadManager::ThreadMain(void* inManager) {
  KDSaveLoadThreadManager& theManager = *static_cast<KDSaveLoadThreadManager*>(inManager);
  theManager.mThreadCreated->Set();
  UMSetFloatingPointPrecision(kumPrecision53);
  bool theQuit = false;
  while (!theQuit) {
    uint32_t theID = 0;
    uintptr_t theFirst = 0;
    uintptr_t theSecond = 0;
    bool theReceived = false;
    {
      TSCriticalSectionGuard theGuard(*theManager.mThreadUsageLock);
      theReceived = theManager.mThread != nullptr && theManager.mThread->Receive(theID, theFirst, theSecond) == keseOK;
      // Repeated on every pass, so a change made by a job or library call does not last into the
      // next message.
      ForceFloatingPoint();
    }
    if (theReceived) {
      theQuit = theManager.HandleMessage(theID, theFirst, theSecond);
      if (theQuit) {
        theManager.DestroyQueuedJobs();
      } else {
        while (theManager.GetQueuedJobCount() != 0) theManager.RunNextJob();
      }
    }
    if (!theQuit) TSSleep(1);
  }
  {
    // Held to the end of the block: no message can be posted between emptying the mailbox and
    // clearing mThread.
    TSCriticalSectionGuard theGuard(*theManager.mThreadUsageLock);
    // Messages still in the mailbox die with the thread: jobs are destroyed
    // unrun and waiters are answered, so that nobody waits for ever.
    uint32_t theID = 0;
    uintptr_t theFirst = 0;
    uintptr_t theSecond = 0;
    while (theManager.mThread->Receive(theID, theFirst, theSecond) == keseOK) {
      if (theID == kkdslmQueueJob) delete reinterpret_cast<KDSaveJob*>(theFirst);
    }
    {
      std::lock_guard<std::mutex> theDone(theManager.mDoneLock);
      // Answers every issued ticket, including one whose message has not been posted yet.
      theManager.mTicketsAnswered = theManager.mTicketsIssued;
    }
    theManager.mDoneChanged.notify_all();
    // Shutdown wakes here, but its HasThread poll needs the lock held by this block, so it returns
    // only after mThread is null.
    theManager.mThreadShutdown->Set();
    TSScheduler::DestroyThread(theManager.mThread);
    theManager.mThread = nullptr;
  }
  return 0;
}

bool KDSaveLoadSetUp() {
  KDSetComputerPlayerMaker(&KDComputerPlayer::MakeForRestore);
  gSaveLoadThreadManager.CreateThread();
  return gSaveLoadThreadManager.HasThread();
}

// Returns whether a thread still exists, so false is the normal result, the reverse of
// KDSaveLoadSetUp. The maker is removed only once the thread has ended.
bool KDSaveLoadShutDown() {
  gSaveLoadThreadManager.Shutdown();
  KDSetComputerPlayerMaker(nullptr);
  return gSaveLoadThreadManager.HasThread();
}

void KDWaitForSaveLoadQueue() { gSaveLoadThreadManager.WaitForQueue(); }
