// Headings, direction codes, rings, squares, circles, footprints, placement
// candidates, splines and the direction helpers.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDTileRegions.h"
#include "kadrel/units/KDUnitHeadings.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

using Tiles = std::vector<U2DPoint>;

// mTo is an offset from the centre tile, not a tile of its own. Headings are in radians: 0 points
// along +y and positive ones turn towards -x, so {-1, 0} is a quarter turn, 1.5708.
struct HeadingCase {
  U2DPoint mTo;
  float mHeading;
  int32_t mCode;
};

class KDHeadingCases : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(KDHeadingCases, HeadingAndCodeFromTheCentre) {
  const HeadingCase& c = GetParam();
  const U2DPoint theFrom{5, 5};
  const U2DPoint theTo{5 + c.mTo.mX, 5 + c.mTo.mY};
  EXPECT_NEAR(KDGetHeadingBetweenTiles(theFrom, theTo), c.mHeading, 1e-5f);
  EXPECT_EQ(KDGetDirectionCodeBetweenTiles(5, 5, theTo.mX, theTo.mY), c.mCode);
  // The code's own offset points back into the direction's sector.
  int32_t theX = 0, theY = 0;
  KDOffsetTileByDirection(5, 5, theX, theY, c.mCode, 1);
  EXPECT_EQ(KDGetDirectionCodeBetweenTiles(5, 5, theX, theY), c.mCode);
}

// The codes are not numbered round the compass. By heading from +y through -x they run 4, 0, 1, 2,
// 3, 7, 6, 5; KDRotateDirectionCode steps through this cycle, so adding 1 to a code is no turn.
INSTANTIATE_TEST_SUITE_P(
    Compass, KDHeadingCases,
    ::testing::Values(HeadingCase{{0, 1}, 0.0f, 4}, HeadingCase{{-1, 1}, 0.78539816f, 0},
                      HeadingCase{{-1, 0}, 1.57079633f, 1}, HeadingCase{{-1, -1}, 2.35619449f, 2},
                      HeadingCase{{0, -1}, 3.14159265f, 3}, HeadingCase{{1, 1}, -0.78539816f, 5},
                      HeadingCase{{1, 0}, -1.57079633f, 6}, HeadingCase{{1, -1}, -2.35619449f, 7}));

// Headings count as undirected lines, so two that are half a turn apart agree. Here 0.1 and pi
// differ by 3.0416, and pi less that leaves 0.1; a difference of 1.0 is under a quarter turn and
// stays.
TEST(KDUnitHeadings, LineAngleDifferenceFoldsOntoAQuarterTurn) {
  EXPECT_NEAR(KDGetLineAngleDifference(0.1f, 3.14159265f), 0.1f, 1e-5f);
  EXPECT_NEAR(KDGetLineAngleDifference(0.0f, 1.0f), 1.0f, 1e-6f);
}

// Codes run from 0 to 7. With 8 the distance is ignored, yet the start tile is still written to
// the outputs. Code 5 is (+1, +1), so two steps from (3, 4) end at (5, 6).
TEST(KDUnitHeadings, OtherCodesLeaveATileUnchanged) {
  int32_t x = 0, y = 0;
  KDOffsetTileByDirection(3, 4, x, y, 8, 2);
  EXPECT_EQ((U2DPoint{x, y}), (U2DPoint{3, 4}));
  KDOffsetTileByDirection(3, 4, x, y, 5, 2);
  EXPECT_EQ((U2DPoint{x, y}), (U2DPoint{5, 6}));
}

TEST(KDUnitHeadings, SplineRunsFromTheSegmentStartToItsEnd) {
  const std::vector<GE3DPoint> thePoints{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {4, 1, 1}};
  GE3DPoint thePoint;
  KDGetSplinePoint(thePoints, 0.0f, 1, thePoint);
  EXPECT_EQ(thePoint, (GE3DPoint{1, 0, 0}));
  KDGetSplinePoint(thePoints, 1.0f, 1, thePoint);
  EXPECT_EQ(thePoint, (GE3DPoint{2, 1, 0}));
  // A straight segment measures its own length.
  const std::vector<GE3DPoint> theLine{{0, 0, 0}, {3, 0, 0}};
  // The second argument is the step of the curve parameter: 0.125 crosses the segment in eight
  // pieces. With two points in the list, segment 0 has no neighbour on either side.
  EXPECT_NEAR(KDGetSplineSegmentLength(theLine, 0.125f, 0), 3.0f, 1e-4f);
  // A step that would never reach the end measures nothing instead of hanging.
  EXPECT_EQ(KDGetSplineSegmentLength(theLine, 0.0f, 0), 0.0f);
  EXPECT_EQ(KDGetSplineSegmentLength(theLine, -0.5f, 0), 0.0f);
}

// ----------------------------------------------------------- tile regions

TEST(KDTileRegions, RingAtDistanceOneAndZero) {
  // The stray (9, 9) shows that the ring replaces what the list held. Tiles come row by row from y
  // + 1 down, with x rising in each row.
  Tiles theRing{{9, 9}};
  KDGetTileRing(5, 5, 1, theRing);
  EXPECT_EQ(theRing, (Tiles{{4, 6}, {5, 6}, {6, 6}, {4, 5}, {6, 5}, {4, 4}, {5, 4}, {6, 4}}));
  KDGetTileRing(5, 5, 2, theRing);
  EXPECT_EQ(theRing.size(), 16u);
  // At distance 0 the centre is listed twice, so the length of the list is not the number of
  // different tiles.
  KDGetTileRing(5, 5, 0, theRing);
  EXPECT_EQ(theRing, (Tiles{{5, 5}, {5, 5}}));
}

// Without the far edge, distance 1 about 5 covers 4 and 5 in each axis, 4 tiles; with it, 4 to 6,
// 9 tiles. Unlike KDGetTileRing this call appends, hence the clear between the two and the 9 tiles
// that outlast the negative distance.
TEST(KDTileRegions, SquaresWithAndWithoutTheFarEdge) {
  Tiles theTiles;
  KDGetTilesInSquare(5, 5, 1, false, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{4, 4}, {4, 5}, {5, 4}, {5, 5}}));
  theTiles.clear();
  KDGetTilesInSquare(5, 5, 1, true, theTiles);
  EXPECT_EQ(theTiles.size(), 9u);
  EXPECT_EQ(theTiles.front(), (U2DPoint{4, 4}));
  EXPECT_EQ(theTiles.back(), (U2DPoint{6, 6}));
  KDGetTilesInSquare(5, 5, -1, true, theTiles);
  EXPECT_EQ(theTiles.size(), 9u);  // nothing added
}

TEST(KDTileRegions, CirclesMeasureToTheTileCorner) {
  Tiles theTiles;
  KDGetTilesInCircle(5.4f, 5.6f, 1.0f, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{5, 6}}));
  theTiles.clear();
  // A radius of 1.5 takes in the diagonal neighbours at 1.41, so the result is the closed 3 x 3
  // square, in the order KDGetTilesInSquare gives.
  KDGetTilesInCircle(5.0f, 5.0f, 1.5f, theTiles);
  Tiles theSquare;
  KDGetTilesInSquare(5, 5, 1, true, theSquare);
  EXPECT_EQ(theTiles, theSquare);
  theTiles.clear();
  KDGetTilesInCircle(5.0f, 5.0f, 2.0f, theTiles);  // equality counts as inside
  // (3, 5) lies exactly 2 away and is in; (3, 4) lies about 2.24 away and is out.
  EXPECT_NE(std::find(theTiles.begin(), theTiles.end(), U2DPoint{3, 5}), theTiles.end());
  EXPECT_EQ(std::find(theTiles.begin(), theTiles.end(), U2DPoint{3, 4}), theTiles.end());
}

struct RotationCase {
  int32_t mCode, mSteps;
  bool mReverse;
  int32_t mExpected;
};

class KDRotationCases : public ::testing::TestWithParam<RotationCase> {};

TEST_P(KDRotationCases, FollowsTheCompassCycle) {
  const RotationCase& c = GetParam();
  EXPECT_EQ(KDRotateDirectionCode(c.mCode, c.mSteps, c.mReverse), c.mExpected);
}

// From 0, four steps pass 1, 2 and 3 and arrive at 7. Code 9 is not on the cycle and comes back
// unchanged, and a negative step count turns nothing.
INSTANTIATE_TEST_SUITE_P(Cycle, KDRotationCases,
                         ::testing::Values(RotationCase{3, 1, false, 7}, RotationCase{7, 1, true, 3},
                                           RotationCase{9, 3, false, 9}, RotationCase{0, 8, false, 0},
                                           RotationCase{0, 4, false, 7}, RotationCase{4, 1, false, 0},
                                           RotationCase{0, 1, true, 4}, RotationCase{2, 0, false, 2},
                                           RotationCase{2, -3, true, 2}));

// Four steps are half of the eight-code cycle, so the two offsets must cancel. This ties the
// rotation order to the offsets: changing one without the other fails here.
TEST(KDTileRegions, EveryCodeTurnedFourStepsFacesTheOppositeWay) {
  for (int32_t theCode = 0; theCode < 8; ++theCode) {
    int32_t x = 0, y = 0, ox = 0, oy = 0;
    KDOffsetTileByDirection(0, 0, x, y, theCode, 1);
    KDOffsetTileByDirection(0, 0, ox, oy, KDRotateDirectionCode(theCode, 4, false), 1);
    EXPECT_EQ((U2DPoint{x, y}), (U2DPoint{-ox, -oy})) << theCode;
  }
}

// KDOffsetTileTwoSteps has its own numbering: its 1 means (-2, +2), whereas code 1 of
// KDOffsetTileByDirection means (-1, 0). Here 0 and 9 leave the tile as it is.
TEST(KDTileRegions, TwoStepsAndPointOffsets) {
  EXPECT_EQ(KDOffsetTileTwoSteps({5, 5}, 1), (U2DPoint{3, 7}));
  EXPECT_EQ(KDOffsetTileTwoSteps({5, 5}, 8), (U2DPoint{7, 3}));
  EXPECT_EQ(KDOffsetTileTwoSteps({5, 5}, 0), (U2DPoint{5, 5}));
  EXPECT_EQ(KDOffsetTileTwoSteps({5, 5}, 9), (U2DPoint{5, 5}));
  const GE2DPoint thePoint = KDOffsetPointByDirection(GE2DPoint{5.25f, 4.75f}, 6, 3);
  EXPECT_FLOAT_EQ(thePoint.x, 8.25f);
  EXPECT_FLOAT_EQ(thePoint.y, 4.75f);
}

// Only neighbours in the list are compared, so the last (1, 1) survives behind (2, 1). The leading
// (1000, 1000) is dropped as well, although nothing repeats it.
TEST(KDTileRegions, RemovesRepeatsAndPrunesDoubleSteps) {
  Tiles theTiles{{1000, 1000}, {1, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 1}};
  KDRemoveConsecutiveDuplicateTiles(theTiles);
  EXPECT_EQ(theTiles, (Tiles{{1, 1}, {2, 1}, {1, 1}}));
}

// ------------------------------------------------------------ on a map

class KDTileRegionsMapTest : public KDUnitMapFixture {};

// In the first list (1, 0) links two tiles that already touch at a corner, so it is cut. The
// straight run in the second keeps its middle, because (0, 0) and (2, 0) do not touch.
TEST_F(KDTileRegionsMapTest, WallPruningCutsTheMiddleOfADoubleStepAndOffMapTiles) {
  MakeMap(16);
  Tiles theTiles{{0, 0}, {1, 0}, {1, 1}};
  KDPruneWallTileList(theTiles);
  EXPECT_EQ(theTiles, (Tiles{{0, 0}, {1, 1}}));
  theTiles = {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {40, 0}};
  KDPruneWallTileList(theTiles);
  EXPECT_EQ(theTiles, (Tiles{{0, 0}, {1, 0}, {2, 0}}));
}

TEST_F(KDTileRegionsMapTest, RingCornersAreLeftOutBetweenTwoWalls) {
  MakeMap(16);
  Tiles theTiles;
  KDGetTilesAroundSquareWithCorners(false, 5, 5, 1, theTiles, false);
  EXPECT_EQ(theTiles, (Tiles{{4, 5}, {6, 5}, {5, 4}, {5, 6}, {4, 4}, {4, 6}, {6, 4}, {6, 6}}));
  KDUnitClass* theWall = MakeClass(310, 1);
  theWall->mFlags.Set(26);
  MakePlaced(theWall, 4, 5);
  KDGetTilesAroundSquareWithCorners(false, 5, 5, 1, theTiles, false);
  EXPECT_EQ(theTiles.size(), 8u);  // one wall closes no corner
  // (4, 5) and (5, 4) are the two sides of the corner (4, 4), so the second wall closes that
  // corner and 7 tiles remain. The walled tiles themselves stay in the list.
  MakePlaced(theWall, 5, 4);
  KDGetTilesAroundSquareWithCorners(false, 5, 5, 1, theTiles, false);
  EXPECT_EQ(theTiles, (Tiles{{4, 5}, {6, 5}, {5, 4}, {5, 6}, {4, 6}, {6, 4}, {6, 6}}));
  KDGetTilesAroundSquareWithCorners(true, 5, 5, 1, theTiles, false);
  EXPECT_EQ(theTiles.size(), 8u);  // forced
}

TEST_F(KDTileRegionsMapTest, PlacementCandidatesPutTheCentreFirstAndDropOffMapTiles) {
  MakeMap(16);
  Tiles theTiles;
  KDGetPlacementCandidateTiles(5, 5, 1, 1, false, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{5, 5}, {5, 4}, {6, 4}, {6, 5}, {6, 6}, {5, 6}, {4, 6}, {4, 5}, {4, 4}}));
  // On the first column the western tiles are off the map; the mesh's edge
  // tiles go too; the others keep their order.
  KDGetPlacementCandidateTiles(0, 5, 1, 1, false, theTiles);
  for (const U2DPoint& theTile : theTiles) {
    EXPECT_NE(mMap->GetTile(theTile.mX, theTile.mY), nullptr);
    EXPECT_FALSE(mMap->GetTerrainMesh().GetIsEdgeTile(theTile.mX, theTile.mY));
  }
  // The nine candidates, shifted to (0, 5), are filtered without reordering, so a result with the
  // right tiles in another order still fails.
  Tiles theExpected;
  for (const U2DPoint& theTile : Tiles{{0, 5}, {0, 4}, {1, 4}, {1, 5}, {1, 6}, {0, 6}, {-1, 6}, {-1, 5}, {-1, 4}}) {
    if (mMap->GetTile(theTile.mX, theTile.mY) != nullptr &&
        !mMap->GetTerrainMesh().GetIsEdgeTile(theTile.mX, theTile.mY)) {
      theExpected.push_back(theTile);
    }
  }
  EXPECT_EQ(theTiles, theExpected);
  KDGetPlacementCandidateTiles(5, 5, 2, 0, false, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{5, 5}}));
}

// The links are set in both directions because the call on theC must go back to theA before it
// lists the parts in order. A third argument of true replaces the list, which removes (0, 0);
// false appends, giving 3 + 3 = 6 tiles.
TEST_F(KDTileRegionsMapTest, AGateChainCoversEveryPartFromTheFirst) {
  MakeMap(16);
  KDUnitClass* theGate = MakeClass(311, kkdKindChainGate);
  KDComplexUnit* theA = MakePlaced(theGate, 3, 3);
  KDComplexUnit* theB = MakePlaced(theGate, 4, 3);
  KDComplexUnit* theC = MakePlaced(theGate, 5, 4);
  theA->mTargetState.mNextChainPart = theB;
  theB->mTargetState.mPreviousChainPart = theA;
  theB->mTargetState.mNextChainPart = theC;
  theC->mTargetState.mPreviousChainPart = theB;
  Tiles theTiles{{0, 0}};
  KDGetUnitTiles(*theC, theTiles, true, false);
  EXPECT_EQ(theTiles, (Tiles{{3, 3}, {4, 3}, {5, 4}}));
  KDGetUnitTiles(*theB, theTiles, false, false);
  EXPECT_EQ(theTiles.size(), 6u);
}

TEST_F(KDTileRegionsMapTest, BuildingsInStateOneCoverTheirSweepBounds) {
  MakeMap(16);
  KDUnitClass* theHall = MakeClass(312, 2);
  theHall->mFootprintSize = 2;
  KDComplexUnit* theUnit = MakePlaced(theHall, 5, 5);
  Tiles theTiles;
  KDGetUnitTiles(*theUnit, theTiles, true, false);
  EXPECT_EQ(theTiles, (Tiles{{5, 5}, {5, 6}, {6, 5}, {6, 6}}));
  // Facing +y, the third tile ahead of the centre (6, 6) lies 6 tiles on.
  theHall->mTargetValues.mBuildingState = 1;
  // The upper bounds are exclusive: x from 5 up to 7 is the width of two tiles, and y from 5 up to
  // 13 ends with tile 12, six on from the centre. That makes 2 x 8 = 16 tiles.
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  KDGetUnitTileBounds(*theUnit, x0, x1, y0, y1);
  EXPECT_EQ((std::array<int32_t, 4>{x0, x1, y0, y1}), (std::array<int32_t, 4>{5, 7, 5, 13}));
  KDGetUnitTiles(*theUnit, theTiles, true, false);
  EXPECT_EQ(theTiles.size(), 16u);
  KDGetUnitTiles(*theUnit, theTiles, true, true);
  EXPECT_EQ(theTiles.size(), 4u);
}

TEST_F(KDTileRegionsMapTest, SweepsWalkOnlyLinesWhoseEndsChangeInBothAxes) {
  MakeMap(32);
  Tiles theTiles;
  // Three angles whose end tiles all lie on one row: only the first line
  // is walked.
  KDGetTilesInSweep(10.0f, 10.0f, 5.0f, 0.0f, 0.001f, 2, theTiles);
  Tiles theLine;
  KDGetTileLine({10, 10}, {15, 10}, theLine, true, false);
  // The sweep returns its tiles by rising y and, within a row, falling x, so the walked line is
  // put in that order before the comparison.
  std::sort(theLine.begin(), theLine.end(), [](const U2DPoint& a, const U2DPoint& b) {
    return a.mY != b.mY ? a.mY < b.mY : a.mX > b.mX;
  });
  EXPECT_EQ(theTiles, theLine);
  // No steps walks the start angle alone.
  theTiles.clear();
  KDGetTilesInSweep(10.0f, 10.0f, 5.0f, 1.0f, 2.0f, 0, theTiles);
  EXPECT_FALSE(theTiles.empty());
}

// The step is the difference of the two tiles, and the search starts one step past the second. It
// takes (6, 4) and (7, 4), ends at the empty (8, 4) and so misses (9, 4). Each find goes to the
// front of the list, ahead of the old (0, 0).
TEST_F(KDTileRegionsMapTest, UnitLinesStepOutwardAndStopWithoutAStep) {
  MakeMap(16);
  KDUnitClass* thePost = MakeClass(313, 1);
  MakePlaced(thePost, 6, 4);
  MakePlaced(thePost, 7, 4);
  MakePlaced(thePost, 9, 4);
  Tiles theTiles{{0, 0}};
  KDCollectTilesAlongUnitLine({4, 4}, {5, 4}, mOwner, 313, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{7, 4}, {6, 4}, {0, 0}}));
  // Equal ends give no direction to step in: nothing is added (and the
  // walk ends) even on a tile holding such a unit.
  theTiles.clear();
  KDCollectTilesAlongUnitLine({6, 4}, {6, 4}, mOwner, 313, theTiles);
  EXPECT_TRUE(theTiles.empty());
}

TEST_F(KDTileRegionsMapTest, FleeDirectionsDrawTwiceAroundTheOppositeCode) {
  URandom theRandom;
  // The seam holds a pointer to a local generator, so it has to be cleared before the test
  // returns.
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  for (int32_t i = 0; i < 50; ++i) {
    const uint32_t theState = theRandom.GetSeed();
    const int32_t theCode = KDChooseRandomFleeDirection(4, 1);
    EXPECT_NE(theRandom.GetSeed(), theState);
    // Around 4's opposite (3 steps of the cycle from 4 lie 3, 2 and 1 away).
    const int32_t theOpposite = KDRotateDirectionCode(4, 4, false);
    // The opposite of 4 is 3, and up to two steps either way are accepted, so the code must be 1,
    // 2, 3, 7 or 6.
    bool theNear = false;
    for (int32_t theTurn = 0; theTurn <= 2 && !theNear; ++theTurn) {
      theNear = KDRotateDirectionCode(theOpposite, theTurn, false) == theCode ||
                KDRotateDirectionCode(theOpposite, theTurn, true) == theCode;
    }
    EXPECT_TRUE(theNear) << theCode;
  }
  URandom theOther;
  theRandom = URandom();
  gSimulationSeam.mSynchronizedRandom = &theOther;
  std::vector<int32_t> theFirst, theSecond;
  for (int32_t i = 0; i < 20; ++i) theFirst.push_back(KDChooseRandomFleeDirection(2, 2));
  // This puts the generator behind the seam back to the state of a new one, so the same arguments
  // must give the same twenty codes again.
  theOther = URandom();
  for (int32_t i = 0; i < 20; ++i) theSecond.push_back(KDChooseRandomFleeDirection(2, 2));
  EXPECT_EQ(theFirst, theSecond);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

}  // namespace
