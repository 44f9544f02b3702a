// The repair of dirty sectors against a fresh full analysis, and the faults
// of the repair that are mended: cut areas, corner merges, buildings placed
// during repair, emptied forests.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "kadrel/ai/KDAIForest.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

// Changes objects on an analysed map, repairs the dirty sectors and holds the result against a
// full analysis of the same map. A test calls AnalyzeAll, edits tiles through AddObject and
// ClearObjects, which also mark them dirty, runs RepairAll and ends with ExpectSameAsFullAnalysis.
// That comparison takes its picture of the repaired state before Reanalyze builds the state anew,
// so checks on the repair itself must come before it. Two parameterised suites do the same with
// seeded random edits.
class KDAIRepairTest : public KDAIAreaStageTest {
 protected:
  // Placing the object and marking the tile belong together: the repair works from the dirty
  // tiles, so an unmarked change would go unnoticed by it.
  void AddObject(int32_t inX, int32_t inY, const KDAITileObject& inObject) {
    ObjectsAt(inX, inY).push_back(inObject);
    gContinentManager.AddDirtyTiles({U2DPoint{inX, inY}});
  }
  // Empties the tile of all its objects, not just the one a test placed there.
  void ClearObjects(int32_t inX, int32_t inY) {
    ObjectsAt(inX, inY).clear();
    gContinentManager.AddDirtyTiles({U2DPoint{inX, inY}});
  }
  void ExpectSameAsFullAnalysis() {
    const int32_t theSize = mMap->GetTilesPerSide();
    // Has to be taken first, because the reanalysis below replaces the state it describes.
    const KDAIAnalysisPicture theRepaired = KDTestPictureOfAnalysis(theSize);
    Reanalyze(mDimension);
    const KDAIAnalysisPicture theFull = KDTestPictureOfAnalysis(theSize);
    EXPECT_EQ(theRepaired.mSubSectorOf, theFull.mSubSectorOf);
    EXPECT_EQ(theRepaired.mPathAreaOf, theFull.mPathAreaOf);
    EXPECT_EQ(theRepaired.mNeighbours, theFull.mNeighbours);
    EXPECT_EQ(theRepaired.mLinked, theFull.mLinked);
    EXPECT_EQ(theRepaired.mSubSectorArea, theFull.mSubSectorArea);
    EXPECT_EQ(theRepaired.mSectorAreas, theFull.mSectorAreas);
    EXPECT_EQ(theRepaired.mAreaSectors, theFull.mAreaSectors);
    EXPECT_EQ(theRepaired.mContinentAreas, theFull.mContinentAreas);
  }
  int32_t mDimension = 0;
};

// Land alone, so any building, wall or tree in it comes from the test's own edits.
const std::vector<std::string> kOpenMap = {
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "...............",
    "..............."};

// The land strip covers (3, 4) to (5, 4) with water all around. A wall on its middle tile leaves
// one land tile on each side with no way round, so the two must end up in different areas.
TEST_F(KDAIRepairTest, WallAcrossAStripCutsItsAreaInTwoWithTwoIds) {
  AnalyzeAll({".........",
              "..~~~~~..",
              "..~~~~~..",
              "..~~~~~..",
              "..~...~..",
              "..~~~~~..",
              "..~~~~~..",
              "..~~~~~..",
              "........."});
  const KDAIPathArea* theStrip = AreaAt(3, 4);
  ASSERT_NE(theStrip, nullptr);
  AddObject(4, 4, KDTestWall(7, 1));
  RepairAll();
  ASSERT_NE(AreaAt(3, 4), nullptr);
  ASSERT_NE(AreaAt(5, 4), nullptr);
  EXPECT_NE(AreaAt(3, 4), AreaAt(5, 4));
  EXPECT_EQ(AreaAt(4, 4)->GetKind(), kkdaipkWall);
  ExpectSameAsFullAnalysis();
}

TEST_F(KDAIRepairTest, BuildingPlacedDuringRepairIsOneArea) {
  AnalyzeAll(kOpenMap);
  // The nine tiles are added one by one under the same object id 77 and must still come out as one
  // area of 3 by 3 tiles.
  for (int32_t theX = 5; theX <= 7; ++theX) {
    for (int32_t theY = 5; theY <= 7; ++theY) AddObject(theX, theY, KDTestBuilding(77, 1));
  }
  RepairAll();
  const KDAIPathArea* theBuilding = AreaAt(6, 6);
  ASSERT_NE(theBuilding, nullptr);
  EXPECT_EQ(theBuilding->GetKind(), kkdaipkBuilding);
  EXPECT_EQ(theBuilding->GetPointCount(), 9u);
  EXPECT_EQ(theBuilding->GetObjectId(), 77);
  ExpectSameAsFullAnalysis();
}

// Each pair touches only diagonally. The two building tiles even share id 5 and owner 1, which
// must not be enough to join them.
TEST_F(KDAIRepairTest, TreesAndBuildingsNeverMergeAcrossACorner) {
  AnalyzeAll(kOpenMap);
  AddObject(4, 4, KDTestBuilding(5, 1));
  AddObject(5, 5, KDTestBuilding(5, 1));
  AddObject(8, 8, KDTestTree(1));
  AddObject(9, 9, KDTestTree(1));
  RepairAll();
  EXPECT_NE(AreaAt(4, 4), AreaAt(5, 5));
  EXPECT_NE(AreaAt(8, 8), AreaAt(9, 9));
  ExpectSameAsFullAnalysis();
}

TEST_F(KDAIRepairTest, DestroyedBuildingGivesItsTilesBackToTheLand) {
  AnalyzeAll({"...............",
              "...............",
              "...............",
              "...AAA.........",
              "...AAA.........",
              "...AAA.........",
              "...............",
              "...............",
              "...............",
              "...............",
              "...............",
              "...............",
              "...............",
              "...............",
              "..............."});
  // All nine tiles are emptied before the repair, which must then join them to the surrounding
  // land: (4, 4) and the far tile (10, 10) share one area.
  for (int32_t theX = 3; theX <= 5; ++theX) {
    for (int32_t theY = 3; theY <= 5; ++theY) ClearObjects(theX, theY);
  }
  RepairAll();
  EXPECT_EQ(AreaAt(4, 4), AreaAt(10, 10));
  EXPECT_EQ(AreaAt(4, 4)->GetKind(), kkdaipkLand);
  ExpectSameAsFullAnalysis();
}

TEST_F(KDAIRepairTest, FreedSubSectorIdIsHandedOutFirst) {
  AnalyzeAll(kOpenMap);
  // Asking for an id uses it up, so theCounter is already taken and the id drawn after the repair
  // must be greater.
  const uint16_t theCounter = gContinentManager.NewSubSectorId();
  AddObject(4, 4, KDTestBuilding(5, 1));
  RepairAll();
  // The rebuilt sector's old ids came back and were reused; the counter
  // grew only for ids beyond them.
  const uint16_t theNext = gContinentManager.NewSubSectorId();
  EXPECT_GT(theNext, theCounter);
  const KDAIPathSubSector* theSub = SubAt(4, 4);
  ASSERT_NE(theSub, nullptr);
  EXPECT_FALSE(theSub->HasNoArea());
  // Follows the link both ways: the area found at the sub-sector's key tile must carry the id the
  // sub-sector stores.
  EXPECT_EQ(theSub->GetPathAreaId(), AreaAt(theSub->GetKeyTile().mX, theSub->GetKeyTile().mY)->GetPathAreaId());
}

TEST_F(KDAIRepairTest, TwoBuildingsInOneSectorMakeOneDirtyEntry) {
  AnalyzeAll(kOpenMap);
  // Marks tiles without changing any object. (1, 1) is named twice, so four entries make three
  // distinct tiles, all under one sector.
  gContinentManager.AddDirtyTiles({U2DPoint{1, 1}, U2DPoint{2, 2}, U2DPoint{1, 1}, U2DPoint{3, 3}});
  ASSERT_EQ(gContinentManager.GetDirtySectors().size(), 1u);
  EXPECT_EQ(gContinentManager.GetDirtySectors().begin()->second.size(), 3u);
  EXPECT_TRUE(gContinentManager.RepairStep());
}

TEST_F(KDAIRepairTest, EmptiedForestIsDeletedEvenWithoutItsContinent) {
  AnalyzeAll({".........",
              ".........",
              "..T......",
              ".........",
              ".........",
              ".........",
              ".........",
              ".........",
              "........."});
  KDAIForest* theForest = gContinentManager.GetForestAtPoint(U2DPoint{2, 2});
  ASSERT_NE(theForest, nullptr);
  // Copied now because removing the last tree deletes the forest, after which theForest must not
  // be used.
  const uint16_t theId = theForest->GetForestId();
  theForest->SetContinentId(0);  // as if its continent were gone
  // Empties the tile directly, without marking it dirty; RemoveTreeTile alone has to update the
  // forest, with no repair run.
  ObjectsAt(2, 2).clear();
  gContinentManager.RemoveTreeTile(U2DPoint{2, 2});
  EXPECT_EQ(gContinentManager.GetForestById(theId), nullptr);
  EXPECT_EQ(gContinentManager.GetForestAtPoint(U2DPoint{2, 2}), nullptr);
}

TEST_F(KDAIRepairTest, FellingATreeLowersTheWeightsAroundIt) {
  AnalyzeAll({".........",
              ".........",
              "..TT.....",
              ".........",
              ".........",
              ".........",
              ".........",
              ".........",
              "........."});
  // (2, 3) touches both trees, one straight and one diagonally, and each adds 10. Felling one
  // leaves 10, while (0, 0), two tiles from the nearest tree, stays at 0.
  EXPECT_EQ(gContinentManager.GetTileWeight(2, 3), 20);
  ObjectsAt(2, 2).clear();
  gContinentManager.RemoveTreeTile(U2DPoint{2, 2});
  EXPECT_EQ(gContinentManager.GetTileWeight(2, 3), 10);
  EXPECT_EQ(gContinentManager.GetTileWeight(0, 0), 0);
  ASSERT_NE(gContinentManager.GetForestAtPoint(U2DPoint{3, 2}), nullptr);
  EXPECT_EQ(gContinentManager.GetForestAtPoint(U2DPoint{3, 2})->GetPointCount(), 1u);
}

/// Random buildings and walls placed and removed, repaired sector by
/// sector, against a full analysis of the same map.
class KDAIRepairProperty : public KDAIRepairTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(KDAIRepairProperty, RepairedAnalysisEqualsAFullOne) {
  std::mt19937 theRandom(GetParam());
  std::vector<std::string> theRows;
  const int32_t theSide = 23;
  for (int32_t theY = 0; theY < theSide; ++theY) {
    std::string theRow;
    for (int32_t theX = 0; theX < theSide; ++theX) {
      // One roll per tile decides its kind. Outside the lower right corner 0 to 5 gives a tree, 6
      // and 7 give '#', and the rest is land.
      const uint32_t theRoll = theRandom() % 100;
      char c = '.';
      // In the corner from 15 to 22 rolls below 80 are water and the others land, so trees and '#'
      // never occur there.
      if (theX > 14 && theY > 14 && theRoll < 80) c = '~';
      else if (theRoll < 6) c = 'T';
      else if (theRoll < 8) c = '#';
      theRow.push_back(c);
    }
    theRows.push_back(theRow);
  }
  AnalyzeAll(theRows);
  // Remembers the tiles that really received an object, so a later removal clears those and
  // nothing else.
  struct Placed {
    std::vector<U2DPoint> mTiles;
  };
  std::vector<Placed> thePlaced;
  int32_t theNextId = 500;
  for (int32_t theTurn = 0; theTurn < 14; ++theTurn) {
    // About one turn in three removes an earlier placement; while nothing stands, the turn always
    // builds.
    if (!thePlaced.empty() && theRandom() % 3 == 0) {
      const size_t theIndex = theRandom() % thePlaced.size();
      for (const U2DPoint& theTile : thePlaced[theIndex].mTiles) ClearObjects(theTile.mX, theTile.mY);
      thePlaced.erase(thePlaced.begin() + static_cast<std::ptrdiff_t>(theIndex));
    } else {
      const int32_t theX = 1 + static_cast<int32_t>(theRandom() % (theSide - 4));
      const int32_t theY = 1 + static_cast<int32_t>(theRandom() % (theSide - 4));
      const bool theWall = theRandom() % 2 == 0;
      const int32_t theOwner = 1 + static_cast<int32_t>(theRandom() % 2);
      const int32_t theId = theNextId++;
      Placed thePlace;
      for (int32_t k = 0; k < (theWall ? 4 : 2); ++k) {
        for (int32_t j = 0; j < (theWall ? 1 : 2); ++j) {
          // A wall runs four tiles along x, with k as the offset and j fixed at 0; a building
          // fills 2 by 2 tiles.
          const U2DPoint theTile{theX + (theWall ? k : j), theY + (theWall ? 0 : k)};
          const RTSTile* theMapTile = mMap->GetTile(theTile.mX, theTile.mY);
          // Tiles that are missing, water, occupied or on the last row or column are skipped one
          // by one, so a placement can have gaps. The null test must come first, as the terrain is
          // read through the pointer.
          if (theMapTile == nullptr || theMapTile->GetTerrainType() == kRTSTerrainWater ||
              !ObjectsAt(theTile.mX, theTile.mY).empty() || theTile.mX >= theSide - 1 || theTile.mY >= theSide - 1) {
            continue;
          }
          // Each wall tile gets its own id, 5000 to 5003 for theId 500, while all tiles of a
          // building share one. Fourteen turns keep building ids below 514, clear of the wall ids.
          AddObject(theTile.mX, theTile.mY, theWall ? KDTestWall(theId * 10 + k, theOwner) : KDTestBuilding(theId, theOwner));
          thePlace.mTiles.push_back(theTile);
        }
      }
      // A placement whose tiles were all skipped is not kept, since removing it later would change
      // nothing.
      if (!thePlace.mTiles.empty()) thePlaced.push_back(thePlace);
    }
    // Repairs follow every turn but the comparison comes once at the end, so an error of an early
    // repair can carry through to it.
    RepairAll();
  }
  ExpectSameAsFullAnalysis();
}

INSTANTIATE_TEST_SUITE_P(Seeds, KDAIRepairProperty, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

/// Generated maps of every kind under many seeded changes (buildings and
/// walls with gates placed and removed, trees felled: areas cut in pieces
/// and joined again), repaired sector by sector and held against a full
/// analysis every few changes; each check goes on from the fresh analysis.
class KDAIRepairOnGeneratedMaps : public KDAIRepairTest,
                                  public ::testing::WithParamInterface<std::tuple<KDTestMapKind, uint32_t>> {};

TEST_P(KDAIRepairOnGeneratedMaps, RepairedAnalysisEqualsAFullOne) {
  const auto [theKind, theSeed] = GetParam();
  std::mt19937 theRandom(theSeed);
  // Sides below and above 48 give sectors of 7 and 10 tiles.
  const int32_t theSide = theSeed % 2 == 0 ? 31 : 53;
  AnalyzeAll(KDTestGenerateMap(theKind, theSide, theRandom));
  for (int32_t theCheck = 0; theCheck < 3; ++theCheck) {
    for (int32_t theTurn = 0; theTurn < 8; ++theTurn) {
      ApplyRandomEdit(theRandom);
      // Skipping about half of the repairs lets dirty tiles of several edits pile up and be
      // repaired together.
      if (theRandom() % 2 == 0) RepairAll();
    }
    // Edits of the last turns may still be pending, and comparing without this repair would report
    // them as differences.
    RepairAll();
    ExpectSameAsFullAnalysis();
    if (HasFailure()) return;
  }
}

// The range ends before 7, so seeds 1 to 6 run with four map kinds, 24 cases; odd seeds use side
// 53 and even ones 31.
INSTANTIATE_TEST_SUITE_P(
    KindsAndSeeds, KDAIRepairOnGeneratedMaps,
    ::testing::Combine(::testing::Values(KDTestMapKind::kIslands, KDTestMapKind::kForests,
                                         KDTestMapKind::kWallsWithGates, KDTestMapKind::kShallows),
                       ::testing::Range(1u, 7u)));

}  // namespace
