// The lower half of the graphics thread: one engine thread ("Graphics") with
// a mailbox of numbered messages, the ordered layers that make the picture,
// the rasterizer and screen it draws on, and the frame loop. Other threads
// only post messages and read mDrawingStopped and mFrameStartTime. Each turn
// of the loop takes at most one message, draws at most one frame and sleeps
// 1 ms. Times are TMGetTime milliseconds.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"

class GERasterizer;
class RTSRenderObject;
class TSEvent;
class TSThread;
class UIManager;

/// Messages of the graphics thread.
enum RTSGraphicsMessage : uint32_t {
  krtsgQuit = 1025,
  krtsgStopDrawing = 1026,
  krtsgStartDrawing = 1027,
  krtsgAddRenderObject = 1028,
  krtsgRemoveLastRenderObject = 1029,
  krtsgClearRenderObjects = 1030,
  krtsgSetRasterizer = 1031,
  krtsgRefreshForms = 1032,
  krtsgSetUIManager = 1033,
  krtsgSetFrameRecording = 1034,
  krtsgPassThroughFirst = 1035,
  krtsgIgnoredFirst = 1036,
  krtsgIgnoredSecond = 1037,
  krtsgPassThroughSecond = 1038,
  krtsgPassThroughThird = 1039,
  krtsgFreeBlock = 1040,
  krtsgSetSuspended = 1041,
  krtsgSetQualityLevel = 1042,
};

class RTSGraphics {
 public:
  RTSGraphics(GERasterizer* inRasterizer, uint32_t inScreen, UIManager* inUIManager, int32_t inThreadPriority);
  /// The loop must have ended first (Quit).
  virtual ~RTSGraphics();
  RTSGraphics(const RTSGraphics&) = delete;
  RTSGraphics& operator=(const RTSGraphics&) = delete;

  // ---- Posting functions (any thread). 0 (keseOK) when posted.
  /// Ends the loop and returns once it has ended.
  void Quit();
  /// Waits while a start is pending, then asks the thread to stop drawing.
  /// A caller that needs drawing stopped then waits for mDrawingStopped.
  ESResult StopDrawing();
  /// Waits while a stop is pending, then asks the thread to draw.
  void StartDrawing();
  /// StopDrawing, then waits (1 ms turns) until the thread has stopped.
  void StopDrawingAndWait();
  ESResult PostAddRenderObject(RTSRenderObject* inObject);
  ESResult PostClearRenderObjects();
  ESResult PostSetRasterizer(GERasterizer* inRasterizer, uint32_t inScreen);
  ESResult PostRefreshForms(bool inFlag);
  ESResult PostSetFrameRecording(bool inFlag);
  ESResult PostSetSuspended(bool inFlag);
  ESResult PostSetQualityLevel(uint32_t inLevel);
  /// Each frame starts black (for views that layers do not cover whole).
  ESResult PostSetClearScreen(bool inClear);

  /// True when drawing runs, the loop goes on and the device can draw.
  bool CanDraw() const { return !mDrawingStopped && !mQuit && !mSuspended; }
  bool GetDrawingStopped() const { return mDrawingStopped; }
  bool GetSuspended() const { return mSuspended; }
  uint32_t GetFrameStartTime() const { return mFrameStartTime; }
  /// Set by the simulation once per turn of its loop; never waited on here.
  TSEvent* GetRenderNow() const { return mRenderNow; }
  GERasterizer* GetRasterizer() const { return mRasterizer; }
  uint32_t GetScreen() const { return mScreen; }
  /// The layers now installed (graphics thread only).
  const std::vector<RTSRenderObject*>& GetRenderObjects() const { return mRenderObjects; }
  TSThread* GetThread() const { return mThread; }

 protected:
  ESResult Post(uint32_t inId, uintptr_t inA = 0, uintptr_t inB = 0);
  virtual void HandleMessage(uint32_t inId, uintptr_t inA, uintptr_t inB);
  virtual void PrepareFrame();
  /// One whole frame; inIgnored is not used, inPresent shows the picture.
  virtual void RenderFrame(bool inIgnored, bool inPresent);
  virtual void PreRender();
  virtual void Render();
  virtual void PostRender();
  /// Called at the end of a loop turn that was asked to signal its end (after
  /// mThreadFinished is set).
  virtual void TurnFinishedSignalled() {}

  TSEvent* mThreadFinished = nullptr;  ///< set at the end of a turn that was asked to signal
  TSThread* mThread = nullptr;
  GERasterizer* mRasterizer;
  uint32_t mScreen;
  bool mClearScreen = false;
  std::atomic<bool> mSignalFrameFinished{false};
  std::vector<RTSRenderObject*> mRenderObjects;  ///< not owned
  TSEvent* mRenderNow = nullptr;
  TSEvent* mThreadCreated = nullptr;
  TSEvent* mThreadDone = nullptr;
  UIManager* mUIManager;
  // Presentation state: written by the graphics thread, read by others.
  std::atomic<uint32_t> mFrameStartTime{0};
  uint32_t mQualityLevel = 0;
  std::atomic<bool> mDrawingStopped{true};
  std::atomic<bool> mStopPending{false};
  std::atomic<bool> mStartPending{false};
  std::atomic<bool> mQuit{false};
  bool mFrameRecording = false;
  std::atomic<bool> mSuspended{false};
  bool mQualityPending = false;

 private:
  static uint32_t Main(void* inThis);
  /// One turn of the loop; false once it is to end.
  void RunTurn();
};
