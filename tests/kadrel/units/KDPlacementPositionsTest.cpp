// Candidate rings around a footprint, nearest footprint tiles and footprint
// rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/physics/KDPhysicsModel.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementPositions.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/map/RTSTile.h"
#include "tests/kadrel/physics/KDTestGameMap.h"

namespace {

using Tiles = std::vector<U2DPoint>;

// Checks the tile geometry behind placing and moving units: rings of candidate tiles, the
// footprint tile nearest to a point, units along a facing, and whether a unit may enter a tile or
// a class may stand on a rectangle. The fixture makes a 16-tile map and a class with a 3 x 3
// footprint before each test, and the tests then place units at known tiles. The parameterised
// classes derive from the fixture, so each case starts from a map of its own. Tests that write to
// the class table or the continent manager clear their entries, since those globals outlive the
// fixture.
class KDPlacementPositionsTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mHall = MakeClass(322, 2);
    mHall->mFootprintSize = 3;
  }
  KDUnitClass* mHall = nullptr;
};

// The list starts with (1, 1) to show that the call replaces its contents instead of appending.
// The footprint size is 2, yet ring 0 answers with the one given tile, not with the four tiles of
// the footprint.
TEST_F(KDPlacementPositionsTest, RingZeroIsTheTileItself) {
  Tiles theTiles{{1, 1}};
  KDGetRingTilesByDistance(6, 7, 2, 0, true, true, {0.0f, 0.0f}, theTiles);
  EXPECT_EQ(theTiles, (Tiles{{6, 7}}));
}

// A ring is a frame one tile wide around the footprint. Ring 1 of the single tile (6, 6) is the 3
// x 3 square 5..7 without its middle, 8 tiles. A footprint of 2 covers 6..7, so its ring 2 runs
// along the border of 4..9: 6 * 6 - 4 * 4 = 20 tiles, or 16 without the corners.
TEST_F(KDPlacementPositionsTest, RingTilesSurroundTheGrownSquareNearestFirst) {
  Tiles theTiles;
  // Ring 1 of a 1-tile footprint: the eight neighbours.
  KDCollectTilesAroundSquare(6, 6, 1, 1, true, true, {8.0f, 6.2f}, theTiles);
  ASSERT_EQ(theTiles.size(), 8u);
  // The point (8, 6.2) lies to the right of the ring. The squared distances are 1.04 for (7, 6),
  // 1.64 for (7, 7) and 2.44 for (7, 5), while the column x = 5 starts at 9.04 and so comes last.
  EXPECT_EQ(theTiles.front(), (U2DPoint{7, 6}));
  EXPECT_EQ(theTiles.back().mX, 5);
  Tiles theSorted = theTiles;
  // A sorted copy compares the set of tiles alone; the order is checked by the loop below on the
  // list as it was returned.
  std::sort(theSorted.begin(), theSorted.end(),
            [](const U2DPoint& inA, const U2DPoint& inB) { return inA.mX != inB.mX ? inA.mX < inB.mX : inA.mY < inB.mY; });
  EXPECT_EQ(theSorted, (Tiles{{5, 5}, {5, 6}, {5, 7}, {6, 5}, {6, 7}, {7, 5}, {7, 6}, {7, 7}}));
  for (size_t i = 1; i < theTiles.size(); ++i) {
    // Measured from (8, 6) instead of (8, 6.2) to stay in whole numbers. That makes (7, 5) and (7,
    // 7) tie at 2, so the check has to allow equal neighbours: the expected run is 1, 2, 2, 5, 5,
    // 9, 10, 10.
    const auto Squared = [](const U2DPoint& inP) { return (inP.mX - 8) * (inP.mX - 8) + (inP.mY - 6) * (inP.mY - 6); };
    EXPECT_LE(Squared(theTiles[i - 1]), Squared(theTiles[i])) << i;
  }
  // Ring 2 of a 2-tile footprint: around the square 5..8 grown from it,
  // its four corners included or not.
  KDCollectTilesAroundSquare(6, 6, 2, 2, true, true, {6.0f, 6.0f}, theTiles);
  EXPECT_EQ(theTiles.size(), 20u);
  for (const U2DPoint& theTile : theTiles) {
    // The two checks work together: this one puts the tile on one of the frame's four lines, the
    // next rules out a tile on such a line but beyond its ends, as (4, 20) would be.
    EXPECT_TRUE(theTile.mX == 4 || theTile.mX == 9 || theTile.mY == 4 || theTile.mY == 9);
    EXPECT_TRUE(theTile.mX >= 4 && theTile.mX <= 9 && theTile.mY >= 4 && theTile.mY <= 9);
  }
  KDCollectTilesAroundSquare(6, 6, 2, 2, false, false, {6.0f, 6.0f}, theTiles);
  EXPECT_EQ(theTiles.size(), 16u);
}

struct NearestCase {
  GE3DPoint mPoint;
  int32_t mX, mY;
};
class KDNearestFootprintTile : public KDPlacementPositionsTest, public ::testing::WithParamInterface<NearestCase> {};

TEST_P(KDNearestFootprintTile, TiesGoToTheSmallerXThenY) {
  KDComplexUnit* theHall = MakePlaced(mHall, 5, 5);  // covers 5..7 x 5..7
  // Start values that no tile of the hall has, so an output left unwritten fails the test.
  int32_t theX = -1, theY = -1;
  KDGetNearestFootprintTileToPoint(*theHall, GetParam().mPoint, theX, theY);
  EXPECT_EQ(theX, GetParam().mX);
  EXPECT_EQ(theY, GetParam().mY);
}
// The point (5.5, 9) is equally far from columns 5 and 6, and 5 wins; its row is clamped to 7. The
// point (6.5, 6.5) ties between four tiles and gets (6, 6). The last two lie outside and get the
// closest border tile and corner.
INSTANTIATE_TEST_SUITE_P(Points, KDNearestFootprintTile,
                         ::testing::Values(NearestCase{{5.5f, 9.0f, 0.0f}, 5, 7}, NearestCase{{6.5f, 6.5f, 0.0f}, 6, 6},
                                           NearestCase{{20.0f, 6.0f, 0.0f}, 7, 6},
                                           NearestCase{{0.0f, 0.0f, 0.0f}, 5, 5}));

TEST_F(KDPlacementPositionsTest, UnitsAlongTheFacingAreAppendedOnceInIdOrder) {
  KDUnitClass* theSoldier = MakeClass(320, 5);
  theSoldier->mExtent[0] = 1.0f;  // the line reaches one tile to each side
  // Placed before the other two, so the id order differs from the order along the line (7, 8, 9)
  // and the test can tell them apart.
  KDComplexUnit* theAhead = MakePlaced(theSoldier, 9, 8);
  KDComplexUnit* theOn = MakePlaced(theSoldier, 8, 8);
  KDComplexUnit* theBehind = MakePlaced(theSoldier, 7, 8);
  MakePlaced(theSoldier, 8, 9);   // beside the line
  MakePlaced(theSoldier, 10, 8);  // beyond its end
  // Facing +x: yaw -pi/2 turns (0, 1) onto (1, 0).
  const UMMatrix theAt = KDPhysicsModel::MakeTransformation(-1.5707964f, 0.0f, 0.0f, GE3DPoint{8.0f, 8.0f, 0.0f});
  // The list goes in with a unit that also stands on the line. It must not appear twice, and it
  // ends up between the two new ones, so the whole list is in id order, not just the appended
  // part.
  std::vector<KDUnit*> theUnits{theOn};
  KDCollectUnitsAlongFacing(theAt, *theSoldier, theUnits);
  // Ids follow the order of placing; the unit already listed stays once.
  EXPECT_EQ(theUnits, (std::vector<KDUnit*>{theAhead, theOn, theBehind}));
}

// The defaults describe a walker in water mode 0 entering free, usable ground, which is allowed. A
// case names just what differs from that, so a refusal can be traced to the fields it sets.
struct PassCase {
  const char* mName;
  U2DPoint mTile;
  bool mReachesEverywhere = false;
  bool mWaterTile = false;     ///< a terrain the walker cannot use
  int8_t mPassage = 0;         ///< the tile's passage value
  int32_t mWaterMode = 0;      ///< the walker's
  int32_t mOtherAction = -1;   ///< of a soldier of size 1 on the tile; -1: none
  bool mOtherHidden = false;   ///< a hidden unit lets others through
  bool mExpected = true;
};
class KDUnitPassTile : public KDPlacementPositionsTest, public ::testing::WithParamInterface<PassCase> {
 protected:
  void TearDown() override {
    // The manager is global, so the passage value written by one case would still be there for the
    // next.
    gContinentManager.ClearAll();
    KDPlacementPositionsTest::TearDown();
  }
};

TEST_P(KDUnitPassTile, WhereAMovingUnitMayBe) {
  const PassCase& c = GetParam();
  KDUnitClass* theWalker = MakeClass(330, 5);
  // Water is the one terrain closed to the walker, so flooding the tile is enough to test the
  // terrain rule.
  theWalker->mTerrainPassable.fill(1);
  theWalker->mTerrainPassable[kRTSTerrainWater] = 0;
  if (c.mReachesEverywhere) theWalker->mMovementDomain = kkdmdAir;
  KDComplexUnit* theMover = MakePlaced(theWalker, 3, 3);
  theMover->mWaterMode = c.mWaterMode;
  if (c.mWaterTile) mMap->GetTile(c.mTile.mX, c.mTile.mY)->SetTerrainType(kRTSTerrainWater, c.mTile.mX, c.mTile.mY, *mMap);
  KDStartTestGameMap(*mMap);
  // The value goes onto (8, 8) whatever tile the case names. A new case with a passage value has
  // to use that tile, or the value has no part in its result.
  gContinentManager.SetTileWeight(8, 8, c.mPassage);
  if (c.mOtherAction >= 0) {
    KDUnitClass* theSoldier = MakeClass(331, 5);
    theSoldier->mExtent[0] = 1.0f;
    KDComplexUnit* theOther = MakePlaced(theSoldier, c.mTile.mX, c.mTile.mY);
    theOther->mActionID = c.mOtherAction;
    theOther->mIsHidden = c.mOtherHidden ? 1 : 0;
  }
  EXPECT_EQ(KDCanUnitPassTile(c.mTile, *theMover), c.mExpected);
}
// The last three cases separate two rules. A visible moving unit refuses the walker and a hidden
// moving one lets it through, but a hidden idle one still blocks, because it stands in the way.
// The names become test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Tiles, KDUnitPassTile,
    ::testing::Values(PassCase{"OpenGround", {8, 8}}, PassCase{.mName = "OffTheMap", .mTile = {-1, 8}, .mExpected = false},
                      PassCase{.mName = "OffTheMapEvenForAClassThatReachesEverywhere", .mTile = {-1, 8},
                               .mReachesEverywhere = true, .mExpected = false},
                      PassCase{.mName = "AnEdgeTile", .mTile = {0, 8}, .mExpected = false},
                      PassCase{.mName = "AnEdgeTileForAClassThatReachesEverywhere", .mTile = {0, 8},
                               .mReachesEverywhere = true},
                      PassCase{.mName = "TerrainItCannotUse", .mTile = {8, 8}, .mWaterTile = true, .mExpected = false},
                      PassCase{.mName = "NegativePassageNeedsModeZero", .mTile = {8, 8}, .mPassage = -1, .mWaterMode = 1,
                               .mExpected = false},
                      PassCase{.mName = "NegativePassageModeZero", .mTile = {8, 8}, .mPassage = -1},
                      PassCase{.mName = "PositivePassageRefusesModeThree", .mTile = {8, 8}, .mPassage = 1,
                               .mWaterMode = 3, .mExpected = false},
                      PassCase{.mName = "PositivePassageModeOne", .mTile = {8, 8}, .mPassage = 1, .mWaterMode = 1},
                      PassCase{.mName = "AUnitThatRefusesIt", .mTile = {8, 8}, .mOtherAction = kkdaidPrepareToMove,
                               .mExpected = false},
                      PassCase{.mName = "AnIdleUnitThatWouldLetItThrough", .mTile = {8, 8},
                               .mOtherAction = kkdaidIdle, .mOtherHidden = true, .mExpected = false},
                      PassCase{.mName = "AMovingUnitThatLetsItThrough", .mTile = {8, 8},
                               .mOtherAction = kkdaidPrepareToMove, .mOtherHidden = true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Who keeps a moving unit off its tile although it would let it through:
// an idle unit of size 1 or more outside the mover's group.
struct InTheWayCase {
  const char* mName;
  int32_t mAction;
  // Written to the class that both units share, so the mover has this size too.
  float mSize;
  int32_t mStandingGroup;  ///< 0: none, 1 or 2: one of two groups
  int32_t mMoverGroup;
  bool mExpected;
};
class KDStandsInTheWay : public KDPlacementPositionsTest, public ::testing::WithParamInterface<InTheWayCase> {};

TEST_P(KDStandsInTheWay, OnlyAnIdleUnitOfSomeSizeOutsideTheMoversGroup) {
  const InTheWayCase& c = GetParam();
  // The groups live on the stack while the units belong to the fixture and outlive this function,
  // which is why both units are detached at the end.
  KDActiveGroup theGroups[2] = {KDActiveGroup(nullptr), KDActiveGroup(nullptr)};
  // Index 0 means no group; 1 and 2 select elements 0 and 1 of the array.
  const auto GroupOf = [&theGroups](int32_t inIndex) { return inIndex == 0 ? nullptr : &theGroups[inIndex - 1]; };
  KDUnitClass* theSoldier = MakeClass(332, 5);
  theSoldier->mExtent[0] = c.mSize;
  KDComplexUnit* theMover = MakePlaced(theSoldier, 3, 3);
  KDComplexUnit* theStanding = MakePlaced(theSoldier, 4, 3);
  theMover->mActionID = kkdaidPrepareToMove;
  theStanding->mActionID = c.mAction;
  theMover->SetActiveGroup(GroupOf(c.mMoverGroup));
  theStanding->SetActiveGroup(GroupOf(c.mStandingGroup));
  EXPECT_EQ(KDStandsInTheWayOf(*theStanding, *theMover), c.mExpected);
  EXPECT_FALSE(KDStandsInTheWayOf(*theMover, *theMover));
  theMover->SetActiveGroup(nullptr);
  theStanding->SetActiveGroup(nullptr);
}
// Being outside the mover's group includes having no group at all, as in the third case. The size
// limit is 1: a unit of 1.0 blocks, one of 0.9 does not.
INSTANTIATE_TEST_SUITE_P(
    Units, KDStandsInTheWay,
    ::testing::Values(InTheWayCase{"IdleWithoutGroups", kkdaidIdle, 1.0f, 0, 0, true},
                      InTheWayCase{"IdleInAnotherGroup", kkdaidIdle, 1.0f, 1, 2, true},
                      InTheWayCase{"IdleWhileTheMoverHasAGroup", kkdaidIdle, 1.0f, 0, 1, true},
                      InTheWayCase{"IdleInTheMoversGroup", kkdaidIdle, 1.0f, 1, 1, false},
                      InTheWayCase{"Walking", kkdaidPrepareToMove, 1.0f, 0, 0, false},
                      InTheWayCase{"IdleButSmall", kkdaidIdle, 0.9f, 0, 0, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDPlacementPositionsTest, SmallFootprintsAnswerWithTheirTileAtHeightZero) {
  KDUnitClass* theSoldier = MakeClass(320, 5);
  theSoldier->mFootprintSize = 1;
  KDComplexUnit* theUnit = MakePlaced(theSoldier, 4, 4);
  int32_t theX = 0, theY = 0;
  // The answer is the squared distance from the unit's tile (4, 4) to (7, 8): 3 * 3 + 4 * 4 = 25.
  EXPECT_FLOAT_EQ(KDGetNearestFootprintTileToTile(*theUnit, 7, 8, theX, theY), 9.0f + 16.0f);
  EXPECT_EQ(theX, 4);
  EXPECT_EQ(theY, 4);
}

TEST_F(KDPlacementPositionsTest, FootprintRectanglesNeedEveryTile) {
  KDUnitClass* theHouse = MakeClass(400, 5);
  // Terrain type 0 is the only one the house accepts, so changing a tile to type 1 is enough to
  // spoil a rectangle.
  theHouse->mTerrainPassable.fill(0);
  theHouse->mTerrainPassable[0] = 1;
  // The placement functions are given a class ID, so the class has to be listed in the table. The
  // entry is cleared at the end of the test, before the fixture is torn down.
  gUnitClasses[400] = theHouse;
  KDComplexUnit* theBuilder = MakePlaced(MakeClass(320, 5), 3, 3);
  EXPECT_TRUE(KDCanPlaceOnTileRect(mOwner, 400, 4, 4, 3, 2, 1, true));
  EXPECT_FALSE(KDCanPlaceOnTileRect(mOwner, 400, 12, 4, 4, 2, 1, true));  // reaches the outer ring
  // The tile (6, 5) is the far corner of the 3 x 2 rectangle at (4, 4), which covers 4..6 x 4..5.
  // The 2 x 2 rectangle stops at column 5 and stays usable.
  mMap->GetTile(6, 5)->SetTerrainType(1, 6, 5, *mMap);
  EXPECT_FALSE(KDCanPlaceOnTileRect(mOwner, 400, 4, 4, 3, 2, 1, true));
  EXPECT_TRUE(KDCanPlaceOnTileRect(mOwner, 400, 4, 4, 2, 2, 1, true));
  // No continent links the builder to the tiles (the map is not analysed).
  EXPECT_FALSE(KDCanPlaceFootprintAt(*theBuilder, 400, 4, 4, 2, 2, 1, true));
  theHouse->mPlacesOnOtherContinents = 1;  // no reach test: the terrain still decides
  EXPECT_FALSE(KDCanPlaceFootprintAt(*theBuilder, 400, 4, 4, 3, 2, 1, true));
  EXPECT_TRUE(KDCanPlaceFootprintAt(*theBuilder, 400, 4, 4, 2, 2, 1, true));
  gUnitClasses[400] = nullptr;
}

}  // namespace
