// The world effect manager's region-culled draw preparation at the scale of
// a busy battle: 20,000 instances over a 160 × 160 map, seen through a
// 32 × 24-tile view that stands still or pans one tile per frame (with a
// simulation tick between frames, as in the game).
#include <benchmark/benchmark.h>

#include <memory>

#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDTileEffectCounts.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/world/KDWorld.h"
#include "tests/support/RTSPlainEffects.h"

namespace {

constexpr int32_t kSide = 160;
constexpr int32_t kInstances = 20000;
constexpr int32_t kViewWidth = 32, kViewHeight = 24;

int32_t sViewLeft = 0;  ///< the view's left column; panning moves it

std::shared_ptr<const KDFXViewArea> View() {
  auto theArea = std::make_shared<KDFXViewArea>();
  theArea->mLeft = sViewLeft;
  theArea->mRight = sViewLeft + kViewWidth - 1;
  theArea->mBottom = 60;
  theArea->mTop = 60 + kViewHeight - 1;
  for (int32_t theRow = theArea->mBottom; theRow <= theArea->mTop; ++theRow) {
    theArea->mSpans.push_back({theRow, theArea->mLeft, theArea->mRight});
  }
  return theArea;
}

/// A world of kInstances endless sprites spread over the map.
struct EffectWorld {
  EffectWorld() {
    gWorld.mMap = new KDMap(kSide, kSide, 3, 0);
    mPlayer = new KDPlayer(1);
    mPlayer->mSeesAll = 1;
    gWorld.mPlayers[1] = mPlayer;
    gWorld.mNumberOfPlayers = 2;
    gWorld.mLocalPlayerIndex = 1;
    gFXViewAreaSource = &View;
    KDStartWorldEffects(nullptr, gWorld.mMap, false);
    mDefinition = RTSMakePlainEffect(1000000000);
    mDefinition->mEndless = 1;
    mDefinition->mStartOutOfView = 1;
    gFXManager->mBudgetEnabled = false;
    for (int32_t i = 0; i < kInstances; ++i) {
      const GE3DPoint thePoint(1.0f + static_cast<float>((i * 37) % (kSide - 2)),
                               1.0f + static_cast<float>((i * 53) % (kSide - 2)), 0.0f);
      gFXManager->StartEffect(mDefinition, &thePoint, nullptr, nullptr, 1.0f, 1.0f, -1, -1, -1);
    }
    gFXManager->Update(0.0f, 0);
  }
  ~EffectWorld() {
    KDSetWorldFXManager(nullptr);
    gTileEffectCounts.Clear();
    gFXViewAreaSource = nullptr;
    mDefinition->Dereference();
    gWorld.mPlayers[1] = nullptr;
    delete mPlayer;
    delete gWorld.mMap;
    gWorld.mMap = nullptr;
  }
  KDPlayer* mPlayer = nullptr;
  RTSEffect* mDefinition = nullptr;
};

void BM_PrepareDrawRegionCulled(benchmark::State& ioState) {
  const bool thePanning = ioState.range(0) != 0;
  sViewLeft = 40;
  EffectWorld theWorld;
  uint32_t theClock = 0;
  double theDrawn = 0.0;
  for (auto _ : ioState) {
    if (thePanning) {
      // An instance that was out of view skips its updates, and shows from
      // the first tick after a frame found it in view: as in the game, the
      // simulation ticks between frames, outside the measured time.
      ioState.PauseTiming();
      sViewLeft = 1 + (sViewLeft + 1) % (kSide - kViewWidth - 2);
      theClock += 100;
      gFXManager->Update(100.0f, theClock);
      ioState.ResumeTiming();
    }
    gFXManager->PrepareDraw();
    theDrawn += static_cast<double>(gFXManager->mDrawnCount);
  }
  // Drawn instances per frame, on average: a panning view that drew none
  // would measure nothing.
  ioState.counters["drawn"] = benchmark::Counter(theDrawn, benchmark::Counter::kAvgIterations);
  ioState.counters["instances"] = static_cast<double>(gFXManager->GetInstanceCount());
}
BENCHMARK(BM_PrepareDrawRegionCulled)->Arg(0)->Arg(1)->ArgNames({"panning"})->Unit(benchmark::kMicrosecond);

}  // namespace
