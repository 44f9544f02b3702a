// End to end through the program's own paths: a new game between two
// computer players opened through the game state; each gets a camp of the
// sample walkers with a prophet, a converter, a commissar and a commando, as
// a scenario would place them, twenty tiles from the other's. Their attack
// timers fall due as a scenario's attack command would make them: each
// computer player's attack groups recruit its pooled soldiers, each sort
// under its own controller, and the prophets weigh both their powers against
// the enemy's ranks, order the best cast, walk into range and cast it, paying
// its mana. Played twice, the game gives
// the same checksum at every turn; saved by its host while the armies fight
// and loaded into a fresh world, it plays on with its prophets rebuilding
// what they weigh. With fire prophets in the camps instead, a volcano cast
// keeps its subgroup's next one waiting until the difficulty's cooldown has
// passed, also in a game saved and loaded while that cooldown runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMLoadingMessages.h"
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
namespace kdcastergame {

constexpr uint8_t kCgRate = 25;         ///< ticks per second: 40 ms of game clock each
constexpr uint32_t kCgTurns = 500;      ///< one tick each: 20 s of game clock
constexpr uint32_t kCgPlaceTurn = 2;
/// The attack timers fall due four times, 400 ms apart: each time the
/// computer players make a group of what their pools hold.
constexpr uint32_t kCgAttackTurns[] = {10, 20, 30, 40};
/// The armies have met and the prophets are about to weigh their powers;
/// saved at the end of the turn before.
constexpr uint32_t kCgSaveTurn = 155;
/// Room for thirteen units a camp: each attack group takes a share of its
/// player's room, so the size of the groups the prophets march in follows
/// it. With the whole default room (twenty-five a camp) the groups are made
/// larger, and within these twenty seconds no prophet's power was worth its
/// mana.
constexpr int32_t kCgUnitLimit = 26;
constexpr int32_t kCgWalker = 1905;
constexpr int32_t kCgProphet = 1942;
constexpr int32_t kCgConverter = 1943;
constexpr int32_t kCgCommissar = 1944;
constexpr int32_t kCgCommando = 1945;
constexpr int32_t kCgFireProphet = 1957;
constexpr int32_t kCgBarrage = 58;    ///< the prophet's powers' calamities
constexpr int32_t kCgOutOfTime = 14;
constexpr int32_t kCgVolcano = 9;     ///< the fire prophet's
constexpr size_t kCgVolcanoSlot = 2;  ///< its subgroup's cooldown slot
constexpr int32_t kCgOutOfTimeMana = 50;
constexpr int32_t kCgProphetMana = 300;
constexpr int32_t kCgProphetKind = 8;
constexpr int32_t kCgPriestKind = 6;
constexpr int32_t kCgCommissarKind = 15;
constexpr int32_t kCgSpecialOpsKind = 12;

/// What a game is played with: the units in line beside the walkers, the
/// difficulty slider, its length, the turn before which the host saves and
/// the save's name.
struct KDCgPlan {
  std::vector<int32_t> mBeside = {kCgProphet, kCgConverter, kCgCommissar, kCgCommando};
  int32_t mSlider = 0;
  uint32_t mTurns = kCgTurns;
  uint32_t mSaveTurn = kCgSaveTurn;
  std::string mSaveName = "casters";
};
/// Set before a game starts, read by its messages.
KDCgPlan sCgPlan;

/// Places each computer player's camp: two rows of five walkers with the
/// four others in line beside their front row, the camps twenty tiles
/// apart: out of reach, so that the armies march before they meet. Beside
/// the ranks the prophets' way to the enemy is clear; behind them they
/// would push through their own walkers while the battle is fought.
class KDCgPlaceCampsMessage : public NEMessage {
 public:
  KDCgPlaceCampsMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      const float theFront = p == 1 ? 5.0f : 23.0f;
      auto Place = [thePlayer](int32_t inClass, float inX, float inY) {
        KDUnitClass* const theClass = KDGetUnitClass(inClass);
        if (theClass == nullptr) return;
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f); theUnit != nullptr) {
          theUnit->Dereference();  // the owner and the world hold it now
        }
      };
      for (int32_t i = 0; i < 10; ++i) {
        Place(kCgWalker, static_cast<float>(2 + i % 5), theFront + (p == 1 ? 1.0f : -1.0f) * static_cast<float>(i / 5));
      }
      for (size_t i = 0; i < sCgPlan.mBeside.size(); ++i) {
        Place(sCgPlan.mBeside[i], static_cast<float>(8 + i), theFront);
      }
    }
  }
};

/// Makes every computer player's attack timer due, as a scenario would.
class KDCgAttackTimerMessage : public NEMessage {
 public:
  KDCgAttackTimerMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      p->mTimedAttacksEnabled = 1;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
    }
  }
};

/// A prophet's cast order, as first seen.
struct KDCgCastOrder {
  uint32_t mPlayer = 0;
  uint32_t mCaster = 0;  ///< unit id
  int32_t mType = 0;     ///< the calamity
  uint32_t mClock = 0;   ///< game ms of the turn it was first seen
  /// Then: when its subgroup's volcano cooldown ends (game ms, 0: none).
  uint32_t mCooldownEnd = 0;
  bool operator==(const KDCgCastOrder&) const = default;
};

struct KDCgRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::string mLoadReport;
  std::set<int32_t> mKinds;  ///< controller kinds seen in the task groups
  std::vector<KDCgCastOrder> mOrders;
  std::set<int32_t> mTypesRan;  ///< the prophets' calamities seen running
  std::set<int32_t> mWeighed;   ///< the calamities of the prophets' analyzers
  int32_t mLeastProphetMana = kCgProphetMana;
  /// Per player: when its prophets' subgroups' volcano cooldown ended, as
  /// first looked at in this game (game ms).
  std::map<uint32_t, uint32_t> mFirstCooldownEnds;
  bool operator==(const KDCgRecord& inOther) const {
    return mKinds == inOther.mKinds && mOrders == inOther.mOrders && mTypesRan == inOther.mTypesRan &&
           mWeighed == inOther.mWeighed && mLeastProphetMana == inOther.mLeastProphetMana;
  }
};

KDTurnChecksums sCgChecksums;
std::mutex sCgLock;
KDCgRecord* sCgRecord = nullptr;  ///< guarded by sCgLock
/// Per prophet: the calamity of the cast order it held last turn (0: none).
/// Guarded by sCgLock.
std::map<uint32_t, int32_t> sCgCasting;

/// The calamity of the unit's cast order (its primary goal), 0 without one.
int32_t CastTypeOf(KDComplexUnit* inUnit) {
  const auto* const g = inUnit != nullptr ? dynamic_cast<const KDUGCastCalamity*>(inUnit->UpdatePrimaryGoal()) : nullptr;
  return g != nullptr ? g->mType : 0;
}

/// Notes, as each turn begins, what the armies' controllers do.
class KDCgObserveMessage : public NEMessage {
 public:
  KDCgObserveMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sCgLock);
    if (sCgRecord == nullptr) return;
    KDCgRecord& r = *sCgRecord;
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      uint32_t theCooldownEnd = 0;
      bool theProphets = false;
      for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
        for (const KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
          for (const KDCPAttackSubGroupUnit* c : theSub->mUnits) {
            KDComplexUnit* const u = c->mUnit;
            if (u == nullptr || u->mHitPoints <= 0) continue;
            r.mKinds.insert(c->mControllerKind);
            if (c->mControllerKind != kCgProphetKind) continue;
            theProphets = true;
            theCooldownEnd = std::max(theCooldownEnd, theSub->mKindValues[kCgVolcanoSlot]);
            r.mLeastProphetMana = std::min(r.mLeastProphetMana, u->mSpecialEnergy);
            if (const auto* const theProphet = dynamic_cast<const KDCPASGUProphet*>(c); theProphet != nullptr) {
              for (const KDCPASGUProphetCalamityAnalyzerBase* a : theProphet->mAnalyzers) r.mWeighed.insert(a->mCalamityID);
            }
            const int32_t theType = CastTypeOf(u);
            if (theType != 0 && theType != sCgCasting[u->mUnitID]) {
              r.mOrders.push_back(
                  {p->GetNumber(), u->mUnitID, theType, KDGetGameClock(), theSub->mKindValues[kCgVolcanoSlot]});
            }
            sCgCasting[u->mUnitID] = theType;
          }
        }
      }
      if (theProphets) r.mFirstCooldownEnds.emplace(p->GetNumber(), theCooldownEnd);
    }
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      const int32_t theType = theCalamity->GetType();
      if (theType == kCgBarrage || theType == kCgOutOfTime || theType == kCgVolcano) r.mTypesRan.insert(theType);
    }
  }
};

/// Queues turns [inFirst, inLast) and runs them; with inSave the host saves
/// the game in the turn before the plan's save turn.
void RunCasterTurns(uint32_t inFirst, uint32_t inLast, bool inSave) {
  // The game state's share of each turn's checksum: a save is an input of
  // the session's.
  sCgChecksums.Resume(true);
  KDQueueTurns(inFirst, inLast, kCgRate, [inSave](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == sCgPlan.mSaveTurn) {
      theMessages.push_back(
          KDSendAsHost(new KDMLoadOrSaveGame(UWideString(sCgPlan.mSaveName), 0, false, true, 0, false)));
    }
    if (t == kCgPlaceTurn) theMessages.push_back(new KDCgPlaceCampsMessage);
    for (const uint32_t theTurn : kCgAttackTurns) {
      if (t == theTurn) theMessages.push_back(new KDCgAttackTimerMessage);
    }
    if (t > kCgAttackTurns[0]) theMessages.push_back(new KDCgObserveMessage);
    return theMessages;
  });
  sCgChecksums.RunUntil(inLast - inFirst);
  sCgChecksums.Stop();
}

void Watch(KDCgRecord& ioRecord) {
  std::lock_guard<std::mutex> theGuard(sCgLock);
  sCgRecord = &ioRecord;
  sCgCasting.clear();
}

void Unwatch(KDCgRecord& ioRecord) {
  ioRecord.mChecksums = sCgChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sCgLock);
  sCgRecord = nullptr;
}

KDCgRecord PlayCasterGame(bool inSave) {
  KDCgRecord theRecord;
  KDGameOptions theOptions = KDComputerSlotOptions(2);
  theOptions.mDifficultySlider = sCgPlan.mSlider;
  theOptions.mGameUnitLimit = kCgUnitLimit;
  theRecord.mStarted = KDStartSeededGame(37, theOptions);
  if (!theRecord.mStarted) return theRecord;
  Watch(theRecord);
  sCgChecksums.Clear();
  RunCasterTurns(0, sCgPlan.mTurns, inSave);
  Unwatch(theRecord);
  return theRecord;
}

/// The saved game loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDCgRecord LoadCasterGame() {
  KDCgRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame(sCgPlan.mSaveName, &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  Watch(theRecord);
  sCgChecksums.Clear();
  RunCasterTurns(sCgPlan.mSaveTurn, sCgPlan.mTurns, false);
  Unwatch(theRecord);
  return theRecord;
}

class KDCasterGameTest : public KDEntryGameTest {
 protected:
  KDCasterGameTest() : KDEntryGameTest("kdcastergame") { sCgPlan = KDCgPlan{}; }
};

TEST_F(KDCasterGameTest, ComputerPlayersFieldTheirSortsAndTheirProphetsWeighTheirPowersAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDCgRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCasterGame(false));
    theGames.push_back(PlayCasterGame(false));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCgRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kCgTurns);
    // The walkers, the prophets and the converters went into the attack
    // groups, each under its own controller.
    for (const int32_t theKind : {0, kCgProphetKind, kCgPriestKind}) {
      EXPECT_EQ(g.mKinds.count(theKind), 1u) << "controller kind " << theKind;
    }
    // The prophets weigh both their powers against the enemy's ranks and
    // order the best cast, which stays their order while they walk into
    // range; a cast goes off, and what they cast is paid for in mana.
    EXPECT_EQ(g.mWeighed, (std::set<int32_t>{kCgOutOfTime, kCgBarrage}));
    EXPECT_FALSE(g.mOrders.empty()) << "a prophet ordered a cast";
    EXPECT_FALSE(g.mTypesRan.empty()) << "a prophet's cast went off";
    EXPECT_LT(g.mLeastProphetMana, kCgProphetMana) << "a prophet paid for its cast";
    if (g.mTypesRan.count(kCgOutOfTime) != 0) EXPECT_LE(g.mLeastProphetMana, kCgProphetMana - kCgOutOfTimeMana);
    for (const KDCgCastOrder& o : g.mOrders) {
      EXPECT_TRUE(o.mType == kCgBarrage || o.mType == kCgOutOfTime) << "player " << o.mPlayer << ": " << o.mType;
    }
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDCasterGameTest, ACasterGameSavedWhileTheArmiesFightLoadsAndPlaysOn) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCgRecord> theGames =
      PlaySavedAndLoadedInProgram<KDCgRecord>([] { return PlayCasterGame(true); }, &LoadCasterGame);
  ASSERT_EQ(theGames.size(), 2u);
  const KDCgRecord& theSaving = theGames[0];
  const KDCgRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  ASSERT_EQ(theSaving.mChecksums.size(), kCgTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kCgTurns - kCgSaveTurn);
  // The loaded armies keep their controllers: the prophets come back as
  // prophets and rebuild the analyzers of both their powers, which are not
  // saved, at their next think.
  EXPECT_EQ(theLoaded.mKinds.count(kCgProphetKind), 1u);
  EXPECT_EQ(theLoaded.mWeighed, (std::set<int32_t>{kCgOutOfTime, kCgBarrage}));
  // What they weigh after the load they cast, as the saving game did.
  EXPECT_FALSE(theLoaded.mTypesRan.empty()) << "a prophet's cast went off after the load";
  EXPECT_EQ(theLoaded.mTypesRan, theSaving.mTypesRan);
}

/// Fire prophets at slider 9, whose volcano cooldown is 30 s of game clock.
constexpr uint32_t kCgVolcanoCooldown = 30000;
KDCgPlan VolcanoPlan() {
  KDCgPlan thePlan;
  // Alone beside the walkers: the attack groups recruit by class, and
  // the other sorts would fill the first group before it. Two of them: a
  // volcano order aimed at a walker that falls while its prophet still
  // turns to it ends unspent, and the lone prophet's cooldown would then
  // outlast the battle.
  thePlan.mBeside = {kCgFireProphet, kCgFireProphet};
  thePlan.mSlider = 9;
  thePlan.mTurns = 1000;
  thePlan.mSaveTurn = 400;
  thePlan.mSaveName = "volcanoes";
  return thePlan;
}

/// The volcano orders of the record, by player, in the order given.
std::map<uint32_t, std::vector<KDCgCastOrder>> VolcanoOrdersByPlayer(const KDCgRecord& inRecord) {
  std::map<uint32_t, std::vector<KDCgCastOrder>> theOrders;
  for (const KDCgCastOrder& o : inRecord.mOrders) {
    if (o.mType == kCgVolcano) theOrders[o.mPlayer].push_back(o);
  }
  return theOrders;
}

/// Volcano orders seen in turn: the cooldown each set is the difficulty's
/// from the turn the order was given, and no later volcano order of the
/// player came before the cooldown it waits for.
void ExpectVolcanoesWaitTheirCooldown(const std::vector<KDCgCastOrder>& inOrders, uint32_t inFirstCooldownEnd) {
  uint32_t theEnd = inFirstCooldownEnd;
  for (const KDCgCastOrder& o : inOrders) {
    EXPECT_GT(o.mClock, theEnd) << "player " << o.mPlayer << ": a volcano ordered within the cooldown";
    EXPECT_EQ(o.mCooldownEnd, o.mClock + kCgVolcanoCooldown) << "player " << o.mPlayer;
    theEnd = o.mCooldownEnd;
  }
}

TEST_F(KDCasterGameTest, AFireProphetsVolcanoKeepsItsSubgroupsNextWaitingOutTheCooldownAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sCgPlan = VolcanoPlan();
  std::vector<KDCgRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayCasterGame(false));
    theGames.push_back(PlayCasterGame(false));
  }));
  theOptions.mSaveLoad = KDGetSaveLoadHooks();
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCgRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), sCgPlan.mTurns);
    EXPECT_EQ(g.mKinds.count(kCgProphetKind), 1u);
    EXPECT_EQ(g.mWeighed, (std::set<int32_t>{kCgVolcano}));
    const auto theOrders = VolcanoOrdersByPlayer(g);
    ASSERT_FALSE(theOrders.empty()) << "a fire prophet ordered a volcano";
    for (const auto& [thePlayer, theList] : theOrders) ExpectVolcanoesWaitTheirCooldown(theList, 0);
    // An order alone is not a cast: a volcano went off and was paid for.
    EXPECT_EQ(g.mTypesRan.count(kCgVolcano), 1u) << "a volcano went off";
    EXPECT_LT(g.mLeastProphetMana, kCgProphetMana) << "a fire prophet paid for its volcano";
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDCasterGameTest, AVolcanoCooldownRunningAtTheSaveHoldsInTheLoadedGame) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  sCgPlan = VolcanoPlan();
  const std::vector<KDCgRecord> theGames =
      PlaySavedAndLoadedInProgram<KDCgRecord>([] { return PlayCasterGame(true); }, &LoadCasterGame);
  ASSERT_EQ(theGames.size(), 2u);
  const KDCgRecord& theSaving = theGames[0];
  const KDCgRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  ASSERT_EQ(theLoaded.mChecksums.size(), sCgPlan.mTurns - sCgPlan.mSaveTurn);
  // The save falls inside a cooldown of the saving game: the last volcano
  // ordered before it still had its cooldown to run.
  const uint32_t theSaveClock = sCgPlan.mSaveTurn * (1000u / kCgRate);
  const KDCgCastOrder* theRunning = nullptr;
  for (const KDCgCastOrder& o : theSaving.mOrders) {
    if (o.mType == kCgVolcano && o.mClock < theSaveClock) theRunning = &o;
  }
  ASSERT_NE(theRunning, nullptr) << "a volcano was ordered before the save";
  ASSERT_GT(theRunning->mCooldownEnd, theSaveClock) << "its cooldown runs at the save";
  // Loaded, the caster's subgroup waits for the same end, and orders no
  // volcano before it.
  ASSERT_EQ(theLoaded.mFirstCooldownEnds.count(theRunning->mPlayer), 1u);
  EXPECT_EQ(theLoaded.mFirstCooldownEnds.at(theRunning->mPlayer), theRunning->mCooldownEnd);
  EXPECT_EQ(theLoaded.mWeighed, (std::set<int32_t>{kCgVolcano}));
  const auto theOrders = VolcanoOrdersByPlayer(theLoaded);
  if (theOrders.count(theRunning->mPlayer) != 0) {
    ExpectVolcanoesWaitTheirCooldown(theOrders.at(theRunning->mPlayer), theRunning->mCooldownEnd);
  }
}

}  // namespace kdcastergame
