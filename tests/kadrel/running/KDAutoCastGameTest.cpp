// End to end through the program's own paths: the sample soldiers are given
// a power they may cast (its technology in the tree every player copies,
// the time warp of the sample calamity table); a new game places two of
// player 1's soldiers, and player 1 selects one and switches the power to
// auto-cast with the toggle message, as its interface sends it. When an
// enemy soldier comes near, the switched soldier orders itself to cast the
// power at it, while the other soldier only fights. The game is played
// twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdautocastgame {

constexpr uint8_t kAcgTickRate = 40;
constexpr uint32_t kAcgPlaceTurn = 2;
constexpr uint32_t kAcgSetupTurns = 6;
constexpr uint32_t kAcgTurns = 400;  ///< 10 s of game time
constexpr uint32_t kAcgEnemyTurn = 20;
constexpr int32_t kAcgSoldierClass = 1905;
constexpr int32_t kAcgPower = 1815;
constexpr int32_t kAcgWarp = 14;
constexpr int32_t kAcgPowerKind = 5;

struct KDAutoCastRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mOwn;  ///< player 1's soldiers: the switched one first
  bool mEnemyPlaced = false;
  uint32_t mEnemy = 0;  ///< player 2's soldier, by id
  bool mSwitchedOn = false;        ///< the selected soldier's power is on after the toggle
  bool mOtherSwitchedOn = false;   ///< the other soldier's
  bool mCastBeforeEnemy = false;   ///< a cast order before any enemy came
  uint32_t mCastTurn = 0;          ///< the first turn the switched soldier held a cast order
  uint32_t mCastTarget = 0;        ///< its target's id
  int32_t mCastTech = 0;
  bool mOtherCast = false;         ///< the other soldier ever held one
};

KDTurnChecksums sChecksums;
KDAutoCastRecord* sRecord = nullptr;

/// Player 1's two soldiers, with energy for the power, as a scenario would
/// place them.
class KDPlaceCastersMessage : public NEMessage {
 public:
  KDPlaceCastersMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kAcgSoldierClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (const float theX : {10.0f, 20.0f}) {
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{theX, 10.0f, 0.0f}, 0.0f)) {
        if (theUnit->mComplexUnit != nullptr) theUnit->mComplexUnit->mSpecialEnergy = 1000;
        theUnit->Dereference();
      }
    }
  }
};

/// An enemy soldier comes between the two.
class KDPlaceEnemyMessage : public NEMessage {
 public:
  KDPlaceEnemyMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kAcgSoldierClass);
    KDPlayer* const thePlayer = gWorld.GetKDPlayer(2);
    if (theClass == nullptr || thePlayer == nullptr) return;
    if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{14.0f, 12.0f, 0.0f}, 0.0f)) {
      sRecord->mEnemyPlaced = true;
      theUnit->Dereference();
    }
  }
};

const KDUGCastCalamity* HeldCastOrder(uint32_t inUnitID) {
  const auto* const theUnit = static_cast<KDUnit*>(gWorld.FindUnit(inUnitID));
  KDComplexUnit* const theSoldier = theUnit != nullptr ? theUnit->mComplexUnit : nullptr;
  const KDGoalQueueContainer* const theQueue = theSoldier != nullptr ? theSoldier->GetGoalList(0) : nullptr;
  for (size_t g = 0; theQueue != nullptr && g < theQueue->GetCount(); ++g) {
    if (const auto* theCast = dynamic_cast<const KDUGCastCalamity*>(theQueue->GetAt(g))) return theCast;
  }
  return nullptr;
}

/// Looks at the soldiers each turn (changes nothing).
class KDObserveCastersMessage : public NEMessage {
 public:
  explicit KDObserveCastersMessage(uint32_t inTurn) : NEMessage(243, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (sRecord->mOwn.size() < 2) return;
    // The enemy has its id once the world took it in.
    const KDPlayer* const theOther = gWorld.GetKDPlayer(2);
    for (RTSUnit* theUnit = theOther != nullptr ? theOther->GetFirstUnit() : nullptr; theUnit != nullptr && sRecord->mEnemy == 0;
         theUnit = theUnit->mNextPlayerUnit) {
      if (static_cast<KDUnit*>(theUnit)->mComplexUnit != nullptr) sRecord->mEnemy = theUnit->mUnitID;
    }
    const auto* const theFirst = static_cast<KDUnit*>(gWorld.FindUnit(sRecord->mOwn[0]));
    const auto* const theSecond = static_cast<KDUnit*>(gWorld.FindUnit(sRecord->mOwn[1]));
    if (theFirst != nullptr && theFirst->mComplexUnit != nullptr) {
      sRecord->mSwitchedOn = theFirst->mComplexUnit->HasAutoCast(kAcgPower);
    }
    if (theSecond != nullptr && theSecond->mComplexUnit != nullptr) {
      sRecord->mOtherSwitchedOn = theSecond->mComplexUnit->HasAutoCast(kAcgPower);
    }
    if (const KDUGCastCalamity* theCast = HeldCastOrder(sRecord->mOwn[0])) {
      if (!sRecord->mEnemyPlaced) sRecord->mCastBeforeEnemy = true;
      if (sRecord->mCastTurn == 0) {
        sRecord->mCastTurn = mTurn;
        sRecord->mCastTarget = theCast->GetTargetUnit() != nullptr ? theCast->GetTargetUnit()->mUnitID : 0;
        sRecord->mCastTech = theCast->mTechID;
      }
    }
    if (HeldCastOrder(sRecord->mOwn[1]) != nullptr) sRecord->mOtherCast = true;
  }
  uint32_t mTurn;
};

template <class M>
M* FromOwner(M* inMessage, uint8_t inSource) {
  inMessage->mSource = inSource;
  inMessage->mSelectionNumber = 1;
  return inMessage;
}

/// The power every player's tree copies, and the soldiers' class offering
/// it: game data, which the program loads anew for each run.
void GiveSoldiersThePower(KDTechTreeNodeData& ioData) {
  ioData.mID = kAcgPower;
  ioData.mKind = kAcgPowerKind;
  ioData.mCommandValue = kAcgWarp;
  auto theNode = std::make_unique<KDTechTreeNode>();
  theNode->mData = &ioData;
  theNode->mTechTree = &gTechTree;
  gTechTree.mEpochs[0].mTechnologies[kAcgPower] = std::move(theNode);
  KDUnitClass* const theClass = KDGetUnitClass(kAcgSoldierClass);
  if (theClass != nullptr && std::find(theClass->mTechIDs.begin(), theClass->mTechIDs.end(), kAcgPower) == theClass->mTechIDs.end()) {
    theClass->mTechIDs.push_back(kAcgPower);
  }
}

KDAutoCastRecord PlayAutoCast() {
  KDAutoCastRecord theRecord;
  sRecord = &theRecord;
  static KDTechTreeNodeData sPowerData;
  GiveSoldiersThePower(sPowerData);
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(47, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen();
  KDQueueTurns(kAcgSetupTurns, kAcgTickRate, {{kAcgPlaceTurn, new KDPlaceCastersMessage}});
  sChecksums.RunUntil(kAcgSetupTurns);
  uint8_t theOwnerID = 0;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* const theSoldier = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theSoldier != nullptr && theSoldier->mUnitClass->mClassID == kAcgSoldierClass) {
          theRecord.mOwn.push_back(theUnit->mUnitID);
        }
      }
      theOwnerID = thePlayer->mCommID;
    }
    theLock->ReadUnlock();
  }
  std::sort(theRecord.mOwn.begin(), theRecord.mOwn.end());
  std::vector<std::pair<uint32_t, NEMessage*>> theTurns;
  if (!theRecord.mOwn.empty()) {
    theTurns.emplace_back(1, FromOwner(new KDMSelectTheseUnits({theRecord.mOwn[0]}), theOwnerID));
    theTurns.emplace_back(2, FromOwner(new KDMToggleAutoCast(kAcgPower), theOwnerID));
  }
  theTurns.emplace_back(kAcgEnemyTurn, new KDPlaceEnemyMessage);
  for (uint32_t t = 3; t < kAcgTurns; ++t) theTurns.emplace_back(t, new KDObserveCastersMessage(t));
  KDQueueTurns(kAcgTurns, kAcgTickRate, theTurns);
  sChecksums.RunUntil(kAcgSetupTurns + kAcgTurns);
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDAutoCastGameTest : public KDEntryGameTest {
 protected:
  KDAutoCastGameTest() : KDEntryGameTest("kdautocastgame") {}
};

TEST_F(KDAutoCastGameTest, ASoldierSwitchedToAutoCastCastsAtAnEnemyByItselfTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAutoCastRecord> theGames = PlayTwiceInProgram<KDAutoCastRecord>(&PlayAutoCast);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDAutoCastRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mOwn.size(), 2u);
    ASSERT_NE(theGame.mEnemy, 0u);
    EXPECT_TRUE(theGame.mSwitchedOn);
    EXPECT_FALSE(theGame.mOtherSwitchedOn) << "only the selected soldier's power was switched";
    EXPECT_FALSE(theGame.mCastBeforeEnemy);
    EXPECT_GT(theGame.mCastTurn, kAcgEnemyTurn) << "the switched soldier cast by itself";
    EXPECT_EQ(theGame.mCastTarget, theGame.mEnemy);
    EXPECT_EQ(theGame.mCastTech, kAcgPower);
    EXPECT_FALSE(theGame.mOtherCast);
    ASSERT_EQ(theGame.mChecksums.size(), kAcgSetupTurns + kAcgTurns);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdautocastgame
