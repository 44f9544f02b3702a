// The pre-loading thread's queue: barriers, front-placed requests, requests
// for what does not exist, and quitting behind queued work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/database/KDMediaTestSupport.h"
#include "kadrel/player/KDUnitClassDataPosts.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// Writes down every request it handles; the first technology load holds the
/// thread until released, so that requests can pile up behind it.
class RecordingPreLoader : public KDDataPreLoading {
 public:
  RecordingPreLoader() : KDDataPreLoading(0) {}
  std::vector<uint32_t> Handled() {
    std::lock_guard theGuard(mLock);
    return mHandled;
  }
  std::promise<void> mRelease;
  std::promise<void> mHolding;

 protected:
  void Handle(uint32_t inId, uintptr_t inA, uintptr_t inB) override {
    if (inId == kkdplLoadTechnologyData && inB == kHoldingTechnology) {
      mHolding.set_value();
      mRelease.get_future().wait();
    }
    if (inId != kkdplQueueDone && inId != kkdplQuit) {
      std::lock_guard theGuard(mLock);
      mHandled.push_back(static_cast<uint32_t>(inB));
    }
    KDDataPreLoading::Handle(inId, inA, inB);
  }

 public:
  static constexpr int32_t kHoldingTechnology = 999;

 private:
  std::mutex mLock;
  std::vector<uint32_t> mHandled;
};

class KDDataPreLoadingTest : public ::testing::Test {
 protected:
  void TearDown() override {
    mLoader.Quit();
  }
  /// Queues the holding request and returns once the thread is held by it.
  void Hold() {
    mLoader.PostLoadTechnologyData(0, RecordingPreLoader::kHoldingTechnology);
    ASSERT_EQ(mLoader.mHolding.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
  RecordingPreLoader mLoader;
};

TEST_F(KDDataPreLoadingTest, WaitingOnAnEmptyQueueReturns) {
  auto theWait = std::async(std::launch::async, [this] { return mLoader.WaitUntilQueueDone(); });
  ASSERT_EQ(theWait.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(theWait.get(), keseOK);
  EXPECT_EQ(mLoader.GetQueuedCount(), 0u);
}

TEST_F(KDDataPreLoadingTest, AFrontPlacedClassLoadOvertakesTheQueue) {
  Hold();
  for (int32_t theTechnology = 1; theTechnology <= 5; ++theTechnology) mLoader.PostLoadTechnologyData(0, theTechnology);
  mLoader.PostLoadUnitClassData(0, 77, true);
  mLoader.PostLoadUnitClassData(0, 78, false);
  mLoader.mRelease.set_value();
  ASSERT_EQ(mLoader.WaitUntilQueueDone(), keseOK);
  EXPECT_EQ(mLoader.Handled(), (std::vector<uint32_t>{999, 77, 1, 2, 3, 4, 5, 78}));
}

// No game runs, so no player and no class exists: each request is dropped
// and the next one is still handled, one per turn.
TEST_F(KDDataPreLoadingTest, RequestsForMissingPlayersOrClassesAreDropped) {
  const uint64_t theBefore = mLoader.GetHandledCount();
  mLoader.PostLoadUnitClassData(3, 12, false);
  mLoader.PostUnloadUnitClassData(200, -1);
  mLoader.PostLoadTechnologyData(7, 1);
  ASSERT_EQ(mLoader.WaitUntilQueueDone(), keseOK);
  EXPECT_EQ(mLoader.GetHandledCount() - theBefore, 4u);  // three requests and the barrier
  EXPECT_EQ(mLoader.Handled(), (std::vector<uint32_t>{12, static_cast<uint32_t>(-1), 1}));
}

// The simulation's media requests reach the queue through the loader's
// router; a non-zero value puts a load in front.
TEST_F(KDDataPreLoadingTest, TheRouterQueuesClassRequestsOnTheThread) {
  Hold();
  mLoader.PostLoadTechnologyData(0, 1);
  mLoader.GetUnitClassDataRouter().PostLoadUnitClassData(0, 41, 0);
  mLoader.GetUnitClassDataRouter().PostUnloadUnitClassData(0, 42);
  mLoader.GetUnitClassDataRouter().PostLoadUnitClassData(0, 43, 1);
  mLoader.mRelease.set_value();
  ASSERT_EQ(mLoader.WaitUntilQueueDone(), keseOK);
  EXPECT_EQ(mLoader.Handled(), (std::vector<uint32_t>{999, 43, 1, 41, 42}));
}

// The running thread is the simulation's router; once it quits, requests are
// handled at once again, so none waits behind the end and is lost.
TEST(KDDataPreLoadingHooks, TheThreadRoutesClassRequestsWhileItRuns) {
  const KDPreLoadingHooks theHooks = KDGetDataPreLoadingHooks();
  ASSERT_TRUE(theHooks.mCreate());
  ASSERT_NE(gDataPreLoadingThread, nullptr);
  EXPECT_EQ(gUnitClassDataRouter, &gDataPreLoadingThread->GetUnitClassDataRouter());
  const uint64_t theBefore = gDataPreLoadingThread->GetHandledCount();
  KDPostLoadUnitClassData(5, 12, 0);
  ASSERT_EQ(gDataPreLoadingThread->WaitUntilQueueDone(), keseOK);
  EXPECT_EQ(gDataPreLoadingThread->GetHandledCount() - theBefore, 2u);  // the request and the barrier
  theHooks.mQuit();
  EXPECT_EQ(gUnitClassDataRouter, nullptr);
  theHooks.mDelete();
  EXPECT_EQ(gDataPreLoadingThread, nullptr);
}

TEST_F(KDDataPreLoadingTest, QuitEndsTheLoopOnlyAfterTheQueuedRequests) {
  Hold();
  mLoader.PostLoadTechnologyData(0, 1);
  mLoader.PostLoadTechnologyData(0, 2);
  auto theQuit = std::async(std::launch::async, [this] { mLoader.Quit(); });
  EXPECT_EQ(theQuit.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  mLoader.mRelease.set_value();
  ASSERT_EQ(theQuit.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(mLoader.Handled(), (std::vector<uint32_t>{999, 1, 2}));
  EXPECT_EQ(mLoader.GetQueuedCount(), 0u);
}

TEST_F(KDDataPreLoadingTest, EveryWaiterReturnsOnItsOwnBarrier) {
  std::vector<std::future<ESResult>> theWaits;
  for (int i = 0; i < 4; ++i) {
    theWaits.push_back(std::async(std::launch::async, [this] {
      ESResult theResult = keseOK;
      for (int theRound = 0; theRound < 10 && theResult == keseOK; ++theRound) {
        mLoader.PostLoadTechnologyData(0, theRound);
        theResult = mLoader.WaitUntilQueueDone();
      }
      return theResult;
    }));
  }
  for (auto& theWait : theWaits) {
    ASSERT_EQ(theWait.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(theWait.get(), keseOK);
  }
  EXPECT_EQ(mLoader.Handled().size(), 40u);
}

// The interface's loader opens the game on the pre-loading thread, behind
// the requests already queued, and a wait posted after it returns only once
// the game is open.
std::atomic<int> sLoaderCalls{0};
std::thread::id sLoaderThread;
bool CountingLoader() {
  sLoaderThread = std::this_thread::get_id();
  ++sLoaderCalls;
  return true;
}

TEST_F(KDDataPreLoadingTest, TheInterfacesGameLoaderRunsOnTheThreadInQueueOrder) {
  ASSERT_EQ(KDDataPreLoading::GetGameLoader(), nullptr);
  KDDataPreLoading::SetGameLoader(CountingLoader);
  sLoaderCalls = 0;
  Hold();
  mLoader.PostLoadTechnologyData(0, 1);
  mLoader.PostLoadGame(nullptr, 0);
  EXPECT_EQ(sLoaderCalls.load(), 0);
  auto theWait = std::async(std::launch::async, [this] { return mLoader.WaitUntilQueueDone(); });
  EXPECT_EQ(theWait.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  mLoader.mRelease.set_value();
  ASSERT_EQ(theWait.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(sLoaderCalls.load(), 1);
  EXPECT_NE(sLoaderThread, std::this_thread::get_id());
  EXPECT_EQ(mLoader.Handled(), (std::vector<uint32_t>{999, 1, 0}));
  KDDataPreLoading::SetGameLoader(nullptr);
}

// A saved game's load keeps the running players' media held while the game
// opens (the world is marked as reloading meanwhile), lets go of the media
// sets handed over with the request, and says on the loading screen whether
// more than one machine plays.
std::atomic<bool> sReloadingDuringLoad{false};
bool ReloadWatchingLoader() {
  sReloadingDuringLoad = gWorld.mReloading;
  return true;
}
std::vector<uint32_t> sLoadTexts;
void RecordLoadText(uint32_t inStringID) { sLoadTexts.push_back(inStringID); }

struct HeldLoadCase {
  const char* mName;
  int32_t mGameKind;
  bool mNetworkGame;
  bool mReloading;
  uint32_t mLastText;
};
class KDDataPreLoadingHeldMedia : public KDDataPreLoadingTest, public ::testing::WithParamInterface<HeldLoadCase> {};

TEST_P(KDDataPreLoadingHeldMedia, TheLoadHoldsAndReleasesMediaAndNamesTheGameKind) {
  const HeldLoadCase& c = GetParam();
  KDTestMediaFolder theFolder;
  ASSERT_TRUE(theFolder.IsReady());
  theFolder.PutDescriptor("StandIn");
  FSMemoryFile theGraphics = KDTestMemoryFile(KDTestCompile("table = DBGraphics\n[record]\nPresent = 1\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttGraphics, theGraphics), keseOK);
  KDGraphicObject* const theModel = KDFindGraphicObject(0);
  ASSERT_NE(theModel, nullptr);
  // The loading screen's set holds the model until the game is in place.
  auto* theHanded = new KDHeldMediaSets(1);
  theHanded->front().mGraphicObjects.push_back(theModel);
  theModel->AcquireMedia();
  ASSERT_EQ(theModel->GetUseCount(), 1);
  KDCommunications theMachine;
  KDCommunications* const theSavedCommunications = gCommunications;
  gCommunications = &theMachine;
  theMachine.mGameRunning = c.mNetworkGame;
  const int32_t theSavedKind = KDGetWorldSetupOptions().mGameKind;
  KDGetWorldSetupOptions().mGameKind = c.mGameKind;
  KDDataPreLoading::SetGameLoader(ReloadWatchingLoader);
  KDSetPreloadReports(RecordLoadText, nullptr);
  sLoadTexts.clear();
  sReloadingDuringLoad = false;
  mLoader.PostLoadGame(theHanded, 0);
  mLoader.WaitUntilQueueDone();
  KDSetPreloadReports(nullptr, nullptr);
  KDDataPreLoading::SetGameLoader(nullptr);
  KDGetWorldSetupOptions().mGameKind = theSavedKind;
  gCommunications = theSavedCommunications;
  EXPECT_EQ(sReloadingDuringLoad.load(), c.mReloading);
  EXPECT_FALSE(gWorld.mReloading);
  EXPECT_EQ(theModel->GetUseCount(), 0);
  ASSERT_FALSE(sLoadTexts.empty());
  EXPECT_EQ(sLoadTexts.back(), c.mLastText);
  KDReleaseDatabaseTables();
}
INSTANTIATE_TEST_SUITE_P(Kinds, KDDataPreLoadingHeldMedia,
                         ::testing::Values(HeldLoadCase{"RandomMap", 0, false, false, 30296},
                                           HeldLoadCase{"SavedGame", 2, false, true, 30296},
                                           HeldLoadCase{"NetworkScenario", 1, true, true, 30606}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
