// The clump layout: a frontier that runs out, seeds on the grid's edges,
// and the forest layout inside a tall area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/calamities/KDClumps.h"
#include "kadrel/map/KDMapGenerationContext.h"

namespace {

/// A context of the size whose allowed tiles are the rectangles given.
struct KDClumpAllowedRectangle {
  int32_t mX0, mY0, mX1, mY1;  ///< inclusive
};

KDMapGenerationContext ClumpContext(int32_t inWidth, int32_t inHeight, const std::vector<KDClumpAllowedRectangle>& inAllowed,
                                   uint32_t inSeed = 7) {
  KDMapGenerationContext theContext;
  theContext.Setup(inWidth, inHeight, inSeed);
  for (const KDClumpAllowedRectangle& theRectangle : inAllowed) {
    for (int32_t x = theRectangle.mX0; x <= theRectangle.mX1; ++x) {
      for (int32_t y = theRectangle.mY0; y <= theRectangle.mY1; ++y) {
        theContext.mAllowed[static_cast<size_t>(x * theContext.mStride + y)] = 1;
      }
    }
  }
  return theContext;
}

int32_t ClumpTargetSum(const std::vector<int32_t>& inValues) {
  int32_t theSum = 0;
  for (const int32_t theValue : inValues) theSum += theValue;
  return theSum;
}

/// Steps until the clumps are done (bounded as the forest bounds them).
void RunClumps(KDClumps& ioClumps) {
  for (int32_t i = 0; i < 1000 && ioClumps.Step(); ++i) {
  }
}

TEST(KDClumps, AnExhaustedFrontierHandsTheRestToANewClumpWithTheTotalUnchanged) {
  // Four usable tiles for a clump that wants six.
  KDMapGenerationContext theContext = ClumpContext(8, 8, {{3, 3, 4, 4}});
  std::vector<uint8_t> theOccupied(theContext.mAllowed.size(), 0);
  KDClumps theClumps(theContext, theOccupied, 0.5f, 1, 6, {1});
  theClumps.Begin(3.0f, 3.0f);
  RunClumps(theClumps);
  EXPECT_EQ(theClumps.GetPlacedTotal(), 4);
  ASSERT_EQ(theClumps.GetClumpCount(), 2) << "the rest became a clump of its own";
  EXPECT_EQ(theClumps.GetTargets()[0], 4) << "the first keeps what it holds";
  EXPECT_EQ(theClumps.GetTargets()[1], 2);
  EXPECT_EQ(ClumpTargetSum(theClumps.GetTargets()), 6) << "the total wanted does not change";
  EXPECT_TRUE(theClumps.GetFrontier().empty());
  EXPECT_FALSE(theClumps.Step()) << "no usable tile is left for the new clump's seed";
}

struct KDSeedCase {
  const char* mWhat;
  float mX, mY;
  bool mSeedUsable;
};

class KDClumpSeeds : public ::testing::TestWithParam<KDSeedCase> {};

TEST_P(KDClumpSeeds, NeverReachOutsideTheGrid) {
  const KDSeedCase& theCase = GetParam();
  // The grid's entries are exactly 8 x 8: a read or a mark before or past
  // it would be caught by the address checks of the test build.
  KDMapGenerationContext theContext = ClumpContext(8, 8, {{0, 0, 7, 7}});
  if (!theCase.mSeedUsable) theContext.mAllowed[0] = 0;
  std::vector<uint8_t> theOccupied(theContext.mAllowed.size(), 0);
  KDClumps theClumps(theContext, theOccupied, 1.0f, 2, 10, {2, 2});
  theClumps.Begin(theCase.mX, theCase.mY);
  RunClumps(theClumps);
  int32_t theMarked = 0;
  for (const uint8_t theEntry : theOccupied) theMarked += theEntry;
  EXPECT_EQ(theMarked, theClumps.GetPlacedTotal()) << "each tile is marked once";
  for (const U2DPoint& thePoint : theClumps.GetPlacedPoints()) {
    EXPECT_TRUE(thePoint.mX >= 0 && thePoint.mX < 8 && thePoint.mY >= 0 && thePoint.mY < 8)
        << thePoint.mX << "," << thePoint.mY;
  }
  EXPECT_EQ(theClumps.GetPlacedTotal(), theCase.mSeedUsable ? 20 : 0);
}

INSTANTIATE_TEST_SUITE_P(Corners, KDClumpSeeds,
                         ::testing::Values(KDSeedCase{"LowCorner", 0.0f, 0.0f, true},
                                           KDSeedCase{"HighCorner", 7.0f, 7.0f, true},
                                           KDSeedCase{"LowColumnHighRow", 0.0f, 7.0f, true},
                                           KDSeedCase{"HighColumnLowRow", 7.0f, 0.0f, true},
                                           KDSeedCase{"UnusableSeed", 0.0f, 0.0f, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mWhat); });

TEST(KDInGameTreeClumps, ATallAreaLaysItsForestOutInsideItsOwnBounds) {
  // Four columns and twelve rows: the grids are square on the larger side.
  KDMapGenerationContext theContext = ClumpContext(4, 12, {{0, 0, 3, 11}});
  EXPECT_EQ(theContext.mStride, 12);
  std::vector<uint8_t> theOccupied(theContext.mAllowed.size(), 0);
  KDInGameTreeClumps theClumps(theContext, theOccupied, 0.3f, 3, 10, 4, 12, {3, 3, 3});
  theClumps.Begin(2.0f, 6.0f);
  RunClumps(theClumps);
  EXPECT_EQ(theClumps.GetPlacedTotal(), 30);
  ASSERT_EQ(theClumps.GetPlantedTiles().size(), 30u);
  for (const U2DPoint& theTile : theClumps.GetPlantedTiles()) {
    EXPECT_TRUE(theTile.mX >= 0 && theTile.mX < 4 && theTile.mY >= 0 && theTile.mY < 12) << theTile.mX << "," << theTile.mY;
  }
  // The same seeds lay the same forest out.
  KDMapGenerationContext theSecondContext = ClumpContext(4, 12, {{0, 0, 3, 11}});
  std::vector<uint8_t> theSecondOccupied(theSecondContext.mAllowed.size(), 0);
  KDInGameTreeClumps theSecond(theSecondContext, theSecondOccupied, 0.3f, 3, 10, 4, 12, {3, 3, 3});
  theSecond.Begin(2.0f, 6.0f);
  RunClumps(theSecond);
  EXPECT_EQ(theSecondOccupied, theOccupied);
}

}  // namespace
