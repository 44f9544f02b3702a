// End to end: a new game on the sample data through the game state; a game
// message places a centre and three buildings of player 1 as a scenario
// would, and the simulation runs its turns. The buildings gather into one
// town whose later buildings asked for roads that the path manager answered;
// the world's influence table equals a recount from the units on the map
// at every check; two games give the same checksum at every turn. Saved
// halfway and loaded, the game makes its towns again as they were and plays
// on with the checksum of the game that was saved.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdtowngame {

// Plays seeded two-player games on the sample data and keeps what it sees in a record per game,
// which the tests then compare. A run sets the walkers' influence, starts or loads the game,
// listens for checksums, queues its turns and runs them. Messages change or look at the world from
// inside a turn; the play functions read it between turns under the world's read lock. One test
// plays the same game twice, the other sets a saved game against its loaded continuation.
constexpr uint32_t kTownTurns = 120;
// Ticks per second of game clock: at 40 a tick is 25 ms, so the 120 turns last three seconds.
constexpr uint8_t kTownTickRate = 40;
constexpr uint32_t kTownPlaceTurn = 2;
constexpr int32_t kBuildingClass = 10;  ///< a sample building
constexpr int32_t kWalkerClass = 1906;  ///< a sample walker
constexpr int32_t kInfluence = 7;

// What PlayGame found. Each default fails its check in the test, so a run that stops early or
// finds no town can't pass; that is why the roads start at 99 where 0 is expected.
struct KDTownGameRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mTowns = 0;
  uint32_t mBuildingsInTown = 0;
  size_t mRoadsWaiting = 99;
  bool mCentreSet = false;
  bool mInfluenceMatchesRecount = false;
  int32_t mInfluenceOfPlayerOne = 0;
};

// Used by PlayGame only; the saving and loading runs each make their own.
KDTurnChecksums sChecksums;

/// Places player 1's centre and three buildings around it, and two walkers
/// of each person that count in the influence table.
class KDPlaceTownMessage : public NEMessage {
 public:
  KDPlaceTownMessage() : NEMessage(201, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theBuilding = KDGetUnitClass(kBuildingClass);
    KDUnitClass* const theWalker = KDGetUnitClass(kWalkerClass);
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    // With a class or the player absent nothing is placed, and the test sees it as a missing town.
    if (theBuilding == nullptr || theWalker == nullptr || theOwner == nullptr) return;
    // The order matters: the test expects the road centre at the first point, 20.5, 20.5.
    for (const UMVector3& thePoint : {UMVector3{20.5f, 20.5f, 0.0f}, UMVector3{26.5f, 20.5f, 0.0f},
                                      UMVector3{20.5f, 27.5f, 0.0f}, UMVector3{14.5f, 16.5f, 0.0f}}) {
      // Gives back the reference that creation handed over; the unit stays in its player's list,
      // where the checks find it.
      if (KDUnit* theUnit = theBuilding->CreateUnitAt(theOwner, thePoint, 0.0f); theUnit != nullptr) theUnit->Dereference();
    }
    // Starts at 1, so player 0 gets no walkers. Player 1's stand at (6, 4) and (15, 4), player 2's
    // at (6, 8) and (15, 8).
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      for (int32_t i = 0; i < 2; ++i) {
        const UMVector3 thePoint{static_cast<float>(6 + 9 * i), static_cast<float>(4 * p), 0.0f};
        if (KDUnit* theUnit = theWalker->CreateUnitAt(gWorld.GetKDPlayer(p), thePoint, 0.0f)) theUnit->Dereference();
      }
    }
  }
};

/// The table made from nothing by the units standing on the map.
bool InfluenceMatchesRecount() {
  // Takes no lock itself: the caller holds the world's read lock or runs inside a turn.
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || gWorld.mMap == nullptr) return false;
  // Made for the same map and player count as the world's table, so that the comparison covers
  // tables of the same shape.
  KDInfluenceTable theRecount(*gWorld.mMap, theTable->GetPlayerCount());
  for (uint32_t p = 0; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<KDUnit*>(u);
      // A unit without a tile isn't on the map and adds nothing. The world's table has to leave it
      // out too, or the two differ.
      if (theUnit->mTile != nullptr) theRecount.AddUnitInfluence(*theUnit, theUnit->mTileX, theUnit->mTileY);
    }
  }
  return theRecount == *theTable;
}

KDTownGameRecord PlayGame() {
  KDTownGameRecord theRecord;
  // The sample classes weigh nothing in the table; the walkers do here.
  if (KDUnitClass* const theWalker = KDGetUnitClass(kWalkerClass)) theWalker->mPlayerValues.mInfluence = kInfluence;
  // Set before the start, which makes the game from it; both games need the same seed to give the
  // same checksums.
  gGameState.mSessionSeed = 11;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(KDNewGameOptions(2), theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  // The reset is waited for before the seed goes in, so it can't undo the seeding. Both come
  // before the first turn is queued.
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  // Listening begins before any turn is queued, so the first turn's checksum is counted and the
  // total comes to 120.
  sChecksums.Listen();
  KDQueueTurns(kTownTurns, kTownTickRate, [](uint32_t inTurn) {
    return inTurn == kTownPlaceTurn ? std::vector<NEMessage*>{new KDPlaceTownMessage} : std::vector<NEMessage*>{};
  });
  sChecksums.RunUntil(kTownTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  // Held over the town, the recount and the region sum, so all three describe the same moment.
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
    theRecord.mTowns = thePlayer->GetTownCount();
    if (const KDTown* const theTown = thePlayer->GetTown(0)) {
      theRecord.mBuildingsInTown = static_cast<uint32_t>(theTown->mBuildingIDs.size());
      // Adds both lists of unfinished roads, so it is zero only when each is empty.
      theRecord.mRoadsWaiting = theTown->mRoadRequests.size() + theTown->mPendingRoads.size();
      // Exact comparison works because 20.5 has an exact binary form.
      theRecord.mCentreSet = theTown->mRoadCentre.x == 20.5f && theTown->mRoadCentre.y == 20.5f;
    }
  }
  theRecord.mInfluenceMatchesRecount = InfluenceMatchesRecount();
  if (const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable()) {
    for (int32_t x = 0; x < theTable->GetRegionsX(); ++x) {
      // Sums player 1's value over every region, so it doesn't matter which regions the walkers
      // stand in.
      for (int32_t y = 0; y < theTable->GetRegionsY(); ++y) theRecord.mInfluenceOfPlayerOne += theTable->GetRegionValue(1, x, y);
    }
  }
  theLock->ReadUnlock();
  sChecksums.Stop();
  theRecord.mChecksums = sChecksums.Sums();
  return theRecord;
}

class KDTownGameTest : public KDEntryGameTest {
 protected:
  KDTownGameTest() : KDEntryGameTest("kdtowngame") {}
};

TEST_F(KDTownGameTest, BuildingsFormATownWithRoadsAndTheInfluenceFollowsTheUnits) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDTownGameRecord> theGames = PlayTwiceInProgram<KDTownGameRecord>(&PlayGame);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDTownGameRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    EXPECT_EQ(theGame.mTowns, 1u);
    EXPECT_EQ(theGame.mBuildingsInTown, 4u);
    EXPECT_TRUE(theGame.mCentreSet) << "the first building is the road centre";
    EXPECT_EQ(theGame.mRoadsWaiting, 0u) << "every road asked for was answered";
    EXPECT_TRUE(theGame.mInfluenceMatchesRecount);
    // A lower bound: two walkers at 7 each make 14, and other units of the player may add to it.
    EXPECT_GE(theGame.mInfluenceOfPlayerOne, 2 * kInfluence) << "the placed walkers count";
    ASSERT_EQ(theGame.mChecksums.size(), kTownTurns);
  }
  EXPECT_EQ(theGames[0].mChecksums, theGames[1].mChecksums);
  EXPECT_EQ(gWorld.GetInfluenceTable(), nullptr) << "shutdown cleared the world";
}

/// Player 1's towns as text: id, centre, counters and buildings of each.
std::string DescribeTowns() {
  // Two games' towns are compared as one string, so a different order of towns or buildings counts
  // as a difference too. Centres print with six decimals, as in 20.500000. No player or no towns
  // gives an empty text. Like the recount, it relies on the caller for the lock.
  std::string theText;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  if (thePlayer == nullptr) return theText;
  for (uint32_t i = 0; i < thePlayer->GetTownCount(); ++i) {
    const KDTown* const theTown = thePlayer->GetTown(i);
    if (theTown == nullptr) continue;
    theText += "town " + std::to_string(theTown->GetTownID()) + " centre " + std::to_string(theTown->mRoadCentre.x) + "," +
               std::to_string(theTown->mRoadCentre.y) + " cost " + std::to_string(theTown->mTownCost) + " count " +
               std::to_string(theTown->mBuildingCount) + ":";
    for (const uint32_t theID : theTown->mBuildingIDs) theText += " " + std::to_string(theID);
    theText += "\n";
  }
  return theText;
}

constexpr uint32_t kTownSaveTurn = 60;  ///< saved at the end of the turn before

// Both halves of the save test fill one. The saving run leaves the last two fields empty; in the
// loading run the "at save" fields hold what stood right after the load.
struct KDTownSaveRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::string mTownsAtSave;
  bool mInfluenceAtSave = false;  ///< the table equals a recount
  std::string mTownsAtEnd;
  bool mInfluenceAtEnd = false;
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

// The saving run's record, reached from inside a turn. KDLookAtTownsMessage writes through it
// unchecked, so it must be set before the turns run.
KDTownSaveRecord* sSaveRecord = nullptr;

/// Looks at the towns and the table from inside the tick before the save;
/// changes nothing.
class KDLookAtTownsMessage : public NEMessage {
 public:
  KDLookAtTownsMessage() : NEMessage(202, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sSaveRecord->mTownsAtSave = DescribeTowns();
    sSaveRecord->mInfluenceAtSave = InfluenceMatchesRecount();
  }
};

void LookAtTheEnd(KDTownSaveRecord& ioRecord) {
  // The turns are over, but the world is still read under its lock, for both values at once.
  TSReadLockGuard theGuard(*gWorld.GetLock());
  ioRecord.mTownsAtEnd = DescribeTowns();
  ioRecord.mInfluenceAtEnd = InfluenceMatchesRecount();
}

KDTownSaveRecord PlayAndSave() {
  KDTownSaveRecord theRecord;
  sSaveRecord = &theRecord;
  if (KDUnitClass* const theWalker = KDGetUnitClass(kWalkerClass)) theWalker->mPlayerValues.mInfluence = kInfluence;
  theRecord.mStarted = KDStartSeededGame(11, KDNewGameOptions(2));
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  // Turn 59 carries both the look and the save, with the look listed first, so the noted towns are
  // the ones the save should hold. The game then plays on to turn 120, which gives the checksums
  // the loaded game is measured against.
  KDQueueTurns(kTownTurns, kTownTickRate,
               {{kTownPlaceTurn, new KDPlaceTownMessage},
                {kTownSaveTurn - 1, new KDLookAtTownsMessage},
                {kTownSaveTurn - 1, KDSendAsHost(new KDMLoadOrSaveGame(UWideString("towns"), 0, false, true, 0, false))}});
  theSums.RunUntil(kTownTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  LookAtTheEnd(theRecord);
  sSaveRecord = nullptr;
  return theRecord;
}

KDTownSaveRecord LoadAndPlayOn() {
  KDTownSaveRecord theRecord;
  // The recount reads the influence from the class, so it needs the same 7 here as in the saving
  // run, and before the load.
  if (KDUnitClass* const theWalker = KDGetUnitClass(kWalkerClass)) theWalker->mPlayerValues.mInfluence = kInfluence;
  theRecord.mStarted = KDLoadSavedGame("towns", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  {
    // The block releases the lock before the game is saved again and its turns run.
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRecord.mTownsAtSave = DescribeTowns();
    theRecord.mInfluenceAtSave = InfluenceMatchesRecount();
  }
  // Done before any turn is played, while the world is still as loaded; an empty result means no
  // difference.
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("towns");
  KDTurnChecksums theSums;
  theSums.Listen(true);
  // The remaining 60 turns, with no messages: the buildings and walkers have to come from the save
  // alone.
  KDQueueTurns(kTownTurns - kTownSaveTurn, kTownTickRate, std::vector<std::pair<uint32_t, NEMessage*>>{});
  theSums.RunUntil(kTownTurns - kTownSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  LookAtTheEnd(theRecord);
  return theRecord;
}

TEST_F(KDTownGameTest, ATownSavedHalfwayIsMadeAgainOnLoadAndPlaysOnTickForTick) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  // The saving game comes first and the loading one second, since the second reads the file the
  // first writes.
  const std::vector<KDTownSaveRecord> theGames = PlaySavedAndLoadedInProgram<KDTownSaveRecord>(&PlayAndSave, &LoadAndPlayOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDTownSaveRecord& theSaving = theGames[0];
  const KDTownSaveRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  // Guards the later comparison, which two empty texts would pass.
  ASSERT_NE(theSaving.mTownsAtSave, "") << "the buildings formed a town before the save";
  EXPECT_TRUE(theSaving.mInfluenceAtSave);
  EXPECT_TRUE(theSaving.mInfluenceAtEnd);
  ASSERT_EQ(theSaving.mChecksums.size(), kTownTurns);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  EXPECT_EQ(theLoaded.mTownsAtSave, theSaving.mTownsAtSave) << "the loaded towns are the saved ones";
  EXPECT_TRUE(theLoaded.mInfluenceAtSave) << "the loaded table equals a recount";
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // The sizes are asserted before the loop, which indexes both lists.
  ASSERT_EQ(theLoaded.mChecksums.size(), kTownTurns - kTownSaveTurn);
  // The loaded game counts its turns from its own start: its checksum 0 is set against the saving
  // game's 60, and its 59 against 119. Stopping at the first mismatch names the turn where the
  // games part.
  for (uint32_t t = kTownSaveTurn; t < kTownTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kTownSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
  EXPECT_EQ(theLoaded.mTownsAtEnd, theSaving.mTownsAtEnd);
  EXPECT_TRUE(theLoaded.mInfluenceAtEnd);
}

}  // namespace kdtowngame
