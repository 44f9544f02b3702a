// Path areas and forests from the area stage: kinds, forests and their
// varieties, buildings and walls kept apart, edge-only growth, tile weights.
#include <gtest/gtest.h>

#include "kadrel/ai/KDAIForest.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

class KDAIPathAreaTest : public KDAIAreaStageTest {};

// The drawing holds five T tiles and one U tile. The area is looked up at (2, 2) and the forest at
// (4, 2), so both lookups must lead to the same six tiles.
TEST_F(KDAIPathAreaTest, ForestIsAnAreaOfTreesWithTheSameTilesAndItsHighestVariety) {
  AnalyzeAll({".........",
              ".........",
              "..TTU....",
              "..TT.....",
              "..T......",
              ".........",
              ".........",
              ".........",
              "........."});
  const KDAIPathArea* theTrees = AreaAt(2, 2);
  ASSERT_NE(theTrees, nullptr);
  EXPECT_EQ(theTrees->GetKind(), kkdaipkTrees);
  EXPECT_EQ(theTrees->GetPointCount(), 6u);
  const KDAIForest* theForest = gContinentManager.GetForestAtPoint(U2DPoint{4, 2});
  ASSERT_NE(theForest, nullptr);
  EXPECT_EQ(theForest->GetPointSet(), theTrees->GetPointSet());
  EXPECT_EQ(theForest->GetVarietyCount(1), 5);
  EXPECT_EQ(theForest->GetVarietyCount(3), 1);
  // The highest variety present decides, not the most frequent: one tree of variety 3 outranks
  // five of variety 1.
  EXPECT_EQ(theForest->GetVariety(), 3);
  const KDAIPathArea* theLand = AreaAt(5, 5);
  ASSERT_NE(theLand, nullptr);
  EXPECT_EQ(theLand->GetKind(), kkdaipkLand);
  EXPECT_NE(theLand, theTrees);
  EXPECT_EQ(gContinentManager.GetForestAtPoint(U2DPoint{5, 5}), nullptr);
}

// Buildings A and B share the edge between columns 2 and 3, and walls W and V meet between columns
// 3 and 4, so contact alone must not merge areas of different owners.
TEST_F(KDAIPathAreaTest, AdjacentBuildingsAndWallsOfTwoOwnersStayApart) {
  AnalyzeAll({".........",
              ".AABB....",
              ".AABB....",
              ".........",
              ".WWWVV...",
              ".........",
              ".WW......",
              "..W......",
              "........."});
  const KDAIPathArea* theA = AreaAt(1, 1);
  const KDAIPathArea* theB = AreaAt(3, 1);
  ASSERT_NE(theA, nullptr);
  ASSERT_NE(theB, nullptr);
  EXPECT_NE(theA, theB);
  EXPECT_EQ(theA->GetKind(), kkdaipkBuilding);
  EXPECT_EQ(theA->GetObjectId(), 'A');
  EXPECT_EQ(theA->GetPointCount(), 4u);
  const KDAIPathArea* theFirstWalls = AreaAt(1, 4);
  const KDAIPathArea* theSecondWalls = AreaAt(4, 4);
  ASSERT_NE(theFirstWalls, nullptr);
  EXPECT_EQ(theFirstWalls->GetKind(), kkdaipkWall);
  EXPECT_NE(theFirstWalls, theSecondWalls);
  // Only the three W tiles of row 4 count; a larger number would mean that the area had grown into
  // the V walls.
  EXPECT_EQ(theFirstWalls->GetPointCount(), 3u);
  // Walls of one owner that share edges form one area.
  EXPECT_EQ(AreaAt(1, 6), AreaAt(2, 7));
}

struct KDAIEdgeOnlyCase {
  const char* mName;
  char mCharacter;
  bool mJoined;
};

class KDAIDiagonalGrowth : public KDAIPathAreaTest, public ::testing::WithParamInterface<KDAIEdgeOnlyCase> {};

TEST_P(KDAIDiagonalGrowth, OnlyOpenKindsGrowAcrossACorner) {
  const char c = GetParam().mCharacter;
  // Two tiles of the kind touching at one corner, the other two tiles of
  // that 2 × 2 block of another kind.
  std::string theFirst = ".........";
  std::string theSecond = ".........";
  // The kind lands on (3, 2) and (4, 3) while (4, 2) and (3, 3) stay land, so the two tiles share
  // a corner but no edge.
  theFirst[3] = c;
  theSecond[4] = c;
  AnalyzeAll({".........", ".........", theFirst, theSecond, ".........", ".........", ".........", ".........",
              "........."});
  // A missing first area would differ from the second and pass as not joined, so it is ruled out
  // first.
  ASSERT_NE(AreaAt(3, 2), nullptr);
  EXPECT_EQ(AreaAt(3, 2) == AreaAt(4, 3), GetParam().mJoined) << GetParam().mName;
}

// The index picks a letter from CTW as the test name, so the letters must keep the order of the
// values and a further case needs a letter of its own.
INSTANTIATE_TEST_SUITE_P(Kinds, KDAIDiagonalGrowth,
                         ::testing::Values(KDAIEdgeOnlyCase{"cliff", '#', false}, KDAIEdgeOnlyCase{"trees", 'T', false},
                                           KDAIEdgeOnlyCase{"walls", 'W', false}),
                         [](const auto& inInfo) { return std::string(1, "CTW"[inInfo.index]); });

// The cliffs on (2, 2) and (3, 3) touch at one corner, and buildings fill the other two tiles of
// the block, so no edge links the cliffs.
TEST_F(KDAIPathAreaTest, LandJoinsAcrossACornerPastAnOpenSide) {
  AnalyzeAll({".........",
              ".........",
              "..#A.....",
              "..B#.....",
              ".........",
              ".........",
              ".........",
              ".........",
              "........."});
  // The land around the block is one area; the two cliff tiles are two.
  EXPECT_NE(AreaAt(2, 2), AreaAt(3, 3));
  EXPECT_EQ(AreaAt(1, 1), AreaAt(5, 5));
}

TEST_F(KDAIPathAreaTest, TileWeightsOfShoreWaterAndOfTreesAreClamped) {
  AnalyzeAll({".........",
              ".........",
              "..~~~~~..",
              "..~~~~~..",
              "..~~~~~..",
              ".........",
              ".........",
              ".........",
              "........."});
  // A shore tile: −10 minus 10 for each shore neighbour.
  const int8_t theShore = gContinentManager.GetTileWeight(2, 2);
  EXPECT_LT(theShore, 0);
  // The remainder is 0 for negative multiples of ten too, so this holds whatever the sign of the
  // weight.
  EXPECT_EQ(gContinentManager.GetTileWeight(4, 3) % 10, 0);
  // 13 trees in one 3 × 3 block: 130, stored as 120.
  for (int32_t i = 0; i < 13; ++i) ObjectsAt(6 + i % 2, 6).push_back(KDTestTree(2));
  // The trees were added after the first analysis, so the stages must run again before the weights
  // and areas show them.
  Reanalyze();
  // Seven trees stand on (6, 6) and six on (7, 6), both within the block around (6, 7). An int8_t
  // ends at 127, so 130 would not fit.
  EXPECT_EQ(gContinentManager.GetTileWeight(6, 7), 120);
  EXPECT_EQ(AreaAt(6, 6)->GetKind(), kkdaipkTrees);
}

}  // namespace
