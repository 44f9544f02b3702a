// The camera and the minimap: one camera update with its clipping
// distances over a 160-tile map, and a full rebuild of a 200-pixel minimap
// of that map with 1,000 units on it.
#include <benchmark/benchmark.h>

#include "KDBenchUnitWorld.h"
#include "engine/ge/GEViewport.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/graphics/KDMiniMap.h"

namespace {

void BM_CameraUpdateWithClippingDistances(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  GEViewport theViewport;
  theViewport.SetViewRectangle({0, 0, 1023, 767});
  KDCameraControl theCamera;
  theCamera.SetViewport(&theViewport);
  theCamera.SetMap(theWorld.mMap.get(), false);
  theCamera.CenterOnPoint({80.0f, 80.0f, 0.0f}, true, true);
  theCamera.FinishMove();
  theCamera.Update(0.0f);
  float theStep = 1.0f;
  for (auto theTurn : ioState) {
    // A scroll each turn keeps the move running, so that every update
    // recomposes the view.
    theCamera.Scroll(theStep, 0.0f);
    theStep = -theStep;
    theCamera.Update(0.016f);
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_CameraUpdateWithClippingDistances)->Unit(benchmark::kMicrosecond);

void BM_MiniMapFullRebuild160With1000Units(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  KDMiniMap theMiniMap(theWorld.mMap.get(), theWorld.mPlayers[0]);
  theMiniMap.SetMapArea(KDMiniMap::kDumpArea);
  for (auto theTurn : ioState) {
    theMiniMap.InvalidateAll();
    theMiniMap.FlushPixelQueue(true);
  }
  ioState.SetItemsProcessed(ioState.iterations());
}
BENCHMARK(BM_MiniMapFullRebuild160With1000Units)->Unit(benchmark::kMillisecond);

}  // namespace
