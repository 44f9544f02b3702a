// The game's graphics object: messages, the frame's locks, queue barriers.
#include "kadrel/graphics/KDGraphics.h"

#include "engine/es/ESVerify.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"
#include "kadrel/graphics/KDScreenCaptureRequest.h"

KDGraphics* gGraphicsThread = nullptr;

namespace {

// One set shared by the whole process. Each hook may be null and is tested before its call.
KDGraphicsSceneHooks sSceneHooks;

// Flags travel as whole message words, and only the lowest 8 bits count: 0x100 reads as false.
bool LowByte(uintptr_t inValue) { return (inValue & 0xFF) != 0; }

}  // namespace

KDGraphics::KDGraphics(GERasterizer* inRasterizer, uint32_t inScreen, UIManager* inUIManager,
                       int32_t inThreadPriority, KDGraphicsSettingsQuery inSettings)
    : RTSGraphics(inRasterizer, inScreen, inUIManager, inThreadPriority), mSettings(inSettings) {}

KDGraphics::~KDGraphics() {
  // The loop has ended (Quit), so the scene is released on this thread.
  if (sSceneHooks.mReleaseScene != nullptr) sSceneHooks.mReleaseScene();
}

void KDGraphics::SetSceneHooks(const KDGraphicsSceneHooks& inHooks) { sSceneHooks = inHooks; }

KDGraphicsSettings KDGraphics::GetSettings() const {
  return mSettings != nullptr ? mSettings() : KDGraphicsSettings{};
}

// A negative mode survives the trip through uint32_t: HandleMessage casts it back to int32_t,
// where the range check rejects it.
ESResult KDGraphics::PostSetLockMode(int32_t inMode) { return Post(kkdgSetLockMode, static_cast<uint32_t>(inMode)); }
ESResult KDGraphics::PostCreateGameScene() { return Post(kkdgCreateGameScene); }
ESResult KDGraphics::PostReleaseGameScene() { return Post(kkdgReleaseGameScene); }
// Only the pointer is posted, so the request must stay alive until the capture is complete.
ESResult KDGraphics::PostTakeScreenshot(KDScreenCaptureRequest* inRequest) {
  return Post(kkdgTakeScreenshot, reinterpret_cast<uintptr_t>(inRequest));
}
ESResult KDGraphics::PostFadeIn(uint32_t inMilliseconds) { return Post(kkdgFadeIn, inMilliseconds); }
ESResult KDGraphics::PostFadeOut(uint32_t inMilliseconds) { return Post(kkdgFadeOut, inMilliseconds); }
ESResult KDGraphics::PostLetterboxIn(uint32_t inMilliseconds) { return Post(kkdgLetterboxIn, inMilliseconds); }
ESResult KDGraphics::PostLetterboxOut(uint32_t inMilliseconds) { return Post(kkdgLetterboxOut, inMilliseconds); }
ESResult KDGraphics::PostDrawFrameNow(bool inIgnored, bool inPresent) {
  return Post(kkdgDrawFrameNow, inIgnored, inPresent);
}

// Blocks the caller until the message loop has answered its ticket and, if asked, until a turn has
// finished after that. It must not be called from the graphics thread, which would then wait for
// itself. A failed post returns its error at once.
ESResult KDGraphics::WaitForQueue(bool inWaitForFrame) {
  uint64_t theTicket = 0;
  ESResult theResult = keseOK;
  {
    // The ticket is posted under the lock, so tickets reach the mailbox in
    // the order they were issued and one answered ticket answers every
    // earlier one.
    std::lock_guard theGuard(mBarrierLock);
    // The number is used up only if the post succeeds; after a failure the next call issues the
    // same one, and no waiter is left with a ticket that was never sent.
    theTicket = mTicketsIssued + 1;
    theResult = Post(kkdgQueueDone, inWaitForFrame, static_cast<uintptr_t>(theTicket));
    if (theResult != keseOK) return theResult;
    mTicketsIssued = theTicket;
  }
  std::unique_lock theGuard(mBarrierLock);
  mBarrierChanged.wait(theGuard, [&] {
    // The counters are compared with >= because they may have run ahead: the waiter for ticket 4
    // can wake when 5 has already been handled.
    return mTicketsHandled >= theTicket && (!inWaitForFrame || mTicketsFinished >= theTicket);
  });
  return theResult;
}

void KDGraphics::CaptureAndWait(int32_t inMode, bool inPostGame) {
  KDScreenCaptureRequest theRequest;
  theRequest.mMode = inMode;
  theRequest.mPostGame = inPostGame;
  if (TSScheduler::CreateEvent(theRequest.mCaptureComplete) != keseOK) return;
  // The request lives on this stack, so the wait must end before the function returns. If the post
  // failed nobody would signal the event, so there is no wait.
  if (PostTakeScreenshot(&theRequest) == keseOK) theRequest.mCaptureComplete->Wait();
  TSScheduler::DestroyEvent(theRequest.mCaptureComplete);
}

// Passes the highest ticket that awaits a turn end on to mTicketsFinished. If 7 and 8 both came in
// before the turn ended, one call sets it to 8 and frees both waiters. A call with nothing new
// changes no counter.
void KDGraphics::TurnFinishedSignalled() {
  {
    std::lock_guard theGuard(mBarrierLock);
    if (mTicketAwaitingTurnEnd > mTicketsFinished) mTicketsFinished = mTicketAwaitingTurnEnd;
  }
  mBarrierChanged.notify_all();
}

void KDGraphics::HandleMessage(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  switch (inId) {
    case kkdgNothing:
      break;
    case kkdgSetLockMode:
      // Only modes 0..3 exist; another keeps the mode it has.
      if (ESVerify(static_cast<int32_t>(inA) >= 0 && static_cast<int32_t>(inA) <= 3)) {
        mLockMode = static_cast<int32_t>(inA);
      }
      break;
    case kkdgCreateGameScene:
      if (sSceneHooks.mCreateScene != nullptr) sSceneHooks.mCreateScene();
      break;
    case kkdgReleaseGameScene:
      if (sSceneHooks.mReleaseScene != nullptr) sSceneHooks.mReleaseScene();
      // The world's clear resets the copier too, under the world lock.
      if (mWorldLock != nullptr) mWorldLock->WriteLock();
      gUnitCopyingManager.Reset();
      if (mWorldLock != nullptr) mWorldLock->WriteUnlock();
      break;
    case kkdgTakeScreenshot:
      TakeScreenshot(reinterpret_cast<KDScreenCaptureRequest*>(inA));
      break;
    case kkdgFadeIn:
    case kkdgFadeOut:
    case kkdgLetterboxIn:
    case kkdgLetterboxOut:
      if (sSceneHooks.mFade != nullptr) sSceneHooks.mFade(inId, static_cast<uint32_t>(inA));
      break;
    case kkdgQueueDone: {
      {
        std::lock_guard theGuard(mBarrierLock);
        const uint64_t theTicket = static_cast<uint64_t>(inB);
        if (theTicket > mTicketsHandled) mTicketsHandled = theTicket;
        // A ticket that does not wait for a frame is answered by mTicketsHandled alone and leaves
        // this counter as it is.
        if (LowByte(inA) && theTicket > mTicketAwaitingTurnEnd) mTicketAwaitingTurnEnd = theTicket;
      }
      mBarrierChanged.notify_all();
      if (LowByte(inA)) mSignalFrameFinished = true;
      break;
    }
    case kkdgRedrawForms:
      if (mUIManager != nullptr) {
        TSCriticalSectionGuard theGuard(mUIManager->GetCriticalSection());
        mUIManager->RedrawAll();
      }
      break;
    case kkdgDrawFrameNow:
      DrawFrameNow(LowByte(inA), LowByte(inB));
      break;
    default:
      RTSGraphics::HandleMessage(inId, inA, inB);
      break;
  }
}

// The result is the device's state, not whether a frame was drawn: kgeDeviceReady also comes back
// when CanDraw refused.
int32_t KDGraphics::DrawFrameNow(bool inIgnored, bool inPresent) {
  if (mRasterizer == nullptr) return kgeDeviceLost;
  const int32_t theResult = mRasterizer->TestDevice(mScreen);
  if (theResult != kgeDeviceReady) return theResult;
  if (CanDraw()) RenderFrame(inIgnored, inPresent);
  return theResult;
}

void KDGraphics::PrepareFrame() {
  if (mUIManager != nullptr && mUIManager->GetHasCurrentForm() && mRasterizer != nullptr &&
      !mRasterizer->QueryState(mScreen)) {
    mUIManager->RedrawAll();
  }
  // Modes 0 and 1 take the interface section and then the world for reading; modes 2 and 3 take
  // only the world, for writing. Code that needs both locks must take them in this same order, or
  // the two threads can block each other.
  if (mLockMode <= 1) {
    if (mUIManager != nullptr) {
      mUIManager->GetCriticalSection().Enter();
      mHoldsInterfaceLock = true;
    }
    if (mWorldLock != nullptr) {
      mWorldLock->ReadLock();
      mHoldsReadLock = true;
    }
  } else if (mWorldLock != nullptr) {
    mWorldLock->WriteLock();
    mHoldsWriteLock = true;
  }
  // The visible terrain is taken while the world lock is still held, before modes 0 and 2 let it
  // go.
  if (sSceneHooks.mTakeVisibleTerrain != nullptr) sSceneHooks.mTakeVisibleTerrain();
  RTSGraphics::PrepareFrame();
  // Modes 0 and 2 let the locks go once the layers have taken their copies;
  // 1 and 3 keep them until PostRender.
  if (mLockMode == 0 || mLockMode == 2) ReleaseFrameLocks();
}

void KDGraphics::RenderFrame(bool inIgnored, bool inPresent) {
  RTSGraphics::RenderFrame(inIgnored, inPresent);
  // A frame whose scene did not begin skipped PostRender: the locks of
  // modes 1 and 3 must still not outlive the frame.
  ReleaseFrameLocks();
}

void KDGraphics::Render() {
  if (mRasterizer != nullptr) mRasterizer->mFrameValue = 0;
  RTSGraphics::Render();
}

void KDGraphics::PostRender() {
  RTSGraphics::PostRender();
  ReleaseFrameLocks();
}

// Returns true only if it took the read lock itself. In modes 1 and 3 the frame may still hold the
// world, and then the answer is false and the caller must not unlock.
bool KDGraphics::LockWorldForDraw() {
  if (mWorldLock == nullptr || mHoldsReadLock || mHoldsWriteLock) return false;
  mWorldLock->ReadLock();
  return true;
}

// Unlocks without looking at the frame's flags, so call it only after LockWorldForDraw returned
// true.
void KDGraphics::UnlockWorldAfterDraw() {
  if (mWorldLock != nullptr) mWorldLock->ReadUnlock();
}

// Each flag is cleared with its lock, so repeated calls within a frame do no harm; PrepareFrame,
// PostRender and RenderFrame can all make one. The flags are set only where the pointers were
// found non-null, which is why they are not tested again. The interface section, entered first, is
// left last.
void KDGraphics::ReleaseFrameLocks() {
  if (mHoldsReadLock) {
    mWorldLock->ReadUnlock();
    mHoldsReadLock = false;
  }
  if (mHoldsWriteLock) {
    mWorldLock->WriteUnlock();
    mHoldsWriteLock = false;
  }
  if (mHoldsInterfaceLock) {
    mUIManager->GetCriticalSection().Leave();
    mHoldsInterfaceLock = false;
  }
}
