// End to end through the program's own paths: a new game on the sample data
// where player 1's wounded soldier is ordered across the map and, half way,
// is replaced by a veteran, as a promotion replaces a unit. The veteran goes
// on as the same unit: it walks on to the soldier's point and keeps the
// soldier's share of hit points. The game is played twice, alike at every
// turn.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPUnitStateChange.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitCreation.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdreplacedwalkergame {

constexpr uint8_t kRwTickRate = 40;
constexpr uint32_t kRwPlaceTurn = 2;
constexpr uint32_t kRwWalkTurn = 4;
constexpr uint32_t kRwReplaceTurn = 100;
constexpr uint32_t kRwTurns = 900;
constexpr int32_t kRwSoldierClass = 1905;
constexpr int32_t kRwVeteranClass = 1973;
constexpr uint32_t kRwOwner = 1;
constexpr float kRwStartX = 4.0f;
constexpr float kRwEndX = 22.0f;
constexpr float kRwRow = 24.0f;
constexpr float kRwShare = 0.6f;  ///< the soldier's hit points, of its most

/// What one game showed, from inside its ticks.
struct KDReplacedWalkerRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  float mShareBefore = -1.0f;      ///< the soldier's share as it was replaced
  float mXBefore = 0.0f;           ///< where it was then
  float mShareAfter = -1.0f;       ///< the veteran's share in the turn after
  float mXAfter = 0.0f;
  bool mSoldierLeft = true;        ///< no soldier of player 1 after the replacement
  float mEndX = 0.0f, mEndY = 0.0f;  ///< the veteran at the end
  float mEndShare = -1.0f;
};

KDReplacedWalkerRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

/// Player 1's first complex unit of the class.
KDComplexUnit* OwnersUnitOfClass(int32_t inClassID) {
  KDPlayer* const theOwner = gWorld.GetKDPlayer(kRwOwner);
  if (theOwner == nullptr) return nullptr;
  for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    auto* const theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == inClassID && theUnit->mHitPoints > 0 &&
        theUnit->mComplexUnit != nullptr) {
      return theUnit->mComplexUnit;
    }
  }
  return nullptr;
}

float ShareOf(const KDComplexUnit& inUnit) {
  const int32_t theMost = inUnit.GetMaxHitPoints();
  return theMost > 0 ? static_cast<float>(inUnit.mHitPoints) / static_cast<float>(theMost) : -1.0f;
}

/// The wounded soldier, as a scenario would place it.
class KDPlaceWalkerMessage : public NEMessage {
 public:
  KDPlaceWalkerMessage() : NEMessage(246, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kRwSoldierClass);
    KDPlayer* const theOwner = gWorld.GetKDPlayer(kRwOwner);
    if (theClass == nullptr || theOwner == nullptr) return;
    KDUnit* const theUnit = theClass->CreateUnitAt(theOwner, UMVector3{kRwStartX, kRwRow, 0.0f}, 0.0f);
    if (theUnit == nullptr) return;
    theUnit->mHitPoints =
        static_cast<int32_t>(std::floor(static_cast<float>(theUnit->GetMaxHitPoints()) * kRwShare + 0.5f));
    theUnit->Dereference();
  }
};

/// Orders the soldier across the row, through its owner's unit state
/// change as a move order is.
class KDWalkMessage : public NEMessage {
 public:
  KDWalkMessage() : NEMessage(247, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(kRwOwner);
    KDComplexUnit* const theUnit = OwnersUnitOfClass(kRwSoldierClass);
    if (theOwner == nullptr || theUnit == nullptr) return;
    theOwner->AddUnitStateChange(KDPUnitStateChange(1, theUnit, kkdaidPrepareToMove, 0,
        std::make_unique<KDUGLocation>(GE3DPoint(kRwEndX, kRwRow, 0.0f), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0)));
  }
};

/// The soldier becomes a veteran on its way, as a promotion replaces a unit.
class KDPromoteMessage : public NEMessage {
 public:
  KDPromoteMessage() : NEMessage(248, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDComplexUnit* const theUnit = OwnersUnitOfClass(kRwSoldierClass);
    KDUnitClass* const theVeteran = KDGetUnitClass(kRwVeteranClass);
    if (theUnit == nullptr || theVeteran == nullptr) return;
    sRecord->mShareBefore = ShareOf(*theUnit);
    sRecord->mXBefore = theUnit->GetPosition().x;
    KDReplaceUnit(theUnit, kRwOwner, theVeteran, true);
  }
};

/// Notes the veteran from inside a tick; changes nothing.
class KDWatchWalkerMessage : public NEMessage {
 public:
  explicit KDWatchWalkerMessage(uint32_t inTurn) : NEMessage(249, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    if (mTurn <= kRwReplaceTurn) return;
    if (OwnersUnitOfClass(kRwSoldierClass) != nullptr) sRecord->mSoldierLeft = false;
    const KDComplexUnit* const theVeteran = OwnersUnitOfClass(kRwVeteranClass);
    if (theVeteran == nullptr) return;
    if (mTurn == kRwReplaceTurn + 1) {
      sRecord->mShareAfter = ShareOf(*theVeteran);
      sRecord->mXAfter = theVeteran->GetPosition().x;
    }
    sRecord->mEndX = theVeteran->GetPosition().x;
    sRecord->mEndY = theVeteran->GetPosition().y;
    sRecord->mEndShare = ShareOf(*theVeteran);
  }

 private:
  uint32_t mTurn;
};

std::vector<NEMessage*> WalkerTurn(uint32_t inTurn) {
  std::vector<NEMessage*> theTurn;
  if (inTurn == kRwPlaceTurn) theTurn.push_back(new KDPlaceWalkerMessage);
  if (inTurn == kRwWalkTurn) theTurn.push_back(new KDWalkMessage);
  if (inTurn == kRwReplaceTurn) theTurn.push_back(new KDPromoteMessage);
  if (inTurn > kRwPlaceTurn) theTurn.push_back(new KDWatchWalkerMessage(inTurn));
  return theTurn;
}

KDReplacedWalkerRecord PlayWalker() {
  KDReplacedWalkerRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 2;  // 76 x 76 tiles, open ground along the row
  theRecord.mStarted = KDStartSeededGame(53, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kRwTurns, kRwTickRate, [](uint32_t inTurn) { return WalkerTurn(inTurn); });
  theSums.RunUntil(kRwTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

class KDReplacedWalkerGameTest : public KDEntryGameTest {
 protected:
  KDReplacedWalkerGameTest() : KDEntryGameTest("kdreplacedwalkergame") {}
};

TEST_F(KDReplacedWalkerGameTest, ASoldierReplacedMidWalkReachesItsPointWithItsShareOfHitPoints) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDReplacedWalkerRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayWalker());
    if (!theGames.back().mStarted) return;
    theGames.push_back(PlayWalker());
  }));
  ASSERT_EQ(KDMain(theOptions), 0);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDReplacedWalkerRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kRwTurns);
    // Replaced on its way, neither at its start nor at its end.
    ASSERT_GT(theGame.mShareBefore, 0.0f) << "the soldier was not there to replace";
    EXPECT_GT(theGame.mXBefore, kRwStartX + 1.0f);
    EXPECT_LT(theGame.mXBefore, kRwEndX - 1.0f);
    EXPECT_NEAR(theGame.mShareBefore, kRwShare, 0.02f);
    EXPECT_TRUE(theGame.mSoldierLeft) << "the soldier stayed beside the veteran";
    // The veteran stands where the soldier was, with its share.
    ASSERT_GE(theGame.mShareAfter, 0.0f) << "no veteran after the replacement";
    EXPECT_NEAR(theGame.mXAfter, theGame.mXBefore, 1.0f);
    EXPECT_NEAR(theGame.mShareAfter, theGame.mShareBefore, 0.01f);
    // It walked on to the soldier's point.
    EXPECT_NEAR(theGame.mEndX, kRwEndX, 1.0f);
    EXPECT_NEAR(theGame.mEndY, kRwRow, 1.0f);
    EXPECT_NEAR(theGame.mEndShare, theGame.mShareBefore, 0.01f);
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdreplacedwalkergame
