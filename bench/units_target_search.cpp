// Target searches of 1,000 units of two players spread over a 160-tile map:
// the scored walk along the x-ordered unit list (attack family 60) and the
// area search through the region table; the cost is per search.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KDBenchTables.h"
#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kUnitCount = 1000;
constexpr int32_t kMapSide = 160;

/// Two hostile players, one class each of the two search kinds, and the
/// units on their tiles, cells and the world's list.
struct SearchWorld {
  explicit SearchWorld(int32_t inAttackType) {
    KDComplexUnit::SetUpComplexUnitPool(250, 8);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    std::string theFamilies = "table = DBFamily\n";
    for (int i = 0; i < 2; ++i) theFamilies += "[record]\nPercent[0] = 100\nPercent[60] = 100\n";
    KDBenchLoadTable(kkdttFamily, theFamilies);
    std::string theWeights = "table = DBAIUnitTargetingTable\n";
    for (int i = 0; i < 3; ++i) theWeights += "[record]\nWeights = 50 0 20 5 5 0 10 400 5\nLastWeight = 1000000\n";
    KDBenchLoadTable(kkdttAIUnitTargeting, theWeights);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    KDBenchSeatHostilePlayers(mPlayers);
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mHasVision = 0;
    mClass = KDBenchMakeSoldierClass(inAttackType);
    mClass->mBaseRange = 5.0f;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mAttack = 10.0f;
    mUpgrade->mRangeFactor = 1.0f;
    mUpgrade->mRangeBonus = 0.0f;
    mUpgrade->mLineOfSight = 8.0f;
    for (KDPlayer* thePlayer : mPlayers) thePlayer->mUnitClassUpgrades[20] = mUpgrade.get();
    URandomIntegers thePlaces(1103515245u, 0u, 12345u, 7u);
    const int32_t theLast = mMap->GetTilesPerSide() - 3;
    for (int32_t i = 0; i < kUnitCount; ++i) {
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(thePlaces.Generate(2, theLast));
      theTransformation(3, 1) = static_cast<float>(thePlaces.Generate(2, theLast));
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayers[i % 2], false);
      theUnit->mHitPoints = 10;
      theUnit->mUnitID = static_cast<uint32_t>(i + 1);
      theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
      theUnit->mTile->AddUnit(theUnit);
      mMap->GetComplexUnitTable()->GetRegionOfTile(theUnit->mTileX, theUnit->mTileY)->Add(theUnit);
      gWorld.QueueUnit(theUnit, nullptr);
      mUnits.push_back(theUnit);
    }
    gWorld.FlushQueuedUnits();
  }
  ~SearchWorld() {
    gWorld.mMap = nullptr;
    mMap.reset();
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    for (KDPlayer* thePlayer : mPlayers) {
      gWorld.mPlayers[thePlayer->GetIndex()] = nullptr;
      delete thePlayer;
    }
    mUpgrade.reset();
    mClass->Dereference();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  URandom mRandom;
  std::unique_ptr<KDMap> mMap;
  std::vector<KDPlayer*> mPlayers;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

void RunSearches(benchmark::State& ioState, int32_t inAttackType) {
  SearchWorld theWorld(inAttackType);
  size_t theNext = 0;
  int64_t theFound = 0;
  for (auto _ : ioState) {
    KDUnit* theTarget = KDSearchForTarget(*theWorld.mUnits[theNext]);
    theFound += theTarget != nullptr ? 1 : 0;
    benchmark::DoNotOptimize(theTarget);
    theNext = (theNext + 1) % theWorld.mUnits.size();
  }
  ioState.counters["found"] = benchmark::Counter(static_cast<double>(theFound), benchmark::Counter::kAvgIterations);
}

void BM_TargetSearchListWalk(benchmark::State& ioState) { RunSearches(ioState, kkdAttackFamilyListSearch); }
void BM_TargetSearchArea(benchmark::State& ioState) { RunSearches(ioState, 0); }

BENCHMARK(BM_TargetSearchListWalk);
BENCHMARK(BM_TargetSearchArea);

}  // namespace
