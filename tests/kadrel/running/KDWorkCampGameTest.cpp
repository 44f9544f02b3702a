// End to end through the turn stream: a new game on the sample data where
// each of two players has a town centre, three citizens and nature's gold
// mine. Player 1's mine lies four tiles from its centre, player 2's six.
// Each player selects its citizens and orders them to gather the mine, as
// its interface would; the citizens walk, dig and carry their loads to the
// centre. Each centre counts the gatherers that bring their loads to it,
// and a load player 1 brings from near its centre arrives with the
// work-camp bonus of the workers counted then; player 2's loads from
// farther away arrive as carried. The game is played twice with the same
// checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/communications/KDMSelectionMessages.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/running/KDGameFormPlaySupport.h"

namespace kdworkcampgame {

constexpr uint8_t kCampTickRate = 40;
constexpr uint32_t kCampSetupTurns = 6;
constexpr uint32_t kCampWorkTurns = 1600;  ///< forty seconds: several trips each
constexpr int32_t kCampCitizenClass = 1040;
constexpr int32_t kCampCentreClass = 507;
constexpr int32_t kCampMineClass = 50;
constexpr int32_t kCampGold = 4;
constexpr int32_t kCampGatherers = 3;
constexpr int32_t kCampSmallCampDefine = 4;
constexpr int32_t kCampLargeCampDefine = 5;
/// Where each player's units stand: the centre, its citizens south of it and
/// the mine north of it, near for player 1 and far for player 2.
constexpr std::array<float, 2> kCampCentreX{16.0f, 44.0f};
constexpr float kCampCentreY = 24.0f, kCampCitizenY = 20.0f;
constexpr std::array<float, 2> kCampMineY{28.0f, 30.0f};

struct KDWorkCampRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::array<std::vector<int32_t>, 2> mDeliveries;  ///< each turn's gold gain of a player that gained
  std::array<int32_t, 2> mSiteWorkers{};            ///< the most workers each centre counted at once
  bool mLargeCamp = true;  ///< the players' civilization names a large work camp
  int32_t mSmallCamp = 0;  ///< the class it names as its small one
  float mBonusRate = 0.0f;
  int32_t mBonusCap = 0;
};

KDTurnChecksums sChecksums;
std::array<int32_t, 2> sLastGold{};
std::array<int32_t, 2> sMostWorkers{};
std::array<std::vector<int32_t>, 2> sGains;
std::array<std::vector<uint32_t>, 2> sCitizens;
std::array<uint32_t, 2> sMines{};
std::array<uint32_t, 2> sCentres{};

void MakeUnit(int32_t inClass, KDPlayer* inOwner, float inX, float inY) {
  KDUnitClass* const theClass = KDGetUnitClass(inClass);
  KDUnit* const theUnit =
      theClass != nullptr && inOwner != nullptr ? theClass->CreateUnitAt(inOwner, UMVector3{inX, inY, 0.0f}, 0.0f) : nullptr;
  if (theUnit != nullptr) theUnit->Dereference();  // the owner and the world hold it now
}

/// The placed units' ids, which the world gives them once placed: each
/// player's centre and citizens (by id), and the mine in the centre's column.
void FindPlacedUnits() {
  const KDPlayer* const theNature = gWorld.GetKDPlayer(0);
  for (size_t p = 0; p < 2; ++p) {
    const KDPlayer* const theOwner = gWorld.GetKDPlayer(static_cast<uint32_t>(p + 1));
    if (theOwner == nullptr || theNature == nullptr) continue;
    for (RTSUnit* u = theOwner->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const int32_t theClass = static_cast<KDUnit*>(u)->mUnitClass->mClassID;
      if (theClass == kCampCentreClass) sCentres[p] = u->mUnitID;
      if (theClass == kCampCitizenClass) sCitizens[p].push_back(u->mUnitID);
    }
    std::sort(sCitizens[p].begin(), sCitizens[p].end());
    for (RTSUnit* u = theNature->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<KDUnit*>(u);
      if (theUnit->mUnitClass->mClassID == kCampMineClass &&
          theUnit->mTileX == static_cast<int32_t>(kCampCentreX[p])) {
        sMines[p] = u->mUnitID;
      }
    }
  }
}

/// Places both players' centres, citizens and mines, as a scenario would.
class KDPlaceCampMessage : public NEMessage {
 public:
  KDPlaceCampMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theNature = gWorld.GetKDPlayer(0);
    for (size_t p = 0; p < 2; ++p) {
      KDPlayer* const theOwner = gWorld.GetKDPlayer(static_cast<uint32_t>(p + 1));
      if (theOwner == nullptr) continue;
      MakeUnit(kCampCentreClass, theOwner, kCampCentreX[p], kCampCentreY);
      for (int32_t i = 0; i < kCampGatherers; ++i) {
        MakeUnit(kCampCitizenClass, theOwner, kCampCentreX[p] - 2.0f + 2.0f * static_cast<float>(i), kCampCitizenY);
      }
      MakeUnit(kCampMineClass, theNature, kCampCentreX[p], kCampMineY[p]);
      sLastGold[p] = theOwner->GetResourceAmount(kCampGold);
    }
  }
};

/// Notes each player's gold gain of the tick it runs in.
class KDGoldProbeMessage : public NEMessage {
 public:
  KDGoldProbeMessage() : NEMessage(223, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (size_t p = 0; p < 2; ++p) {
      const KDPlayer* const theOwner = gWorld.GetKDPlayer(static_cast<uint32_t>(p + 1));
      if (theOwner == nullptr) continue;
      const int32_t theGold = theOwner->GetResourceAmount(kCampGold);
      if (theGold != sLastGold[p]) sGains[p].push_back(theGold - sLastGold[p]);
      sLastGold[p] = theGold;
      const auto* const theCentre = dynamic_cast<const KDUnit*>(gWorld.FindUnit(sCentres[p]));
      if (theCentre != nullptr && theCentre->mComplexUnit != nullptr) {
        sMostWorkers[p] = std::max(sMostWorkers[p], theCentre->mComplexUnit->mWorkerCount);
      }
    }
  }
};

/// An order as player inNumber's machine sends it.
NEMessage* SendAs(uint32_t inNumber, KDMessage* inMessage) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inNumber);
  inMessage->mSource = thePlayer != nullptr ? thePlayer->mCommID : 0;
  gCommunications->StampLocalInput(*inMessage);
  std::vector<uint8_t> theBuffer;
  inMessage->ExportMessage(theBuffer);
  inMessage->Dereference();
  return NEMessage::CreateMessage(theBuffer.data(), static_cast<uint32_t>(theBuffer.size()));
}

KDWorkCampRecord PlayWorkCamp() {
  KDWorkCampRecord theRecord;
  KDFormTurns theTurns(kCampTickRate, 1, sChecksums);
  for (size_t p = 0; p < 2; ++p) {
    sGains[p].clear();
    sCitizens[p].clear();
    sCentres[p] = 0;
    sMines[p] = 0;
    sMostWorkers[p] = -1;
  }
  uint32_t theTurn = 0;
  theRecord.mStarted = theTurns.StartGame(61, kCampSetupTurns, new KDPlaceCampMessage, theTurn);
  if (!theRecord.mStarted) return theRecord;
  // Each player selects its three citizens, then orders them to its mine.
  std::vector<NEMessage*> theOrders;
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    FindPlacedUnits();
    for (uint32_t p = 0; p < 2; ++p) {
      theOrders.push_back(SendAs(p + 1, new KDMSelectTheseUnits(sCitizens[p])));
      theOrders.push_back(SendAs(p + 1, new KDMGatherResource(sMines[p], false)));
    }
    theLock->ReadUnlock();
  }
  KDQueueTurns(kCampWorkTurns, kCampTickRate, [&theOrders](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == 0) theMessages = theOrders;
    theMessages.push_back(new KDGoldProbeMessage);
    return theMessages;
  });
  theTurn += kCampWorkTurns;
  sChecksums.RunUntil(theTurn);
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    for (size_t p = 0; p < 2; ++p) {
      theRecord.mDeliveries[p] = sGains[p];
      theRecord.mSiteWorkers[p] = sMostWorkers[p];
    }
    if (const KDPlayer* const theOwner = gWorld.GetKDPlayer(1)) {
      theRecord.mLargeCamp = KDGetUnitClass(theOwner->GetCivSpecificUnitClassID(kCampLargeCampDefine)) != nullptr;
      theRecord.mSmallCamp = theOwner->GetCivSpecificUnitClassID(kCampSmallCampDefine);
      if (const KDUnitClass* const theCamp = KDGetUnitClass(theRecord.mSmallCamp)) {
        theRecord.mBonusRate = theCamp->mBonusRate;
        theRecord.mBonusCap = theCamp->mBonusCap;
      }
    }
    theLock->ReadUnlock();
  }
  theRecord.mChecksums = sChecksums.Sums();
  sChecksums.Stop();
  return theRecord;
}

class KDWorkCampGameTest : public KDEntryGameTest {
 protected:
  KDWorkCampGameTest() : KDEntryGameTest("kdworkcampgame") {}
};

TEST_F(KDWorkCampGameTest, LoadsGatheredNearATownCentreArriveWithTheWorkCampBonusTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDWorkCampRecord> theGames = PlayTwiceInProgram<KDWorkCampRecord>(&PlayWorkCamp);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDWorkCampRecord& theGame : theGames) {
    ASSERT_TRUE(theGame.mStarted);
    // The sample's civilization names no large work camp; its small one is
    // the town centre, a tenth per worker for up to four workers.
    EXPECT_FALSE(theGame.mLargeCamp);
    EXPECT_EQ(theGame.mSmallCamp, kCampCentreClass);
    ASSERT_GT(theGame.mBonusRate, 0.0f);
    ASSERT_GT(theGame.mBonusCap, 0);
    // Each centre counts the citizens that bring their gold to it: all
    // three at once while they work.
    EXPECT_EQ(theGame.mSiteWorkers, (std::array<int32_t, 2>{kCampGatherers, kCampGatherers}));
    ASSERT_FALSE(theGame.mDeliveries[0].empty()) << "player 1 delivered nothing";
    ASSERT_FALSE(theGame.mDeliveries[1].empty()) << "player 2 delivered nothing";
    // Player 2's loads come from six tiles away and arrive as carried (two
    // loads in one tick arrive together).
    const int32_t theLoad = *std::min_element(theGame.mDeliveries[1].begin(), theGame.mDeliveries[1].end());
    for (int32_t theGain : theGame.mDeliveries[1]) EXPECT_EQ(theGain % theLoad, 0) << theGain;
    // Player 1's loads from four tiles away arrive with the bonus of the
    // workers the centre counts as each arrives: a load alone is one of
    // these amounts, and the bonus of the full three shows.
    std::vector<int32_t> theAmounts;
    for (int32_t n = 0; n <= std::min(kCampGatherers, theGame.mBonusCap); ++n) {
      const float f = theGame.mBonusRate * static_cast<float>(n);
      theAmounts.push_back(static_cast<int32_t>(std::floor((1.0f + f) * static_cast<float>(theLoad) + 0.5f)));
    }
    ASSERT_GT(theAmounts.back(), theLoad);
    for (int32_t theGain : theGame.mDeliveries[0]) {
      EXPECT_TRUE(theGain >= 2 * theLoad || std::find(theAmounts.begin(), theAmounts.end(), theGain) != theAmounts.end())
          << theGain;
    }
    EXPECT_NE(std::find(theGame.mDeliveries[0].begin(), theGame.mDeliveries[0].end(), theAmounts.back()),
              theGame.mDeliveries[0].end());
  }
  EXPECT_EQ(theGames[0].mDeliveries, theGames[1].mDeliveries);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdworkcampgame
