// The pre-loading thread's queue, loop and requests.
#include "kadrel/preloading/KDDataPreLoading.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "engine/es/ESDebugOut.h"
#include "engine/es/ESVerify.h"
#include "engine/ts/TSCriticalSection.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/um/UMFloatingPoint.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTreeNode.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

// Runs a worker thread fed from two sources, the thread's mailbox and the locked deque mRequests.
// The posting functions link a request into the deque, RunTurn takes at most one out per turn, and
// Handle switches on its id to load a game, take or release media, or call the interface. Mailbox
// messages go through the same Handle, but step behind queued requests. The hooks must run in the
// order create, quit, delete: deletion does not end the loop, and it frees the queue and the lock
// the loop uses.
KDDataPreLoading* gDataPreLoadingThread = nullptr;

namespace {
// Atomic because a report may be installed while another thread reads it; each is loaded once into
// a local, so the pointer tested is the pointer called.
std::atomic<void (*)(uint32_t)> sLoadTextReport{nullptr};
std::atomic<void (*)(float)> sLoadPercentReport{nullptr};
}  // namespace

void KDSetPreloadReports(void (*inLoadText)(uint32_t), void (*inLoadPercent)(float)) {
  sLoadTextReport.store(inLoadText);
  sLoadPercentReport.store(inLoadPercent);
}

void KDPreloadSetLoadText(uint32_t inStringId) {
  ESDebugOut("Loading: text %u\n", inStringId);
  if (const auto theReport = sLoadTextReport.load()) theReport(inStringId);
}

void KDPreloadSetLoadPercent(float inFraction) {
  const float theClamped = inFraction < 0.0f ? 0.0f : (inFraction > 1.0f ? 1.0f : inFraction);
  ESDebugOut("Loading: %u%%\n", static_cast<unsigned>(theClamped * 100.0f + 0.5f));
  if (const auto theReport = sLoadPercentReport.load()) theReport(theClamped);
}

KDDataPreLoading::KDDataPreLoading(int32_t inThreadPriority) {
  ESVerify(TSScheduler::CreateEvent(this->mThreadCreated) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadDone) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(this->mMessageQueueLock) == keseOK);
  ESVerify(TSScheduler::CreateCriticalSection(this->mDebugQueueLock) == keseOK);
  // Started after the events and locks exist, since Main signals mThreadCreated and its first turn
  // locks the queue.
  ESVerify(TSScheduler::CreateThread(this->mThread, KDDataPreLoading::Main, (void*)this) == keseOK);
  if (mThread == nullptr) return;
  ESVerify(this->mThread->SetPriority(inThreadPriority) == keseOK);
  if (mThreadCreated != nullptr) mThreadCreated->Wait();
  mThread->SetName("DataPreLd");
}

KDDataPreLoading::~KDDataPreLoading() {
  for (TSEvent* theEvent : {mThreadCreated, mThreadDone}) {
    if (theEvent != nullptr) TSScheduler::DestroyEvent(theEvent);
  }
  for (KDPreloadRequest* theRequest : mRequests) {
    // A game load never handled still lets go of the media it held.
    if (theRequest->mId == kkdplLoadGame) {
      // mA carries the list as an owned pointer: it is deleted once its sets are released, and a
      // null list is skipped.
      std::unique_ptr<KDHeldMediaSets> theSets(reinterpret_cast<KDHeldMediaSets*>(theRequest->mA));
      if (theSets != nullptr) {
        for (KDUpgradeMediaSet& theSet : *theSets) KDPlayer::ReleaseMediaSet(theSet);
      }
    }
    delete theRequest;
  }
  mRequests.clear();
  if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
  if (mMessageQueueLock != nullptr) TSScheduler::DestroyCriticalSection(mMessageQueueLock);
  if (mDebugQueueLock != nullptr) TSScheduler::DestroyCriticalSection(mDebugQueueLock);
}

void KDDataPreLoading::Enqueue(uint32_t inId, uintptr_t inA, uintptr_t inB, bool inAtFront) {
  // Allocated before the lock is taken, so the lock covers just the link. Nothing here wakes the
  // thread: its loop polls the deque.
  auto* theRequest = new KDPreloadRequest{inId, inA, inB};
  TSCriticalSectionGuard theGuard(*mMessageQueueLock);
  if (inAtFront) {
    mRequests.push_front(theRequest);
  } else {
    mRequests.push_back(theRequest);
  }
}

ESResult KDDataPreLoading::PostLoadGame(KDHeldMediaSets* inHeldMediaSets, uint32_t inReplace) {
  Enqueue(kkdplLoadGame, reinterpret_cast<uintptr_t>(inHeldMediaSets), inReplace, false);
  return keseOK;
}
ESResult KDDataPreLoading::PostLoadUnitClassData(uint32_t inPlayer, int32_t inClassId, bool inAtFront) {
  // The id goes through uint32_t so that a negative one is not sign-extended into a 64-bit mB;
  // Handle casts it back, -1 travelling as 0xFFFFFFFF.
  Enqueue(kkdplLoadUnitClassData, inPlayer, static_cast<uint32_t>(inClassId), inAtFront);
  return keseOK;
}
ESResult KDDataPreLoading::PostUnloadUnitClassData(uint32_t inPlayer, int32_t inClassId) {
  Enqueue(kkdplUnloadUnitClassData, inPlayer, static_cast<uint32_t>(inClassId), false);
  return keseOK;
}
ESResult KDDataPreLoading::PostLoadTechnologyData(uint32_t inPlayer, int32_t inTechnologyId) {
  Enqueue(kkdplLoadTechnologyData, inPlayer, static_cast<uint32_t>(inTechnologyId), false);
  return keseOK;
}
ESResult KDDataPreLoading::PostUnloadTechnologyData(uint32_t inPlayer, int32_t inTechnologyId) {
  Enqueue(kkdplUnloadTechnologyData, inPlayer, static_cast<uint32_t>(inTechnologyId), false);
  return keseOK;
}
ESResult KDDataPreLoading::PostForwardToUserInterface(uint32_t inFlags, uintptr_t inForm) {
  Enqueue(kkdplForwardToUserInterface, inFlags, inForm, false);
  return keseOK;
}

// The loop must be running, and the caller must not be the pre-loading thread itself, which would
// wait here for a ticket it alone can answer. The queue lock is taken before mBarrierLock and
// released before the wait, so that the thread can reach the request.
ESResult KDDataPreLoading::WaitUntilQueueDone() {
  uint64_t theTicket = 0;
  {
    // Issued and queued under the queue lock: tickets keep the queue's order.
    TSCriticalSectionGuard theGuard(*mMessageQueueLock);
    {
      std::lock_guard theBarrier(mBarrierLock);
      theTicket = ++mTicketsIssued;
    }
    mRequests.push_back(new KDPreloadRequest{kkdplQueueDone, 0, static_cast<uintptr_t>(theTicket)});
  }
  std::unique_lock theBarrier(mBarrierLock);
  // The test is on a count, so an answer given before the wait starts is not missed, and answering
  // ticket 5 releases the waiters of 3 and 4 too.
  mBarrierChanged.wait(theBarrier, [&] { return mTicketsAnswered >= theTicket; });
  return keseOK;
}

void KDDataPreLoading::Quit() {
  if (mThread == nullptr) return;
  // The quit goes to the mailbox, not the deque, and RunTurn moves it behind queued requests. A
  // failed post skips the wait, as no end would be signalled.
  if (mThread->Post(kkdplQuit, 0, 0, true, false) == keseOK && mThreadDone != nullptr) mThreadDone->Wait();
}

uint32_t KDDataPreLoading::GetQueuedCount() const {
  TSCriticalSectionGuard theGuard(*mMessageQueueLock);
  return static_cast<uint32_t>(mRequests.size());
}

void KDDataPreLoading::Handle(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  // Counted first, so that a barrier's waiter sees every request before it.
  ++mHandledCount;
  switch (inId) {
    case kkdplQuit:
      mQuit = true;
      break;
    case kkdplLoadGame:
      LoadGame(reinterpret_cast<void*>(inA), static_cast<uint32_t>(inB));
      break;
    case kkdplLoadUnitClassData:
    case kkdplUnloadUnitClassData: {
      // The simulation changes players between its turns: read them under the
      // world lock. A player or class that is gone makes the request do nothing.
      TSReadWriteLock* const theLock = gWorld.GetLock();
      if (theLock != nullptr) theLock->ReadLock();
      const bool theExists = gWorld.GetPlayer(static_cast<uint32_t>(inA)) != nullptr &&
                             KDGetUnitClass(static_cast<int32_t>(static_cast<uint32_t>(inB))) != nullptr;
      if (theExists) {
        KDHandleUnitClassData(static_cast<uint32_t>(inA), static_cast<int32_t>(static_cast<uint32_t>(inB)),
                              inId == kkdplLoadUnitClassData);
      }
      if (theLock != nullptr) theLock->ReadUnlock();
      break;
    }
    case kkdplLoadTechnologyData:
    case kkdplUnloadTechnologyData: {
      TSReadWriteLock* const theLock = gWorld.GetLock();
      if (theLock != nullptr) theLock->ReadLock();
      KDHandleTechnologyData(static_cast<uint32_t>(inA), static_cast<int32_t>(static_cast<uint32_t>(inB)),
                             inId == kkdplLoadTechnologyData);
      if (theLock != nullptr) theLock->ReadUnlock();
      break;
    }
    case kkdplQueueIncomingOn:
      mQueueIncoming = true;
      break;
    case kkdplQueueIncomingOff: {
      mQueueIncoming = false;
      std::deque<KDPreloadRequest*> theMoved;
      {
        TSCriticalSectionGuard theGuard(*mMessageQueueLock);
        // Swapped out under the lock and handled after it is released, so that posting threads are
        // not held up while these run; their order is kept.
        theMoved.swap(mRequests);
      }
      for (KDPreloadRequest* theRequest : theMoved) {
        Handle(theRequest->mId, theRequest->mA, theRequest->mB);
        delete theRequest;
      }
      break;
    }
    case kkdplQueueDone: {
      {
        std::lock_guard theBarrier(mBarrierLock);
        // Only ever raised, and under the lock, so that a waiter between its test and its sleep
        // cannot miss the change.
        if (static_cast<uint64_t>(inB) > mTicketsAnswered) mTicketsAnswered = static_cast<uint64_t>(inB);
      }
      mBarrierChanged.notify_all();
      break;
    }
    case kkdplForwardToUserInterface:
      if (const ForwardHandler theHandler = sForwardHandler.load()) theHandler(static_cast<uint32_t>(inA), inB);
      break;
    default:
      break;
  }
}

// The mailbox is read first, but a queued request is handled first. With two requests queued, a
// quit received now is put behind the second after the first is handled; the next turn handles the
// second, and the turn after that the quit.
bool KDDataPreLoading::RunTurn() {
  uint32_t theId = 0;
  uintptr_t theA = 0, theB = 0;
  const bool theTaken = mThread->Receive(theId, theA, theB) == keseOK;
  // Set back before this turn handles a request, whatever the previous one left behind.
  if (UMGetFloatingPointPrecision() != kumPrecision53) UMSetFloatingPointPrecision(kumPrecision53);
  if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
  KDPreloadRequest* theRequest = nullptr;
  {
    TSCriticalSectionGuard theGuard(*mMessageQueueLock);
    if (!mRequests.empty()) {
      theRequest = mRequests.front();
      mRequests.pop_front();
    }
  }
  if (theRequest != nullptr) {
    const KDPreloadRequest theCopy = *theRequest;
    delete theRequest;
    Handle(theCopy.mId, theCopy.mA, theCopy.mB);
  }
  if (theTaken) {
    if (mQueueIncoming || theRequest != nullptr) {
      // Behind everything already queued: a quit ends the loop only after
      // the requests before it.
      Enqueue(theId, theA, theB, false);
    } else {
      Handle(theId, theA, theB);
    }
  }
  // Keeps an idle loop from spinning. It also paces a busy one: 200 queued requests, one a turn,
  // take at least 200 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return theTaken;
}

uint32_t KDDataPreLoading::Main(void* inThis) {
  auto* theThis = static_cast<KDDataPreLoading*>(inThis);
  theThis->mThreadCreated->Set();
  UMSetFloatingPointPrecision(kumPrecision53);
  KDTechTreeNode::SetMediaPacing(true);
  for (;;) {
    const bool theTaken = theThis->RunTurn();
    // A quit handled straight from the mailbox needs one more turn, because its own turn took a
    // message; a quit from the deque ends the loop at once when the mailbox is empty.
    if (!theTaken && theThis->mQuit) break;
  }
  // Last use of the object: Quit returns on this signal, and its caller may then delete it.
  theThis->mThreadDone->Set();
  return 0;
}

KDPreLoadingHooks KDGetDataPreLoadingHooks() {
  KDPreLoadingHooks theHooks;
  theHooks.mCreate = [] {
    if (gDataPreLoadingThread == nullptr) gDataPreLoadingThread = new KDDataPreLoading(0);
    if (gDataPreLoadingThread == nullptr) return false;
    gUnitClassDataRouter = &gDataPreLoadingThread->GetUnitClassDataRouter();
    return true;
  };
  theHooks.mQuit = [] {
    // Requests posted from here on are handled at once on the caller's
    // thread, so none is queued behind the end and lost.
    if (gDataPreLoadingThread != nullptr && gUnitClassDataRouter == &gDataPreLoadingThread->GetUnitClassDataRouter()) {
      gUnitClassDataRouter = nullptr;
    }
    if (gDataPreLoadingThread != nullptr) gDataPreLoadingThread->Quit();
  };
  theHooks.mDelete = [] {
    // The router is a member of the thread object, so the global pointer to it has to go before
    // the object does; a different router stays installed.
    if (gDataPreLoadingThread != nullptr && gUnitClassDataRouter == &gDataPreLoadingThread->GetUnitClassDataRouter()) {
      gUnitClassDataRouter = nullptr;
    }
    delete gDataPreLoadingThread;
    gDataPreLoadingThread = nullptr;
  };
  return theHooks;
}
