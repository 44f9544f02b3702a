// End to end through the program's own paths: a new game on the sample data
// (58 x 58) where two armies of 30 soldiers meet. Idle soldiers find targets
// by the weighted search, walk into range, fire, and look near a fallen
// target for the next, until one side is gone; meanwhile a scout of player
// 1 is ordered to explore and walks off on its own; a wall of player 2
// stands at the side of the field. The game is played twice and gives the
// same checksum at every turn; saved in the middle of the fight and loaded,
// it plays on to the same end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kTurns = 1600;
constexpr uint8_t kTickRate = 40;  ///< ticks per second
constexpr uint32_t kPlaceTurn = 2;
constexpr uint32_t kExploreTurn = 4;
constexpr uint32_t kObserveTurn = 60;
constexpr int32_t kSoldierClass = 1905;
constexpr int32_t kArmySize = 30;
constexpr int32_t kArmyColumns = 6;
constexpr float kScoutX = 6.0f, kScoutY = 50.0f;
constexpr uint32_t kSaveTurn = 150;  ///< saved at the end of the turn before, in the thick of the fight
constexpr int32_t kWallClass = 1934;
constexpr int32_t kWallX = 36;
constexpr int32_t kWallFirstY = 4, kWallLastY = 14;

/// What one game showed.
struct KDFightRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  int32_t mSoldiers[3] = {0, 0, 0};       ///< living soldiers of players 1 and 2 at the end
  int32_t mAttacking = 0;                 ///< soldiers with an attack order at the observed turn
  int32_t mMostKills = 0;                 ///< of one soldier: more than one means it took a new target
  float mScoutWalked = 0.0f;              ///< tiles from the scout's start at the end
  bool mScoutExploring = false;           ///< the scout still holds its explore order at the end
  int32_t mWallPieces = 0;                ///< player 2's wall pieces standing at the end
  // At the save turn (the loaded game's first):
  std::string mLoadReport;                ///< the load's report of the game-state checksum
  /// Where the game saved again at once after the load differs from the
  /// file it loaded (empty: nowhere), or why it could not be saved.
  std::string mSavedAgainDifference;
  int32_t mAttackGoals = 0;               ///< attack orders the soldiers hold
  int32_t mAttacksOnLiving = 0;           ///< of them, on targets that still have hit points
  int32_t mWallAttacks = 0;               ///< of them, on pieces of the wall
  int32_t mAttackerCounts = 0;            ///< the attacker counts of living units, summed
  int32_t mPlayerAttackCounts = 0;        ///< the players' counts of attack orders, summed
  int32_t mKills = 0;                     ///< the kills credited to the units, summed
};

KDTurnChecksums sChecksums;
KDFightRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs
uint32_t sScoutID = 0;

bool IsSoldier(const KDUnit& inUnit) {
  return inUnit.mUnitClass != nullptr && inUnit.mUnitClass->mClassID == kSoldierClass && inUnit.mHitPoints > 0;
}

/// Places the two armies in blocks at opposite corners and player 1's
/// scout, as a scenario would.
class KDPlaceArmiesMessage : public NEMessage {
 public:
  KDPlaceArmiesMessage() : NEMessage(211, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kSoldierClass);
    if (theClass == nullptr) return;
    for (uint32_t p = 1; p <= 2; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (int32_t i = 0; i < kArmySize; ++i) {
        const float theX = static_cast<float>(6 + 2 * (i % kArmyColumns)) + (p == 2 ? 14.0f : 0.0f);
        const float theY = static_cast<float>(6 + 2 * (i / kArmyColumns));
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{theX, theY, 0.0f}, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      }
    }
    // Player 2's wall east of the field, in reach of player 1's soldiers.
    if (KDUnitClass* const theWall = KDGetUnitClass(kWallClass); theWall != nullptr) {
      for (int32_t y = kWallFirstY; y <= kWallLastY; ++y) {
        const UMVector3 thePoint{static_cast<float>(kWallX), static_cast<float>(y), 0.0f};
        if (KDUnit* thePiece = theWall->CreateUnitAt(gWorld.GetKDPlayer(2), thePoint, 0.0f); thePiece != nullptr) {
          thePiece->Dereference();
        }
      }
    }
    if (KDPlayer* const theOwner = gWorld.GetKDPlayer(1); theOwner != nullptr) {
      if (KDUnit* theScout = theClass->CreateUnitAt(theOwner, UMVector3{kScoutX, kScoutY, 0.0f}, 0.0f)) {
        theScout->Dereference();
      }
    }
  }
};

/// Player 1's explore order for its scout: a state change through the owner.
class KDExploreMessage : public NEMessage {
 public:
  KDExploreMessage() : NEMessage(212, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner == nullptr) return;
    // The scout is player 1's unit where it was placed.
    for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const GE3DPoint thePosition = static_cast<KDUnit*>(theUnit)->GetPosition();
      if (thePosition.x == kScoutX && thePosition.y == kScoutY) sScoutID = theUnit->mUnitID;
    }
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, static_cast<KDUnit*>(theOwner->FindUnitByID(sScoutID)), 11002, 0,
                                                    std::make_unique<KDUGExplore>(1)));
  }
};

/// Looks at the armies from inside a tick; changes nothing.
class KDObserveMessage : public NEMessage {
 public:
  KDObserveMessage() : NEMessage(213, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p <= 2; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier != nullptr && IsSoldier(*theSoldier) && theSoldier->mCurrentGoal != nullptr &&
            theSoldier->mCurrentGoal->mGoalType == kkdugtAttackUnit) {
          ++sRecord->mAttacking;
        }
      }
    }
  }
};

/// Counts the attack orders and what they hold on their targets and
/// players; changes nothing.
class KDCountAttacksMessage : public NEMessage {
 public:
  KDCountAttacksMessage() : NEMessage(214, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p <= 2; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      sRecord->mPlayerAttackCounts += thePlayer->mAttackGoalCount;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theComplex == nullptr) continue;
        if (theComplex->mHitPoints > 0) sRecord->mAttackerCounts += theComplex->mAttackerCount;
        sRecord->mKills += theComplex->mCombatState.mKillCount;
        const KDGoalQueueContainer& theQueue = theComplex->mGoalQueues[0];
        for (size_t i = 0; i < theQueue.GetCount(); ++i) {
          const KDUnitGoal* const theGoal = theQueue.GetAt(i);
          if (theGoal->mGoalType != kkdugtAttackUnit) continue;
          ++sRecord->mAttackGoals;
          const KDUnit* const theTarget = theGoal->GetTargetUnit();
          if (theTarget != nullptr && theTarget->mHitPoints > 0) ++sRecord->mAttacksOnLiving;
          if (theTarget != nullptr && theTarget->mUnitClass != nullptr && theTarget->mUnitClass->mClassID == kWallClass) {
            ++sRecord->mWallAttacks;
          }
        }
      }
    }
  }
};

/// Queues turns [inFirst, kTurns); with a save turn the host saves the game
/// as "fight" in the turn before it.
void QueueTurns(uint32_t inFirst, uint32_t inSaveTurn) {
  for (uint32_t t = inFirst; t < kTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (inSaveTurn != 0 && t + 1 == inSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("fight"), 0, false, true, 0, false)));
    }
    if (t == kSaveTurn) theMessages.push_back(new KDCountAttacksMessage);
    if (t == kPlaceTurn) theMessages.push_back(new KDPlaceArmiesMessage);
    if (t == kExploreTurn) theMessages.push_back(new KDExploreMessage);
    if (t == kObserveTurn) theMessages.push_back(new KDObserveMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
}

/// The armies, the scout and the wall as the last turn left them.
void RecordEnd(KDFightRecord& ioRecord) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  for (uint32_t p = 1; p <= 2; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    if (thePlayer == nullptr) continue;
    for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
      const KDUnit* const thePiece = static_cast<KDUnit*>(theUnit);
      if (thePiece->mUnitClass != nullptr && thePiece->mUnitClass->mClassID == kWallClass && thePiece->mHitPoints > 0) {
        ++ioRecord.mWallPieces;
      }
      const KDComplexUnit* const theSoldier = thePiece->mComplexUnit;
      if (theSoldier == nullptr || !IsSoldier(*theSoldier)) continue;
      if (theSoldier->mUnitID == sScoutID) {
        const GE3DPoint thePosition = theSoldier->GetPosition();
        ioRecord.mScoutWalked = std::hypot(thePosition.x - kScoutX, thePosition.y - kScoutY);
        const KDGoalQueueContainer& theQueue = theSoldier->mGoalQueues[0];
        for (size_t i = 0; i < theQueue.GetCount(); ++i) {
          if (theQueue.GetAt(i)->mGoalType == kkdugtExplore) ioRecord.mScoutExploring = true;
        }
        continue;
      }
      ++ioRecord.mSoldiers[p];
      ioRecord.mMostKills = std::max<int32_t>(ioRecord.mMostKills, theSoldier->mCombatState.mKillCount);
    }
  }
  theLock->ReadUnlock();
}

/// One fight from a new game; with a save turn the host saves it on the way
/// and the checksums leave the session's share out (a save changes it).
KDFightRecord PlayFight(uint32_t inSaveTurn = 0) {
  KDFightRecord theRecord;
  sRecord = &theRecord;
  sScoutID = 0;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(23, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen(inSaveTurn != 0);
  QueueTurns(0, inSaveTurn);
  sChecksums.RunUntil(kTurns);
  theRecord.mChecksums = sChecksums.Sums();
  RecordEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

/// The saved fight loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDFightRecord LoadAndFightOn() {
  KDFightRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDLoadSavedGame("fight", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("fight");
  sChecksums.Listen(true);
  QueueTurns(kSaveTurn, 0);
  sChecksums.RunUntil(kTurns - kSaveTurn);
  theRecord.mChecksums = sChecksums.Sums();
  RecordEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDFightGameTest : public KDEntryGameTest {
 protected:
  KDFightGameTest() : KDEntryGameTest("kdfightgame") {}
};

TEST_F(KDFightGameTest, TwoArmiesFightUntilOneIsGoneTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDFightRecord> theGames = PlayTwiceInProgram<KDFightRecord>([] { return PlayFight(); });

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDFightRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kTurns);
    // Idle soldiers took attack orders of their own, some on the wall.
    EXPECT_GT(theGame.mAttacking, 0);
    EXPECT_GT(theGame.mWallAttacks, 0);
    // One side is gone, the other fought through several targets.
    EXPECT_EQ(std::min(theGame.mSoldiers[1], theGame.mSoldiers[2]), 0)
        << theGame.mSoldiers[1] << " against " << theGame.mSoldiers[2];
    EXPECT_GT(std::max(theGame.mSoldiers[1], theGame.mSoldiers[2]), 0);
    EXPECT_GE(theGame.mMostKills, 2);
    // The scout walked off exploring and still explores.
    EXPECT_GT(theGame.mScoutWalked, 8.0f);
    EXPECT_TRUE(theGame.mScoutExploring);
  }
  EXPECT_EQ(theGames[0].mSoldiers[1], theGames[1].mSoldiers[1]);
  EXPECT_EQ(theGames[0].mSoldiers[2], theGames[1].mSoldiers[2]);
  for (uint32_t t = 0; t < kTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

TEST_F(KDFightGameTest, AFightSavedInTheMiddleLoadsAndEndsTheSame) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDFightRecord> theGames =
      PlaySavedAndLoadedInProgram<KDFightRecord>([] { return PlayFight(kSaveTurn); }, &LoadAndFightOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDFightRecord& theSaving = theGames[0];
  const KDFightRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  // Loaded and saved again at once, the game writes what it loaded.
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // Saved in the thick of the fight, some orders on falling targets: every
  // attack order came back with it, and each living target and each player
  // holds exactly the counts of the orders aimed at it, as in the game that
  // was saved.
  EXPECT_GT(theSaving.mAttacksOnLiving, 10);
  EXPECT_GT(theSaving.mAttackGoals, theSaving.mAttacksOnLiving);
  EXPECT_EQ(theSaving.mAttackerCounts, theSaving.mAttacksOnLiving);
  EXPECT_EQ(theSaving.mPlayerAttackCounts, theSaving.mAttackGoals);
  EXPECT_EQ(theLoaded.mAttackGoals, theSaving.mAttackGoals);
  EXPECT_EQ(theLoaded.mAttacksOnLiving, theSaving.mAttacksOnLiving);
  EXPECT_EQ(theLoaded.mAttackerCounts, theSaving.mAttackerCounts);
  EXPECT_EQ(theLoaded.mPlayerAttackCounts, theLoaded.mAttackGoals);
  // The soldiers keep the kills they made before the save.
  EXPECT_GT(theSaving.mKills, 0);
  EXPECT_EQ(theLoaded.mKills, theSaving.mKills);
  // The loaded fight goes on to the same end: the same side stands, the
  // other is gone, and the scout explores on.
  ASSERT_EQ(theSaving.mChecksums.size(), kTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kTurns - kSaveTurn);
  ASSERT_EQ(std::min(theSaving.mSoldiers[1], theSaving.mSoldiers[2]), 0);
  EXPECT_EQ(std::min(theLoaded.mSoldiers[1], theLoaded.mSoldiers[2]), 0);
  EXPECT_EQ(theLoaded.mSoldiers[1] > 0, theSaving.mSoldiers[1] > 0);
  EXPECT_EQ(theLoaded.mSoldiers[2] > 0, theSaving.mSoldiers[2] > 0);
  EXPECT_TRUE(theLoaded.mScoutExploring);
  // Turn for turn as if never saved: the map analysis repairs what the
  // fallen and the wall left at the same ticks, and the scout's tries at
  // its waypoints go on from their saved count.
  for (uint32_t t = 0; t < kTurns - kSaveTurn; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t], theSaving.mChecksums[kSaveTurn + t]) << "turn " << kSaveTurn + t;
  }
  EXPECT_EQ(theLoaded.mSoldiers[1], theSaving.mSoldiers[1]);
  EXPECT_EQ(theLoaded.mSoldiers[2], theSaving.mSoldiers[2]);
  EXPECT_EQ(theLoaded.mWallPieces, theSaving.mWallPieces);
}

}  // namespace
