// Long tile searches on generated maps (open, random obstacles, mazes) of
// 160 and 512 tiles a side: time per search and expansions per second, to
// compare later changes of the storages and machines.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIAStarMachine.h"
#include "kadrel/ai/KDAIAStarPathfindingGoal.h"

namespace {

struct BenchMap {
  int32_t mSize = 0;
  std::vector<uint8_t> mBlocked;  // x + y × size
  int32_t GetTilesPerSide() const { return mSize; }
  bool IsOpen(int32_t inX, int32_t inY) const { return mBlocked[static_cast<size_t>(inX + inY * mSize)] == 0; }
};

class BenchUnit : public KDAIPathUnitQuery {
 public:
  explicit BenchUnit(const BenchMap& inMap) : mMap(inMap) {}
  KDAIPathUnitProfile GetProfile() const override { return {}; }
  bool IsTilePassable(int32_t inX, int32_t inY) const override { return mMap.IsOpen(inX, inY); }
  void GetOccupants(int32_t, int32_t, std::vector<KDAIPathOccupant>&) const override {}
  bool IsClearTile(int32_t, int32_t) const override { return true; }
  bool CanStandOnTile(int32_t inX, int32_t inY) const override { return mMap.IsOpen(inX, inY); }
  void GetBlockedTiles(std::vector<U2DPoint>&) const override {}
  void GetCoveredTiles(std::vector<U2DPoint>&) const override {}
  void GetNavalBlockingTiles(std::vector<U2DPoint>&) const override {}

 private:
  const BenchMap& mMap;
};

enum MapKind { kOpen = 0, kRandom = 1, kMaze = 2 };

BenchMap MakeMap(MapKind inKind, int32_t inSize) {
  BenchMap theMap;
  theMap.mSize = inSize;
  theMap.mBlocked.assign(static_cast<size_t>(inSize) * static_cast<size_t>(inSize), 0);
  URandom theRandom;
  for (int32_t y = 0; y < inSize; ++y) {
    for (int32_t x = 0; x < inSize; ++x) {
      uint8_t& theTile = theMap.mBlocked[static_cast<size_t>(x + y * inSize)];
      if (inKind == kRandom) {
        theTile = theRandom.Generate() < 0.25f ? 1 : 0;
      } else if (inKind == kMaze) {
        // Walls every fourth row with a gap alternating between the ends,
        // and scattered pillars.
        if (y % 4 == 2) theTile = ((y / 4) % 2 == 0) ? (x < inSize - 3) : (x > 2);
        if (y % 4 == 0 && x % 7 == 3) theTile = 1;
      }
    }
  }
  theMap.mBlocked[0] = 0;
  theMap.mBlocked.back() = 0;
  return theMap;
}

void BM_AStarLongPath(benchmark::State& ioState) {
  const BenchMap theMap = MakeMap(static_cast<MapKind>(ioState.range(0)), static_cast<int32_t>(ioState.range(1)));
  using Machine = KDAIAStarMachine<KDAIAStarStorage, KDAIAStarPathfindingGoalOf<BenchMap>, BenchMap>;
  Machine theMachine(1, const_cast<BenchMap*>(&theMap));
  theMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theMachine.GetGoal().SetUnit(std::make_shared<BenchUnit>(theMap));
  int64_t theExpansions = 0;
  size_t thePathLength = 0;
  std::vector<U2DPoint> thePath;
  for (auto _ : ioState) {
    theMachine.AbandonSearch();
    theMachine.SetStartPoint(0, 0);
    theMachine.SetDestinationPoint(theMap.mSize - 1, theMap.mSize - 1);
    theMachine.SetTileCap(theMap.mSize * theMap.mSize);
    theMachine.Run();
    theExpansions += theMachine.GetTotalRevolutions();
    thePath.clear();
    theMachine.GetPathTiles(thePath);
    thePathLength = thePath.size();
    benchmark::DoNotOptimize(thePath.data());
  }
  ioState.counters["expansions/s"] = benchmark::Counter(static_cast<double>(theExpansions), benchmark::Counter::kIsRate);
  ioState.counters["path tiles"] = static_cast<double>(thePathLength);
  theMachine.Reset();
}

}  // namespace

BENCHMARK(BM_AStarLongPath)
    ->ArgNames({"map", "size"})
    ->ArgsProduct({{kOpen, kRandom, kMaze}, {160, 512}})
    ->Unit(benchmark::kMicrosecond);
