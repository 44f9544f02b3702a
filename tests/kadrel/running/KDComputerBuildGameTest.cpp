// End to end through the program's own paths: a new game between two
// computer players opened through the game state. Each gets a town centre
// and six citizens of its civilization, as a scenario would place them, and
// is asked for a storehouse, as a scenario's order would. The build managers
// find places, lay out sites and send builders, taken from the citizen class
// of their civilization (never the town centre), and a citizen walks to its
// site and raises it to completion within the minute. The town centre, placed
// finished, counts its housing for its owner. Played twice,
// the game gives the same checksum at every turn and the same buildings.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdcpbuildgame {

constexpr uint8_t kBgRate = 10;        ///< ticks per second: 100 ms of game clock each
constexpr uint32_t kBgTurns = 600;     ///< one tick each: a minute of game clock
constexpr uint32_t kBgPlaceTurn = 2;
constexpr uint32_t kBgOrderTurn = 5;
/// The storehouse: citizens of the first civilization raise it (12 s of one
/// citizen's work).
constexpr int32_t kBgStorehouse = 1120;
constexpr int32_t kBgCitizenDefine = 0;
constexpr int32_t kBgTownCentreDefine = 4;
constexpr int32_t kBgCitizens = 6;

float HomeRow(uint32_t inPlayer) { return 8.0f + 20.0f * static_cast<float>(inPlayer - 1); }

/// Places each computer player's town centre and citizens, the classes its
/// civilization names for the roles.
class KDBgPlaceMessage : public NEMessage {
 public:
  KDBgPlaceMessage() : NEMessage(261, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      KDPlaceFinishedUnit(thePlayer, thePlayer->GetCivSpecificUnitClassID(kBgTownCentreDefine), 10.0f, HomeRow(p));
      const int32_t theCitizen = thePlayer->GetCivSpecificUnitClassID(kBgCitizenDefine);
      for (int32_t i = 0; i < kBgCitizens; ++i) {
        KDPlaceFinishedUnit(thePlayer, theCitizen, 8.0f + static_cast<float>(i), HomeRow(p) + 5.0f);
      }
    }
  }
};

/// Asks every computer player for a storehouse, as a scenario's order
/// would: the rest is the computer player's own work.
class KDBgOrderMessage : public NEMessage {
 public:
  KDBgOrderMessage() : NEMessage(263, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      if (p->mCivilizationManager != nullptr) p->mCivilizationManager->RequestBuilding(kBgStorehouse, 1, 0);
    }
  }
};

/// One site a computer player laid out after the placing.
struct KDBgSite {
  int32_t mClass = 0;
  bool mComplete = false;
  std::set<int32_t> mBuilderClasses;  ///< classes of its owner's units seen under a build order on it
  bool operator==(const KDBgSite&) const = default;
};

struct KDBgRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::map<uint32_t, int32_t> mCitizenClass;                ///< by player
  bool mCitizenIsBuilding = false;                          ///< some player's citizen class is a building
  std::map<uint32_t, std::map<uint32_t, KDBgSite>> mSites;  ///< by player, then unit id
  std::map<uint32_t, std::set<uint32_t>> mPlaced;           ///< units standing after the placing
  /// By player, after the placing: its housing capacity and the housing of
  /// the finished buildings placed for it.
  std::map<uint32_t, std::pair<int32_t, int32_t>> mPlacedHousing;
  bool operator==(const KDBgRecord& inOther) const {
    return mSites == inOther.mSites && mCitizenClass == inOther.mCitizenClass &&
           mPlacedHousing == inOther.mPlacedHousing && mCitizenIsBuilding == inOther.mCitizenIsBuilding;
  }
};

KDTurnChecksums sBgChecksums;
std::mutex sBgLock;
KDBgRecord* sBgRecord = nullptr;  ///< guarded by sBgLock

/// Notes, as each turn begins, each computer player's new buildings and
/// which of its units hold build orders on them.
class KDBgObserveMessage : public NEMessage {
 public:
  KDBgObserveMessage() : NEMessage(262, kNEAddressAll, 1, 0) {}
  void Execute() override {
    std::lock_guard<std::mutex> theGuard(sBgLock);
    if (sBgRecord == nullptr || gArtificialIntelligence == nullptr) return;
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      std::set<uint32_t>& thePlaced = sBgRecord->mPlaced[p->GetNumber()];
      const bool theFirst = thePlaced.empty();
      const int32_t theCitizen = p->GetCivSpecificUnitClassID(kBgCitizenDefine);
      sBgRecord->mCitizenClass[p->GetNumber()] = theCitizen;
      KDUnitClass* const theCitizenClass = KDGetUnitClass(theCitizen);
      if (theCitizenClass == nullptr || theCitizenClass->IsBuilding()) sBgRecord->mCitizenIsBuilding = true;
      auto& theSites = sBgRecord->mSites[p->GetNumber()];
      std::vector<const KDUnit*> theBuilders;
      for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mHitPoints <= 0 || theUnit->mUnitClass == nullptr) continue;
        if (theFirst) {
          thePlaced.insert(theUnit->mUnitID);
          auto& [theCapacity, theHousing] = sBgRecord->mPlacedHousing[p->GetNumber()];
          theCapacity = p->mHousingCapacity;
          if (theUnit->mUnitClass->IsBuilding()) theHousing += p->GetHousingOf(theUnit);
          continue;
        }
        if (theUnit->mUnitClass->IsBuilding() && thePlaced.count(theUnit->mUnitID) == 0) {
          KDBgSite& s = theSites[theUnit->mUnitID];
          s.mClass = theUnit->mUnitClass->mClassID;
          s.mComplete = theUnit->mComplexUnit != nullptr && theUnit->mComplexUnit->mIsComplete != 0;
        }
        const KDComplexUnit* const theWorker = theUnit->mComplexUnit;
        const KDUnitGoal* const theGoal = theWorker != nullptr ? theWorker->mCurrentGoal : nullptr;
        if (theGoal != nullptr && theGoal->mGoalType == kkdugtBuildRepair) theBuilders.push_back(theUnit);
      }
      for (const KDUnit* theBuilder : theBuilders) {
        const KDUnit* const theTarget = theBuilder->mComplexUnit->mCurrentGoal->GetTargetUnit();
        const auto theSite = theTarget != nullptr ? theSites.find(theTarget->mUnitID) : theSites.end();
        if (theSite != theSites.end()) theSite->second.mBuilderClasses.insert(theBuilder->mUnitClass->mClassID);
      }
    }
  }
};

KDBgRecord PlayBuildGame() {
  KDBgRecord theRecord;
  theRecord.mStarted = KDStartSeededGame(47, KDComputerSlotOptions(2));
  if (!theRecord.mStarted) return theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sBgLock);
    sBgRecord = &theRecord;
  }
  sBgChecksums.Listen(true);
  KDQueueTurns(0, kBgTurns, kBgRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kBgPlaceTurn) theMessages.push_back(new KDBgPlaceMessage);
    if (t == kBgOrderTurn) theMessages.push_back(new KDBgOrderMessage);
    if (t > kBgPlaceTurn) theMessages.push_back(new KDBgObserveMessage);
    return theMessages;
  });
  sBgChecksums.RunUntil(kBgTurns);
  sBgChecksums.Stop();
  theRecord.mChecksums = sBgChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sBgLock);
  sBgRecord = nullptr;
  return theRecord;
}

class KDComputerBuildGameTest : public KDEntryGameTest {
 protected:
  KDComputerBuildGameTest() : KDEntryGameTest("kdcpbuildgame") {}
};

TEST_F(KDComputerBuildGameTest, ComputerPlayersCitizensRaiseTheBuildingsTheirBuildManagerLaysOutAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDBgRecord> theGames = PlayTwiceInProgram<KDBgRecord>([] { return PlayBuildGame(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDBgRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kBgTurns);
    ASSERT_EQ(g.mSites.size(), 2u);
    EXPECT_FALSE(g.mCitizenIsBuilding);
    int32_t theRaised = 0;  ///< sites raised to completion by their owner's citizens
    for (const auto& [theNumber, theSites] : g.mSites) {
      SCOPED_TRACE("player " + std::to_string(theNumber));
      const int32_t theCitizen = g.mCitizenClass.at(theNumber);
      // The town centre placed finished houses as one raised would.
      const auto [theCapacity, theHousing] = g.mPlacedHousing.at(theNumber);
      EXPECT_GT(theHousing, 0);
      EXPECT_EQ(theCapacity, theHousing);
      for (const auto& [theID, s] : theSites) {
        // Only citizens take build orders: the town centre never does.
        for (int32_t theBuilder : s.mBuilderClasses) EXPECT_EQ(theBuilder, theCitizen) << "site " << theID;
        if (s.mComplete && s.mBuilderClasses.count(theCitizen) != 0) ++theRaised;
      }
    }
    EXPECT_GE(theRaised, 1) << "no site laid out by a build manager was raised by a citizen";
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdcpbuildgame
