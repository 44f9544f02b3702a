// Combat questions and deaths among 1,000 soldiers: IsInAttackRange and
// GetCurrentAttacker of every soldier against ten targets each (cost per
// query), and 2,000 units killed in one tick (cost per kill).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDUGAttackUnit.h"

namespace {

constexpr int32_t kTargetsEach = 10;
constexpr int32_t kKillsPerTick = 2000;

void BM_IsInAttackRange(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const auto n = static_cast<int32_t>(theWorld.mUnits.size());
  int64_t theHits = 0;
  for (auto _ : ioState) {
    for (int32_t i = 0; i < n; ++i) {
      KDComplexUnit* theUnit = theWorld.mUnits[static_cast<size_t>(i)];
      for (int32_t k = 1; k <= kTargetsEach; ++k) {
        theHits += theUnit->IsInAttackRange(theWorld.mUnits[static_cast<size_t>((i + k) % n)], false) ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(theHits);
  ioState.SetItemsProcessed(ioState.iterations() * n * kTargetsEach);
}
BENCHMARK(BM_IsInAttackRange)->Unit(benchmark::kMicrosecond);

void BM_GetCurrentAttacker(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  const auto n = static_cast<int32_t>(theWorld.mUnits.size());
  // Each soldier attacks the next one; each is asked about ten attackers.
  for (int32_t i = 0; i < n; ++i) {
    KDComplexUnit* const theAttacker = theWorld.mUnits[static_cast<size_t>(i)];
    theAttacker->AddGoal(
        std::make_unique<KDUGAttackUnit>(theAttacker, theWorld.mUnits[static_cast<size_t>((i + 1) % n)], 0), 0);
  }
  int64_t theFound = 0;
  for (auto _ : ioState) {
    for (int32_t i = 0; i < n; ++i) {
      KDComplexUnit* theUnit = theWorld.mUnits[static_cast<size_t>(i)];
      for (int32_t k = 1; k <= kTargetsEach; ++k) {
        theUnit->SetLastAttacker(theWorld.mUnits[static_cast<size_t>((i + n - k) % n)]);
        theFound += theUnit->GetCurrentAttacker() != nullptr ? 1 : 0;
      }
    }
  }
  benchmark::DoNotOptimize(theFound);
  for (KDComplexUnit* theUnit : theWorld.mUnits) {
    theUnit->SetLastAttacker(nullptr);
    theUnit->ClearGoals(0);
  }
  ioState.SetItemsProcessed(ioState.iterations() * n * kTargetsEach);
}
BENCHMARK(BM_GetCurrentAttacker)->Unit(benchmark::kMicrosecond);

void BM_KillUnits(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  std::vector<KDComplexUnit*> theVictims;
  for (auto _ : ioState) {
    ioState.PauseTiming();
    for (int32_t i = 0; i < kKillsPerTick; ++i) {
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(2 + i % 150);
      theTransformation(3, 1) = static_cast<float>(2 + i / 150);
      KDComplexUnit* theUnit =
          KDComplexUnit::CreateComplexUnit(theWorld.mClass, theTransformation, theWorld.mPlayers[static_cast<size_t>(i % 2)], false);
      theUnit->mHitPoints = 10;
      theVictims.push_back(theUnit);
    }
    // Each victim was last hurt by the one before it.
    for (size_t i = 1; i < theVictims.size(); ++i) theVictims[i]->SetLastAttacker(theVictims[i - 1]);
    ioState.ResumeTiming();
    for (KDComplexUnit* theUnit : theVictims) theUnit->Kill(true, false, false, false, nullptr);
    ioState.PauseTiming();
    // The world takes the dead off its lists before they go back to the pool.
    for (KDComplexUnit* theUnit : theVictims) {
      theUnit->Invalidate();
      theUnit->Destroy();
    }
    theVictims.clear();
    ioState.ResumeTiming();
  }
  ioState.SetItemsProcessed(ioState.iterations() * kKillsPerTick);
}
BENCHMARK(BM_KillUnits)->Unit(benchmark::kMillisecond);

}  // namespace
