// The continent stage of the map analysis over a 160 × 160 map: two land
// masses in water, one of them with high ground.
#include <benchmark/benchmark.h>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/map/KDMap.h"

namespace {

constexpr int32_t kMapSide = 160;

void BM_AnalyzeContinentsTwoLandsAndWater(benchmark::State& ioState) {
  KDMap theMap(kMapSide, kMapSide, 2, 0);
  const int32_t theSide = theMap.GetTilesPerSide();
  const float theHigh = theMap.GetHeightStep() * 2.0f;
  for (int32_t theX = 0; theX < theSide; ++theX) {
    for (int32_t theY = 0; theY < theSide; ++theY) {
      RTSTile* theTile = theMap.GetTile(theX, theY);
      if (theTile == nullptr) continue;
      // Two discs of land, the rest water; a plateau on the first disc.
      const int32_t theDx1 = theX - 45, theDy1 = theY - 50;
      const int32_t theDx2 = theX - 115, theDy2 = theY - 105;
      const bool theFirst = theDx1 * theDx1 + theDy1 * theDy1 < 35 * 35;
      const bool theSecond = theDx2 * theDx2 + theDy2 * theDy2 < 30 * 30;
      if (theFirst && theDx1 * theDx1 + theDy1 * theDy1 < 10 * 10) theTile->SetElevation(theHigh);
      theTile->SetTerrainType(theFirst || theSecond ? 3 : kRTSTerrainWater, theX, theY, theMap);
    }
  }
  for (auto _ : ioState) {
    gContinentManager.AnalyzeContinents(theMap);
    benchmark::DoNotOptimize(gContinentManager.GetRegionCount());
  }
  ioState.counters["continents"] = gContinentManager.GetRegionCount() - 1;
  gContinentManager.ClearAll();
}
BENCHMARK(BM_AnalyzeContinentsTwoLandsAndWater)->Unit(benchmark::kMillisecond);

}  // namespace
