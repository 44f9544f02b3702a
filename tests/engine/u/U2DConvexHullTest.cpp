// Convex outlines: hull building (collinear, duplicates), containment,
// nearest vertices and outline points, area, row spans and the saved form.
#include <gtest/gtest.h>

#include <vector>

#include "UTestStream.h"
#include "engine/u/U2DConvexHull.h"
#include "engine/u/U2DGrahamsAlgorithm.h"

namespace {

// Lets each test state its input as plain points; an empty or one-point list goes through the same
// path as a full outline.
U2DConvexHull HullOf(const std::vector<U2DPoint>& inPoints) {
  U2DConvexHull theHull;
  theHull.SetPoints(inPoints, false);
  return theHull;
}

}  // namespace

// The vertices are compared as a list, so the starting vertex and the direction must match as well
// as the set of points.
struct HullCase {
  const char* mName;
  std::vector<U2DPoint> mInput;
  std::vector<U2DPoint> mExpected;  // counter-clockwise from the pivot
};

class U2DConvexHullBuild : public ::testing::TestWithParam<HullCase> {};

TEST_P(U2DConvexHullBuild, Vertices) {
  EXPECT_EQ(HullOf(GetParam().mInput).GetVertices(), GetParam().mExpected);
}

// In PivotIsLowestThenRightmost, (1, 0) and (5, 0) share the lowest y, so the larger x wins and
// (5, 0) comes first. In CollinearOnEdgeDropped, (2, 0) and (0, 2) lie on edges and vanish,
// leaving the four corners.
INSTANTIATE_TEST_SUITE_P(
    Cases, U2DConvexHullBuild,
    ::testing::Values(
        HullCase{"ThreeCollinearKeepEnds", {{0, 0}, {1, 1}, {2, 2}}, {{0, 0}, {2, 2}}},
        HullCase{"CollinearOnEdgeDropped", {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}, {{4, 0}, {4, 4}, {0, 4}, {0, 0}}},
        HullCase{"DuplicatesKeptOnce", {{3, 3}, {0, 0}, {3, 3}, {0, 3}, {0, 0}, {3, 0}}, {{3, 0}, {3, 3}, {0, 3}, {0, 0}}},
        HullCase{"InteriorPointDropped", {{0, 0}, {4, 0}, {2, 1}, {2, 4}}, {{4, 0}, {2, 4}, {0, 0}}},
        HullCase{"PivotIsLowestThenRightmost", {{1, 0}, {5, 0}, {3, 2}}, {{5, 0}, {3, 2}, {1, 0}}},
        HullCase{"TwoPointsUnchanged", {{2, 2}, {1, 1}}, {{1, 1}, {2, 2}}},
        HullCase{"AllTheSamePoint", {{4, 4}, {4, 4}, {4, 4}}, {{4, 4}}}),
    [](const ::testing::TestParamInfo<HullCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(U2DGrahamsAlgorithm, DuplicatesAndCollinearWithoutSorting) {
  // Unsorted input with a copy of the pivot and collinear points on one ray.
  std::vector<U2DPoint> thePoints{{2, 2}, {4, 0}, {0, 0}, {4, 0}, {1, 1}, {0, 4}, {3, 3}};
  U2DGrahamsAlgorithm theAlgorithm;
  // The hull replaces the input in the same vector. The pivot is (4, 0); (2, 2) and (1, 1) fall
  // inside the outline through (3, 3), (0, 4) and (0, 0), which leaves four vertices.
  theAlgorithm.ComputeHull(thePoints);
  EXPECT_EQ(thePoints, (std::vector<U2DPoint>{{4, 0}, {3, 3}, {0, 4}, {0, 0}}));
}

TEST(U2DConvexHull, ContainsInsideOnEdgeAndVertex) {
  const U2DConvexHull theHull = HullOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  struct Case {
    U2DPoint mPoint;
    bool mInside;
  };
  // Points on an edge or a vertex count as inside, as (4, 2) and (0, 0) show.
  const Case theCases[] = {{{2, 2}, true}, {{4, 2}, true}, {{0, 0}, true}, {{2, 4}, true},
                           {{5, 2}, false}, {{-1, -1}, false}, {{2, 5}, false}};
  for (const Case& theCase : theCases) {
    EXPECT_EQ(theHull.ContainsPoint(theCase.mPoint), theCase.mInside) << theCase.mPoint.mX << "," << theCase.mPoint.mY;
    // The general polygon test agrees on a convex outline.
    EXPECT_EQ(theHull.U2DPolygon::ContainsPoint(theCase.mPoint), theCase.mInside)
        << theCase.mPoint.mX << "," << theCase.mPoint.mY;
  }
  EXPECT_FALSE(U2DConvexHull().ContainsPoint({0, 0}));
  // An empty hull contains nothing, but a hull of one vertex accepts even a point far away from
  // it, so callers cannot use this as a test for equality.
  EXPECT_TRUE(HullOf({{7, 7}}).ContainsPoint({-3, 100}));
}

TEST(U2DConvexHull, NearestVertexTieGoesToHigherIndex) {
  const U2DConvexHull theHull = HullOf({{0, 0}, {4, 0}});
  // Both vertices are equally far from (2, 5), with squared distance 4 + 25 = 29. The two-point
  // hull lists (0, 0) first, so the later index 1 is (4, 0).
  EXPECT_EQ(theHull.GetNearestVertexIndex({2, 5}), 1);
  EXPECT_EQ(theHull.GetNearestVertex({2, 5}), (U2DPoint{4, 0}));
  // With no vertices there is no index to give, and -1 says so.
  EXPECT_EQ(U2DConvexHull().GetNearestVertexIndex({2, 5}), -1);
}

TEST(U2DConvexHull, ClosestOutlinePointProjectsOntoNearEdge) {
  const U2DConvexHull theHull = HullOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // (3, -5) drops straight onto the bottom edge and (15, 8) onto the right one. (-3, -3) lies
  // beyond the ends of both near edges, so the corner is the answer, and a point on the outline is
  // its own closest point.
  EXPECT_EQ(theHull.GetClosestOutlinePoint({3, -5}), (U2DPoint{3, 0}));
  EXPECT_EQ(theHull.GetClosestOutlinePoint({15, 8}), (U2DPoint{10, 8}));
  EXPECT_EQ(theHull.GetClosestOutlinePoint({-3, -3}), (U2DPoint{0, 0}));
  EXPECT_EQ(theHull.GetClosestOutlinePoint({10, 10}), (U2DPoint{10, 10}));
}

TEST(U2DConvexHull, ClosestPointsBetweenTwoSquares) {
  const U2DConvexHull theLeft = HullOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  const U2DConvexHull theRight = HullOf({{10, 1}, {14, 1}, {14, 3}, {10, 3}});
  U2DPoint theHere;
  U2DPoint theThere;
  theLeft.GetClosestPoints(theRight, theHere, theThere);
  EXPECT_EQ(theHere.mX, 4);
  EXPECT_EQ(theThere.mX, 10);
  // The facing edges x = 4 and x = 10 are parallel and overlap for y from 1 to 3, so every pair at
  // equal height there is 6 apart. Only the equal height is checked, not which one is chosen.
  EXPECT_EQ(theHere.mY, theThere.mY);
}

TEST(U2DConvexHull, AreaCentroidAndRectangle) {
  const U2DConvexHull theSquare = HullOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {2, 2}});
  // The size is 4 * 4 = 16 and the sign follows the vertex order, so code that wants a plain size
  // must drop the sign.
  EXPECT_FLOAT_EQ(theSquare.GetArea(), -16.0f);  // counter-clockwise fan
  EXPECT_EQ(theSquare.GetCentroid(), (U2DPoint{2, 2}));
  EXPECT_EQ(theSquare.GetBoundingRectangle(), (U2DRectangle{4, 0, 4, 0}));
  // Two vertices enclose nothing, yet the result is 2 and not zero, and it is positive unlike that
  // of the square.
  EXPECT_FLOAT_EQ(HullOf({{1, 1}, {2, 2}}).GetArea(), 2.0f);
}

TEST(U2DConvexHull, RowSpansCoverTheOutline) {
  const U2DConvexHull theTriangle = HullOf({{0, 0}, {4, 0}, {0, 4}});
  U2DRowSpans theSpans;
  theTriangle.CollectRowSpans(theSpans);
  // Rows 0 to 4 are all covered, both ends included, which makes five. The slanted edge is x + y =
  // 4, so row 1 runs from 0 to 3 and row 4 is the single point 0.
  ASSERT_EQ(theSpans.size(), 5u);
  for (int32_t y = 0; y <= 4; ++y) {
    EXPECT_EQ(theSpans[y].first, 0) << y;
    EXPECT_EQ(theSpans[y].second, 4 - y) << y;
  }
}

TEST(U2DConvexHull, SavedFormRoundTripsAndRefusesShortCounts) {
  const U2DConvexHull theHull = HullOf({{0, 0}, {4, 0}, {4, 4}});
  UTestStream theStream;
  ASSERT_EQ(theHull.Write(&theStream), keseOK);
  // 44 bytes in all: 4 for the count, 8 for each of the three vertices and 16 more. A change to
  // the saved form shows up here first.
  EXPECT_EQ(theStream.GetLength(), 4u + 3u * 8u + 16u);
  // Reading starts at the stream's position, so it goes back to the beginning of what was written.
  theStream.SetPosition(0);
  U2DConvexHull theCopy;
  ASSERT_EQ(theCopy.Read(&theStream), keseOK);
  EXPECT_EQ(theCopy.GetVertices(), theHull.GetVertices());
  EXPECT_EQ(theCopy.GetBoundingRectangle(), theHull.GetBoundingRectangle());

  // A count far beyond the bytes left is refused before allocating.
  UTestStream theHostile(std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
  EXPECT_EQ(theCopy.Read(&theHostile), keseCorruptData);
  // The failed read must leave the hull as it was, so the vertices of the earlier good read are
  // still there.
  EXPECT_EQ(theCopy.GetVertices(), theHull.GetVertices());
  // A null stream is answered with an error code and is not dereferenced.
  EXPECT_EQ(theCopy.Read(nullptr), keseNotOpen);
}
