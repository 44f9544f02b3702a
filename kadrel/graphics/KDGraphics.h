// The game's graphics thread object, gGraphicsThread: the frame's locking
// against the simulation and the interface, the game scene's life and fades,
// an immediate frame, a queue barrier other threads wait on, and
// screenshots. Everything here but the posting functions and the waits runs
// on the graphics thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "rts/graphics/RTSGraphics.h"

struct KDScreenCaptureRequest;
class TSReadWriteLock;

/// Messages the game adds to the graphics thread's.
enum KDGraphicsMessage : uint32_t {
  kkdgNothing = 1281,
  kkdgSetLockMode = 1282,
  kkdgCreateGameScene = 1283,
  kkdgReleaseGameScene = 1284,
  kkdgTakeScreenshot = 1285,
  kkdgFadeIn = 1286,
  kkdgFadeOut = 1287,
  kkdgLetterboxIn = 1288,
  kkdgLetterboxOut = 1289,
  kkdgQueueDone = 1290,
  kkdgRedrawForms = 1291,
  kkdgDrawFrameNow = 1292,
};

/// The preferences the graphics thread reads, asked each time it needs them
/// so that a change applies at once.
struct KDGraphicsSettings {
  bool mAllowScreenshots = true;
  bool mTakeJPGScreenshots = false;
};
using KDGraphicsSettingsQuery = KDGraphicsSettings (*)();

/// What the scene's render data does on the graphics thread (set by the
/// render layers; each may be null while they are not there).
struct KDGraphicsSceneHooks {
  void (*mCreateScene)() = nullptr;
  void (*mReleaseScene)() = nullptr;
  /// Takes the visible terrain for the frame (under the frame's locks).
  void (*mTakeVisibleTerrain)() = nullptr;
  /// A fade or letterbox message (1286..1289) lasting inMilliseconds.
  void (*mFade)(uint32_t inMessage, uint32_t inMilliseconds) = nullptr;
};

class KDGraphics : public RTSGraphics {
 public:
  KDGraphics(GERasterizer* inRasterizer, uint32_t inScreen, UIManager* inUIManager, int32_t inThreadPriority,
             KDGraphicsSettingsQuery inSettings = nullptr);
  ~KDGraphics() override;

  ESResult PostSetLockMode(int32_t inMode);
  ESResult PostCreateGameScene();
  ESResult PostReleaseGameScene();
  ESResult PostTakeScreenshot(KDScreenCaptureRequest* inRequest);
  ESResult PostFadeIn(uint32_t inMilliseconds);
  ESResult PostFadeOut(uint32_t inMilliseconds);
  ESResult PostLetterboxIn(uint32_t inMilliseconds);
  ESResult PostLetterboxOut(uint32_t inMilliseconds);
  ESResult PostDrawFrameNow(bool inIgnored, bool inPresent);
  /// Returns once every message posted before it has been handled; with
  /// inWaitForFrame also once the loop turn that handled it has ended.
  /// Each caller waits for its own barrier. The post's result.
  ESResult WaitForQueue(bool inWaitForFrame);
  /// Asks for a capture and waits until it is done (any thread but this one).
  void CaptureAndWait(int32_t inMode, bool inPostGame);

  /// The interface whose pointer the frame's hover pick follows (null: none).
  UIManager* GetUIManager() const { return mUIManager; }
  /// The world lock a frame takes (null: none).
  void SetWorldLock(TSReadWriteLock* inLock) { mWorldLock = inLock; }
  static void SetSceneHooks(const KDGraphicsSceneHooks& inHooks);
  /// Where screenshots go: "" for the engine's default folder.
  void SetScreenshotDirectory(const std::string& inDirectory) { mScreenshotDirectory = inDirectory; }
  int32_t GetLockMode() const { return mLockMode; }
  bool GetTakingScreenshot() const { return mTakingScreenshot; }
  /// For a layer that draws from world objects in Render (graphics thread):
  /// takes the world read lock unless the frame still holds a world lock,
  /// so that game start cannot replace what it draws. True when taken; the
  /// layer then gives it back with UnlockWorldAfterDraw.
  bool LockWorldForDraw();
  void UnlockWorldAfterDraw();

 protected:
  void HandleMessage(uint32_t inId, uintptr_t inA, uintptr_t inB) override;
  void PrepareFrame() override;
  void RenderFrame(bool inIgnored, bool inPresent) override;
  void Render() override;
  void PostRender() override;
  void TurnFinishedSignalled() override;
  /// Writes the next free screenshot file, then completes the request.
  virtual void TakeScreenshot(KDScreenCaptureRequest* inRequest);
  /// One frame now, unless the device cannot draw (its result, 0 = drawn).
  int32_t DrawFrameNow(bool inIgnored, bool inPresent);

 private:
  /// Releases whatever locks the frame still holds, in reverse order.
  void ReleaseFrameLocks();
  KDGraphicsSettings GetSettings() const;

  int32_t mLockMode = 0;  ///< 0..3, how a frame locks the world
  bool mTakingScreenshot = false;
  KDGraphicsSettingsQuery mSettings;
  TSReadWriteLock* mWorldLock = nullptr;
  std::string mScreenshotDirectory;
  // Locks the current frame holds (graphics thread only).
  bool mHoldsInterfaceLock = false;
  bool mHoldsReadLock = false;
  bool mHoldsWriteLock = false;
  // Queue barriers: tickets are issued and posted under mBarrierLock, so
  // their order is the mailbox's; the thread answers each once handled and,
  // when asked, once its turn has ended.
  std::mutex mBarrierLock;
  std::condition_variable mBarrierChanged;
  uint64_t mTicketsIssued = 0;
  uint64_t mTicketsHandled = 0;
  uint64_t mTicketsFinished = 0;
  uint64_t mTicketAwaitingTurnEnd = 0;
};

/// The one graphics object, from start-up to shutdown; null without one.
extern KDGraphics* gGraphicsThread;
