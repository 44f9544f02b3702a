// The music thread's turns on a fake clock with a recording conductor, and
// its thread's start and end.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/se/SEConductor.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDMediaTables.h"
#include "kadrel/graphics/KDMusicManager.h"
#include "tests/kadrel/database/KDDatabaseTestSupport.h"

namespace {

/// Writes down the score calls; "MusicOn" stays 1 once a score plays, as a
/// score whose ending never finishes.
class KDRecordingConductor : public SEConductor {
 public:
  using SEConductor::SetVolume;
  // The base call runs first, so the real conductor state changes as well as the log.
  // std::to_string prints a float with six decimals, which is why the tests expect text such as
  // "volume 0.500000 fade 3000".
  void SetVolume(float inVolume, uint32_t inFade) override {
    SEConductor::SetVolume(inVolume, inFade);
    Record("volume " + std::to_string(inVolume) + " fade " + std::to_string(inFade));
  }
  void SetAction(uint32_t inLevel, bool inAtOnce, bool inForce) override {
    SEConductor::SetAction(inLevel, inAtOnce, inForce);
    Record("action " + std::to_string(inLevel));
  }
  void SetMood(uint32_t inMood, bool inAtOnce) override {
    SEConductor::SetMood(inMood, inAtOnce);
    Record("mood " + std::to_string(inMood));
  }
  // Logged before the base call, so the attempt shows in the list whatever result the base
  // returns. Play, Stop and CallScriptRoutine keep the same order.
  ESResult SetMusicFolder(const std::string& inFolder, bool inReverb) override {
    Record("folder " + inFolder);
    return SEConductor::SetMusicFolder(inFolder, inReverb);
  }
  ESResult Play() override {
    Record("play");
    return SEConductor::Play();
  }
  ESResult Stop() override {
    Record("stop");
    return SEConductor::Stop();
  }
  ESResult CallScriptRoutine(const std::string& inRoutine) override {
    Record("routine " + inRoutine);
    return SEConductor::CallScriptRoutine(inRoutine);
  }
  // Answers for "MusicOn" alone, and only once the conductor is ready; otherwise it returns
  // keseNotFound and leaves outValue untouched.
  ESResult GetScriptVariable(const std::string& inName, int32_t& outValue) override {
    if (inName != "MusicOn" || !GetReady()) return keseNotFound;
    outValue = mMusicOn;
    return keseOK;
  }
  // Swaps the list out under the lock, so each call returns only what was recorded since the one
  // before. Tests call it to drop set-up noise before the step they check.
  std::vector<std::string> Take() {
    const std::lock_guard theGuard(mCallsLock);
    std::vector<std::string> theCalls;
    theCalls.swap(mCalls);
    return theCalls;
  }
  // A test sets this to 0 to play a score whose ending has finished.
  int32_t mMusicOn = 1;

 private:
  // The lock is needed because a manager with its own thread calls the conductor from that thread,
  // while the list belongs to an object the test thread owns.
  void Record(const std::string& inCall) {
    const std::lock_guard theGuard(mCallsLock);
    mCalls.push_back(inCall);
  }
  std::mutex mCallsLock;
  std::vector<std::string> mCalls;
};

// Compares whole strings and ignores position, for tests where the order of calls doesn't matter.
bool Has(const std::vector<std::string>& inCalls, const std::string& inCall) {
  for (const std::string& theCall : inCalls) {
    if (theCall == inCall) return true;
  }
  return false;
}

class KDMusicManagerTest : public ::testing::Test {
 protected:
  // Loads a table of two scores, index 0 "dawn" and index 1 "storm", and replaces the clocks, the
  // chooser and the volume with ones the test controls. The last argument of Create keeps the
  // manager from starting a thread, so each test drives it by calling HandleWake itself. The final
  // Take drops whatever Create recorded.
  void SetUp() override {
    KDReleaseDatabaseTables();
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(
        "table = DBMusicObjects\n[record]\nID = 1\nScriptName = \"dawn\"\n[record]\nID = 2\nScriptName = \"storm\"\n"));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttMusicObjects, theFile), keseOK);
    mOldConductor = gConductor;
    gConductor = &mConductor;
    KDMusicManager::Services theServices = KDMusicManager::GetDefaultServices();
    theServices.mRealTime = [this] { return mRealTime; };
    theServices.mGameClock = [this] { return mGameClock; };
    theServices.mHasLocalPlayer = [this] { return mLocalPlayer; };
    // Walks the table in turn: dawn, storm, dawn again. With mHaveMusic false it returns null and
    // doesn't advance mNext.
    theServices.mChooseNext = [this](KDMusicObject*) -> KDMusicObject* {
      if (!mHaveMusic) return nullptr;
      return KDGetMusicObject(mNext++ % KDGetMusicObjectCount());
    };
    theServices.mFolderOf = [](const KDMusicObject& inObject) { return inObject.GetScriptName().ToUTF8() + "/"; };
    theServices.mMusicVolume = [] { return 0.5f; };
    mManager.SetServices(theServices);
    mManager.Create(&mConductor, 0, false);
    mConductor.Take();
  }
  // No thread exists to act on an exit wake, so it is handed over directly before Destroy. The
  // tables go last, since the chooser gave the manager pointers to their objects.
  void TearDown() override {
    mManager.HandleWake(KDMusicManager::kWakeExit, 0);
    mManager.Destroy();
    gConductor = mOldConductor;
    KDReleaseDatabaseTables();
  }
  // Uses up the chooser's first pick, so dawn is playing afterwards and the next pick is storm.
  // Many tests below look for "folder storm/" as the sign that the manager moved on.
  void StartPlaying() {
    mManager.HandleWake(KDMusicManager::kWakeStart, 0);
    ASSERT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
    mConductor.Take();
  }

  KDRecordingConductor mConductor;
  SEConductor* mOldConductor = nullptr;
  KDMusicManager mManager;
  uint32_t mRealTime = 1000;
  // In milliseconds. The wait for an ending is measured on this clock, while play time is passed
  // as the second argument of HandleWake.
  float mGameClock = 0.0f;
  bool mLocalPlayer = true;
  bool mHaveMusic = true;
  uint32_t mNext = 0;
};

TEST_F(KDMusicManagerTest, StartPlaysTheFirstScoreForFourToSixMinutes) {
  mManager.HandleWake(KDMusicManager::kWakeStart, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  const std::vector<std::string> theCalls = mConductor.Take();
  // The volume goes to 0 before play and rises to the service's 0.5 over 3000 ms afterwards, so a
  // score fades in. The order is part of the check.
  const std::vector<std::string> theExpected = {"folder dawn/", "volume 0.000000 fade 0", "action 0", "play",
                                                "volume 0.500000 fade 3000"};
  EXPECT_EQ(theCalls, theExpected);
  EXPECT_GE(mManager.GetPlayInterval(), 240000u);
  EXPECT_LE(mManager.GetPlayInterval(), 360000u);
  EXPECT_EQ(mManager.GetWaitTimeout(), mManager.GetPlayInterval());
}

TEST_F(KDMusicManagerTest, StartWhilePlayingOnlyShortensTheInterval) {
  StartPlaying();
  const uint32_t theInterval = mManager.GetPlayInterval();
  mManager.HandleWake(KDMusicManager::kWakeStart, 7000);
  // The second argument is the time spent since the last wake, and it is taken off what remains.
  EXPECT_EQ(mManager.GetPlayInterval(), theInterval - 7000);
  EXPECT_TRUE(mConductor.Take().empty());
  // Time past the interval moves on to the next score.
  mManager.HandleWake(KDMusicManager::kWakeStart, theInterval);
  EXPECT_TRUE(Has(mConductor.Take(), "folder storm/"));
}

// SetAction only stores the level; the wake passes it to the conductor, and does so only if it
// differs from the current one. Mood works alike, shown here by a second wake with no new value.
TEST_F(KDMusicManagerTest, TheSameActionLevelTwiceMakesOneConductorCall) {
  StartPlaying();
  mManager.SetAction(40);
  mManager.HandleWake(KDMusicManager::kWakeSetAction, 0);
  mManager.SetAction(40);
  mManager.HandleWake(KDMusicManager::kWakeSetAction, 0);
  EXPECT_EQ(mConductor.Take(), std::vector<std::string>{"action 40"});
  EXPECT_EQ(mManager.GetCurrentAction(), 40u);
  mManager.SetMood(2);
  mManager.HandleWake(KDMusicManager::kWakeSetMood, 0);
  mManager.HandleWake(KDMusicManager::kWakeSetMood, 0);
  EXPECT_EQ(mConductor.Take(), std::vector<std::string>{"mood 2"});
}

TEST_F(KDMusicManagerTest, WithoutMusicForTheEpochStartLeavesItStopped) {
  mHaveMusic = false;
  mManager.HandleWake(KDMusicManager::kWakeStart, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kStopped);
  EXPECT_TRUE(mConductor.Take().empty());
}

TEST_F(KDMusicManagerTest, AnEndingThatKeepsTheMusicOnIsReplacedAfterFifteenSeconds) {
  StartPlaying();
  mGameClock = 50000.0f;
  // The timeout wake itself ends the interval, even with 0 ms passed. The score isn't cut: its
  // PlayEnding routine is called and the manager then polls MusicOn.
  mManager.HandleWake(KDMusicManager::kWakeTimeout, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kEnding);
  EXPECT_TRUE(mManager.GetEnding());
  EXPECT_EQ(mConductor.Take(), std::vector<std::string>{"routine PlayEnding"});
  EXPECT_EQ(mManager.GetWaitTimeout(), KDMusicManager::kEndingPoll);
  mGameClock = 65000.0f;  // exactly 15000 ms on: still on
  mManager.HandleWake(KDMusicManager::kWakeTimeout, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kEnding);
  // The limit is strict: 65000 - 50000 = 15000 still waits, 15001 gives up and stops the score.
  mGameClock = 65001.0f;
  mManager.HandleWake(KDMusicManager::kWakeTimeout, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  const std::vector<std::string> theCalls = mConductor.Take();
  EXPECT_TRUE(Has(theCalls, "stop"));
  EXPECT_TRUE(Has(theCalls, "folder storm/"));
}

// The game clock stays at 0 throughout, so only MusicOn turning 0 can bring the next score.
TEST_F(KDMusicManagerTest, AnEndingThatTurnsTheMusicOffIsReplacedAtOnce) {
  StartPlaying();
  mManager.HandleWake(KDMusicManager::kWakeTimeout, 0);
  mConductor.mMusicOn = 0;
  mManager.HandleWake(KDMusicManager::kWakeTimeout, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  EXPECT_TRUE(Has(mConductor.Take(), "folder storm/"));
}

TEST_F(KDMusicManagerTest, SwitchingPastTheListStopsTheScoreAndKeepsTheState) {
  StartPlaying();
  // The argument is a table index, not an ID: two records give 0 and 1, so 2 is the first one past
  // the end.
  mManager.SwitchScore(2);
  mManager.HandleWake(KDMusicManager::kWakeSwitchScore, 0);
  EXPECT_EQ(mConductor.Take(), std::vector<std::string>{"stop"});
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  EXPECT_EQ(mManager.GetCurrentObject(), nullptr);
  // A valid index plays that score.
  mManager.SwitchScore(1);
  mManager.HandleWake(KDMusicManager::kWakeSwitchScore, 0);
  EXPECT_TRUE(Has(mConductor.Take(), "folder storm/"));
}

TEST_F(KDMusicManagerTest, WithoutALocalPlayerSwitchingOnlyStartsANewInterval) {
  mLocalPlayer = false;
  mManager.SwitchScore(0);
  mManager.HandleWake(KDMusicManager::kWakeSwitchScore, 0);
  EXPECT_TRUE(mConductor.Take().empty());
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  EXPECT_GE(mManager.GetPlayInterval(), 240000u);
}

TEST_F(KDMusicManagerTest, PauseStopsAndStartResumesTheSameScore) {
  StartPlaying();
  mManager.HandleWake(KDMusicManager::kWakePause, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPaused);
  EXPECT_EQ(mConductor.Take(), std::vector<std::string>{"stop"});
  mManager.HandleWake(KDMusicManager::kWakeStart, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kPlaying);
  const std::vector<std::string> theCalls = mConductor.Take();
  // A resume keeps the current object and doesn't ask the chooser, whose next pick would have been
  // storm. Stop, below, clears the object.
  EXPECT_FALSE(Has(theCalls, "folder storm/"));
  EXPECT_TRUE(Has(theCalls, "play"));
  mManager.HandleWake(KDMusicManager::kWakeStop, 0);
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kStopped);
  EXPECT_EQ(mManager.GetCurrentObject(), nullptr);
}

// Start and SetAction leave the work to a wake, and nothing here handles one: the state stays
// kStopped, though the requested level is stored. TearDown then calls HandleWake and Destroy
// again, so both must accept a manager already destroyed.
TEST_F(KDMusicManagerTest, WithoutAThreadNothingWaitsAndTheMusicStaysStopped) {
  EXPECT_FALSE(mManager.GetHasThread());
  mManager.Start();
  mManager.SetAction(70);
  mManager.Destroy();  // returns at once: there is no thread to wait for
  EXPECT_EQ(mManager.GetState(), KDMusicManager::kStopped);
  EXPECT_EQ(mManager.GetAction(), 70u);
}

TEST(KDMusicManagerThread, TheThreadPlaysOnAStartAndStopsAtItsEnd) {
  KDRecordingConductor theConductor;
  KDMusicManager theManager;
  KDReleaseDatabaseTables();
  FSMemoryFile theFile =
      KDTestMemoryFile(KDTestCompile("table = DBMusicObjects\n[record]\nID = 1\nScriptName = \"dawn\"\n"));
  ASSERT_EQ(KDLoadDatabaseTable(kkdttMusicObjects, theFile), keseOK);
  SEConductor* const theOld = gConductor;
  gConductor = &theConductor;
  KDMusicManager::Services theServices = KDMusicManager::GetDefaultServices();
  theServices.mChooseNext = [](KDMusicObject*) { return KDGetMusicObject(0); };
  theManager.SetServices(theServices);
  theManager.Create(&theConductor, 0);
  ASSERT_TRUE(theManager.GetHasThread());
  theManager.Start();
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The state changes on the other thread, so the test polls it every 5 ms. The deadline turns a
  // start that never happens into a failed check instead of a hang.
  while (theManager.GetState() != KDMusicManager::kPlaying && std::chrono::steady_clock::now() < theDeadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(theManager.GetState(), KDMusicManager::kPlaying);
  EXPECT_TRUE(theConductor.GetPlaying());
  // Must come before gConductor is restored and the tables are released, as the thread may use
  // both until it ends.
  theManager.Destroy();
  EXPECT_FALSE(theManager.GetHasThread());
  EXPECT_EQ(theManager.GetState(), KDMusicManager::kStopped);
  EXPECT_FALSE(theConductor.GetPlaying());
  gConductor = theOld;
  KDReleaseDatabaseTables();
}

}  // namespace
