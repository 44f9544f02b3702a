// The editor's painting on the largest map: one height step and one terrain
// step with its decoration scatter under a size-4 brush (9 x 9 tiles), and a
// blank map shaped by an elevation image of the map's size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench/KDBenchUnitWorld.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/editor/KDSEAPaintElevation.h"
#include "kadrel/editor/KDSEAPaintTerrain.h"

namespace {

// Times two brush actions and one whole-map shaping run on a 400 x 400 map. The two brush
// benchmarks own their map, lend it to the world through gWorld.mMap, and per pass make an action,
// call Prepare and Perform, then drop it with Dereference. They set the world's pointer back to
// null before the map is destroyed. The elevation benchmark leaves gWorld alone and makes a new
// map in its timed loop.
constexpr int32_t kEditorMapSide = 400;
constexpr int32_t kBrushSize = 4;
// Has to match the 70 written out in the terrain record's range and in the unit record's ClassID;
// those are literals, so changing this constant alone would release the wrong class at the end.
constexpr int32_t kDecorationClass = 70;

void BM_EditorElevationStep(benchmark::State& ioState) {
  auto theMap = std::make_unique<KDMap>(kEditorMapSide, kEditorMapSide, 3, 0);
  gWorld.mMap = theMap.get();
  int32_t theLevel = 20;
  for (auto _ : ioState) {
    auto* theAction = new KDSEAPaintElevation(theLevel, kSEToolFine);
    const int32_t c = 200, r = 200;
    // The corners are columns 196 to 204 and rows 204 down to 196, nine tiles each way, with the
    // higher row passed first.
    theAction->Prepare(c - kBrushSize, r + kBrushSize, c + kBrushSize, r - kBrushSize);
    theAction->Perform();
    theAction->Dereference();
    theLevel = theLevel == 20 ? -10 : 20;  // every pass changes the ground
  }
  gWorld.mMap = nullptr;
}
BENCHMARK(BM_EditorElevationStep)->Unit(benchmark::kMicrosecond);

void BM_EditorTerrainStep(benchmark::State& ioState) {
  KDBenchLoadTable(kkdttTerrain,
                   "table = DBTerrain\n[record]\nBaseTexture = \"grass\"\nTextureSetSlot = 0\nShowInEditor = 1\n"
                   "[record]\nBaseTexture = \"forest\"\nTextureSetSlot = 1\nShowInEditor = 1\nID = 5\n"
                   "RangeStarts = 70 0 0\nRangeEnds = 70 0 0\nWholeValue = 30.0\n");
  KDComplexUnit::SetUpComplexUnitPool(250, 8);
  auto theMap = std::make_unique<KDMap>(kEditorMapSide, kEditorMapSide, 1, 0);
  gWorld.mMap = theMap.get();
  auto* theNature = new KDPlayer(0);
  gWorld.mPlayers[0] = theNature;
  gWorld.mNumberOfPlayers = 1;
  KDParsedTable theTable;
  std::string theError;
  KDParseTable("table = DBUnits\n[record]\nName = \"bush\"\nClassID = 70\nIsEnabled = 1\nKind = 0\n"
               "BaseHitPoints = 10\n",
               theTable, theError);
  KDUnitClass* theClass = KDMakeUnitClass(0, theTable.mRecords.at(0));
  theClass->mTerrainPassable.fill(1);
  KDRegisterUnitClass(theClass);
  // A fixed seed gives each run the same sequence of random draws, so the decoration work stays
  // comparable between runs.
  KDSETerrainPaintRandom().SetSeed(3);
  // The brush walks over fresh ground, row after row of brush squares.
  const int32_t theSquares = (kEditorMapSide - 2 * kBrushSize - 2) / (2 * kBrushSize + 1);
  int32_t theStep = 0;
  for (auto _ : ioState) {
    // A row holds (400 - 8 - 2) / 9 = 43 squares. Step 0 is centred on (5, 5), step 42 on column
    // 383, covering 379 to 387, and step 43 returns to column 5 on row 14.
    const int32_t c = kBrushSize + 1 + (theStep % theSquares) * (2 * kBrushSize + 1);
    const int32_t r = kBrushSize + 1 + ((theStep / theSquares) % theSquares) * (2 * kBrushSize + 1);
    ++theStep;
    auto* theAction = new KDSEAPaintTerrain(1);
    theAction->Prepare(c - kBrushSize, r + kBrushSize, c + kBrushSize, r - kBrushSize);
    theAction->Perform();
    theAction->Dereference();
  }
  ioState.counters["decorations"] = static_cast<double>(theNature->GetUnitCount());
  // Every unit made leaves its tile and the world before the map goes.
  for (RTSUnit* theUnit = theNature->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    auto* theKDUnit = static_cast<KDUnit*>(theUnit);
    if (theKDUnit->mTile != nullptr) theKDUnit->mUnitClass->RemoveFromTile(theKDUnit);
  }
  // Releasing waits until the walk above is over, because the walk follows mNextPlayerUnit from
  // one unit to the next.
  gWorld.ReleaseQueuedUnits();
  gWorld.ReleaseActiveUnits();
  gWorld.mMap = nullptr;
  theMap.reset();
  gWorld.mPlayers[0] = nullptr;
  gWorld.mNumberOfPlayers = 0;
  delete theNature;
  KDReleaseUnitClass(kDecorationClass);
  theClass->Dereference();
  KDReleaseDatabaseTables();
  KDComplexUnit::ReleaseComplexUnitPool();
}
// The count is fixed because the walk has 43 x 43 = 1849 squares: 1500 steps never come back to
// painted ground.
BENCHMARK(BM_EditorTerrainStep)->Iterations(1500)->Unit(benchmark::kMicrosecond);

void BM_EditorBlankMapFromElevation(benchmark::State& ioState) {
  KDSEElevationMap theImage;
  theImage.mColumns = kEditorMapSide;
  theImage.mRows = kEditorMapSide;
  theImage.mSamples.resize(static_cast<size_t>(kEditorMapSide) * kEditorMapSide);
  for (int32_t r = 0; r < kEditorMapSide; ++r) {
    for (int32_t c = 0; c < kEditorMapSide; ++c) {
      // Samples are stored row by row and truncated toward zero: column 200, row 200 gives 800 x
      // sin(10) x cos(8), about 63.3, stored as 63. The amplitude keeps them between the two
      // cutoffs, -800 and 800, set below.
      theImage.mSamples[static_cast<size_t>(r) * kEditorMapSide + static_cast<size_t>(c)] =
          static_cast<int16_t>(800.0 * std::sin(c * 0.05) * std::cos(r * 0.04));
    }
  }
  KDSEElevationValues theValues;
  theValues.mWaterCutoff = -800;
  theValues.mWaterDepth = 3;
  theValues.mLandHeight = 8;
  theValues.mLandCutoff = 800;
  for (auto _ : ioState) {
    // Made anew in each pass so that shaping starts from an unshaped map; the time therefore
    // includes building and destroying the map.
    KDMap theMap(kEditorMapSide, kEditorMapSide, 9, 0);
    KDSEShapeMapFromElevation(theMap, theImage, theValues);
    benchmark::DoNotOptimize(theMap.GetVertexHeight(200, 200));
  }
}
BENCHMARK(BM_EditorBlankMapFromElevation)->Unit(benchmark::kMillisecond);

}  // namespace
