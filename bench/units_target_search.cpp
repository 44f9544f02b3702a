// Target searches of 1,000 units of two players spread over a 160-tile map:
// the scored walk along the x-ordered unit list (attack family 60) and the
// area search through the region table; the cost is per search.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDTargetSearch.h"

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

BENCHMARK(BM_TargetSearchListWalk);
BENCHMARK(BM_TargetSearchArea);

}  // namespace
