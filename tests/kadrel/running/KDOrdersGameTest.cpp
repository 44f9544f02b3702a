// End to end through the program's own paths: a new game on the sample data
// where player 1 places soldiers beside player 2's, then acts as a player
// does, every act a game message executed in the turn stream: it selects
// its soldiers, moves them, attacks the other's soldiers, changes
// formation, pays tribute and chats; one order issued on a selection that
// never reached the simulation is dropped and empties the selection. The
// game is played twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdordersgame {

constexpr uint8_t kOrdersTickRate = 40;
constexpr uint32_t kOrdersPlaceTurn = 2;
constexpr uint32_t kOrdersSetupTurns = 6;
constexpr uint32_t kOrdersTurns = 300;
constexpr int32_t kOrdersSoldierClass = 1905;
constexpr int32_t kOrdersSoldiers = 6;
constexpr int32_t kOrdersGold = 2;

struct KDOrdersRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mOwn;      ///< player 1's soldiers
  std::vector<uint32_t> mTargets;  ///< player 2's soldiers
  size_t mSelectedAfterSelect = 0;
  size_t mMovingAfterPathTo = 0;
  size_t mAttackGoalsAfterAttack = 0;  ///< soldiers given an attack on every target
  size_t mSelectedAfterDrop = 0;
  int32_t mGoldGiven = 0;
};

KDTurnChecksums sChecksums;
KDOrdersRecord* sRecord = nullptr;

/// Places both players' soldiers, as a scenario would.
class KDPlaceSoldiersMessage : public NEMessage {
 public:
  KDPlaceSoldiersMessage() : NEMessage(217, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kOrdersSoldierClass);
    for (uint32_t theNumber : {1u, 2u}) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber);
      if (theClass == nullptr || thePlayer == nullptr) return;
      for (int32_t i = 0; i < kOrdersSoldiers; ++i) {
        const UMVector3 theAt{static_cast<float>(6 + 2 * i), static_cast<float>(theNumber == 1 ? 6 : 30), 0.0f};
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, theAt, 0.0f)) theUnit->Dereference();
      }
    }
  }
};

/// Looks at the game between the orders (changes nothing).
class KDObserveMessage : public NEMessage {
 public:
  explicit KDObserveMessage(int32_t inWhat) : NEMessage(218, kNEAddressAll, 1, 0), mWhat(inWhat) {}
  void Execute() override {
    const KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner == nullptr) return;
    size_t theMoving = 0, theAttacking = 0;
    for (uint32_t theID : sRecord->mOwn) {
      const auto* theUnit = static_cast<KDUnit*>(gWorld.FindUnit(theID));
      KDComplexUnit* theSoldier = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
      const KDGoalQueueContainer* theQueue = theSoldier != nullptr ? theSoldier->GetGoalList(0) : nullptr;
      if (theQueue == nullptr || theQueue->IsEmpty()) continue;
      if (theQueue->GetFront()->mGoalType == kkdugtLocation) ++theMoving;
      // An attacker may first walk into range: its attacks wait behind.
      size_t theAttacks = 0;
      for (size_t g = 0; g < theQueue->GetCount(); ++g) {
        if (theQueue->GetAt(g)->mGoalType == kkdugtAttackUnit) ++theAttacks;
      }
      if (theAttacks == sRecord->mTargets.size()) ++theAttacking;
    }
    switch (mWhat) {
      case 0: sRecord->mSelectedAfterSelect = theOwner->mSelection->GetMemberCount(); break;
      case 1: sRecord->mMovingAfterPathTo = theMoving; break;
      case 2: sRecord->mAttackGoalsAfterAttack = theAttacking; break;
      case 3: sRecord->mSelectedAfterDrop = theOwner->mSelection->GetMemberCount(); break;
      default: break;
    }
  }
  int32_t mWhat;
};

/// A game message from player 1's machine with the selection number its
/// interface stamped.
template <class M>
M* FromOwner(M* inMessage, uint8_t inSource, uint8_t inSelectionNumber) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = inSelectionNumber;
  return inMessage;
}

KDOrdersRecord PlayOrders() {
  KDOrdersRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen();
  KDQueueTurns(kOrdersSetupTurns, kOrdersTickRate, {{kOrdersPlaceTurn, new KDPlaceSoldiersMessage}});
  sChecksums.RunUntil(kOrdersSetupTurns);
  uint8_t theOwnerID = 0;
  int32_t theGoldBefore = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    for (uint32_t theNumber : {1u, 2u}) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(theNumber);
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier == nullptr || theSoldier->mUnitClass->mClassID != kOrdersSoldierClass) continue;
        (theNumber == 1 ? theRecord.mOwn : theRecord.mTargets).push_back(theUnit->mUnitID);
      }
      if (theNumber == 1) theOwnerID = thePlayer->mCommID;
      if (theNumber == 2) theGoldBefore = thePlayer->GetResourceAmount(kOrdersGold);
    }
    theLock->ReadUnlock();
  }
  if (gWorld.GetKDPlayer(1) != nullptr) gWorld.GetKDPlayer(1)->SetResourceAmount(kOrdersGold, 1000);
  std::vector<uint32_t> theTargets = theRecord.mTargets;
  KDMInGameChat* theChat = new KDMInGameChat(0, 0, -1, false);
  theChat->mText = "to arms";
  KDQueueTurns(kOrdersTurns, kOrdersTickRate,
             {{1, FromOwner(new KDMSelectTheseUnits(theRecord.mOwn), theOwnerID, 1)},
              {2, new KDObserveMessage(0)},
              {3, FromOwner(new KDMPathTo(16.0f, 10.0f, true, true, 0.5f, true, false, false, false), theOwnerID, 1)},
              {4, new KDObserveMessage(1)},
              {6, FromOwner(new KDMAttackUnits(theTargets, false), theOwnerID, 1)},
              {6, new KDObserveMessage(2)},
              {60, FromOwner(new KDMChangeFormation(1), theOwnerID, 1)},
              {80, FromOwner(new KDMPayTribute({100, 0, 0, 0, 0}, 2, false), theOwnerID, 1)},
              {81, FromOwner(theChat, theOwnerID, 1)},
              // Issued on a selection change this machine never executed.
              {100, FromOwner(new KDMHaltSelectedGroup, theOwnerID, 7)},
              {101, new KDObserveMessage(3)}});
  sChecksums.RunUntil(kOrdersSetupTurns + kOrdersTurns);
  theRecord.mChecksums = sChecksums.Sums();
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const theOther = gWorld.GetKDPlayer(2)) theRecord.mGoldGiven = theOther->GetResourceAmount(kOrdersGold) - theGoldBefore;
    theLock->ReadUnlock();
  }
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDOrdersGameTest : public KDEntryGameTest {
 protected:
  KDOrdersGameTest() : KDEntryGameTest("kdordersgame") {}
};

TEST_F(KDOrdersGameTest, APlayersSelectionOrdersTributeAndChatActInTheTurnStreamTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDOrdersRecord> theGames = PlayTwiceInProgram<KDOrdersRecord>(&PlayOrders);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDOrdersRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mOwn.size(), static_cast<size_t>(kOrdersSoldiers));
    ASSERT_EQ(theGame.mTargets.size(), static_cast<size_t>(kOrdersSoldiers));
    ASSERT_EQ(theGame.mChecksums.size(), kOrdersSetupTurns + kOrdersTurns);
    EXPECT_EQ(theGame.mSelectedAfterSelect, static_cast<size_t>(kOrdersSoldiers));
    EXPECT_EQ(theGame.mMovingAfterPathTo, static_cast<size_t>(kOrdersSoldiers));
    EXPECT_EQ(theGame.mAttackGoalsAfterAttack, static_cast<size_t>(kOrdersSoldiers));
    EXPECT_EQ(theGame.mGoldGiven, 100);
    // The dropped order emptied the selection on this machine as on every
    // other.
    EXPECT_EQ(theGame.mSelectedAfterDrop, 0u);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdordersgame
