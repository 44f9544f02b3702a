// End to end through the program's own paths: a new game on the sample data
// where player 1 has a damaged blockhouse with two soldiers garrisoned in
// it. Player 1 selects the blockhouse and studies its fortification: the
// blockhouse becomes the fortified one with its soldiers still inside, the
// same share of its hit points and its owner's statistics unchanged by the
// turn-over. Played twice, the same checksum at every turn.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMPlayerMessages.h"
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

namespace kdfortifygarrison {

constexpr uint8_t kFdTickRate = 20;
constexpr uint32_t kFdPlaceTurn = 2;
constexpr uint32_t kFdSetupTurns = 6;
constexpr uint32_t kFdFortifyTurns = 120;  ///< 6 s: the 2 s study and the turn-over
constexpr int32_t kFdBlockhouse = 1977;
constexpr int32_t kFdFortified = 1978;
constexpr uint32_t kFdFortification = 1977;
constexpr int32_t kFdSoldier = 1905;
constexpr uint32_t kFdStatUnitsLost = 4;
constexpr uint32_t kFdStatBuildingsLost = 1;
constexpr int32_t kFdBlockhouseHitPoints = 100;  ///< of 400: a quarter
constexpr UMVector3 kFdBlockhouseAt{16.0f, 16.0f, 0.0f};

/// A unit as the test sees it after a phase.
struct KDFdUnit {
  int32_t mClassID = 0;
  int32_t mHitPoints = 0;
  int32_t mMaxHitPoints = 0;
  uint32_t mCarrierClass = 0;  ///< the class of the unit that carries it, 0 when none
  bool operator==(const KDFdUnit&) const = default;
};

struct KDFdRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::vector<KDFdUnit> mPlaced, mFortified;
  int32_t mUnitsLost = -1, mBuildingsLost = -1;  ///< player 1's loss statistics after the turn-over
  bool operator==(const KDFdRecord&) const = default;
};

/// The units as a scenario would place them: the soldiers in the blockhouse,
/// the blockhouse damaged.
class KDFdPlaceMessage : public NEMessage {
 public:
  KDFdPlaceMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    if (theOwner == nullptr) return;
    const auto Make = [](int32_t inClass, KDPlayer* inOwner, const UMVector3& inAt) -> KDUnit* {
      KDUnitClass* const theClass = KDGetUnitClass(inClass);
      return theClass != nullptr ? theClass->CreateUnitAt(inOwner, inAt, 0.0f) : nullptr;
    };
    KDUnit* const theBlockhouse = Make(kFdBlockhouse, theOwner, kFdBlockhouseAt);
    if (theBlockhouse == nullptr) return;
    theBlockhouse->SetHitPoints(kFdBlockhouseHitPoints, false);
    for (int i = 0; i < 2; ++i) {
      KDUnit* const theSoldier = Make(kFdSoldier, theOwner, kFdBlockhouseAt);
      if (theSoldier == nullptr) continue;
      if (theBlockhouse->mComplexUnit != nullptr && theSoldier->mComplexUnit != nullptr) {
        theBlockhouse->mComplexUnit->LoadPassenger(theSoldier->mComplexUnit, true, false);
      }
      theSoldier->Dereference();
    }
    theBlockhouse->Dereference();
  }
};

/// Player 1's living blockhouses and soldiers, ordered by class and id.
std::vector<KDFdUnit> Units() {
  std::map<std::tuple<int32_t, uint32_t>, KDFdUnit> theSorted;
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  for (RTSUnit* u = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; u != nullptr; u = u->mNextPlayerUnit) {
    const auto* const theUnit = static_cast<const KDUnit*>(u);
    const KDComplexUnit* const theComplex = theUnit->mComplexUnit;
    if (theUnit->mUnitClass == nullptr || theComplex == nullptr || theUnit->mHitPoints < 1) continue;
    const int32_t theClass = theUnit->mUnitClass->mClassID;
    if (theClass != kFdBlockhouse && theClass != kFdFortified && theClass != kFdSoldier) continue;
    KDFdUnit theEntry{theClass, theUnit->mHitPoints, theUnit->GetMaxHitPoints(), 0};
    if (theComplex->mContainer != nullptr && theComplex->mContainer->mUnitClass != nullptr) {
      theEntry.mCarrierClass = static_cast<uint32_t>(theComplex->mContainer->mUnitClass->mClassID);
    }
    theSorted[{theClass, u->mUnitID}] = theEntry;
  }
  std::vector<KDFdUnit> theUnits;
  for (const auto& [theKey, theEntry] : theSorted) theUnits.push_back(theEntry);
  return theUnits;
}

KDFdRecord PlayFortification() {
  KDFdRecord theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(59, theOptions);
  if (!theRecord.mStarted) return theRecord;
  KDTurnChecksums theSums;
  theSums.Listen(true);
  KDQueueTurns(kFdSetupTurns, kFdTickRate, {{kFdPlaceTurn, new KDFdPlaceMessage}});
  theSums.RunUntil(kFdSetupTurns);
  TSReadWriteLock* const theLock = gWorld.GetLock();
  theLock->ReadLock();
  theRecord.mPlaced = Units();
  const std::vector<uint32_t> theBlockhouses = KDUnitIDsOf(1, kFdBlockhouse);
  const uint8_t theOwner = gWorld.GetKDPlayer(1) != nullptr ? gWorld.GetKDPlayer(1)->mCommID : 0;
  theLock->ReadUnlock();
  if (theBlockhouses.size() != 1) return theRecord;
  // Player 1 selects the blockhouse and orders the study as its interface
  // would.
  const uint32_t theBlockhouse = theBlockhouses.front();
  KDQueueTurns(kFdFortifyTurns, kFdTickRate,
               {{1, KDFromOwner(new KDMSelectTheseUnits({theBlockhouse}), theOwner, 1)},
                {2, KDFromOwner(new KDMResearchTechnology(theBlockhouse, kFdFortification, false, 0), theOwner, 1)}});
  theSums.RunUntil(kFdSetupTurns + kFdFortifyTurns);
  theLock->ReadLock();
  theRecord.mFortified = Units();
  if (const KDPlayer* const thePlayer = gWorld.GetKDPlayer(1)) {
    theRecord.mUnitsLost = thePlayer->mStatistics.GetStat(kFdStatUnitsLost);
    theRecord.mBuildingsLost = thePlayer->mStatistics.GetStat(kFdStatBuildingsLost);
  }
  theLock->ReadUnlock();
  theSums.Stop();
  theRecord.mChecksums = theSums.Sums();
  return theRecord;
}

size_t CountOf(const std::vector<KDFdUnit>& inUnits, int32_t inClass, uint32_t inCarrier = 0) {
  size_t theCount = 0;
  for (const KDFdUnit& u : inUnits) {
    if (u.mClassID == inClass && u.mCarrierClass == inCarrier) ++theCount;
  }
  return theCount;
}

const KDFdUnit* Find(const std::vector<KDFdUnit>& inUnits, int32_t inClass) {
  for (const KDFdUnit& u : inUnits) {
    if (u.mClassID == inClass) return &u;
  }
  return nullptr;
}

class KDFortifyGarrisonGameTest : public KDEntryGameTest {
 protected:
  KDFortifyGarrisonGameTest() : KDEntryGameTest("kdfortifygarrison") {}
};

TEST_F(KDFortifyGarrisonGameTest, AGarrisonedBlockhouseBecomesTheFortifiedOneWithItsGarrisonAndHitPointShare) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDFdRecord> theGames = PlayTwiceInProgram<KDFdRecord>(&PlayFortification);
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDFdRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kFdSetupTurns + kFdFortifyTurns);
    // Placed: the soldiers are in the damaged blockhouse.
    ASSERT_EQ(CountOf(g.mPlaced, kFdBlockhouse), 1u);
    ASSERT_EQ(CountOf(g.mPlaced, kFdSoldier, kFdBlockhouse), 2u) << "both soldiers garrisoned";
    // Fortified: the new class holds the garrison and a quarter of its
    // larger hit points.
    EXPECT_EQ(CountOf(g.mFortified, kFdBlockhouse), 0u);
    ASSERT_EQ(CountOf(g.mFortified, kFdFortified), 1u);
    EXPECT_EQ(CountOf(g.mFortified, kFdSoldier, kFdFortified), 2u) << "the garrison stays inside";
    const KDFdUnit* const theFortified = Find(g.mFortified, kFdFortified);
    ASSERT_NE(theFortified, nullptr);
    EXPECT_EQ(theFortified->mMaxHitPoints, 800);
    EXPECT_EQ(theFortified->mHitPoints, 200) << "a quarter of 800";
    for (const KDFdUnit& u : g.mFortified) {
      if (u.mClassID == kFdSoldier) EXPECT_EQ(u.mHitPoints, u.mMaxHitPoints) << "the soldiers are untouched";
    }
    // The old blockhouse left the world as a turn-over, not as a loss.
    EXPECT_EQ(g.mUnitsLost, 0);
    EXPECT_EQ(g.mBuildingsLost, 0);
  }
  EXPECT_EQ(theGames[0].mFortified, theGames[1].mFortified);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdfortifygarrison
