// The scenario triggers report over a large script: 1,000 triggers of two
// conditions and two effects each, 2,000 effects and 2,000 conditions that
// name 500 objects and areas, on a 256-tile square map. The unused-entry
// sections test every trigger's wrappers for each entry, so this is where a
// large script shows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/editor/KDSETriggersReport.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

// Fills a scenario manager once with generated objects, areas, effects, conditions and triggers,
// then times writing the report from it. MakeScript derives each reference from the loop index by
// a multiplier and a modulo, so the script is the same in every run and mixes entries that are
// used, shared and unused. The tile array passed beside the manager is generated the same way.
constexpr int32_t kTriggers = 1000;
constexpr int32_t kEntries = 2000;
constexpr int32_t kObjects = 500;
constexpr int32_t kMapSide = 256;

// Appends to the manager's lists and hands it ownership of each entry. References are plain
// numbers, so nothing here checks that the entry they name exists.
void MakeScript(KDScenarioManager& ioManager) {
  for (int32_t i = 0; i < kObjects; ++i) {
    ioManager.mObjects.push_back(std::make_unique<KDSMObject>(UWideString("Object " + std::to_string(i))));
    ioManager.mObjects.back()->mArea = 2 + i % kObjects;
    ioManager.mAreas.push_back(std::make_unique<KDSMArea>(UWideString("Area " + std::to_string(i)), i, i));
  }
  for (int32_t i = 0; i < kEntries; ++i) {
    auto theEffect = std::make_unique<KDSMEffect>(UWideString("Effect " + std::to_string(i)), kkdsmeObject);
    // The numbers run from 1 to 550 while 500 objects are made: i = 72 gives 1 + 504 = 505.
    theEffect->mObject = 1 + (i * 7) % (kObjects + 50);  // some name no object
    theEffect->mObjectSubtype = i % 13;
    ioManager.mEffects.push_back(std::move(theEffect));
    auto theCondition = std::make_unique<KDSMCondition>();
    theCondition->mName = UWideString("Condition " + std::to_string(i));
    // One condition in four, 500 in all, is of the object type; mObject is set on the others too.
    theCondition->mType = i % 4 == 0 ? kkdsmcObject : kkdsmcGame;
    theCondition->mObject = 1 + i % kObjects;
    ioManager.mConditions.push_back(std::move(theCondition));
  }
  for (int32_t i = 0; i < kTriggers; ++i) {
    auto theTrigger = std::make_unique<KDSMTrigger>();
    theTrigger->mName = UWideString("Trigger " + std::to_string(i));
    theTrigger->mRepeatable = static_cast<uint8_t>(i % 2);
    // Relies on a new trigger already holding one condition wrapper and one effect wrapper; the
    // second of each is appended below. The multiplier 3 shares no factor with 2000, so the 1000
    // triggers name 1000 different conditions here.
    theTrigger->mConditionWrappers.front()->mConditionIndex = 3 + (i * 3) % kEntries;
    theTrigger->mConditionWrappers.front()->mOperator = kkdsmoAnd;
    theTrigger->mConditionWrappers.push_back(std::make_unique<KDSMTConditionWrapper>());
    // The multiplier 5 divides 2000, so indices repeat every 400 triggers: 0, 400 and 800 all give
    // 3. Together the two wrappers name 1200 different indices, which leaves 800 of the range for
    // the unused section.
    theTrigger->mConditionWrappers.back()->mConditionIndex = 3 + (i * 5) % kEntries;
    theTrigger->mEffectWrappers.front()->mEffectIndex = 1 + (i * 3) % kEntries;
    theTrigger->mEffectWrappers.front()->mOperator = kkdsmoOr;
    theTrigger->mEffectWrappers.push_back(std::make_unique<KDSMTEffectWrapper>());
    theTrigger->mEffectWrappers.back()->mEffectIndex = 1 + (i * 11) % kEntries;
    ioManager.mTriggers.push_back(std::move(theTrigger));
  }
}

void BM_TriggersReport(benchmark::State& ioState) {
  KDScenarioManager theManager;
  MakeScript(theManager);
  std::vector<int32_t> theTiles(static_cast<size_t>(kMapSide) * kMapSide);
  // Values cycle from -1 to 17. The cast comes before the subtraction, so index 0 gives -1 and not
  // a wrapped unsigned number.
  for (size_t i = 0; i < theTiles.size(); ++i) theTiles[i] = static_cast<int32_t>(i % 19) - 1;
  size_t theLength = 0;
  for (auto _ : ioState) {
    const std::string theReport = KDSETriggersReport::Write(theManager, theTiles, kMapSide);
    theLength = theReport.size();
    benchmark::DoNotOptimize(theReport.data());
  }
  ioState.counters["bytes"] = static_cast<double>(theLength);
}
BENCHMARK(BM_TriggersReport)->Unit(benchmark::kMillisecond);

}  // namespace
