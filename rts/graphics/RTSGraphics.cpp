// The graphics thread's loop, messages and frame.
#include "rts/graphics/RTSGraphics.h"

#include <chrono>
#include <thread>

#include "engine/es/ESVerify.h"
#include "engine/ge/GERasterizer.h"
#include "engine/tm/TMTime.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSScheduler.h"
#include "engine/ts/TSThread.h"
#include "engine/ui/UIManager.h"
#include "engine/um/UMFloatingPoint.h"
#include "rts/graphics/RTSRenderObject.h"

namespace {

// Runs one thread that takes messages from its mailbox and draws frames between them. The posting
// functions wrap their arguments into numbered messages; Main calls RunTurn until mQuit is set,
// and RunTurn passes a received message to HandleMessage before it decides whether to draw. The
// layer list, rasterizer and screen change in HandleMessage, so they stay fixed while RenderFrame
// runs. Starting and stopping use atomic flags that the posting threads poll.
void SleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// Flags travel in a pointer-sized argument of which the lowest byte alone counts: 1 reads as true,
// 0x100 as false.
bool LowByte(uintptr_t inValue) { return (inValue & 0xFF) != 0; }

}  // namespace

RTSGraphics::RTSGraphics(GERasterizer* inRasterizer, uint32_t inScreen, UIManager* inUIManager,
                         int32_t inThreadPriority)
    : mRasterizer(inRasterizer), mScreen(inScreen), mUIManager(inUIManager) {
  ESVerify(TSScheduler::CreateEvent(this->mRenderNow, false) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadCreated) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadDone) == keseOK);
  ESVerify(TSScheduler::CreateEvent(this->mThreadFinished) == keseOK);
  ESVerify(TSScheduler::CreateThread(this->mThread, RTSGraphics::Main, (void*)this) == keseOK);
  if (mThread == nullptr) return;
  ESVerify(this->mThread->SetPriority(inThreadPriority) == keseOK);
  // Main sets this event as its first act, so the constructor returns with the thread already
  // running.
  if (mThreadCreated != nullptr) mThreadCreated->Wait();
  mThread->SetName("Graphics");
}

RTSGraphics::~RTSGraphics() {
  for (TSEvent* theEvent : {mRenderNow, mThreadCreated, mThreadDone, mThreadFinished}) {
    if (theEvent != nullptr) TSScheduler::DestroyEvent(theEvent);
  }
  if (mThread != nullptr) TSScheduler::DestroyThread(mThread);
}

ESResult RTSGraphics::Post(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  if (mThread == nullptr) return keseNotInitialized;
  return mThread->Post(inId, inA, inB, true, false);
}

void RTSGraphics::Quit() {
  // HandleMessage sets mQuit, the turn finishes without a frame, and Main then sets mThreadDone.
  // Nothing is waited for when the post fails.
  if (Post(krtsgQuit) == keseOK && mThreadDone != nullptr) mThreadDone->Wait();
}

ESResult RTSGraphics::StopDrawing() {
  while (mStartPending) SleepOneMillisecond();
  // Set before posting: if the thread handled the message first, its clearing of the flag would be
  // overwritten, and a later StartDrawing would wait for ever.
  mStopPending = true;
  return Post(krtsgStopDrawing);
}

void RTSGraphics::StartDrawing() {
  while (mStopPending) SleepOneMillisecond();
  mStartPending = true;
  Post(krtsgStartDrawing);
}

void RTSGraphics::StopDrawingAndWait() {
  // The flag changes on the graphics thread before the turn's drawing decision, so once it reads
  // true no frame is under way.
  if (StopDrawing() != keseOK) return;
  while (!mDrawingStopped) SleepOneMillisecond();
}

ESResult RTSGraphics::PostAddRenderObject(RTSRenderObject* inObject) {
  return Post(krtsgAddRenderObject, reinterpret_cast<uintptr_t>(inObject));
}
ESResult RTSGraphics::PostClearRenderObjects() { return Post(krtsgClearRenderObjects); }
ESResult RTSGraphics::PostSetRasterizer(GERasterizer* inRasterizer, uint32_t inScreen) {
  // Rasterizer and screen share one message, so no frame can see the new one with the old other.
  return Post(krtsgSetRasterizer, reinterpret_cast<uintptr_t>(inRasterizer), inScreen);
}
ESResult RTSGraphics::PostRefreshForms(bool inFlag) { return Post(krtsgRefreshForms, inFlag); }
ESResult RTSGraphics::PostSetFrameRecording(bool inFlag) { return Post(krtsgSetFrameRecording, inFlag); }
ESResult RTSGraphics::PostSetSuspended(bool inFlag) { return Post(krtsgSetSuspended, inFlag); }
ESResult RTSGraphics::PostSetQualityLevel(uint32_t inLevel) { return Post(krtsgSetQualityLevel, inLevel); }
// The id does two jobs: the handler passes the value to the rasterizer and also keeps it in
// mClearScreen.
ESResult RTSGraphics::PostSetClearScreen(bool inClear) { return Post(krtsgPassThroughSecond, inClear ? 1 : 0); }

void RTSGraphics::HandleMessage(uint32_t inId, uintptr_t inA, uintptr_t inB) {
  switch (inId) {
    case krtsgQuit:
      mQuit = true;
      break;
    case krtsgStopDrawing:
      // The state is set before the pending flag is cleared, so a thread released from waiting on
      // mStopPending already sees drawing as stopped.
      mDrawingStopped = true;
      mStopPending = false;
      break;
    case krtsgStartDrawing:
      mDrawingStopped = false;
      mStartPending = false;
      break;
    case krtsgAddRenderObject: {
      auto* theObject = reinterpret_cast<RTSRenderObject*>(inA);
      if (theObject == nullptr) break;
      // Layers are initialized and uninitialized on the graphics thread. The list order is the
      // order in which they are prepared and drawn.
      theObject->Initialize();
      mRenderObjects.push_back(theObject);
      break;
    }
    case krtsgRemoveLastRenderObject:
      if (!ESVerify(!mRenderObjects.empty())) break;
      mRenderObjects.back()->Uninitialize();
      mRenderObjects.pop_back();
      break;
    case krtsgClearRenderObjects:
      for (RTSRenderObject* theObject : mRenderObjects) theObject->Uninitialize();
      mRenderObjects.clear();
      break;
    case krtsgSetRasterizer:
      mRasterizer = reinterpret_cast<GERasterizer*>(inA);
      mScreen = static_cast<uint32_t>(inB);
      break;
    case krtsgRefreshForms:
      // A zero flag asks for the redraw; a nonzero one does nothing.
      if (!LowByte(inA) && mUIManager != nullptr && mUIManager->GetHasCurrentForm()) mUIManager->RedrawAll();
      break;
    case krtsgSetUIManager:
      mUIManager = reinterpret_cast<UIManager*>(inA);
      break;
    case krtsgSetFrameRecording:
      mFrameRecording = LowByte(inA);
      break;
    case krtsgPassThroughFirst:
      if (mRasterizer != nullptr) mRasterizer->PassThrough(0, inA, mScreen);
      break;
    case krtsgPassThroughSecond:
      if (mRasterizer != nullptr) mRasterizer->PassThrough(1, inA, mScreen);
      mClearScreen = LowByte(inA);
      break;
    case krtsgPassThroughThird:
      if (mRasterizer != nullptr) mRasterizer->PassThrough(2, inA, mScreen);
      break;
    case krtsgFreeBlock:
      // The block was allocated with operator new[] by its sender.
      delete[] reinterpret_cast<unsigned char*>(inA);
      break;
    case krtsgSetSuspended:
      mSuspended = LowByte(inA);
      // Resuming marks a reset as pending; RunTurn clears the mark after the next frame. CanDraw
      // is tested after the message, so that frame can come in this same turn.
      if (!mSuspended && mRasterizer != nullptr) mRasterizer->mResetPending = 1;
      break;
    case krtsgSetQualityLevel:
      // Kept until a turn that can draw, so of several levels set while drawing is stopped the
      // last one is applied.
      mQualityLevel = static_cast<uint32_t>(inA);
      mQualityPending = true;
      break;
    default:  // 1036, 1037 and unknown ids: nothing
      break;
  }
}

void RTSGraphics::PrepareFrame() {
  if (mRasterizer != nullptr) mRasterizer->SetTexture(nullptr, mScreen);
  for (RTSRenderObject* theObject : mRenderObjects) theObject->Prepare();
}

void RTSGraphics::PreRender() {
  for (RTSRenderObject* theObject : mRenderObjects) theObject->PreRender();
}

void RTSGraphics::Render() {
  if (mRasterizer != nullptr) mRasterizer->SetDrawParameter(0.0f, mScreen);
  for (RTSRenderObject* theObject : mRenderObjects) theObject->Render();
}

void RTSGraphics::PostRender() {
  for (RTSRenderObject* theObject : mRenderObjects) theObject->PostRender();
}

void RTSGraphics::RenderFrame(bool /*inIgnored*/, bool inPresent) {
  mFrameStartTime = TMGetTime();
  PrepareFrame();
  PreRender();
  // Every layer has had Prepare and PreRender by now, so a frame that can't go on calls
  // AbandonRender on each in place of Render and PostRender.
  const auto Abandon = [this] {
    for (RTSRenderObject* theObject : mRenderObjects) theObject->AbandonRender();
  };
  if (mRasterizer == nullptr) return Abandon();
  if (mClearScreen) mRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, mScreen);
  if (mRasterizer->BeginScene(mScreen) != 0) return Abandon();
  Render();
  PostRender();
  // A failed EndScene leaves the picture unshown, though the layers have already had PostRender.
  if (mRasterizer->EndScene(mScreen) == 0 && inPresent) mRasterizer->Present(mScreen);
}

void RTSGraphics::RunTurn() {
  uint32_t theId = 0;
  uintptr_t theA = 0, theB = 0;
  const bool theTaken = mThread->Receive(theId, theA, theB) == keseOK;
  // Code run in earlier turns may have changed the thread's floating-point state, so it is put
  // back before the message and the frame do any arithmetic.
  if (UMGetFloatingPointPrecision() != kumPrecision24) UMSetFloatingPointPrecision(kumPrecision24);
  if (UMGetFloatingPointRoundingMode() != 0) UMSetFloatingPointRoundingMode(0);
  if (theTaken) HandleMessage(theId, theA, theB);
  if (CanDraw() && mRasterizer != nullptr) {
    if (mQualityPending) {
      mRasterizer->SetQualityLevel(mQualityLevel, mScreen);
      mQualityPending = false;
    }
    if (mRasterizer->TestDevice(mScreen) != kgeDeviceReady) {
      // The loop then takes messages without drawing until krtsgSetSuspended arrives with a zero
      // flag.
      mSuspended = true;
    } else {
      RenderFrame(true, true);
      mRasterizer->mResetPending = 0;
    }
  }
  // The exchange takes the request and clears it in one step, so each request gets one signal. It
  // is answered even when the turn drew nothing.
  if (mSignalFrameFinished.exchange(false)) {
    if (mThreadFinished != nullptr) mThreadFinished->Set();
    TurnFinishedSignalled();
  }
  SleepOneMillisecond();
}

uint32_t RTSGraphics::Main(void* inThis) {
  auto* theThis = static_cast<RTSGraphics*>(inThis);
  // The creating thread waits on this event before it names the thread, and
  // mThread is set before the body runs.
  theThis->mThreadCreated->Set();
  UMSetFloatingPointPrecision(kumPrecision24);
  while (!theThis->mQuit) theThis->RunTurn();
  theThis->mThreadDone->Set();
  return 0;
}
