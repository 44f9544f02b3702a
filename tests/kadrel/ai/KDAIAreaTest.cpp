// Analysed areas: tile sets and outlines, point removal, closest points,
// random points; continents' border-point rules; rectangle areas and the
// continent they stand on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/u/URandom.h"
#include "kadrel/ai/KDAIHill.h"
#include "kadrel/ai/KDAIMapFixtures.h"
#include "kadrel/ai/KDAIRectangleArea.h"

namespace {

// Checks tile areas by giving them small tile sets and comparing their answers with results worked
// out by hand or computed a second way. Block turns two inclusive corners into a tile list, column
// by column with y running fastest; reversed corners give an empty list. The KDAIArea tests hand
// tile lists to KDAIHill without needing a map, while tests that look up continents by tile call
// Analyze on a text map first. Rectangle areas come from the fixture's Make, which registers them
// with gContinentManager once that analysis has run.
std::vector<U2DPoint> Block(int32_t inX0, int32_t inY0, int32_t inX1, int32_t inY1) {
  std::vector<U2DPoint> thePoints;
  for (int32_t theX = inX0; theX <= inX1; ++theX) {
    for (int32_t theY = inY0; theY <= inY1; ++theY) thePoints.push_back(U2DPoint{theX, theY});
  }
  return thePoints;
}

TEST(KDAIArea, ContainsNeedsOutlineAndTileSet) {
  KDAIHill theArea;
  // An L shape: (3, 3) lies inside the outline but is no tile of the area.
  std::vector<U2DPoint> thePoints = Block(0, 0, 3, 0);
  for (const U2DPoint& thePoint : Block(0, 1, 0, 3)) thePoints.push_back(thePoint);
  theArea.SetPoints(thePoints);
  EXPECT_EQ(theArea.GetPointCount(), 7u);
  EXPECT_TRUE(theArea.ContainsPoint({0, 3}));
  EXPECT_TRUE(theArea.ContainsPoint({3, 0}));
  // (1, 1) lies within the triangle of (0, 0), (3, 0) and (0, 3) but was not among the seven
  // tiles, so the outline alone must not decide.
  EXPECT_FALSE(theArea.ContainsPoint({1, 1}));
  EXPECT_FALSE(theArea.ContainsPoint({4, 0}));
  // The rectangle lists greatest y, least x, greatest x, least y, here 3, 0, 3, 0.
  EXPECT_EQ(theArea.GetBounds(), (U2DRectangle{3, 0, 3, 0}));
  // Clamping looks at the outline and not at the tile set, so (1, 1) comes back unchanged although
  // the area does not contain it.
  EXPECT_EQ(theArea.ClampToOutline({1, 1}), (U2DPoint{1, 1}));
}

TEST(KDAIArea, RemovingAMissingTileLeavesTheOutline) {
  KDAIHill theArea;
  theArea.SetPoints(Block(2, 2, 4, 4));
  // A copy, not a reference: the removals below change the area, and the comparisons need the
  // vertices as they were before.
  const std::vector<U2DPoint> theVertices = theArea.GetOutline().GetVertices();
  EXPECT_FALSE(theArea.RemovePoint({7, 7}));
  EXPECT_EQ(theArea.GetOutline().GetVertices(), theVertices);
  // (4, 4) is a corner of the 3 by 3 block, so taking it away must change the vertices and leave 8
  // of the 9 tiles.
  EXPECT_TRUE(theArea.RemovePoint({4, 4}));
  EXPECT_FALSE(theArea.ContainsPoint({4, 4}));
  EXPECT_NE(theArea.GetOutline().GetVertices(), theVertices);
  EXPECT_EQ(theArea.GetPointCount(), 8u);
}

/// Tiles gained or lost one by one or in bulk leave the area as a fresh
/// SetPoints of the same tiles would: tile set, outline and bounds.
TEST(KDAIArea, GainingAndLosingTilesMatchesSettingThemAnew) {
  // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
  std::mt19937 theRandom(7);
  // Draws from a grid of 12 by 12 tiles with repeats allowed, so a list can name a tile twice or
  // name one the area already has or lacks.
  const auto Draw = [&](int32_t inCount) {
    std::vector<U2DPoint> thePoints;
    for (int32_t i = 0; i < inCount; ++i) {
      thePoints.push_back(U2DPoint{static_cast<int32_t>(theRandom() % 12), static_cast<int32_t>(theRandom() % 12)});
    }
    return thePoints;
  };
  // Sets the expected tiles on a new area and compares tile set, outline vertices and bounds with
  // the changed one; inTiles may hold duplicates.
  const auto ExpectSame = [](const KDAIArea& inChanged, const std::vector<U2DPoint>& inTiles) {
    KDAIHill theFresh;
    theFresh.SetPoints(inTiles);
    EXPECT_EQ(inChanged.GetPointSet(), theFresh.GetPointSet());
    EXPECT_EQ(inChanged.GetOutline().GetVertices(), theFresh.GetOutline().GetVertices());
    EXPECT_EQ(inChanged.GetBounds(), theFresh.GetBounds());
  };
  for (int32_t theRound = 0; theRound < 200; ++theRound) {
    std::vector<U2DPoint> theTiles = Draw(1 + static_cast<int32_t>(theRandom() % 40));
    KDAIHill theArea;
    theArea.SetPoints(theTiles);
    // Zero to five more tiles, so inserting an empty list is covered too.
    const std::vector<U2DPoint> theMore = Draw(static_cast<int32_t>(theRandom() % 6));
    theArea.InsertPoints(theMore);
    theTiles.insert(theTiles.end(), theMore.begin(), theMore.end());
    ExpectSame(theArea, theTiles);
    // Lose a few tiles singly, then a few in one go.
    const std::vector<U2DPoint> theLost = Draw(static_cast<int32_t>(theRandom() % 30));
    // Splits the lost tiles by index between the two ways of removing: of five tiles, 0, 2 and 4
    // go singly through RemovePoint, 1 and 3 together through ErasePoints. Many were never in the
    // area, and a repeated tile can reach both.
    for (size_t i = 0; i < theLost.size(); ++i) {
      if (i % 2 == 0) theArea.RemovePoint(theLost[i]);
    }
    std::vector<U2DPoint> theBulk;
    for (size_t i = 1; i < theLost.size(); i += 2) theBulk.push_back(theLost[i]);
    theArea.ErasePoints(theBulk);
    // Drops every copy of a lost tile, since theTiles may list a tile several times; a copy left
    // behind would put the tile back into the expected area.
    std::erase_if(theTiles, [&](const U2DPoint& inTile) {
      return std::find(theLost.begin(), theLost.end(), inTile) != theLost.end();
    });
    // An area that lost its last tile is not compared; the next round starts with a new one.
    if (theTiles.empty()) continue;
    ExpectSame(theArea, theTiles);
    // Stops at the first failing round so that later rounds do not bury its output.
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(KDAIArea, RandomPointOfAnEmptyAreaDrawsNothing) {
  KDAIHill theArea;
  URandom theRandom;
  // A copy of the generator's state; equality after the call shows that the empty area drew no
  // number, and inequality further down that a filled one did.
  const URandom theBefore = theRandom;
  EXPECT_EQ(theArea.GetRandomPoint(theRandom), (U2DPoint{0, 0}));
  EXPECT_EQ(theRandom, theBefore);
  theArea.SetPoints(Block(5, 5, 6, 6));
  const U2DPoint thePoint = theArea.GetRandomPoint(theRandom);
  EXPECT_TRUE(theArea.ContainsPoint(thePoint));
  EXPECT_NE(theRandom, theBefore);
}

TEST(KDAIArea, ClosestPointsNeedTilesOnBothSides) {
  KDAIHill theLeft;
  KDAIHill theRight;
  // Preset to a value no answer here has, so the (0, 0) expected below proves that the failing
  // call wrote both points.
  U2DPoint theA{9, 9};
  U2DPoint theB{9, 9};
  EXPECT_FALSE(theLeft.FindClosestPoints(theRight, theA, theB));
  EXPECT_EQ(theA, (U2DPoint{0, 0}));
  EXPECT_EQ(theB, (U2DPoint{0, 0}));
  theLeft.SetPoints(Block(0, 0, 2, 4));
  theRight.SetPoints(Block(6, 2, 8, 2));
  ASSERT_TRUE(theLeft.FindClosestPoints(theRight, theA, theB));
  // Row 2 is the only row of the right block, so the nearest pair is (2, 2) and (6, 2), four tiles
  // apart, which makes the squared distance 16.
  EXPECT_EQ(theA, (U2DPoint{2, 2}));
  EXPECT_EQ(theB, (U2DPoint{6, 2}));
  EXPECT_FLOAT_EQ(theLeft.OutlineDistanceSquared(theRight), 16.0f);
}

TEST(KDAIArea, OutlineTilesCoverTheOutline) {
  KDAIHill theArea;
  theArea.SetPoints(Block(1, 1, 3, 2));
  std::vector<U2DPoint> theTiles;
  theArea.GetOutlineTiles(theTiles);
  // Sorting removes the dependence on the order in which the outline is walked. In a block only
  // two tiles high every tile lies on the edge, so the whole block is expected.
  std::sort(theTiles.begin(), theTiles.end());
  EXPECT_EQ(theTiles, Block(1, 1, 3, 2));
}

using KDAIContinentTest = KDAIAnalysisTest;

TEST_F(KDAIContinentTest, ClosestPointsBetweenContinentsUseBorderPoints) {
  Analyze({
      ".........",  //
      "...~~~...",  //
      "...~~~...",  //
      "...~.~...",  //
      "...~~~...",  //
      ".........",  //
      ".........",  //
      ".........",  //
      ".........",
  });
  const KDAIContinent* theIsland = At(4, 3);
  const KDAIContinent* theLake = At(3, 3);
  // The shore pass gives the island its own tile and the water around it.
  const std::vector<U2DPoint>& theBorder = theIsland->GetBorderPoints();
  // The island's single tile and the eight tiles around it make nine.
  ASSERT_EQ(theBorder.size(), 9u);
  EXPECT_TRUE(theIsland->HasBorderPoint({4, 3}));
  U2DPoint theA;
  U2DPoint theB;
  ASSERT_TRUE(theIsland->FindClosestPoints(*theLake, theA, theB));
  // The first strictly closest pair, walking the border from its end.
  U2DPoint theExpected = theBorder.back();
  int64_t theBest = -1;
  // The decrement inside the condition walks the unsigned index from size - 1 down to 0 without
  // wrapping.
  for (size_t i = theBorder.size(); i-- > 0;) {
    const U2DPoint theOther = theLake->GetOutline().GetClosestOutlinePoint(theBorder[i]);
    const int64_t theDx = theOther.mX - theBorder[i].mX;
    const int64_t theDy = theOther.mY - theBorder[i].mY;
    // The strict comparison keeps the first pair met when distances tie, so the direction of the
    // walk decides the result. Ties are likely, as the border holds tiles of the lake itself.
    if (theBest < 0 || theDx * theDx + theDy * theDy < theBest) {
      theBest = theDx * theDx + theDy * theDy;
      theExpected = theBorder[i];
    }
  }
  EXPECT_EQ(theA, theExpected);
  EXPECT_EQ(theB, theLake->GetOutline().GetClosestOutlinePoint(theExpected));
  // Against an area that is no continent the area rule decides.
  KDAIHill theHill;
  // Border point (5, 4) is nearer to (7, 7), with 4 + 9 = 13 against 9 + 16 = 25 from (4, 3), so
  // the expected answer tells the two rules apart.
  theHill.SetPoints(Block(7, 7, 7, 7));
  ASSERT_TRUE(theIsland->FindClosestPoints(theHill, theA, theB));
  EXPECT_EQ(theA, (U2DPoint{4, 3}));  // the island's only tile, not a border point
  EXPECT_EQ(theB, (U2DPoint{7, 7}));
}

TEST_F(KDAIContinentTest, BorderPointsOfWaterContinentsAreLeftAlone) {
  Analyze({
      ".......",  //
      ".~~~...",  //
      ".~~~...",  //
      ".......",  //
      ".......",  //
      ".......",  //
      ".......",
  });
  KDAIContinent* theLake = At(2, 2);
  const std::vector<U2DPoint> theBefore = theLake->GetBorderPoints();
  // With an empty list the comparison below would hold without showing anything.
  ASSERT_FALSE(theBefore.empty());
  theLake->ComputeBorderPoints(*mMap, true);
  EXPECT_EQ(theLake->GetBorderPoints(), theBefore);
}

TEST_F(KDAIContinentTest, IdListsStaySortedAndPathAreasUnique) {
  KDAIContinent theContinent;
  for (uint16_t theId : {5, 2, 9, 2}) theContinent.AddForest(theId);
  // Forest ids keep duplicates, and each removal takes away one copy: after RemoveForest(2) one 2
  // remains. Removing the absent 7 changes nothing.
  EXPECT_EQ(theContinent.GetForestIds(), (std::vector<uint16_t>{2, 2, 5, 9}));
  theContinent.RemoveForest(2);
  theContinent.RemoveForest(7);
  EXPECT_EQ(theContinent.GetForestIds(), (std::vector<uint16_t>{2, 5, 9}));
  for (uint16_t theId : {4, 1, 4}) theContinent.AddPathArea(theId);
  EXPECT_EQ(theContinent.GetPathAreaIds(), (std::vector<uint16_t>{1, 4}));
  theContinent.RemovePathArea(4);
  EXPECT_EQ(theContinent.GetPathAreaIds(), (std::vector<uint16_t>{1}));
}

// Rectangle areas over land on the left and water on the right; the map has
// tiles from 0 to 6.
class KDAIRectangleAreaTest : public KDAIAnalysisTest {
 protected:
  void SetUp() override {
    Analyze({
        ".......",  //
        "...~~~.",  //
        "...~~~.",  //
        "...~~~.",  //
        "...~~~.",  //
        "...~~~.",  //
        ".......",
    });
  }
  // Gives the area its id, serial and bounds before registering it, and returns the raw pointer
  // for the test to go on using. Ids start at 1 because mNextId is raised before use.
  KDAIRectangleArea* Make(const U2DRectangle& inBounds) {
    auto* theArea = new KDAIRectangleArea();
    theArea->SetRectangleId(++mNextId);
    theArea->SetSerial(gContinentManager.NextRectangleSerial());
    theArea->SetRectangle(inBounds);
    gContinentManager.RegisterRectangleArea(theArea);
    return theArea;
  }
  uint16_t mNextId = 0;
};

// The first case covers x 0 to 3 and y 2 to 3, eight tiles. Columns 1 and 2 give 4 land and column
// 3 gives 2 water; the two tiles of column 0 belong to the edge and count as neither, yet their
// continent still takes part in the maximum.
TEST_F(KDAIRectangleAreaTest, StandsOnTheHighestContinentIdItTouches) {
  struct Case {
    U2DRectangle mBounds;  // greatest y, least x, greatest x, least y
    int32_t mLand;
    int32_t mWater;
    uint16_t mContinent;
  };
  const uint16_t theLand = IdAt(1, 1);
  const uint16_t theWater = IdAt(4, 3);
  const uint16_t theEdge = IdAt(0, 0);
  const Case theCases[] = {
      {{3, 0, 3, 2}, 4, 2, std::max({theLand, theWater, theEdge})},  // edge, land and water
      {{5, 3, 5, 1}, 0, 15, theWater},                               // all water
      {{2, 1, 2, 1}, 4, 0, theLand},                                 // all land
      {{30, 20, 20, 30}, 0, 0, 0},                                   // off the map
  };
  for (const Case& theCase : theCases) {
    KDAIRectangleArea* theArea = Make(theCase.mBounds);
    EXPECT_EQ(theArea->GetLandTileCount(), theCase.mLand);
    EXPECT_EQ(theArea->GetWaterTileCount(), theCase.mWater);
    EXPECT_EQ(theArea->GetContinentId(), theCase.mContinent);
    EXPECT_EQ(theArea->GetAreaKind(), kkdaiakRectangle);
  }
  // (1, 2) lies in the first rectangle and in the third, x 1 to 2 and y 1 to 2; the overlap goes
  // to entry 3 of the list.
  EXPECT_EQ(gContinentManager.GetRectangleAreaAtPoint({1, 2}), gContinentManager.GetRectangleAreas()[3]);
  EXPECT_EQ(gContinentManager.GetRectangleAreaAtPoint({6, 6}), nullptr);
}

TEST_F(KDAIRectangleAreaTest, RandomPointsStayOnTheMap) {
  // Columns 5 to 9: the map has tiles only in columns 5 and 6.
  KDAIRectangleArea* theArea = Make(U2DRectangle{3, 5, 9, 2});
  URandom theRandom;
  bool theRawOffMap = false;
  for (int i = 0; i < 200; ++i) {
    const U2DPoint thePoint = theArea->GetRandomPoint(theRandom);
    EXPECT_NE(mMap->GetTile(thePoint.mX, thePoint.mY), nullptr) << thePoint.mX << "," << thePoint.mY;
    const U2DPoint theRaw = theArea->GetRawRandomPoint(theRandom);
    // Stays true once a raw point has missed the map. That shows the rectangle does yield such
    // points, so the check on GetRandomPoint is not met by chance.
    theRawOffMap = theRawOffMap || mMap->GetTile(theRaw.mX, theRaw.mY) == nullptr;
  }
  EXPECT_TRUE(theRawOffMap);
  // Wholly off the map: the drawn point comes back.
  KDAIRectangleArea* theOff = Make(U2DRectangle{30, 20, 20, 30});
  // The rectangle is the single tile x 20, y 30, so the result is known without knowing the draw.
  EXPECT_EQ(theOff->GetRandomPoint(theRandom), (U2DPoint{20, 30}));
}

TEST(KDRandomIndex, DrawsBelowTheCount) {
  URandom theRandom;
  // A count of 0 also gives 0, which is no valid index into an empty list, so callers must check
  // for emptiness themselves.
  EXPECT_EQ(KDRandomIndex(0, theRandom), 0);
  EXPECT_EQ(KDRandomIndex(1, theRandom), 0);
  for (int i = 0; i < 100; ++i) {
    const int32_t theIndex = KDRandomIndex(3, theRandom);
    EXPECT_GE(theIndex, 0);
    EXPECT_LT(theIndex, 3);
  }
}

}  // namespace
