// Speed of the per-frame environment and sound work: blending two
// environments, an ambient update frame that counts 1,000 units and 1,500
// trees, and 1,000 animation players advancing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "kadrel/graphics/KDAmbientSoundManager.h"
#include "kadrel/graphics/KDAnimation.h"
#include "rts/graphics/RTSEnvironment.h"

namespace {

// The two ends differ only in one colour and one light's azimuth. All three environments are built
// before the loop, so only the blend itself is timed.
void BM_EnvironmentBlend(benchmark::State& ioState) {
  RTSEnvironment theFirst, theLast, theWorking;
  theLast.mColor2 = GEColor{0.9f, 0.5f, 0.3f, 1.0f};
  theLast.mLights[5].mAzimuth = 250.0f;
  float theFactor = 0.0f;
  for (auto theStep : ioState) {
    // The end test comes before the step, so the first blend is at 0.01, and rounding can carry a
    // round's last value slightly past 1 before it drops back to 0.
    theFactor = theFactor >= 1.0f ? 0.0f : theFactor + 0.01f;
    benchmark::DoNotOptimize(theWorking.Interpolate(theFirst, theLast, theFactor));
  }
}
BENCHMARK(BM_EnvironmentBlend);

void BM_AmbientUpdateFrame(benchmark::State& ioState) {
  KDAmbientSoundManager theManager;
  for (uint32_t i = 1; i < KDAmbientSoundManager::kEntryCount; ++i) {
    KDAmbientSound* theEntry = theManager.EditEntry(i);
    theEntry->mMaximum = 0.6f;
    theEntry->mStartVolume = 0.1f;
    theEntry->mFadeUp = 1.3f;
    theEntry->mFadeDown = 0.7f;
    theEntry->mInterval = 5000;
  }
  // The player does nothing, so a one-shot that falls due costs only the manager's own work.
  theManager.SetOneShotPlayer([](uint32_t, float, float, float) {});
  std::vector<KDAmbientUnitFacts> theUnits(1000);
  for (uint32_t i = 0; i < theUnits.size(); ++i) {
    // Every eighth unit is of kind 6 and the others run through the kinds by index: unit 8 gets 6,
    // unit 9 gets 9, and unit 36 gets 6 again from 36 % 30.
    theUnits[i].mKind = static_cast<int32_t>(i % 8 == 0 ? 6 : i % 30);
    theUnits[i].mGoalCode = i % 3 == 0 ? 4002 : 4004;
    theUnits[i].mActionKind = static_cast<int32_t>(i % 7);
    theUnits[i].mGroup = static_cast<int32_t>(i % 40);
    theUnits[i].mMovementKind = 1;
    // The index is captured by value because the function is called long after this loop has
    // ended.
    theUnits[i].mHasAbility = [i](uint32_t inBit) { return (i + inBit) % 5 == 0; };
  }
  KDAmbientSoundManager::View theView;
  theView.mVisibleTiles = 2500;
  theView.mVisibleFraction = 0.1f;
  uint32_t theNow = 0;
  for (auto theStep : ioState) {
    KDAmbientWorldAnalyzer& theAnalyzer = theManager.GetAnalyzer();
    // The counts are fed in again before each Update, so the counting is part of the measured
    // time.
    for (const KDAmbientUnitFacts& theUnit : theUnits) theAnalyzer.CountUnit(theUnit);
    for (uint32_t i = 0; i < 1500; ++i) theAnalyzer.CountTree(static_cast<int32_t>(i % 4));
    theNow += 100;
    theManager.Update(theView, theNow);
  }
}
BENCHMARK(BM_AmbientUpdateFrame);

void BM_AnimationPlayers(benchmark::State& ioState) {
  KDAnimation::Source theSource;
  KDAnimation::Timing theTiming;
  theTiming.mFirstFrame = 0;
  // Frames 0 to 29 at 33 each make a run of 990, about 62 steps of the 16 used below.
  theTiming.mLastFrame = 29;
  theTiming.mFrameTime = 33;
  theSource.mAnimations = {theTiming};
  theSource.mOrbitRates = {1.0f, 2.0f};
  theSource.mWheelPeriods = {1.5f, 1.5f, 1.5f, 1.5f};
  theSource.mTurretCount = 1;
  std::vector<std::unique_ptr<KDAnimation>> thePlayers;
  for (int i = 0; i < 1000; ++i) {
    thePlayers.push_back(std::make_unique<KDAnimation>(nullptr, nullptr));
    thePlayers.back()->SetSource(theSource);
    thePlayers.back()->AllocatePartArrays();
    // The i % 30 argument differs between neighbours, so the players do not all advance in the
    // same state.
    thePlayers.back()->SetAnimation(0, GE3DPoint{}, 1.0f, i % 30, false, false);
  }
  for (auto theStep : ioState) {
    bool theEnded = false;
    for (auto& thePlayer : thePlayers) benchmark::DoNotOptimize(thePlayer->Advance(16, GE3DPoint{}, 1.0f, theEnded));
  }
}
BENCHMARK(BM_AnimationPlayers);

}  // namespace
