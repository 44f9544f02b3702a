// Target searches of 1,000 units of two players spread over a 160-tile map:
// the scored walk along the x-ordered unit list (attack family 60) and the
// area search through the region table; the cost is per search. And one
// tick of 500 idle units of one player each looking for an enemy among the
// other's 500 and taking an attack order: the cost is per tick.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearch.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

void RunSearches(benchmark::State& ioState, int32_t inAttackType) {
  KDBenchUnitWorld theWorld(inAttackType);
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

/// Every unit of player 1 runs its class's periodic enemy search, as idle
/// units do in the tick; the orders it gave are taken back between ticks.
void BM_IdleUnitsAcquireTargetsPerTick(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  std::vector<KDComplexUnit*> theSearchers;
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    if (theUnit->mPlayer == theWorld.mPlayers[0]) theSearchers.push_back(theUnit);
  }
  int64_t theAttacks = 0;
  for (auto _ : ioState) {
    for (KDComplexUnit* theUnit : theSearchers) {
      theUnit->mNextTargetSearchTime = 0;
      theAttacks += theWorld.mClass->AutoAcquireTarget(theUnit, nullptr) ? 1 : 0;
    }
    ioState.PauseTiming();
    for (KDComplexUnit* theUnit : theSearchers) theUnit->ClearGoals(0);
    ioState.ResumeTiming();
  }
  ioState.counters["attacks"] = benchmark::Counter(static_cast<double>(theAttacks), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_TargetSearchListWalk);
BENCHMARK(BM_TargetSearchArea);
BENCHMARK(BM_IdleUnitsAcquireTargetsPerTick)->Unit(benchmark::kMillisecond);

}  // namespace
