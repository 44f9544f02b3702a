// The start-up manager and its thread.
#include "kadrel/core/KDStartupManager.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"

// Owns a queue of start-up nodes and runs them one by one or in queue order, on a background
// thread or, while there is none, on the caller's. A request goes through PostMessage to the loop
// in ThreadMain and on to HandleMessage, which runs the nodes. Locks are taken in the order queue,
// execute, thread usage, with the list lock innermost; another order can deadlock. Nodes that have
// run stay queued, so that others can still find them, until the ending thread or the destructor
// deletes them.
KDStartupManager gStartupManager;

namespace {
// The modes are read first and written only when they differ, as this runs on every turn of the
// thread's loop.
void ForceFloatingPoint() {
  if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
  if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
}
}  // namespace

KDStartupManager::KDStartupManager() {
  ESVerify(TSScheduler::CreateEvent(this->mThreadCreated) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadShutdown) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(this->mExecuteLock) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(this->mThreadUsageLock) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(this->mQueueLock) == keseOK);
}

KDStartupManager::~KDStartupManager() {
  // A thread still running at exit is asked to end, with a bounded wait: the
  // process is going and must not hang on it.
  bool theHasThread = GetHasThread();
  if (theHasThread) {
    // Disabling first makes the thread pass over nodes it has not started, so it reaches the end
    // message sooner.
    mEnabled = false;
    PostMessage(kkdsmEndThread, 0, 0);
    if (mThreadShutdown->Wait(1000) == keseOK) {
      // The shutdown event comes before the thread's own clean-up, so mThread is polled for up to
      // 1000 further sleeps of 1 ms.
      for (int i = 0; i < 1000 && GetHasThread(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    theHasThread = GetHasThread();
  }
  mExecuteLock->Enter();
  DeleteAllNodes();
  mExecuteLock->Leave();
  if (theHasThread) return;  // the thread may still touch the locks: leave them
  TSScheduler::DestroyCriticalSection(mQueueLock);
  TSScheduler::DestroyCriticalSection(mThreadUsageLock);
  TSScheduler::DestroyCriticalSection(mExecuteLock);
  TSScheduler::DestroyEvent(mThreadShutdown);
  TSScheduler::DestroyEvent(mThreadCreated);
}

void KDStartupManager::CreateThread() {
  TSCriticalSectionGuard theGuard(*mThreadUsageLock);
  if (mThread != nullptr) return;
  mThreadCreated->Clear();
  mThreadShutdown->Clear();
  if (!ESVerify(TSScheduler::CreateThread(this->mThread, KDStartupManager::ThreadMain, this) == keseOK)) {
    mThread = nullptr;
    return;
  }
  // The wait happens with the thread usage lock held, so ThreadMain must set this event before it
  // first takes that lock.
  mThreadCreated->Wait(kTSInfinite);
  mThread->SetName(kkdThreadName);
}

// Ownership passes here in every case: a node with a duplicate id is deleted, so the caller must
// not use inNode afterwards unless it knows the id was new.
void KDStartupManager::QueueNode(KDStartupNode* inNode) {
  if (inNode == nullptr) return;
  bool theAppended = false;
  {
    TSCriticalSectionGuard theGuard(*mQueueLock);
    std::lock_guard theListGuard(mListLock);
    const bool theDuplicate = std::any_of(mQueue.begin(), mQueue.end(), [inNode](const KDStartupNode* inQueued) {
      return inQueued->GetID() == inNode->GetID();
    });
    if (!theDuplicate) {
      inNode->mManager = this;
      mQueue.push_back(inNode);
      theAppended = true;
    }
  }
  if (!theAppended) {
    delete inNode;
    return;
  }
  if (mExecuteWhenQueued && mEnabled) inNode->Execute();
}

KDStartupNode* KDStartupManager::FindNode(uint32_t inID) {
  TSCriticalSectionGuard theGuard(*mQueueLock);
  return FindNodeWithoutLock(inID);
}

KDStartupNode* KDStartupManager::FindNodeWithoutLock(uint32_t inID) {
  std::lock_guard theListGuard(mListLock);
  for (KDStartupNode* theNode : mQueue) {
    if (theNode->GetID() == inID) return theNode;
  }
  return nullptr;
}

bool KDStartupManager::ExecuteNode(uint32_t inID) {
  // The execute lock is taken before the queue lock is let go, so the
  // manager thread cannot delete the node between the look-up and the run.
  mQueueLock->Enter();
  KDStartupNode* theNode = FindNodeWithoutLock(inID);
  if (theNode == nullptr) {
    mQueueLock->Leave();
    return false;
  }
  mExecuteLock->Enter();
  mQueueLock->Leave();
  // mEnabled is read once the execute lock is held, so disabling the manager during the wait still
  // keeps the node from running.
  const bool theResult = mEnabled ? theNode->Execute() : false;
  mExecuteLock->Leave();
  return theResult;
}

void KDStartupManager::ExecuteQueuedNodes() {
  TSCriticalSectionGuard theGuard(*mQueueLock);
  for (size_t i = 0;; ++i) {
    KDStartupNode* theNode = nullptr;
    {
      std::lock_guard theListGuard(mListLock);
      if (i >= mQueue.size()) break;
      theNode = mQueue[i];
    }
    // The list lock has been released by now, because a running node may call FindNodeWithoutLock,
    // which takes that same non-recursive mutex.
    TSCriticalSectionGuard theExecuteGuard(*mExecuteLock);
    if (mEnabled) theNode->Execute();
  }
}

bool KDStartupManager::HandleMessage(uint32_t inID, uintptr_t inA, uintptr_t /*inB*/) {
  switch (inID) {
    case kkdsmExecuteNode:
      // The result is dropped: a node that fails or is not queued does not end the thread.
      ExecuteNode(static_cast<uint32_t>(inA));
      return false;
    case kkdsmExecuteAllAndEnd:
      ExecuteQueuedNodes();
      return true;
    case kkdsmEndThread:
      return true;
    case kkdsmExecuteAll:
      ExecuteQueuedNodes();
      return false;
    default:
      return false;
  }
}

void KDStartupManager::PostMessage(uint32_t inID, uintptr_t inA, uintptr_t inB) {
  {
    TSCriticalSectionGuard theGuard(*mThreadUsageLock);
    if (mThread != nullptr) {
      // Posting under the thread usage lock keeps ThreadMain from destroying the thread between
      // the null test and the post.
      ESVerify(mThread->Post(inID, inA, inB, true, false) == keseOK);
      return;
    }
  }
  // No thread: handled here, outside the thread lock, so that the queue lock
  // is never taken while the thread lock is held.
  HandleMessage(inID, inA, inB);
}

// Must not be called from a node running on the manager's thread, which would then wait for an
// event only it can set. A node already running is waited for, however long it takes.
void KDStartupManager::StopThread() {
  PostMessage(kkdsmEndThread, 0, 0);
  if (!GetHasThread()) return;
  mThreadShutdown->Wait(kTSInfinite);
  while (GetHasThread()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool KDStartupManager::GetHasThread() {
  TSCriticalSectionGuard theGuard(*mThreadUsageLock);
  return mThread != nullptr;
}

uint32_t KDStartupManager::GetQueuedCount() {
  // Only the list lock is taken, so the count does not wait for a pass of ExecuteQueuedNodes; it
  // includes nodes that have already run.
  std::lock_guard theListGuard(mListLock);
  return static_cast<uint32_t>(mQueue.size());
}

std::vector<uint32_t> KDStartupManager::GetQueuedIDs() {
  std::lock_guard theListGuard(mListLock);
  std::vector<uint32_t> theIDs;
  for (const KDStartupNode* theNode : mQueue) theIDs.push_back(theNode->GetID());
  return theIDs;
}

void KDStartupManager::DeleteAllNodes() {
  std::vector<KDStartupNode*> theNodes;
  {
    std::lock_guard theListGuard(mListLock);
    // The list is emptied under the lock and the nodes are deleted outside it, last queued first,
    // so a look-up meanwhile finds an empty list, not a dying node.
    theNodes.swap(mQueue);
  }
  for (auto theIt = theNodes.rbegin(); theIt != theNodes.rend(); ++theIt) delete *theIt;
}

uint32_t KDStartupManager::ThreadMain(void* inManager) {
  KDStartupManager* theManager = static_cast<KDStartupManager*>(inManager);
  theManager->mThreadCreated->Set();
  UMSetFloatingPointPrecision(kumPrecision53);
  TSThread* theThread = TSScheduler::GetCurrentThread();
  bool theDone = false;
  while (!theDone) {
    uint32_t theID = 0;
    uintptr_t theA = 0, theB = 0;
    bool theReceived = false;
    {
      TSCriticalSectionGuard theGuard(*theManager->mThreadUsageLock);
      if (theManager->mThread != nullptr) theReceived = theManager->mThread->Receive(theID, theA, theB) == keseOK;
    }
    // Done before each message, since a node run earlier may have changed the floating-point modes
    // of this thread.
    ForceFloatingPoint();
    if (theReceived) {
      theDone = theManager->HandleMessage(theID, theA, theB);
    } else {
      // The wait is outside the thread usage lock, so that other threads can post in the meantime.
      theThread->WaitForMessage(1);
    }
  }
  theManager->mThreadShutdown->Set();
  // Queue lock, then execute lock, then thread lock: no node is running or
  // being looked up while the nodes go.
  TSCriticalSectionGuard theQueueGuard(*theManager->mQueueLock);
  TSCriticalSectionGuard theExecuteGuard(*theManager->mExecuteLock);
  TSCriticalSectionGuard theThreadGuard(*theManager->mThreadUsageLock);
  theManager->DeleteAllNodes();
  TSScheduler::DestroyThread(theManager->mThread);
  // StopThread and the destructor watch for this null, so it comes last, after the nodes are gone.
  // From here on PostMessage handles messages on the caller's thread, and CreateThread may start a
  // new one.
  theManager->mThread = nullptr;
  return 0;
}
