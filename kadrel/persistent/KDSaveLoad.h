// The save/load thread: save jobs are written on a worker thread of their
// own so that the game does not stall while chunks are compressed and the
// file is written. Every save and load first waits until its queue is
// empty, so files are never read while still being written.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class KDSaveJob;
class TSCriticalSection;
class TSEvent;
class TSThread;

/// Mailbox ids of the save/load thread.
enum KDSaveLoadMessage : uint32_t {
  kkdslmQuit = 1026,       ///< ends the loop; queued jobs are destroyed unrun
  kkdslmQueueJob = 1028,   ///< first argument: the KDSaveJob (owned from then on)
  kkdslmQueueDone = 1032,  ///< first argument: the waiter's ticket
};

class KDSaveLoadThreadManager {
 public:
  static constexpr const char* kThreadName = "SaveLoadManager";
  static constexpr int32_t kThreadPriority = -1;

  KDSaveLoadThreadManager();
  virtual ~KDSaveLoadThreadManager();
  KDSaveLoadThreadManager(const KDSaveLoadThreadManager&) = delete;
  KDSaveLoadThreadManager& operator=(const KDSaveLoadThreadManager&) = delete;

  /// Starts the thread when none runs and waits until it does.
  void CreateThread();
  /// Asks the thread to quit and waits until it is gone.
  void Shutdown();
  /// To the thread's mailbox; without a thread the message is handled at
  /// once on the caller's thread and then one queued job is run.
  void PostMessage(uint32_t inID, uintptr_t inFirst, uintptr_t inSecond);
  /// Returns once every job queued before the call has been run. Any number
  /// of threads may wait at once; each is woken by its own answer.
  void WaitForQueue();
  /// True for quit. Unknown ids are ignored.
  bool HandleMessage(uint32_t inID, uintptr_t inFirst, uintptr_t inSecond);
  /// Appends a job (null is ignored); the queue owns it.
  void QueueJob(KDSaveJob* inJob);
  /// Takes the first job off the queue and runs and destroys it outside the
  /// queue's lock.
  void RunNextJob();
  bool HasThread() const;
  uint32_t GetQueuedJobCount() const;

  static uint32_t ThreadMain(void* inManager);

 private:
  void DestroyQueuedJobs();
  void AnswerWaiters(uint64_t inTicket);

  std::deque<KDSaveJob*> mQueue;  ///< first in, first out; owned
  TSThread* mThread = nullptr;    ///< null while no thread runs
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mThreadShutdown = nullptr;
  TSCriticalSection* mExecuteLock = nullptr;
  TSCriticalSection* mQueueLock = nullptr;
  TSCriticalSection* mThreadUsageLock = nullptr;
  // Queue-done answers: each waiter posts its own ticket and waits until the
  // thread has answered it (or a later one), so that concurrent waiters
  // never take one another's answer.
  std::mutex mDoneLock;
  std::condition_variable mDoneChanged;
  uint64_t mTicketsIssued = 0;
  uint64_t mTicketsAnswered = 0;
};

extern KDSaveLoadThreadManager gSaveLoadThreadManager;

/// Start-up: creates the thread; true when one runs.
bool KDSaveLoadSetUp();
/// Shutdown step: stops the thread; true when one still exists.
bool KDSaveLoadShutDown();
/// Waits until the save/load queue is empty; at once when no thread runs.
void KDWaitForSaveLoadQueue();
