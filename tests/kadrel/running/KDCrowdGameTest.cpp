// End to end through the program's own paths: a new game on the sample data
// (76 x 76) with two players and three hundred soldiers in four blocks, two
// pairs of enemy blocks a few tiles apart. The soldiers find their targets,
// walk into range and fight; meanwhile the host's town centre trains a
// healer on the player's order. The host saves the game halfway, with the
// fights and the training under way; the saved game, loaded, plays every
// later turn with the checksum of the game that was saved, and saved again
// at once it writes the file it loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMLoadingMessages.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/core/KDKadrel.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdcrowdgame {

constexpr uint8_t kCrowdTickRate = 40;
constexpr uint32_t kCrowdPlaceTurn = 2;
constexpr uint32_t kCrowdSetupTurns = 6;
constexpr uint32_t kCrowdTurns = 300;
constexpr uint32_t kCrowdSaveTurn = 150;  ///< saved at the end of the turn before
constexpr int32_t kCrowdSoldierClass = 1905;
constexpr int32_t kCrowdCentreClass = 507;
constexpr int32_t kCrowdHealerTech = 1006;
constexpr int32_t kCrowdHealerClass = 1933;
constexpr int32_t kCrowdBlock = 75;        ///< soldiers in one block
constexpr int32_t kCrowdBlockColumns = 15;
constexpr int32_t kCrowdResourceKinds = 7;
constexpr uint8_t kCrowdHost = 254;  ///< the host's own player, who orders and saves

/// What one game showed.
struct KDCrowdRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  uint32_t mCentre = 0;
  int32_t mSoldiers = 0;   ///< placed, alive or not, at the save turn
  int32_t mFighting = 0;   ///< soldiers under an attack order at the save turn
  int32_t mWalked = 0;     ///< soldiers away from where they were placed at the save turn
  bool mTrained = false;   ///< the centre trains the healer, or sent it out, at the save turn
  std::string mLoadReport;
  std::string mSavedAgainDifference;
};

KDCrowdRecord* sRecord = nullptr;  ///< written on the simulation thread while the clock runs

/// The place of soldier inIndex of block inBlock: blocks 0 and 1 face each
/// other in the south-west, 2 and 3 in the north-east.
UMVector3 SoldierPlace(int32_t inBlock, int32_t inIndex) {
  const float theX = static_cast<float>(8 + 2 * (inIndex % kCrowdBlockColumns)) + (inBlock >= 2 ? 36.0f : 0.0f);
  const float theRow = static_cast<float>(2 * (inIndex / kCrowdBlockColumns));
  const float theY = (inBlock % 2 == 0 ? 8.0f + theRow : 30.0f - theRow) + (inBlock >= 2 ? 36.0f : 0.0f);
  return UMVector3{theX, theY, 0.0f};
}

/// Places the four blocks, the host's in blocks 0 and 2, and the host's
/// town centre, as a scenario would.
class KDPlaceCrowdMessage : public NEMessage {
 public:
  KDPlaceCrowdMessage() : NEMessage(231, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theSoldier = KDGetUnitClass(kCrowdSoldierClass);
    KDUnitClass* const theCentre = KDGetUnitClass(kCrowdCentreClass);
    if (theSoldier == nullptr || theCentre == nullptr) return;
    KDPlayer* const theHost = gWorld.FindPlayerByID(kCrowdHost);
    if (theHost == nullptr) return;
    KDPlayer* const theOther = gWorld.GetKDPlayer(theHost->GetNumber() == 1 ? 2 : 1);
    for (int32_t b = 0; b < 4; ++b) {
      KDPlayer* const thePlayer = b % 2 == 0 ? theHost : theOther;
      if (thePlayer == nullptr) continue;
      for (int32_t i = 0; i < kCrowdBlock; ++i) {
        if (KDUnit* theUnit = theSoldier->CreateUnitAt(thePlayer, SoldierPlace(b, i), 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      }
    }
    if (KDUnit* theUnit = theCentre->CreateUnitAt(theHost, UMVector3{10.0f, 62.0f, 0.0f}, 0.0f)) {
      theUnit->Dereference();
    }
  }
};

/// Looks at the crowd from inside the tick before the save; changes nothing.
class KDLookAtCrowdMessage : public NEMessage {
 public:
  KDLookAtCrowdMessage() : NEMessage(232, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p <= 2; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
        const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
        if (theUnit == nullptr || theUnit->mUnitClass == nullptr) continue;
        if (theUnit->mUnitClass->mClassID == kCrowdCentreClass && theUnit->mResearchItem == kCrowdHealerTech) {
          sRecord->mTrained = true;
        }
        if (theUnit->mUnitClass->mClassID == kCrowdHealerClass) sRecord->mTrained = true;
        if (theUnit->mUnitClass->mClassID != kCrowdSoldierClass) continue;
        ++sRecord->mSoldiers;
        if (theUnit->mCurrentGoal != nullptr && theUnit->mCurrentGoal->mGoalType == kkdugtAttackUnit) ++sRecord->mFighting;
        bool thePlacedHere = false;
        for (int32_t b = 0; b < 4 && !thePlacedHere; ++b) {
          for (int32_t i = 0; i < kCrowdBlock && !thePlacedHere; ++i) {
            const UMVector3 thePlace = SoldierPlace(b, i);
            thePlacedHere = theUnit->mTileX == static_cast<int32_t>(thePlace.x) && theUnit->mTileY == static_cast<int32_t>(thePlace.y);
          }
        }
        if (!thePlacedHere) ++sRecord->mWalked;
      }
    }
  }
};

/// The game from its start: placed, then the host orders the healer, and
/// the host saves as "crowd" at the end of the turn before the save turn.
KDCrowdRecord PlayCrowd() {
  KDCrowdRecord theRecord;
  sRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 2;
  theRecord.mStarted = KDStartSeededGame(61, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  // Without the session's share, which the save changes.
  theSums.Listen(true);
  KDQueueTurns(kCrowdSetupTurns, kCrowdTickRate, {{kCrowdPlaceTurn, new KDPlaceCrowdMessage}});
  theSums.RunUntil(kCrowdSetupTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->WriteLock();
  if (KDPlayer* const theOwner = gWorld.FindPlayerByID(kCrowdHost)) {
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kCrowdCentreClass) theRecord.mCentre = u->mUnitID;
    }
    // The scenario's purse: a new test game starts with nothing.
    for (int32_t k = 0; k < kCrowdResourceKinds; ++k) theOwner->SetResourceAmount(k, 100);
  }
  theLock->WriteUnlock();
  constexpr uint32_t theSave = kCrowdSaveTurn - kCrowdSetupTurns;
  KDQueueTurns(kCrowdTurns - kCrowdSetupTurns, kCrowdTickRate,
               {{1, KDSendAsHost(new KDMSelectTheseUnits({theRecord.mCentre}))},
                {2, KDSendAsHost(new KDMResearchTechnology(theRecord.mCentre, kCrowdHealerTech, false, 0))},
                {theSave - 1, new KDLookAtCrowdMessage},
                {theSave - 1, KDSendAsHost(new KDMLoadOrSaveGame(UWideString("crowd"), 0, false, true, 0, false))}});
  theSums.RunUntil(kCrowdTurns);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  sRecord = nullptr;
  return theRecord;
}

/// The saved game loaded as the load screen does, saved again at once, and
/// played from the save turn to the end.
KDCrowdRecord LoadAndPlayOn() {
  KDCrowdRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("crowd", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  theRecord.mSavedAgainDifference = KDSaveAgainAndCompare("crowd");
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kCrowdTurns - kCrowdSaveTurn, kCrowdTickRate, std::vector<std::pair<uint32_t, NEMessage*>>{});
  theSums.RunUntil(kCrowdTurns - kCrowdSaveTurn);
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  return theRecord;
}

class KDCrowdGameTest : public KDEntryGameTest {
 protected:
  KDCrowdGameTest() : KDEntryGameTest("kdcrowdgame") {}
};

// Soldiers fall all through the fight, so the save holds some still dying:
// the loaded game keeps them until their deaths run out, as the saved one.
TEST_F(KDCrowdGameTest, ACrowdSavedHalfwayLoadsPlaysOnTickForTickAndSavesTheSameFileAgain) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCrowdRecord> theGames = PlaySavedAndLoadedInProgram<KDCrowdRecord>(&PlayCrowd, &LoadAndPlayOn);
  ASSERT_EQ(theGames.size(), 2u);
  const KDCrowdRecord& theSaving = theGames[0];
  const KDCrowdRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theSaving.mStarted);
  // Saved with the crowd in the thick of it: soldiers had walked and were
  // fighting, and the centre had taken the order to train.
  EXPECT_EQ(theSaving.mSoldiers, 4 * kCrowdBlock);
  EXPECT_GT(theSaving.mWalked, 20);
  EXPECT_GT(theSaving.mFighting, 0);
  EXPECT_TRUE(theSaving.mTrained);
  ASSERT_EQ(theSaving.mChecksums.size(), kCrowdTurns);
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  // Loaded and saved again at once, the game writes what it loaded.
  EXPECT_EQ(theLoaded.mSavedAgainDifference, "");
  // Every later turn as if never saved.
  ASSERT_EQ(theLoaded.mChecksums.size(), kCrowdTurns - kCrowdSaveTurn);
  for (uint32_t t = kCrowdSaveTurn; t < kCrowdTurns; ++t) {
    ASSERT_EQ(theLoaded.mChecksums[t - kCrowdSaveTurn], theSaving.mChecksums[t]) << "turn " << t;
  }
}

}  // namespace kdcrowdgame
