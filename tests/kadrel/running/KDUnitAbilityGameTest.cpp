// End to end through the program's own paths: a new game on the sample data
// (48 by 48 tiles) between a Stonefolk host, whose civilization holds the
// hiding power (50), and a Hill Clans player. The host has a hiding scout
// in the west; the other player has two raiders in the east, which it
// orders, as its interface sends the orders, to the middle of the map and
// then onto the scout. The scout, standing still, hides after the power's
// delay, and shows again when the raiders come near. The game is played
// twice and gives the same checksum at every turn and ends with the same
// zones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/calamities/KDZoneBase.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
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

namespace kdability {

constexpr uint32_t kAbTurns = 600;
constexpr uint8_t kAbTickRate = 20;  ///< ticks per second: 600 turns are 30 s
constexpr uint32_t kAbPlaceTurn = 2;
constexpr uint32_t kAbToMiddleTurn = 8;
constexpr uint32_t kAbToScoutTurn = 260;
constexpr int32_t kAbScoutClass = 2036;
constexpr int32_t kAbRaiderClass = 2038;
constexpr int32_t kAbStonefolk = 1;
constexpr int32_t kAbHillClans = 3;
constexpr float kAbScoutX = 8.0f, kAbScoutY = 10.0f;
constexpr float kAbMiddleX = 24.0f, kAbMiddleY = 24.0f;

struct KDAbilityRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  int32_t mHiddenTurn = -1;    ///< the first turn the scout was hidden
  int32_t mShownTurn = -1;     ///< the first turn after that it showed again
  bool mHiddenAtEnd = true;
  std::string mZoneDump;
};

KDTurnChecksums sChecksums;
KDAbilityRecord* sRecord = nullptr;

KDComplexUnit* FirstOf(uint32_t inPlayer, int32_t inClass) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
    if (theUnit != nullptr && theUnit->mUnitClass->mClassID == inClass) return theUnit;
  }
  return nullptr;
}

void Place(uint32_t inPlayer, int32_t inClassID, float inX, float inY, int32_t inHitPoints) {
  KDUnitClass* const theClass = KDGetUnitClass(inClassID);
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  if (theClass == nullptr || thePlayer == nullptr) return;
  KDUnit* const theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f);
  if (theUnit == nullptr) return;
  if (inHitPoints > 0) theUnit->SetHitPoints(inHitPoints, true);
  theUnit->Dereference();
}

/// The scout and the raiders, as a scenario would place them.
class KDPlaceAbilityUnitsMessage : public NEMessage {
 public:
  KDPlaceAbilityUnitsMessage() : NEMessage(236, kNEAddressAll, 1, 0) {}
  void Execute() override {
    Place(1, kAbScoutClass, kAbScoutX, kAbScoutY, 0);
    Place(2, kAbRaiderClass, 40.0f, 23.0f, 0);
    Place(2, kAbRaiderClass, 40.0f, 25.0f, 0);
  }
};

/// Notes the scout's state every turn; changes nothing.
class KDWatchAbilitiesMessage : public NEMessage {
 public:
  explicit KDWatchAbilitiesMessage(uint32_t inTurn) : NEMessage(237, kNEAddressAll, 1, 0), mTurn(static_cast<int32_t>(inTurn)) {}
  void Execute() override {
    const KDComplexUnit* const theScout = FirstOf(1, kAbScoutClass);
    const bool theHidden = theScout != nullptr && theScout->mIsCamouflaged != 0;
    if (theHidden && sRecord->mHiddenTurn < 0) sRecord->mHiddenTurn = mTurn;
    if (!theHidden && sRecord->mHiddenTurn >= 0 && sRecord->mShownTurn < 0) sRecord->mShownTurn = mTurn;
  }

 private:
  int32_t mTurn;
};

uint8_t CommOf(uint32_t inPlayer) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  return thePlayer != nullptr ? thePlayer->mCommID : 0;
}

/// Turns [inFirst, inLast).
void QueueAbilityTurns(uint32_t inFirst, uint32_t inLast) {
  const uint8_t theRaiders = CommOf(2);
  std::vector<uint32_t> theRaiderIDs;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    theRaiderIDs = KDUnitIDsOf(2, kAbRaiderClass);
  }
  KDQueueTurns(inFirst, inLast, kAbTickRate, [&](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kAbPlaceTurn) theMessages.push_back(new KDPlaceAbilityUnitsMessage);
    // The raiders' player selects its raiders and sends them on.
    if ((t == kAbToMiddleTurn || t + 1 == kAbToScoutTurn) && !theRaiderIDs.empty()) {
      theMessages.push_back(KDFromOwner(new KDMSelectTheseUnits(theRaiderIDs), theRaiders, 1));
    }
    if (t == kAbToMiddleTurn + 1) {
      theMessages.push_back(KDFromOwner(
          new KDMPathTo(kAbMiddleX, kAbMiddleY, true, true, 0.0f, true, false, false, false), theRaiders, 1));
    }
    if (t == kAbToScoutTurn) {
      theMessages.push_back(KDFromOwner(
          new KDMPathTo(kAbScoutX + 2.0f, kAbScoutY, true, true, 0.0f, true, false, false, false), theRaiders, 1));
    }
    if (t > kAbPlaceTurn) theMessages.push_back(new KDWatchAbilitiesMessage(t));
    return theMessages;
  });
}

void RecordAbilityEnd(KDAbilityRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDComplexUnit* const theScout = FirstOf(1, kAbScoutClass);
  ioRecord.mHiddenAtEnd = theScout != nullptr && theScout->mIsCamouflaged != 0;
  FSMemoryFile theDump;
  gZoneManager.DumpOutOfSynchInfo(theDump);
  ioRecord.mZoneDump.assign(theDump.GetBytes().begin(), theDump.GetBytes().begin() + theDump.GetPosition());
}

KDGameOptions AbilityOptions() {
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mPlayerSlots[0].mCivilization = kAbStonefolk;
  theOptions.mPlayerSlots[1].mCivilization = kAbHillClans;
  return theOptions;
}

/// A new game played to the end.
KDAbilityRecord PlayAbilities() {
  KDAbilityRecord theRecord;
  sRecord = &theRecord;
  theRecord.mStarted = KDStartSeededGame(62, AbilityOptions());
  if (!theRecord.mStarted) return theRecord;
  sChecksums.Listen();
  QueueAbilityTurns(0, kAbToMiddleTurn);
  sChecksums.RunUntil(kAbToMiddleTurn);
  QueueAbilityTurns(kAbToMiddleTurn, kAbTurns);
  sChecksums.RunUntil(kAbTurns);
  theRecord.mChecksums = sChecksums.Sums();
  RecordAbilityEnd(theRecord);
  sChecksums.Stop();
  sRecord = nullptr;
  return theRecord;
}

class KDUnitAbilityGameTest : public KDEntryGameTest {
 protected:
  KDUnitAbilityGameTest() : KDEntryGameTest("kdability") {}
};

TEST_F(KDUnitAbilityGameTest, AStillScoutHidesUntilEnemyRaidersComeNearTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDAbilityRecord> theGames = PlayTwiceInProgram<KDAbilityRecord>([] { return PlayAbilities(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDAbilityRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kAbTurns);
    // The scout hides once it has stood still for the power's 2 s (40
    // turns), and shows again when the raiders come within 3 tiles.
    EXPECT_GE(theGame.mHiddenTurn, static_cast<int32_t>(kAbPlaceTurn + 40));
    EXPECT_LT(theGame.mHiddenTurn, static_cast<int32_t>(kAbPlaceTurn + 80));
    EXPECT_GT(theGame.mShownTurn, static_cast<int32_t>(kAbToScoutTurn));
    EXPECT_FALSE(theGame.mHiddenAtEnd);
    // It stayed hidden while the raiders were far.
    EXPECT_GT(theGame.mShownTurn, static_cast<int32_t>(kAbToScoutTurn));
  }
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
  EXPECT_EQ(theGames[0].mZoneDump, theGames[1].mZoneDump);
}

}  // namespace kdability
