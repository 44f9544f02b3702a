// Engine threads: mailbox, names, the registry of live threads and the body
// runner.
#include "engine/ts/TSThread.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSThreadState.h"

namespace {

// The host limits thread names to 15 characters and the final zero.
constexpr size_t kTSHostNameLength = 15;

struct TSRegistry {
  std::mutex mMutex;
  std::vector<TSThread*> mThreads;
};

// Never destroyed: threads are destroyed during static destruction.
TSRegistry& TSGetRegistry() {
  static TSRegistry* sRegistry = new TSRegistry;
  return *sRegistry;
}

// The calling host thread's engine thread. Trivially destructible, so that it
// stays usable while static objects are destroyed at exit.
struct TSCurrentThreadSlot {
  TSThread* mThread;
  bool mAdopted;
};

thread_local TSCurrentThreadSlot sCurrentThread;

// An adopted thread's object stays for the process's life (others may still
// hold it); when its host thread ends the object is marked ended, so that its
// host id, which the host may reuse, finds nothing.
void TSMarkAdoptedThreadEnded(void* inThread) {
  TSThreadState& theState = TSThreadRunner::StateOf(*static_cast<TSThread*>(inThread));
  std::lock_guard theLock(theState.mMutex);
  theState.mEnded = true;
  theState.mThreadId = 0;
  theState.mChanged.notify_all();
}

pthread_key_t TSGetAdoptedThreadKey() {
  static const pthread_key_t sKey = [] {
    pthread_key_t theKey{};
    pthread_key_create(&theKey, &TSMarkAdoptedThreadEnded);
    return theKey;
  }();
  return sKey;
}

void TSApplyHostName(TSThreadState& inState) {
  if (inState.mAdopted || !inState.mStarted || inState.mEnded) return;
  // The main thread keeps the host's name: it names the process in listings.
  const std::string theHostName = inState.mName.substr(0, kTSHostNameLength);
  pthread_setname_np(inState.mNativeHandle, theHostName.c_str());
}

}  // namespace

void TSRegisterThread(TSThread* inThread) {
  TSRegistry& theRegistry = TSGetRegistry();
  std::lock_guard theLock(theRegistry.mMutex);
  theRegistry.mThreads.push_back(inThread);
}

void TSUnregisterThread(TSThread* inThread) {
  TSRegistry& theRegistry = TSGetRegistry();
  std::lock_guard theLock(theRegistry.mMutex);
  std::erase(theRegistry.mThreads, inThread);
}

TSThread* TSPeekCurrentThread() { return sCurrentThread.mThread; }

void TSSetCurrentThread(TSThread* inThread, bool inAdopted) {
  sCurrentThread.mThread = inThread;
  sCurrentThread.mAdopted = inAdopted;
  if (inAdopted) pthread_setspecific(TSGetAdoptedThreadKey(), inThread);
}

void TSThreadRunner::Run(TSThread* inThread) {
  TSThreadState& theState = StateOf(*inThread);
  {
    std::unique_lock theLock(theState.mMutex);
    theState.mChanged.wait(theLock, [&theState] { return theState.mLaunched; });
    theState.mThreadId = TSThread::GetCurrentThreadId();
    theState.mNativeHandle = pthread_self();
    theState.mStarted = true;
    theState.mChanged.notify_all();
  }
  UMApplyFloatingPointSettings(theState.mSettings);
  TSSetCurrentThread(inThread, false);

  const uint32_t theExitCode = theState.mFunction(theState.mArgument);

  // A body that destroyed its own thread object has cleared the slot; the
  // object is gone and must not be touched.
  if (sCurrentThread.mThread == inThread && !sCurrentThread.mAdopted) {
    std::lock_guard theLock(theState.mMutex);
    theState.mEnded = true;
    theState.mExitCode = theExitCode;
    theState.mChanged.notify_all();
  }
  TSSetCurrentThread(nullptr, false);
}

TSThread::TSThread() : mState(std::make_unique<TSThreadState>()) {}

TSThread::~TSThread() = default;

ESResult TSThread::Post(uint32_t inId, uintptr_t inA, uintptr_t inB, bool inWaitWhenFull, bool /*inUnused*/) {
  const bool thePostingToSelf = sCurrentThread.mThread == this;
  {
    std::unique_lock theLock(mState->mMutex);
    if (mState->mMailbox.size() >= kTSMailboxCapacity) {
      if (!inWaitWhenFull || thePostingToSelf) return keseOutOfRange;
      mState->mChanged.wait(theLock, [this] { return mState->mMailbox.size() < kTSMailboxCapacity; });
    }
    mState->mMailbox.push_back(TSMessage{inId, inA, inB});
    // Notified under the lock, so that a receiver that ends and destroys the
    // thread right after taking the message never races this call.
    mState->mChanged.notify_all();
  }
  return keseOK;
}

ESResult TSThread::Receive(uint32_t& outId, uintptr_t& outA, uintptr_t& outB) {
  std::lock_guard theLock(mState->mMutex);
  if (mState->mMailbox.empty()) return keseNotFound;
  const bool theWasFull = mState->mMailbox.size() >= kTSMailboxCapacity;
  const TSMessage& theMessage = mState->mMailbox.front();
  outId = theMessage.mId;
  outA = theMessage.mA;
  outB = theMessage.mB;
  mState->mMailbox.pop_front();
  if (theWasFull) mState->mChanged.notify_all();
  return keseOK;
}

ESResult TSThread::WaitForMessage(uint32_t inTimeout) {
  std::unique_lock theLock(mState->mMutex);
  const auto theHasMessage = [this] { return !mState->mMailbox.empty(); };
  if (inTimeout == kTSInfinite) {
    mState->mChanged.wait(theLock, theHasMessage);
    return keseOK;
  }
  return mState->mChanged.wait_for(theLock, std::chrono::milliseconds(inTimeout), theHasMessage) ? keseOK
                                                                                                  : keseWaitTimeout;
}

uint32_t TSThread::GetMessageCount() const {
  std::lock_guard theLock(mState->mMutex);
  return static_cast<uint32_t>(mState->mMailbox.size());
}

ESResult TSThread::SetName(const char* inName) {
  if (!ESVerify(inName != nullptr)) return keseFailed;
  std::lock_guard theLock(mState->mMutex);
  mState->mName = inName;
  TSApplyHostName(*mState);
  return keseOK;
}

std::string TSThread::GetName() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mName;
}

ESResult TSThread::SetThreadName(uint32_t inThreadId, const char* inName) {
  if (inThreadId == 0) return keseNotFound;
  TSRegistry& theRegistry = TSGetRegistry();
  std::lock_guard theLock(theRegistry.mMutex);
  for (TSThread* theThread : theRegistry.mThreads) {
    // An ended thread's host id may already belong to another thread.
    if (theThread->GetThreadId() == inThreadId && !theThread->HasEnded()) return theThread->SetName(inName);
  }
  return keseNotFound;
}

ESResult TSThread::SetPriority(int32_t inPriority) {
  if (!ESVerify(inPriority >= kTSPriorityLowest && inPriority <= kTSPriorityHighest)) return keseOutOfRange;
  std::lock_guard theLock(mState->mMutex);
  mState->mPriority = inPriority;
  return keseOK;
}

int32_t TSThread::GetPriority() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mPriority;
}

uint32_t TSThread::GetThreadId() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mThreadId;
}

uint32_t TSThread::GetCurrentThreadId() { return static_cast<uint32_t>(::gettid()); }

ESResult TSThread::WaitForEnd(uint32_t inTimeout) {
  std::unique_lock theLock(mState->mMutex);
  const auto theHasEnded = [this] { return mState->mEnded; };
  if (inTimeout == kTSInfinite) {
    mState->mChanged.wait(theLock, theHasEnded);
    return keseOK;
  }
  return mState->mChanged.wait_for(theLock, std::chrono::milliseconds(inTimeout), theHasEnded) ? keseOK
                                                                                               : keseWaitTimeout;
}

bool TSThread::HasEnded() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mEnded;
}

uint32_t TSThread::GetExitCode() const {
  std::lock_guard theLock(mState->mMutex);
  return mState->mExitCode;
}

bool TSThread::IsAdopted() const { return mState->mAdopted; }
