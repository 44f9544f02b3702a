// Sight updates of 2,000 units on a 256-tile map, each moving one tile a
// step (the ring updates), and the same units moving two tiles (whole discs).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLineOfSightTable.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {

constexpr int32_t kUnitCount = 2000;
constexpr int32_t kMapSide = 256;

/// A world with one player, one class of sight 6 and the units on it.
struct SightWorld {
  SightWorld() {
    // The table is built before any unit adds its sight below.
    KDLineOfSightTable::Build();
    KDComplexUnit::SetUpComplexUnitPool(250, 10);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    mPlayer->mHasVision = 1;
    gWorld.mPlayers[1] = mPlayer;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"scout\"\nClassID = 10\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mLineOfSight = 6.0f;
    mPlayer->mUnitClassUpgrades[10] = mUpgrade.get();
    // Fixed seeds put the units on the same tiles in every run, so the one-tile and two-tile
    // benchmarks start from the same layout.
    URandomIntegers theRandom(1103515245u, 0u, 12345u, 99u);
    // For a side of 256 this is 253, so a two-tile step east ends at 255, the last tile. Steps
    // west only undo a step east.
    const int32_t theLast = mMap->GetTilesPerSide() - 3;
    for (int32_t i = 0; i < kUnitCount; ++i) {
      UMMatrix theTransformation;
      theTransformation(3, 0) = static_cast<float>(theRandom.Generate(2, theLast));
      theTransformation(3, 1) = static_cast<float>(theRandom.Generate(2, theLast));
      KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mPlayer, false);
      theUnit->mHitPoints = 10;
      // Sight is added at the starting tile, so the first move has an old area to update; the
      // destructor takes it away wherever the unit then stands.
      theUnit->AddVisibilityHere();
      mUnits.push_back(theUnit);
    }
  }
  // Units give up their sight while the player and map still exist. The player goes before the
  // upgrade it points to, and mMap is freed last, with the members.
  ~SightWorld() {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->RemoveVisibilityHere();
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.mPlayers[1] = nullptr;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
    gWorld.mMap = nullptr;
  }
  /// Every unit steps inStep tiles along x and back on alternate calls.
  void StepAll(int32_t inStep) {
    // mForward starts false, so the first call goes east. With inStep 2, a unit on tile 10 goes to
    // 12, then back to 10. The step counts from mTileX, so the new x is a whole number.
    mForward = !mForward;
    const int32_t theStep = mForward ? inStep : -inStep;
    for (KDComplexUnit* theUnit : mUnits) theUnit->SetPositionXY(static_cast<float>(theUnit->mTileX + theStep),
                                                                 static_cast<float>(theUnit->mTileY), true);
  }

  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
  bool mForward = false;
};

void BM_SightOneTileMoves(benchmark::State& ioState) {
  SightWorld theWorld;
  for (auto _ : ioState) theWorld.StepAll(1);
  // One item is one unit's move, so each iteration counts 2,000.
  ioState.SetItemsProcessed(ioState.iterations() * kUnitCount);
}
BENCHMARK(BM_SightOneTileMoves)->Unit(benchmark::kMillisecond);

void BM_SightTwoTileMoves(benchmark::State& ioState) {
  SightWorld theWorld;
  // Each benchmark builds its own world, so these moves don't start from where the one-tile moves
  // ended.
  for (auto _ : ioState) theWorld.StepAll(2);
  ioState.SetItemsProcessed(ioState.iterations() * kUnitCount);
}
BENCHMARK(BM_SightTwoTileMoves)->Unit(benchmark::kMillisecond);

}  // namespace
