// One update of the scenario animation manager holding 500 soldiers in 20
// animations: each animation's next step, and every held unit's model
// animation advanced with its end tested, looping its slot.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchUnitWorld.h"
#include "kadrel/scenario/KDSMAnimation.h"
#include "kadrel/scenario/KDSMAnimationManager.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

constexpr int32_t kAnimations = 20;
constexpr int32_t kHeldUnits = 500;

void BM_ScenarioAnimationUpdate(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(1);
  RTSUnitDescriptor theDescriptor;
  for (auto& theTiming : theDescriptor.mAnimationTimings) {
    theTiming.mLastFrame = 9;
    theTiming.mFrameTime = 50;
    theTiming.mTransitionTime = 0;
    theTiming.mLoops = 0;
  }
  KDSMAnimationManager theManager;
  for (int32_t a = 0; a < kAnimations; ++a) {
    auto theAnimation = std::make_unique<KDSMAnimation>();
    // A long sequence of looping steps: no unit is let go while measuring.
    for (int32_t s = 0; s < 50; ++s) theAnimation->mSteps.push_back({static_cast<float>(s) * 1.0e6f, 3 + s % 4, 1});
    for (int32_t u = a; u < kHeldUnits; u += kAnimations) {
      KDComplexUnit* const theUnit = theWorld.mUnits[static_cast<size_t>(u)];
      theUnit->SetDescriptorOverride(&theDescriptor);
      theManager.mUnits[theUnit->mUnitID] = KDSMAnimationManager::Entry{0, theAnimation.get()};
      theAnimation->AddUnit(theUnit);
    }
    theManager.mAnimations.push_back(std::move(theAnimation));
  }
  for (auto _ : ioState) {
    theManager.Update(100);
    benchmark::DoNotOptimize(theManager.mAnimations.front()->mElapsed);
  }
  theManager.Clear();
  for (KDComplexUnit* theUnit : theWorld.mUnits) theUnit->SetDescriptorOverride(nullptr);
}
BENCHMARK(BM_ScenarioAnimationUpdate);

}  // namespace
