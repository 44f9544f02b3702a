// End to end through the program's own paths: a new game on the sample data
// where player 1 has two wagons, one of them hurt. The player selects both
// and orders them to unpack: each becomes a camp near where it stood, the hurt
// one at the same share of its hit points. The player then selects the
// camps and orders them to pack: the wagons come back where the camps
// stood, with the share kept.
// Played twice, the same checksum at every turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMAbilityOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace kdpackgame {

constexpr uint8_t kPackTickRate = 20;
constexpr uint32_t kPackPlaceTurn = 2;
constexpr uint32_t kPackHurtTurn = 3;
constexpr uint32_t kPackSetupTurns = 6;
constexpr uint32_t kPackUnpackedTurns = 20;  ///< the unpack order's turns
constexpr uint32_t kPackTurns = 34;          ///< and the pack order's
constexpr uint8_t kPackHost = 254;
constexpr int32_t kWagonClass = 1953;
constexpr int32_t kCampClass = 1954;

/// A unit of the host's as the test sees it after a phase.
struct KDPackUnit {
  int32_t mClassID = 0;
  int32_t mHitPoints = 0;
  int32_t mTileX = 0, mTileY = 0;
  bool operator==(const KDPackUnit&) const = default;
};

struct KDPackRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<KDPackUnit> mPlaced, mUnpacked, mPacked;  ///< by tile, after each phase
  std::vector<uint32_t> mCampIDs;
};

class KDPlaceWagonsMessage : public NEMessage {
 public:
  KDPlaceWagonsMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDUnitClass* const theClass = KDGetUnitClass(kWagonClass);
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kPackHost);
    if (theClass == nullptr || thePlayer == nullptr) return;
    for (const float x : {14.0f, 24.0f}) {
      if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{x, 14.0f, 0.0f}, 0.0f)) theUnit->Dereference();
    }
  }
};

/// The first wagon takes a blow of a quarter of its hit points.
class KDHurtWagonMessage : public NEMessage {
 public:
  KDHurtWagonMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const thePlayer = gWorld.FindPlayerByID(kPackHost);
    for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      auto* const theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mClassID == kWagonClass) {
        theUnit->mComplexUnit->SetHitPoints(theUnit->GetMaxHitPoints() * 3 / 4, false);
        return;
      }
    }
  }
};

/// The host's living wagons and camps, ordered by tile.
std::vector<KDPackUnit> HostUnits(std::vector<uint32_t>* outIDs = nullptr) {
  std::map<std::pair<int32_t, int32_t>, std::pair<KDPackUnit, uint32_t>> theByTile;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->WriteLock();
  if (const KDPlayer* const thePlayer = gWorld.FindPlayerByID(kPackHost)) {
    for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* theUnit = static_cast<const KDUnit*>(u);
      if (theUnit->mUnitClass == nullptr || theUnit->mHitPoints < 1) continue;
      const int32_t theClass = theUnit->mUnitClass->mClassID;
      if (theClass != kWagonClass && theClass != kCampClass) continue;
      theByTile[{u->mTileY, u->mTileX}] = {KDPackUnit{theClass, theUnit->mHitPoints, u->mTileX, u->mTileY}, u->mUnitID};
    }
  }
  theLock->WriteUnlock();
  std::vector<KDPackUnit> theUnits;
  for (const auto& [theTile, theEntry] : theByTile) {
    theUnits.push_back(theEntry.first);
    if (outIDs != nullptr) outIDs->push_back(theEntry.second);
  }
  return theUnits;
}

/// The host selects the units and orders them to pack or unpack.
void QueueOrder(uint32_t inTurns, const std::vector<uint32_t>& inUnits, bool inPack) {
  KDQueueTurns(inTurns, kPackTickRate, [=](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == 1) theMessages.push_back(KDSendAsHost(new KDMSelectTheseUnits(inUnits)));
    if (inTurn == 2) theMessages.push_back(KDSendAsHost(new KDMPackUnpack(0, inPack)));
    return theMessages;
  });
}

KDPackRecord PlayPacking() {
  KDPackRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(47, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kPackSetupTurns, kPackTickRate,
               {{kPackPlaceTurn, new KDPlaceWagonsMessage}, {kPackHurtTurn, new KDHurtWagonMessage}});
  theSums.RunUntil(kPackSetupTurns);
  std::vector<uint32_t> theWagons;
  theRecord.mPlaced = HostUnits(&theWagons);
  QueueOrder(kPackUnpackedTurns - kPackSetupTurns, theWagons, false);
  theSums.RunUntil(kPackUnpackedTurns);
  theRecord.mUnpacked = HostUnits(&theRecord.mCampIDs);
  QueueOrder(kPackTurns - kPackUnpackedTurns, theRecord.mCampIDs, true);
  theSums.RunUntil(kPackTurns);
  theRecord.mPacked = HostUnits();
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  return theRecord;
}

class KDPackGameTest : public KDEntryGameTest {
 protected:
  KDPackGameTest() : KDEntryGameTest("kdpackgame") {}
};

TEST_F(KDPackGameTest, WagonsOrderedToUnpackBecomeCampsAndPackBackKeepingTheirShareOfHitPointsAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDPackRecord> theGames = PlayTwiceInProgram<KDPackRecord>(&PlayPacking);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDPackRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    ASSERT_EQ(theGame.mChecksums.size(), kPackTurns);
    ASSERT_EQ(theGame.mPlaced.size(), 2u) << "both wagons were placed";
    EXPECT_EQ(theGame.mPlaced[0].mHitPoints, 150) << "the first was hurt";
    EXPECT_EQ(theGame.mPlaced[1].mHitPoints, 200);
    ASSERT_EQ(theGame.mUnpacked.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(theGame.mPlaced[i].mClassID, kWagonClass);
      EXPECT_EQ(theGame.mUnpacked[i].mClassID, kCampClass) << "the wagon unpacked";
      // The camp goes to the nearest place of its region where it fits.
      EXPECT_LE(std::abs(theGame.mUnpacked[i].mTileX - theGame.mPlaced[i].mTileX), 2) << "near where it stood";
      EXPECT_LE(std::abs(theGame.mUnpacked[i].mTileY - theGame.mPlaced[i].mTileY), 2);
    }
    EXPECT_EQ(theGame.mUnpacked[0].mHitPoints, 300) << "three quarters of the camp's";
    EXPECT_EQ(theGame.mUnpacked[1].mHitPoints, 400);
    ASSERT_EQ(theGame.mPacked.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(theGame.mPacked[i].mClassID, kWagonClass) << "packed again";
      EXPECT_EQ(theGame.mPacked[i].mHitPoints, theGame.mPlaced[i].mHitPoints) << "at the wagon's old share";
      EXPECT_EQ(theGame.mPacked[i].mTileX, theGame.mUnpacked[i].mTileX) << "where the camp stood";
      EXPECT_EQ(theGame.mPacked[i].mTileY, theGame.mUnpacked[i].mTileY);
    }
  }
  EXPECT_EQ(theGames[0].mCampIDs, theGames[1].mCampIDs);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdpackgame
