// The casters of a computer player's armies in a fight: 15 subgroups, one for
// each opponent a computer player meets in a game of 16, hold 500 units
// against 500 enemies on a 160-tile map; every eighth unit is a prophet that
// weighs a single-target power against the enemies round it. One turn scans
// round every subgroup and lets every controller think once; beside it the
// prophets' analyzer evaluations alone, so that they read as a share of the
// turn.
#include <benchmark/benchmark.h>

#include <vector>

#include "KDBenchCalamities.h"
#include "KDBenchComputerFight.h"
#include "kadrel/ai/KDCPASGUFactory.h"
#include "kadrel/ai/KDCPASGUProphet.h"
#include "kadrel/ai/KDCPASGUProphetCalamityAnalyzerBase.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

constexpr int32_t kSubGroups = 15;
constexpr int32_t kProphetEvery = 8;
constexpr int32_t kSingleTarget = 14;  ///< weighed by the negative-morale kind

struct CasterFight : KDBenchComputerFight {
  CasterFight() : KDBenchComputerFight(kSubGroups) {
    KDBenchAddCalamityClass<KDCCPlague>(KDBenchCalamityRecord(kSingleTarget, 7));
    int32_t theNext = 0;
    for (KDComplexUnit* theUnit : OwnSoldiers()) {
      KDCPAttackSubGroup* const theSub = mSubGroups[static_cast<size_t>(theNext % kSubGroups)];
      if (theNext++ % kProphetEvery != 0) {
        theSub->AddUnit(theUnit);
        continue;
      }
      theUnit->mSpecialEnergy = 1000;
      auto* const theProphet = static_cast<KDCPASGUProphet*>(KDCPCreateSubGroupUnitController(8, theSub, theUnit));
      if (auto* const a = theProphet->CreateAnalyzer(0, kSingleTarget)) theProphet->mAnalyzers.push_back(a);
      theSub->mUnits.push_back(theProphet);
      mProphets.push_back(theProphet);
    }
  }
  ~CasterFight() { KDCalamityManager::Instance().DeleteClasses(); }
  /// Every prophet weighs every power it may cast now; the evaluations made.
  int64_t Evaluate() {
    int64_t theCount = 0;
    for (KDCPASGUProphet* theProphet : mProphets) {
      for (KDCPASGUProphetCalamityAnalyzerBase* a : theProphet->mAnalyzers) {
        if (!a->CanCast() || !a->IsWorthConsidering()) continue;
        a->Evaluate();
        ++theCount;
      }
    }
    return theCount;
  }

  std::vector<KDCPASGUProphet*> mProphets;  ///< held by their subgroups
};

void BM_CasterSubGroupTurn(benchmark::State& ioState) {
  CasterFight theFight;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theFight.Scan(theClock);
    theFight.Think(theClock);
  }
  ioState.counters["prophets"] = static_cast<double>(theFight.mProphets.size());
  size_t theAnalyzers = 0;
  for (const KDCPASGUProphet* theProphet : theFight.mProphets) theAnalyzers += theProphet->mAnalyzers.size();
  ioState.counters["analyzers"] = static_cast<double>(theAnalyzers);
}
BENCHMARK(BM_CasterSubGroupTurn);

void BM_CasterAnalyzerEvaluations(benchmark::State& ioState) {
  CasterFight theFight;
  theFight.Scan(1000);
  uint32_t theClock = 1000;
  int64_t theEvaluations = 0;
  for (auto _ : ioState) {
    theClock += 1000;
    gSimulationSeam.mGameTime = theClock;
    theEvaluations += theFight.Evaluate();
  }
  ioState.counters["evaluations"] =
      benchmark::Counter(static_cast<double>(theEvaluations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CasterAnalyzerEvaluations);

}  // namespace
