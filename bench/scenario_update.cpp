// One scenario update with 1,000 mixed triggers and 200 pending entries: on
// a tick that runs a trigger pass (every trigger checks its conditions) and
// on one between passes (only the queue is walked).
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/u/URandom.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/scenario/KDSMCondition.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kTriggers = 1000;
constexpr int32_t kPending = 200;

/// A world of a human and two computer players with a scenario whose
/// triggers test resources, stances, other triggers, the clock and chat
/// lines, none of them holding, so that the queue keeps its size.
struct ScenarioWorld {
  ScenarioWorld() {
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    gSimulationSeam.mTickSeconds = 0.1f;
    gWorld.SetNumberOfPlayers(4);
    gWorld.SetPlayer(0, new KDPlayer(UWideString("N"), 0));
    gWorld.SetPlayer(1, new KDHumanPlayer(UWideString("H"), 1));
    gWorld.SetPlayer(2, new KDPlayer(UWideString("C"), 2));
    gWorld.SetPlayer(3, new KDPlayer(UWideString("C"), 3));
    constexpr int32_t kTypes[5] = {kkdsmcPlayerResource, kkdsmcPlayerDefeated, kkdsmcDiplomacy, kkdsmcGame,
                                   kkdsmcChatMessage};
    for (int32_t k = 0; k < 5; ++k) {
      KDSMCondition c;
      c.mType = kTypes[k];
      c.mPlayers = 1 + k;  // random humans, computers, any of them, everyone
      c.mComparison = 4;
      c.mThreshold = 1000000;
      c.mStance = 7;
      c.mTrigger = 0;
      c.mTestActive = 1;
      c.mTestTime = 1;
      c.mTimeFrom = 1000000;
      c.mTimeTo = 1000001;
      c.mText = UWideString("never typed");
      mManager.mConditions.push_back(std::make_unique<KDSMCondition>(c));
    }
    mManager.mEffects.push_back(std::make_unique<KDSMEffect>(UWideString("E"), 2));
    for (int32_t i = 0; i < kTriggers; ++i) {
      mManager.mTriggers.push_back(std::make_unique<KDSMTrigger>());
      KDSMTrigger& t = *mManager.mTriggers.back();
      t.mRepeatable = 1;
      t.mCheckInterval = 0.0f;
      t.SetConditionWrapper(0, false, 3 + i % 5);
      t.SetConditionOperator(0, i % 2 == 0 ? kkdsmoAnd : kkdsmoOr);
      t.SetConditionWrapper(1, false, 3 + (i + 1) % 5);
      t.SetEffectWrapper(0, 0, 1);
    }
    mManager.mTriggers[0]->mActive = 0;
    for (int32_t i = 0; i < kPending; ++i) mManager.QueueEffect(1, 2000000000u + static_cast<uint32_t>(i), 0);
  }
  ~ScenarioWorld() {
    gWorld.SetNumberOfPlayers(0);
    for (uint32_t i = 0; i < 4; ++i) gWorld.SetPlayer(i, nullptr);
    gSimulationSeam.mSynchronizedRandom = nullptr;
  }
  URandom mRandom;
  KDScenarioManager mManager;
};

void BM_ScenarioUpdatePassTick(benchmark::State& ioState) {
  ScenarioWorld theWorld;
  for (auto _ : ioState) {
    theWorld.mManager.mSinceLastPass = KDScenarioManager::kPassInterval;
    theWorld.mManager.Update();
  }
}
BENCHMARK(BM_ScenarioUpdatePassTick);

void BM_ScenarioUpdateBetweenPasses(benchmark::State& ioState) {
  ScenarioWorld theWorld;
  for (auto _ : ioState) {
    theWorld.mManager.mSinceLastPass = 0.0f;
    theWorld.mManager.Update();
  }
}
BENCHMARK(BM_ScenarioUpdateBetweenPasses);

}  // namespace
