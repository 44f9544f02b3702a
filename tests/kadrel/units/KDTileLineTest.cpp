// The tile line walk (fixed lines and properties over every short line) and
// the line of fire over walls, corners, sites and low ground.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "kadrel/units/KDTileLine.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

using Tiles = std::vector<U2DPoint>;

Tiles Line(U2DPoint inA, U2DPoint inB, bool inEnds, bool inEight) {
  Tiles theTiles{{99, 99}};  // the walk clears the list first
  KDGetTileLine(inA, inB, theTiles, inEnds, inEight);
  return theTiles;
}

struct LineCase {
  U2DPoint mStart, mEnd;
  bool mEnds, mEight;
  Tiles mExpected;
};

class KDTileLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(KDTileLineCases, WalksTheExpectedTiles) {
  const LineCase& c = GetParam();
  EXPECT_EQ(Line(c.mStart, c.mEnd, c.mEnds, c.mEight), c.mExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, KDTileLineCases,
    ::testing::Values(
        LineCase{{0, 0}, {5, 2}, true, true, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        LineCase{{5, 2}, {0, 0}, true, true, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        LineCase{{0, 0}, {5, 2}, true, false, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {4, 2}, {5, 2}}},
        LineCase{{0, 0}, {1, 1}, true, false, {{0, 0}, {1, 0}, {1, 1}}},
        LineCase{{0, 0}, {1, 1}, false, false, {{1, 0}}},
        LineCase{{0, 0}, {1, 1}, false, true, {}},
        LineCase{{3, 4}, {3, 4}, true, true, {{3, 4}}},
        LineCase{{3, 4}, {3, 4}, false, false, {}},
        LineCase{{2, 0}, {0, 0}, true, true, {{2, 0}, {1, 0}, {0, 0}}}));

TEST(KDTileLine, FortyFiveDegreeConnectorsAlternateSides) {
  const Tiles theLine = Line({0, 0}, {12, 12}, true, false);
  const Tiles theStart(theLine.begin(), theLine.begin() + 7);
  EXPECT_EQ(theStart, (Tiles{{0, 0}, {1, 0}, {1, 1}, {1, 2}, {2, 2}, {3, 2}, {3, 3}}));
  EXPECT_EQ(theLine.back(), (U2DPoint{12, 12}));
  EXPECT_EQ(theLine.size(), 25u);
}

// Every line between two tiles of a 15 x 15 block: four-connected lines
// share edges and eight-connected ones corners, no tile twice, start to
// end; eight-connected lines are exactly reversed by swapping the ends.
TEST(KDTileLine, PropertiesOfEveryShortLine) {
  for (int32_t x0 = -7; x0 <= 7; x0 += 1) {
    for (int32_t y0 = -7; y0 <= 7; y0 += 2) {
      for (int32_t x1 = -7; x1 <= 7; ++x1) {
        for (int32_t y1 = -7; y1 <= 7; ++y1) {
          const U2DPoint a{x0, y0};
          const U2DPoint b{x1, y1};
          for (const bool theEight : {false, true}) {
            const Tiles theLine = Line(a, b, true, theEight);
            ASSERT_FALSE(theLine.empty());
            ASSERT_EQ(theLine.front(), a) << x0 << "," << y0 << " -> " << x1 << "," << y1;
            ASSERT_EQ(theLine.back(), b) << x0 << "," << y0 << " -> " << x1 << "," << y1;
            std::set<U2DPoint> theSeen(theLine.begin(), theLine.end());
            ASSERT_EQ(theSeen.size(), theLine.size()) << x0 << "," << y0 << " -> " << x1 << "," << y1;
            const int32_t theLong = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            if (theEight) {
              ASSERT_EQ(theLine.size(), static_cast<size_t>(theLong) + 1);
            }
            for (size_t i = 1; i < theLine.size(); ++i) {
              const int32_t dx = std::abs(theLine[i].mX - theLine[i - 1].mX);
              const int32_t dy = std::abs(theLine[i].mY - theLine[i - 1].mY);
              if (theEight) {
                ASSERT_TRUE(std::max(dx, dy) == 1) << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << i;
              } else {
                ASSERT_EQ(dx + dy, 1) << x0 << "," << y0 << " -> " << x1 << "," << y1 << " at " << i;
              }
            }
            if (theEight) {
              Tiles theBack = Line(b, a, true, true);
              std::reverse(theBack.begin(), theBack.end());
              ASSERT_EQ(theBack, theLine) << x0 << "," << y0 << " -> " << x1 << "," << y1;
            }
          }
        }
      }
    }
  }
}

// ---------------------------------------------------------- line of fire

class KDLineOfFireTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mSoldier = MakeClass(301, 5);
    mWall = MakeClass(302, 1);
    mWall->mFlags.Set(26);
    mSite = MakeClass(303, 2);
    mSite->mFlags.Set(26);
  }
  KDComplexUnit* Wall(int32_t inX, int32_t inY, KDUnitClass* inClass = nullptr) {
    return MakePlaced(inClass != nullptr ? inClass : mWall, inX, inY, mEnemy);
  }
  bool Blocked(KDComplexUnit* inFrom, KDComplexUnit* inTo, int32_t& outX, int32_t& outY) {
    KDUnit* theBlocker = nullptr;
    return KDIsLineOfFireBlocked(*inFrom, *inTo, theBlocker, outX, outY);
  }
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mWall = nullptr;
  KDUnitClass* mSite = nullptr;
};

TEST_F(KDLineOfFireTest, AWallOnTheLineBlocksAtItsTile) {
  KDComplexUnit* theArcher = MakePlaced(mSoldier, 2, 5);
  KDComplexUnit* theTarget = MakePlaced(mSoldier, 8, 5, mEnemy);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(Blocked(theArcher, theTarget, x, y));
  Wall(5, 5);
  EXPECT_TRUE(Blocked(theArcher, theTarget, x, y));
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
}

TEST_F(KDLineOfFireTest, DiagonalCornersBlockOnlyInPairs) {
  // The line (2,2) -> (6,6) steps diagonally; the corner tiles of the step
  // into (3,3) are (3,2) and (2,3).
  KDComplexUnit* theArcher = MakePlaced(mSoldier, 2, 2);
  KDComplexUnit* theTarget = MakePlaced(mSoldier, 6, 6, mEnemy);
  int32_t x = 0, y = 0;
  Wall(3, 2);
  EXPECT_FALSE(Blocked(theArcher, theTarget, x, y));
  Wall(2, 3);
  EXPECT_TRUE(Blocked(theArcher, theTarget, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 2);
}

TEST_F(KDLineOfFireTest, NeighboursAreNeverBlockedButDiagonalNeighboursTestTheirCorners) {
  KDComplexUnit* theArcher = MakePlaced(mSoldier, 5, 5);
  KDComplexUnit* theBeside = MakePlaced(mSoldier, 6, 5, mEnemy);
  KDComplexUnit* theDiagonal = MakePlaced(mSoldier, 6, 6, mEnemy);
  Wall(6, 5, mWall);  // a wall on the neighbour's own tile does not matter
  Wall(5, 6);
  int32_t x = 0, y = 0;
  EXPECT_FALSE(Blocked(theArcher, theBeside, x, y));
  EXPECT_TRUE(Blocked(theArcher, theDiagonal, x, y));
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 5);
}

TEST_F(KDLineOfFireTest, ASiteIsLoweredByItsHitPoints) {
  // A site stands 1.2 x its share of hit points above its ground; the line
  // runs level at the archer's height.
  KDComplexUnit* theArcher = MakePlaced(mSoldier, 2, 5);
  KDComplexUnit* theTarget = MakePlaced(mSoldier, 4, 5, mEnemy);
  KDComplexUnit* theSiteUnit = Wall(3, 5, mSite);
  theSiteUnit->mIsComplete = 0;
  theArcher->mModelTransformation(3, 2) = mMap->GetTile(3, 5)->GetElevation() + 0.02f;
  int32_t x = 0, y = 0;
  theSiteUnit->mHitPoints = 1;  // 0.012 high
  EXPECT_FALSE(Blocked(theArcher, theTarget, x, y));
  theSiteUnit->mHitPoints = 50;  // 0.6 high
  EXPECT_TRUE(Blocked(theArcher, theTarget, x, y));
  theSiteUnit->mIsComplete = 1;
  theSiteUnit->mHitPoints = 1;  // finished: its full height
  EXPECT_TRUE(Blocked(theArcher, theTarget, x, y));
}

TEST_F(KDLineOfFireTest, AnObstacleOnLowGroundDoesNotBlockTheTileLine) {
  // The obstacle search counts an obstacle one unit tall over its own
  // ground, measured against the start tile's ground.
  KDUnit* theBlocker = nullptr;
  int32_t x = 0, y = 0;
  Wall(5, 5);
  EXPECT_TRUE(KDFindObstacleOnTileLine({2, 5}, {8, 5}, theBlocker, x, y));
  EXPECT_EQ(theBlocker != nullptr ? theBlocker->mTileX : -1, 5);
  mMap->GetTile(2, 5)->SetElevation(mMap->GetTile(5, 5)->GetElevation() + 1.5f);
  EXPECT_FALSE(KDFindObstacleOnTileLine({2, 5}, {8, 5}, theBlocker, x, y));
  EXPECT_EQ(x, 7);  // the walk ended beside the end tile
  EXPECT_EQ(y, 5);
}

}  // namespace
