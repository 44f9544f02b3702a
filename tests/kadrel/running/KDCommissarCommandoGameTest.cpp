// End to end through the program's own paths: a new game between two
// computer players opened through the game state; each gets a camp of
// veterans with a commissar, a commando and a stronghold in front of them,
// as a scenario would place them, twenty tiles from the other's. The
// attack timers fall due as a scenario's attack command would make them, in
// groups big enough for the whole camp: the commissars and the commandos go
// into the attack groups under their own controllers. While the veterans
// fight, a commissar orders the example of a comrade among many that fight:
// its shot fells the comrade and spurs on the soldiers around; and a
// commando lays its charge at the enemy's stronghold, which tears away most
// of it. Played twice, the game gives the same checksum at every turn;
// saved by its host while the armies fight and loaded into a fresh world,
// it plays on, and the commissars and commandos cast after the load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/ne/NEMessage.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPAttackSubGroupUnit.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/communications/KDMLoadingMessages.h"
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
namespace kdcommissargame {

constexpr uint8_t kCcRate = 25;      ///< ticks per second: 40 ms of game clock each
constexpr uint32_t kCcTurns = 600;   ///< one tick each: 24 s of game clock
constexpr uint32_t kCcPlaceTurn = 2;
constexpr uint32_t kCcAttackTurns[] = {10, 20};
/// The armies have met and neither the example nor the charge has been
/// ordered; saved at the end of the turn before.
constexpr uint32_t kCcSaveTurn = 150;
/// One group takes the whole camp: five veterans, the commissar and the
/// commando. The group is no bigger than the player's military allowance
/// (7 here, from its population limit).
constexpr int32_t kCcGroupSize = 7;
constexpr int32_t kCcVeteran = 1973;
constexpr int32_t kCcStronghold = 1974;
constexpr int32_t kCcCommissar = 1944;
constexpr int32_t kCcCommando = 1945;
constexpr int32_t kCcCharge = 25;   ///< the commando's power's calamity
constexpr int32_t kCcExample = 43;  ///< the commissar's
constexpr int32_t kCcCommissarKind = 15;
constexpr int32_t kCcSpecialOpsKind = 12;

/// Places each computer player's camp: a row of five veterans with the
/// commissar and the commando beside it, and a stronghold two tiles ahead
/// of the row; the camps fourteen tiles apart.
class KDCcPlaceCampsMessage : public NEMessage {
 public:
  KDCcPlaceCampsMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      const float theFront = p == 1 ? 5.0f : 19.0f;
      const float theAhead = p == 1 ? 1.0f : -1.0f;
      auto Place = [thePlayer](int32_t inClass, float inX, float inY) {
        KDPlaceFinishedUnit(thePlayer, inClass, inX, inY);
      };
      for (int32_t i = 0; i < 5; ++i) Place(kCcVeteran, static_cast<float>(2 + i), theFront);
      Place(kCcCommissar, 7.0f, theFront);
      Place(kCcCommando, 8.0f, theFront);
      Place(kCcStronghold, 5.0f, theFront + 2.0f * theAhead);
    }
  }
};

/// Makes every computer player's attack timer due with groups of the whole
/// camp, as a scenario's attack command and its force size would.
class KDCcAttackTimerMessage : public NEMessage {
 public:
  KDCcAttackTimerMessage() : NEMessage(242, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    for (KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      p->mTimedAttacksEnabled = 1;
      p->mAttackForceMinimum = kCcGroupSize;
      p->mNextTimeForCombat = static_cast<int32_t>(KDGetGameClock());
    }
  }
};

/// Something that happened to a unit, as first seen.
struct KDCcEvent {
  uint32_t mUnit = 0;   ///< unit id
  uint32_t mClock = 0;  ///< game ms of the turn it was first seen
  int32_t mValue = 0;   ///< what the event carries (a calamity, hit points)
  bool operator==(const KDCcEvent&) const = default;
};

struct KDCcRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::string mLoadReport;
  std::set<int32_t> mKinds;    ///< controller kinds seen in the attack groups
  std::set<int32_t> mWeighed;  ///< the calamities of the commandos' analyzers
  std::vector<KDCcEvent> mOrders;  ///< cast orders of commissars and commandos (value: the calamity)
  std::set<int32_t> mTypesRan;     ///< their calamities seen running
  std::vector<KDCcEvent> mBlasts;   ///< strongholds losing most of their hit points in a turn (value: the loss)
  /// Examples running, by the comrade made an example of (value: its hit
  /// points when first seen), with the player of the comrade and of the
  /// caster.
  std::vector<KDCcEvent> mExamples;
  std::vector<std::pair<uint32_t, uint32_t>> mExamplePlayers;
  /// Units first seen spurred (value: their reload rate in hundredths), with
  /// their player.
  std::vector<KDCcEvent> mSpurs;
  std::vector<uint32_t> mSpurPlayers;
  bool operator==(const KDCcRecord& inOther) const {
    return mKinds == inOther.mKinds && mWeighed == inOther.mWeighed && mOrders == inOther.mOrders &&
           mTypesRan == inOther.mTypesRan && mBlasts == inOther.mBlasts && mExamples == inOther.mExamples &&
           mExamplePlayers == inOther.mExamplePlayers && mSpurs == inOther.mSpurs &&
           mSpurPlayers == inOther.mSpurPlayers;
  }
};

KDTurnChecksums sCcChecksums;
std::mutex sCcLock;
KDCcRecord* sCcRecord = nullptr;  ///< guarded by sCcLock
/// Per unit, what it was last turn: its cast order's calamity, a
/// stronghold's hit points. Guarded by sCcLock.
std::map<uint32_t, int32_t> sCcCasting, sCcHitPoints;
/// Units already seen spurred, and examples already seen. Guarded by
/// sCcLock.
std::set<uint32_t> sCcSpurred, sCcExamples;

/// The calamity of the unit's cast order (its primary goal), 0 without one.
int32_t CastTypeOf(KDComplexUnit* inUnit) {
  const auto* const g = inUnit != nullptr ? dynamic_cast<const KDUGCastCalamity*>(inUnit->UpdatePrimaryGoal()) : nullptr;
  return g != nullptr ? g->mType : 0;
}

/// The number of the unit's player, 0 without one.
uint32_t PlayerOf(const KDUnit* inUnit) {
  const KDComplexUnit* const c = inUnit != nullptr ? inUnit->mComplexUnit : nullptr;
  const KDPlayer* const theOwner = c != nullptr ? c->GetOwner() : nullptr;
  return theOwner != nullptr ? theOwner->GetNumber() : 0u;
}

/// Notes, as each turn begins, what the armies do.
class KDCcObserveMessage : public NEMessage {
 public:
  KDCcObserveMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sCcLock);
    if (sCcRecord == nullptr) return;
    KDCcRecord& r = *sCcRecord;
    const uint32_t theClock = KDGetGameClock();
    for (const KDComputerPlayer* p : gArtificialIntelligence->GetComputerPlayers()) {
      for (const auto& theGroup : p->mCombatManager->mAttackCommander->GetGroups()) {
        for (const KDCPAttackSubGroup* theSub : theGroup->GetSubGroups()) {
          for (const KDCPAttackSubGroupUnit* c : theSub->mUnits) {
            KDComplexUnit* const u = c->mUnit;
            if (u == nullptr || u->mHitPoints <= 0) continue;
            r.mKinds.insert(c->mControllerKind);
            if (const auto* const theCaster = dynamic_cast<const KDCPASGUProphet*>(c);
                theCaster != nullptr && c->mControllerKind == kCcSpecialOpsKind) {
              for (const KDCPASGUProphetCalamityAnalyzerBase* a : theCaster->mAnalyzers) {
                if (a->mCalamityClass != nullptr) r.mWeighed.insert(a->mCalamityClass->mType);
              }
            }
            if (c->mControllerKind != kCcCommissarKind && c->mControllerKind != kCcSpecialOpsKind) continue;
            const int32_t theType = CastTypeOf(u);
            if (theType != 0 && theType != sCcCasting[u->mUnitID]) r.mOrders.push_back({u->mUnitID, theClock, theType});
            sCcCasting[u->mUnitID] = theType;
          }
        }
      }
    }
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      const KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        KDComplexUnit* const u = static_cast<KDUnit*>(theUnit)->mComplexUnit;
        if (u == nullptr || u->mUnitClass == nullptr) continue;
        if (u->mSpurredByExample != 0 && sCcSpurred.insert(u->mUnitID).second) {
          r.mSpurs.push_back({u->mUnitID, theClock, static_cast<int32_t>(std::lround(u->mCombatState.mReloadRate * 100.0f))});
          r.mSpurPlayers.push_back(p);
        }
        if (u->mUnitClass->mClassID != kCcStronghold) continue;
        const auto theLast = sCcHitPoints.find(u->mUnitID);
        if (theLast != sCcHitPoints.end() && theLast->second - u->mHitPoints >= u->GetMaxHitPoints() / 2) {
          r.mBlasts.push_back({u->mUnitID, theClock, theLast->second - u->mHitPoints});
        }
        sCcHitPoints[u->mUnitID] = u->mHitPoints;
      }
    }
    for (const auto& theCalamity : KDCalamityManager::Instance().GetActiveCalamities()) {
      const int32_t theType = theCalamity->GetType();
      if (theType == kCcCharge || theType == kCcExample) r.mTypesRan.insert(theType);
      const KDUnit* const theTarget = theCalamity->mTargetUnit;
      if (theType != kCcExample || theTarget == nullptr || !sCcExamples.insert(theTarget->mUnitID).second) continue;
      r.mExamples.push_back({theTarget->mUnitID, theClock, theTarget->mHitPoints});
      r.mExamplePlayers.emplace_back(PlayerOf(theTarget), PlayerOf(theCalamity->mCaster));
    }
  }
};

/// Queues turns [inFirst, inLast) and runs them; with inSave the host saves
/// the game as "commissars" in the turn before kCcSaveTurn.
void RunTurns(uint32_t inFirst, uint32_t inLast, bool inSave) {
  sCcChecksums.Resume(true);
  KDQueueTurns(inFirst, inLast, kCcRate, [inSave](uint32_t t) {
    std::vector<NEMessage*> theMessages;
    if (inSave && t + 1 == kCcSaveTurn) {
      theMessages.push_back(KDSendAsHost(new KDMLoadOrSaveGame(UWideString("commissars"), 0, false, true, 0, false)));
    }
    if (t == kCcPlaceTurn) theMessages.push_back(new KDCcPlaceCampsMessage);
    for (const uint32_t theTurn : kCcAttackTurns) {
      if (t == theTurn) theMessages.push_back(new KDCcAttackTimerMessage);
    }
    if (t > kCcPlaceTurn) theMessages.push_back(new KDCcObserveMessage);
    return theMessages;
  });
  sCcChecksums.RunUntil(inLast - inFirst);
  sCcChecksums.Stop();
}

void Watch(KDCcRecord& ioRecord) {
  std::lock_guard<std::mutex> theGuard(sCcLock);
  sCcRecord = &ioRecord;
  sCcCasting.clear();
  sCcHitPoints.clear();
  sCcSpurred.clear();
  sCcExamples.clear();
}

void Unwatch(KDCcRecord& ioRecord) {
  ioRecord.mChecksums = sCcChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sCcLock);
  sCcRecord = nullptr;
}

KDCcRecord PlayGame(bool inSave) {
  KDCcRecord theRecord;
  theRecord.mStarted = KDStartSeededGame(41, KDComputerSlotOptions(2));
  if (!theRecord.mStarted) return theRecord;
  Watch(theRecord);
  sCcChecksums.Clear();
  RunTurns(0, kCcTurns, inSave);
  Unwatch(theRecord);
  return theRecord;
}

/// The saved game loaded as the load screen does, after resetting the
/// simulation, and played from the save turn to the end.
KDCcRecord LoadGame() {
  KDCcRecord theRecord;
  theRecord.mStarted = KDLoadSavedGame("commissars", &theRecord.mLoadReport);
  if (!theRecord.mStarted) return theRecord;
  Watch(theRecord);
  sCcChecksums.Clear();
  RunTurns(kCcSaveTurn, kCcTurns, false);
  Unwatch(theRecord);
  return theRecord;
}

/// Events from the clock on.
std::vector<KDCcEvent> From(const std::vector<KDCcEvent>& inEvents, uint32_t inClock) {
  std::vector<KDCcEvent> theLater;
  for (const KDCcEvent& e : inEvents) {
    if (e.mClock >= inClock) theLater.push_back(e);
  }
  return theLater;
}

/// The commissars' shots carried their examples to comrades of their own
/// side, who fell as the examples started, and comrades around them were
/// spurred on: their reload runs half as fast again (1.0 + the example's
/// bonus of 0.5).
void ExpectExamplesTookEffect(const KDCcRecord& inGame) {
  EXPECT_EQ(inGame.mTypesRan.count(kCcExample), 1u);
  ASSERT_FALSE(inGame.mExamples.empty()) << "a comrade was made an example of";
  std::set<uint32_t> theSides;
  for (size_t i = 0; i < inGame.mExamples.size(); ++i) {
    const KDCcEvent& e = inGame.mExamples[i];
    EXPECT_LE(e.mValue, 0) << "unit " << e.mUnit << " fell";
    const auto [theComrade, theCaster] = inGame.mExamplePlayers[i];
    EXPECT_NE(theComrade, 0u);
    EXPECT_EQ(theComrade, theCaster) << "unit " << e.mUnit << " is the commissar's own";
    theSides.insert(theComrade);
  }
  ASSERT_FALSE(inGame.mSpurs.empty()) << "comrades were spurred on";
  for (size_t i = 0; i < inGame.mSpurs.size(); ++i) {
    EXPECT_EQ(inGame.mSpurs[i].mValue, 150) << "unit " << inGame.mSpurs[i].mUnit;
    EXPECT_EQ(theSides.count(inGame.mSpurPlayers[i]), 1u) << "unit " << inGame.mSpurs[i].mUnit;
  }
}

class KDCommissarCommandoGameTest : public KDEntryGameTest {
 protected:
  KDCommissarCommandoGameTest() : KDEntryGameTest("kdcommissargame") {}
};

TEST_F(KDCommissarCommandoGameTest, CommissarsOrderTheirExampleAndCommandosBlowUpStrongholdsAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCcRecord> theGames = PlayTwiceInProgram<KDCcRecord>([] { return PlayGame(false); });
  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCcRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kCcTurns);
    for (const int32_t theKind : {0, kCcCommissarKind, kCcSpecialOpsKind}) {
      EXPECT_EQ(g.mKinds.count(theKind), 1u) << "controller kind " << theKind;
    }
    // The commandos weigh their charge, found through their power's record.
    EXPECT_EQ(g.mWeighed, (std::set<int32_t>{kCcCharge}));
    // A commissar orders its example and a commando its charge, which goes
    // off and tears 60% of a stronghold's 2000 hit points away at once.
    std::set<int32_t> theOrdered;
    for (const KDCcEvent& e : g.mOrders) theOrdered.insert(e.mValue);
    EXPECT_EQ(theOrdered, (std::set<int32_t>{kCcCharge, kCcExample}));
    ExpectExamplesTookEffect(g);
    EXPECT_EQ(g.mTypesRan.count(kCcCharge), 1u);
    ASSERT_FALSE(g.mBlasts.empty()) << "a stronghold was blown up";
    for (const KDCcEvent& e : g.mBlasts) EXPECT_GE(e.mValue, 1200) << "unit " << e.mUnit;
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

TEST_F(KDCommissarCommandoGameTest, AGameSavedBeforeTheCastsLoadsAndItsCommissarsAndCommandosCastAfterwards) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  const std::vector<KDCcRecord> theGames =
      PlaySavedAndLoadedInProgram<KDCcRecord>([] { return PlayGame(true); }, &LoadGame);
  ASSERT_EQ(theGames.size(), 2u);
  const KDCcRecord& theSaving = theGames[0];
  const KDCcRecord& theLoaded = theGames[1];
  ASSERT_TRUE(theLoaded.mStarted);
  KDExpectLoadedWithMatchingChecksum(theLoaded.mLoadReport);
  ASSERT_EQ(theSaving.mChecksums.size(), kCcTurns);
  ASSERT_EQ(theLoaded.mChecksums.size(), kCcTurns - kCcSaveTurn);
  // The first turn after the load is the saving game's.
  EXPECT_EQ(theLoaded.mChecksums[0], theSaving.mChecksums[kCcSaveTurn]);
  // Nothing was ordered before the save; after the load the commissars and
  // the commandos come back under their controllers, order the example and
  // the charge, and a stronghold is blown up.
  const uint32_t theSaveClock = kCcSaveTurn * 1000u / kCcRate;
  EXPECT_EQ(From(theSaving.mOrders, theSaveClock), theSaving.mOrders);
  for (const int32_t theKind : {kCcCommissarKind, kCcSpecialOpsKind}) {
    EXPECT_EQ(theLoaded.mKinds.count(theKind), 1u) << "controller kind " << theKind;
  }
  std::set<int32_t> theOrdered;
  for (const KDCcEvent& e : theLoaded.mOrders) theOrdered.insert(e.mValue);
  EXPECT_EQ(theOrdered, (std::set<int32_t>{kCcCharge, kCcExample}));
  ExpectExamplesTookEffect(theLoaded);
  EXPECT_FALSE(theLoaded.mBlasts.empty()) << "a stronghold was blown up after the load";
  for (const KDCcEvent& e : theLoaded.mBlasts) EXPECT_GE(e.mValue, 1200) << "unit " << e.mUnit;
}

}  // namespace kdcommissargame
