// Tile A* machines on small ASCII maps: arrival, fallback, the corner check,
// the pause at the search limit, the tile cap and the floods.
#include <gtest/gtest.h>

#include "KDAIAStarFixtures.h"

TEST(KDAIAStarMachine, StartEqualsDestinationEndsAfterOneRevolution) {
  KDTestSearch theSearch({"...", ".S.", "..."});
  // This map has neither 'T' nor 'X', so the fixture's constructor passed (-1, -1) as the
  // destination. It has to be replaced before the first Run.
  theSearch.mMachine.SetDestinationPoint(theSearch.mMap.Find('S'));
  theSearch.mMachine.SetTileCap(1000);
  theSearch.mMachine.Run();
  EXPECT_FALSE(theSearch.mMachine.IsInProgress());
  // The start is the first node taken and already is the destination, so nothing beyond it is
  // expanded.
  EXPECT_EQ(theSearch.mMachine.GetTotalRevolutions(), 1);
  EXPECT_EQ(PathOf(theSearch.mMachine), (std::vector<U2DPoint>{{1, 1}}));
  EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
}

TEST(KDAIAStarMachine, StraightPathCostsTenAStep) {
  KDTestSearch theSearch({"S...T", ".....", ".....", ".....", "....."});
  theSearch.mMachine.SetTileCap(1000);
  RunToEnd(theSearch.mMachine);
  EXPECT_EQ(PathOf(theSearch.mMachine), (std::vector<U2DPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
  // Four orthogonal steps at 10 each make 40; the start tile itself costs nothing.
  EXPECT_EQ(theSearch.mMachine.GetStorage().GetResultNode()->mCostSoFar, 40u);
}

TEST(KDAIAStarMachine, EnclosedTargetFallsBackToNearestReachableTile) {
  // The target at (5, 3) is open, but all eight tiles around it are blocked, so neither a straight
  // nor a diagonal step can enter it.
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
  // (5, 1), (3, 3) and (5, 5) tie at distance 2, so the test fixes the distance and not which of
  // them is chosen.
  EXPECT_EQ(std::abs(theEnd.mX - 5) + std::abs(theEnd.mY - 3), 2);
  // After a fallback the machine's destination is the tile really reached, no longer the one asked
  // for.
  EXPECT_EQ(theSearch.mMachine.GetDestinationCopy(), theEnd);
}

TEST(KDAIAStarMachine, ImpassableTargetEndsOnOrthogonalNeighbourOrAnyWithoutDiagonals) {
  // With no 'T' in the rows, the fixture takes the 'X' at (3, 3) as the target. Its four
  // orthogonal neighbours are blocked and its four diagonal ones are open.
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
    // (2, 2) is four orthogonal steps from S, while (4, 2) and (2, 4) are six, so the cheapest
    // arrival is (2, 2).
    EXPECT_EQ(PathOf(theSearch.mMachine).back(), (U2DPoint{2, 2}));
  }
  {
    // An open orthogonal neighbour is where the path ends.
    std::vector<std::string> theOpened = theRows;
    // Rows are indexed first, so [3][2] opens the tile x 2, y 3, directly left of the target.
    theOpened[3][2] = '.';
    KDTestSearch theSearch(theOpened, KDAIAStarDiagonals::kCornerChecked);
    theSearch.mMachine.SetTileCap(1000);
    RunToEnd(theSearch.mMachine);
    EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
    EXPECT_EQ(PathOf(theSearch.mMachine).back(), (U2DPoint{2, 3}));
  }
}

// The corner check: from S, the diagonal to T passes between the two tiles
// beside it.
struct CornerCase {
  // Becomes the suffix of the generated test's name, so it must be unique within the suite and
  // hold only letters, digits and underscores.
  const char* mName;
  std::vector<std::string> mRows;
  KDAIAStarDiagonals mDiagonals;
  bool mDiagonalTaken;
};

class KDAIAStarMachineCorner : public ::testing::TestWithParam<CornerCase> {};

TEST_P(KDAIAStarMachineCorner, DiagonalStep) {
  KDTestSearch theSearch(GetParam().mRows, GetParam().mDiagonals);
  theSearch.mMachine.SetTileCap(1000);
  RunToEnd(theSearch.mMachine);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  ASSERT_FALSE(thePath.empty());
  const bool theReached = thePath.back() == theSearch.mMap.Find('T');
  // Both conditions are needed: a fallback path may end short of T, and without diagonals T is
  // reached by a path of three tiles. Only a two-tile path ending on T is the diagonal step
  // itself.
  EXPECT_EQ(theReached && thePath.size() == 2, GetParam().mDiagonalTaken);
}

// In each 2 by 2 map S is (0, 0) and T is (1, 1), so the tiles beside the diagonal are (1, 0) and
// (0, 1).
INSTANTIATE_TEST_SUITE_P(
    Cases, KDAIAStarMachineCorner,
    ::testing::Values(
        CornerCase{"CheckedBothBesideBlocked", {"S#", "#T"}, KDAIAStarDiagonals::kCornerChecked, false},
        CornerCase{"CheckedOneBesideOpen", {"S.", "#T"}, KDAIAStarDiagonals::kCornerChecked, true},
        CornerCase{"CheckedOtherBesideOpen", {"S#", ".T"}, KDAIAStarDiagonals::kCornerChecked, true},
        CornerCase{"FreeBothBesideBlocked", {"S#", "#T"}, KDAIAStarDiagonals::kFree, true},
        CornerCase{"NoneBothBesideOpen", {"S.", ".T"}, KDAIAStarDiagonals::kNone, false}),
    [](const ::testing::TestParamInfo<CornerCase>& inInfo) { return std::string(inInfo.param.mName); });

namespace {

// The wall gaps alternate between the right edge (rows 1, 5, 9) and the left edge (rows 3, 7),
// which forces a winding path and many expansions. The map must stay square, as GetTilesPerSide
// counts only the rows.
const std::vector<std::string> kLongMap{
    "S...........",
    "##########..",
    "............",
    "..##########",
    "............",
    "##########..",
    "............",
    "..##########",
    "............",
    "##########..",
    "............",
    "...........T",
};

}  // namespace

TEST(KDAIAStarMachine, LimitOf15ExpandsSixteenThenResumesToTheSamePath) {
  KDTestSearch theUnlimited(kLongMap);
  theUnlimited.mMachine.SetTileCap(1000);
  // No search limit is set here, so a single Run has to finish; the assertion below checks that
  // before the result serves as the reference.
  theUnlimited.mMachine.Run();
  ASSERT_FALSE(theUnlimited.mMachine.IsInProgress());
  const std::vector<U2DPoint> theExpected = PathOf(theUnlimited.mMachine);
  const int32_t theExpansions = theUnlimited.mMachine.GetTotalRevolutions();
  // A limit of 15 expands 16 nodes and the next limit of 16 expands 17, so more than 33 in total
  // needs a third call.
  ASSERT_GT(theExpansions, 16 + 17);  // at least three calls when sliced

  KDTestSearch theSliced(kLongMap);
  theSliced.mMachine.SetTileCap(1000);
  theSliced.mMachine.SetSearchLimit(15);
  theSliced.mMachine.Run();
  EXPECT_TRUE(theSliced.mMachine.IsInProgress());
  EXPECT_EQ(theSliced.mMachine.GetTotalRevolutions(), 16);
  uint32_t theClosed = 0;
  // The searched nodes include open ones as well, so the closed flag picks out those already
  // expanded: one for each of the 16 revolutions.
  theSliced.mMachine.GetStorage().ForEachSearchedNode([&](const KDAIAStarNode& inNode) {
    if ((theSliced.mMachine.GetStorage().GetTileFlags(inNode.mX, inNode.mY) & kkdaiCellClosed) != 0) ++theClosed;
  });
  EXPECT_EQ(theClosed, 16u);
  std::vector<U2DPoint> theNothing;
  // A paused search has no result yet, so asking for its path must leave the list empty.
  theSliced.mMachine.GetPathTiles(theNothing);
  EXPECT_TRUE(theNothing.empty());

  // Raising the limit by one between calls: each call expands one more.
  int32_t theLimit = 15;
  int32_t theBefore = theSliced.mMachine.GetTotalRevolutions();
  while (theSliced.mMachine.IsInProgress()) {
    // The limit counts within one call while GetTotalRevolutions adds up over all calls. The first
    // pass here uses limit 16 and takes the total from 16 to 33.
    theSliced.mMachine.SetSearchLimit(++theLimit);
    theSliced.mMachine.Run();
    // The last call may reach the target before its limit, so the exact count holds only while the
    // search is still in progress.
    if (theSliced.mMachine.IsInProgress()) {
      EXPECT_EQ(theSliced.mMachine.GetTotalRevolutions() - theBefore, theLimit + 1);
    }
    theBefore = theSliced.mMachine.GetTotalRevolutions();
  }
  EXPECT_EQ(PathOf(theSliced.mMachine), theExpected);
  // Pausing costs no extra work: the sliced search expands exactly as many nodes as the one that
  // ran through.
  EXPECT_EQ(theSliced.mMachine.GetTotalRevolutions(), theExpansions);
}

TEST(KDAIAStarMachine, TileCapEndsTheSearchAndFallsBack) {
  KDTestSearch theSearch(kLongMap);
  theSearch.mMachine.SetTileCap(10);
  theSearch.mMachine.Run();
  EXPECT_FALSE(theSearch.mMachine.IsInProgress());
  // The tile cap is exact, unlike the search limit, which lets one more node through: a cap of 10
  // gives 10 revolutions. It also ends the search for good instead of pausing it.
  EXPECT_EQ(theSearch.mMachine.GetTotalRevolutions(), 10);
  EXPECT_TRUE(theSearch.mMachine.GetGoal().mNotFound);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  ASSERT_FALSE(thePath.empty());
  EXPECT_EQ(thePath.front(), (U2DPoint{0, 0}));
  EXPECT_EQ(theSearch.mMachine.GetDestinationCopy(), thePath.back());
}

TEST(KDAIAStarMachine, CapOfMinusOneIsNoCapAndEndsOnTheReachedTile) {
  KDTestSearch theSearch({"S..T", "....", "....", "...."});
  // SetTileCap is not called, so the machine keeps the cap it was constructed with.
  RunToEnd(theSearch.mMachine);
  EXPECT_FALSE(theSearch.mMachine.GetGoal().mNotFound);
  EXPECT_EQ(PathOf(theSearch.mMachine).back(), (U2DPoint{3, 0}));
}

TEST(KDAIAStarMachine, BlockedTilesOfTheUnitAreAvoided) {
  KDTestSearch theSearch({"S.T", "...", "..."});
  // The map itself shows (1, 0) as open; only the unit's list closes it. The list is filled after
  // the fixture has handed the unit to the goal.
  theSearch.mUnit->mBlocked = {{1, 0}};
  theSearch.mMachine.GetGoal().PrepareSearch({0, 0}, {2, 0});  // the unit is read at each search
  theSearch.mMachine.SetTileCap(100);
  RunToEnd(theSearch.mMachine);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  EXPECT_EQ(thePath.back(), (U2DPoint{2, 0}));
  for (const U2DPoint& theTile : thePath) EXPECT_NE(theTile, (U2DPoint{1, 0}));
}

TEST(KDAIAStarMachine, EqualCostsFollowTheNeighbourOrder) {
  // Two paths of equal cost around a block; the same one every time.
  const std::vector<std::string> theRows{"S..", ".#.", "..T"};
  std::vector<U2DPoint> theFirst;
  for (int i = 0; i < 3; ++i) {
    KDTestSearch theSearch(theRows, KDAIAStarDiagonals::kNone);
    theSearch.mMachine.SetTileCap(100);
    RunToEnd(theSearch.mMachine);
    if (i == 0) theFirst = PathOf(theSearch.mMachine);
    // The first round only compares the path with itself; the two later rounds, each on a fresh
    // machine, show that ties are broken the same way.
    EXPECT_EQ(PathOf(theSearch.mMachine), theFirst);
  }
  // Four orthogonal steps lead round the block on either side, hence five tiles. Which side is
  // taken is left open.
  ASSERT_EQ(theFirst.size(), 5u);
}

TEST(KDAIAStarMachine, BoundedSearchStaysInsideItsRectangle) {
  KDTestMap theMap({"S....", ".###.", ".....", ".....", "....T"});
  KDTestBoundedMachine theMachine(4, &theMap);
  theMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theMachine.GetGoal().SetUnit(std::make_shared<KDTestUnit>(theMap));
  // The values do not start with x: the 4 is the greatest y and the 2 the greatest x. The target
  // at (4, 4) therefore lies outside and cannot be reached.
  theMachine.GetGoal().mBounds = U2DRectangle{4, 0, 2, 0};  // x 0..2, y 0..4
  theMachine.SetStartPoint({0, 0});
  theMachine.SetDestinationPoint({4, 4});
  theMachine.SetTileCap(1000);
  theMachine.Run();
  EXPECT_FALSE(theMachine.IsInProgress());
  std::vector<U2DPoint> theTiles;
  std::vector<U2DPoint> theSearched;
  theMachine.GetPathTilesAndSearchedTiles(theTiles, theSearched);
  ASSERT_FALSE(theTiles.empty());
  for (const U2DPoint& theTile : theSearched) EXPECT_LE(theTile.mX, 2);
  // Accept nearest: the tile of the rectangle nearest to the target.
  EXPECT_EQ(theTiles.front(), (U2DPoint{2, 4}));
}

TEST(KDAIAStarMachine, FloodVisitsEachTileOnce) {
  KDTestMap theMap({".....", ".#...", "...#.", ".....", "#...."});
  KDTestFloodMachine theMachine(14, &theMap);
  theMachine.SetDiagonalMoves(KDAIAStarDiagonals::kCornerChecked);
  theMachine.SetStartPoint({0, 0});
  theMachine.Run();
  EXPECT_FALSE(theMachine.IsInProgress());
  // A flood has no destination to arrive at, so it ends with no result node, and the reached tiles
  // are read from the closed and open lists instead.
  EXPECT_EQ(theMachine.GetStorage().GetResultNode(), nullptr);
  uint32_t theReached = 0;
  theMachine.GetStorage().ForEachClosedThenOpenListNode([&](const KDAIAStarNode&) { ++theReached; });
  // 25 tiles less the three blocked ones at (1, 1), (3, 2) and (0, 4).
  EXPECT_EQ(theReached, 22u);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 5; ++x) {
      // The goal counts a tile only when it accepts it, so blocked tiles stay at 0. A 2 would mean
      // that an already reached tile had been offered again.
      EXPECT_EQ(theMachine.GetGoal().mAsked[static_cast<size_t>(y * 5 + x)], theMap.IsOpen(x, y) ? 1 : 0) << x << "," << y;
    }
  }
}

TEST(KDAIAStarMachine, FloodGrowsThroughEdgesOnlyWhenDiagonalsAreOff) {
  // Two open regions that touch only at a corner.
  KDTestMap theMap({"..#", "..#", "##."});
  struct Case {
    KDAIAStarDiagonals mDiagonals;
    uint32_t mReached;
  };
  for (const Case& theCase : {Case{KDAIAStarDiagonals::kNone, 4}, Case{KDAIAStarDiagonals::kCornerChecked, 4},
                              Case{KDAIAStarDiagonals::kFree, 5}}) {
    KDTestFloodMachine theMachine(14, &theMap);
    theMachine.SetDiagonalMoves(theCase.mDiagonals);
    theMachine.SetStartPoint({0, 0});
    theMachine.Run();
    uint32_t theReached = 0;
    theMachine.GetStorage().ForEachClosedThenOpenListNode([&](const KDAIAStarNode&) { ++theReached; });
    EXPECT_EQ(theReached, theCase.mReached) << static_cast<int>(theCase.mDiagonals);
  }
}
