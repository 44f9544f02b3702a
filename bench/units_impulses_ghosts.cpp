// The search for collision partners of every unit of a crowded world (the
// 1,000 soldiers of the shared unit world, then each moved next to another
// so that every tile around it is busy), and a 10 x 10 placement ghost
// tested once per cursor move over the shared map.
#include <benchmark/benchmark.h>

#include <memory>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDGhostUnit.h"

namespace {

void BM_FindCollisionPartnersCrowded(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  theWorld.mClass->mExtent[0] = 1.0f;  // scaled rate 2.5: a 5 x 5 tile scan
  // Crowd the units into a 32 x 32 corner, about one unit a tile.
  for (size_t i = 0; i < theWorld.mUnits.size(); ++i) {
    const auto x = static_cast<float>(4 + static_cast<int32_t>(i % 32));
    const auto y = static_cast<float>(4 + static_cast<int32_t>(i / 32));
    theWorld.mUnits[i]->SetPosition(GE3DPoint{x, y, 0.0f}, true);
  }
  for (auto _ : ioState) {
    for (KDComplexUnit* theUnit : theWorld.mUnits) {
      theUnit->DropCollisionPartners();
      theUnit->FindCollisionPartners();
    }
    benchmark::ClobberMemory();
  }
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(theWorld.mUnits.size()));
  ioState.SetLabel("items: units searched");
}
BENCHMARK(BM_FindCollisionPartnersCrowded);

void BM_GhostUpdatePlaceable10x10(benchmark::State& ioState) {
  KDBenchUnitWorld theWorld(0);
  theWorld.mClass->mFootprintSize = 10;
  KDGhostUnit theGhost(theWorld.mClass->mClassID, theWorld.mPlayers[0], true);
  int32_t theStep = 0;
  for (auto _ : ioState) {
    theGhost.mTileX = 20 + theStep % 100;
    theGhost.mTileY = 20 + (theStep / 100) % 100;
    ++theStep;
    theGhost.UpdatePlaceable();
    benchmark::DoNotOptimize(theGhost.mPlaceable);
  }
  ioState.SetLabel("one cursor move");
}
BENCHMARK(BM_GhostUpdatePlaceable10x10);

}  // namespace
