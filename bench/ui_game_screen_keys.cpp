// The game screen's keys: choosing the next unit of a unit-type key among
// 2,000 of the player's units, half of them already selected, and the
// status area's texts built from their string templates.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kadrel/ui/KDUIEHotKeyEvents.h"
#include "kadrel/ui/KDUIGameScreenStatus.h"

namespace {
void BM_UnitTypeCyclingOverTwoThousandUnits(benchmark::State& ioState) {
  std::vector<KDUISelectionCandidate> theCandidates;
  for (uint32_t i = 0; i < 2000; ++i) theCandidates.push_back({nullptr, 0x1000000u + (i * 7919u) % 2000u, i % 2 == 0});
  for (auto _ : ioState) {
    const int32_t theChosen = KDChooseCyclingCandidate(theCandidates);
    benchmark::DoNotOptimize(theChosen);
  }
}
BENCHMARK(BM_UnitTypeCyclingOverTwoThousandUnits);

void BM_TenCountdownTexts(benchmark::State& ioState) {
  KDUIScenarioTimer theTimer;
  theTimer.mName = "Hold the bridge";
  theTimer.mCountsDown = true;
  theTimer.mEndTime = 600000;
  for (auto _ : ioState) {
    for (uint32_t k = 0; k < 10; ++k) {
      theTimer.mCurrentTime = k * 45000;
      benchmark::DoNotOptimize(KDFormatScenarioTimer(theTimer));
      benchmark::DoNotOptimize(KDFormatPopulation(static_cast<int32_t>(k) * 11, 200, 250, k % 2 == 0, true));
    }
  }
}
BENCHMARK(BM_TenCountdownTexts);
}  // namespace
