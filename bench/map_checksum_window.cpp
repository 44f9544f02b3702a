// A full pass of the map's rolling checksum window over the largest map.
#include <benchmark/benchmark.h>

#include "kadrel/map/KDMap.h"

namespace {

constexpr int32_t kLargestMap = 256;

void BM_MapChecksumFullPass(benchmark::State& ioState) {
  KDMap theMap(kLargestMap, kLargestMap, 9, 0);
  const int32_t theWindows = ((kLargestMap + 63) / 64) * ((kLargestMap + 63) / 64);
  for (auto _ : ioState) {
    uint32_t theSum = 0;
    for (int32_t i = 0; i < theWindows; ++i) theSum += theMap.ComputeChecksumWindow();
    benchmark::DoNotOptimize(theSum);
  }
  ioState.SetItemsProcessed(ioState.iterations() * (kLargestMap - 1) * (kLargestMap - 1));
}
BENCHMARK(BM_MapChecksumFullPass)->Unit(benchmark::kMillisecond);

}  // namespace
