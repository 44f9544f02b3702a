// End to end through the program's own paths: a new random-map game between
// two computer players, opened through the game state as the host opens it
// and played turn by turn. Walls are allowed on the map and the game starts
// in epoch 5, whose wall and gate classes the sample names. Each computer
// player lists its enemy against the town centre it starts with; the first
// wall check comes 510 seconds after the economy's first turn, and from then
// on every 30 seconds it asks for the route its enemy's units would take to
// its town centre and examines the route row after row of its search table.
// Played twice, the game gives the same checksum at every turn and the same
// wall state.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPCivilizationManager.h"
#include "kadrel/ai/KDCPWallManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/persistent/KDGameState.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

namespace kdcpwallgame {

constexpr uint8_t kWgRate = 10;          ///< ticks per second: 100 ms of game clock each
constexpr uint32_t kWgTurns = 6000;      ///< ten minutes of game clock
constexpr uint32_t kWgObserveEvery = 20;  ///< turns between two looks at the walls
constexpr int32_t kWgGateKind = 25;

/// What one computer player showed of its walls.
struct KDWgSeat {
  int32_t mEpoch = 0;
  int32_t mWallClass = 0;               ///< the class its wall manager names for its epoch
  int32_t mGateClass = 0;               ///< and the gate class
  bool mClassesExist = false;           ///< the sample has both classes
  size_t mPairsBeforeCheck = 0;         ///< most (town centre, enemy) pairs listed before the first check
  uint32_t mFirstCheck = 0;             ///< the first wall check time, as first seen
  uint32_t mFirstSearchDone = 0;        ///< game clock when a route was first examined
  int32_t mHighestRow = 0;              ///< the highest search-table row reached
  std::set<uint32_t> mSections;         ///< wall sections ever seen under way
  std::set<uint32_t> mGates;            ///< its gates seen standing
  bool operator==(const KDWgSeat&) const = default;
};

struct KDWgRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::map<uint32_t, KDWgSeat> mSeats;  ///< by player
  bool operator==(const KDWgRecord& inOther) const { return mSeats == inOther.mSeats; }
};

KDTurnChecksums sWgChecksums;
std::mutex sWgLock;
KDWgRecord* sWgRecord = nullptr;  ///< guarded by sWgLock

/// Notes, as its turn begins, each computer player's wall under way and its
/// wall pieces and gates.
class KDWgObserveMessage : public NEMessage {
 public:
  KDWgObserveMessage() : NEMessage(264, kNEAddressAll, 1, 0) {}
  void Execute() override {
    std::lock_guard<std::mutex> theGuard(sWgLock);
    if (sWgRecord == nullptr || gArtificialIntelligence == nullptr) return;
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      if (p->mCivilizationManager == nullptr) continue;
      KDWgSeat& s = sWgRecord->mSeats[p->GetNumber()];
      s.mEpoch = p->mTechTree != nullptr ? p->mTechTree->mCurrentEpoch : 0;
      s.mWallClass = p->mCivilizationManager->GetWallClassForEpoch();
      s.mGateClass = p->mCivilizationManager->GetGateClassForEpoch();
      const KDCPWallManager& w = *p->mCivilizationManager->mWallManager;
      s.mClassesExist = KDGetUnitClass(s.mWallClass) != nullptr && KDGetUnitClass(s.mGateClass) != nullptr;
      if (s.mFirstCheck == 0) s.mFirstCheck = w.mNextWallCheckTime;
      if (KDGetGameClock() < s.mFirstCheck) s.mPairsBeforeCheck = std::max(s.mPairsBeforeCheck, w.mBuildingsToCheck.size());
      // A route examined without a wall chosen moves the pair to the next
      // row; one with a wall chosen sets the wall's ends.
      if (s.mFirstSearchDone == 0 && (w.mSearchParamsIndex > 0 || w.mCurrentWallStart.mX != 0 || w.mCurrentWallStart.mY != 0))
        s.mFirstSearchDone = KDGetGameClock();
      s.mHighestRow = std::max(s.mHighestRow, w.mSearchParamsIndex);
      s.mSections.insert(w.mNewWallSections.begin(), w.mNewWallSections.end());
      for (RTSUnit* u = p->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mHitPoints > 0 && theUnit->mUnitClass != nullptr && theUnit->mUnitClass->mKind == kWgGateKind)
          s.mGates.insert(u->mUnitID);
      }
    }
  }
};

KDWgRecord PlayWallGame() {
  KDWgRecord theRecord;
  KDGameOptions theOptions = KDComputerSlotOptions(2);
  theOptions.mGameKind = kkdgkRandomMap;
  theOptions.SetMapType(UWideString("Continental"));
  theOptions.mMapSize = 0;
  theRecord.mStarted = KDStartSeededGame(4242, theOptions);
  if (!theRecord.mStarted) return theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sWgLock);
    sWgRecord = &theRecord;
  }
  sWgChecksums.Listen(true);
  KDQueueTurns(0, kWgTurns, kWgRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t % kWgObserveEvery == 0 || t + 1 == kWgTurns) theMessages.push_back(new KDWgObserveMessage);
    return theMessages;
  });
  sWgChecksums.RunUntil(kWgTurns);
  sWgChecksums.Stop();
  theRecord.mChecksums = sWgChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sWgLock);
  sWgRecord = nullptr;
  return theRecord;
}

class KDComputerWallGameTest : public KDEntryGameTest {
 protected:
  KDComputerWallGameTest() : KDEntryGameTest("kdcpwallgame") {}
};

TEST_F(KDComputerWallGameTest, EachComputerPlayerListsItsEnemyAndExaminesItsRouteFromTheFirstWallCheckAlikeTwice) {
  if (!CopyRandomMapGame()) GTEST_SKIP() << "the sample data or the map generator is not built";
  const std::vector<KDWgRecord> theGames = PlayTwiceInProgram<KDWgRecord>([] { return PlayWallGame(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDWgRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kWgTurns);
    ASSERT_EQ(g.mSeats.size(), 2u);
    for (const auto& [theNumber, s] : g.mSeats) {
      SCOPED_TRACE("player " + std::to_string(theNumber));
      // The game starts in epoch 5, whose wall and gate classes the sample
      // names.
      EXPECT_EQ(s.mEpoch, 5);
      EXPECT_EQ(s.mWallClass, 469);
      EXPECT_EQ(s.mGateClass, 444);
      EXPECT_TRUE(s.mClassesExist);
      // The town centre it starts with is paired with its one enemy from
      // the economy's first turn; the first check waits 510 seconds.
      EXPECT_EQ(s.mPairsBeforeCheck, 1u);
      EXPECT_GE(s.mFirstCheck, 510000u);
      // From the first check on, the route towards its town centre is
      // found and examined: a wall is chosen on it, or the pair moves on to
      // the table's next row.
      EXPECT_GE(s.mFirstSearchDone, 510000u);
    }
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdcpwallgame
