// End to end through the program's own paths: a new game on the sample data
// where player 1 has a healer and two wounded soldiers, one beside it and
// one a few tiles off. The idle healer's own search finds one of them,
// tends it back to full hit points, then finds the other and heals it too,
// walking where it must; a soldier of the other player stays as wounded.
// The game is played twice and gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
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

constexpr uint32_t kHealTurns = 1000;
constexpr uint8_t kHealTickRate = 40;  ///< ticks per second
constexpr uint32_t kHealPlaceTurn = 2;
constexpr uint32_t kHealEarlyTurn = 120;  ///< three seconds after the placing
constexpr int32_t kHealSoldierClass = 1905;
constexpr int32_t kHealerClass = 1933;
constexpr int32_t kWoundedHitPoints = 20;

/// What one game showed.
struct KDHealRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  int32_t mFullHitPoints = 0;
  int32_t mNearEarly = 0;   ///< the near soldier's hit points at the early turn
  int32_t mFarEarly = 0;    ///< the far soldier's hit points at the early turn
  int32_t mNearEnd = 0;
  int32_t mFarEnd = 0;
  int32_t mStrangerEnd = 0;  ///< the other player's wounded soldier at the end
  bool mHealerHadHealOrder = false;
  uint32_t mIDs = 0;  ///< how many of the four placed units were found
};

KDTurnChecksums sHealChecksums;
KDHealRecord* sHealRecord = nullptr;  ///< written on the simulation thread while the clock runs
uint32_t sNearID = 0, sFarID = 0, sStrangerID = 0, sHealerID = 0;

void PlaceHealUnit(int32_t inClassID, uint32_t inPlayer, float inX, float inY, int32_t inHitPoints) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return;
  KDUnit* const theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f);
  if (theUnit == nullptr) return;
  if (inHitPoints > 0) theUnit->SetHitPoints(inHitPoints, true);
  theUnit->Dereference();  // the owner and the world hold it now
}

/// The id of the player's unit of the class standing where it was placed.
uint32_t FindPlacedUnit(uint32_t inPlayer, int32_t inClassID, float inX, float inY) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (thePlayer == nullptr) return 0;
  for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    const KDUnit* const theKDUnit = static_cast<KDUnit*>(theUnit);
    const GE3DPoint thePosition = theKDUnit->GetPosition();
    if (theKDUnit->mUnitClass != nullptr && theKDUnit->mUnitClass->mClassID == inClassID &&
        std::fabs(thePosition.x - inX) < 0.01f && std::fabs(thePosition.y - inY) < 0.01f) {
      return theUnit->mUnitID;
    }
  }
  return 0;
}

/// Places the healer and the wounded, as a scenario would.
class KDPlaceWoundedMessage : public NEMessage {
 public:
  KDPlaceWoundedMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    PlaceHealUnit(kHealerClass, 1, 10.0f, 10.0f, 0);
    PlaceHealUnit(kHealSoldierClass, 1, 11.0f, 10.0f, kWoundedHitPoints);
    PlaceHealUnit(kHealSoldierClass, 1, 16.0f, 10.0f, kWoundedHitPoints);
    // Far enough that no one of either side sees the other.
    PlaceHealUnit(kHealSoldierClass, 2, 50.0f, 50.0f, kWoundedHitPoints);
  }
};

const KDComplexUnit* FindOwnedUnit(uint32_t inPlayer, uint32_t inID) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (thePlayer == nullptr || inID == 0) return nullptr;
  const RTSUnit* const theUnit = thePlayer->FindUnitByID(inID);
  return theUnit != nullptr ? static_cast<const KDUnit*>(theUnit)->mComplexUnit : nullptr;
}

int32_t OwnedHitPoints(uint32_t inPlayer, uint32_t inID) {
  const KDComplexUnit* const theUnit = FindOwnedUnit(inPlayer, inID);
  return theUnit != nullptr ? theUnit->mHitPoints : -1;
}

/// Finds the placed units once the world has taken them in; changes nothing.
class KDFindPlacedMessage : public NEMessage {
 public:
  KDFindPlacedMessage() : NEMessage(224, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sHealerID = FindPlacedUnit(1, kHealerClass, 10.0f, 10.0f);
    sNearID = FindPlacedUnit(1, kHealSoldierClass, 11.0f, 10.0f);
    sFarID = FindPlacedUnit(1, kHealSoldierClass, 16.0f, 10.0f);
    sStrangerID = FindPlacedUnit(2, kHealSoldierClass, 50.0f, 50.0f);
  }
};

/// Looks at the units from inside a tick; changes nothing.
class KDObserveHealMessage : public NEMessage {
 public:
  KDObserveHealMessage() : NEMessage(222, kNEAddressAll, 1, 0) {}
  void Execute() override {
    sHealRecord->mNearEarly = OwnedHitPoints(1, sNearID);
    sHealRecord->mFarEarly = OwnedHitPoints(1, sFarID);
  }
};

/// Notes every turn whether the healer holds a heal order in front.
class KDWatchHealerMessage : public NEMessage {
 public:
  KDWatchHealerMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    const KDComplexUnit* const theHealer = FindOwnedUnit(1, sHealerID);
    if (theHealer != nullptr && theHealer->mCurrentGoal != nullptr &&
        theHealer->mCurrentGoal->mGoalType == kkdugtHealUnit) {
      sHealRecord->mHealerHadHealOrder = true;
    }
  }
};

void RunHealTurns() {
  for (uint32_t t = 0; t < kHealTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kHealPlaceTurn) theMessages.push_back(new KDPlaceWoundedMessage);
    if (t == kHealPlaceTurn + 1) theMessages.push_back(new KDFindPlacedMessage);
    if (t == kHealEarlyTurn) theMessages.push_back(new KDObserveHealMessage);
    if (t > kHealPlaceTurn && t % 10 == 0) theMessages.push_back(new KDWatchHealerMessage);
    gPhysicsThread->QueueServerMessage(
        new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kHealTickRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sHealChecksums.RunUntil(kHealTurns);
}

KDHealRecord PlayHeal() {
  KDHealRecord theRecord;
  sHealRecord = &theRecord;
  sNearID = sFarID = sStrangerID = sHealerID = 0;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(29, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sHealChecksums.Listen();
  RunHealTurns();
  theRecord.mChecksums = sHealChecksums.Sums();
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  if (const KDComplexUnit* theNear = FindOwnedUnit(1, sNearID); theNear != nullptr) {
    theRecord.mFullHitPoints = theNear->GetMaxHitPoints();
  }
  theRecord.mIDs = (sHealerID != 0 ? 1u : 0u) + (sNearID != 0 ? 1u : 0u) + (sFarID != 0 ? 1u : 0u) + (sStrangerID != 0 ? 1u : 0u);
  theRecord.mNearEnd = OwnedHitPoints(1, sNearID);
  theRecord.mFarEnd = OwnedHitPoints(1, sFarID);
  theRecord.mStrangerEnd = OwnedHitPoints(2, sStrangerID);
  theLock->ReadUnlock();
  sHealChecksums.Stop();
  sHealRecord = nullptr;
  return theRecord;
}

class KDHealGameTest : public KDEntryGameTest {
 protected:
  KDHealGameTest() : KDEntryGameTest("kdhealgame") {}
};

TEST_F(KDHealGameTest, HealerTendsTheWoundedOfItsSideTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDHealRecord> theGames = PlayTwiceInProgram<KDHealRecord>(&PlayHeal);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDHealRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kHealTurns);
    ASSERT_GT(theGame.mFullHitPoints, kWoundedHitPoints)
        << "near " << theGame.mNearEarly << "/" << theGame.mNearEnd << ", far " << theGame.mFarEarly << "/"
        << theGame.mFarEnd << ", stranger " << theGame.mStrangerEnd << ", ids " << theGame.mIDs;
    EXPECT_TRUE(theGame.mHealerHadHealOrder);
    // One at a time: the first found gains while the other waits.
    EXPECT_EQ(std::min(theGame.mNearEarly, theGame.mFarEarly), kWoundedHitPoints);
    EXPECT_GT(std::max(theGame.mNearEarly, theGame.mFarEarly), kWoundedHitPoints);
    // Both end whole; the healer walked to the second one.
    EXPECT_EQ(theGame.mNearEnd, theGame.mFullHitPoints);
    EXPECT_EQ(theGame.mFarEnd, theGame.mFullHitPoints);
    // Another player's wounded soldier, out of everyone's sight, is not healed.
    EXPECT_EQ(theGame.mStrangerEnd, kWoundedHitPoints);
  }
  EXPECT_EQ(theGames[0].mNearEarly, theGames[1].mNearEarly);
  EXPECT_EQ(theGames[0].mFarEarly, theGames[1].mFarEarly);
  for (uint32_t t = 0; t < kHealTurns; ++t) {
    ASSERT_EQ(theGames[0].mChecksums[t], theGames[1].mChecksums[t]) << "turn " << t;
  }
}

}  // namespace
