// The graphics thread on the recording rasterizer: when frames are drawn,
// suspension, layers, quality, the queue barrier and the frame's locks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "rts/graphics/RTSRenderObject.h"

namespace {

// Polls about once a millisecond on the calling thread and returns false once the limit has
// passed. The condition is tested before the clock, so one that already holds succeeds at once. It
// usually watches state the graphics thread changes, so it should read only atomics or values
// guarded by a lock.
template <class Predicate>
bool WaitUntil(Predicate inPredicate, std::chrono::milliseconds inLimit = std::chrono::seconds(5)) {
  const auto theEnd = std::chrono::steady_clock::now() + inLimit;
  while (!inPredicate()) {
    if (std::chrono::steady_clock::now() > theEnd) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// A layer that writes its calls into a shared log and notes, before each
/// PreRender, whether the graphics thread still holds a frame lock.
class LoggingLayer : public RTSRenderObject {
 public:
  // Log, mutex, interface and world lock are borrowed, not owned. The fixture holds them, so they
  // outlive a layer made in a test body.
  LoggingLayer(std::string inName, std::vector<std::string>& inLog, std::mutex& inLock, UIManager* inUIManager,
               TSReadWriteLock* inWorldLock)
      : mName(std::move(inName)), mLog(inLog), mLock(inLock), mUIManager(inUIManager), mWorldLock(inWorldLock) {}
  void Initialize() override { Write("Initialize"); }
  void Uninitialize() override { Write("Uninitialize"); }
  // Both locks are asked about the current thread, so the answer means something only when the
  // graphics thread makes the call. The locked count is raised before the total, so a test that
  // has seen three calls also sees any lock found during them.
  void PreRender() override {
    const bool theHeld = mUIManager->GetCriticalSection().IsHeldByCurrentThread() ||
                         mWorldLock->GetReadDepthOfCurrentThread() != 0 || mWorldLock->IsWriteLockedByCurrentThread();
    if (theHeld) ++mLockedPreRenders;
    ++mPreRenders;
  }
  std::atomic<int> mPreRenders{0};
  std::atomic<int> mLockedPreRenders{0};

 private:
  // Layers write from the graphics thread while the test thread may be reading through Log, hence
  // the shared mutex.
  void Write(const char* inWhat) {
    std::lock_guard theGuard(mLock);
    mLog.push_back(mName + " " + inWhat);
  }
  std::string mName;
  std::vector<std::string>& mLog;
  std::mutex& mLock;
  UIManager* mUIManager;
  TSReadWriteLock* mWorldLock;
};

class KDGraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mGraphics = new KDGraphics(&mRasterizer, 0, &mUIManager, 0);
    // Set before any test starts drawing, so the first frame already knows the world lock.
    mGraphics->SetWorldLock(&mWorldLock);
  }
  void TearDown() override {
    // Layers made in a test body are destroyed before this runs, so a test that adds some has to
    // clear them and wait for the queue itself.
    mGraphics->StopDrawingAndWait();
    mGraphics->Quit();
    delete mGraphics;
  }
  std::unique_ptr<LoggingLayer> MakeLayer(const char* inName) {
    return std::make_unique<LoggingLayer>(inName, mLog, mLogLock, &mUIManager, &mWorldLock);
  }
  // Returns a copy made under the mutex, so the caller can compare it while layers go on logging.
  std::vector<std::string> Log() {
    std::lock_guard theGuard(mLogLock);
    return mLog;
  }
  /// Waits until the thread has presented inMore frames beyond now.
  bool WaitForFrames(uint64_t inMore) {
    // With 7 frames presented and inMore 3, the wait ends at 10. The target is fixed once, before
    // polling, so it does not move with the count.
    const uint64_t theTarget = mRasterizer.GetFrameCount() + inMore;
    return WaitUntil([&] { return mRasterizer.GetFrameCount() >= theTarget; });
  }

  GERecordingRasterizer mRasterizer;
  UIManager mUIManager;
  TSReadWriteLock mWorldLock;
  KDGraphics* mGraphics = nullptr;
  std::vector<std::string> mLog;
  std::mutex mLogLock;
};

TEST_F(KDGraphicsTest, DrawsNothingUntilStartedAndStopsWhenAsked) {
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 0u);
  EXPECT_TRUE(mGraphics->GetDrawingStopped());

  // Three frames show that drawing goes on by itself after one request, not once per call.
  mGraphics->StartDrawing();
  ASSERT_TRUE(WaitForFrames(3));
  mGraphics->StopDrawingAndWait();
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  const uint64_t theFrames = mRasterizer.GetFrameCount();
  // A second pass through the queue gives the thread a chance to draw a frame it should not; the
  // count must stay as it was.
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  EXPECT_EQ(mRasterizer.GetFrameCount(), theFrames);
}

// Each poster waits until the opposite request has been handled, so the last
// request always wins however fast they follow each other.
TEST_F(KDGraphicsTest, StopsAndStartsNeverOverlap) {
  // Each round ends with a stop, so the thread must end up stopped after 50 rounds. The second
  // loop reverses the pair and must end up drawing; its first stop follows another stop, so a
  // repeated request has to be harmless too.
  for (int theRound = 0; theRound < 50; ++theRound) {
    mGraphics->StartDrawing();
    mGraphics->StopDrawing();
  }
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
  EXPECT_TRUE(mGraphics->GetDrawingStopped());
  for (int theRound = 0; theRound < 50; ++theRound) {
    mGraphics->StopDrawing();
    mGraphics->StartDrawing();
  }
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
  EXPECT_FALSE(mGraphics->GetDrawingStopped());
}

TEST_F(KDGraphicsTest, ALostDeviceSuspendsUntilTheInterfaceResumes) {
  // The loss is set before drawing starts, so no frame is ever presented and the count can be
  // compared with 0 further down.
  mRasterizer.SetDeviceResult(kgeDeviceLost);
  mGraphics->StartDrawing();
  ASSERT_TRUE(WaitUntil([&] { return mGraphics->GetSuspended(); }));
  // The device is ready again from here on, so whatever keeps the thread from drawing is the
  // suspension alone.
  mRasterizer.SetDeviceResult(kgeDeviceReady);
  // Stopping and starting again does not resume.
  mGraphics->StopDrawingAndWait();
  mGraphics->StartDrawing();
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  EXPECT_EQ(mRasterizer.GetFrameCount(), 0u);
  EXPECT_TRUE(mGraphics->GetSuspended());

  // Drawing is stopped before the resume so that the pending reset stays visible: a running thread
  // could use it up before the check reads 1.
  mGraphics->StopDrawingAndWait();
  ASSERT_EQ(mGraphics->PostSetSuspended(false), keseOK);
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
  EXPECT_EQ(mRasterizer.mResetPending.load(), 1);  // set by the resume, not yet drawn
  mGraphics->StartDrawing();
  ASSERT_TRUE(WaitForFrames(1));
  EXPECT_TRUE(WaitUntil([&] { return mRasterizer.mResetPending.load() == 0; }));
}

// The queue is handled in posting order. A and B are initialised, the clear uninitialises both in
// the order they were added, then C and A are initialised. A appears twice because a cleared layer
// may be added again and is then set up afresh.
TEST_F(KDGraphicsTest, ClearingLayersUninitialisesEachOnceAndLaterLayersInitialiseInOrder) {
  auto theFirst = MakeLayer("A");
  auto theSecond = MakeLayer("B");
  auto theThird = MakeLayer("C");
  mGraphics->PostAddRenderObject(theFirst.get());
  mGraphics->PostAddRenderObject(theSecond.get());
  mGraphics->PostClearRenderObjects();
  mGraphics->PostAddRenderObject(theThird.get());
  mGraphics->PostAddRenderObject(theFirst.get());
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
  const std::vector<std::string> theExpected{"A Initialize",   "B Initialize", "A Uninitialize",
                                             "B Uninitialize", "C Initialize", "A Initialize"};
  EXPECT_EQ(Log(), theExpected);
  // The thread holds plain pointers to the layers, so they must be off its list before the
  // unique_ptrs destroy them.
  mGraphics->PostClearRenderObjects();
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
}

TEST_F(KDGraphicsTest, AQualityLevelAppliesAtTheNextDrawnFrame) {
  ASSERT_EQ(mGraphics->PostSetQualityLevel(40), keseOK);
  // Even a wait that asks for the frame does not apply the level while drawing is stopped.
  ASSERT_EQ(mGraphics->WaitForQueue(true), keseOK);
  EXPECT_EQ(mRasterizer.CountCalls("SetQualityLevel 40"), 0u);  // stopped: not yet

  mGraphics->StartDrawing();
  ASSERT_TRUE(WaitForFrames(2));
  const std::vector<std::string> theCalls = mRasterizer.GetCalls();
  const auto theQuality = std::find(theCalls.begin(), theCalls.end(), "SetQualityLevel 40");
  ASSERT_NE(theQuality, theCalls.end());
  // The search covers only the calls before the quality change and returns its end, theQuality,
  // when it finds no BeginScene among them.
  EXPECT_EQ(std::find(theCalls.begin(), theQuality, "BeginScene"), theQuality);  // before any scene
  // At least two frames have been drawn by now, so a count of one shows the level is not set again
  // every frame.
  EXPECT_EQ(mRasterizer.CountCalls("SetQualityLevel 40"), 1u);
}

TEST_F(KDGraphicsTest, EveryWaiterReturnsOnItsOwnBarrier) {
  mGraphics->StartDrawing();
  constexpr int kWaiters = 4;
  std::vector<std::future<ESResult>> theWaits;
  for (int i = 0; i < kWaiters; ++i) {
    // The index is captured by value because the loop goes on changing it while the tasks run.
    theWaits.push_back(std::async(std::launch::async, [this, i] {
      ESResult theResult = keseOK;
      for (int theRound = 0; theRound < 20 && theResult == keseOK; ++theRound) {
        // The parity makes each waiter alternate between the two kinds of wait, with neighbours
        // out of step: in round 0 waiters 0 and 2 pass false while 1 and 3 pass true. That puts up
        // to 80 mixed barriers through one queue.
        theResult = mGraphics->WaitForQueue(((i + theRound) & 1) != 0);
      }
      return theResult;
    }));
  }
  for (auto& theWait : theWaits) {
    ASSERT_EQ(theWait.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(theWait.get(), keseOK);
  }
}

TEST_F(KDGraphicsTest, WaitingForTheFrameWhileStoppedReturnsWithoutDrawing) {
  // No frame will come while drawing is stopped, so the waiter has to be released without one.
  auto theWait = std::async(std::launch::async, [this] { return mGraphics->WaitForQueue(true); });
  ASSERT_EQ(theWait.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(theWait.get(), keseOK);
  EXPECT_EQ(mRasterizer.CountCalls("BeginScene"), 0u);
}

TEST_F(KDGraphicsTest, TheDefaultModeFreesBothLocksBeforeTheLayersDraw) {
  auto theLayer = MakeLayer("A");
  mGraphics->PostAddRenderObject(theLayer.get());
  mGraphics->StartDrawing();
  // Several frames are needed, since a lock left over from one frame would only show in the next.
  ASSERT_TRUE(WaitUntil([&] { return theLayer->mPreRenders >= 3; }));
  mGraphics->StopDrawingAndWait();
  EXPECT_EQ(theLayer->mLockedPreRenders.load(), 0);
  // The layer belongs to this test body, so the thread must let go of it before the function
  // returns.
  mGraphics->PostClearRenderObjects();
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
}

/// Whether another thread can take the world's write lock and the
/// interface's section within a second (false: the graphics thread kept one).
bool LocksAreFree(TSReadWriteLock& inWorldLock, UIManager& inUIManager) {
  // Shared with the probing thread, which may still be blocked when the wait below times out; its
  // own reference keeps the promise alive after this function has returned.
  auto theTry = std::make_shared<std::promise<void>>();
  std::future<void> theTaken = theTry->get_future();
  // Detached because a join would never return if the graphics thread had kept a lock, and the
  // function could not report false.
  std::thread([&inWorldLock, &inUIManager, theTry] {
    inWorldLock.WriteLock();
    // Released before the interface's section is entered, so the probe never holds both and cannot
    // deadlock with a thread that takes them in the other order.
    inWorldLock.WriteUnlock();
    TSCriticalSectionGuard theGuard(inUIManager.GetCriticalSection());
    theTry->set_value();
  }).detach();
  return theTaken.wait_for(std::chrono::seconds(1)) == std::future_status::ready;
}

class KDGraphicsLockModeTest : public KDGraphicsTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(KDGraphicsLockModeTest, LocksNeverOutliveTheFrameEvenWhenTheSceneCannotBegin) {
  ASSERT_EQ(mGraphics->PostSetLockMode(GetParam()), keseOK);
  // A scene that fails to begin makes the frame end early, and the locks taken for it must be
  // released on that path too.
  mRasterizer.SetBeginSceneResult(1);
  mGraphics->StartDrawing();
  // Repeated attempts show that the thread keeps going after a failure instead of stopping at the
  // first.
  ASSERT_TRUE(WaitUntil([&] { return mRasterizer.CountCalls("BeginScene") >= 3; }));
  // The locks may rightly be held during a frame, so they are probed only once drawing has ended.
  mGraphics->StopDrawingAndWait();
  EXPECT_EQ(mGraphics->GetLockMode(), GetParam());
  EXPECT_EQ(mRasterizer.GetFrameCount(), 0u);
  EXPECT_TRUE(LocksAreFree(mWorldLock, mUIManager));
}

INSTANTIATE_TEST_SUITE_P(Modes, KDGraphicsLockModeTest, ::testing::Values(0, 1, 2, 3));

/// A layer that draws world objects as the effects layers do, and notes
/// whether the world was locked by the graphics thread while it drew.
class WorldDrawingLayer : public RTSRenderObject {
 public:
  explicit WorldDrawingLayer(TSReadWriteLock& inWorldLock) : mWorldLock(inWorldLock) {}
  void Render() override {
    // The result tells whether this call took the lock. Only then may the layer unlock it;
    // otherwise it would release a lock that belongs to the frame.
    const bool theTaken = gGraphicsThread->LockWorldForDraw();
    // Checked between taking and releasing. A read lock or a write lock will do, whether the layer
    // or the frame took it.
    const bool theLocked = mWorldLock.GetReadDepthOfCurrentThread() != 0 || mWorldLock.IsWriteLockedByCurrentThread();
    if (theTaken) gGraphicsThread->UnlockWorldAfterDraw();
    ++mDraws;
    if (!theLocked) ++mUnlockedDraws;
    if (theTaken) ++mTakenDraws;
  }
  std::atomic<int> mDraws{0};
  std::atomic<int> mUnlockedDraws{0};
  std::atomic<int> mTakenDraws{0};

 private:
  TSReadWriteLock& mWorldLock;
};

struct DrawLockCase {
  int32_t mMode;
  bool mLayerTakesTheLock;  ///< false: the frame still holds a world lock
};

class KDGraphicsDrawLockTest : public KDGraphicsTest, public ::testing::WithParamInterface<DrawLockCase> {};

// Game start replaces the world's effect manager under the world lock: a
// layer that draws it holds that lock in every mode, taking it only when
// the frame has let its own go, and leaves nothing held after the frame.
TEST_P(KDGraphicsDrawLockTest, ALayerDrawsWorldObjectsUnderTheWorldLockInEveryMode) {
  const DrawLockCase theCase = GetParam();
  KDGraphics* const theSaved = gGraphicsThread;
  // The layer reaches the graphics thread through this global, so it must point at the fixture's
  // object before the first frame and until the last one has ended.
  gGraphicsThread = mGraphics;
  WorldDrawingLayer theLayer(mWorldLock);
  ASSERT_EQ(mGraphics->PostSetLockMode(theCase.mMode), keseOK);
  mGraphics->PostAddRenderObject(&theLayer);
  mGraphics->StartDrawing();
  // Kept in a variable and asserted only after the clean-up. An ASSERT here would return at once,
  // leaving the global on this fixture's object and the thread with a pointer to a layer on this
  // stack.
  const bool theDrawn = WaitUntil([&] { return theLayer.mDraws >= 3; });
  mGraphics->StopDrawingAndWait();
  mGraphics->PostClearRenderObjects();
  ASSERT_EQ(mGraphics->WaitForQueue(false), keseOK);
  gGraphicsThread = theSaved;
  ASSERT_TRUE(theDrawn);
  EXPECT_EQ(theLayer.mUnlockedDraws.load(), 0);
  // All or nothing: in modes 0 and 2 the layer takes the lock at every draw, in 1 and 3 at none. A
  // mixed count would mean that the frame's locking changed from one frame to the next.
  EXPECT_EQ(theLayer.mTakenDraws.load(), theCase.mLayerTakesTheLock ? theLayer.mDraws.load() : 0);
  EXPECT_TRUE(LocksAreFree(mWorldLock, mUIManager));
}

INSTANTIATE_TEST_SUITE_P(Modes, KDGraphicsDrawLockTest,
                         ::testing::Values(DrawLockCase{0, true}, DrawLockCase{1, false}, DrawLockCase{2, true},
                                           DrawLockCase{3, false}),
                         [](const auto& inInfo) { return "Mode" + std::to_string(inInfo.param.mMode); });

}  // namespace
