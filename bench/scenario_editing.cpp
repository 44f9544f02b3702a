// The scenario editor's list operations on a large script: several
// thousand triggers, conditions and effects, every trigger naming
// conditions and effects. A sort builds the index map by identity over the
// whole list and renumbers every reference; a delete renumbers them by move.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

/// A manager with inCount triggers, user conditions and user effects, each
/// trigger using two of each; names in a scrambled order.
std::unique_ptr<KDScenarioManager> MakeScript(int32_t inCount) {
  auto theManager = std::make_unique<KDScenarioManager>();
  KDScenarioManager& m = *theManager;
  for (int32_t i = 0; i < inCount; ++i) {
    const std::string theName = std::to_string((i * 7919) % inCount);
    m.NewCondition(static_cast<int32_t>(m.mConditions.size()))->mName = theName;
    m.NewEffect(static_cast<int32_t>(m.mEffects.size()))->mName = theName;
    m.NewTrigger(static_cast<int32_t>(m.mTriggers.size()))->mName = theName;
  }
  const int32_t theConditions = static_cast<int32_t>(m.mConditions.size());
  const int32_t theEffects = static_cast<int32_t>(m.mEffects.size());
  for (int32_t i = 0; i < inCount; ++i) {
    KDSMTrigger& t = *m.mTriggers[static_cast<size_t>(i)];
    t.SetConditionOperator(0, kkdsmoAnd);
    t.SetConditionWrapper(0, false, 3 + i % (theConditions - 3));
    t.SetConditionWrapper(1, false, 3 + (i * 31) % (theConditions - 3));
    t.SetEffectOperator(0, kkdsmoAnd);
    t.SetEffectWrapper(0, 0, 1 + i % (theEffects - 1));
    t.SetEffectWrapper(1, 0, 1 + (i * 17) % (theEffects - 1));
  }
  return theManager;
}

void BM_SortTriggers(benchmark::State& ioState) {
  auto theManager = MakeScript(static_cast<int32_t>(ioState.range(0)));
  for (auto _ : ioState) {
    // Reverse first, so that every sort has work to do.
    std::reverse(theManager->mTriggers.begin(), theManager->mTriggers.end());
    theManager->SortTriggers();
  }
}
BENCHMARK(BM_SortTriggers)->Arg(1000)->Arg(5000);

void BM_SortConditionsAndEffects(benchmark::State& ioState) {
  auto theManager = MakeScript(static_cast<int32_t>(ioState.range(0)));
  for (auto _ : ioState) {
    std::reverse(theManager->mConditions.begin() + 3, theManager->mConditions.end());
    std::reverse(theManager->mEffects.begin() + 1, theManager->mEffects.end());
    theManager->SortConditions();
    theManager->SortEffects();
  }
}
BENCHMARK(BM_SortConditionsAndEffects)->Arg(1000)->Arg(5000);

void BM_DeleteAndNewEffect(benchmark::State& ioState) {
  auto theManager = MakeScript(static_cast<int32_t>(ioState.range(0)));
  const int32_t theMiddle = static_cast<int32_t>(theManager->mEffects.size()) / 2;
  for (auto _ : ioState) {
    theManager->DeleteEffect(theMiddle);
    theManager->NewEffect(theMiddle);
  }
}
BENCHMARK(BM_DeleteAndNewEffect)->Arg(1000)->Arg(5000);

}  // namespace
