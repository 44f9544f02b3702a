// The continent stage and the hub's queries on drawn maps: continents and
// their kinds, the edge ring, adjacency, shore and barrier lists, hills,
// linking, statistics and the out-of-grid answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIChokePoint.h"
#include "kadrel/ai/KDAIHill.h"
#include "kadrel/ai/KDAIMapFixtures.h"

namespace {

using KDAIContinentManagerTest = KDAIAnalysisTest;

// Land on the left, a lake in the middle, an island in the lake, terrain-9
// ground on the right. The outer ring is the map edge.
const std::vector<std::string> kIslands = {
    ".........",  //
    "...~~~.#.",  //
    "...~~~.#.",  //
    "...~.~.#.",  //
    "...~~~.#.",  //
    ".......#.",  //
    ".........",  //
    ".........",  //
    ".........",
};

TEST_F(KDAIContinentManagerTest, EveryTileLiesOnOneContinentOfTheRightKind) {
  Analyze(kIslands);
  const int32_t theSide = mMap->GetTilesPerSide();
  for (int32_t theX = 0; theX < theSide; ++theX) {
    for (int32_t theY = 0; theY < theSide; ++theY) {
      if (mMap->GetTile(theX, theY) == nullptr) {
        EXPECT_EQ(IdAt(theX, theY), 0);
        continue;
      }
      ASSERT_NE(At(theX, theY), nullptr) << theX << "," << theY;
      const bool theEdge = theX == 0 || theY == 0 || theX == 8 || theY == 8;
      const char theCharacter = kIslands[static_cast<size_t>(theY)][static_cast<size_t>(theX)];
      const int32_t theKind = theEdge ? kkdaickEdge
                              : theCharacter == '~' ? kkdaickWater
                              : theCharacter == '#' ? kkdaickCliff
                                                    : kkdaickLand;
      EXPECT_EQ(At(theX, theY)->GetKind(), theKind) << theX << "," << theY;
    }
  }
  // Edge ring, the land around the lake (joined below the cliff), the lake,
  // the island, the cliff strip.
  EXPECT_EQ(gContinentManager.GetRegionCount(), 6);
  EXPECT_EQ(IdAt(1, 1), IdAt(8 - 1, 7));
  EXPECT_NE(IdAt(1, 1), IdAt(4, 3));
  // The flood order is x then y from the highest down: the edge ring comes
  // first, then the tiles nearest the far corner.
  EXPECT_EQ(IdAt(0, 0), 1);
  EXPECT_EQ(gContinentManager.GetContinentById(1)->GetPointCount(), 32u);
  EXPECT_EQ(gContinentManager.GetWaterTileTotal(), 11);
  EXPECT_EQ(gContinentManager.GetOtherTileTotal(), 81 - 11);
  // Serials are handed out from 1 in id order and every continent is registered.
  for (uint16_t theId = 1; theId < 6; ++theId) {
    EXPECT_EQ(gContinentManager.GetContinentById(theId)->GetSerial(), theId);
    EXPECT_EQ(gContinentManager.FindArea(theId), gContinentManager.GetContinentById(theId));
  }
}

TEST_F(KDAIContinentManagerTest, OneTileIslandIsALandContinentOfOnePoint) {
  Analyze(kIslands);
  const KDAIContinent* theIsland = At(4, 3);
  ASSERT_NE(theIsland, nullptr);
  EXPECT_EQ(theIsland->GetKind(), kkdaickLand);
  EXPECT_EQ(theIsland->GetPointCount(), 1u);
  EXPECT_TRUE(theIsland->ContainsPoint({4, 3}));
  EXPECT_TRUE(theIsland->IsCoastal());
  // The island touches only the lake.
  std::vector<uint16_t> theIds;
  gContinentManager.GetAdjacentRegionIdsExcludingSelf(theIsland->GetId(), theIds);
  EXPECT_EQ(theIds, std::vector<uint16_t>{IdAt(3, 3)});
  EXPECT_TRUE(gContinentManager.AreAllAdjacentRegionsOfKind(theIsland->GetId(), kkdaickWater));
  EXPECT_FALSE(gContinentManager.AreAllAdjacentRegionsOfKind(IdAt(3, 3), kkdaickLand) &&
               gContinentManager.AreAllAdjacentRegionsOfKind(IdAt(3, 3), kkdaickWater));
}

TEST_F(KDAIContinentManagerTest, EdgeRingTouchesNothingButItself) {
  Analyze(kIslands);
  const KDAIContinent* theEdge = At(0, 0);
  ASSERT_NE(theEdge, nullptr);
  EXPECT_EQ(theEdge->GetKind(), kkdaickEdge);
  EXPECT_EQ(theEdge->GetPointCount(), 32u);
  EXPECT_FALSE(theEdge->IsCoastal());
  EXPECT_EQ(theEdge->GetAdjacentCount(), 0);
  std::vector<uint16_t> theIds;
  gContinentManager.GetAdjacentRegionIds(theEdge->GetId(), theIds);
  EXPECT_EQ(theIds, std::vector<uint16_t>{theEdge->GetId()});
  gContinentManager.GetAdjacentRegionIds(IdAt(1, 1), theIds);
  EXPECT_EQ(std::count(theIds.begin(), theIds.end(), theEdge->GetId()), 0);
  // A continent of any other kind never holds an edge tile.
  EXPECT_NE(IdAt(1, 1), IdAt(0, 1));
}

TEST_F(KDAIContinentManagerTest, AdjacencyListsIncludeSelfAndRunDownward) {
  Analyze(kIslands);
  const uint16_t theLand = IdAt(1, 1);
  const uint16_t theLake = IdAt(3, 3);
  const uint16_t theIsland = IdAt(4, 3);
  const uint16_t theCliff = IdAt(7, 2);
  std::vector<uint16_t> theExpected = {theLand, theLake, theCliff};
  std::sort(theExpected.rbegin(), theExpected.rend());
  std::vector<uint16_t> theIds;
  gContinentManager.GetAdjacentRegionIds(theLand, theIds);
  EXPECT_EQ(theIds, theExpected);
  gContinentManager.GetAdjacentRegionIdsExcludingSelf(theLand, theIds);
  EXPECT_EQ(std::count(theIds.begin(), theIds.end(), theLand), 0);
  EXPECT_EQ(theIds.size(), 2u);
  // Graph edges mirror the matrix.
  EXPECT_TRUE(gContinentManager.GetContinentById(theLake)->IsAdjacent(gContinentManager.GetContinentById(theIsland)));
  EXPECT_TRUE(gContinentManager.GetContinentById(theIsland)->IsAdjacent(gContinentManager.GetContinentById(theLake)));
  EXPECT_FALSE(gContinentManager.GetContinentById(theIsland)->IsAdjacent(gContinentManager.GetContinentById(theLand)));
  // An id past N lists nothing.
  gContinentManager.GetAdjacentRegionIds(200, theIds);
  EXPECT_TRUE(theIds.empty());
}

TEST_F(KDAIContinentManagerTest, LakesTouchingAtACornerAreNotAdjacent) {
  // Two water bodies that meet only diagonally; the corner-checked flood
  // does not cross between them because both tiles beside the diagonal are
  // land.
  Analyze({
      ".......",  //
      ".~~....",  //
      ".~~....",  //
      "...~~..",  //
      "...~~..",  //
      ".......",  //
      ".......",
  });
  const uint16_t theFirst = IdAt(2, 2);
  const uint16_t theSecond = IdAt(3, 3);
  ASSERT_NE(theFirst, theSecond);
  EXPECT_EQ(At(2, 2)->GetKind(), kkdaickWater);
  EXPECT_EQ(At(3, 3)->GetKind(), kkdaickWater);
  EXPECT_FALSE(gContinentManager.AreRegionsAdjacent(theFirst, theSecond));
  EXPECT_FALSE(At(2, 2)->IsAdjacent(At(3, 3)));
  EXPECT_TRUE(gContinentManager.AreRegionsAdjacent(theFirst, IdAt(3, 2)));
  // The corner tile of the second lake touches the first lake through its
  // 3 × 3 block, but that needs the regions to be adjacent.
  EXPECT_FALSE(gContinentManager.TileTouchesRegion(3, 3, theFirst, true, false, nullptr));
  std::vector<U2DPoint> theTouching;
  EXPECT_TRUE(gContinentManager.TileTouchesRegion(3, 2, theFirst, false, true, &theTouching));
  EXPECT_EQ(theTouching, (std::vector<U2DPoint>{{2, 1}, {2, 2}}));
}

TEST_F(KDAIContinentManagerTest, ShoreAndBarrierSideWaterLists) {
  // The lake's left column is next to land; its right column lies between
  // water and terrain-9 ground only.
  Analyze({
      ".........",  //
      ".~~~###..",  //
      ".~~~###..",  //
      "..~~###..",  //
      ".........",  //
      ".........",  //
      ".........",  //
      ".........",  //
      ".........",
  });
  EXPECT_TRUE(std::is_sorted(gContinentManager.GetShoreTiles().begin(), gContinentManager.GetShoreTiles().end()));
  EXPECT_TRUE(gContinentManager.IsShorePoint(1, 1));
  EXPECT_TRUE(gContinentManager.IsShorePoint(3, 3));
  // Water tile (3, 2): neighbours are water and terrain 9 only.
  EXPECT_FALSE(gContinentManager.IsShorePoint(3, 2));
  EXPECT_EQ(gContinentManager.GetBarrierSideWaterTiles(), (std::vector<U2DPoint>{{3, 2}}));
  // The shore pass adds the land tiles beside the shore water.
  EXPECT_TRUE(gContinentManager.IsShorePoint(1, 4));
  EXPECT_FALSE(gContinentManager.IsShorePoint(7, 7));
  // Both sides of the shore become border points, sorted without repeats.
  const KDAIContinent* theLand = At(1, 4);
  EXPECT_TRUE(theLand->HasBorderPoint({1, 4}));
  EXPECT_TRUE(theLand->HasBorderPoint({1, 3}));
  EXPECT_TRUE(std::adjacent_find(theLand->GetBorderPoints().begin(), theLand->GetBorderPoints().end()) ==
              theLand->GetBorderPoints().end());
  EXPECT_TRUE(At(2, 2)->HasBorderPoint({1, 1}));
}

TEST_F(KDAIContinentManagerTest, HillsStayWithinOneRegion) {
  // High land beside high water: the hill takes the land only. The high
  // terrain-9 tile never starts a hill.
  Analyze({
      ".........",  //
      ".^^**....",  //
      ".^^**....",  //
      "...**....",  //
      ".....^#..",  //
      ".........",  //
      ".........",  //
      ".........",  //
      ".........",
  });
  // The terrain-9 tile at (6, 4) is drawn plain but raise it, too.
  const std::vector<KDAIHill*>& theHills = gContinentManager.GetHills();
  ASSERT_EQ(theHills.size(), 3u);  // index 0 stays null
  EXPECT_EQ(theHills[0], nullptr);
  std::vector<U2DPoint> theTiles;
  for (size_t i = 1; i < theHills.size(); ++i) {
    ASSERT_NE(theHills[i], nullptr);
    EXPECT_EQ(theHills[i]->GetHillId(), i);
    EXPECT_EQ(theHills[i]->GetAreaKind(), kkdaiakHill);
    EXPECT_EQ(theHills[i]->GetRegionId(), IdAt(1, 1));
  }
  const KDAIHill* theBig = gContinentManager.GetHillAtPoint({1, 1});
  ASSERT_NE(theBig, nullptr);
  EXPECT_EQ(theBig->GetPointCount(), 4u);
  EXPECT_EQ(gContinentManager.GetHillAtPoint({3, 1}), nullptr);
  EXPECT_NE(gContinentManager.GetHillAtPoint({5, 4}), nullptr);
  EXPECT_EQ(gContinentManager.GetHillAtPoint({5, 5}), nullptr);
  EXPECT_EQ(At(1, 1)->GetHillIds().size(), 2u);
  EXPECT_EQ(gContinentManager.FindArea(theBig->GetSerial()), theBig);
}

TEST_F(KDAIContinentManagerTest, HighTerrainNineAndFlaggedMapsMakeNoHills) {
  const std::vector<std::string> theRows = {
      ".......",  //
      ".^^....",  //
      ".......",  //
      ".......",  //
      ".......",  //
      ".......",  //
      ".......",
  };
  Analyze(theRows, 3);
  EXPECT_EQ(gContinentManager.GetHillAtPoint({1, 1}), nullptr);
  Analyze(theRows, 1);
  EXPECT_NE(gContinentManager.GetHillAtPoint({1, 1}), nullptr);

  mMap = KDMakeTestMap(theRows);
  mMap->GetTile(1, 1)->SetTerrainType(kRTSTerrainCliff, 1, 1, *mMap);
  mMap->GetTile(2, 1)->SetTerrainType(kRTSTerrainCliff, 2, 1, *mMap);
  gContinentManager.AnalyzeContinents(*mMap);
  EXPECT_EQ(gContinentManager.GetHills().size(), 1u);
}

TEST_F(KDAIContinentManagerTest, OutOfGridQueriesAnswerNothing) {
  Analyze(kIslands);
  struct Case {
    int32_t mX, mY;
  };
  for (const Case& theCase : {Case{-1, 0}, Case{0, -1}, Case{10, 0}, Case{0, 10}, Case{-100000, 5}}) {
    EXPECT_EQ(IdAt(theCase.mX, theCase.mY), 0) << theCase.mX << "," << theCase.mY;
    EXPECT_EQ(At(theCase.mX, theCase.mY), nullptr);
  }
  // The mesh keeps a row and column without tiles beyond the drawing.
  EXPECT_EQ(IdAt(9, 3), 0);
  int32_t theX = 7;
  int32_t theY = 7;
  gContinentManager.GetContinentLocation(0, theX, theY);
  EXPECT_EQ(theX, 0);
  EXPECT_EQ(theY, 0);
  EXPECT_EQ(gContinentManager.FindArea(999), nullptr);
}

TEST_F(KDAIContinentManagerTest, LargestContinentTiesGoToTheHighestId) {
  // Two land blocks of four tiles each, divided by a water column.
  Analyze({
      ".......",  //
      "..~~~..",  //
      "..~~~..",  //
      "~~~~~~~",  //
      "~~~~~~~",  //
      "~~~~~~~",  //
      ".......",
  });
  const uint16_t theLeft = IdAt(1, 1);
  const uint16_t theRight = IdAt(5, 1);
  ASSERT_NE(theLeft, theRight);
  ASSERT_EQ(At(1, 1)->GetPointCount(), At(5, 1)->GetPointCount());
  EXPECT_EQ(gContinentManager.GetLargestContinentId(kkdaickLand), std::max(theLeft, theRight));
  EXPECT_EQ(gContinentManager.GetLargestContinentId(kkdaickWater), IdAt(3, 3));
  EXPECT_EQ(gContinentManager.GetLargestContinentId(kkdaickCliff), 0);
  EXPECT_EQ(gContinentManager.GetLargestContinentId(kkdaickAny), IdAt(0, 0));
}

TEST_F(KDAIContinentManagerTest, RandomContinentSkipsTheEdgeAndDrawsOnce) {
  Analyze(kIslands);
  URandom theRandom;
  for (int i = 0; i < 50; ++i) {
    const KDAIContinent* theContinent = gContinentManager.GetRandomContinent(kkdaickAny, theRandom, 0);
    ASSERT_NE(theContinent, nullptr);
    EXPECT_NE(theContinent->GetKind(), kkdaickEdge);
  }
  // Candidates by descending id: the same seed picks the same continent.
  URandom theFirst;
  URandom theSecond;
  EXPECT_EQ(gContinentManager.GetRandomContinent(kkdaickLand, theFirst, 0),
            gContinentManager.GetRandomContinent(kkdaickLand, theSecond, 0));
  EXPECT_EQ(theFirst, theSecond);
  // No candidate: nothing drawn.
  const URandom theBefore = theFirst;
  EXPECT_EQ(gContinentManager.GetRandomContinent(kkdaickLand, theFirst, 1000), nullptr);
  EXPECT_EQ(theFirst, theBefore);
  EXPECT_EQ(gContinentManager.GetRandomContinent(kkdaickLand, theFirst, 2)->GetId(), IdAt(1, 1));
}

TEST_F(KDAIContinentManagerTest, LinkIdsFollowTheKindsOfMovement) {
  // Land A and land B share a lake; land C joins A through terrain-9
  // ground, which touches the lake but not B.
  Analyze({
      ".........",  //
      "..#~~~...",  //
      "..#~~~...",  //
      "###~~~...",  //
      "...~~~...",  //
      "...~~~...",  //
      "...~~~...",  //
      "...~~~...",  //
      ".........",
  });
  gContinentManager.LinkContinents(1);
  gContinentManager.LinkContinents(2);
  gContinentManager.LinkContinents(3);
  const KDAIContinent* theA = At(1, 5);
  const KDAIContinent* theB = At(7, 4);
  const KDAIContinent* theC = At(1, 1);
  ASSERT_NE(theA, theB);
  ASSERT_NE(theA, theC);
  struct Case {
    const KDAIContinent* mFirst;
    const KDAIContinent* mSecond;
    uint32_t mFlags;
    bool mLinked;
  };
  const Case theCases[] = {
      {theA, theA, 0, true},                                       // the same continent
      {theA, theB, 0, false},                                      // no movement
      {theA, theB, kkdaiMoveGround, false},                        // bit 2 chooses nothing
      {theA, theB, kkdaiMoveWater, true},                          // through the lake
      {theA, theB, kkdaiMoveCliff, false},                         //
      {theA, theC, kkdaiMoveCliff, true},                          // through terrain 9
      {theA, theC, kkdaiMoveWater, false},                         //
      {theB, theC, kkdaiMoveCliff | kkdaiMoveWater, true},         // through either
      {theB, theC, kkdaiMoveCliff | kkdaiMoveWater | 4, true},     //
      {theA, nullptr, kkdaiMoveCliff | kkdaiMoveWater, false},     //
      {At(0, 0), At(0, 0), kkdaiMoveWater, true},                  // edge with itself
      {At(0, 0), theA, kkdaiMoveCliff | kkdaiMoveWater, false},    // edge links nothing
  };
  for (const Case& theCase : theCases) {
    EXPECT_EQ(gContinentManager.AreContinentsLinked(theCase.mFirst, theCase.mSecond, theCase.mFlags), theCase.mLinked)
        << "flags " << theCase.mFlags;
  }
  EXPECT_EQ(At(0, 0)->GetLinkId(3), 0);
  EXPECT_EQ(At(3, 3)->GetLinkId(2), theA->GetLinkId(2));
  // Slot 0 is never handed out.
  EXPECT_EQ(gContinentManager.GetLinkCounters()[0], 0);
  EXPECT_EQ(gContinentManager.GetLinkCounters()[3], 1);
}

TEST_F(KDAIContinentManagerTest, NearestPointOnAdjacentLand) {
  Analyze(kIslands);
  // From the lake: the island is closest.
  EXPECT_EQ(gContinentManager.FindNearestPointOnAdjacentLand({5, 3}), (U2DPoint{4, 3}));
  // On land the point stays.
  EXPECT_EQ(gContinentManager.FindNearestPointOnAdjacentLand({1, 1}), (U2DPoint{1, 1}));
  // From terrain 9: the nearest land tile of the adjacent land.
  EXPECT_EQ(gContinentManager.FindNearestPointOnAdjacentLand({7, 3}), (U2DPoint{6, 3}));
}

TEST_F(KDAIContinentManagerTest, ClearAllForgetsEverything) {
  Analyze(kIslands);
  gContinentManager.ClearAll();
  EXPECT_TRUE(gContinentManager.GetContinents().empty());
  EXPECT_TRUE(gContinentManager.GetAreas().empty());
  EXPECT_TRUE(gContinentManager.GetShoreTiles().empty());
  EXPECT_EQ(gContinentManager.GetRegionCount(), 0);
  EXPECT_EQ(gContinentManager.GetAreaSerialCounter(), 0);
  EXPECT_EQ(IdAt(1, 1), 0);
  // A second analysis numbers from 1 again.
  Analyze(kIslands);
  EXPECT_EQ(gContinentManager.GetContinentById(1)->GetSerial(), 1);
}

}  // namespace
