// The computer player's recount of an opponent: a file on a player of 2,000
// soldiers standing in forty clusters, recounted with its armies tracked;
// beside it one turn of the computer player keeping it (250 idle units of
// its own, its files due every turn), so that the recount reads as a share
// of a turn; and the unit selector choosing a group of 40 against that
// player, 40 of the own soldiers waiting in the personnel pool, its files
// recounted on every choice as when their 30 s have passed. This world has
// no technology tree, so the selector finds no class to train: the figure is
// the fixed cost of a choice (files, sizing, domain split, the pool copy),
// and the "chosen" counter shows how many places it filled.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kWatchedUnits = 2000;
constexpr int32_t kOwnUnits = 250;
constexpr int32_t kClusters = 40;
constexpr int32_t kGroupSize = 40;

struct IntelligenceWorld {
  IntelligenceWorld() {
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    KDBenchLoadSampleBehavior();
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 10\nIsEnabled = 1\nKind = 5\n"
                 "BaseHitPoints = 10\nBaseAttack = 4\nMaxVelocity = 2\nToHitRow = 5\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mMovementDomain = kkdmdLand;
    mClass->mFlags.Set(5);  // usable for attack: the selector may recruit it
    mClass->mPlayerValues.mInfluence = 3;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mOwner = new KDComputerPlayer(UWideString("computer"), 1);
    mWatched = new KDPlayer(2);
    mOwner->mStance[2] = 1;
    for (KDPlayer* thePlayer : {static_cast<KDPlayer*>(mOwner), mWatched}) {
      thePlayer->mUnitClassUpgrades[10] = mUpgrade.get();
      gWorld.mPlayers[thePlayer->mNumber] = thePlayer;
    }
    for (int32_t i = 0; i < kWatchedUnits; ++i) {
      // Clusters 30 tiles apart, each unit within a few tiles of its centre.
      const int32_t theCluster = i % kClusters;
      const float x = static_cast<float>((theCluster % 8) * 30 + (i / kClusters) % 5);
      const float y = static_cast<float>((theCluster / 8) * 30 + (i / kClusters) / 10);
      Make(mWatched, x, y);
    }
    for (int32_t i = 0; i < kOwnUnits; ++i) Make(mOwner, static_cast<float>(i % 50), static_cast<float>(200 + i / 50));
    gWorld.mNumberOfPlayers = 3;
    gWorld.FlushQueuedUnits();
    // New units join their players' lists at the players' update, as in the
    // tick; the files walk those lists.
    for (KDPlayer* thePlayer : {static_cast<KDPlayer*>(mOwner), mWatched}) thePlayer->Update(false, true);
    mFile = std::make_unique<KDCPIntelligencePlayerFile>(mOwner, mWatched);
  }
  ~IntelligenceWorld() {
    mFile.reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.ReleaseQueuedUnits();
    for (uint32_t p = 1; p <= 2; ++p) {
      delete gWorld.mPlayers[p];
      gWorld.mPlayers[p] = nullptr;
    }
    gWorld.mNumberOfPlayers = 0;
    mUpgrade.reset();
    mClass->Dereference();
  }
  void Make(KDPlayer* inOwner, float inX, float inY) {
    UMMatrix theTransformation;
    theTransformation(3, 0) = inX;
    theTransformation(3, 1) = inY;
    KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, inOwner, false);
    theUnit->mHitPoints = 10;
    gWorld.QueueUnit(theUnit, nullptr);
    inOwner->QueuePendingUnit(theUnit);
    mUnits.push_back(theUnit);
  }

  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  KDComputerPlayer* mOwner = nullptr;
  KDPlayer* mWatched = nullptr;
  std::unique_ptr<KDCPIntelligencePlayerFile> mFile;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_IntelligenceRecountWithArmies(benchmark::State& ioState) {
  IntelligenceWorld theWorld;
  for (auto _ : ioState) theWorld.mFile->Update(theWorld.mOwner, true, true);
  ioState.counters["units"] = kWatchedUnits;
  ioState.counters["armies"] = static_cast<double>(theWorld.mFile->mArmies.size());
}
BENCHMARK(BM_IntelligenceRecountWithArmies);

void BM_ComputerPlayerTurnWithFileDue(benchmark::State& ioState) {
  IntelligenceWorld theWorld;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    // Every turn a recount falls due, as at most once per 30000 ms.
    theClock += 30001;
    gSimulationSeam.mGameTime = theClock;
    theWorld.mOwner->Update(theClock);
  }
}
BENCHMARK(BM_ComputerPlayerTurnWithFileDue);

void BM_UnitSelectorGroupOfForty(benchmark::State& ioState) {
  IntelligenceWorld theWorld;
  KDCPCombatManager& theCombat = *theWorld.mOwner->mCombatManager;
  int32_t thePooled = 0;
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    if (thePooled == kGroupSize) break;
    if (theUnit->mPlayer != theWorld.mOwner) continue;
    theCombat.mPersonnel->AddUnit(theUnit);
    ++thePooled;
  }
  uint32_t theClock = 0;
  size_t theChosen = 0;
  for (auto _ : ioState) {
    theClock += 30001;
    gSimulationSeam.mGameTime = theClock;
    KDCPCombatStrategy theStrategy;
    theStrategy.mGroupSize = kGroupSize;
    theStrategy.RequireKinds({2, 5, 0});
    KDCPUnitSelectionGroup theSelection;
    theSelection.mOwner = theWorld.mOwner;
    theSelection.mTargetPlayer = theWorld.mWatched;
    theSelection.mStrategy = theStrategy.Clone();
    theCombat.mUnitSelector->SelectUnits(theSelection);
    theChosen = theSelection.mUnitIDs.size() + theSelection.mObjectTypes.size();
    benchmark::DoNotOptimize(theChosen);
  }
  ioState.counters["pooled"] = thePooled;
  ioState.counters["chosen"] = static_cast<double>(theChosen);
}
BENCHMARK(BM_UnitSelectorGroupOfForty);

}  // namespace
