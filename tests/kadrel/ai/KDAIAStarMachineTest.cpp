// Tile A* machines on small ASCII maps: arrival, fallback, the corner check,
// the pause at the search limit, the tile cap and the floods.
#include <gtest/gtest.h>

#include "KDAIAStarFixtures.h"

TEST(KDAIAStarMachine, StartEqualsDestinationEndsAfterOneRevolution) {
  KDTestSearch theSearch({"...", ".S.", "..."});
  theSearch.mMachine.SetDestinationPoint(theSearch.mMap.Find('S'));
  theSearch.mMachine.SetTileCap(1000);
  theSearch.mMachine.Run();
  EXPECT_FALSE(theSearch.mMachine.IsInProgress());
  EXPECT_EQ(theSearch.mMachine.GetTotalRevolutions(), 1);
  EXPECT_EQ(PathOf(theSearch.mMachine), (std::vector<U2DPoint>{{1, 1}}));
  EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
}

TEST(KDAIAStarMachine, StraightPathCostsTenAStep) {
  KDTestSearch theSearch({"S...T", ".....", ".....", ".....", "....."});
  theSearch.mMachine.SetTileCap(1000);
  RunToEnd(theSearch.mMachine);
  EXPECT_EQ(PathOf(theSearch.mMachine), (std::vector<U2DPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(theSearch.mMachine.GetStorage().GetResultNode()->mCostSoFar, 40u);
}

TEST(KDAIAStarMachine, EnclosedTargetFallsBackToNearestReachableTile) {
  KDTestSearch theSearch({
      "S......",
      ".......",
      "....###",
      "....#T#",
      "....###",
      ".......",
      ".......",
  });
  theSearch.mMachine.SetTileCap(1000);
  RunToEnd(theSearch.mMachine);
  EXPECT_TRUE(theSearch.mMachine.GetGoal().mNotFound);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  ASSERT_FALSE(thePath.empty());
  EXPECT_EQ(thePath.front(), (U2DPoint{0, 0}));
  // The reachable tiles nearest to (5, 3) by Manhattan distance are 2 away.
  const U2DPoint theEnd = thePath.back();
  EXPECT_EQ(std::abs(theEnd.mX - 5) + std::abs(theEnd.mY - 3), 2);
  EXPECT_EQ(theSearch.mMachine.GetDestinationCopy(), theEnd);
}

TEST(KDAIAStarMachine, ImpassableTargetEndsOnOrthogonalNeighbourOrAnyWithoutDiagonals) {
  const std::vector<std::string> theRows{
      "S....",
      ".....",
      "...#.",
      "..#X#",
      "...#.",
  };
  {
    // With diagonal moves a diagonal neighbour does not arrive; every
    // orthogonal one is blocked, so the search fails and the fallback ends
    // on a diagonal neighbour, the nearest reached tiles.
    KDTestSearch theSearch(theRows, KDAIAStarDiagonals::kCornerChecked);
    theSearch.mMachine.SetTileCap(1000);
    RunToEnd(theSearch.mMachine);
    EXPECT_TRUE(theSearch.mMachine.GetGoal().mNotFound);
    const U2DPoint theEnd = PathOf(theSearch.mMachine).back();
    EXPECT_EQ(std::abs(theEnd.mX - 3) + std::abs(theEnd.mY - 3), 2);
  }
  {
    // Without diagonal moves any neighbour arrives.
    KDTestSearch theSearch(theRows, KDAIAStarDiagonals::kNone);
    theSearch.mMachine.SetTileCap(1000);
    RunToEnd(theSearch.mMachine);
    EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
    EXPECT_EQ(PathOf(theSearch.mMachine).back(), (U2DPoint{2, 2}));
  }
  {
    // An open orthogonal neighbour is where the path ends.
    std::vector<std::string> theOpened = theRows;
    theOpened[3][2] = '.';
    KDTestSearch theSearch(theOpened, KDAIAStarDiagonals::kCornerChecked);
    theSearch.mMachine.SetTileCap(1000);
    RunToEnd(theSearch.mMachine);
    EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
    EXPECT_EQ(PathOf(theSearch.mMachine).back(), (U2DPoint{2, 3}));
  }
}
