// End to end through the program's own paths: the entry starts the program
// on the sample data; inside the user-interface loop a new game of three
// players is opened through the game state, and the simulation thread runs
// the lock-step turns as the communications deliver them (units placed, one
// removed, a checksum at every turn). The same game is played a second time
// and gives the same checksums. The program then shuts down with the world
// and the game state cleared and the clock stopped.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/es/ESRecording.h"
#include "engine/ts/TSReadWriteLock.h"
#include "engine/u/URegistry.h"
#include "engine/u/UShutdown.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDWorld.h"
#include "rts/physics/RTSServerMessage.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTurns = 300;
constexpr uint8_t kTickRate = 200;       ///< ticks per real second
constexpr uint32_t kPlaceTurn = 2;
constexpr uint32_t kRemoveTurn = 150;
constexpr int32_t kUnitClass = 1905;     ///< a sample walker
constexpr int32_t kUnitsPerPlayer = 4;

/// What one game showed.
struct KDGameRecord {
  bool mStarted = false;
  std::string mReport;
  bool mAnalysed = false;
  bool mWind = false;
  uint32_t mPlayers = 0;
  std::vector<uint32_t> mChecksums;
  uint32_t mTicks = 0;
  int32_t mUnitsOfPlayerTwo = -1;
  bool mRemovedUnitGone = false;
  bool mRemovedUnitFound = false;
};

std::mutex sLock;
std::vector<uint32_t> sChecksums;  ///< guarded by sLock; filled on the simulation thread
uint32_t sRemovedID = 0;           ///< simulation thread only while the clock runs
std::vector<KDGameRecord> sGames;

/// A game message that places every playing player's units, as a scenario
/// or a cheat would: each unit is made, handed to its owner and queued for
/// the world; the tick's settling links them in.
class KDPlaceUnitsMessage : public RTSServerMessage {
 public:
  KDPlaceUnitsMessage() : RTSServerMessage(201, kRTSAddressAll, 1) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kUnitClass);
    if (theClass == nullptr) return;
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (int32_t i = 0; i < kUnitsPerPlayer; ++i) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(6 + 2 * i);
        theTransformation(3, 1) = static_cast<float>(4 * p);
        KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(theClass, theTransformation, thePlayer, false);
        theUnit->mHitPoints = theUnit->GetMaxHitPoints();
        thePlayer->QueuePendingUnit(theUnit);
        gWorld.QueueUnit(theUnit, nullptr);
        theUnit->Dereference();  // the owner and the world hold it now
      }
    }
  }
};

/// A game message that has player 2 drop its first unit, as a death does.
class KDRemoveUnitMessage : public RTSServerMessage {
 public:
  KDRemoveUnitMessage() : RTSServerMessage(202, kRTSAddressAll, 1) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(2);
    RTSUnit* const theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr;
    if (theUnit == nullptr) return;
    sRemovedID = theUnit->mUnitID;
    thePlayer->ScheduleUnitRemoval(theUnit, false);
  }
};

KDGameOptions ThreePersons() { return KDNewGameOptions(3); }

/// Runs turns [inFirst, inLast) as the communications deliver them: one
/// tick each, every turn asking for the checksum, on the simulation thread
/// until the last turn's tick is done; then the clock stops.
void RunTurns(uint32_t inFirst, uint32_t inLast) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<RTSServerMessage*> theMessages;
    if (t == kPlaceTurn) theMessages.push_back(new KDPlaceUnitsMessage);
    if (t == kRemoveTurn) theMessages.push_back(new KDRemoveUnitMessage);
    gPhysicsThread->QueueServerMessage(
        new RTSTurnMarker(static_cast<uint32_t>(theMessages.size()), 1, kTickRate, 1, 0));
    for (RTSServerMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  gPhysicsThread->Post(kRTSPhysicsStart);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    {
      std::lock_guard<std::mutex> theGuard(sLock);
      if (sChecksums.size() >= inLast) break;
    }
    if (std::chrono::steady_clock::now() > theDeadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last turn's tick runs after its checksum: wait for the turn to end.
  while (std::chrono::steady_clock::now() < theDeadline) {
    theLock->ReadLock();
    const bool theDone = gPhysicsThread->GetTicksLeftInTurn() == 0;
    theLock->ReadUnlock();
    if (theDone) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  gPhysicsThread->PostAndWait(kRTSPhysicsStop);
}

/// One game of kTurns turns from a new game on the sample data.
KDGameRecord PlayGame() {
  KDGameRecord theRecord;
  gGameState.mSessionSeed = 11;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(ThreePersons(), theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  theRecord.mReport = gWorld.mChecksumReport;
  theRecord.mAnalysed = gWorld.mMap != nullptr && gContinentManager.GetMap() == gWorld.mMap &&
                        !gContinentManager.GetPathSectors().empty();
  theRecord.mWind = gWorld.GetWindSystem() != nullptr;
  theRecord.mPlayers = gWorld.mNumberOfPlayers;
  theLock->ReadUnlock();

  // The user interface resets the simulation for a new game; the game-start
  // message seeds the synchronized generator with the game's seed.
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums.clear();
  }
  sRemovedID = 0;
  gPhysicsThread->mNetwork.mChecksumResponse = [](uint8_t, uint32_t, uint32_t inSum) {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums.push_back(inSum);
  };
  RunTurns(0, kTurns);
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    theRecord.mChecksums = sChecksums;
  }
  theLock->ReadLock();
  theRecord.mTicks = gPhysicsThread->mTicksExecuted;
  if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(2); thePlayer != nullptr) {
    theRecord.mUnitsOfPlayerTwo = thePlayer->GetUnitCount();
    theRecord.mRemovedUnitFound = sRemovedID != 0;
    theRecord.mRemovedUnitGone = sRemovedID != 0 && thePlayer->FindUnitByID(sRemovedID) == nullptr;
  }
  theLock->ReadUnlock();
  gPhysicsThread->mNetwork.mChecksumResponse = nullptr;
  return theRecord;
}

KDUserInterfaceHooks PlayingInterface() {
  KDUserInterfaceHooks theHooks;
  theHooks.mCreate = [] { return true; };
  theHooks.mRun = [](const UWideString&) -> int32_t {
    // The start-up manager finishes its queue before the first game.
    gStartupManager.ExecuteQueuedNodes();
    gStartupManager.StopThread();
    sGames.push_back(PlayGame());
    sGames.push_back(PlayGame());
    return 0;
  };
  theHooks.mDelete = [] {};
  return theHooks;
}

class KDRunningGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRoot = fs::temp_directory_path() / ("kdrunninggame-" + std::to_string(::getpid()));
    fs::remove_all(mRoot);
    KDUseTestRegistry(mRoot);
    UResetShutdown();
    sGames.clear();
  }
  void TearDown() override {
    UResetShutdown();
    URegistry::DiscardPendingChanges();
    URegistry::SetFolders("", "");
    ESEndRecording();
    fs::remove_all(mRoot);
  }
  fs::path mRoot;
};

TEST_F(KDRunningGameTest, ANewGameRunsTwiceAlikeAndShutsDownClean) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  KDEntryOptions theOptions;
  theOptions.mStartupDirectory = (mRoot / "run").string();
  theOptions.mInstanceLockFolder = mRoot.string();
  theOptions.mUserInterface = PlayingInterface();
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sGames.size(), 2u);
  for (const KDGameRecord& theGameRecord : sGames) {
    ASSERT_TRUE(theGameRecord.mStarted);
    EXPECT_EQ(theGameRecord.mReport, "Game initialized.");
    EXPECT_TRUE(theGameRecord.mAnalysed) << "game start analysed the game's map";
    EXPECT_TRUE(theGameRecord.mWind);
    EXPECT_EQ(theGameRecord.mPlayers, 4u);  // nature and three persons
    ASSERT_EQ(theGameRecord.mChecksums.size(), kTurns);
    EXPECT_EQ(theGameRecord.mTicks, kTurns);
    EXPECT_TRUE(theGameRecord.mRemovedUnitFound);
    EXPECT_TRUE(theGameRecord.mRemovedUnitGone);
    EXPECT_EQ(theGameRecord.mUnitsOfPlayerTwo, kUnitsPerPlayer - 1);
    // Units arriving and leaving, and the map's rolling window, move the sum.
    EXPECT_NE(theGameRecord.mChecksums[kPlaceTurn], theGameRecord.mChecksums[kPlaceTurn + 2]);
    EXPECT_NE(theGameRecord.mChecksums[kRemoveTurn], theGameRecord.mChecksums[kRemoveTurn + 2]);
  }
  for (uint32_t t = 0; t < kTurns; ++t) {
    ASSERT_EQ(sGames[0].mChecksums[t], sGames[1].mChecksums[t]) << "turn " << t;
  }
  // Shutdown cleared the world and the game state and stopped the clock.
  EXPECT_EQ(gWorld.mMap, nullptr);
  EXPECT_EQ(gWorld.mNumberOfPlayers, 0u);
  EXPECT_EQ(gWorld.GetFirstUnit(), nullptr);
  EXPECT_EQ(gWorld.GetWindSystem(), nullptr);
  EXPECT_EQ(gGameState.mMap, nullptr);
  EXPECT_TRUE(gGameState.mPlayers.empty());
  EXPECT_EQ(gContinentManager.GetMap(), nullptr);
  EXPECT_EQ(gPhysicsThread, nullptr);
  EXPECT_EQ(KDGetShutdownCallbacksRun(), std::vector<char>({'P', 'H', 'G', 'F', 'D', 'C', 'E', 'A'}));
}

}  // namespace
