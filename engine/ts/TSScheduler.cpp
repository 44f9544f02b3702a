// Making and destroying the engine's threads, events and locks.
#include "engine/ts/TSScheduler.h"

#include <system_error>

#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSThreadState.h"

// Pairs host threads with engine thread objects and hands out events and locks. Starting a thread
// is a handshake with TSThreadRunner::Run: the creator stores the std::thread and sets mLaunched,
// Run then sets mStarted, and the creator returns. A thread the engine did not start gets its
// object on its first GetCurrentThread call. A thread-local slot links the running thread to its
// object, and clearing it tells Run that the object is gone.
ESResult TSInitialize() {
  TSThread* theMain = TSScheduler::GetCurrentThread();
  if (theMain->GetName().empty()) theMain->SetName("Main");
  return keseOK;
}

ESResult TSScheduler::CreateThread(TSThread*& outThread, TSThreadFunction inFunction, void* inArgument) {
  outThread = nullptr;
  if (!ESVerify(inFunction != nullptr)) return keseFailed;
  TSThread* theThread = TSThreadRunner::NewThread();
  TSThreadState& theState = TSThreadRunner::StateOf(*theThread);
  theState.mFunction = inFunction;
  theState.mArgument = inArgument;
  // Read here because this still runs on the creating thread; Run applies the settings before it
  // calls the body.
  theState.mSettings = UMGetFloatingPointSettings();
  outThread = theThread;
  TSRegisterThread(theThread);
  try {
    theState.mThread = std::thread(&TSThreadRunner::Run, theThread);
  } catch (const std::system_error&) {
    // The body never ran, so the argument still belongs to the caller; the templated CreateThread
    // frees it on this result.
    TSUnregisterThread(theThread);
    TSThreadRunner::DeleteThread(theThread);
    outThread = nullptr;
    return keseFailed;
  }
  // The body may only start once mThread is stored: it may destroy itself.
  std::unique_lock theLock(theState.mMutex);
  theState.mLaunched = true;
  theState.mChanged.notify_all();
  theState.mChanged.wait(theLock, [&theState] { return theState.mStarted; });
  return keseOK;
}

ESResult TSScheduler::DestroyThread(TSThread* inThread) {
  if (inThread == nullptr) return keseOK;
  TSThreadState& theState = TSThreadRunner::StateOf(*inThread);
  if (theState.mAdopted) return keseUnsupported;
  // Comes before the object is freed: SetThreadName uses threads while it holds the registry lock,
  // so after this call it can't reach this one.
  TSUnregisterThread(inThread);
  if (TSPeekCurrentThread() == inThread) {
    // A thread can't join itself, and destroying a std::thread that is still joinable ends the
    // process, hence the detach.
    TSSetCurrentThread(nullptr, false);
    theState.mThread.detach();
  } else if (theState.mThread.joinable()) {
    theState.mThread.join();
  }
  TSThreadRunner::DeleteThread(inThread);
  return keseOK;
}

TSThread* TSScheduler::GetCurrentThread() {
  if (TSThread* theThread = TSPeekCurrentThread()) return theThread;
  TSThread* theThread = TSThreadRunner::NewThread();
  TSThreadState& theState = TSThreadRunner::StateOf(*theThread);
  theState.mAdopted = true;
  theState.mLaunched = true;
  theState.mStarted = true;
  theState.mThreadId = TSThread::GetCurrentThreadId();
  theState.mNativeHandle = pthread_self();
  theState.mSettings = UMGetFloatingPointSettings();
  TSRegisterThread(theThread);
  TSSetCurrentThread(theThread, true);
  return theThread;
}

ESResult TSScheduler::CreateEvent(TSEvent*& outEvent, bool inManualReset) {
  outEvent = new TSEvent(inManualReset);
  return keseOK;
}

ESResult TSScheduler::DestroyEvent(TSEvent* inEvent) {
  // Deleting null does nothing, so null also gives keseOK.
  delete inEvent;
  return keseOK;
}

ESResult TSScheduler::CreateCriticalSection(TSCriticalSection*& outSection) {
  outSection = new TSCriticalSection;
  return keseOK;
}

ESResult TSScheduler::DestroyCriticalSection(TSCriticalSection* inSection) {
  delete inSection;
  return keseOK;
}

ESResult TSScheduler::CreateReadWriteLock(TSReadWriteLock*& outLock) {
  outLock = new TSReadWriteLock;
  return keseOK;
}

ESResult TSScheduler::DestroyReadWriteLock(TSReadWriteLock* inLock) {
  delete inLock;
  return keseOK;
}
