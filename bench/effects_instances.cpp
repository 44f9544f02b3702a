// Effect instances at the scale of a busy battle: 20,000 live particles.
// The tick's Update, and a frame's PrepareDraw plus Draw of every render
// kind on the recording rasterizer (calls not written down) and on the
// headless back-end.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/ge/GERasterizer.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "rts/graphics/RTSEffectRandom.h"
#include "tests/support/RTSPlainEffects.h"

namespace {

// Times updating and drawing one large field of particles. Each benchmark builds its own
// ParticleField outside the timed loop; the update benchmark advances it, while both drawing
// benchmarks go through DrawFrames and differ in the rasterizer they pass. Drawing depends on
// static vertex buffers, which DrawFrames creates before its loop and releases after it.
constexpr int kParticles = 20000;

/// A manager of kParticles drifting sprites of three blend modes, filed.
struct ParticleField {
  ParticleField() {
    // Seeded before any particle starts, so each field is built from the same random sequence.
    gEffectRandom.SetSeed(1);
    for (int32_t theMode = 0; theMode < 3; ++theMode) {
      RTSEffect* theDefinition = RTSMakePlainEffect(1000000000);
      theDefinition->mBlendMode = theMode;
      theDefinition->mGravity = {-0.1f, 0.05f};
      theDefinition->mOpacity = {1.0f, 0.0f, 0.0f, 0.0f, 1};
      theDefinition->mSize = {0.5f, 1.5f, 0.1f, 0.1f, 2};
      theDefinition->mDirectionSpread = 0.5f;
      mDefinitions[theMode] = theDefinition;
    }
    for (int i = 0; i < kParticles; ++i) {
      // Particles stand on a grid of 100 by 200 points and take the definitions in turn: number
      // 250 uses definition 1 at (50, 2, 1).
      mManager.StartEffect(mDefinitions[i % 3], GE3DPoint(static_cast<float>(i % 100), static_cast<float>(i / 100), 1.0f));
    }
    // DrawFrames never calls Update itself, so this pass with no elapsed time is the one its
    // particles get before they are drawn.
    mManager.Update(0.0f, 0);
  }
  ~ParticleField() {
    // Instances go before the definitions they were started from are dereferenced.
    mManager.RemoveAllInstances();
    for (RTSEffect* theDefinition : mDefinitions) theDefinition->Dereference();
  }
  RTSEffect* mDefinitions[3] = {};
  RTSPlainEffectManager mManager;
};

void BM_UpdatePerTick(benchmark::State& ioState) {
  ParticleField theField;
  uint32_t theClock = 0;
  for (auto _ : ioState) {
    // The clock moves by the same 100 as the elapsed time passed to Update, so the two agree: 300
    // after three passes.
    theClock += 100;
    theField.mManager.Update(100.0f, theClock);
  }
  ioState.counters["instances"] = static_cast<double>(theField.mManager.GetInstanceCount());
}
BENCHMARK(BM_UpdatePerTick)->Unit(benchmark::kMillisecond);

void DrawFrames(benchmark::State& ioState, GERasterizer& inRasterizer) {
  ParticleField theField;
  RTSEffectInstanceManager::CreateVertexBuffers(&inRasterizer, 0);
  GETransformation theCamera;
  for (auto _ : ioState) {
    theField.mManager.PrepareDraw();
    for (int32_t theKind = 0; theKind < 8; ++theKind) theField.mManager.Draw(&inRasterizer, theCamera, theKind, 0);
  }
  ioState.counters["drawn"] = static_cast<double>(theField.mManager.mDrawnCount);
  RTSEffectInstanceManager::ReleaseVertexBuffers();
}

void BM_PrepareDrawAndDrawRecording(benchmark::State& ioState) {
  GERecordingRasterizer theRasterizer;
  theRasterizer.SetRecordEffects(false);
  DrawFrames(ioState, theRasterizer);
}
BENCHMARK(BM_PrepareDrawAndDrawRecording)->Unit(benchmark::kMillisecond);

void BM_PrepareDrawAndDrawHeadless(benchmark::State& ioState) {
  GERasterizer theRasterizer("Headless");
  DrawFrames(ioState, theRasterizer);
}
BENCHMARK(BM_PrepareDrawAndDrawHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
