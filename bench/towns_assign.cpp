// A player's 500 buildings on an analysed 160-tile map gathered into towns:
// every fourth building of every fourth row first, each far enough from the
// others to found a town of its own, then the rest between them, which join
// those towns and merge them as they grow together. Roads are not asked for.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/KDBenchUnitWorld.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/player/KDTown.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

// Times KDPlayer::AssignBuildingToTown over a fixed grid of houses and reports the cost per
// building. TownWorld sets up the map, one owner, one house class and the buildings, and orders
// mUnits so that the founders lead; the benchmark hands them to the owner in that order and
// deletes the towns after each pass with the clock stopped. Map and buildings are kept from pass
// to pass. The area tracking flag and the player slot belong to the global gWorld, so the
// destructor clears both.
constexpr int32_t kColumns = 20;
constexpr int32_t kRows = 25;  ///< 500 buildings
// The grid starts at tile 5: the last column stands at 5 + 6 * 19 = 119 and the last row at 5 + 6
// * 24 = 149, which must stay inside the map.
constexpr int32_t kSpacing = 6;  ///< tiles between neighbours
constexpr int32_t kHouseClass = 40;

struct TownWorld {
  TownWorld() {
    KDComplexUnit::SetUpComplexUnitPool(600, 8);
    mMap = std::make_unique<KDMap>(kkdBenchMapSide, kkdBenchMapSide, 3, 0);
    for (int32_t y = 0; y < kkdBenchMapSide - 1; ++y) {
      for (int32_t x = 0; x < kkdBenchMapSide - 1; ++x) mMap->GetTile(x, y)->SetTerrainType(3, x, y, *mMap);
    }
    KDStartTestGameMap(*mMap);
    gWorld.mTrackAreas = true;
    gWorld.mTownSerial = 0;
    mOwner = new KDPlayer(1);
    mOwner->mBuildRoads = 0;
    gWorld.mPlayers[1] = mOwner;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"house\"\nClassID = 40\nIsEnabled = 1\nKind = 2\n"
                 "BaseHitPoints = 100\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(2, theTable.mRecords.at(0));
    mClass->mPlayerValues.mInfluence = 5;
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 100;
    // The player gets a plain pointer while mUpgrade keeps ownership, so the destructor deletes
    // the player before it resets the upgrade.
    mOwner->mUnitClassUpgrades[kHouseClass] = mUpgrade.get();
    std::vector<KDComplexUnit*> theLater;
    for (int32_t j = 0; j < kRows; ++j) {
      for (int32_t i = 0; i < kColumns; ++i) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(5 + kSpacing * i);
        theTransformation(3, 1) = static_cast<float>(5 + kSpacing * j);
        KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mOwner, false);
        theUnit->mHitPoints = 100;
        // One of the two lists grows with each building, so the sum of their sizes runs from 0 to
        // 499 and no ID repeats.
        theUnit->mUnitID = 0x01000000u + static_cast<uint32_t>(mUnits.size() + theLater.size());
        (i % 4 == 0 && j % 4 == 0 ? mUnits : theLater).push_back(theUnit);
      }
    }
    // Taken before the others are appended: 5 columns by 7 rows give 35 founders, 4 * 6 = 24 tiles
    // apart.
    mFounders = mUnits.size();
    mUnits.insert(mUnits.end(), theLater.begin(), theLater.end());
  }
  ~TownWorld() {
    mOwner->DeleteTowns();
    gWorld.mTrackAreas = false;
    KDEndTestGameMap(mMap, mUnits);
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.ReleaseQueuedUnits();
    // The slot is emptied first so that gWorld does not keep a pointer to a deleted player.
    gWorld.mPlayers[1] = nullptr;
    delete mOwner;
    mUpgrade.reset();
    mClass->Dereference();
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }

  std::unique_ptr<KDMap> mMap;
  KDPlayer* mOwner = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;  ///< the founders first
  size_t mFounders = 0;
};

void BM_TownsAssignAndMergePerBuilding(benchmark::State& ioState) {
  TownWorld theWorld;
  uint32_t theMostTowns = 0;
  for (auto _ : ioState) {
    for (size_t i = 0; i < theWorld.mUnits.size(); ++i) {
      theWorld.mOwner->AssignBuildingToTown(theWorld.mUnits[i]);
      // True once a pass, after building 35, before the later ones can merge any towns.
      if (i + 1 == theWorld.mFounders) theMostTowns = theWorld.mOwner->GetTownCount();
    }
    ioState.PauseTiming();
    ioState.counters["towns at the end"] = static_cast<double>(theWorld.mOwner->GetTownCount());
    theWorld.mOwner->DeleteTowns();
    ioState.ResumeTiming();
  }
  ioState.counters["towns founded"] = static_cast<double>(theMostTowns);
  // Rate and invert together give elapsed time divided by buildings assigned: 10 passes count as
  // 5,000 buildings.
  ioState.counters["per building"] =
      benchmark::Counter(static_cast<double>(ioState.iterations()) * static_cast<double>(theWorld.mUnits.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TownsAssignAndMergePerBuilding)->Unit(benchmark::kMicrosecond);

}  // namespace
