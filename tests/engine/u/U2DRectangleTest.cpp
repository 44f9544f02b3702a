// Rectangle bounds: point, extension and growth with clamping.
#include <gtest/gtest.h>

#include "engine/u/U2DRectangle.h"

// Checks a rectangle of four inclusive bounds, listed as greatest y, least x, greatest x, least y.
// SetToPoint starts it at one cell, and Extend and Grow then widen it.
TEST(U2DRectangle, ZeroedIsTheOriginCell) {
  const U2DRectangle theRectangle;
  EXPECT_FALSE(theRectangle.IsEmpty());
  EXPECT_TRUE(theRectangle.Contains(0, 0));
  EXPECT_FALSE(theRectangle.Contains(1, 0));
}

TEST(U2DRectangle, ExtendWidensEachSide) {
  U2DRectangle theRectangle;
  theRectangle.SetToPoint({5, 7});
  theRectangle.Extend({2, 9});
  theRectangle.Extend({6, 3});
  // Point (2, 9) moves least x and greatest y; (6, 3) moves greatest x and least y.
  EXPECT_EQ(theRectangle, (U2DRectangle{9, 2, 6, 3}));
}

TEST(U2DRectangle, GrowClampsAtZero) {
  struct Case {
    U2DPoint mCell;
    int32_t mDistance;
    bool mClamp;
    U2DRectangle mExpected;  // greatest y, least x, greatest x, least y
  };
  const Case theCases[] = {
      {{1, 1}, 3, true, {4, 0, 4, 0}},
      {{1, 1}, 3, false, {4, -2, 4, -2}},
      {{10, 20}, 2, true, {22, 8, 12, 18}},
  };
  for (const Case& theCase : theCases) {
    U2DRectangle theRectangle;
    theRectangle.SetToPoint(theCase.mCell);
    // For cell 1 and distance 3, the lower bounds 1 - 3 = -2 become 0 when clamped; the upper
    // bounds stay 4.
    theRectangle.Grow(theCase.mDistance, theCase.mClamp);
    EXPECT_EQ(theRectangle, theCase.mExpected) << theCase.mCell.mX << "," << theCase.mCell.mY;
  }
}
