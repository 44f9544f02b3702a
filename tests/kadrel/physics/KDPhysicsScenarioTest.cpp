// The scenario's place in the tick: the manager's update, the victory check
// it keeps the result of, and the dialog-end message.
#include "tests/kadrel/physics/KDPhysicsFixture.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/tm/TMClock.h"
#include "engine/ts/TSEvent.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/scenario/KDScenarioTypes.h"

namespace {

class KDPhysicsScenarioTest : public KDPhysicsFixture {
 protected:
  void SetUp() override {
    KDPhysicsFixture::SetUp();
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
  }
  void TearDown() override {
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    gCinematicMode = 0;
    KDPhysicsFixture::TearDown();
  }
  KDScenarioManager* mManager = nullptr;
};

struct KDOutcomeCase {
  const char* mName;
  int32_t mPreset;       ///< the manager's outcome before the tick
  uint8_t mCinematic;
  int32_t mOutcome;      ///< after the tick
  uint32_t mGamesEnded;
};

class KDPhysicsOutcomeTest : public KDPhysicsScenarioTest, public ::testing::WithParamInterface<KDOutcomeCase> {};

// Two computer players and a person who has left: the victory check ends the
// game as a win for the remaining players, unless the scenario already has an outcome
// or a cinematic plays.
TEST_P(KDPhysicsOutcomeTest, TheTickUpdatesTheScenarioThenChecksTheGameEnd) {
  const KDOutcomeCase& c = GetParam();
  mManager->mGameOutcome = c.mPreset;
  gCinematicMode = c.mCinematic;
  const KDLeftPerson thePerson;
  gWorld.mGameInProgress = true;
  mPhysics->mRunning = true;
  QueueTurn(2, 10);
  mPhysics->Tick();
  EXPECT_FLOAT_EQ(mManager->mClock, 100.0f);
  EXPECT_EQ(mManager->mGameOutcome, c.mOutcome);
  EXPECT_EQ(mPhysics->mEndGameCount, c.mGamesEnded);
  mPhysics->Tick();
  EXPECT_EQ(mPhysics->mEndGameCount, c.mGamesEnded) << "a game ends once";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, KDPhysicsOutcomeTest,
                         ::testing::Values(KDOutcomeCase{"Checked", 0, 0, 1, 1},
                                           KDOutcomeCase{"AlreadyDecided", 2, 0, 2, 0},
                                           KDOutcomeCase{"InCinematic", 0, 1, 0, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPhysicsScenarioTest, TheDialogEndMessageClearsTheBusyFlag) {
  KDCommunications theCommunications;
  KDCommunications* const theSaved = gCommunications;
  gCommunications = &theCommunications;
  mManager->mDialogBusy = 1;
  mManager->QueueDialogMessage(KDSMDialogMessage(UWideString("next"), 0));
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 1, 0);
  EXPECT_EQ(mManager->mDialogBusy, 1) << "showing the next message leaves it busy";
  EXPECT_EQ(mManager->GetDialogMessageCount(), 0);
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 0, 0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  // With nothing waiting, showing the next leaves it clear.
  mManager->mDialogBusy = 1;
  mPhysics->HandleThreadMessage(kKDPhysicsDialogEnded, 1, 0);
  EXPECT_EQ(mManager->mDialogBusy, 0);
  gCommunications = theSaved;
}

struct KDIdleCameraCase {
  const char* mName;
  bool mEditor;
  uint8_t mCinematic;
  bool mMoves;  ///< the idle update takes the camera to its new focus
};

class KDPhysicsIdleCameraTest : public KDPhysicsScenarioTest, public ::testing::WithParamInterface<KDIdleCameraCase> {
 protected:
  void SetUp() override {
    KDPhysicsScenarioTest::SetUp();
    gWorld.mMap = new KDMap(16, 16, 3, 0);
  }
  void TearDown() override {
    gScenarioEditorOpen = false;
    gCameraControl.FinishMove();
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
    KDPhysicsScenarioTest::TearDown();
  }
};

// No tick runs in the editor: its camera moves in the idle update, unless a
// cinematic plays; outside the editor the idle update leaves it alone.
TEST_P(KDPhysicsIdleCameraTest, TheEditorsIdleUpdateMovesTheCamera) {
  const KDIdleCameraCase& c = GetParam();
  gScenarioEditorOpen = c.mEditor;
  gCinematicMode = c.mCinematic;
  gCameraControl.CenterOnPoint(GE3DPoint(4.0f, 4.0f, 0.0f), true);
  gCameraControl.Update(0.0f);
  const GE3DPoint theBefore = gCameraControl.GetTransformation().GetPosition();
  gCameraControl.CenterOnPoint(GE3DPoint(12.0f, 10.0f, 0.0f), true);
  mPhysics->IdleUpdate();
  const GE3DPoint theAfter = gCameraControl.GetTransformation().GetPosition();
  EXPECT_EQ(theAfter.x != theBefore.x || theAfter.y != theBefore.y, c.mMoves);
  if (c.mMoves) {
    EXPECT_NEAR(theAfter.x - theBefore.x, 8.0f, 1e-3f);
    EXPECT_NEAR(theAfter.y - theBefore.y, 6.0f, 1e-3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, KDPhysicsIdleCameraTest,
                         ::testing::Values(KDIdleCameraCase{"Editor", true, 0, true},
                                           KDIdleCameraCase{"EditorInCinematic", true, 1, false},
                                           KDIdleCameraCase{"Game", false, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

/// Remembers the times it was advanced by.
class KDRecordingAnimationManager : public KDSMAnimationManager {
 public:
  void Update(uint32_t inMilliseconds) override { mAdvances.push_back(inMilliseconds); }
  std::vector<uint32_t> mAdvances;
};

/// The editor's idle turn on a clock of the test's own, with the scenario's
/// animation preview recorded.
class KDPhysicsIdleTest : public KDPhysicsScenarioTest {
 protected:
  void SetUp() override {
    KDPhysicsScenarioTest::SetUp();
    TMSetClock(&mClock);
    mClock.SetMilliseconds(5000);
    mAnimations = new KDRecordingAnimationManager();
    mManager->mAnimationManager.reset(mAnimations);
  }
  void TearDown() override {
    gScenarioEditorOpen = false;
    TMSetClock(nullptr);
    KDPhysicsScenarioTest::TearDown();
  }
  /// Queues a turn of no ticks carrying one counted message.
  void QueueCountedTurn() { QueueTurn(0, 10, {new KDCountingMessage(&mExecuted)}); }
  /// Runs one idle turn while another thread holds the world; true when
  /// the turn returned without waiting for it.
  bool IdleTurnWhileTheWorldIsHeldElsewhere() {
    TSEvent theHeld;
    TSEvent theLetGo;
    std::thread theHolder([&] {
      TSWriteLockGuard theGuard(*gWorld.GetLock());
      theHeld.Set();
      theLetGo.Wait();
    });
    if (theHeld.Wait(10000) != keseOK) {
      theLetGo.Set();
      theHolder.join();
      return false;
    }
    auto theTurn = std::async(std::launch::async, [&] { mPhysics->IdleUpdate(); });
    const bool theReturned = theTurn.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    theLetGo.Set();
    theHolder.join();
    theTurn.wait();
    return theReturned;
  }

  TMManualClock mClock;
  KDRecordingAnimationManager* mAnimations = nullptr;
  int32_t mExecuted = 0;
};

struct KDIdleTurnCase {
  const char* mName;
  bool mEditor;
  int32_t mExecuted;                ///< counted messages run by two idle turns
  std::vector<uint32_t> mAdvances;  ///< the animation preview's steps
};

class KDPhysicsIdleTurnTest : public KDPhysicsIdleTest, public ::testing::WithParamInterface<KDIdleTurnCase> {};

// While the clock stands, the editor's idle turns run the queued turns and
// advance the animation preview by the real time between them; outside the
// editor the turns wait and nothing animates.
TEST_P(KDPhysicsIdleTurnTest, TheEditorsIdleTurnsRunQueuedTurnsAndAdvanceThePreview) {
  const KDIdleTurnCase& c = GetParam();
  gScenarioEditorOpen = c.mEditor;
  QueueCountedTurn();
  mPhysics->IdleUpdate();
  mClock.AdvanceMilliseconds(250);
  QueueCountedTurn();
  mPhysics->IdleUpdate();
  EXPECT_EQ(mExecuted, c.mExecuted);
  EXPECT_EQ(mAnimations->mAdvances, c.mAdvances);
  EXPECT_FALSE(gWorld.GetLock()->IsWriteLockedByCurrentThread()) << "every idle turn lets the world go";
}

INSTANTIATE_TEST_SUITE_P(Modes, KDPhysicsIdleTurnTest,
                         ::testing::Values(KDIdleTurnCase{"Editor", true, 2, {0, 250}},
                                           KDIdleTurnCase{"Game", false, 0, {}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Another thread holds the world: the idle turn does not wait for it and
// leaves the queue alone; the next free turn runs the turn and receives the
// whole time since the last one that ran.
TEST_F(KDPhysicsIdleTest, AnIdleTurnSkipsAWorldHeldElsewhereAndTheNextOneCatchesUp) {
  gScenarioEditorOpen = true;
  mPhysics->IdleUpdate();
  QueueCountedTurn();
  mClock.AdvanceMilliseconds(100);
  ASSERT_TRUE(IdleTurnWhileTheWorldIsHeldElsewhere()) << "the idle turn waited for the world";
  EXPECT_EQ(mExecuted, 0);
  EXPECT_EQ(mAnimations->mAdvances, std::vector<uint32_t>{0});
  mClock.AdvanceMilliseconds(50);
  mPhysics->IdleUpdate();
  EXPECT_EQ(mExecuted, 1);
  EXPECT_EQ(mAnimations->mAdvances, (std::vector<uint32_t>{0, 150}));
}

// Outside the editor the idle turn leaves the world's effects alone: their
// clock and update count go into a saved game, so a game loaded and saved
// again before its clock runs writes what it read. The editor's idle turn
// runs them, under the world lock it holds.
TEST_F(KDPhysicsIdleTest, OnlyTheEditorsIdleTurnRunsTheEffects) {
  KDFXManager* const theEffects = KDMakeWorldFXManager();
  const uint32_t theFirst = theEffects->GetTickStamp();
  gScenarioEditorOpen = false;
  mPhysics->IdleUpdate();
  mPhysics->IdleUpdate();
  const uint32_t theInGame = theEffects->GetTickStamp();
  gScenarioEditorOpen = true;
  mPhysics->IdleUpdate();
  const uint32_t theInEditor = theEffects->GetTickStamp();
  KDSetWorldFXManager(nullptr);
  EXPECT_EQ(theInGame, theFirst);
  EXPECT_EQ(theInEditor, theFirst + 1);
  EXPECT_FALSE(gWorld.GetLock()->IsWriteLockedByCurrentThread());
}

// The simulation's own thread in the editor: the interface holds the world
// through a game's end and waits there for the reset message. The reset is
// handled, it drops the ended game's queued turn before any idle turn runs
// it, and the idle turns run the turns queued afterwards.
TEST_F(KDPhysicsIdleTest, TheEditorsSimulationThreadTakesAResetWhileTheWorldIsHeld) {
  TMSetClock(nullptr);
  gScenarioEditorOpen = true;
  int32_t theStale = 0;
  std::unique_ptr<KDPhysics> theThread;
  {
    TSWriteLockGuard theGuard(*gWorld.GetLock());
    theThread = std::make_unique<KDPhysics>(nullptr, nullptr, true);
    gPhysicsThread = theThread.get();
    theThread->QueueServerMessage(new NEMPhysicsTick(1, 0, 10, 0, 0));
    theThread->QueueServerMessage(new KDCountingMessage(&theStale));
    auto theReset = std::async(std::launch::async, [&] { theThread->PostAndWait(kKDPhysicsReset); });
    const bool theDone = theReset.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!theDone) {
      // Let the thread go so that the test ends and reports.
      gWorld.GetLock()->WriteUnlock();
      theReset.wait();
      gWorld.GetLock()->WriteLock();
    }
    ASSERT_TRUE(theDone) << "the reset waited behind the idle turn";
  }
  theThread->QueueServerMessage(new NEMPhysicsTick(1, 0, 10, 0, 0));
  theThread->QueueServerMessage(new KDCountingMessage(&mExecuted));
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool theRan = false;
  while (!theRan && std::chrono::steady_clock::now() < theDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRan = mExecuted == 1;
  }
  theThread.reset();
  gPhysicsThread = mPhysics.get();
  EXPECT_TRUE(theRan) << "no idle turn ran the queued turn";
  EXPECT_EQ(theStale, 0) << "the ended game's turn ran";
}

}  // namespace
