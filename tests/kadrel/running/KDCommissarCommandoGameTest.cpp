// End to end through the program's own paths: a new game between two
// computer players opened through the game state; each gets a camp of the
// sample walkers with a commissar, a commando and a building in front of
// them, as a scenario would place them, twenty tiles from the other's. The
// attack timers fall due as a scenario's attack command would make them, in
// groups big enough for the whole camp: the commissars and the commandos go
// into the attack groups under their own controllers, and the commandos
// weigh the charge their power's record names. Played twice, the game gives
// the same checksum at every turn.
#include <gtest/gtest.h>

#include <cstdint>
#include <mutex>
#include <set>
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
#include "kadrel/physics/KDPhysics.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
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
constexpr uint32_t kCcTurns = 400;   ///< one tick each: 16 s of game clock
constexpr uint32_t kCcPlaceTurn = 2;
constexpr uint32_t kCcAttackTurns[] = {10, 20};
/// One group takes the whole camp: five walkers, the commissar and the
/// commando. The group is no bigger than the player's military allowance
/// (7 here, from its population limit), and the pool serves its soldiers in
/// class-id order, which puts the commissar and the commando last.
constexpr int32_t kCcGroupSize = 7;
constexpr int32_t kCcWalker = 1905;
constexpr int32_t kCcBuilding = 1902;
constexpr int32_t kCcCommissar = 1944;
constexpr int32_t kCcCommando = 1945;
constexpr int32_t kCcCharge = 25;  ///< the commando's power's calamity
constexpr int32_t kCcCommissarKind = 15;
constexpr int32_t kCcSpecialOpsKind = 12;

/// Places each computer player's camp: a row of five walkers with the
/// commissar and the commando beside it, and a building two tiles ahead
/// of the front row; the camps twenty tiles apart.
class KDCcPlaceCampsMessage : public NEMessage {
 public:
  KDCcPlaceCampsMessage() : NEMessage(241, kNEAddressAll, 1, 0) {}
  void Execute() override {
    for (uint32_t p = 1; p < gWorld.mNumberOfPlayers; ++p) {
      KDPlayer* const thePlayer = gWorld.GetKDPlayer(p);
      if (thePlayer == nullptr) continue;
      const float theFront = p == 1 ? 5.0f : 25.0f;
      const float theAhead = p == 1 ? 1.0f : -1.0f;
      auto Place = [thePlayer](int32_t inClass, float inX, float inY) {
        KDUnitClass* const theClass = KDGetUnitClass(inClass);
        if (theClass == nullptr) return;
        if (KDUnit* theUnit = theClass->CreateUnitAt(thePlayer, UMVector3{inX, inY, 0.0f}, 0.0f); theUnit != nullptr) {
          if (theUnit->mComplexUnit != nullptr && theClass->IsBuilding()) {
            theUnit->mComplexUnit->SetConstructionComplete(1, 0, 1);
          }
          theUnit->Dereference();  // the owner and the world hold it now
        }
      };
      for (int32_t i = 0; i < 5; ++i) Place(kCcWalker, static_cast<float>(2 + i), theFront);
      Place(kCcCommissar, 7.0f, theFront);
      Place(kCcCommando, 8.0f, theFront);
      Place(kCcBuilding, 5.0f, theFront + 2.0f * theAhead);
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

struct KDCcRecord {
  bool mStarted = false;
  std::vector<uint32_t> mChecksums;
  std::set<int32_t> mKinds;  ///< controller kinds seen in the attack groups
  std::set<int32_t> mWeighed;  ///< the calamities of the commandos' analyzers
  bool operator==(const KDCcRecord& inOther) const {
    return mKinds == inOther.mKinds && mWeighed == inOther.mWeighed;
  }
};

KDTurnChecksums sCcChecksums;
std::mutex sCcLock;
KDCcRecord* sCcRecord = nullptr;  ///< guarded by sCcLock

/// Notes, as each turn begins, what the armies do.
class KDCcObserveMessage : public NEMessage {
 public:
  KDCcObserveMessage() : NEMessage(243, kNEAddressAll, 1, 0) {}
  void Execute() override {
    if (gArtificialIntelligence == nullptr) return;
    std::lock_guard<std::mutex> theGuard(sCcLock);
    if (sCcRecord == nullptr) return;
    KDCcRecord& r = *sCcRecord;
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
          }
        }
      }
    }
  }
};

void RunTurns() {
  sCcChecksums.Resume(true);
  for (uint32_t t = 0; t < kCcTurns; ++t) {
    std::vector<NEMessage*> theMessages;
    if (t == kCcPlaceTurn) theMessages.push_back(new KDCcPlaceCampsMessage);
    for (const uint32_t theTurn : kCcAttackTurns) {
      if (t == theTurn) theMessages.push_back(new KDCcAttackTimerMessage);
    }
    if (t > kCcPlaceTurn) theMessages.push_back(new KDCcObserveMessage);
    gPhysicsThread->QueueServerMessage(new NEMPhysicsTick(static_cast<uint32_t>(theMessages.size()), 1, kCcRate, 1, 0));
    for (NEMessage* theMessage : theMessages) gPhysicsThread->QueueServerMessage(theMessage);
  }
  sCcChecksums.RunUntil(kCcTurns);
  sCcChecksums.Stop();
}

KDCcRecord PlayGame() {
  KDCcRecord theRecord;
  theRecord.mStarted = KDStartSeededGame(41, KDComputerSlotOptions(2));
  if (!theRecord.mStarted) return theRecord;
  {
    std::lock_guard<std::mutex> theGuard(sCcLock);
    sCcRecord = &theRecord;
  }
  sCcChecksums.Clear();
  RunTurns();
  theRecord.mChecksums = sCcChecksums.Sums();
  std::lock_guard<std::mutex> theGuard(sCcLock);
  sCcRecord = nullptr;
  return theRecord;
}

class KDCommissarCommandoGameTest : public KDEntryGameTest {
 protected:
  KDCommissarCommandoGameTest() : KDEntryGameTest("kdcommissargame") {}
};

TEST_F(KDCommissarCommandoGameTest, CommissarsAndCommandosJoinTheAttackUnderTheirOwnControllersAlikeTwice) {
  if (!KDCopySampleGame(mRoot / "run")) GTEST_SKIP() << "the sample data is not built";
  std::vector<KDCcRecord> theGames;
  KDEntryOptions theOptions = RunOptions(KDPlayingInterface([&theGames] {
    theGames.push_back(PlayGame());
    theGames.push_back(PlayGame());
  }));
  EXPECT_EQ(KDMain(theOptions), 0);

  ASSERT_EQ(theGames.size(), 2u);
  for (const KDCcRecord& g : theGames) {
    ASSERT_TRUE(g.mStarted);
    ASSERT_EQ(g.mChecksums.size(), kCcTurns);
    for (const int32_t theKind : {0, kCcCommissarKind, kCcSpecialOpsKind}) {
      EXPECT_EQ(g.mKinds.count(theKind), 1u) << "controller kind " << theKind;
    }
    // The commandos weigh their charge, found through their power's record.
    EXPECT_EQ(g.mWeighed, (std::set<int32_t>{kCcCharge}));
  }
  EXPECT_EQ(theGames[0], theGames[1]);
  KDExpectSameChecksums(theGames[0].mChecksums, theGames[1].mChecksums);
}

}  // namespace kdcommissargame
