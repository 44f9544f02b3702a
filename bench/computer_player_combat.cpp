// The combat managers' share of a tick in a 16-player game: sixteen
// computer players, hostile to one another, of 120 soldiers each, all of
// them in 12 attack groups of two subgroups apiece. One benchmark steps the
// whole scheduler once per tick of game clock; the other steps only the
// combat manager of the player the scheduler would think about, so that
// the second reads as a share of the first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDArtificialIntelligence.h"
#include "kadrel/ai/KDCPAttackCommander.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr uint32_t kCombatPlayers = 16;
constexpr int32_t kGroupsEach = 12;
constexpr int32_t kSubGroupsEach = 2;
constexpr int32_t kSoldiersEachSubGroup = 5;
constexpr uint32_t kCombatTickMilliseconds = 67;
constexpr uint32_t kCombatClockLimit = 3600000;  ///< an hour of game clock

struct CombatWorld {
  CombatWorld() {
    KDComplexUnit::SetUpComplexUnitPool(500, 10);
    KDBenchLoadSampleBehavior();
    mMap = std::make_unique<KDMap>(kkdBenchMapSide, kkdBenchMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 11\nIsEnabled = 1\nKind = 5\n"
                 "BaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mMaxVelocity = 2.0f;
    mClass->mBaseAttack = 4;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    std::vector<KDComputerPlayer*> thePlayers;
    for (uint32_t p = 1; p <= kCombatPlayers; ++p) {
      auto* const thePlayer = new KDComputerPlayer(UWideString("computer"), p);
      thePlayer->mUnitClassUpgrades[11] = mUpgrade.get();
      thePlayer->mActiveComputerPlayer = 1;
      for (uint32_t q = 1; q <= kCombatPlayers; ++q) thePlayer->mStance[q] = q != p ? 1 : 0;
      gWorld.mPlayers[p] = thePlayer;
      thePlayers.push_back(thePlayer);
    }
    gWorld.mNumberOfPlayers = kCombatPlayers + 1;
    for (KDComputerPlayer* thePlayer : thePlayers) {
      const uint32_t p = thePlayer->GetNumber();
      KDCPAttackCommander& theCommander = *thePlayer->mCombatManager->mAttackCommander;
      int32_t theSoldier = 0;
      for (int32_t g = 0; g < kGroupsEach; ++g) {
        auto theGroup = std::make_unique<KDCPAttackGroup>(&theCommander);
        theGroup->mTask.mTargetPlayer = gWorld.GetKDPlayer(p % kCombatPlayers + 1);
        for (int32_t s = 0; s < kSubGroupsEach; ++s) {
          KDCPAttackSubGroup* const theSub = theGroup->MakeSubGroup(KDCPAttackSubGroup::kLand);
          for (int32_t i = 0; i < kSoldiersEachSubGroup; ++i, ++theSoldier) {
            UMMatrix theTransformation;
            // Each player's soldiers stand in a band of rows of their own.
            theTransformation(3, 0) = static_cast<float>(2 + theSoldier % 60);
            theTransformation(3, 1) = static_cast<float>(2 + (p - 1) * 6 + theSoldier / 60);
            KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, thePlayer, false);
            theUnit->mHitPoints = 10;
            theUnit->mUnitID = static_cast<uint32_t>(mUnits.size() + 1);
            theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
            theUnit->mTile->AddUnit(theUnit);
            mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
            gWorld.QueueUnit(theUnit, nullptr);
            mUnits.push_back(theUnit);
            mPending.emplace_back(theSub, theUnit);
          }
          theGroup->mSubGroups.push_back(theSub);
        }
        theCommander.mGroups.push_back(std::move(theGroup));
      }
    }
    gWorld.FlushQueuedUnits();
    // Registered with their owners, so that each player has units and
    // thinks in full, then handed to their subgroups.
    for (const auto& [theSub, theUnit] : mPending) {
      theSub->GetPlayer()->KDPlayer::AddUnit(theUnit, false);
      theSub->AddUnit(theUnit);
    }
    mPending.clear();
    gArtificialIntelligence = &mScheduler;
    mScheduler.RebuildComputerPlayerList(gWorld);
  }
  ~CombatWorld() {
    for (uint32_t p = 1; p <= kCombatPlayers; ++p) {
      if (auto* const thePlayer = dynamic_cast<KDComputerPlayer*>(gWorld.GetKDPlayer(p))) {
        thePlayer->mCombatManager->DisbandAllGroups();
      }
    }
    KDBenchReleaseUnitsAndPlayers(mUnits, kCombatPlayers);
    gArtificialIntelligence = nullptr;
    gWorld.mMap = nullptr;
    mMap.reset();
    mUpgrade.reset();
    mClass->Dereference();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  void Advance() {
    // Long runs start the game clock again well before it wraps.
    if (mClock > kCombatClockLimit) {
      mClock = 0;
      mNextThink = 0;
      mScheduler.RebuildComputerPlayerList(gWorld);
    }
    mClock += kCombatTickMilliseconds;
    gSimulationSeam.mGameTime = mClock;
  }
  /// The combat manager of the player the scheduler thinks about in this
  /// tick: one player per interval, in turn.
  void UpdateCombatManagerOnly() {
    const uint32_t theInterval = std::max<uint32_t>(1, mScheduler.GetUpdateInterval());
    if (mClock < mNextThink) return;
    mNextThink = mClock + theInterval;
    const auto& thePlayers = mScheduler.GetComputerPlayers();
    if (thePlayers.empty()) return;
    KDComputerPlayer* const thePlayer = thePlayers[mNextPlayer++ % thePlayers.size()];
    thePlayer->mCombatManager->Update(mClock);
    ++mThinks;
  }

  URandom mRandom;
  std::unique_ptr<KDMap> mMap;
  KDArtificialIntelligence mScheduler;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  std::vector<std::pair<KDCPAttackSubGroup*, KDComplexUnit*>> mPending;
  uint32_t mClock = 0;
  uint32_t mNextThink = 0;
  size_t mNextPlayer = 0;
  size_t mThinks = 0;
};

void BM_SixteenComputerPlayersTick(benchmark::State& ioState) {
  CombatWorld theWorld;
  for (auto _ : ioState) {
    theWorld.Advance();
    theWorld.mScheduler.Update(theWorld.mClock);
  }
  ioState.counters["players"] = kCombatPlayers;
  ioState.counters["units"] = static_cast<double>(theWorld.mUnits.size());
}
BENCHMARK(BM_SixteenComputerPlayersTick);

void BM_SixteenCombatManagersTick(benchmark::State& ioState) {
  CombatWorld theWorld;
  for (auto _ : ioState) {
    theWorld.Advance();
    theWorld.UpdateCombatManagerOnly();
  }
  ioState.counters["groups"] = static_cast<double>(kCombatPlayers * kGroupsEach);
  ioState.counters["thinks"] = static_cast<double>(theWorld.mThinks);
}
BENCHMARK(BM_SixteenCombatManagersTick);

}  // namespace
