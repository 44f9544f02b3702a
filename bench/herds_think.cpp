// Forty herds of eight grazers on an analysed 160-tile map, thinking as the
// player's tick has them: every animal is idle and free to move, so each
// think step looks for a tile for every animal and gives it its walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/KDBenchUnitWorld.h"
#include "engine/fs/FSPath.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/player/KDHerd.h"
#include "kadrel/units/KDUnitScript.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

constexpr int32_t kHerds = 40;
constexpr int32_t kAnimalsPerHerd = 8;
constexpr int32_t kGrazerClass = 60;
constexpr uint32_t kTickMs = 25;

struct HerdWorld {
  HerdWorld() {
    KDComplexUnit::SetUpComplexUnitPool(400, 8);
    mDataPath.AddDirectory(std::string(ORVANE_SOURCE_DIR) + "/data");
    KDSetUnitDataPath(&mDataPath);
    KDBenchLoadTable(kkdttAnimals,
                     "table = DBAnimals\n[record]\nKind = 2\nClassID = 60\nHabitat = 1\nHerdSize = 8 8\n"
                     "HerdsPerPlayer = -1\nAcceptableDistance = 3\nMargin = 4 10\nMoveInterval = 4000 9000\n"
                     "Roams = 1\nHasLeader = 1\nGraphicObject = -1\n");
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mMap = std::make_unique<KDMap>(kkdBenchMapSide, kkdBenchMapSide, 3, 0);
    for (int32_t y = 0; y < kkdBenchMapSide - 1; ++y) {
      for (int32_t x = 0; x < kkdBenchMapSide - 1; ++x) mMap->GetTile(x, y)->SetTerrainType(3, x, y, *mMap);
    }
    KDStartTestGameMap(*mMap);
    gWorld.mTrackAreas = true;
    gWorld.mHerdSerial = 0;
    KDHerd::sBirdsInTheAirCount = 0;
    mNature = new KDPlayer(0);
    gWorld.mPlayers[0] = mNature;
    KDParsedTable theTable;
    std::string theError;
    KDParseTable("table = DBUnits\n[record]\nName = \"grazer\"\nClassID = 60\nIsEnabled = 1\nKind = 5\n"
                 "BaseHitPoints = 30\nPassableTerrain0 = 1\nScriptName = \"Animal\"\n",
                 theTable, theError);
    mClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mUpgrade = std::make_unique<KDUnitClassUpgrade>(*mClass);
    mUpgrade->mHitPoints = 30;
    mUpgrade->mSpeed = 2.0f;
    mUpgrade->mFlagWord = 1;
    mNature->mUnitClassUpgrades[kGrazerClass] = mUpgrade.get();
    // Herds 20 tiles apart, eight columns by five rows: none joins another.
    for (int32_t h = 0; h < kHerds; ++h) {
      const int32_t theX = 8 + 20 * (h % 8), theY = 10 + 30 * (h / 8);
      for (int32_t a = 0; a < kAnimalsPerHerd; ++a) {
        UMMatrix theTransformation;
        theTransformation(3, 0) = static_cast<float>(theX + a % 4) + 0.5f;
        theTransformation(3, 1) = static_cast<float>(theY + a / 4) + 0.5f;
        KDComplexUnit* const theUnit = KDComplexUnit::CreateComplexUnit(mClass, theTransformation, mNature, false);
        theUnit->mHitPoints = 30;
        theUnit->mUnitID = static_cast<uint32_t>(mUnits.size() + 1);
        mUnits.push_back(theUnit);
        mNature->AssignUnitToHerd(theUnit);
      }
    }
  }
  ~HerdWorld() {
    mNature->DeleteHerds();
    gWorld.mTrackAreas = false;
    KDEndTestGameMap(mMap, mUnits);
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->Invalidate();
      theUnit->Dereference();
    }
    gWorld.ReleaseQueuedUnits();
    gWorld.mPlayers[0] = nullptr;
    delete mNature;
    mUpgrade.reset();
    mClass->Dereference();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDSetUnitDataPath(nullptr);
    KDReleaseDatabaseTables();
    KDComplexUnit::ReleaseComplexUnitPool();
  }
  /// Every animal idle, without orders and free to move again.
  void Rest() {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearGoals(0);
      theUnit->SetAction(kkdaidIdle);
      theUnit->mSavedValueG = 0;
    }
  }

  URandom mRandom;
  FSPath mDataPath;
  std::unique_ptr<KDMap> mMap;
  KDPlayer* mNature = nullptr;
  KDUnitClass* mClass = nullptr;
  std::unique_ptr<KDUnitClassUpgrade> mUpgrade;
  std::vector<KDComplexUnit*> mUnits;
};

/// One tick of the herds' step; every thousand milliseconds each herd
/// thinks once, so the cost is given per tick over forty ticks.
void BM_HerdsThinkPerTick(benchmark::State& ioState) {
  HerdWorld theWorld;
  uint32_t theNow = 0;
  for (auto _ : ioState) {
    ioState.PauseTiming();
    theWorld.Rest();
    ioState.ResumeTiming();
    for (int32_t t = 0; t < 40; ++t) {
      theNow += kTickMs;
      theWorld.mNature->UpdateHerds(theNow);
    }
  }
  ioState.counters["herds"] = static_cast<double>(theWorld.mNature->GetHerds().size());
  ioState.counters["per tick"] = benchmark::Counter(static_cast<double>(ioState.iterations()) * 40.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HerdsThinkPerTick)->Unit(benchmark::kMicrosecond);

}  // namespace
