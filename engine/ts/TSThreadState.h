// Inside of an engine thread, shared by TSThread and TSScheduler only.
#pragma once

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"

struct TSMessage {
  uint32_t mId;
  uintptr_t mA;
  uintptr_t mB;
};

struct TSThreadState {
  mutable std::mutex mMutex;
  std::condition_variable mChanged;  ///< mailbox, start or end changed

  // Guarded by mMutex.
  std::deque<TSMessage> mMailbox;
  std::string mName;
  int32_t mPriority = 0;
  uint32_t mThreadId = 0;  ///< host thread id, 0 before start and after an adopted thread's end
  pthread_t mNativeHandle{};
  bool mLaunched = false;  ///< the creator has stored mThread
  bool mStarted = false;
  bool mEnded = false;
  uint32_t mExitCode = 0;

  // Fixed once the thread runs.
  bool mAdopted = false;
  TSThreadFunction mFunction = nullptr;
  void* mArgument = nullptr;
  UMFloatingPointSettings mSettings;
  std::thread mThread;
};

/// Runs an engine thread's body and keeps the per-thread bookkeeping.
struct TSThreadRunner {
  static void Run(TSThread* inThread);
  static TSThreadState& StateOf(TSThread& inThread) { return *inThread.mState; }
  static TSThread* NewThread() { return new TSThread; }
  static void DeleteThread(TSThread* inThread) { delete inThread; }
};

// The registry of live engine threads, for naming by host id.
void TSRegisterThread(TSThread* inThread);
void TSUnregisterThread(TSThread* inThread);

/// The engine thread of the calling host thread, or null when none yet.
TSThread* TSPeekCurrentThread();
void TSSetCurrentThread(TSThread* inThread, bool inAdopted);
