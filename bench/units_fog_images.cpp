// The cost per tick of fog images: 500 units of one player walk across a
// 160-tile map of explored ground while the sight of three other players
// sweeps over it, each a band of columns that moves one column a tick.
// Every column a band leaves takes images of the walkers standing on it,
// every column it enters takes its images away, through the players' own
// tile vision.
#include <benchmark/benchmark.h>

#include <array>

#include "KDBenchUnitWorld.h"
#include "kadrel/units/KDDoppelgangerManager.h"

namespace {

constexpr int32_t kFogWalkers = 500;
constexpr uint32_t kFogViewers = 3;
/// The walkers' two owners come first and add no sight; the viewers follow.
constexpr uint32_t kFogFirstViewer = 3;
/// Columns in sight in each viewer's band; the tiles run 0 to side - 2.
constexpr int32_t kFogBand = 12;
constexpr int32_t kFogColumns = kkdBenchMapSide - 1;
/// A walker's step each tick, tiles: a tile every four ticks.
constexpr float kFogStep = 0.25f;

struct KDBenchFogWorld {
  KDBenchFogWorld() : mWorld(0, kFogWalkers, 2, kkdBenchMapSide - 3, kFogFirstViewer + kFogViewers) {
    gDoppelgangerManager.InitializePools();
    // Remembered by other players, and drawn.
    mWorld.mClass->mRecordByte754 = 1;
    mWorld.mClass->mRecordFloat236 = 1.0f;
    KDMap& theMap = *mWorld.mMap;
    for (uint32_t v = 0; v < kFogViewers; ++v) {
      auto* theViewer = new KDPlayer(kFogFirstViewer + v);
      theViewer->mHasVision = 1;
      // Hostile both ways: no sight is shared with the walkers' owners.
      for (KDPlayer* theOwner : mWorld.mPlayers) {
        theViewer->mStance[theOwner->GetNumber()] = 1;
        theOwner->mStance[kFogFirstViewer + v] = 1;
      }
      gWorld.mPlayers[kFogFirstViewer + v] = theViewer;
      mViewers[v] = theViewer;
      // The map starts explored (a count of 1 on every tile): the band is
      // in sight.
      mBandStart[v] = static_cast<int32_t>(v) * (kFogColumns / static_cast<int32_t>(kFogViewers));
      for (int32_t x = 0; x < kFogColumns; ++x) {
        const bool theInBand = (x - mBandStart[v] + kFogColumns) % kFogColumns < kFogBand;
        for (int32_t y = 0; y < kFogColumns && theInBand; ++y) theViewer->AddOwnTileVision(theMap.GetKDTile(x, y));
      }
    }
  }
  ~KDBenchFogWorld() {
    for (KDPlayer* theViewer : mViewers) {
      gDoppelgangerManager.RemovePlayerImages(theViewer);
      gWorld.mPlayers[theViewer->GetIndex()] = nullptr;
      delete theViewer;
    }
    gDoppelgangerManager.ReleasePools();
  }
  /// One tick: every walker steps east (back to the west edge at the east
  /// one), every band moves a column east.
  void Tick() {
    for (KDComplexUnit* theUnit : mWorld.mUnits) {
      GE3DPoint thePosition = theUnit->GetPosition();
      thePosition.x += kFogStep;
      if (thePosition.x > static_cast<float>(kkdBenchMapSide - 3)) thePosition.x = 2.0f;
      theUnit->SetPosition(thePosition, true);
    }
    KDMap& theMap = *mWorld.mMap;
    for (uint32_t v = 0; v < kFogViewers; ++v) {
      const int32_t theLeft = mBandStart[v];
      const int32_t theEntered = (theLeft + kFogBand) % kFogColumns;
      for (int32_t y = 0; y < kFogColumns; ++y) {
        mViewers[v]->RemoveOwnTileVision(theMap.GetKDTile(theLeft, y));
        mViewers[v]->AddOwnTileVision(theMap.GetKDTile(theEntered, y));
      }
      mBandStart[v] = (theLeft + 1) % kFogColumns;
    }
  }
  /// Made first, gone last: the viewers' images go before the walkers.
  KDBenchUnitWorld mWorld;
  std::array<KDPlayer*, kFogViewers> mViewers{};
  std::array<int32_t, kFogViewers> mBandStart{};
};

void BM_FogImagesOfWalkersWatchedByThreePlayers(benchmark::State& ioState) {
  KDBenchFogWorld theWorld;
  // A sweep over the whole map first, so that the images kept stand at
  // their steady count.
  for (int32_t t = 0; t < kFogColumns; ++t) theWorld.Tick();
  for (auto _ : ioState) {
    theWorld.Tick();
    benchmark::ClobberMemory();
  }
  ioState.counters["images"] =
      static_cast<double>(gDoppelgangerManager.GetComplexInUse() + gDoppelgangerManager.GetSimpleInUse());
  ioState.SetLabel("one tick: 500 walkers, three sweeping sights");
}
BENCHMARK(BM_FogImagesOfWalkersWatchedByThreePlayers);

}  // namespace
