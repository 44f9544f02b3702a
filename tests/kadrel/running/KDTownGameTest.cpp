// End to end: a new game on the sample data through the game state; a game
// message places a centre and three buildings of player 1 as a scenario
// would, and the simulation runs its turns. The buildings gather into one
// town whose later buildings asked for roads that the path manager answered;
// the world's influence table equals a recount from the units on the map
// at every check; two games give the same checksum at every turn.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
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

constexpr uint32_t kTownTurns = 120;
constexpr uint8_t kTownTickRate = 40;
constexpr uint32_t kTownPlaceTurn = 2;
constexpr int32_t kBuildingClass = 10;  ///< a sample building
constexpr int32_t kWalkerClass = 1906;  ///< a sample walker
constexpr int32_t kInfluence = 7;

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
    if (theBuilding == nullptr || theWalker == nullptr || theOwner == nullptr) return;
    for (const UMVector3& thePoint : {UMVector3{20.5f, 20.5f, 0.0f}, UMVector3{26.5f, 20.5f, 0.0f},
                                      UMVector3{20.5f, 27.5f, 0.0f}, UMVector3{14.5f, 16.5f, 0.0f}}) {
      if (KDUnit* theUnit = theBuilding->CreateUnitAt(theOwner, thePoint, 0.0f); theUnit != nullptr) theUnit->Dereference();
    }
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
  const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable();
  if (theTable == nullptr || gWorld.mMap == nullptr) return false;
  KDInfluenceTable theRecount(*gWorld.mMap, theTable->GetPlayerCount());
  for (uint32_t p = 0; p < gWorld.mNumberOfPlayers; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mTile != nullptr) theRecount.AddUnitInfluence(*theUnit, theUnit->mTileX, theUnit->mTileY);
    }
  }
  return theRecount == *theTable;
}

KDTownGameRecord PlayGame() {
  KDTownGameRecord theRecord;
  // The sample classes weigh nothing in the table; the walkers do here.
  if (KDUnitClass* const theWalker = KDGetUnitClass(kWalkerClass)) theWalker->mPlayerValues.mInfluence = kInfluence;
  gGameState.mSessionSeed = 11;
  UWideString theError;
  theRecord.mStarted = gGameState.StartGame(KDNewGameOptions(2), theError);
  if (!theRecord.mStarted || gPhysicsThread == nullptr) return theRecord;
  gPhysicsThread->PostAndWait(kKDPhysicsReset);
  gPhysicsThread->SeedRandom(gWorld.mGameSeed);
  sChecksums.Listen();
  KDQueueTurns(kTownTurns, kTownTickRate, [](uint32_t inTurn) {
    return inTurn == kTownPlaceTurn ? std::vector<NEMessage*>{new KDPlaceTownMessage} : std::vector<NEMessage*>{};
  });
  sChecksums.RunUntil(kTownTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1); thePlayer != nullptr) {
    theRecord.mTowns = thePlayer->GetTownCount();
    if (const KDTown* const theTown = thePlayer->GetTown(0)) {
      theRecord.mBuildingsInTown = static_cast<uint32_t>(theTown->mBuildingIDs.size());
      theRecord.mRoadsWaiting = theTown->mRoadRequests.size() + theTown->mPendingRoads.size();
      theRecord.mCentreSet = theTown->mRoadCentre.x == 20.5f && theTown->mRoadCentre.y == 20.5f;
    }
  }
  theRecord.mInfluenceMatchesRecount = InfluenceMatchesRecount();
  if (const KDInfluenceTable* const theTable = gWorld.GetInfluenceTable()) {
    for (int32_t x = 0; x < theTable->GetRegionsX(); ++x) {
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
    EXPECT_GE(theGame.mInfluenceOfPlayerOne, 2 * kInfluence) << "the placed walkers count";
    ASSERT_EQ(theGame.mChecksums.size(), kTownTurns);
  }
  EXPECT_EQ(theGames[0].mChecksums, theGames[1].mChecksums);
  EXPECT_EQ(gWorld.GetInfluenceTable(), nullptr) << "shutdown cleared the world";
}

}  // namespace kdtowngame
