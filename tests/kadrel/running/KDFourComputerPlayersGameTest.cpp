// End to end through the program's own paths: a new game between four
// computer players opened through the game state. Each gets a camp in a
// corner of the map, as a scenario would place it: ten walkers with a
// prophet, a converter, a commissar, a commando and a fire prophet beside
// them, and a stronghold behind. Their attack timers fall due as a
// scenario's attack command would make them, four times at the start and
// then every ten seconds: the computer players send their pooled soldiers
// and casters at each other under each sort's own controller, the fire
// prophets raise volcanoes and the commandos lay their charges, and the
// camps fight until one is left standing (the winner counted here is the
// last camp standing). Played twice, the game gives
// the same checksum at every turn and the same course of the war.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/persistent/KDSaveLoadHooks.h"
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/core/KDEntryTestSupport.h"
#include "tests/kadrel/core/KDGameRunTestSupport.h"

// Named, so that the file's helpers keep apart from the other running-game
// tests' in a unity batch.
namespace kdfourgame {

constexpr uint8_t kFgRate = 25;      ///< ticks per second: 40 ms of game clock each
/// One tick each: 128 s of game clock. The last camp but one falls at
/// about 124 s; the game stops before the next attack timer, which would
/// find no enemy left.
constexpr uint32_t kFgTurns = 3200;
constexpr uint32_t kFgPlaceTurn = 2;
/// The attack timers fall due four times, 400 ms apart, so that each
/// computer player makes groups of all its pool holds; then every ten
/// seconds, so that the armies go on to the next enemy.
constexpr uint32_t kFgFirstAttackTurns[] = {10, 20, 30, 40};
constexpr uint32_t kFgAttackEvery = 250;
/// Room for six units a camp: each attack group takes a share of its
/// player's room, so the camps send their soldiers out in waves of three and
/// the casters follow in later groups, and the fire prophets meet a camp
/// still standing with its stronghold, where a volcano is worth its mana.
/// With the whole default room (twelve a camp) every camp sends all it has
/// in its first wave, one clash decides the war, and the winner's fire
/// prophet meets only stragglers (no cluster of five, no building), where no
/// volcano is worth casting.
constexpr int32_t kFgUnitLimit = 25;
constexpr int32_t kFgWalker = 1905;
constexpr int32_t kFgStronghold = 1974;
constexpr int32_t kFgBeside[] = {1942, 1943, 1944, 1945, 1957};  ///< prophet, converter, commissar, commando, fire prophet

/// Places each computer player's camp in its corner of the map.
class KDFgPlaceCampsMessage : public NEMessage {
 public:
  KDFgPlaceCampsMessage() : NEMessage(251, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      const float theX = p % 2 == 1 ? 3.0f : 30.0f;
      const bool theNorth = p <= 2;
      const float theFront = theNorth ? 6.0f : 41.0f;
      const float theAhead = theNorth ? 1.0f : -1.0f;
      for (int32_t i = 0; i < 10; ++i) {
        KDPlaceFinishedUnit(thePlayer, kFgWalker, theX + static_cast<float>(i % 5),
                            theFront + theAhead * static_cast<float>(i / 5));
      }
      for (size_t i = 0; i < std::size(kFgBeside); ++i) {
        KDPlaceFinishedUnit(thePlayer, kFgBeside[i], theX + 5.0f + static_cast<float>(i), theFront);
      }
      KDPlaceFinishedUnit(thePlayer, kFgStronghold, theX + 2.0f, theFront - 3.0f * theAhead);
    }
  }
};

/// Makes every computer player's attack timer due, as a scenario would.
class KDFgAttackTimerMessage : public NEMessage {
 public:
  KDFgAttackTimerMessage() : NEMessage(252, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      p->mTimedAttacksEnabled = 1;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
    }
  }
};

/// One side's course through the war.
struct KDFgSide {
  uint32_t mNumber = 0;
  int32_t mPlaced = 0;        ///< units at the first look
  int32_t mLiving = 0;        ///< units standing at the last look
  uint32_t mWipedOut = 0;     ///< game ms of the first look with nothing standing (0: never)
  std::set<int32_t> mKinds;   ///< controller kinds its task groups used
  std::set<int32_t> mOrdered; ///< calamities its casters were ordered to cast
  std::set<int32_t> mStanding;  ///< classes of its units standing at the last look
  bool operator==(const KDFgSide&) const = default;
};

struct KDFgRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::map<uint32_t, KDFgSide> mSides;
  std::set<int32_t> mTypesRan;  ///< calamities seen running
  bool operator==(const KDFgRecord& inOther) const {
    return mSides == inOther.mSides && mTypesRan == inOther.mTypesRan;
  }
};

KDTurnChecksums sFgChecksums;
std::mutex sFgLock;
KDFgRecord* sFgRecord = nullptr;  ///< guarded by sFgLock

/// Notes, as each turn begins, what stands of each side and what its army does.
class KDFgObserveMessage : public NEMessage {
 public:
  KDFgObserveMessage() : NEMessage(253, kNEAddressAll, 1, 0) {}
  void Execute() override {
    std::lock_guard<std::mutex> theGuard(sFgLock);
    if (sFgRecord == nullptr) return;
    KDFgRecord& r = *sFgRecord;
    const uint32_t theClock = KDGetGameClock();
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      KDFgSide& s = r.mSides[p];
      s.mNumber = p;
      int32_t theLiving = 0;
      s.mStanding.clear();
      for (RTSUnit* u = thePlayer->GetFirstUnit(); u != nullptr; u = u->mNextPlayerUnit) {
        const auto* const theUnit = static_cast<const KDUnit*>(u);
        if (theUnit->mHitPoints <= 0 || theUnit->mQueuedForDelete != 0) continue;
        ++theLiving;
        if (theUnit->mUnitClass != nullptr) s.mStanding.insert(theUnit->mUnitClass->mClassID);
      }
      if (s.mPlaced == 0) s.mPlaced = theLiving;
      s.mLiving = theLiving;
      if (theLiving == 0 && s.mPlaced > 0 && s.mWipedOut == 0) s.mWipedOut = theClock;
    }
    if (gArtificialIntelligence != nullptr) {
      for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
        KDFgSide& s = r.mSides[p->GetNumber()];
        for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
          for (const KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
            for (const KDCPAttackSubGroupUnit* c : theSub->mUnits) {
              KDComplexUnit* const u = c->mUnit;
              if (u == nullptr || u->mHitPoints <= 0) continue;
              s.mKinds.insert(c->mControllerKind);
              const auto* const g = dynamic_cast<const KDUGCastCalamity*>(u->UpdatePrimaryGoal());
              if (g != nullptr) s.mOrdered.insert(g->mType);
            }
          }
        }
      }
    }
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      r.mTypesRan.insert(theCalamity->GetType());
    }
  }
};

KDFgRecord PlayFourGame() {
  KDFgRecord theRecord;
  KDGameOptions theOptions = KDComputerSlotOptions(4);
  theOptions.mGameUnitLimit = kFgUnitLimit;
  theRecord.mStarted = KDStartSeededGame(43, theOptions);
  if (!theRecord.mStarted) return theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sFgLock);
    sFgRecord = &theRecord;
  }
  sFgChecksums.Listen(true);
  KDQueueTurns(0, kFgTurns, kFgRate, [](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (t == kFgPlaceTurn) theMessages.push_back(new KDFgPlaceCampsMessage);
    const bool theFirst = std::find(std::begin(kFgFirstAttackTurns), std::end(kFgFirstAttackTurns), t) !=
                          std::end(kFgFirstAttackTurns);
    if (theFirst || (t > kFgFirstAttackTurns[0] && t % kFgAttackEvery == 0)) {
      theMessages.push_back(new KDFgAttackTimerMessage);
    }
    if (t > kFgPlaceTurn) theMessages.push_back(new KDFgObserveMessage);
    return theMessages;
  });
  sFgChecksums.RunUntil(kFgTurns);
  sFgChecksums.Stop();
  theRecord.mChecksums = sFgChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sFgLock);
  sFgRecord = nullptr;
  return theRecord;
}

class KDFourComputerPlayersGameTest : public KDEntryGameTest {
 protected:
  KDFourComputerPlayersGameTest() : KDEntryGameTest("kdfourgame") {}
};

TEST_F(KDFourComputerPlayersGameTest, FourCampsWithTheirCastersFightItOutAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDFgRecord> theGames = PlayTwiceInProgram<KDFgRecord>([] { return PlayFourGame(); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDFgRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kFgTurns);
    ASSERT_EQ(g.mSides.size(), 4u);
    // One camp is left standing; the other three were wiped out.
    std::vector<uint32_t> theStanding;
    std::set<int32_t> theKinds, theOrdered;
    for (const auto& [theNumber, s] : g.mSides) {
      SCOPED_TRACE("player " + std::to_string(theNumber));
      EXPECT_EQ(s.mPlaced, 16) << "ten walkers, five casters and a stronghold";
      if (s.mLiving > 0) {
        theStanding.push_back(theNumber);
        EXPECT_EQ(s.mWipedOut, 0u);
      } else {
        EXPECT_GT(s.mWipedOut, 0u);
      }
      theKinds.insert(s.mKinds.begin(), s.mKinds.end());
      theOrdered.insert(s.mOrdered.begin(), s.mOrdered.end());
    }
    EXPECT_EQ(theStanding.size(), 1u) << "one camp wins the war";
    // The armies took their casters under their own controllers: priests
    // (6), prophets (8), the commandos' special operations (12) and the
    // commissars (15) beside the walkers (0).
    for (const int32_t theKind : {0, 6, 8, 12, 15}) EXPECT_EQ(theKinds.count(theKind), 1u) << "kind " << theKind;
    // The fire prophets raised a volcano and a commando laid its charge:
    // both were ordered, and went off.
    for (const int32_t theType : {9, 25}) {
      EXPECT_EQ(theOrdered.count(theType), 1u) << "calamity " << theType << " ordered";
      EXPECT_EQ(g.mTypesRan.count(theType), 1u) << "calamity " << theType << " ran";
    }
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

/// The first defence time each computer player drew as the game opened.
struct KDFgOpening {
  bool mStarted = false;
  std::map<uint32_t, int32_t> mFirstDefence;
};

// A game opened after another in the same program draws what its set-up
// draws from its own seed: with the last game's generator, the second game's
// computer players defended at other times, and the two games parted once
// they did (the war above parted so at turn 3,305).
TEST_F(KDFourComputerPlayersGameTest, ASecondGameOpensWithTheComputerPlayersTimersOfTheFirst) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDFgOpening> theGames = PlayTwiceInProgram<KDFgOpening>([] {
    KDFgOpening theOpening;
    theOpening.mStarted = KDStartSeededGame(43, KDComputerSlotOptions(4));
    if (!theOpening.mStarted || gArtificialIntelligence == nullptr) return theOpening;
    {
      TSReadLockGuard theGuard(*gWorld.GetLock());
      for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
        if (p->mCombatManager != nullptr && p->mCombatManager->mDefenseCommander != nullptr) {
          theOpening.mFirstDefence[p->GetNumber()] = p->mCombatManager->mDefenseCommander->GetNextDefenceTime();
        }
      }
    }
    // Played on a while, the game leaves its generator drawn on.
    sFgChecksums.Listen(true);
    KDQueueTurns(0, 50, kFgRate, [](uint32_t) { return std::vector<NEMessage*>{}; });
    sFgChecksums.RunUntil(50);
    sFgChecksums.Stop();
    return theOpening;
  });
  ASSERT_EQ(theGames.size(), 2u);
  ASSERT_TRUE(theGames[0].mStarted);
  ASSERT_TRUE(theGames[1].mStarted);
  EXPECT_EQ(theGames[0].mFirstDefence.size(), 4u);
  EXPECT_EQ(theGames[0].mFirstDefence, theGames[1].mFirstDefence);
}

}  // namespace kdfourgame
