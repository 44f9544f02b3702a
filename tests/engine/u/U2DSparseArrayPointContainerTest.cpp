// U2DSparseArrayPointContainer: set operations and queries, checked against
// a plain scan of the same points.
#include "engine/u/U2DSparseArrayPointContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/u/URandom.h"

// Shows points as (x, y) in failure messages; found by argument lookup.
static void PrintTo(const U2DPoint& inPoint, std::ostream* outStream) {
  *outStream << '(' << inPoint.mX << ", " << inPoint.mY << ')';
}

namespace {

// The nearest point by a full scan; ties go to the lowest (x, y).
U2DPoint ScanClosest(const std::set<U2DPoint>& inPoints, const U2DPoint& inTo) {
  // Stays the origin when there are no points, which is also what the container answers for an
  // empty set.
  U2DPoint theBest{};
  // A squared distance is not negative, so -1 marks that no point has been taken yet.
  int64_t theBestDistance = -1;
  for (const U2DPoint& thePoint : inPoints) {  // ascending (x, y)
    // Widening before the subtraction keeps the difference of two far apart coordinates from
    // overflowing 32 bits.
    const int64_t theDX = int64_t{thePoint.mX} - inTo.mX;
    const int64_t theDY = int64_t{thePoint.mY} - inTo.mY;
    const int64_t theDistance = theDX * theDX + theDY * theDY;
    // The strict comparison keeps the earlier of two equal distances, which the ascending scan
    // makes the lowest (x, y); with <= the highest would win.
    if (theBestDistance < 0 || theDistance < theBestDistance) theBest = thePoint, theBestDistance = theDistance;
  }
  return theBest;
}

TEST(U2DSparseArrayPointContainerTest, InsertRemoveAndListInOrder) {
  U2DSparseArrayPointContainer theSet;
  theSet.Create({{3, 1}, {-2, 5}, {3, -4}, {3, 1}});
  // Four points are given, but (3, 1) twice, and a duplicate counts once.
  EXPECT_EQ(theSet.GetCount(), 3u);
  EXPECT_TRUE(theSet.Contains({3, -4}));
  EXPECT_FALSE(theSet.Contains({3, 0}));
  EXPECT_FALSE(theSet.Insert({-2, 5}));
  EXPECT_TRUE(theSet.Insert({0, 0}));

  std::vector<U2DPoint> theList{{9, 9}};  // replaced, not appended to
  theSet.BuildPointList(theList, true);
  EXPECT_EQ(theList, (std::vector<U2DPoint>{{-2, 5}, {0, 0}, {3, -4}, {3, 1}}));

  EXPECT_TRUE(theSet.Remove({-2, 5}));
  EXPECT_FALSE(theSet.Remove({-2, 5}));
  // Column 100 has not held a point, while column -2 above has just lost its only one; both
  // removals must answer false.
  EXPECT_FALSE(theSet.Remove({100, 0}));
  // Three created, one inserted and one removed. The refused calls leave the count alone.
  EXPECT_EQ(theSet.GetCount(), 3u);
  theSet.Clear();
  EXPECT_TRUE(theSet.IsEmpty());
}

TEST(U2DSparseArrayPointContainerTest, ExtremeEdgePointsAreEachColumnsEnds) {
  U2DSparseArrayPointContainer theSet;
  theSet.Create({{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 0}, {2, 4}, {2, 3}});
  std::vector<U2DPoint> theEdges;
  theSet.GetOnlyExtremeEdgePoints(theEdges);
  // The middle points (0, 1) and (2, 3) drop out, and the single point of column 1 is listed once,
  // not as both ends. Column 2 was given with 4 before 3, so the ends follow y and not the order
  // of insertion.
  EXPECT_EQ(theEdges, (std::vector<U2DPoint>{{0, 0}, {0, 2}, {1, 1}, {2, 0}, {2, 4}}));
}

TEST(U2DSparseArrayPointContainerTest, ClosestPointMatchesAFullScan) {
  // The fixed seed makes a failing round repeat on the next run.
  URandomIntegers theRandom(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 99);
  for (int theRound = 0; theRound < 20; ++theRound) {
    U2DSparseArrayPointContainer theSet;
    std::set<U2DPoint> thePoints;
    const int theCount = theRandom.Generate(1, 60);
    for (int i = 0; i < theCount; ++i) {
      // Draws may repeat a point. Both sets must drop the duplicate, or the counts compared below
      // would differ.
      const U2DPoint thePoint{theRandom.Generate(-20, 20), theRandom.Generate(-20, 20)};
      theSet.Insert(thePoint);
      thePoints.insert(thePoint);
    }
    ASSERT_EQ(theSet.GetCount(), thePoints.size());
    for (int i = 0; i < 30; ++i) {
      // Targets reach 10 cells past the points' range on each side, so queries from outside the
      // set and from empty columns are covered too.
      const U2DPoint theTo{theRandom.Generate(-30, 30), theRandom.Generate(-30, 30)};
      EXPECT_EQ(theSet.GetClosestPoint(theTo), ScanClosest(thePoints, theTo)) << "to " << ::testing::PrintToString(theTo);
    }
  }
}

TEST(U2DSparseArrayPointContainerTest, EmptySetAnswersOrigin) {
  const U2DSparseArrayPointContainer theSet;
  URandom theRandom;
  EXPECT_EQ(theSet.GetClosestPoint({5, 5}), U2DPoint{});
  EXPECT_EQ(theSet.GetRandomPoint(theRandom), U2DPoint{});
  EXPECT_EQ(theRandom.GetSeed(), 1u);  // nothing drawn
  EXPECT_EQ(theSet.ComputeCenterPoint(true), U2DPoint{});
}

TEST(U2DSparseArrayPointContainerTest, RandomPointIsOneDrawIndexingTheOrderedList) {
  U2DSparseArrayPointContainer theSet;
  theSet.Create({{0, 0}, {0, 1}, {1, 0}, {5, 5}, {6, 2}});
  std::vector<U2DPoint> theList;
  theSet.BuildPointList(theList);
  URandom theRandom;
  URandom theTwin;
  std::set<U2DPoint> theSeen;
  for (int i = 0; i < 200; ++i) {
    const U2DPoint thePoint = theSet.GetRandomPoint(theRandom);
    // The twin starts from the same seed and stays in step only if GetRandomPoint draws once per
    // call. The product needs 64 bits, as a state just below 2^31 times 5 does not fit in 32. The
    // first state, 2745024, gives index 0 and so (0, 0); the second, 1210316419, gives 2.81, index
    // 2 and so (1, 0).
    const uint64_t theIndex = uint64_t{theTwin.NextInSeries()} * theList.size() / kuRandomModulus;
    ASSERT_EQ(thePoint, theList[theIndex]);
    theSeen.insert(thePoint);
  }
  EXPECT_EQ(theSeen.size(), theList.size());
}

TEST(U2DSparseArrayPointContainerTest, CenterPoint) {
  U2DSparseArrayPointContainer theSet;
  // Mean (5/6, 5/6) rounds to (1, 1), which is not in the set.
  theSet.Create({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}, {2, 2}});
  // With false the rounded mean comes back as it is, even where the set has no point; with true
  // the set point nearest to it is taken.
  EXPECT_EQ(theSet.ComputeCenterPoint(false), (U2DPoint{1, 1}));
  // Nearest set points to (1, 1) are (0, 0)… at distance 2; (0, 1) and (1, 0)
  // at distance 1: the lowest (x, y) of those wins.
  EXPECT_EQ(theSet.ComputeCenterPoint(true), (U2DPoint{0, 1}));
  // Halves round up, for negative means too: mean (-0.5, -1.5) → (0, -1).
  theSet.Create({{-1, -1}, {0, -2}});
  EXPECT_EQ(theSet.ComputeCenterPoint(false), (U2DPoint{0, -1}));
}

TEST(U2DSparseArrayPointContainerTest, InsideColumnMeansPointsBelowAndAbove) {
  U2DSparseArrayPointContainer theSet;
  theSet.Create({{0, 0}, {0, 4}, {0, 7}, {2, 3}});
  struct Case {
    U2DPoint mPoint;
    bool mInside;
  };
  // The point itself need not be in the set: (0, 1) is inside because column 0 has points at 0 and
  // 7. An end of a column, a column's single point and an empty column are not inside.
  const Case kCases[] = {{{0, 4}, true}, {{0, 1}, true}, {{0, 0}, false}, {{0, 7}, false},
                         {{0, 8}, false}, {{2, 3}, false}, {{1, 3}, false}};
  for (const Case& theCase : kCases) {
    EXPECT_EQ(theSet.IsInsideColumn(theCase.mPoint), theCase.mInside) << theCase.mPoint.mX << "," << theCase.mPoint.mY;
  }
}

TEST(U2DSparseArrayPointContainerTest, PointInRectangleReadsEveryColumnInside) {
  U2DSparseArrayPointContainer theSet;
  theSet.Create({{0, 0}, {3, 9}, {5, 2}, {5, 8}});
  struct Case {
    U2DRectangle mRectangle;  // greatest y, least x, greatest x, least y
    bool mHit;
  };
  // The first rectangle spans y 3 to 7 and passes between the points of column 5 at 2 and 8;
  // raising its top to 8 makes a hit, so bounds are inclusive. The third finds column 3 in the
  // middle of its x range, and the last lies right of all the columns.
  const Case kCases[] = {{{7, 4, 6, 3}, false}, {{8, 4, 6, 3}, true},  {{9, 1, 4, 9}, true},
                         {{1, 1, 6, 1}, false}, {{0, 0, 0, 0}, true},  {{9, 6, 9, 0}, false}};
  for (const Case& theCase : kCases) {
    EXPECT_EQ(theSet.HasPointIn(theCase.mRectangle), theCase.mHit)
        << theCase.mRectangle.mLeastX << ".." << theCase.mRectangle.mGreatestX << " x " << theCase.mRectangle.mLeastY
        << ".." << theCase.mRectangle.mGreatestY;
  }
}

}  // namespace
