// End to end through the program's own paths: a new game on the sample data
// where player 1 has two citizens and a soldier. Through the turn stream
// the player selects the citizens and orders a storehouse laid out where
// its soldier stands, as its interface would. The citizens walk over and
// raise the site while the soldier stands on its ground; once the
// storehouse is finished the soldier steps off its footprint onto free
// ground beside it. Played twice, the game gives the same checksum at
// every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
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

constexpr uint32_t kPushPlaceTurn = 2;
constexpr uint32_t kPushSetupTurns = 4;
constexpr uint32_t kPushSelectTurn = 5;
constexpr uint32_t kPushBuildTurn = 6;
constexpr uint32_t kPushTurns = 1500;
constexpr uint8_t kPushTickRate = 40;
constexpr int32_t kPushCitizenClass = 1040;
constexpr int32_t kPushSoldierClass = 1905;
constexpr int32_t kPushStorehouseClass = 1120;
constexpr uint32_t kPushStorehouseTechnology = 1004;
constexpr float kPushSoldierX = 26.0f;
constexpr float kPushSoldierY = 40.0f;

struct KDPushRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<uint32_t> mCitizens;
  uint32_t mSoldier = 0;
  uint32_t mSite = 0;
  bool mSoldierOnRisingSite = false;  ///< seen on the footprint while the site gained hit points
  int32_t mCompleteTurn = -1;
  bool mSoldierOnFinishedFootprint = true;  ///< at the turn after completion
  int32_t mSoldierDistanceAfter = -1;       ///< tiles from the footprint then
  bool mSoldierAlive = false;
  std::vector<int32_t> mSiteTile;     ///< the first tile (x, y) of the site's footprint
  std::vector<int32_t> mSoldierTiles; ///< the soldier's tiles (x, y) while the site rose, once each
};

KDTurnChecksums sPushChecksums;
KDPushRecord* sPushRecord = nullptr;  ///< written on the simulation thread while the clock runs

KDPlayer* PushPlayer() { return gWorld.GetKDPlayer(1); }

/// Places player 1's two citizens and its soldier, as a scenario would.
class KDPlacePushUnitsMessage : public NEMessage {
 public:
  KDPlacePushUnitsMessage() : NEMessage(221, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = PushPlayer();
    if (thePlayer == nullptr) return;
    KDPlaceFinishedUnit(thePlayer, kPushCitizenClass, kPushSoldierX - 6.0f, kPushSoldierY);
    KDPlaceFinishedUnit(thePlayer, kPushCitizenClass, kPushSoldierX - 6.0f, kPushSoldierY + 1.0f);
    KDPlaceFinishedUnit(thePlayer, kPushSoldierClass, kPushSoldierX, kPushSoldierY);
  }
};

/// The building's footprint: its first tile (x, y) and its size, laid out
/// from its position as the class lays its tiles.
struct KDFootprint {
  int32_t mX = 0, mY = 0, mSize = 1;
};

KDFootprint FootprintOf(const KDComplexUnit& inBuilding) {
  KDFootprint theFootprint;
  theFootprint.mSize = std::max(inBuilding.mUnitClass->mFootprintSize, 1);
  const GE3DPoint theCentre = inBuilding.GetPosition();
  inBuilding.mUnitClass->GetFootprintOrigin(theCentre.x, theCentre.y, theFootprint.mX, theFootprint.mY);
  return theFootprint;
}

/// How many tiles the unit's tile lies from the footprint (Chebyshev); 0 on it.
int32_t TilesFromFootprint(const KDUnit& inUnit, const KDFootprint& inFootprint) {
  const int32_t theLast = inFootprint.mSize - 1;
  const int32_t theDX = std::max({inFootprint.mX - inUnit.mTileX, inUnit.mTileX - (inFootprint.mX + theLast), 0});
  const int32_t theDY = std::max({inFootprint.mY - inUnit.mTileY, inUnit.mTileY - (inFootprint.mY + theLast), 0});
  return std::max(theDX, theDY);
}

/// Looks at the game from inside a tick; changes nothing.
class KDWatchPushMessage : public NEMessage {
 public:
  explicit KDWatchPushMessage(uint32_t inTurn) : NEMessage(213, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    KDPushRecord& r = *sPushRecord;
    const KDPlayer* const thePlayer = PushPlayer();
    if (thePlayer == nullptr) return;
    const KDComplexUnit* theSite = nullptr;
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const KDComplexUnit* const theUnit = static_cast<KDUnit*>(u)->mComplexUnit;
      if (theUnit != nullptr && theUnit->mUnitClass->mClassID == kPushStorehouseClass && theUnit->mHitPoints > 0) {
        theSite = theUnit;
      }
    }
    const RTSUnit* const theFound = r.mSoldier != 0 ? gWorld.FindUnit(r.mSoldier) : nullptr;
    const auto* const theSoldier = static_cast<const KDUnit*>(theFound);
    if (theSite == nullptr || theSoldier == nullptr) return;
    r.mSite = theSite->mUnitID;
    const KDFootprint theFootprint = FootprintOf(*theSite);
    if (r.mSiteTile.empty()) r.mSiteTile = {theFootprint.mX, theFootprint.mY};
    if (theSite->mIsComplete == 0) {
      const size_t n = r.mSoldierTiles.size();
      if (n == 0 || r.mSoldierTiles[n - 2] != theSoldier->mTileX || r.mSoldierTiles[n - 1] != theSoldier->mTileY) {
        r.mSoldierTiles.push_back(theSoldier->mTileX);
        r.mSoldierTiles.push_back(theSoldier->mTileY);
      }
      if (theSite->mHitPoints > 1 && TilesFromFootprint(*theSoldier, theFootprint) == 0) r.mSoldierOnRisingSite = true;
      return;
    }
    if (r.mCompleteTurn >= 0) return;
    r.mCompleteTurn = static_cast<int32_t>(mTurn);
    r.mSoldierDistanceAfter = TilesFromFootprint(*theSoldier, theFootprint);
    r.mSoldierOnFinishedFootprint = r.mSoldierDistanceAfter == 0;
    r.mSoldierAlive = theSoldier->mHitPoints > 0;
  }
  uint32_t mTurn;
};

void FindPushUnits(KDPushRecord& ioRecord) {
  TSReadLockGuard theGuard(*gWorld.GetLock());
  const KDPlayer* const thePlayer = PushPlayer();
  if (thePlayer == nullptr) return;
  for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = static_cast<KDUnit*>(u);
    if (theUnit->mUnitClass->mClassID == kPushCitizenClass && theUnit->mTileY >= static_cast<int32_t>(kPushSoldierY) - 1 &&
        theUnit->mTileY <= static_cast<int32_t>(kPushSoldierY) + 1 &&
        theUnit->mTileX == static_cast<int32_t>(kPushSoldierX) - 6) {
      ioRecord.mCitizens.push_back(u->mUnitID);
    }
    if (theUnit->mUnitClass->mClassID == kPushSoldierClass) ioRecord.mSoldier = u->mUnitID;
  }
}

KDPushRecord PlayPush() {
  KDPushRecord theRecord;
  sPushRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  sPushChecksums.Listen();
  KDQueueTurns(0, kPushSetupTurns, kPushTickRate, [](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == kPushPlaceTurn) theMessages.push_back(new KDPlacePushUnitsMessage);
    return theMessages;
  });
  sPushChecksums.RunUntil(kPushSetupTurns);
  FindPushUnits(theRecord);
  const std::vector<uint32_t> theCitizens = theRecord.mCitizens;
  // The soldier stands where the player lays the storehouse out.
  KDQueueTurns(kPushSetupTurns, kPushTurns, kPushTickRate, [&theCitizens](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == kPushSelectTurn) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits(theCitizens)));
    if (inTurn == kPushBuildTurn) {
      theMessages.push_back(KDSendAsHost(
          new KDMBuildUnit(kPushSoldierX, kPushSoldierY, kPushStorehouseTechnology, false, 0.0f)));
    }
    if (inTurn > kPushBuildTurn) theMessages.push_back(new KDWatchPushMessage(inTurn));
    return theMessages;
  });
  sPushChecksums.RunUntil(kPushTurns);
  theRecord.mChecksums = sPushChecksums.Sums();
  sPushChecksums.Stop();
  sPushRecord = nullptr;
  return theRecord;
}

class KDFootprintPushGameTest : public KDEntryGameTest {
 protected:
  KDFootprintPushGameTest() : KDEntryGameTest("kdfootprintpushgame") {}
};

TEST_F(KDFootprintPushGameTest, ASoldierStandingOnARisingSiteStepsOffWhenItIsFinishedTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDPushRecord> theGames = PlayTwiceInProgram<KDPushRecord>([] { return PlayPush(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDPushRecord& r : theGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mCitizens.size(), 2u);
    ASSERT_NE(r.mSoldier, 0u);
    ASSERT_EQ(r.mChecksums.size(), kPushTurns);
    ASSERT_NE(r.mSite, 0u) << "the order laid out no site";
    // The citizens raised the site with the soldier on its ground.
    EXPECT_TRUE(r.mSoldierOnRisingSite) << ::testing::PrintToString(r.mSiteTile) << " "
                                        << ::testing::PrintToString(r.mSoldierTiles);
    ASSERT_GE(r.mCompleteTurn, 0) << "the storehouse was never finished";
    // Finished, it took its whole footprint: the soldier stands beside it.
    EXPECT_FALSE(r.mSoldierOnFinishedFootprint);
    EXPECT_EQ(r.mSoldierDistanceAfter, 1);
    EXPECT_TRUE(r.mSoldierAlive);
  }
  EXPECT_EQ(theGames[0].mCompleteTurn, theGames[1].mCompleteTurn);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
