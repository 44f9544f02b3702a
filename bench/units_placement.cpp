// Placing 500 units around one point: rings of candidate tiles nearest
// first, a standing point searched on each candidate until one is free, the
// unit then listed on its tile; the cost is per 500 placed units, by a ring
// loop of its own and by the ring search placements use. And the
// thinning of 1,000 long paths (120 waypoints each) before units follow
// them; the cost is per 1,000 paths.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kUnitCount = 500;
constexpr int32_t kMapSide = 96;
constexpr int32_t kCentre = kMapSide / 2;
// Twenty tiles out from tile 48 reaches 28 and 68, so the rings stay well inside the 96-tile map.
constexpr int32_t kLastRing = 20;

// Holds the map, player and class that the benchmarks here share. PlaceOne and PlaceOneBySearch
// find a place in two different ways, but both finish in Add, so each new unit has to work around
// those before it until Clear empties the map again.
struct PlacementWorld {
  PlacementWorld() {
    KDComplexUnit::SetUpComplexUnitPool(250, 8);
    mMap = std::make_unique<KDMap>(kMapSide, kMapSide, 3, 0);
    gWorld.mMap = mMap.get();
    mPlayer = new KDPlayer(1);
    mPlayer->mHasVision = 0;
    gWorld.mPlayers[1] = mPlayer;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"soldier\"\nClassID = 20\nIsEnabled = 1\nKind = 5\n"
                 "BaseHitPoints = 10\n",
                 theTable, theError);
    // The kind passed here repeats Kind = 5 from the text, and the upgrade slot 20 below repeats
    // its ClassID. Change each pair together.
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClass->mTerrainPassable.fill(1);
    mClass->mExtent[0] = 0.5f;
    mClass->mBlockingFlag = 1;
    // The upgrade is built from the class, and the player gets only a raw pointer to it, so
    // mUpgrade must outlive the player.
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 10;
    mUpgrade->mFlagWord = ~0u;
    mPlayer->mUnitClassUpgrades[20] = mUpgrade.get();
  }
  // The order matters: units leave their tiles while the map exists, the player goes before the
  // upgrade it points to, the upgrade before its class, and the pool last, when no unit uses it.
  ~PlacementWorld() {
    Clear();
    gWorld.mMap = nullptr;
    mMap.reset();
    gWorld.mPlayers[1] = nullptr;
    delete mPlayer;
    mUpgrade.reset();
    mClass->Dereference();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  void Clear() {
    for (KDComplexUnit* theUnit : mUnits) {
      // The unit is taken off its tile before its reference is dropped, so the tile isn't left
      // listing a released unit.
      theUnit->mTile->RemoveUnit(theUnit);
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    mUnits.clear();
  }
  /// One unit placed by the ring search units are put down with (the tile
  /// itself first, nearest the centre first, out to the last ring).
  bool PlaceOneBySearch() {
    // The settings mirror PlaceOne: the same centre, the same last ring and ring zero included, so
    // the two benchmarks can be compared.
    KDPlacementSearch theSearch;
    theSearch.mPoint = GE3DPoint{static_cast<float>(kCentre), static_cast<float>(kCentre), 0.0f};
    theSearch.mClass = mClass;
    theSearch.mLastRing = kLastRing;
    theSearch.mIncludeRingZero = true;
    theSearch.mPointOrdered = true;
    theSearch.mForceCorners = true;
    UMMatrix theTransformation;
    // False means that no place was found; no unit is added then, and the caller's count stays as
    // it was.
    if (!KDFindPlacementNearPoint(theSearch, kCentre, kCentre, theTransformation, nullptr)) return false;
    Add(theTransformation);
    return true;
  }
  void Add(const UMMatrix& inTransformation) {
    KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(mClass, inTransformation, mPlayer, false);
    theUnit->mHitPoints = 10;
    // Creating the unit is followed by listing it on its tile by hand, so that later placements
    // can find the spot taken. mTile must be set by then.
    theUnit->mTile->AddUnit(theUnit);
    mUnits.push_back(theUnit);
  }
  /// One unit placed on the first free point of the nearest ring.
  bool PlaceOne() {
    std::vector<U2DPoint> theTiles;
    const GE2DPoint theCentre{static_cast<float>(kCentre), static_cast<float>(kCentre)};
    // Every call starts again at ring zero, so later units pass over more taken tiles. With one
    // unit to a tile, rings 0 to 10 would hold 21 x 21 = 441 units, and unit 442 would have to go
    // out to ring 11.
    for (int32_t theRing = 0; theRing <= kLastRing; ++theRing) {
      KDCollectTilesAroundSquare(kCentre, kCentre, 1, theRing, true, true, theCentre, theTiles);
      for (const U2DPoint& theTile : theTiles) {
        GE2DPoint thePoint;
        if (!KDTestPlacementAt(nullptr, mClass, mPlayer, kCentre, kCentre, 1, theTile.mX, theTile.mY, true, thePoint,
                               nullptr, 0.0f)) {
          continue;
        }
        UMMatrix theTransformation;
        // Row 3 of the matrix carries the position: column 0 is x and column 1 is y.
        theTransformation(3, 0) = thePoint.x;
        theTransformation(3, 1) = thePoint.y;
        Add(theTransformation);
        return true;
      }
    }
    return false;
  }
  std::unique_ptr<KDMap> mMap;
  KDPlayer* mPlayer = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

void BM_PlaceUnitsAroundOnePoint(benchmark::State& ioState) {
  PlacementWorld theWorld;
  int64_t thePlaced = 0;
  for (auto _ : ioState) {
    for (int32_t i = 0; i < kUnitCount; ++i) thePlaced += theWorld.PlaceOne() ? 1 : 0;
    // Clearing is left out of the time, and it gives each iteration the same empty map to fill.
    ioState.PauseTiming();
    theWorld.Clear();
    ioState.ResumeTiming();
  }
  ioState.SetItemsProcessed(ioState.iterations() * kUnitCount);
  // The average per iteration shows whether all units found room: 500 means that none failed.
  ioState.counters["placed"] = benchmark::Counter(static_cast<double>(thePlaced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_PlaceUnitsAroundOnePoint)->Unit(benchmark::kMillisecond);

void BM_FindPlacesNearOnePoint(benchmark::State& ioState) {
  PlacementWorld theWorld;
  int64_t thePlaced = 0;
  for (auto _ : ioState) {
    for (int32_t i = 0; i < kUnitCount; ++i) thePlaced += theWorld.PlaceOneBySearch() ? 1 : 0;
    ioState.PauseTiming();
    theWorld.Clear();
    ioState.ResumeTiming();
  }
  ioState.SetItemsProcessed(ioState.iterations() * kUnitCount);
  ioState.counters["placed"] = benchmark::Counter(static_cast<double>(thePlaced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_FindPlacesNearOnePoint)->Unit(benchmark::kMillisecond);

void BM_ThinLongPaths(benchmark::State& ioState) {
  PlacementWorld theWorld;
  UMMatrix theTransformation;
  theTransformation(3, 0) = 4.0f;
  theTransformation(3, 1) = 4.0f;
  // This unit doesn't go through Add, so Clear won't release it; the end of the function does so
  // before theWorld releases the pool.
  KDComplexUnit* theUnit = KDComplexUnit::CreateComplexUnit(theWorld.mClass, theTransformation, theWorld.mPlayer, false);
  // 1,000 paths of 120 waypoints winding across the map.
  std::vector<std::vector<GE3DPoint>> thePaths(1000);
  for (size_t p = 0; p < thePaths.size(); ++p) {
    for (int32_t i = 0; i < 120; ++i) {
      // Waypoint 85 of path 41 gets x = 4 + 5 = 9 and y = 4 + 1 + 1 + 0 = 6. At i = 80, x jumps
      // from 83 back to 4. The largest y is 4 + 39 + 1 + 2 = 46, so the paths stay on the map.
      // Only p % 40 counts, so 40 different paths repeat 25 times each.
      const auto theX = static_cast<float>(4 + (i % 80));
      const auto theY = static_cast<float>(4 + (static_cast<int32_t>(p) % 40) + i / 80 + (i / 7) % 3);
      thePaths[p].push_back({theX, theY, 0.0f});
    }
  }
  std::vector<GE3DPoint> theThin;
  size_t theKept = 0;
  for (auto _ : ioState) {
    for (const auto& thePath : thePaths) {
      KDSmoothPath(*theUnit, thePath, theThin);
      theKept += theThin.size();
    }
    benchmark::DoNotOptimize(theThin.data());
  }
  ioState.SetItemsProcessed(ioState.iterations() * static_cast<int64_t>(thePaths.size()));
  // This is the number of waypoints left per iteration, out of the 120,000 that went in.
  ioState.counters["kept"] = benchmark::Counter(static_cast<double>(theKept), benchmark::Counter::kAvgIterations);
  theUnit->Invalidate();
  theUnit->Dereference();
}

BENCHMARK(BM_ThinLongPaths)->Unit(benchmark::kMillisecond);

}  // namespace
