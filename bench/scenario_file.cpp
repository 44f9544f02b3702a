// Writing and reading the scenario section of a scenario of 3,000 triggers,
// 3,000 conditions and 3,000 effects, as every autosave writes it and every
// load reads it.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

// Times Persist and Restore of a scenario manager on memory files, so no disk access is measured.
// Fill gives both benchmarks the same script by pushing entries straight into the manager's lists,
// with triggers naming conditions and effects by index. Writing uses a new file on each pass,
// while reading goes over one file written beforehand.
constexpr int32_t kEntries = 3000;

void Fill(KDScenarioManager& ioManager) {
  for (int32_t i = 0; i < kEntries; ++i) {
    auto t = std::make_unique<KDSMTrigger>();
    t->mName = UWideString("Trigger ") + UWideString(i);
    t->SetConditionWrapper(0, false, 3 + i);
    t->SetConditionOperator(0, kkdsmoAnd);
    // The remainder wraps the last trigger round: for i = 2999 the second condition is 3 again,
    // the one trigger 0 names first.
    t->SetConditionWrapper(1, true, 3 + (i + 1) % kEntries);
    t->SetEffectWrapper(0, 10, 1 + i);
    ioManager.mTriggers.push_back(std::move(t));
    auto c = std::make_unique<KDSMCondition>();
    c->mName = UWideString("Condition ") + UWideString(i);
    c->mNumber = i;
    ioManager.mConditions.push_back(std::move(c));
    auto e = std::make_unique<KDSMEffect>(UWideString("Effect ") + UWideString(i), kkdsmeMedia);
    e->mText = "The bridge holds /#OC0002 units.";
    e->mSerial = i;
    ioManager.mEffects.push_back(std::move(e));
  }
}

void BM_ScenarioPersist(benchmark::State& ioState) {
  KDScenarioManager theManager;
  Fill(theManager);
  for (auto _ : ioState) {
    // Made inside the loop, so setting up and freeing the file counts toward the time.
    FSMemoryFile theFile(1 << 20, true, 1 << 20);
    benchmark::DoNotOptimize(theManager.Persist(2, 25, theFile));
    ioState.counters["bytes"] = theFile.GetLength();
  }
}
BENCHMARK(BM_ScenarioPersist)->Unit(benchmark::kMillisecond);

void BM_ScenarioRestore(benchmark::State& ioState) {
  KDScenarioManager theManager;
  Fill(theManager);
  FSMemoryFile theFile(1 << 20, true, 1 << 20);
  if (theManager.Persist(2, 25, theFile) != keseOK) ioState.SkipWithError("persist failed");
  for (auto _ : ioState) {
    // Persist left the position at the end, and so does a previous read, so each pass rewinds
    // first.
    theFile.SetPosition(0);
    // A new manager on each pass keeps entries from piling up; its construction and destruction
    // are timed too.
    KDScenarioManager theRead;
    benchmark::DoNotOptimize(theRead.Restore(2, 25, theFile));
  }
}
BENCHMARK(BM_ScenarioRestore)->Unit(benchmark::kMillisecond);

}  // namespace
