// Standing and placement tests: tiles, clearance between units, forests,
// the scan pattern of a tile and the search for a standing point on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

// Pins down where a unit may stand, working up from single tiles and points through the gap
// between two units to the search for a free point on a tile, and then to the rings, unloading and
// rectangles that work with tiles. The tests on the map share one base fixture, which sets up the
// map and a walking class of spacing 1, while the twin and scan tables run without it. Tile
// centres lie on whole coordinates, so tile 7 reaches from 6.5 to 7.5, and the expected points are
// worked out from that. Tests change class and unit fields in place between checks, so the order
// of the checks within a test matters.
class KDStandingTestsTest : public KDUnitMapFixture {
 protected:
  // Derived fixtures that override this must call it before they build anything, because they
  // place units on its map and use mWalker.
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mWalker = MakeWalkerClass(320, 1.0f);
  }
  /// A walking class of the given spacing that keeps others at a distance.
  KDUnitClass* MakeWalkerClass(int32_t inClassID, float inSpacing) {
    KDUnitClass* theClass = MakeClass(inClassID, 5);
    // With all terrain passable, a refusal comes from the map edge, a unit or a flag and not from
    // the ground.
    theClass->mTerrainPassable.fill(1);
    theClass->mExtent[0] = inSpacing;
    theClass->mBlockingFlag = 1;
    return theClass;
  }
  // Units made from this class share the object, so a field changed here in mid-test takes effect
  // at once on units that already exist.
  KDUnitClass* mWalker = nullptr;
};

TEST_F(KDStandingTestsTest, TilesOffTheMapRefuseEvenAClassThatReachesEverywhere) {
  KDComplexUnit* theUnit = MakeUnit(mWalker, 5.0f, 5.0f);
  mWalker->mMovementDomain = kkdmdAir;  // reaches every tile without flying
  // One tile beyond the low edge here, and far beyond the high edge of the 16-tile map in the next
  // check.
  EXPECT_FALSE(KDCanUnitStandOnTile({-1, 5}, theUnit));
  EXPECT_FALSE(KDCanUnitStandOnTile({40, 40}, theUnit));
  EXPECT_TRUE(KDCanUnitStandOnTile({0, 5}, theUnit));  // an edge tile exists
  // Back in domain 0 the same unit loses the edge tile (0, 5) but keeps the inner tile (5, 5), so
  // the edge is closed to walkers only and not to the air domain.
  mWalker->mMovementDomain = 0;
  EXPECT_FALSE(KDCanUnitStandOnTile({0, 5}, theUnit));
  EXPECT_FALSE(KDCanUnitStandOnTile({-1, 5}, theUnit));
  EXPECT_TRUE(KDCanUnitStandOnTile({5, 5}, theUnit));
}

TEST_F(KDStandingTestsTest, PointsOffTheMapOrOnItsEdgeRefuseEveryUnit) {
  KDComplexUnit* theUnit = MakeUnit(mWalker, 5.0f, 5.0f);
  EXPECT_TRUE(KDCanUnitStandAtPoint({5.2f, 5.3f}, theUnit, nullptr, nullptr, nullptr));
  // Without a unit, the class and the player are passed in its place, and the answer must be the
  // same.
  EXPECT_TRUE(KDCanUnitStandAtPoint({5.2f, 5.3f}, nullptr, mWalker, mOwner, nullptr));
  // x 0.2 lies on tile 0, which exists but is an edge tile; x -3 in the next check is off the map
  // altogether.
  EXPECT_FALSE(KDCanUnitStandAtPoint({0.2f, 5.0f}, theUnit, nullptr, nullptr, nullptr));
  EXPECT_FALSE(KDCanUnitStandAtPoint({-3.0f, 5.0f}, nullptr, mWalker, mOwner, nullptr));
}

// mDistance is the gap along x between the tested point and the other unit, and mRoom is the
// answer expected from both the pair check and the point check.
struct ClearanceCase {
  float mDistance;
  bool mRoom;
};
class KDClearanceDistance : public KDStandingTestsTest, public ::testing::WithParamInterface<ClearanceCase> {};

TEST_P(KDClearanceDistance, TwoUnitsOfSizeOneNeedRoomBeyondTheirHalfSizes) {
  KDComplexUnit* theMover = MakeUnit(mWalker, 5.0f, 5.0f);
  KDComplexUnit* theOther = MakePlaced(mWalker, 7, 7);
  // The point shares y with the other unit, so the gap is mDistance alone: 0.95 gives (7.95, 7).
  const GE2DPoint thePoint{7.0f + GetParam().mDistance, 7.0f};
  EXPECT_EQ(KDHasClearance(theMover, mWalker, *theOther, mOwner, thePoint), GetParam().mRoom);
  // An extra unit is kept clear of in the same way.
  const std::vector<KDUnit*> theExtra{theOther};
  GE2DPoint theFree{3.0f + GetParam().mDistance, 3.0f};
  std::vector<KDUnit*> theNone;
  // Only the position in row 3 of the transformation moves to (3, 3); the unit was placed on tile
  // (7, 7). Near (3, 3) it therefore counts only through the extra list, which is why a gap of 0.5
  // is refused with theExtra and accepted with the empty list.
  theOther->mModelTransformation(3, 0) = 3.0f;
  theOther->mModelTransformation(3, 1) = 3.0f;
  EXPECT_EQ(KDCanUnitStandAtPoint(theFree, theMover, nullptr, nullptr, &theExtra), GetParam().mRoom);
  EXPECT_TRUE(KDCanUnitStandAtPoint(theFree, theMover, nullptr, nullptr, &theNone));
}
// The half sizes add up to 0.5 + 0.5 = 1, yet 0.95 still passes and 0.9 does not, so the two
// values bracket a limit slightly below the plain sum.
INSTANTIATE_TEST_SUITE_P(Distances, KDClearanceDistance,
                         ::testing::Values(ClearanceCase{0.95f, true}, ClearanceCase{0.9f, false},
                                           ClearanceCase{0.5f, false}, ClearanceCase{1.2f, true}));

TEST_F(KDStandingTestsTest, PointsKeepClearOfTheUnitsOfTheirTile) {
  KDComplexUnit* theMover = MakeUnit(mWalker, 5.0f, 5.0f);
  KDComplexUnit* theOther = MakePlaced(mWalker, 7, 7);
  // The point is 0.3 from the other unit and on its tile, so it is refused both for a mover and
  // for a bare class.
  EXPECT_FALSE(KDCanUnitStandAtPoint({7.3f, 7.0f}, theMover, nullptr, nullptr, nullptr));
  EXPECT_FALSE(KDCanUnitStandAtPoint({7.3f, 7.0f}, nullptr, mWalker, mOwner, nullptr));
  // A unit of the next tile is not near the point's tile.
  EXPECT_TRUE(KDCanUnitStandAtPoint({7.0f, 8.0f}, theMover, nullptr, nullptr, nullptr));
  // The unit keeps its place on the tile; having no hit points is enough for it to stop blocking.
  theOther->mHitPoints = 0;
  EXPECT_TRUE(KDCanUnitStandAtPoint({7.3f, 7.0f}, nullptr, mWalker, mOwner, nullptr));
}

TEST_F(KDStandingTestsTest, ClearanceIgnoresTheDeadThePassThroughAndTheMoverItself) {
  KDComplexUnit* theMover = MakePlaced(mWalker, 5, 5);
  KDComplexUnit* theOther = MakePlaced(mWalker, 7, 7);
  const GE2DPoint theClose{7.3f, 7.0f};
  EXPECT_FALSE(KDHasClearance(theMover, mWalker, *theOther, mOwner, theClose));
  // The point is 0.1 from the mover's own position, so a unit that counted itself as an obstacle
  // could not make a small step.
  EXPECT_TRUE(KDHasClearance(theMover, mWalker, *theMover, mOwner, {5.1f, 5.0f}));
  // Both units share this class, so the check shows that the flag lifts the refusal but not whose
  // flag is read.
  mWalker->mPassThrough = 1;
  EXPECT_TRUE(KDHasClearance(theMover, mWalker, *theOther, mOwner, theClose));
  // Cleared again so that the next pass can only come from the other unit's missing hit points.
  mWalker->mPassThrough = 0;
  theOther->mHitPoints = 0;
  EXPECT_TRUE(KDHasClearance(theMover, mWalker, *theOther, mOwner, theClose));
}

TEST_F(KDStandingTestsTest, StandingTreesLetOnlyForestWalkersThrough) {
  KDUnitClass* theTree = MakeWalkerClass(330, 1.0f);
  theTree->mResourceType = 3;
  KDComplexUnit* theWood = MakePlaced(theTree, 7, 7);
  // The wood still holds resources, which makes it a standing tree for this test.
  theWood->mResourceAmount = 100;
  KDComplexUnit* theMover = MakeUnit(mWalker, 5.0f, 5.0f);
  // Bit 14 is cleared first so that the refusals below do not depend on the value the upgrade
  // started with.
  theMover->mClassUpgrade->mFlagWord &= ~(1u << 14);
  const GE2DPoint thePoint{7.0f, 7.0f};
  EXPECT_FALSE(KDHasClearance(theMover, mWalker, *theWood, mOwner, thePoint));
  // With no mover there is no mTreePassage to read, and the class and player alone do not open the
  // forest while bit 14 is clear.
  EXPECT_FALSE(KDHasClearance(nullptr, mWalker, *theWood, mOwner, thePoint));
  theMover->mTreePassage = 1;
  EXPECT_TRUE(KDHasClearance(theMover, mWalker, *theWood, mOwner, thePoint));
  // Taken back so that the last pass rests on bit 14 alone; either permission is enough without
  // the other.
  theMover->mTreePassage = 0;
  theMover->mClassUpgrade->mFlagWord |= 1u << 14;  // the owner's upgrade lets the class into forests
  EXPECT_TRUE(KDHasClearance(theMover, mWalker, *theWood, mOwner, thePoint));
}

struct TwinCase {
  int32_t mA, mB;
  bool mSame;
};
class KDClassTwins : public ::testing::TestWithParam<TwinCase> {};
TEST_P(KDClassTwins, EqualIdsAndTheTwinPairCountAsOneClass) {
  EXPECT_EQ(KDIsSameClassOrTwin(GetParam().mA, GetParam().mB), GetParam().mSame);
}
// The twins match in both orders. The pairs 1074 with 1450 and 1073 with 1451 each miss by one on
// one side, so a comparison by range or by only one of the ids would fail here.
INSTANTIATE_TEST_SUITE_P(Pairs, KDClassTwins,
                         ::testing::Values(TwinCase{1074, 1451, true}, TwinCase{1451, 1074, true},
                                           TwinCase{1074, 1074, true}, TwinCase{7, 7, true},
                                           TwinCase{1074, 1450, false}, TwinCase{1073, 1451, false},
                                           TwinCase{7, 8, false}));

// mDX and mDY are the offset of the scanned tile from the reference tile, so 2, 0 means two tiles
// towards higher x.
struct ScanCase {
  float mSpacing;
  int32_t mFootprint, mDX, mDY;
  bool mFullGrid;
  KDTileScanPattern mExpected;
};
class KDTileScan : public ::testing::TestWithParam<ScanCase> {};
TEST_P(KDTileScan, StartStepAndCountFollowTheSideFacingTheReference) {
  const ScanCase& theCase = GetParam();
  const KDTileScanPattern thePattern =
      KDGetTileScanPattern(theCase.mSpacing, theCase.mFootprint, theCase.mDX, theCase.mDY, theCase.mFullGrid);
  EXPECT_FLOAT_EQ(thePattern.mStartX, theCase.mExpected.mStartX);
  EXPECT_FLOAT_EQ(thePattern.mStartY, theCase.mExpected.mStartY);
  EXPECT_FLOAT_EQ(thePattern.mStepX, theCase.mExpected.mStepX);
  EXPECT_FLOAT_EQ(thePattern.mStepY, theCase.mExpected.mStepY);
  EXPECT_EQ(thePattern.mCount, theCase.mExpected.mCount);
}
// The offsets fit half a tile less half the spacing: 0.5 - 0.125 = 0.375 for spacing 0.25, whose
// four points are -0.375, -0.125, 0.125 and 0.375. One row then counts 4 and the full grid 4 * 4 =
// 16. Spacing 1 gives 0.5 - 0.5 = 0 and a single point. Full-grid mode changes the count but
// leaves start and step as they are.
INSTANTIATE_TEST_SUITE_P(
    Cells, KDTileScan,
    ::testing::Values(
        // Two to the right: four points up its low-x edge.
        ScanCase{0.25f, 1, 2, 0, false, {-0.375f, -0.375f, 0.0f, 0.25f, 4}},
        ScanCase{0.25f, 1, 2, 0, true, {-0.375f, -0.375f, 0.0f, 0.25f, 16}},
        // The reference tile itself and tiles outside the table: the grid.
        ScanCase{0.25f, 1, 0, 0, false, {-0.375f, -0.375f, 0.0f, 0.25f, 16}},
        ScanCase{0.25f, 1, 9, 9, false, {-0.375f, -0.375f, 0.0f, 0.25f, 16}},
        ScanCase{0.25f, 1, 0, -4, false, {-0.375f, -0.375f, 0.0f, 0.25f, 16}},
        // The corner nearest the reference.
        ScanCase{0.25f, 2, -1, -1, false, {0.375f, 0.375f, 0.0f, 0.0f, 1}},
        ScanCase{0.25f, 2, -1, -1, true, {0.375f, 0.375f, 0.0f, 0.0f, 16}},
        // Steps down and to the left; the row above (x-) and the column to the left (y-).
        ScanCase{0.25f, 1, 0, 2, false, {0.375f, -0.375f, -0.25f, 0.0f, 4}},
        ScanCase{0.25f, 1, -2, 0, false, {0.375f, 0.375f, 0.0f, -0.25f, 4}},
        ScanCase{0.25f, 1, 1, -1, false, {-0.375f, 0.375f, 0.25f, 0.0f, 1}},  // the footprint's corner cell
        ScanCase{0.25f, 2, 1, -1, false, {-0.375f, 0.375f, 0.25f, 0.0f, 4}},
        ScanCase{0.25f, 1, 1, 1, false, {-0.375f, -0.375f, 0.0f, 0.125f, 1}},  // half steps
        // With spacing 1 every pattern starts at the centre and scans one point.
        ScanCase{1.0f, 1, 2, 0, false, {0.0f, 0.0f, 0.0f, 1.0f, 1}},
        ScanCase{1.0f, 1, 0, 0, true, {0.0f, 0.0f, 0.0f, 1.0f, 1}},
        ScanCase{1.0f, 1, -2, 3, true, {0.0f, 0.0f, 0.0f, 1.0f, 1}}));

TEST_F(KDStandingTestsTest, FullGridWithABackwardStepRepeatsItsFirstRow) {
  // A tile above the reference scans with step x-; in full-grid mode the
  // search walks that row again and again and never reaches another one.
  KDUnitClass* theSmall = MakeWalkerClass(321, 0.25f);
  // Placed on the searched tile and then moved to y 8.4, it is 0.225 below the row at y 8.625. The
  // ends of that row, at x 8.625 and 9.375, are about 0.44 away, still under the 0.625 of the two
  // half spacings. At y 9.125 the distance is at least 0.725, so the last search finds room there.
  KDComplexUnit* theBlocker = MakePlaced(mWalker, 9, 9);
  // Below the tile's centre: it blocks the whole row next to the reference.
  theBlocker->mModelTransformation(3, 1) = 8.4f;
  // The search writes this point even when it returns false, and the check after the failed search
  // relies on that.
  GE2DPoint thePoint;
  EXPECT_FALSE(KDFindStandingPointOnTile(nullptr, theSmall, mOwner, 9, 7, 1, 9, 9, true, thePoint, nullptr, 0.0f));
  // The last point tried lies on the row next to the reference.
  EXPECT_FLOAT_EQ(thePoint.y, 9.0f - 0.375f);
  // The grid of the reference tile itself reaches the far rows.
  EXPECT_TRUE(KDFindStandingPointOnTile(nullptr, theSmall, mOwner, 9, 9, 1, 9, 9, true, thePoint, nullptr, 0.0f));
}

TEST_F(KDStandingTestsTest, StandingPointIsTheFirstFreePointFromTheReferenceSide) {
  KDUnitClass* theSmall = MakeWalkerClass(321, 0.25f);
  // Two tiles to the left of the reference: points up the low-x edge.
  GE2DPoint thePoint;
  // The reference is (9, 5), so the offset is -2, 0: x stays at 7 + 0.375, the side facing the
  // reference, and y runs through 5.375, 5.125, 4.875 and 4.625.
  ASSERT_TRUE(KDFindStandingPointOnTile(nullptr, theSmall, mOwner, 9, 5, 1, 7, 5, false, thePoint, nullptr, 0.0f));
  EXPECT_FLOAT_EQ(thePoint.x, 7.375f);
  EXPECT_FLOAT_EQ(thePoint.y, 5.375f);  // step y- from the high corner
  // A unit of the tile near that corner pushes the point along the edge.
  KDComplexUnit* theOther = MakePlaced(theSmall, 7, 5);
  // From (7.4, 5.4) the first candidate is about 0.035 away and the second about 0.276, just over
  // the 0.25 that two half spacings of 0.125 add up to.
  theOther->mModelTransformation(3, 0) = 7.4f;
  theOther->mModelTransformation(3, 1) = 5.4f;
  ASSERT_TRUE(KDFindStandingPointOnTile(nullptr, theSmall, mOwner, 9, 5, 1, 7, 5, false, thePoint, nullptr, 0.0f));
  EXPECT_FLOAT_EQ(thePoint.x, 7.375f);
  EXPECT_FLOAT_EQ(thePoint.y, 5.125f);
  // Excluded units are kept clear of too.
  KDComplexUnit* theLoose = MakeUnit(theSmall, 7.4f, 5.15f);
  // The loose unit covers the second candidate at y 5.125, while the placed one still covers the
  // first, so the third at 4.875 is the answer.
  const std::vector<KDUnit*> theExtra{theLoose};
  ASSERT_TRUE(KDFindStandingPointOnTile(nullptr, theSmall, mOwner, 9, 5, 1, 7, 5, false, thePoint, &theExtra, 0.0f));
  EXPECT_FLOAT_EQ(thePoint.y, 4.875f);
  GE2DPoint thePlaced;
  // Given the same arguments, the placement test must settle on the same point as the search.
  ASSERT_TRUE(KDTestPlacementAt(nullptr, theSmall, mOwner, 9, 5, 1, 7, 5, false, thePlaced, &theExtra, 0.0f));
  EXPECT_FLOAT_EQ(thePlaced.y, thePoint.y);
}

TEST_F(KDStandingTestsTest, AClassWithoutSizeStandsAtTheTileCentre) {
  // Spacing 0 gives no step to divide the tile by, so the centre is expected although the
  // reference lies to one side and the full grid is asked for.
  KDUnitClass* thePoint = MakeWalkerClass(322, 0.0f);
  GE2DPoint theFound;
  ASSERT_TRUE(KDFindStandingPointOnTile(nullptr, thePoint, mOwner, 9, 5, 1, 7, 5, true, theFound, nullptr, 0.0f));
  EXPECT_FLOAT_EQ(theFound.x, 7.0f);
  EXPECT_FLOAT_EQ(theFound.y, 5.0f);
}

TEST_F(KDStandingTestsTest, FootprintSubstituteIsNullWhereThePlayersDataLacksTheClass) {
  KDUnitClass* theHouse = MakeClass(400, 5);
  theHouse->mFootprintSize = 2;
  EXPECT_EQ(KDGetFootprintClassValue(mOwner, theHouse), nullptr);  // no class 306 here
  // Making class 306 is what turns the null into a value; the answer is the owner's upgrade of 306
  // and not that of the house's own class 400.
  MakeClass(306, 5);
  EXPECT_EQ(KDGetFootprintClassValue(mOwner, theHouse), mOwner->GetClassUpgrade(306));
  // The footprint picks the substitute: size 2 leads to 306 and size 3 to 307, so the class made
  // above does not help here.
  theHouse->mFootprintSize = 3;
  EXPECT_EQ(KDGetFootprintClassValue(mOwner, theHouse), nullptr);  // 307 missing
  EXPECT_EQ(KDGetFootprintClassValue(nullptr, theHouse), nullptr);
}

/// The tiles as a sorted set, to compare rings whatever their order.
std::vector<std::pair<int32_t, int32_t>> AsSet(const std::vector<U2DPoint>& inTiles) {
  // A sorted list that keeps duplicates, so a tile collected twice also makes a comparison with
  // Frame fail.
  std::vector<std::pair<int32_t, int32_t>> theSet;
  for (const U2DPoint& theTile : inTiles) theSet.emplace_back(theTile.mX, theTile.mY);
  std::sort(theSet.begin(), theSet.end());
  return theSet;
}
/// Every tile of the square [inLow, inHigh] both ways outside [inInLow, inInHigh].
std::vector<std::pair<int32_t, int32_t>> Frame(int32_t inLow, int32_t inHigh, int32_t inInLow, int32_t inInHigh) {
  // x runs outside and y inside, so the pairs come out already in the order that AsSet sorts into.
  std::vector<std::pair<int32_t, int32_t>> theSet;
  for (int32_t x = inLow; x <= inHigh; ++x) {
    for (int32_t y = inLow; y <= inHigh; ++y) {
      // A tile is left out only when both coordinates are inside the inner range: Frame(5, 8, 6,
      // 7) has 16 - 4 = 12 tiles.
      if (x < inInLow || x > inInHigh || y < inInLow || y > inInHigh) theSet.emplace_back(x, y);
    }
  }
  return theSet;
}

TEST_F(KDStandingTestsTest, AClassCollectsTheRingAndCornersAroundItsFootprint) {
  KDUnitClass* theHouse = MakeWalkerClass(402, 1.0f);
  // Placed at (6, 6), a footprint of 2 covers tiles 6 and 7 both ways, so the ring runs from 5 to
  // 8.
  theHouse->mFootprintSize = 2;
  KDComplexUnit* theUnit = MakePlaced(theHouse, 6, 6);
  // The old entry (1, 1) must be gone after a call with false, and must still come first after a
  // call with true.
  std::vector<U2DPoint> theTiles{{1, 1}};
  theHouse->CollectSurroundingTiles(theUnit, theTiles, false);
  EXPECT_EQ(AsSet(theTiles), Frame(5, 8, 6, 7));
  EXPECT_EQ(theTiles.size(), 12u);
  // Kept: the ring is appended to what the list holds.
  theTiles = {{1, 1}};
  theHouse->CollectSurroundingTiles(theUnit, theTiles, true);
  ASSERT_EQ(theTiles.size(), 13u);
  EXPECT_EQ(theTiles.front(), (U2DPoint{1, 1}));
  // Without a unit nothing is collected, but the list is still cleared, so old tiles do not pass
  // for a result.
  theHouse->CollectSurroundingTiles(nullptr, theTiles, false);
  EXPECT_TRUE(theTiles.empty());
}

TEST_F(KDStandingTestsTest, APickHitsTheFootprintOrTheNextPartOfAUnitOffTheMap) {
  KDUnitClass* theHouse = MakeWalkerClass(407, 1.0f);
  theHouse->mFootprintSize = 2;
  KDComplexUnit* theUnit = MakePlaced(theHouse, 6, 6);
  // The footprint covers (6, 6) to (7, 7); the misses touch it on three sides, and the last one
  // lies off the map.
  const std::vector<std::pair<U2DPoint, bool>> theCases{{{6, 6}, true},  {{7, 7}, true},  {{8, 6}, false},
                                                        {{6, 5}, false}, {{5, 7}, false}, {{40, 40}, false}};
  for (const auto& [theTile, theHit] : theCases) {
    EXPECT_EQ(theHouse->TestTileForUnit(theUnit, theTile.mX, theTile.mY), theHit) << theTile.mX << "," << theTile.mY;
  }
  KDComplexUnit* theCarried = MakeUnit(theHouse, 2.0f, 2.0f);
  // The unit now has no tile on the map although its model still stands at (2, 2). Picks must go
  // by the linked part, so (7, 6) hits through theUnit and (2, 2) misses.
  theCarried->mTileX = theCarried->mTileY = -10000;
  EXPECT_FALSE(theHouse->TestTileForUnit(theCarried, 6, 6));
  theCarried->mTargetState.mNextChainPart = theUnit;
  EXPECT_TRUE(theHouse->TestTileForUnit(theCarried, 7, 6));
  EXPECT_FALSE(theHouse->TestTileForUnit(theCarried, 2, 2));
  theCarried->mTargetState.mNextChainPart = nullptr;
}

// mNoOwnTile is an input that sets flag 53 on the class; mOwnTileFirst is the expected result,
// that the target's own tile leads the list.
struct FootprintRingCase {
  const char* mName;
  float mSpacing;
  int32_t mResourceType;
  bool mNoOwnTile;
  bool mOwnTileFirst;
};
class KDFootprintRing : public KDStandingTestsTest, public ::testing::WithParamInterface<FootprintRingCase> {};

TEST_P(KDFootprintRing, NearestTheRequesterFirstAndTheOwnTileOnlyForSmallUnits) {
  const FootprintRingCase& theCase = GetParam();
  KDUnitClass* theClass = MakeWalkerClass(403, theCase.mSpacing);
  theClass->mResourceType = theCase.mResourceType;
  if (theCase.mNoOwnTile) theClass->mFlags.Set(53);
  KDComplexUnit* theTarget = MakePlaced(theClass, 8, 8);
  KDComplexUnit* theRequester = MakeUnit(mWalker, 5.0f, 8.0f);
  std::vector<U2DPoint> theTiles;
  KDCollectFootprintRingOfUnit(*theRequester, *theTarget, true, theTiles);
  // Index of the first true ring tile: 1 when the target's own tile comes first, else 0. The list
  // then holds 9 or 8 tiles.
  const size_t theRing = theCase.mOwnTileFirst ? 1 : 0;
  ASSERT_EQ(theTiles.size(), 8 + theRing);
  if (theCase.mOwnTileFirst) EXPECT_EQ(theTiles.front(), (U2DPoint{8, 8}));
  // The requester stands at (5, 8), so (7, 8) is nearest with a squared distance of 4; (7, 7) and
  // (7, 9) follow with 5.
  EXPECT_EQ(theTiles[theRing], (U2DPoint{7, 8}));
  const auto Distance = [](const U2DPoint& t) { return (t.mX - 5) * (t.mX - 5) + (t.mY - 8) * (t.mY - 8); };
  // Equal neighbours are allowed because tiles such as (7, 7) and (7, 9) tie, and their order is
  // left open.
  for (size_t i = theRing + 1; i < theTiles.size(); ++i) EXPECT_LE(Distance(theTiles[i - 1]), Distance(theTiles[i]));
  EXPECT_EQ(AsSet({theTiles.begin() + static_cast<std::ptrdiff_t>(theRing), theTiles.end()}), Frame(7, 9, 8, 8));
}

// Spacing 0.5 still gets the own tile and 0.6 does not. The last two cases keep the small spacing,
// so the resource type or the flag alone must remove the tile.
INSTANTIATE_TEST_SUITE_P(Classes, KDFootprintRing,
                         ::testing::Values(FootprintRingCase{"Small", 0.5f, 0, false, true},
                                           FootprintRingCase{"Large", 0.6f, 0, false, false},
                                           FootprintRingCase{"Tree", 0.5f, 3, false, false},
                                           FootprintRingCase{"KeepsOffItsTile", 0.5f, 0, true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDStandingTestsTest, WithoutAUnitTheRingLiesTheGivenDistanceOut) {
  KDComplexUnit* theRequester = MakeUnit(mWalker, 4.0f, 8.0f);
  std::vector<U2DPoint> theTiles;
  // Footprint 1 at distance 2 gives the square from 6 to 10 without 7 to 9, which is 25 - 9 = 16
  // tiles, plus the centre tile. The centre comes first although (6, 8) is nearer to the
  // requester.
  KDCollectFootprintRing(*theRequester, nullptr, 8, 8, 1, 2, true, theTiles);
  ASSERT_EQ(theTiles.size(), 17u);
  EXPECT_EQ(theTiles[0], (U2DPoint{8, 8}));
  EXPECT_EQ(theTiles[1], (U2DPoint{6, 8}));
  EXPECT_EQ(AsSet({theTiles.begin() + 1, theTiles.end()}), Frame(6, 10, 7, 9));
}

class KDUnloadAtTileTest : public KDStandingTestsTest {
 protected:
  // The base must run first, since the hall and the passenger need its map and mWalker.
  void SetUp() override {
    KDStandingTestsTest::SetUp();
    mHall = MakeWalkerClass(404, 1.0f);
    mHall->mFootprintSize = 1;
    mHallUnit = MakePlaced(mHall, 8, 5);
    mPassenger = MakeUnit(mWalker, 3.0f, 3.0f);
    mRock = MakeWalkerClass(405, 1.0f);
    // Apart from its id, flag 26 is all that sets the rock's class apart from mWalker.
    mRock->mFlags.Set(26);
  }
  KDUnitClass* mHall = nullptr;
  KDUnitClass* mRock = nullptr;
  KDComplexUnit* mHallUnit = nullptr;
  KDComplexUnit* mPassenger = nullptr;
};

TEST_F(KDUnloadAtTileTest, TheFirstTileWithRoomAndAClearLineToTheTransportWins) {
  MakePlaced(mRock, 6, 5);  // between (5, 5) and the hall
  // The first tile is off the map. The second has room, but the rock lies on its line to the hall
  // at (8, 5), so the third, right beside the hall, wins.
  const std::vector<U2DPoint> theTiles{{-1, 5}, {5, 5}, {7, 6}};
  GE2DPoint thePoint;
  ASSERT_TRUE(KDCanUnloadAtAnyTile(theTiles, *mPassenger, *mHallUnit, false, thePoint, 0.0f));
  // Half a tile of tolerance checks which tile was chosen and not the exact point on it.
  EXPECT_NEAR(thePoint.x, 7.0f, 0.5f);
  EXPECT_NEAR(thePoint.y, 6.0f, 0.5f);
  // Without the line test the rock no longer matters.
  ASSERT_TRUE(KDCanUnloadAtAnyTile(theTiles, *mPassenger, *mHallUnit, true, thePoint, 0.0f));
  // The order of the list decides: (5, 5) wins although (7, 6) is closer to the hall.
  EXPECT_NEAR(thePoint.x, 5.0f, 0.5f);
  EXPECT_NEAR(thePoint.y, 5.0f, 0.5f);
}

TEST_F(KDUnloadAtTileTest, TilesOffTheMapOrHoldingAUnitThatRefusesGiveNothing) {
  KDComplexUnit* theRock = MakePlaced(mRock, 7, 6);
  MakePlaced(mWalker, 7, 4);
  GE2DPoint thePoint;
  // The three tiles fail for different reasons: a rock, a unit that leaves no room, and a place
  // off the map.
  EXPECT_FALSE(KDCanUnloadAtAnyTile({{7, 6}, {7, 4}, {40, 40}}, *mPassenger, *mHallUnit, true, thePoint, 0.0f));
  EXPECT_FALSE(KDCanUnloadAtAnyTile({}, *mPassenger, *mHallUnit, true, thePoint, 0.0f));
  theRock->mHitPoints = 0;  // a destroyed rock lets units over it
  // The tile still held by the walker is listed first, so the search has to go on past a refusal.
  ASSERT_TRUE(KDCanUnloadAtAnyTile({{7, 4}, {7, 6}}, *mPassenger, *mHallUnit, true, thePoint, 0.0f));
  EXPECT_NEAR(thePoint.x, 7.0f, 0.5f);
  EXPECT_NEAR(thePoint.y, 6.0f, 0.5f);
}

struct RectangleCase {
  const char* mName;
  int32_t mFilter;
  bool mFound;
  GE2DPoint mLow, mHigh;
};
class KDUnitsRectangle : public KDStandingTestsTest, public ::testing::WithParamInterface<RectangleCase> {};

TEST_P(KDUnitsRectangle, SpansTheTilesOfTheUnitsTheFilterKeeps) {
  const RectangleCase& theCase = GetParam();
  KDUnitClass* theLand = MakeWalkerClass(406, 1.0f);
  // Only terrain entry 0 stays passable, which is what separates this class from mWalker under
  // filters 1 and 2.
  theLand->mTerrainPassable.fill(0);
  theLand->mTerrainPassable[0] = 1;
  // The two land units give the corners crosswise: low x and high y come from (3, 9), low y and
  // high x from (6, 2). The null entry in the middle must be skipped.
  std::vector<KDUnit*> theUnits{MakePlaced(theLand, 3, 9), MakePlaced(theLand, 6, 2), nullptr,
                                MakePlaced(mWalker, 10, 7), MakePlaced(mWalker, 11, 8)};
  GE2DPoint theLow{-1.0f, -1.0f}, theHigh{-1.0f, -1.0f};
  EXPECT_EQ(KDGetRectangleOfUnits(theUnits, theLow, theHigh, theCase.mFilter), theCase.mFound);
  EXPECT_FLOAT_EQ(theLow.x, theCase.mLow.x);
  EXPECT_FLOAT_EQ(theLow.y, theCase.mLow.y);
  EXPECT_FLOAT_EQ(theHigh.x, theCase.mHigh.x);
  EXPECT_FLOAT_EQ(theHigh.y, theCase.mHigh.y);
  // A list holding nothing but a null has no rectangle, even with filter 0.
  theUnits.resize(1);
  theUnits[0] = nullptr;
  EXPECT_FALSE(KDGetRectangleOfUnits(theUnits, theLow, theHigh, 0));
}

// Filter 0 keeps all four units, 1 the two of the land class and 2 the two walkers.
INSTANTIATE_TEST_SUITE_P(Filters, KDUnitsRectangle,
                         ::testing::Values(RectangleCase{"All", 0, true, {3, 2}, {11, 9}},
                                           RectangleCase{"WithoutWater", 1, true, {3, 2}, {6, 9}},
                                           RectangleCase{"WithWater", 2, true, {10, 7}, {11, 8}}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
