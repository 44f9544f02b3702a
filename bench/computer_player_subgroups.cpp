// A computer player's attack subgroups in a fight: 40 subgroups holding 500
// soldiers in all against 500 enemy soldiers on a 160-tile map. One turn of
// the subgroups scans round every subgroup and lets every unit controller
// think once; beside it the scan alone and the thinks alone, so that each
// reads as a share of the turn.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchComputerFight.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

constexpr int32_t kSubGroups = 40;

struct SubGroupFight : KDBenchComputerFight {
  SubGroupFight() : KDBenchComputerFight(kSubGroups) {
    int32_t theNext = 0;
    for (KDComplexUnit* theUnit : OwnSoldiers()) mSubGroups[static_cast<size_t>(theNext++ % kSubGroups)]->AddUnit(theUnit);
  }
};

void BM_SubGroupTurn(benchmark::State& ioState) {
  SubGroupFight theFight;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theFight.Scan(theClock);
    theFight.Think(theClock);
  }
  ioState.counters["subgroups"] = kSubGroups;
}
BENCHMARK(BM_SubGroupTurn);

void BM_SubGroupScans(benchmark::State& ioState) {
  SubGroupFight theFight;
  uint32_t theClock = 0;
  size_t theTargets = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    theFight.Scan(theClock);
  }
  for (const KDCPAttackSubGroup* theSub : theFight.mSubGroups) theTargets += theSub->mTargets.size();
  ioState.counters["targets"] = static_cast<double>(theTargets);
}
BENCHMARK(BM_SubGroupScans);

void BM_SubGroupControllerThinks(benchmark::State& ioState) {
  SubGroupFight theFight;
  theFight.Scan(1000);
  uint32_t theClock = 1000;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theFight.Think(theClock);
  }
}
BENCHMARK(BM_SubGroupControllerThinks);

}  // namespace
