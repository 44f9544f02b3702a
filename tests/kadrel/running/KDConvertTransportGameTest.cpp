// End to end through the program's own paths: a new game on the sample data
// where player 2 has a land transport with two soldiers aboard, and player 1
// an inquisitor and two wagons. Player 1 selects its inquisitor and orders
// its conversion at the transport: the inquisitor walks into reach and
// casts, and the transport serves player 1 with its soldiers still aboard,
// given over with it, each player's statistics counting the change. Player
// 1 then orders its wagons to unpack and the camps to pack again. Played
// twice, the same checksum at every turn.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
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

namespace kdconverttransportgame {

constexpr uint8_t kCtTickRate = 20;
constexpr uint32_t kCtPlaceTurn = 2;
constexpr uint32_t kCtSetupTurns = 6;
constexpr uint32_t kCtConvertTurns = 300;  ///< 15 s: the walk into reach and the cast
constexpr uint32_t kCtPackTurns = 14;      ///< each of the unpack and pack orders
constexpr int32_t kInquisitor = 1955;
constexpr uint32_t kConversionTech = 1955;
constexpr int32_t kTransport = 1916;
constexpr int32_t kSoldier = 1905;
constexpr int32_t kWagon = 1953;
constexpr int32_t kCamp = 1954;
constexpr uint32_t kStatConverted = 5;
constexpr uint32_t kStatUnitsLost = 4;
constexpr UMVector3 kInquisitorAt{20.0f, 10.0f, 0.0f};
constexpr UMVector3 kTransportAt{20.0f, 22.0f, 0.0f};

/// A unit as the test sees it after a phase.
struct KDCtUnit {
  uint32_t mOwner = 0;
  int32_t mClassID = 0;
  int32_t mHitPoints = 0;
  int32_t mTileX = 0, mTileY = 0;
  uint32_t mCarrierClass = 0;  ///< the class of the unit that carries it, 0 when none
  bool operator==(const KDCtUnit&) const = default;
};

struct KDCtRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<KDCtUnit> mPlaced, mConverted, mUnpacked, mPacked;
  int32_t mConvertedStat = -1, mLostStat = -1;
  bool operator==(const KDCtRecord&) const = default;
};

/// The units as a scenario would place them: the soldiers aboard.
class KDCtPlaceMessage : public NEMessage {
 public:
  KDCtPlaceMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theFirst = gWorld.GetKDPlayer(1);
    KDPlayer* const theSecond = gWorld.GetKDPlayer(2);
    if (theFirst == nullptr || theSecond == nullptr) return;
    const auto Make = [](int32_t inClass, KDPlayer* inOwner, const UMVector3& inAt) -> KDUnit* {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      return theClass != nullptr ? theClass->CreateUnitAt(inOwner, inAt, 0.0f) : nullptr;
    };
    if (KDUnit* u = Make(kInquisitor, theFirst, kInquisitorAt)) u->Dereference();
    for (const float x : {14.0f, 24.0f}) {
      if (KDUnit* u = Make(kWagon, theFirst, UMVector3{x, 34.0f, 0.0f})) u->Dereference();
    }
    KDUnit* const theTransport = Make(kTransport, theSecond, kTransportAt);
    if (theTransport == nullptr) return;
    for (int i = 0; i < 2; ++i) {
      KDUnit* const theSoldier = Make(kSoldier, theSecond, kTransportAt);
      if (theSoldier == nullptr) continue;
      if (theTransport->mComplexUnit != nullptr && theSoldier->mComplexUnit != nullptr) {
        theTransport->mComplexUnit->LoadPassenger(theSoldier->mComplexUnit, true, false);
      }
      theSoldier->Dereference();
    }
    theTransport->Dereference();
  }
};

/// Every living unit of the test's classes, ordered by owner, class and id.
std::vector<KDCtUnit> Units(std::vector<uint32_t>* outWagonsOrCamps = nullptr) {
  std::map<std::tuple<uint32_t, int32_t, uint32_t>, KDCtUnit> theSorted;
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  for (uint32_t p = 1; p <= 2; ++p) {
    const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
    for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
      const auto* const theUnit = static_cast<const KDUnit*>(u);
      const KDComplexUnit* const theComplex = theUnit->mComplexUnit;
      if (theUnit->mUnitClass == nullptr || theComplex == nullptr || theUnit->mHitPoints < 1) continue;
      const int32_t theClass = theUnit->mUnitClass->mClassID;
      if (theClass != kTransport && theClass != kSoldier && theClass != kWagon && theClass != kCamp) continue;
      KDCtUnit theEntry{p, theClass, theUnit->mHitPoints, u->mTileX, u->mTileY, 0};
      if (theComplex->mContainer != nullptr && theComplex->mContainer->mUnitClass != nullptr) {
        theEntry.mCarrierClass = static_cast<uint32_t>(theComplex->mContainer->mUnitClass->mClassID);
        theEntry.mTileX = theEntry.mTileY = 0;  // aboard: where the carrier is
      }
      theSorted[{p, theClass, u->mUnitID}] = theEntry;
      if (outWagonsOrCamps != nullptr && p == 1 && (theClass == kWagon || theClass == kCamp)) {
        outWagonsOrCamps->push_back(u->mUnitID);
      }
    }
  }
  theLock->ReadUnlock();
  std::vector<KDCtUnit> theUnits;
  for (const auto& [theKey, theEntry] : theSorted) theUnits.push_back(theEntry);
  return theUnits;
}

uint32_t FirstOf(uint32_t inPlayer, int32_t inClass) {
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  const std::vector<uint32_t> theIDs = KDUnitIDsOf(inPlayer, inClass);
  theLock->ReadUnlock();
  return theIDs.empty() ? 0 : theIDs.front();
}

uint8_t CommIDOf(uint32_t inPlayer) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  return thePlayer != nullptr ? thePlayer->mCommID : 0;
}

KDCtRecord PlayConversion() {
  KDCtRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(53, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kCtSetupTurns, kCtTickRate, {{kCtPlaceTurn, new KDCtPlaceMessage}});
  theSums.RunUntil(kCtSetupTurns);
  theRecord.mPlaced = Units();
  const uint32_t theInquisitor = FirstOf(1, kInquisitor);
  const uint32_t theTransport = FirstOf(2, kTransport);
  const uint8_t theOwner = CommIDOf(1);
  uint8_t theSelection = 0;
  // Player 1 selects and orders as its interface would.
  const auto Order = [&](uint32_t inTurns, std::vector<uint32_t> inUnits, KDMessage* inOrder) {
    const uint8_t theNumber = ++theSelection;
    std::vector<std::pair<uint32_t, NEMessage*>> theTurns;
    theTurns.emplace_back(1, KDFromOwner(new KDMSelectTheseUnits(inUnits), theOwner, theNumber));
    theTurns.emplace_back(2, KDFromOwner(inOrder, theOwner, theNumber));
    KDQueueTurns(inTurns, kCtTickRate, theTurns);
  };
  Order(kCtConvertTurns, {theInquisitor},
        new KDMCastCalamity(0, theTransport, {kTransportAt.x, kTransportAt.y, 0.0f}, kConversionTech));
  theSums.RunUntil(kCtSetupTurns + kCtConvertTurns);
  theRecord.mConverted = Units();
  {
    TSReadWriteLock* const theLock = gWorld.GetLock();
    theLock->ReadLock();
    theRecord.mConvertedStat = gWorld.GetKDPlayer(1)->mStatistics.GetStat(kStatConverted);
    theRecord.mLostStat = gWorld.GetKDPlayer(2)->mStatistics.GetStat(kStatUnitsLost);
    theLock->ReadUnlock();
  }
  std::vector<uint32_t> theWagons;
  Units(&theWagons);
  Order(kCtPackTurns, theWagons, new KDMPackUnpack(0, false));
  theSums.RunUntil(kCtSetupTurns + kCtConvertTurns + kCtPackTurns);
  std::vector<uint32_t> theCamps;
  theRecord.mUnpacked = Units(&theCamps);
  Order(kCtPackTurns, theCamps, new KDMPackUnpack(0, true));
  theSums.RunUntil(kCtSetupTurns + kCtConvertTurns + 2 * kCtPackTurns);
  theRecord.mPacked = Units();
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  return theRecord;
}

size_t CountOf(const std::vector<KDCtUnit>& inUnits, uint32_t inOwner, int32_t inClass, uint32_t inCarrier = 0) {
  size_t theCount = 0;
  for (const KDCtUnit& u : inUnits) {
    if (u.mOwner == inOwner && u.mClassID == inClass && u.mCarrierClass == inCarrier) ++theCount;
  }
  return theCount;
}

class KDConvertTransportGameTest : public KDEntryGameTest {
 protected:
  KDConvertTransportGameTest() : KDEntryGameTest("kdconverttransportgame") {}
};

TEST_F(KDConvertTransportGameTest, AConvertedTransportServesItsNewOwnerWithItsSoldiersAboardAndWagonsPackAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCtRecord> theGames = PlayTwiceInProgram<KDCtRecord>(&PlayConversion);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCtRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kCtSetupTurns + kCtConvertTurns + 2 * kCtPackTurns);
    // Placed: the transport and its riders are player 2's.
    ASSERT_EQ(CountOf(g.mPlaced, 2, kTransport), 1u);
    ASSERT_EQ(CountOf(g.mPlaced, 2, kSoldier, kTransport), 2u) << "both soldiers aboard";
    ASSERT_EQ(CountOf(g.mPlaced, 1, kWagon), 2u);
    // Converted: everything aboard changed hands with the carrier.
    EXPECT_EQ(CountOf(g.mConverted, 1, kTransport), 1u);
    EXPECT_EQ(CountOf(g.mConverted, 2, kTransport), 0u);
    EXPECT_EQ(CountOf(g.mConverted, 1, kSoldier, kTransport), 2u) << "the soldiers ride on for player 1";
    EXPECT_EQ(CountOf(g.mConverted, 2, kSoldier), 0u);
    EXPECT_EQ(CountOf(g.mConverted, 2, kSoldier, kTransport), 0u);
    for (const KDCtUnit& u : g.mConverted) {
      if (u.mClassID == kSoldier) EXPECT_EQ(u.mHitPoints, 55) << "soldiers keep their hit points";
    }
    EXPECT_EQ(g.mConvertedStat, 1) << "one conversion counted for player 1";
    EXPECT_EQ(g.mLostStat, 1) << "one unit lost for player 2";
    // The wagons unpack into camps and pack back into wagons.
    EXPECT_EQ(CountOf(g.mUnpacked, 1, kCamp), 2u);
    EXPECT_EQ(CountOf(g.mUnpacked, 1, kWagon), 0u);
    EXPECT_EQ(CountOf(g.mPacked, 1, kWagon), 2u);
    EXPECT_EQ(CountOf(g.mPacked, 1, kCamp), 0u);
  }
  EXPECT_EQ(theGames[0].mConverted, theGames[1].mConverted);
  EXPECT_EQ(theGames[0].mPacked, theGames[1].mPacked);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdconverttransportgame
