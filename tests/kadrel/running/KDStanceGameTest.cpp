// End to end through the program's own paths: a new game on the sample data
// where the two players make peace with each other by their diplomacy
// messages, then player 1 declares war by its own. A soldier of each stands
// within reach of the other: at peace neither is hurt; once player 1 is
// hostile its soldier attacks. Player 1 counts its citizens in its
// population, its town centre's class gives room, and its units hold their
// class's technology record from their owner's tree. Played twice, the
// game gives the same checksum at every turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"
#include "tests/kadrel/core/KDNewGameOptions.h"

namespace {

constexpr uint32_t kStanceTurns = 900;
constexpr uint8_t kStanceTickRate = 40;
constexpr uint32_t kStancePeaceTurn = 1;
constexpr uint32_t kStancePlaceTurn = 2;
constexpr uint32_t kStanceCountTurn = 3;
constexpr uint32_t kStancePeaceWatchTurn = 400;
constexpr uint32_t kStanceWarTurn = 401;
constexpr int32_t kStanceSoldierClass = 1905;
constexpr int32_t kStanceTownCentreClass = 507;
constexpr float kStanceSoldierX[3] = {0.0f, 24.0f, 26.0f};
constexpr float kStanceSoldierY = 40.0f;

struct KDStanceRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  // At the count turn, for player 1:
  int32_t mPopulation = -1;
  int32_t mPopulationOfUnits = 0;  ///< the population values of its living units, summed
  int32_t mHousingOfBuildings = 0;  ///< the housing values of its finished buildings, summed
  int32_t mUnitsWithRecord = 0;     ///< units whose technology record is their owner's
  int32_t mUnitsWithOtherRecord = 0;
  // At peace:
  bool mAlliedBothWays = false;
  bool mOneTeam = false;
  int32_t mHurtAtPeace = 0;  ///< soldiers below their maximum hit points
  // At the end:
  bool mHostileOneWay = false;
  bool mAlliesLeft = false;
  int32_t mEnemyHitPoints = -1;  ///< player 2's soldier; 0 when it fell
  int32_t mEnemyMaxHitPoints = 0;
};

KDTurnChecksums sStanceChecksums;
KDStanceRecord* sStanceRecord = nullptr;  ///< written on the simulation thread while the clock runs

KDComplexUnit* StanceSoldierOf(uint32_t inPlayer) {
  const KDPlayer* const thePlayer = gWorld.GetKDPlayer(inPlayer);
  for (RTSUnit* theUnit = thePlayer != nullptr ? thePlayer->GetFirstUnit() : nullptr; theUnit != nullptr;
       theUnit = theUnit->mNextPlayerUnit) {
    KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
    if (theComplex != nullptr && theComplex->mUnitClass->mClassID == kStanceSoldierClass) return theComplex;
  }
  return nullptr;
}

/// Places one soldier of each player, two tiles apart, and a town centre of
/// player 1, finished, as a scenario would.
class KDPlaceStanceSoldiersMessage : public NEMessage {
 public:
  KDPlaceStanceSoldiersMessage() : NEMessage(211, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p <= 2; ++p) KDPlaceFinishedUnit(gWorld.GetKDPlayer(p), kStanceSoldierClass, kStanceSoldierX[p], kStanceSoldierY);
    KDPlaceFinishedUnit(gWorld.GetKDPlayer(1), kStanceTownCentreClass, kStanceSoldierX[1], kStanceSoldierY - 12.0f);
  }
};

/// Looks at the game from inside a tick; changes nothing.
class KDWatchStanceMessage : public NEMessage {
 public:
  explicit KDWatchStanceMessage(uint32_t inTurn) : NEMessage(213, kNEAddressAll, 1, 0), mTurn(inTurn) {}
  void Execute() override {
    KDStanceRecord& r = *sStanceRecord;
    KDPlayer* const theOwner = gWorld.GetKDPlayer(1);
    KDPlayer* const theOther = gWorld.GetKDPlayer(2);
    if (theOwner == nullptr || theOther == nullptr) return;
    if (mTurn == kStanceCountTurn) {
      r.mPopulation = theOwner->GetPopulation(false, false);
      for (RTSUnit* theUnit = theOwner->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        const KDComplexUnit* const theComplex = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (theComplex == nullptr || theComplex->mHitPoints <= 0) continue;
        const KDPlayerClassValues& theValues = KDGetPlayerClassValues(theComplex->mUnitClass);
        r.mPopulationOfUnits += theValues.mPopulation;
        if (theComplex->mIsComplete != 0 && theComplex->mUnitClass->IsBuilding()) r.mHousingOfBuildings += theValues.mHousing;
        const KDTechTreeNode* const theRecord = KDUnitGetOwnerDatabaseRecord(*theComplex);
        if (theRecord == nullptr) continue;
        ++(theComplex->mTechnologyRecord == theRecord ? r.mUnitsWithRecord : r.mUnitsWithOtherRecord);
      }
    }
    const KDComplexUnit* const theOwn = StanceSoldierOf(1);
    const KDComplexUnit* const theEnemy = StanceSoldierOf(2);
    if (mTurn == kStancePeaceWatchTurn) {
      r.mAlliedBothWays = theOwner->mAllies == std::vector<KDPlayer*>{theOther} &&
                          theOther->mAllies == std::vector<KDPlayer*>{theOwner};
      r.mOneTeam = theOwner->GetTeam() != nullptr && theOwner->GetTeam() == theOther->GetTeam();
      for (const KDComplexUnit* theSoldier : {theOwn, theEnemy}) {
        if (theSoldier == nullptr || theSoldier->mHitPoints < theSoldier->GetMaxHitPoints()) ++r.mHurtAtPeace;
      }
    }
    if (mTurn + 1 == kStanceTurns) {
      r.mHostileOneWay = theOwner->GetStance(2) != 0 && theOther->GetStance(1) == 0;
      r.mAlliesLeft = !theOwner->mAllies.empty() || !theOther->mAllies.empty();
      r.mEnemyHitPoints = theEnemy != nullptr ? std::max<int32_t>(static_cast<int32_t>(theEnemy->mHitPoints), 0) : 0;
      if (KDUnitClass* const theClass = KDGetUnitClass(kStanceSoldierClass); theClass != nullptr) {
        r.mEnemyMaxHitPoints = theClass->mBaseHitPoints;
      }
    }
  }
  uint32_t mTurn;
};

/// A diplomacy message as player inSource's interface sends it.
NEMessage* StanceFrom(uint8_t inSource, int32_t inOther, uint32_t inStance) {
  auto* const theMessage = new KDMSetDiplomaticStance(inOther, inStance);
  if (inSource == 254) return KDSendAsHost(theMessage);
  theMessage->mSource = inSource;
  return theMessage;
}

KDStanceRecord PlayStances() {
  KDStanceRecord theRecord;
  sStanceRecord = &theRecord;
  KDGameOptions theOptions = KDNewGameOptions(2);
  theOptions.mMapSize = 1;
  theRecord.mStarted = KDStartSeededGame(31, theOptions);
  if (!theRecord.mStarted) return theRecord;
  uint8_t theOtherID = 0;
  {
    TSReadLockGuard theGuard(*gWorld.GetLock());
    if (const KDPlayer* const theOther = gWorld.GetKDPlayer(2)) theOtherID = theOther->mCommID;
  }
  sStanceChecksums.Listen();
  KDQueueTurns(kStanceTurns, kStanceTickRate, [theOtherID](uint32_t inTurn) {
    std::vector<NEMessage*> theMessages;
    if (inTurn == kStancePeaceTurn) {
      theMessages.push_back(StanceFrom(254, 2, 0));
      theMessages.push_back(StanceFrom(theOtherID, 1, 0));
    }
    if (inTurn == kStancePlaceTurn) theMessages.push_back(new KDPlaceStanceSoldiersMessage);
    if (inTurn == kStanceWarTurn) theMessages.push_back(StanceFrom(254, 2, 1));
    if (inTurn == kStanceCountTurn || inTurn == kStancePeaceWatchTurn || inTurn + 1 == kStanceTurns) {
      theMessages.push_back(new KDWatchStanceMessage(inTurn));
    }
    return theMessages;
  });
  sStanceChecksums.RunUntil(kStanceTurns);
  theRecord.mChecksums = sStanceChecksums.Sums();
  sStanceChecksums.Stop();
  sStanceRecord = nullptr;
  return theRecord;
}

class KDStanceGameTest : public KDEntryGameTest {
 protected:
  KDStanceGameTest() : KDEntryGameTest("kdstancegame") {}
};

TEST_F(KDStanceGameTest, PeaceSparesTheSoldiersAndWarByMessageSetsThemOnEachOtherTwiceAlike) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDStanceRecord> theGames = PlayTwiceInProgram<KDStanceRecord>([] { return PlayStances(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDStanceRecord& r : theGames) {
    ASSERT_TRUE(r.mStarted);
    ASSERT_EQ(r.mChecksums.size(), kStanceTurns);
    // The population and housing come from the classes' data.
    EXPECT_GT(r.mPopulation, 0);
    EXPECT_EQ(r.mPopulation, r.mPopulationOfUnits);
    EXPECT_EQ(r.mHousingOfBuildings, 10) << "the town centre's room";
    EXPECT_GT(r.mUnitsWithRecord, 0);
    EXPECT_EQ(r.mUnitsWithOtherRecord, 0);
    // Peace both ways: one team, and two soldiers side by side unhurt.
    EXPECT_TRUE(r.mAlliedBothWays);
    EXPECT_TRUE(r.mOneTeam);
    EXPECT_EQ(r.mHurtAtPeace, 0);
    // Player 1's war: its soldier hurts the other's.
    EXPECT_TRUE(r.mHostileOneWay);
    EXPECT_FALSE(r.mAlliesLeft);
    EXPECT_GT(r.mEnemyMaxHitPoints, 0);
    EXPECT_LT(r.mEnemyHitPoints, r.mEnemyMaxHitPoints);
  }
  EXPECT_EQ(theGames[0].mEnemyHitPoints, theGames[1].mEnemyHitPoints);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace
