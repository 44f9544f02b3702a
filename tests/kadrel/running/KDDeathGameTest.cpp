// End to end through the program's own paths: a new game on the sample data
// where a squad of eight soldiers of player 1 meets four of player 2 two
// tiles away. The fallen play their death (slot 5), rot for the class's rotting time,
// then leave their owner's list and the world, and the complex units they
// took go back to the pool. The game is played twice and gives the same
// checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kDeathTurns = 1400;
constexpr uint8_t kDeathTickRate = 40;  ///< ticks per second
constexpr uint32_t kDeathPlaceTurn = 2;
constexpr uint32_t kDeathObserveEvery = 5;
constexpr int32_t kDeathSoldierClass = 1905;
constexpr int32_t kDeathSquad[3] = {0, 8, 4};

/// What one game showed.
struct KDDeathRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mPoolBefore = 0;        ///< complex units taken before the squads were made
  uint32_t mPoolAfter = 0;         ///< and at the end
  int32_t mAlive[3] = {0, 0, 0};   ///< living units of players 1 and 2 that the squads added
  int32_t mListed[3] = {0, 0, 0};  ///< every unit in each player's list at the end
  int32_t mListedBefore[3] = {0, 0, 0};
  int32_t mDeadListed = 0;  ///< units without hit points still in a list at the end
  int32_t mMostRotting = 0;  ///< most units seen rotting at once
  int32_t mMostDying = 0;    ///< most units seen dying at once
  int32_t mDyingOutOfPose = 0;  ///< dying units seen in another pose than the death (slot 5)
};

KDTurnChecksums sDeathChecksums;
KDDeathRecord* sDeathRecord = nullptr;  ///< written on the simulation thread while the clock runs

int32_t CountListed(const KDPlayer& inPlayer) {
  int32_t theCount = 0;
  for (RTSUnit* theUnit = inPlayer.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) ++theCount;
  return theCount;
}

/// Places the two squads facing each other, as a scenario would.
class KDPlaceSquadsMessage : public NEMessage {
 public:
  KDPlaceSquadsMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sDeathRecord->mPoolBefore = gComplexUnitPool.GetInUseCount();
    KDUnitClass* const theClass = KDGetUnitClass(kDeathSoldierClass);
    if (theClass == nullptr) return;
    for (uint32_t p = 1; p <= 2; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      sDeathRecord->mListedBefore[p] = CountListed(*thePlayer);
      for (int32_t i = 0; i < kDeathSquad[p]; ++i) {
        const float theX = static_cast<float>(20 + 2 * i);
        const float theY = p == 1 ? 20.0f : 23.0f;
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{theX, theY, 0.0f}, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      }
    }
  }
};

/// Counts the dying and rotting from inside a tick; changes nothing.
class KDObserveDeathsMessage : public NEMessage {
 public:
  KDObserveDeathsMessage() : NEMessage(222, kNEAddressAll, 1, 0) {}
  void Execute() override {
    int32_t theDying = 0, theRotting = 0;
    for (uint32_t p = 1; p <= 2; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theComplex == nullptr) continue;
        if (theComplex->mActionID == kkdaidDying) {
          ++theDying;
          if (theComplex->mAnimation != 5) ++sDeathRecord->mDyingOutOfPose;
        }
        if (theComplex->mActionID == kkdaidUnitRotting) ++theRotting;
      }
    }
    sDeathRecord->mMostDying = std::max(sDeathRecord->mMostDying, theDying);
    sDeathRecord->mMostRotting = std::max(sDeathRecord->mMostRotting, theRotting);
  }
};

KDDeathRecord PlayDeaths() {
  KDDeathRecord theRecord;
  sDeathRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sDeathChecksums.Listen();
  for (uint32_t t = 0; t < kDeathTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kDeathPlaceTurn) theMessages.push_back(new KDPlaceSquadsMessage);
    if (t > kDeathPlaceTurn && t % kDeathObserveEvery == 0) theMessages.push_back(new KDObserveDeathsMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kDeathTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sDeathChecksums.RunUntil(kDeathTurns);
  theRecord.mChecksums = sDeathChecksums.Sums();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  for (uint32_t p = 1; p <= 2; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    theRecord.mListed[p] = CountListed(*thePlayer);
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDUnit* const theKDUnit = static_cast<KDUnit*>(theUnit);
      if (theKDUnit->mHitPoints <= 0) {
        ++theRecord.mDeadListed;
      } else if (theKDUnit->mUnitClass != nullptr && theKDUnit->mUnitClass->mClassID == kDeathSoldierClass) {
        ++theRecord.mAlive[p];
      }
    }
  }
  theRecord.mPoolAfter = gComplexUnitPool.GetInUseCount();
  theLock->ReadUnlock();
  sDeathChecksums.Stop();
  sDeathRecord = nullptr;
  return theRecord;
}

class KDDeathGameTest : public KDEntryGameTest {
 protected:
  KDDeathGameTest() : KDEntryGameTest("kddeathgame") {}
};

TEST_F(KDDeathGameTest, TheFallenRotAndLeaveTheWorldAndThePoolTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDDeathRecord> theGames = PlayTwiceInProgram<KDDeathRecord>(&PlayDeaths);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDDeathRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kDeathTurns);
    // One squad is gone, the other stands.
    EXPECT_EQ(std::min(theGame.mAlive[1], theGame.mAlive[2]), 0) << theGame.mAlive[1] << " against " << theGame.mAlive[2];
    EXPECT_GT(std::max(theGame.mAlive[1], theGame.mAlive[2]), 0);
    // The fallen went through their death and rotted on the way out.
    EXPECT_GT(theGame.mMostDying + theGame.mMostRotting, 0);
    EXPECT_GT(theGame.mMostRotting, 0);
    EXPECT_EQ(theGame.mDyingOutOfPose, 0) << "the soldiers' death is their slot 5";
    // No one lingers in a list without hit points, each list holds what it
    // held before plus its survivors, and every fallen unit's complex part
    // went back to the pool.
    EXPECT_EQ(theGame.mDeadListed, 0);
    for (int32_t p = 1; p <= 2; ++p) {
      EXPECT_EQ(theGame.mListed[p], theGame.mListedBefore[p] + theGame.mAlive[p]) << "player " << p;
    }
    EXPECT_EQ(theGame.mPoolAfter, theGame.mPoolBefore + static_cast<uint32_t>(theGame.mAlive[1] + theGame.mAlive[2]));
  }
  EXPECT_EQ(theGames[0].mAlive[1], theGames[1].mAlive[1]);
  EXPECT_EQ(theGames[0].mAlive[2], theGames[1].mAlive[2]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
