// End to end: two computer players on a random map of small islands. Early
// on the first gets a transport ship of the sample data on the water nearest
// its town with soldiers aboard, as a scenario would place a loaded ship.
// Nobody orders the ship: it waits in its player's personnel pool, and the
// pool's periodic update sends a carrier that comes back loaded to set its
// passengers down on land. The ship sails to a shore and the soldiers step
// off onto land. The game plays the same twice; saved while the ship is on
// its way, it loads, lands them at the same turn and keeps the same
// checksum at every turn until they are ashore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/running/KDIslandGameSupport.h"

namespace {

constexpr uint8_t kPGRate = 20;           ///< ticks per second: 50 ms of game clock each
constexpr uint32_t kPGTurns = 1800;       ///< 90 s of game clock
constexpr uint32_t kPGPlaceTurn = 2;
constexpr uint32_t kPGProbeEvery = 10;
constexpr uint32_t kPGSaveTurn = 1500;    ///< saved at the end of the turn before
constexpr int32_t kPGSoldierClass = 1963;  ///< a sample soldier with a passenger size
constexpr int32_t kPGShipClass = 874;      ///< the sample transport ship
constexpr int32_t kPGSoldiers = 4;

std::mutex sPGLock;
std::vector<uint32_t> sPGSoldiers;  ///< the placed soldiers' ids; guarded by sPGLock
/// The placed soldiers until the world gives them their ids; simulation
/// thread only.
std::vector<const KDUnit*> sPGPlaced;

/// The first computer player's loaded ship, placed as a scenario would.
class KDPGPlaceLoadedShipMessage : public NEMessage {
 public:
  KDPGPlaceLoadedShipMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theSoldier = KDGetUnitClass(kPGSoldierClass);
    KDUnitClass* const theShipClass = KDGetUnitClass(kPGShipClass);
    if (theSoldier == nullptr || theShipClass == nullptr || gArtificialIntelligence == nullptr ||
        gArtificialIntelligence->GetComputerPlayers().empty())
      return;
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(gArtificialIntelligence->GetComputerPlayers().front()->GetNumber());
    const KDUnit* const theHome = thePlayer != nullptr ? KDFirstPlacedUnit(*thePlayer) : nullptr;
    int32_t theX = 0, theY = 0;
    if (theHome == nullptr || !KDFindTileForClass(*theShipClass, theHome->mTileX, theHome->mTileY, 40, theX, theY))
      return;
    const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
    KDUnit* const theShip = theShipClass->CreateUnitAt(thePlayer, thePoint, 0.0f);
    if (theShip == nullptr) return;
    for (int32_t i = 0; i < kPGSoldiers && theShip->mComplexUnit != nullptr; ++i) {
      KDUnit* const theUnit = theSoldier->CreateUnitAt(
          thePlayer, UMVector3{static_cast<float>(theHome->mTileX + 3), static_cast<float>(theHome->mTileY + 3), 0.0f},
          0.0f);
      if (theUnit == nullptr) continue;
      if (theUnit->mComplexUnit != nullptr &&
          theShip->mComplexUnit->LoadPassenger(theUnit->mComplexUnit, false, true) == 0) {
        sPGPlaced.push_back(theUnit);
      }
      theUnit->Dereference();
    }
    theShip->Dereference();
  }
};

/// What the ship and its soldiers have reached, sampled in the simulation.
struct KDPGProgress {
  int32_t mMostAboard = 0;     ///< the most soldiers one probe saw aboard
  uint32_t mPooledTurn = 0;    ///< first turn the loaded ship waited in the pool
  uint32_t mSailingTurn = 0;   ///< first turn the ship held an unload order
  uint32_t mAshoreTurn = 0;    ///< first turn a soldier stood on land off the ship
  uint32_t mAllAshoreTurn = 0; ///< first turn every placed soldier had left the ship for land
  bool operator==(const KDPGProgress&) const = default;
};

KDPGProgress sPGProgress;  ///< guarded by sPGLock

class KDPGProbeMessage : public NEMessage {
 public:
  explicit KDPGProbeMessage(uint32_t inTurn) : NEMessage(232, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr || gArtificialIntelligence->GetComputerPlayers().empty()) return;
    KDComputerPlayer* const p = gArtificialIntelligence->GetComputerPlayers().front();
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
    if (thePlayer == nullptr) return;
    bool thePooled = false;
    const auto [theFirst, theEnd] = p->mCombatManager->mPersonnel->GetAvailableUnits().equal_range(kPGShipClass);
    for (auto i = theFirst; i != theEnd; ++i) thePooled = thePooled || i->second->GetCargoCount() > 0;
    bool theSailing = false;
    int32_t theAboard = 0;
    int32_t theAshore = 0;
    std::vector<uint32_t> thePlaced;
    {
      std::lock_guard<std::mutex> theGuard(sPGLock);
      // The soldiers placed in an earlier turn hold their ids by now.
      for (const KDUnit* theUnit : sPGPlaced) sPGSoldiers.push_back(theUnit->mUnitID);
      sPGPlaced.clear();
      thePlaced = sPGSoldiers;
    }
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
      if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
      const KDUnitGoal* const theGoal = theUnit->mComplexUnit->mPrimaryGoal;
      if (theUnit->mUnitClass->mClassID == kPGShipClass) {
        theSailing = theSailing || (theGoal != nullptr && theGoal->mGoalType == kkdugtUnloadTransport);
        continue;
      }
      // Only the placed soldiers: the town centre trains the same class.
      if (theUnit->mHitPoints <= 0 ||
          std::find(thePlaced.begin(), thePlaced.end(), theUnit->mUnitID) == thePlaced.end()) {
        continue;
      }
      if (theUnit->mComplexUnit->mContainer != nullptr) {
        ++theAboard;
        continue;
      }
      const KDAIContinent* const theHere = gContinentManager.GetContinentOfUnit(theUnit);
      if (theUnit->mTileX >= 0 && theHere != nullptr && theHere->GetKind() != kkdaickWater) ++theAshore;
    }
    std::lock_guard<std::mutex> theGuard(sPGLock);
    KDPGProgress& s = sPGProgress;
    s.mMostAboard = std::max(s.mMostAboard, theAboard);
    if (thePooled && s.mPooledTurn == 0) s.mPooledTurn = mTurn;
    if (theSailing && s.mSailingTurn == 0) s.mSailingTurn = mTurn;
    if (theAshore > 0 && s.mAshoreTurn == 0) s.mAshoreTurn = mTurn;
    if (theAshore == kPGSoldiers && theAboard == 0 && s.mAllAshoreTurn == 0) s.mAllAshoreTurn = mTurn;
  }

 private:
  uint32_t mTurn;
};

KDGameOptions PGIslandOptions() {
  KDGameOptions theOptions;
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.SetMapType(UWideString("Small Islands"));
  theOptions.mMapSize = 0;
  theOptions.mDifficultyLevel = 1;
  for (uint32_t i = 0; i < 2; ++i) {
    KDPlayerSlotOptions& theSlot = theOptions.mPlayerSlots[i];
    theSlot.mState = 0;
    theSlot.mName = UWideString("Computer " + std::to_string(i));
    theSlot.mValueD = static_cast<int32_t>(i);
  }
  return theOptions;
}

/// Queues turns [inFirst, inLast); with a save turn the host saves the game
/// as "unloading" in the turn before it.
void PGQueueTurns(uint32_t inFirst, uint32_t inLast, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("unloading"), 0, false, true, 0, false)));
    }
    if (t == kPGPlaceTurn) theMessages.push_back(new KDPGPlaceLoadedShipMessage);
    if (t % kPGProbeEvery == 0) theMessages.push_back(new KDPGProbeMessage(t));
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kPGRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

struct KDPGGame {
  bool mStarted = false;
  KDPGProgress mProgress;
  std::vector<uint32_t> mChecksums;
};

KDPGGame PGTakeProgress(KDPGGame ioGame) {
  std::lock_guard<std::mutex> theGuard(sPGLock);
  ioGame.mProgress = sPGProgress;
  sPGProgress = {};
  return ioGame;
}

KDPGGame PGPlay(uint32_t inSaveTurn) {
  KDPGGame theGame;
  {
    std::lock_guard<std::mutex> theGuard(sPGLock);
    sPGProgress = {};
  }
  {
    std::lock_guard<std::mutex> theGuard(sPGLock);
    sPGSoldiers.clear();
    sPGPlaced.clear();
  }
  theGame.mStarted = KDStartSeededGame(73, PGIslandOptions());
  if (!theGame.mStarted) return theGame;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  PGQueueTurns(0, kPGTurns, inSaveTurn);
  theSums.RunUntil(kPGTurns);
  theSums.Stop();
  theGame.mChecksums = theSums.Sums();
  return PGTakeProgress(std::move(theGame));
}

KDPGGame PGPlayLoaded() {
  KDPGGame theGame;
  theGame.mStarted = KDLoadSavedGame("unloading");
  if (!theGame.mStarted) return theGame;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  PGQueueTurns(kPGSaveTurn, kPGTurns, 0);
  theSums.RunUntil(kPGTurns - kPGSaveTurn);
  theSums.Stop();
  theGame.mChecksums = theSums.Sums();
  return PGTakeProgress(std::move(theGame));
}

class KDPersonnelGameTest : public KDEntryGameTest {
 protected:
  KDPersonnelGameTest() : KDEntryGameTest("kdpersonnelgame") {}
};

TEST_F(KDPersonnelGameTest, ALoadedShipInThePoolSetsItsSoldiersAshoreAlikeTwiceAndAfterALoad) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  std::vector<KDPGGame> theGames;
  UResetShutdown();
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PGPlay(0));
    theGames.push_back(PGPlay(kPGSaveTurn));
    if (theGames.back().mStarted) theGames.push_back(PGPlayLoaded());
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 3u);
  ASSERT_TRUE(theGames[0].mStarted && theGames[1].mStarted && theGames[2].mStarted);
  const KDPGProgress& p = theGames[0].mProgress;
  SCOPED_TRACE("pooled " + std::to_string(p.mPooledTurn) + ", sailing " + std::to_string(p.mSailingTurn) +
               ", ashore " + std::to_string(p.mAshoreTurn) + ", all ashore " + std::to_string(p.mAllAshoreTurn));
  EXPECT_EQ(p.mMostAboard, kPGSoldiers) << "every soldier was placed aboard";
  ASSERT_GT(p.mPooledTurn, 0u) << "the loaded ship waited in the pool";
  ASSERT_GE(p.mSailingTurn, p.mPooledTurn) << "the pool sent it to unload";
  EXPECT_GT(p.mAshoreTurn, p.mSailingTurn) << "a soldier stepped ashore";
  EXPECT_GE(p.mAllAshoreTurn, p.mAshoreTurn) << "every soldier stepped ashore";
  EXPECT_GT(p.mAllAshoreTurn, 0u);
  // Saving changes nothing, and the second game plays as the first.
  EXPECT_EQ(theGames[1].mProgress, p);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  // Saved while the ship is on its way, the loaded game keeps its unload
  // order and lands the soldiers at the same turn.
  ASSERT_LT(p.mSailingTurn, kPGSaveTurn) << "the ship sailed when saved";
  ASSERT_GT(p.mAshoreTurn, kPGSaveTurn) << "and the soldiers were still aboard";
  EXPECT_EQ(theGames[2].mProgress.mSailingTurn, kPGSaveTurn);
  EXPECT_EQ(theGames[2].mProgress.mAshoreTurn, p.mAshoreTurn);
  EXPECT_EQ(theGames[2].mProgress.mAllAshoreTurn, p.mAllAshoreTurn);
  ASSERT_EQ(theGames[1].mChecksums.size(), kPGTurns);
  ASSERT_EQ(theGames[2].mChecksums.size(), kPGTurns - kPGSaveTurn);
  // And it plays on tick for tick as the game that went on, to the end.
  ASSERT_LT(p.mAllAshoreTurn, kPGTurns);
  KDExpectSameChecksums(std::vector<uint32_t>(theGames[1].mChecksums.begin() + kPGSaveTurn, theGames[1].mChecksums.end()),
                        theGames[2].mChecksums);
}

}  // namespace
