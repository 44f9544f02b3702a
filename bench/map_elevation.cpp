// Raising and lowering an area of the largest map with ramps around it.
#include <benchmark/benchmark.h>

#include "kadrel/map/KDMap.h"

namespace {

constexpr int32_t kLargestMap = 256;

void BM_MapElevationChange(benchmark::State& ioState) {
  KDMap theMap(kLargestMap, kLargestMap, 9, 0);
  const int32_t theSide = static_cast<int32_t>(ioState.range(0));
  float theHeight = 6.0f;
  for (auto _ : ioState) {
    int32_t a = 100, b = 100 + theSide - 1, t = 100 + theSide - 1, d = 100;
    theMap.SetElevationInArea(a, b, t, d, theHeight, 0.0f, 0.8f, 0.25f, true);
    theHeight = theHeight > 0.0f ? -2.0f : 6.0f;  // alternate so every pass changes the ground
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MapElevationChange)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
