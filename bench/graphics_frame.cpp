// The graphics thread's costs: one loop turn's drawing (clear, scene,
// present) at 1024x768 on the OpenGL back-end (Mesa's software renderer
// under Xvfb: run with xvfb-run), and the unit copier's frame start with
// 2,048 units under a still camera.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/ge/GEInitialize.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GEWindow.h"
#include "kadrel/graphics/KDROUnitCopyingManager.h"

namespace {

void BM_LoopTurnClearPresent(benchmark::State& ioState) {
  if (GEInitialize("", nullptr) != keseOK || GEGetIsHeadless()) {
    ioState.SkipWithError("no display: run under xvfb-run");
    // SkipWithError only marks the run as failed and does not leave the function, so the return is
    // needed.
    return;
  }
  GERasterizer* theRasterizer = GEGetRasterizer(0);
  GEWindow* theWindow = nullptr;
  // The order matters: the window is asked for only once the rasterizer has initialized, and
  // theWindow is filled in by that call.
  if (theRasterizer->Initialize() != keseOK ||
      theRasterizer->GetScreen(0)->CreateWindow("bench", "bench", 0, 0, 1024, 768, true, theWindow) != keseOK) {
    ioState.SkipWithError("no window");
    GEShutdown();
    return;
  }
  for (auto theTurn : ioState) {
    theRasterizer->ClearToColour(0.0f, 0.0f, 0.0f, 0, 0);
    theRasterizer->ClearDepthStencil(1.0f, 0, 0);
    // The scene is empty, and a turn whose BeginScene or EndScene returns anything but 0 is not
    // presented.
    if (theRasterizer->BeginScene(0) == 0 && theRasterizer->EndScene(0) == 0) theRasterizer->Present(0);
  }
  ioState.SetItemsProcessed(ioState.iterations());
  // The rasterizer is shut down while its window still exists, then the window, which this
  // function owns, is deleted, and the engine goes last.
  theRasterizer->Shutdown();
  delete theWindow;
  GEShutdown();
}
BENCHMARK(BM_LoopTurnClearPresent)->Unit(benchmark::kMicrosecond);

void BM_CopierFrameWith2048Units(benchmark::State& ioState) {
  KDROUnitCopyingManager theCopier;
  const GE3DPoint theCamera{100.0f, 200.0f, 300.0f};
  const KDROVisibleRectangle theVisible{0, 0, 64, 64};
  std::vector<int16_t> theIndexes(KDROUnitCopyingManager::kNodeCount, -1);
  uint32_t theFrame = 1;
  for (auto theTurn : ioState) {
    // Each turn gets a new frame number, while the camera and the visible rectangle stay the same.
    theCopier.StartFrame(theFrame++, theCamera, theVisible, 50);
    for (uint32_t i = 0; i < KDROUnitCopyingManager::kNodeCount; ++i) {
      // The identifiers start at 1, so no unit is passed as 0.
      benchmark::DoNotOptimize(
          theCopier.GetUnitNode(theIndexes[i], KDROCopyFacts{static_cast<int32_t>(i + 1), true, true, nullptr}, false));
    }
  }
  // Items are units, not frames, so the reported rate is per unit node.
  ioState.SetItemsProcessed(ioState.iterations() * KDROUnitCopyingManager::kNodeCount);
}
BENCHMARK(BM_CopierFrameWith2048Units)->Unit(benchmark::kMicrosecond);

}  // namespace
