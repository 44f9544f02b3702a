// The map analysis repairs the tiles a unit really covers: every part of a
// gate chain, however far the part that changed lies from the others; and
// every tile whose corners moved when a building levelled its ground.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDPathManager.h"
#include "tests/kadrel/ai/KDAIMapFixtures.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

class KDUnitTilesRepairTest : public KDComplexUnitFixture {
 protected:
  void TearDown() override {
    gPathManager.Reset();
    gContinentManager.ClearAll();
    gWorld.mMap = mSavedMap;
    mMap.reset();
    KDComplexUnitFixture::TearDown();
  }
  /// An open 31 x 31 map in the world, its heights shaped by inShape
  /// before the analysis runs.
  template <class Shape>
  void MakeAnalysedMap(Shape inShape) {
    mSavedMap = gWorld.mMap;
    mMap = KDMakeTestMap(std::vector<std::string>(31, std::string(31, '.')));
    gWorld.mMap = mMap.get();
    inShape(*mMap);
    gContinentManager.AnalyzeContinents(*mMap);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 3;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    ASSERT_TRUE(gContinentManager.GetDirtySectors().empty());
  }
  static std::set<U2DPoint> DirtyTiles() {
    std::set<U2DPoint> theDirty;
    for (const auto& [theSector, theTiles] : gContinentManager.GetDirtySectors()) {
      theDirty.insert(theTiles.begin(), theTiles.end());
    }
    return theDirty;
  }
  std::unique_ptr<KDMap> mMap;
  RTSMap* mSavedMap = nullptr;
};

TEST_F(KDUnitTilesRepairTest, AChangedGatePartMarksTheWholeChain) {
  MakeAnalysedMap([](KDMap&) {});
  KDUnitClass* theGate = MakeClass(396, 25);
  std::vector<KDComplexUnit*> theParts;
  for (const U2DPoint& theTile : std::vector<U2DPoint>{{5, 5}, {6, 5}, {7, 6}, {20, 20}}) {
    theParts.push_back(MakeUnit(theGate, static_cast<float>(theTile.mX), static_cast<float>(theTile.mY)));
  }
  for (size_t i = 0; i + 1 < theParts.size(); ++i) {
    theParts[i]->mTargetState.mNextChainPart = theParts[i + 1];
    theParts[i + 1]->mTargetState.mPreviousChainPart = theParts[i];
  }
  gContinentManager.MarkUnitTilesChanged(theParts[1]);
  EXPECT_EQ(DirtyTiles(), (std::set<U2DPoint>{{5, 5}, {6, 5}, {7, 6}, {20, 20}}));
}

TEST_F(KDUnitTilesRepairTest, LevellingABuildingsGroundMarksEveryTileWhoseCornersMoved) {
  MakeAnalysedMap([](KDMap& ioMap) {
    for (int32_t r = 0; r <= 31; ++r) {
      for (int32_t c = 0; c <= 31; ++c) ioMap.SetTileHeight(c, r, 1.0f + 0.25f * static_cast<float>(c), 1.0f, 100.0f);
    }
  });
  KDUnitClass* theHall = MakeClass(530, 2);
  theHall->mFootprintSize = 3;
  float theHeight = 0.0f;
  theHall->FlattenTerrainUnderBuilding(*mMap, UMMatrix{}, 10, 12, theHeight);
  std::set<U2DPoint> theExpected;
  for (int32_t y = 10; y <= 14; ++y) {
    for (int32_t x = 8; x <= 12; ++x) theExpected.insert({x, y});
  }
  EXPECT_EQ(DirtyTiles(), theExpected);
}

}  // namespace
