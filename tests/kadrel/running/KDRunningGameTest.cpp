// End to end through the program's own paths: the entry starts the program
// on the sample data; inside the user-interface loop a new game of three
// players is opened through the game state, and the simulation thread runs
// the lock-step turns as the communications deliver them (units placed,
// player 1's ordered to a point they walk to by their behaviour scripts,
// one of player 2's removed, a checksum at every turn). The same game is played a second time
// and gives the same checksums. The program then shuts down with the world
// and the game state cleared and the clock stopped. A game saved by its
// player in play and loaded through the load service runs on to the same
// game state at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/core/KDStartupManager.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/physics/KDPhysicsWorldWalk.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/world/KDEnvironmentManager.h"
#include "kadrel/world/KDWorld.h"
#include "engine/ne/NEMessage.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kTurns = 300;
constexpr uint8_t kTickRate = 40;        ///< ticks per second
constexpr uint32_t kPlaceTurn = 2;
constexpr uint32_t kMoveTurn = 5;
constexpr uint32_t kRemoveTurn = 150;
constexpr uint32_t kSaveTurn = 100;  ///< while player 1's units walk; saved at the end of the turn before
constexpr float kMoveToY = 1.5f;  ///< player 1's units are sent along their columns to this row
constexpr int32_t kUnitClass = 1906;     ///< a sample walker that does not look for fights
constexpr int32_t kUnitsPerPlayer = 4;
/// A one-tile building of nature's (the sample woodland oak, a building
/// kind) on tile (8, 3), across the column of player 1's second walker,
/// which walks from tile row 4 to row 2 (tiles are centred on whole
/// coordinates).
constexpr int32_t kBlockingClass = 1121;
constexpr int32_t kBlockingTileX = 8;
constexpr int32_t kBlockingTileY = 3;

/// What one game showed.
struct KDGameRecord {
  bool mStarted = false;
  std::string mReport;
  bool mAnalysed = false;
  bool mWind = false;
  uint32_t mPlayers = 0;
  std::vector<uint32_t> mChecksums;
  /// The same without the two counts that start again at the simulation's
  /// reset (executed user-input messages and selection numbers).
  std::vector<uint32_t> mStateChecksums;
  uint32_t mTicks = 0;
  int32_t mUnitsOfPlayerTwo = -1;
  bool mRemovedUnitGone = false;
  bool mRemovedUnitFound = false;
  int32_t mUnitsOfPlayerOne = -1;
  int32_t mUnitsOffTheirTiles = -1;  ///< placed units their own tile does not list, just after a load
  int32_t mMovedUnitsArrivedIdle = 0;  ///< player 1's units idle at the end of their columns
  bool mBlockerStands = false;  ///< nature's building stands on its tile at the end
  int32_t mUnitsInsideBlocker = -1;  ///< player 1's units on its tile, most of any turn
  uint8_t mLocalSelectionNumber = 0;
  uint8_t mRecordedSelectionNumber = 0;  ///< of the host's own player
  // The weather state at the end.
  bool mWeatherOn = false;
  float mWeather = -1.0f;
  uint32_t mWeatherNextUpdate = 0;
};

/// The world's weather state into ioRecord (under the world lock).
void RecordWeather(KDGameRecord& ioRecord) {
  if (const KDEnvironmentManager* const theWeather = KDGetWeather(); theWeather != nullptr) {
    ioRecord.mWeatherOn = theWeather->GetWeatherEnabled();
    ioRecord.mWeather = theWeather->GetWeather();
    ioRecord.mWeatherNextUpdate = theWeather->GetNextUpdateTime();
  }
}

std::mutex sLock;
std::vector<uint32_t> sChecksums;  ///< guarded by sLock; filled on the simulation thread
std::vector<uint32_t> sStateChecksums;  ///< guarded by sLock
uint32_t sRemovedID = 0;           ///< simulation thread only while the clock runs
std::vector<KDGameRecord> sGames;
int32_t sMostUnitsInsideBlocker = 0;  ///< simulation thread only while the clock runs

/// Player 1's units standing on the building's tile now.
int32_t CountUnitsInsideBlocker() {
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  if (thePlayer == nullptr) return 0;
  int32_t theCount = 0;
  for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    if (theUnit->mTileX == kBlockingTileX && theUnit->mTileY == kBlockingTileY) {
      ++theCount;
    }
  }
  return theCount;
}

/// A game message that places every playing player's units, as a scenario
/// or a cheat would: each unit is made by its class, which queues it for the
/// world and its owner; the tick's settling links them in.
class KDPlaceUnitsMessage : public NEMessage {
 public:
  KDPlaceUnitsMessage() : NEMessage(201, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kUnitClass);
    if (theClass == nullptr) return;
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (int32_t i = 0; i < kUnitsPerPlayer; ++i) {
        const UMVector3 thePoint{static_cast<float>(6 + 2 * i), static_cast<float>(4 * p), 0.0f};
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, thePoint, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      }
    }
    // A building across a route: the map analysis is repaired for it and
    // the walkers' later paths go round it.
    KDUnitClass* const theBlocker = KDGetUnitClass(kBlockingClass);
    if (KDPlayer* theNature = gWorld.GetKDPlayer(0); theBlocker != nullptr && theNature != nullptr) {
      if (KDUnit* theUnit = theBlocker->CreateUnitAtTile(theNature, kBlockingTileX, kBlockingTileY, 0.0f)) {
        theUnit->Dereference();
      }
    }
  }
};

/// A game message that orders each of player 1's units up its column to the
/// row kMoveToY, as a move order does: a state change through the owner,
/// applied by the tick.
class KDMoveUnitsMessage : public NEMessage {
 public:
  KDMoveUnitsMessage() : NEMessage(203, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (thePlayer == nullptr) return;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const GE3DPoint theTarget{static_cast<KDUnit*>(theUnit)->GetPosition().x, kMoveToY, 0.0f};
      thePlayer->AddUnitStateChange(KDPUnitStateChange(1, static_cast<KDUnit*>(theUnit), kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(theTarget, 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
    }
  }
};

/// A game message that has player 2 drop its first unit, as a death does.
class KDRemoveUnitMessage : public NEMessage {
 public:
  KDRemoveUnitMessage() : NEMessage(202, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(2);
    RTSUnit* const theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr;
    if (theUnit == nullptr) return;
    sRemovedID = theUnit->mUnitID;
    thePlayer->ScheduleUnitRemoval(theUnit, false);
  }
};

/// The simulation's answer to each turn's checksum request (on its thread).
void RecordChecksum(uint32_t, uint32_t inSum) {
  std::lock_guard<std::mutex> theGuard(sLock);
  sChecksums.push_back(inSum);
  const uint32_t theSession = gUserInputMessageCount + gCommunications->mSelection.GetSyncChecksum();
  sStateChecksums.push_back(inSum - theSession);
  sMostUnitsInsideBlocker = std::max(sMostUnitsInsideBlocker, CountUnitsInsideBlocker());
}

/// Runs turns [inFirst, inLast) as the communications deliver them: one
/// tick each, every turn asking for the checksum, on the simulation thread
/// until the last turn's tick is done; then the clock stops. With inSave the
/// player saves the game as "midgame" in the turn before kSaveTurn.
void RunTurns(uint32_t inFirst, uint32_t inLast, bool inSave = false) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("midgame"), 0, false, true, 0, false)));
    }
    if (t == kPlaceTurn) theMessages.push_back(new KDPlaceUnitsMessage);
    if (t == kMoveTurn) theMessages.push_back(new KDMoveUnitsMessage);
    if (t == kPlaceTurn + 1) {
      theMessages.push_back(KDSendAsHost(new KDMUnselectAllUnits));
      theMessages.push_back(KDSendAsHost(new KDMHaltSelectedGroup));
    }
    if (t == kRemoveTurn) theMessages.push_back(new KDRemoveUnitMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  KDRunQueuedTurns([inLast] {
    std::lock_guard<std::mutex> theGuard(sLock);
    return sChecksums.size() >= inLast;
  });
}

/// Runs the turns with every checksum recorded into ioRecord.
void RunRecordedTurns(uint32_t inFirst, uint32_t inLast, bool inSave, KDGameRecord& ioRecord) {
  gCommunications->mChecksumWatch = &RecordChecksum;
  RunTurns(inFirst, inLast, inSave);
  std::lock_guard<std::mutex> theGuard(sLock);
  ioRecord.mChecksums = sChecksums;
  ioRecord.mStateChecksums = sStateChecksums;
}

/// One game of kTurns turns from a new game of inPersons on the sample data;
/// with inSave it is saved on the way.
KDGameRecord PlayGame(uint32_t inPersons = 3, bool inSave = false) {
  KDGameRecord theRecord;
  gGameState.mSessionSeed = 11;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(KDNewGameOptions(inPersons), theError);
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
    sStateChecksums.clear();
  }
  sRemovedID = 0;
  sMostUnitsInsideBlocker = 0;
  RunRecordedTurns(0, kTurns, inSave, theRecord);
  theLock->ReadLock();
  theRecord.mTicks = gPhysicsThread->mTicksExecuted;
  if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(2); thePlayer != nullptr) {
    theRecord.mUnitsOfPlayerTwo = thePlayer->GetUnitCount();
    theRecord.mRemovedUnitFound = sRemovedID != 0;
    theRecord.mRemovedUnitGone = sRemovedID != 0 && thePlayer->FindUnitByID(sRemovedID) == nullptr;
  }
  theRecord.mUnitsInsideBlocker = sMostUnitsInsideBlocker;
  RecordWeather(theRecord);
  if (KDPlayer* theNature = gWorld.GetKDPlayer(0); theNature != nullptr) {
    for (RTSUnit* theUnit = theNature->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDUnit* const theBuilding = static_cast<KDUnit*>(theUnit);
      if (theBuilding->mUnitClass != nullptr && theBuilding->mUnitClass->mClassID == kBlockingClass &&
          theUnit->mTileX == kBlockingTileX && theUnit->mTileY == kBlockingTileY) {
        theRecord.mBlockerStands = true;
      }
    }
  }
  if (KDPlayer* thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
    theRecord.mUnitsOfPlayerOne = thePlayer->GetUnitCount();
    theRecord.mMovedUnitsArrivedIdle = 0;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
      if (theComplex == nullptr) continue;
      const GE3DPoint thePosition = theComplex->GetPosition();
      float theNearest = 1.0e9f;
      for (int32_t i = 0; i < kUnitsPerPlayer; ++i) {
        theNearest = std::min(theNearest, std::hypot(thePosition.x - static_cast<float>(6 + 2 * i), thePosition.y - kMoveToY));
      }
      if (theNearest < 1.0f && theComplex->mActionID == kkdaidIdle) ++theRecord.mMovedUnitsArrivedIdle;
    }
  }
  if (gCommunications != nullptr) {
    theRecord.mLocalSelectionNumber = gCommunications->mSelection.mLocalSelectionNumber;
    theRecord.mRecordedSelectionNumber = gCommunications->mSelection.mRecordedSelectionNumbers[254];
  }
  theLock->ReadUnlock();
  gCommunications->mChecksumWatch = nullptr;
  return theRecord;
}

class KDRunningGameTest : public KDEntryGameTest {
 protected:
  KDRunningGameTest() : KDEntryGameTest("kdrunninggame") {}
};

TEST_F(KDRunningGameTest, ANewGameRunsTwiceAlikeAndShutsDownClean) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    sGames.push_back(PlayGame());
    sGames.push_back(PlayGame());
  }));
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
    // Player 1's units walked up their columns to the row and stopped there;
    // the one whose column the building crosses went round it.
    EXPECT_EQ(theGameRecord.mUnitsOfPlayerOne, kUnitsPerPlayer);
    EXPECT_EQ(theGameRecord.mMovedUnitsArrivedIdle, kUnitsPerPlayer);
    EXPECT_TRUE(theGameRecord.mBlockerStands);
    EXPECT_EQ(theGameRecord.mUnitsInsideBlocker, 0);
    // The host's selection change was numbered 1 in each game and recorded
    // when the simulation ran it.
    EXPECT_EQ(theGameRecord.mLocalSelectionNumber, 1);
    EXPECT_EQ(theGameRecord.mRecordedSelectionNumber, 1);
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
  EXPECT_EQ(KDGetShutdownCallbacksRun(), std::vector<char>({'P', 'H', 'G', 'F', 'D', 'B', 'C', 'E', 'A'}));
}

/// Loads "midgame" through the game's load service, as the load screen does
/// after resetting the simulation, and runs the turns from kSaveTurn on. The
/// record's checksums start with the saving game's up to kSaveTurn.
KDGameRecord LoadAndRunOn(const KDGameRecord& inSaving) {
  KDGameRecord theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  const ESResult theLoad = gKDGameServices.mLoadGame != nullptr ? gKDGameServices.mLoadGame(UWideString("midgame"))
                                                                : keseNotInitialized;
  theRecord.mStarted = theLoad == keseOK;
  EXPECT_EQ(theLoad, keseOK);
  if (!theRecord.mStarted) return theRecord;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  theRecord.mReport = gWorld.mChecksumReport;
  theRecord.mPlayers = gWorld.mNumberOfPlayers;
  theRecord.mUnitsOffTheirTiles = 0;
  for (RTSUnit* u = gWorld.GetFirstUnit(); u != nullptr; u = KDNextWorldUnit(u)) {
    if (u->mTileX != kRTSOffMap && (u->mTile == nullptr || !u->mTile->ContainsUnit(u))) ++theRecord.mUnitsOffTheirTiles;
  }
  theLock->ReadUnlock();
  {
    std::lock_guard<std::mutex> theGuard(sLock);
    sChecksums.assign(inSaving.mChecksums.begin(), inSaving.mChecksums.begin() + kSaveTurn);
    sStateChecksums.assign(inSaving.mStateChecksums.begin(), inSaving.mStateChecksums.begin() + kSaveTurn);
  }
  RunRecordedTurns(kSaveTurn, kTurns, false, theRecord);
  theLock->ReadLock();
  theRecord.mTicks = gPhysicsThread->mTicksExecuted;
  if (const KDPlayer* thePlayer = gWorld.GetKDPlayer(2); thePlayer != nullptr) {
    theRecord.mUnitsOfPlayerTwo = thePlayer->GetUnitCount();
  }
  RecordWeather(theRecord);
  theLock->ReadUnlock();
  gCommunications->mChecksumWatch = nullptr;
  return theRecord;
}

TEST_F(KDRunningGameTest, AGameSavedInPlayAndLoadedRunsOnToTheSameStates) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sGames.clear();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([] {
    // Two persons and nature fill the three slots that a new game of this
    // kind keeps in its saved games.
    sGames.push_back(PlayGame(2, true));
    if (sGames.back().mStarted) sGames.push_back(LoadAndRunOn(sGames.back()));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(sGames.size(), 2u);
  const KDGameRecord& theSaving = sGames[0];
  const KDGameRecord& theLoaded = sGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  // The load compared the file's checksum with the loaded world's.
  EXPECT_EQ(theLoaded.mReport.rfind("Game loaded. Game state checksum: ", 0), 0u) << theLoaded.mReport;
  EXPECT_NE(theLoaded.mReport.find("(checksum OK)"), std::string::npos) << theLoaded.mReport;
  EXPECT_EQ(theLoaded.mPlayers, 3u);
  // Every loaded unit stands on its tile again, in the tile's own list.
  EXPECT_EQ(theLoaded.mUnitsOffTheirTiles, 0);
  ASSERT_EQ(theSaving.mStateChecksums.size(), kTurns);
  ASSERT_EQ(theLoaded.mStateChecksums.size(), kTurns);
  for (uint32_t t = kSaveTurn; t < kTurns; ++t) {
    ASSERT_EQ(theLoaded.mStateChecksums[t], theSaving.mStateChecksums[t]) << "turn " << t;
  }
  // The unit removed after the load is gone as it was in the saving game.
  EXPECT_EQ(theLoaded.mUnitsOfPlayerTwo, kUnitsPerPlayer - 1);
  EXPECT_EQ(theLoaded.mUnitsOfPlayerTwo, theSaving.mUnitsOfPlayerTwo);
  EXPECT_EQ(theLoaded.mTicks, theSaving.mTicks);
  // The weather came back with the game and went on alike: switched on, it
  // drew from the synchronized generator at the same ticks.
  EXPECT_TRUE(theSaving.mWeatherOn);
  EXPECT_TRUE(theLoaded.mWeatherOn);
  EXPECT_GT(theSaving.mWeatherNextUpdate, 0u);
  EXPECT_EQ(theLoaded.mWeatherNextUpdate, theSaving.mWeatherNextUpdate);
  EXPECT_EQ(theLoaded.mWeather, theSaving.mWeather);
}

}  // namespace
