// The map analysis on generated maps of 80, 160 and 320 tiles a side (land
// with a lake, a forest, shallows, a ridge of terrain type 9 and high
// ground): a full analysis (both stages), and the repair steps after one
// 3 × 3 building is placed, after one wall segment is placed and after one
// building is removed.
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAITileObjects.h"
#include "kadrel/map/KDMap.h"

namespace {

// Times the continent manager's analysis on generated maps, either as a whole or as the repair
// that follows a small change. The object table tells the manager what stands on a tile; the
// analysed map owns and registers it, and edits it in Place and Remove, which then report the
// touched tiles as dirty for Repair to work off. All of this goes through one global manager, so
// only one analysed map may be alive at a time.
class KDBenchTileObjects : public KDAITileObjectQuery {
 public:
  void GetTileObjects(const RTSTile* inTile, std::vector<KDAITileObject>& outObjects) const override {
    // The caller may pass a list still holding another tile's objects, so a tile without an entry
    // must come back empty.
    outObjects.clear();
    const auto theFound = mObjects.find(inTile);
    if (theFound != mObjects.end()) outObjects = theFound->second;
  }
  // Looked up only, never walked: the order of the entries plays no part.
  std::unordered_map<const RTSTile*, std::vector<KDAITileObject>> mObjects;
};

KDAITileObject BenchBuilding(int32_t inId, bool inWall) {
  KDAITileObject theObject;
  theObject.mUnitId = inId;
  theObject.mOwner = 1;
  theObject.mClassKind = 2;
  theObject.mHitPoints = 100;
  theObject.mOccupiesTile = true;
  theObject.mWall = inWall;
  return theObject;
}

/// A generated map whose features scale with its side, analysed once.
class KDBenchAnalysedMap {
 public:
  // Positions and radii are written for a side of 160. Objects are gathered and registered before
  // the analysis, which would otherwise miss the trees.
  explicit KDBenchAnalysedMap(int32_t inSide) : mMap(inSide, inSide, 2, 0) {
    const int32_t theSide = mMap.GetTilesPerSide();
    const float theHigh = mMap.GetHeightStep() * 2.0f;
    // Integer division rounds down: at side 80 the lake's radius of 25 becomes 12, at 320 it
    // becomes 50.
    const auto Scaled = [inSide](int32_t inValue) { return inValue * inSide / 160; };
    for (int32_t theX = 0; theX < theSide; ++theX) {
      for (int32_t theY = 0; theY < theSide; ++theY) {
        RTSTile* theTile = mMap.GetTile(theX, theY);
        if (theTile == nullptr) continue;
        const int32_t theDx = theX - Scaled(110), theDy = theY - Scaled(110);
        const int32_t theLake = theDx * theDx + theDy * theDy;
        const int32_t theRadius = Scaled(25);
        int32_t theType = 3;
        // At side 160 the lake holds the tiles less than 25 from its centre; shallows fill the
        // next three tiles of distance, only on the half with y above 110.
        if (theLake < theRadius * theRadius) {
          theType = kRTSTerrainWater;
        } else if (theLake < (theRadius + 3) * (theRadius + 3) && theY > Scaled(110)) {
          theType = kRTSTerrainShallowWater;
        } else if (theX == Scaled(80) && theY > Scaled(20) && theY < Scaled(70)) {
          theType = kRTSTerrainCliff;
        }
        const int32_t theHx = theX - Scaled(120), theHy = theY - Scaled(40);
        if (theType == 3 && theHx * theHx + theHy * theHy < Scaled(12) * Scaled(12)) theTile->SetElevation(theHigh);
        theTile->SetTerrainType(theType, theX, theY, mMap);
        // At side 160 the forest covers x 21 to 39 and y 101 to 129, one tree a tile, 551 in all.
        if (theType == 3 && theX > Scaled(20) && theX < Scaled(40) && theY > Scaled(100) && theY < Scaled(130)) {
          KDAITileObject theTree;
          theTree.mClassKind = kkdaiResourceClassKind;
          theTree.mTreeVariety = 1 + (theX + theY) % 3;
          theTree.mResourceAmount = 100;
          theTree.mHitPoints = 1;
          mObjects.mObjects[theTile].push_back(theTree);
        }
      }
    }
    gContinentManager.SetTileObjectQuery(&mObjects);
    mInputs.mPlayerCount = 8;
    Analyze();
  }
  // The manager holds a pointer to mObjects, so it has to be withdrawn before the members go.
  ~KDBenchAnalysedMap() {
    gContinentManager.ReleaseAnalysisBuffers();
    gContinentManager.SetTileObjectQuery(nullptr);
  }
  KDBenchAnalysedMap(const KDBenchAnalysedMap&) = delete;
  KDBenchAnalysedMap& operator=(const KDBenchAnalysedMap&) = delete;

  void Analyze() {
    gContinentManager.AnalyzeContinents(mMap);
    gContinentManager.AnalyzeAreas(mMap, mInputs);
  }
  void Place(const std::vector<U2DPoint>& inTiles, const KDAITileObject& inObject) {
    // The table changes before the tiles are reported, so the repair finds the new objects. A
    // building of several tiles is entered once per tile, under one id.
    for (const U2DPoint& theTile : inTiles) mObjects.mObjects[mMap.GetTile(theTile.mX, theTile.mY)].push_back(inObject);
    gContinentManager.AddDirtyTiles(inTiles);
  }
  void Remove(const std::vector<U2DPoint>& inTiles) {
    // Erases everything on the tile, not just the object placed last, so the benchmarks use tiles
    // without trees.
    for (const U2DPoint& theTile : inTiles) mObjects.mObjects.erase(mMap.GetTile(theTile.mX, theTile.mY));
    gContinentManager.AddDirtyTiles(inTiles);
  }
  static void Repair() {
    while (!gContinentManager.RepairStep()) {
    }
  }
  int32_t Scaled(int32_t inValue) const { return inValue * mMap.GetTilesPerSide() / 160; }

 private:
  KDMap mMap;
  KDBenchTileObjects mObjects;
  KDAIAreaStageInputs mInputs;
};

std::vector<U2DPoint> Rectangle(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight) {
  std::vector<U2DPoint> theTiles;
  for (int32_t theX = inX; theX < inX + inWidth; ++theX) {
    for (int32_t theY = inY; theY < inY + inHeight; ++theY) theTiles.push_back(U2DPoint{theX, theY});
  }
  return theTiles;
}

void BM_FullAnalysis(benchmark::State& ioState) {
  // The constructor has already analysed the map once outside the timing, so each iteration
  // repeats both stages on an unchanged map.
  KDBenchAnalysedMap theMap(static_cast<int32_t>(ioState.range(0)));
  for (auto _ : ioState) {
    theMap.Analyze();
    benchmark::DoNotOptimize(gContinentManager.GetPathAreas().size());
  }
  ioState.counters["path_areas"] = static_cast<double>(gContinentManager.GetPathAreas().size());
}
BENCHMARK(BM_FullAnalysis)->Arg(80)->Arg(160)->Arg(320)->Unit(benchmark::kMillisecond);

/// The timed change is placing the object (or removing it with
/// inTimeRemoval); the opposite change and its repair are untimed, so that
/// each iteration starts from the same map.
void RunPlaceAndRemove(benchmark::State& ioState, const std::vector<U2DPoint>& inTiles, const KDAITileObject& inObject,
                       bool inTimeRemoval, KDBenchAnalysedMap& ioMap) {
  // Removal needs the object standing when an iteration begins, so it is placed and repaired ahead
  // of the loop.
  if (inTimeRemoval) {
    ioMap.Place(inTiles, inObject);
    KDBenchAnalysedMap::Repair();
  }
  for (auto _ : ioState) {
    // The edit and the dirty report run with the clock stopped; the timed span is the repair
    // alone.
    ioState.PauseTiming();
    if (inTimeRemoval) {
      ioMap.Remove(inTiles);
      ioState.ResumeTiming();
      KDBenchAnalysedMap::Repair();
      ioState.PauseTiming();
      ioMap.Place(inTiles, inObject);
      KDBenchAnalysedMap::Repair();
    } else {
      ioMap.Place(inTiles, inObject);
      ioState.ResumeTiming();
      KDBenchAnalysedMap::Repair();
      ioState.PauseTiming();
      ioMap.Remove(inTiles);
      KDBenchAnalysedMap::Repair();
    }
    // The library expects a running timer when the loop asks for the next iteration, and the pause
    // at the top needs one too.
    ioState.ResumeTiming();
  }
}

void BM_RepairAfterBuildingPlaced(benchmark::State& ioState) {
  KDBenchAnalysedMap theMap(static_cast<int32_t>(ioState.range(0)));
  // Only the position scales: the building covers x 60 to 62, y 61 to 63 at side 160 and x 120 to
  // 122, y 122 to 124 at 320.
  RunPlaceAndRemove(ioState, Rectangle(theMap.Scaled(60), theMap.Scaled(61), 3, 3), BenchBuilding(4242, false), false,
                    theMap);
}
BENCHMARK(BM_RepairAfterBuildingPlaced)->Arg(160)->Arg(320)->Unit(benchmark::kMicrosecond);

void BM_RepairAfterWallSegmentPlaced(benchmark::State& ioState) {
  KDBenchAnalysedMap theMap(static_cast<int32_t>(ioState.range(0)));
  RunPlaceAndRemove(ioState, Rectangle(theMap.Scaled(50), theMap.Scaled(140), 1, 6), BenchBuilding(4343, true), false,
                    theMap);
}
BENCHMARK(BM_RepairAfterWallSegmentPlaced)->Arg(160)->Arg(320)->Unit(benchmark::kMicrosecond);

void BM_RepairAfterBuildingRemoved(benchmark::State& ioState) {
  KDBenchAnalysedMap theMap(static_cast<int32_t>(ioState.range(0)));
  RunPlaceAndRemove(ioState, Rectangle(theMap.Scaled(60), theMap.Scaled(61), 3, 3), BenchBuilding(4242, false), true,
                    theMap);
}
BENCHMARK(BM_RepairAfterBuildingRemoved)->Arg(160)->Arg(320)->Unit(benchmark::kMicrosecond);

}  // namespace
