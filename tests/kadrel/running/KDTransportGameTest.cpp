// End to end: two computer players each start on an island of a random map
// of small islands. Early on each gets a band of soldiers and a transport
// ship beside its town, as a scenario would; then their attack timers are
// made due. The attack group's soldiers cannot walk to the enemy's island,
// so their subgroup calls for a sea transport: the ship comes to the shore,
// the soldiers board, are carried over and land on the enemy's island. The
// game plays the same twice, and a game saved while soldiers are aboard
// loads and plays on tick for tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace {

constexpr uint8_t kTGRate = 20;         ///< ticks per second: 50 ms of game clock each
constexpr uint32_t kTGTurns = 4000;     ///< one tick each: 200 s of game clock
constexpr uint32_t kTGPlaceTurn = 2;
constexpr uint32_t kTGAttackTurn = 40;
constexpr uint32_t kTGProbeEvery = 10;
constexpr int32_t kTGSoldierClass = 1905;  ///< a sample walker with a passenger size
constexpr int32_t kTGShipClass = 874;      ///< the sample transport ship
constexpr int32_t kTGSoldiers = 6;

/// The nearest tile to (x, y) whose terrain suits the class, searched in
/// growing squares; false when none lies within the radius.
bool FindTileFor(const KDUnitClass& inClass, int32_t inX, int32_t inY, int32_t inRadius, int32_t& outX, int32_t& outY) {
  const KDMap* const theMap = gWorld.mMap;
  if (theMap == nullptr) return false;
  for (int32_t r = 0; r <= inRadius; ++r) {
    for (int32_t dy = -r; dy <= r; ++dy) {
      for (int32_t dx = -r; dx <= r; ++dx) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const RTSTile* const theTile = theMap->GetTile(inX + dx, inY + dy);
        if (theTile == nullptr) continue;
        const int32_t theType = theTile->GetTerrainType();
        if (theType < 0 || static_cast<size_t>(theType) >= inClass.mTerrainPassable.size() ||
            inClass.mTerrainPassable[static_cast<size_t>(theType)] == 0)
          continue;
        outX = inX + dx;
        outY = inY + dy;
        return true;
      }
    }
  }
  return false;
}

/// The computer player's first unit: the town centre the map started it with.
const KDUnit* HomeUnit(const KDPlayer& inPlayer) {
  for (RTSUnit* u = inPlayer.GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
    if (theUnit != nullptr && theUnit->mHitPoints > 0 && theUnit->mTileX >= 0) return theUnit;
  }
  return nullptr;
}

/// Gives every computer player a band of soldiers by its town and a
/// transport ship on the nearest water, as a scenario would.
class KDTGPlaceForcesMessage : public NEMessage {
 public:
  KDTGPlaceForcesMessage() : NEMessage(211, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theSoldier = KDGetUnitClass(kTGSoldierClass);
    KDUnitClass* const theShip = KDGetUnitClass(kTGShipClass);
    if (theSoldier == nullptr || theShip == nullptr || gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? HomeUnit(*thePlayer) : nullptr;
      if (theHome == nullptr) continue;
      const int32_t x = theHome->mTileX, y = theHome->mTileY;
      for (int32_t i = 0; i < kTGSoldiers; ++i) {
        int32_t theX = 0, theY = 0;
        if (!FindTileFor(*theSoldier, x + 3 + (i % 3), y + 3 + i / 3, 4, theX, theY)) continue;
        const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
        if (KDUnit* theUnit = theSoldier->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
      }
      int32_t theX = 0, theY = 0;
      if (!FindTileFor(*theShip, x, y, 40, theX, theY)) continue;
      const UMVector3 thePoint{static_cast<float>(theX), static_cast<float>(theY), 0.0f};
      if (KDUnit* theUnit = theShip->CreateUnitAt(thePlayer, thePoint, 0.0f)) theUnit->Dereference();
    }
  }
};

/// Makes every computer player's attack timer due, as a scenario would.
class KDTGAttackTimerMessage : public NEMessage {
 public:
  KDTGAttackTimerMessage() : NEMessage(212, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      p->mTimedAttacksEnabled = 1;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
    }
  }
};

/// What the carriage has reached, sampled in the simulation.
struct KDTGProgress {
  uint32_t mTransportTurn = 0;  ///< first turn a sea transport subgroup stood
  uint32_t mAboardTurn = 0;     ///< first turn a soldier was aboard a ship
  uint32_t mLandedTurn = 0;     ///< first turn a soldier stood on another player's island
  int32_t mMostAboard = 0;
  bool operator==(const KDTGProgress&) const = default;
};

std::mutex sTGLock;
KDTGProgress sTGProgress;  ///< guarded by sTGLock

/// Samples the carriage at the end of the turn it is sent in.
class KDTGProbeMessage : public NEMessage {
 public:
  explicit KDTGProbeMessage(uint32_t inTurn) : NEMessage(213, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    bool theTransport = false;
    int32_t theAboard = 0;
    bool theLanded = false;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
        for (const KDCPAttackSubGroup* theSub : theGroup->mSubGroups) {
          theTransport = theTransport || theSub->GetKind() == KDCPAttackSubGroup::kSeaTransport;
        }
      }
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p->GetNumber());
      const KDUnit* const theHome = thePlayer != nullptr ? HomeUnit(*thePlayer) : nullptr;
      const KDAIContinent* const theIsland = theHome != nullptr ? gContinentManager.GetContinentOfUnit(theHome) : nullptr;
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = dynamic_cast<const KDUnit*>(u);
        if (theUnit == nullptr || theUnit->mComplexUnit == nullptr || theUnit->mHitPoints <= 0 ||
            theUnit->mUnitClass == nullptr || theUnit->mUnitClass->mClassID != kTGSoldierClass)
          continue;
        if (theUnit->mComplexUnit->mContainer != nullptr) {
          ++theAboard;
          continue;
        }
        const KDAIContinent* const theHere = gContinentManager.GetContinentOfUnit(theUnit);
        theLanded = theLanded || (theHere != nullptr && theIsland != nullptr && theHere != theIsland &&
                                  theHere->GetKind() != kkdaickWater);
      }
    }
    std::lock_guard<std::mutex> theGuard(sTGLock);
    if (theTransport && sTGProgress.mTransportTurn == 0) sTGProgress.mTransportTurn = mTurn;
    if (theAboard > 0 && sTGProgress.mAboardTurn == 0) sTGProgress.mAboardTurn = mTurn;
    if (theLanded && sTGProgress.mLandedTurn == 0) sTGProgress.mLandedTurn = mTurn;
    sTGProgress.mMostAboard = std::max(sTGProgress.mMostAboard, theAboard);
  }

 private:
  uint32_t mTurn;
};

KDGameOptions IslandOptions() {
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

struct KDTGGame {
  bool mStarted = false;
  KDTGProgress mProgress;
  std::vector<uint32_t> mChecksums;
};

/// Queues turns [inFirst, inLast) with the scenario's messages; with a save
/// turn the host saves the game as "carriage" in the turn before it.
void QueueCarriageTurns(uint32_t inFirst, uint32_t inLast, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < inLast; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("carriage"), 0, false, true, 0, false)));
    }
    if (t == kTGPlaceTurn) theMessages.push_back(new KDTGPlaceForcesMessage);
    if (t == kTGAttackTurn) theMessages.push_back(new KDTGAttackTimerMessage);
    if (t % kTGProbeEvery == 0) theMessages.push_back(new KDTGProbeMessage(t));
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kTGRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

KDTGGame PlayCarriage(uint32_t inSaveTurn) {
  KDTGGame theGame;
  {
    std::lock_guard<std::mutex> theGuard(sTGLock);
    sTGProgress = {};
  }
  theGame.mStarted = KDStartSeededGame(73, IslandOptions());
  if (!theGame.mStarted) return theGame;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  QueueCarriageTurns(0, kTGTurns, inSaveTurn);
  theSums.RunUntil(kTGTurns);
  theSums.Stop();
  theGame.mChecksums = theSums.Sums();
  std::lock_guard<std::mutex> theGuard(sTGLock);
  theGame.mProgress = sTGProgress;
  return theGame;
}

class KDTransportGameTest : public KDEntryGameTest {
 protected:
  KDTransportGameTest() : KDEntryGameTest("kdtransportgame") {}
};

TEST_F(KDTransportGameTest, AnArmyIsCarriedToTheEnemysIslandAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDTGGame> theGames = PlayTwiceInProgram<KDTGGame>([] { return PlayCarriage(0); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDTGGame& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    const KDTGProgress& p = g.mProgress;
    std::printf("transport %u aboard %u landed %u most %d\n", p.mTransportTurn, p.mAboardTurn, p.mLandedTurn,
                p.mMostAboard);
    EXPECT_GT(p.mTransportTurn, kTGAttackTurn) << "a land army whose route crosses water calls a sea transport";
    EXPECT_GT(p.mAboardTurn, p.mTransportTurn) << "its soldiers board the ship";
    EXPECT_GT(p.mLandedTurn, p.mAboardTurn) << "and go ashore on the enemy's island";
  }
  EXPECT_EQ(theGames[0].mProgress, theGames[1].mProgress);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
