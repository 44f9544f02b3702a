// Making a random map: a whole Generate for 8 players on the largest map
// (one attempt when the first is playable), and the program's own stages
// one by one on the map it made.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/core/KDGameOptions.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/random_map/KDRandomMap.h"

namespace {

// Times random map generation for eight players, first as a whole and then one stage at a time.
// KDBenchRandomMap loads the map types and owns the players that Generate is given, and releases
// both at the end. BM_RandomMapGenerate uses a new map and seed on each pass, while RunStage
// generates a single map and calls one stage on its placement repeatedly. Both take a nonzero
// result from Generate as failure.
constexpr int32_t kSide = 160;
constexpr uint32_t kPlayers = 8;

struct KDBenchRandomMap {
  KDBenchRandomMap() {
    const std::string theGame = std::string(ORVANE_GAME_DIR) + "/";
    KDRandomMap::LoadTypes(UWideString(theGame), theGame);
    // The loop includes kPlayers, giving nine players numbered 0 to 8; the maps are likewise made
    // with kPlayers + 1.
    for (uint32_t i = 0; i <= kPlayers; ++i) mPlayers.push_back(new KDPlayer(UWideString("P"), i));
  }
  ~KDBenchRandomMap() {
    for (KDPlayer* thePlayer : mPlayers) delete thePlayer;
    KDRandomMap::ClearTypes();
  }
  // Hands back the placement object through outPlacement, which RunStage needs for its stage
  // calls; the camera point is dropped.
  int32_t Generate(KDMap& ioMap, std::unique_ptr<KDRandomMap>& outPlacement, uint32_t inSeed) {
    GE3DPoint theCamera;
    return KDRandomMap::Generate(mOptions, mPlayers, 1, UWideString("Continental"), inSeed, ioMap, theCamera,
                                 outPlacement);
  }
  KDGameOptions mOptions;
  std::vector<KDPlayer*> mPlayers;
};

void BM_RandomMapGenerate(benchmark::State& ioState) {
  KDBenchRandomMap theBench;
  uint32_t theSeed = 1;
  for (auto _ : ioState) {
    // Building the empty map is kept out of the timing. The placement and the map are destroyed at
    // the end of the pass, after timing has resumed, so their destruction is counted.
    ioState.PauseTiming();
    KDMap theMap(kSide, kSide, kPlayers + 1, 0);
    std::unique_ptr<KDRandomMap> thePlacement;
    ioState.ResumeTiming();
    if (theBench.Generate(theMap, thePlacement, theSeed++) != 0) ioState.SkipWithError("no map");
  }
}
BENCHMARK(BM_RandomMapGenerate)->Unit(benchmark::kMillisecond);

/// One program stage, again and again on a made map.
template <class Stage>
void RunStage(benchmark::State& ioState, Stage inStage) {
  KDBenchRandomMap theBench;
  KDMap theMap(kSide, kSide, kPlayers + 1, 0);
  // Declared last so that it is destroyed first, before the map and the players it was generated
  // with.
  std::unique_ptr<KDRandomMap> thePlacement;
  // The fixed seed gives the stage benchmarks the same generation input, so their times can be
  // compared.
  if (theBench.Generate(theMap, thePlacement, 7) != 0) {
    ioState.SkipWithError("no map");
    return;
  }
  // The placement isn't restored between passes: from the second pass on, a stage works on data it
  // has already processed.
  for (auto _ : ioState) inStage(*thePlacement);
}

void BM_RandomMapSmoothHeightSpikes(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.SmoothHeightSpikes(); }); }
void BM_RandomMapSpreadLandCodes(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.SpreadLandCodes(2); }); }
void BM_RandomMapCollectWaterCells(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.CollectWaterCells(); }); }
void BM_RandomMapApplyHeights(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.ApplyHeights(); }); }
void BM_RandomMapPaintTiles(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.PaintTiles(); }); }
void BM_RandomMapMarkOccupiedCells(benchmark::State& s) { RunStage(s, [](KDRandomMap& m) { m.MarkOccupiedCells(); }); }
BENCHMARK(BM_RandomMapSmoothHeightSpikes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomMapSpreadLandCodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomMapCollectWaterCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomMapApplyHeights)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomMapPaintTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomMapMarkOccupiedCells)->Unit(benchmark::kMillisecond);

}  // namespace
