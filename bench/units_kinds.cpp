// The kinds' searches: 200 citizens each looking for the nearest tree on a
// 160-tile map with a tree on every third tile (cost per search), the
// gate-site marking of a player with 2,000 wall pieces in straight walls
// (cost per marking), and 300 citizens gathering at ten mines beside their
// storages (cost per tick of their updates).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDGatePlacement.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClassKinds.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

// Three benchmarks share one kind of world: a 160 by 160 map, one player, and the classes and
// units each benchmark adds. Classes are built from small table texts and get an upgrade
// registered with the player under their class ID; units are recorded so that the destructor can
// take them down. Each benchmark adds classes, then units, flushes the world's queued units and
// only then starts timing. The world is reached through globals, so only one may exist at a time.
constexpr int32_t kMapSide = 160;
constexpr int32_t kCitizens = 200;
constexpr int32_t kWallPieces = 2000;
constexpr int32_t kGatherers = 300;
constexpr int32_t kMines = 10;

// Composes a one-record table as text, parses it and hands the record to the maker for inKind.
// inExtra is appended as it stands, so it must hold whole lines such as ResourceType = 3, each
// ending in a newline.
KDUnitClass* MakeBenchClass(int32_t inClassID, int32_t inKind, const std::string& inExtra) {
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"bench\"\nClassID = " + std::to_string(inClassID) +
                   "\nIsEnabled = 1\nKind = " + std::to_string(inKind) + "\nBaseHitPoints = 10\n" + inExtra,
               theTable, theError);
  KDUnitClass* theClass = KDMakeUnitClass(inKind, theTable.mRecords.at(0));
  theClass->mFootprintSize = 1;
  return theClass;
}

struct KindsWorld {
  KindsWorld() {
    KDComplexUnit::SetUpComplexUnitPool(500, 8);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    gContinentManager.AnalyzeContinents(*mMap);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mPlayer = new KDPlayer(1);
    mPlayer->mHasVision = 0;
    gWorld.mPlayers[1] = mPlayer;
  }
  // The order follows who points at whom. Units go first, as each leaves its tile through its
  // class; then the player, which holds raw pointers to the upgrades; then the upgrades, the
  // classes they were built from, and the map.
  ~KindsWorld() {
    for (KDUnit* theUnit : mUnits) {
      theUnit->mUnitClass->RemoveFromTile(theUnit);
      if (theUnit->mIsValid) theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.ReleaseQueuedUnits();
    gWorld.mPlayers[1] = nullptr;
    delete mPlayer;
    mUpgrades.clear();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gContinentManager.ClearAll();
    gWorld.mMap = nullptr;
    mMap.reset();
    // The seam points at mRandom, which dies with this object, so the pointer must not stay
    // behind.
    gSimulationSeam = KDSimulationSeam{};
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  KDUnitClass* AddClass(int32_t inClassID, int32_t inKind, const std::string& inExtra = "") {
    KDUnitClass* theClass = MakeBenchClass(inClassID, inKind, inExtra);
    mClasses.push_back(theClass);
    // The upgrade lives behind a unique_ptr, so the address given to the player stays good when
    // the vector grows. The class ID is the index there: adding the same ID twice would replace
    // the first entry.
    auto& theUpgrade = mUpgrades.emplace_back(std::make_unique<KDUnitClassUpgrade>(*theClass));
    theUpgrade->mHitPoints = 10;
    theUpgrade->mFlagWord = ~0u;
    mPlayer->mUnitClassUpgrades[inClassID] = theUpgrade.get();
    return theClass;
  }
  // Records a unit whose reference the destructor will drop, so each unit is added once. Returning
  // it lets callers chain on to mComplexUnit.
  KDUnit* Add(KDUnit* inUnit) {
    mUnits.push_back(inUnit);
    return inUnit;
  }
  std::unique_ptr<KDMap> mMap;
  URandom mRandom;
  KDPlayer* mPlayer = nullptr;
  std::vector<KDUnitClass*> mClasses;
  std::vector<std::unique_ptr<KDUnitClassUpgrade>> mUpgrades;
  std::vector<KDUnit*> mUnits;
};

void BM_CitizensSearchForTrees(benchmark::State& ioState) {
  KindsWorld theWorld;
  KDUnitClass* theTrees = theWorld.AddClass(50, 1, "ResourceType = 3\nResourceAmount = 100\n");
  // The cast is unchecked and relies on kind 6 yielding a KDUCBasicCitizen.
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(theWorld.AddClass(200, 6));
  theCitizenClass->mLineOfSight = 4.0f;
  theCitizenClass->mTerrainPassable.fill(1);
  for (int32_t y = 1; y < kMapSide - 1; y += 3) {
    // As y runs 1, 4, 7, its parity alternates and shifts every other row by a tile: row 1 has
    // trees at x = 2, 5, up to 158, row 4 at 1, 4, up to 157. That makes 53 rows of 53, or 2,809
    // trees.
    for (int32_t x = 1 + y % 2; x < kMapSide - 1; x += 3) theWorld.Add(theTrees->CreateUnitAtTile(nullptr, x, y, 0.0f));
  }
  std::vector<KDComplexUnit*> theCitizens;
  URandomIntegers thePlaces(1103515245u, 0u, 12345u, 7u);
  for (int32_t i = 0; i < kCitizens; ++i) {
    const auto x = static_cast<float>(thePlaces.Generate(4, kMapSide - 5));
    const auto y = static_cast<float>(thePlaces.Generate(4, kMapSide - 5));
    KDUnit* theUnit = theCitizenClass->CreateUnitAt(theWorld.mPlayer, UMVector3{x, y, 0.0f}, 0.0f);
    theWorld.Add(theUnit);
    theCitizens.push_back(theUnit->mComplexUnit);
  }
  gWorld.FlushQueuedUnits();
  int64_t theFound = 0;
  for (auto _ : ioState) {
    for (KDComplexUnit* theCitizen : theCitizens) {
      // The 3 matches the trees' ResourceType. The result is only counted and no order is given
      // from it.
      theFound += theCitizenClass->FindNewResource(*theCitizen, *theCitizen, 3, {}) != nullptr ? 1 : 0;
    }
  }
  ioState.SetItemsProcessed(ioState.iterations() * kCitizens);
  ioState.counters["found"] = benchmark::Counter(static_cast<double>(theFound), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_CitizensSearchForTrees)->Unit(benchmark::kMillisecond);

void BM_MarkGateSites(benchmark::State& ioState) {
  KindsWorld theWorld;
  KDUnitClass* theWall = theWorld.AddClass(420, 2);
  theWall->mFlags.Set(26);
  // Walls of 20 pieces along x, 100 of them.
  for (int32_t i = 0; i < kWallPieces; ++i) {
    // Walls come in groups of five adjacent rows with two empty rows between groups, and every
    // other group starts 60 columns further on. Piece 1999 is in wall 99, group 19: row 2 + 133 +
    // 4 = 139, column 2 + 60 + 19 = 81.
    const int32_t theRow = 2 + (i / 20) / 5 * 7 + (i / 20) % 5;
    const int32_t theColumn = 2 + ((i / 20) / 5 % 2) * 60 + i % 20;
    theWorld.Add(theWall->CreateUnitAtTile(theWorld.mPlayer, theColumn, theRow % (kMapSide - 4), 0.0f));
  }
  gWorld.FlushQueuedUnits();
  theWorld.mPlayer->Update(false, true);
  for (auto _ : ioState) KDMarkGateSites(theWorld.mPlayer->GetNumber(), 420);
  ioState.SetItemsProcessed(ioState.iterations() * kWallPieces);
}

BENCHMARK(BM_MarkGateSites)->Unit(benchmark::kMillisecond);

void BM_CitizensGatherAtMines(benchmark::State& ioState) {
  KindsWorld theWorld;
  // A deposit that stands like a building, as nature's seams do: the gather
  // order takes complex units only.
  KDUnitClass* theMineClass = theWorld.AddClass(51, 2, "ResourceType = 4\nResourceAmount = 100\n");
  KDUnitClass* theStorageClass = theWorld.AddClass(52, 2, "ResourceType = 1\n");
  auto* theCitizenClass = static_cast<KDUCBasicCitizen*>(theWorld.AddClass(201, 6));
  // A load never fills: the gatherers keep working.
  theCitizenClass->mResourceCarryCapacity = 1 << 30;
  theCitizenClass->mTerrainPassable.fill(1);
  std::vector<KDComplexUnit*> theCitizens;
  for (int32_t m = 0; m < kMines; ++m) {
    const int32_t x = 10 + (m % 5) * 30, y = 20 + (m / 5) * 60;
    KDComplexUnit* theMine = theWorld.Add(theMineClass->CreateUnitAtTile(theWorld.mPlayer, x, y, 0.0f))->mComplexUnit;
    // Replaces the table's 100 with over a billion, so that the mine does not run out while
    // measured.
    theMine->mResourceAmount = 1 << 30;
    theMine->mHitPoints = 0;  // a source to take from, not a living thing
    KDComplexUnit* theStorage = theWorld.Add(theStorageClass->CreateUnitAtTile(theWorld.mPlayer, x + 4, y, 0.0f))->mComplexUnit;
    for (int32_t i = 0; i < kGatherers / kMines; ++i) {
      // The 30 citizens of a mine fill a block 3 wide and 10 deep below it: for the mine at 10, 20
      // the first stands at 9, 21 and the last at 11, 30.
      const UMVector3 theAt{static_cast<float>(x - 1 + i % 3), static_cast<float>(y + 1 + i / 3 % 10), 0.0f};
      KDComplexUnit* theCitizen = theWorld.Add(theCitizenClass->CreateUnitAt(theWorld.mPlayer, theAt, 0.0f))->mComplexUnit;
      theCitizen->PushGoalFront(std::make_unique<KDUGGather>(theMine, theStorage, uint8_t{1}, uint8_t{0}), false, 0);
      theCitizens.push_back(theCitizen);
    }
  }
  gWorld.FlushQueuedUnits();
  for (KDComplexUnit* theCitizen : theCitizens) {
    theCitizen->SetAction(kkdaidGatherResource);
    theCitizenClass->DispatchAction(theCitizen);
  }
  // A tick of theirs: the class's update, then the gathering step its work
  // pacing lets the goal take (every tick here, the dearest case).
  int64_t theCarried = 0;
  for (auto _ : ioState) {
    for (KDComplexUnit* theCitizen : theCitizens) {
      theCitizenClass->UpdateUnit(theCitizen);
      if (KDUnitGoal* theGoal = theCitizen->mCurrentGoal; theGoal != nullptr) theGoal->PerformWork(theCitizen);
    }
  }
  // The gather orders were made with pointers to the mines and storages, so they are cleared
  // before the world's destructor releases those units.
  for (KDComplexUnit* theCitizen : theCitizens) {
    theCarried += theCitizen->mCarriedAmount;
    theCitizen->ClearGoals(0);
  }
  ioState.SetItemsProcessed(ioState.iterations() * kGatherers);
  ioState.counters["carried_per_tick"] =
      ioState.iterations() > 0 ? static_cast<double>(theCarried) / static_cast<double>(ioState.iterations()) : 0.0;
}

BENCHMARK(BM_CitizensGatherAtMines)->Unit(benchmark::kMicrosecond);

}  // namespace
