// End to end: the program starts with its graphics and pre-loading threads;
// a game is opened, then the pre-loader loads a new game in its place. The
// graphics thread must let go of the running game's scene before the world
// is cleared; the new game is then in the world and drawing runs again.
// The same holds for a load through the interface's game loader (a quick
// load in a running game) while the graphics thread keeps drawing frames
// filled from the running world.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "engine/es/ESRecording.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/core/KDWorldOptions.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/preloading/KDDataPreLoading.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

struct KDPreLoadRecord {
  bool mFirstStarted = false;
  int mReleases = 0;
  bool mWorldHeldGameAtRelease = false;
  uint32_t mPlayersAfter = 0;
  bool mDrawingAfter = false;
  bool mHadThreads = false;
};
KDPreLoadRecord sPreLoad;

struct KDDrawnLoadRecord {
  bool mFirstStarted = false;
  bool mHadThreads = false;
  bool mSceneBefore = false;
  bool mLoaderCalled = false;
  bool mSceneAtClear = true;
  uint32_t mRecordsAtClear = 1;
  uint32_t mPlayersAfter = 0;
  bool mSceneAfter = false;
};
KDDrawnLoadRecord sDrawnLoad;

KDGameOptions TwoPersons() { return KDNewGameOptions(2); }

void RecordRelease() {
  // The replacing load's own release comes first; the new game's start
  // releases and makes its scene again afterwards.
  if (++sPreLoad.mReleases == 1 && gWorld.mNumberOfPlayers != 0) sPreLoad.mWorldHeldGameAtRelease = true;
}

KDUserInterfaceHooks LoadingInterface() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = [](const UWideString&) -> int32_t {
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    sPreLoad.mHadThreads = gGraphicsThread != nullptr && gDataPreLoadingThread != nullptr;
    if (!sPreLoad.mHadThreads) return 0;
    UWideString theError;
    sPreLoad.mFirstStarted = gGameState.StartGame(TwoPersons(), theError);
    KDGraphicsSceneHooks theHooks;
    theHooks.mReleaseScene = RecordRelease;
    KDGraphics::SetSceneHooks(theHooks);
    gGraphicsThread->StopDrawingAndWait();
    KDGetWorldSetupOptions() = TwoPersons();
    gDataPreLoadingThread->PostLoadGame(nullptr, 1);
    gDataPreLoadingThread->WaitUntilQueueDone();
    sPreLoad.mPlayersAfter = gWorld.mNumberOfPlayers;
    sPreLoad.mDrawingAfter = !gGraphicsThread->GetDrawingStopped();
    KDGraphics::SetSceneHooks(KDGraphicsSceneHooks{});
    return 0;
  };
  theHooks.mDelete = [] {};
  return theHooks;
}

bool LoadThroughTheLoader() {
  // Called on the pre-loading thread just before the game opens and the
  // world clears: the graphics thread keeps drawing meanwhile, so what its
  // scene holds now is what it could still draw after the clear.
  sDrawnLoad.mLoaderCalled = true;
  sDrawnLoad.mSceneAtClear = KDRenderObject::GetSceneCreated();
  sDrawnLoad.mRecordsAtClear = KDRenderObject::GetUnitRecordCount() + KDRenderObject::GetTreeRecordCount();
  UWideString theError;
  return gGameState.StartGame(TwoPersons(), theError);
}

KDUserInterfaceHooks DrawingLoadInterface() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = [](const UWideString&) -> int32_t {
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    sDrawnLoad.mHadThreads = gGraphicsThread != nullptr && gDataPreLoadingThread != nullptr;
    if (!sDrawnLoad.mHadThreads) return 0;
    UWideString theError;
    sDrawnLoad.mFirstStarted = gGameState.StartGame(TwoPersons(), theError);
    // The running game's scene is made and frames are drawn from it.
    for (int i = 0; i < 200 && !sDrawnLoad.mSceneBefore; ++i) {
      gGraphicsThread->WaitForQueue(true);
      gGraphicsThread->StopDrawingAndWait();
      sDrawnLoad.mSceneBefore = KDRenderObject::GetSceneCreated();
      gGraphicsThread->StartDrawing();
    }
    KDDataPreLoading::SetGameLoader(&LoadThroughTheLoader);
    KDGetWorldSetupOptions() = TwoPersons();
    gDataPreLoadingThread->PostLoadGame(nullptr, 0);
    gDataPreLoadingThread->WaitUntilQueueDone();
    KDDataPreLoading::SetGameLoader(nullptr);
    sDrawnLoad.mPlayersAfter = gWorld.mNumberOfPlayers;
    // The new game makes its scene again.
    gGraphicsThread->WaitForQueue(true);
    sDrawnLoad.mSceneAfter = KDRenderObject::GetSceneCreated();
    return 0;
  };
  theHooks.mDelete = [] {};
  return theHooks;
}

/// Runs the program with inInterface in a fresh folder named after inName;
/// false when the sample data is not built (the run is then skipped).
bool RunProgram(const std::string& inName, const KDUserInterfaceHooks& inInterface) {
  const std::filesystem::path theRoot =
      std::filesystem::temp_directory_path() / (inName + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(theRoot);
  KDUseTestRegistry(theRoot);
  UResetShutdown();
  const bool theBuilt = KDCopySampleGame(theRoot / "run");
  if (theBuilt) {
    KDEntryOptions theOptions;
    theOptions.mStartupDirectory = (theRoot / "run").string();
    theOptions.mInstanceLockFolder = theRoot.string();
    theOptions.mUserInterface = inInterface;
    theOptions.mSaveLoad = KDGetSaveLoadHooks();
    theOptions.mPreLoading = KDGetDataPreLoadingHooks();
    EXPECT_EQ(KDMain(theOptions), 0);
    EXPECT_EQ(gGraphicsThread, nullptr);
    EXPECT_EQ(gDataPreLoadingThread, nullptr);
  }
  UResetShutdown();
  URegistry::DiscardPendingChanges();
  URegistry::SetFolders("", "");
  ESEndRecording();
  std::filesystem::remove_all(theRoot);
  return theBuilt;
}

TEST(KDPreLoadedGameTest, AReplacingLoadReleasesTheSceneBeforeTheWorldIsCleared) {
  if (!RunProgram("kdpreloadedgame", LoadingInterface())) GTEST_SKIP() << "the sample data is not built";
  EXPECT_TRUE(sPreLoad.mHadThreads);
  EXPECT_TRUE(sPreLoad.mFirstStarted);
  EXPECT_GE(sPreLoad.mReleases, 1);
  EXPECT_TRUE(sPreLoad.mWorldHeldGameAtRelease);
  EXPECT_GE(sPreLoad.mPlayersAfter, 3u);  // nature and the two persons
  EXPECT_TRUE(sPreLoad.mDrawingAfter);
}

TEST(KDPreLoadedGameTest, ALoadWhileFramesAreDrawnDropsTheFilledRecordsBeforeTheWorldClears) {
  if (!RunProgram("kdpreloadeddrawn", DrawingLoadInterface())) GTEST_SKIP() << "the sample data is not built";
  EXPECT_TRUE(sDrawnLoad.mHadThreads);
  EXPECT_TRUE(sDrawnLoad.mFirstStarted);
  EXPECT_TRUE(sDrawnLoad.mSceneBefore);
  EXPECT_TRUE(sDrawnLoad.mLoaderCalled);
  EXPECT_FALSE(sDrawnLoad.mSceneAtClear);
  EXPECT_EQ(sDrawnLoad.mRecordsAtClear, 0u);
  EXPECT_GE(sDrawnLoad.mPlayersAfter, 3u);
  EXPECT_TRUE(sDrawnLoad.mSceneAfter);
}

}  // namespace
