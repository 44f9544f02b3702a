// One repair step of the map analysis after a 3 × 3 building is placed in
// open land on a 160 × 160 map with a lake and a forest.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/map/KDMap.h"

namespace {

constexpr int32_t kMapSide = 160;

class KDBenchTileObjects : public KDAITileObjectQuery {
 public:
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override {
    outObjects.clear();
    const auto theFound = mObjects.find(inTile);
    if (theFound != mObjects.end()) outObjects = theFound->second;
  }
  std::map<const RTSTile*, std::vector<KDAITileObject>> mObjects;
};

void BM_RepairStepAfterBuildingPlaced(benchmark::State& ioState) {
  KDMap theMap(kMapSide, kMapSide, 2, 0);
  KDBenchTileObjects theObjects;
  const int32_t theSide = theMap.GetTilesPerSide();
  for (int32_t theX = 0; theX < theSide; ++theX) {
    for (int32_t theY = 0; theY < theSide; ++theY) {
      RTSTile* theTile = theMap.GetTile(theX, theY);
      if (theTile == nullptr) continue;
      const int32_t theDx = theX - 110, theDy = theY - 110;
      theTile->SetTerrainType(theDx * theDx + theDy * theDy < 25 * 25 ? kRTSTerrainWater : 3, theX, theY, theMap);
      if (theX > 20 && theX < 40 && theY > 100 && theY < 130) {
        KDAITileObject theTree;
        theTree.mClassKind = kkdaiResourceClassKind;
        theTree.mTreeVariety = 1;
        theTree.mResourceAmount = 100;
        theTree.mHitPoints = 1;
        theObjects.mObjects[theTile].push_back(theTree);
      }
    }
  }
  gContinentManager.SetTileObjectQuery(&theObjects);
  KDAIAreaStageInputs theInputs;
  theInputs.mPlayerCount = 8;
  KDAITileObject theBuilding;
  theBuilding.mUnitId = 4242;
  theBuilding.mClassKind = 2;
  theBuilding.mHitPoints = 100;
  theBuilding.mOccupiesTile = true;
  std::vector<U2DPoint> theFootprint;
  for (int32_t theX = 60; theX < 63; ++theX) {
    for (int32_t theY = 60; theY < 63; ++theY) theFootprint.push_back(U2DPoint{theX, theY});
  }
  for (auto _ : ioState) {
    ioState.PauseTiming();
    for (const U2DPoint& theTile : theFootprint) theObjects.mObjects.erase(theMap.GetTile(theTile.mX, theTile.mY));
    gContinentManager.AnalyzeContinents(theMap);
    gContinentManager.AnalyzeAreas(theMap, theInputs);
    for (const U2DPoint& theTile : theFootprint) {
      theObjects.mObjects[theMap.GetTile(theTile.mX, theTile.mY)].push_back(theBuilding);
    }
    gContinentManager.AddDirtyTiles(theFootprint);
    ioState.ResumeTiming();
    benchmark::DoNotOptimize(gContinentManager.RepairStep());
  }
  gContinentManager.ClearAll();
  gContinentManager.SetTileObjectQuery(nullptr);
}
BENCHMARK(BM_RepairStepAfterBuildingPlaced)->Unit(benchmark::kMicrosecond);

}  // namespace
