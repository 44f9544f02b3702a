// Scenario places on a 160-tile map: an object that keeps player 1's
// soldiers inside an area and within sight of another object's units, over
// 2,000 soldiers; the tile list of a continent area joined to another
// continent area, rebuilt each time; and a placement outside a rectangle,
// which walks the whole map's tiles.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "KDBenchUnitWorld.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

constexpr int32_t kPlacesUnits = 2000;
constexpr int32_t kSoldierClass = 20;

/// The unit world with a scenario manager; its soldiers are listed with
/// their players, which objects walk.
struct PlacesWorld {
  PlacesWorld() : mUnits(0, kPlacesUnits) {
    gWorld.mNumberOfPlayers = 3;
    KDRegisterUnitClass(mUnits.mClass);
    for (KDComplexUnit* theUnit : mUnits.mUnits) theUnit->GetOwner()->AddUnit(theUnit, false);
    mManager = new KDScenarioManager();
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
  }
  ~PlacesWorld() {
    for (KDPlayer* thePlayer : mUnits.mPlayers) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        thePlayer->ScheduleUnitRemoval(theUnit, true);
      }
      thePlayer->RemoveScheduledUnits();
    }
    // Removed from the game: only the references they were made with are
    // left to let go.
    for (KDComplexUnit* theUnit : mUnits.mUnits) theUnit->Dereference();
    mUnits.mUnits.clear();
    KDReleaseUnitClass(kSoldierClass);
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    gWorld.mNumberOfPlayers = 0;
  }
  int32_t AddArea(std::unique_ptr<KDSMArea> inArea) {
    mManager->mAreas.push_back(std::move(inArea));
    return static_cast<int32_t>(mManager->mAreas.size()) - 1;
  }
  int32_t AddRectangle(float inX0, float inY0, float inX1, float inY1) {
    auto theArea = std::make_unique<KDSMArea>();
    theArea->SetRectangle(KDSMRectangle{inY1, inX0, inX1, inY0});
    return AddArea(std::move(theArea));
  }
  KDSMObject& AddObject() {
    mManager->mObjects.push_back(std::make_unique<KDSMObject>(UWideString("o")));
    return *mManager->mObjects.back();
  }

  KDBenchUnitWorld mUnits;
  KDScenarioManager* mManager = nullptr;
};

void BM_ScenarioObjectAreaAndProximity(benchmark::State& ioState) {
  PlacesWorld theWorld;
  // Forty of player 2's soldiers stand for the proximity object.
  KDSMObject& theNear = theWorld.AddObject();
  for (size_t i = 1; i < 80; i += 2) theNear.mUnitIds.push_back(theWorld.mUnits.mUnits[i]->mUnitID);
  const int32_t theNearIndex = static_cast<int32_t>(theWorld.mManager->mObjects.size()) - 1;
  KDSMObject& theQuery = theWorld.AddObject();
  theQuery.mExplicit = 0;
  theQuery.mOwnerSelector = 7;
  theQuery.mClassID = kSoldierClass;
  theQuery.mMaximumCount = UWideString("10000");
  theQuery.mAreaMode = KDSMObject::kMustHold;
  theQuery.mArea = theWorld.AddRectangle(20, 20, 140, 140);
  theQuery.mProximityMode = KDSMObject::kMustHold;
  theQuery.mProximityObject = theNearIndex;
  theQuery.mProximityRelation = KDSMObject::kSees;
  size_t theFound = 0;
  for (auto _ : ioState) {
    theQuery.CollectUnits(false, true);
    theFound = theQuery.mUnitIds.size();
    benchmark::DoNotOptimize(theFound);
  }
  ioState.counters["units found"] = static_cast<double>(theFound);
}
BENCHMARK(BM_ScenarioObjectAreaAndProximity)->Unit(benchmark::kMicrosecond);

void BM_ScenarioContinentUnionTiles(benchmark::State& ioState) {
  PlacesWorld theWorld;
  gWorld.AnalyzeMap();
  // The map is one continent: the union joins it with itself, so the
  // combined list is the whole continent, sorted and merged.
  auto theSecond = std::make_unique<KDSMArea>(UWideString("b"), 100, 100);
  theSecond->mKind = KDSMArea::kContinent;
  const int32_t theLinked = theWorld.AddArea(std::move(theSecond));
  auto theFirst = std::make_unique<KDSMArea>(UWideString("a"), 10, 10);
  theFirst->mKind = KDSMArea::kContinent;
  theFirst->mOperator = KDSMArea::kUnion;
  theFirst->mLinkedArea = theLinked;
  KDSMArea& theArea = *theWorld.mManager->mAreas[static_cast<size_t>(theWorld.AddArea(std::move(theFirst)))];
  KDSMArea& theOther = *theWorld.mManager->mAreas[static_cast<size_t>(theLinked)];
  std::vector<U2DPoint> theTiles;
  for (auto _ : ioState) {
    theArea.mLastTileTime = KDSMArea::kRecompute;
    theOther.mLastTileTime = KDSMArea::kRecompute;
    theArea.GetTiles(theTiles);
    benchmark::DoNotOptimize(theTiles.data());
  }
  ioState.counters["tiles"] = static_cast<double>(theTiles.size());
  gContinentManager.ClearAll();
}
BENCHMARK(BM_ScenarioContinentUnionTiles)->Unit(benchmark::kMillisecond);

void BM_ScenarioExactPlacement(benchmark::State& ioState) {
  PlacesWorld theWorld;
  theWorld.mUnits.mClass->mTerrainPassable.fill(1);
  KDSMObject& theObject = theWorld.AddObject();
  theObject.mExplicit = 0;
  theObject.mClassID = kSoldierClass;
  theObject.mAreaMode = KDSMObject::kMustNotHold;
  // Everything but a strip along the top is excluded.
  theObject.mArea = theWorld.AddRectangle(-1000, -1000, 1000, 150);
  bool theFound = false;
  for (auto _ : ioState) {
    float thePoint[2] = {0.0f, 0.0f};
    theFound = theObject.FindPlacementTile(kSoldierClass, thePoint, false);
    benchmark::DoNotOptimize(thePoint);
  }
  ioState.counters["found"] = theFound ? 1.0 : 0.0;
}
BENCHMARK(BM_ScenarioExactPlacement)->Unit(benchmark::kMillisecond);

}  // namespace
