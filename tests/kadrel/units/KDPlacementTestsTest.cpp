// Placement tests: the map's outer ring, terrain and level ground, the
// player's own wall pieces, the editor's rules and footprints over the edge.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDPlacementTests.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "rts/map/RTSTile.h"

namespace {

// Checks where classes may be placed and what happens to units already standing there. The fixture
// lists a house and a wall class in the global class table, because the placement functions look
// classes up by ID, and finds the map's outermost column so that cases can count back from the
// edge. Tests then change one condition at a time, such as terrain, height, ownership or spacing,
// and compare the answers before and after. Derived fixtures add walkers and building sites; they
// drop the units' goals first, then let this one clear the table and the editor mode.
class KDPlacementTestsTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mHouse = MakeRegistered(400, 1);
    mWall = MakeRegistered(401, 1);
    mWall->mFlags.Set(26);  // a wall piece
    while (mMap->GetTile(mLast + 1, 5) != nullptr) ++mLast;
  }
  void TearDown() override {
    // The table is global and would otherwise keep pointers to this test's classes. This goes by
    // the recorded IDs, so a class that a test lists has to come from MakeRegistered to be removed
    // again.
    for (int32_t theID : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    gEditorMode = 0;
    KDUnitMapFixture::TearDown();
  }
  /// A land class listed in the class table, of the given footprint.
  KDUnitClass* MakeRegistered(int32_t inClassID, int32_t inFootprint) {
    KDUnitClass* theClass = MakeClass(inClassID, 5);
    // Terrain 0 alone is passable, so a flooded tile refuses these classes.
    theClass->mTerrainPassable.fill(0);
    theClass->mTerrainPassable[0] = 1;
    theClass->mFootprintSize = inFootprint;
    gUnitClasses[static_cast<size_t>(inClassID)] = theClass;
    mRegistered.push_back(inClassID);
    return theClass;
  }
  void Flood(int32_t inX, int32_t inY) { mMap->GetTile(inX, inY)->SetTerrainType(kRTSTerrainWater, inX, inY, *mMap); }
  // Asks for the player mOwner with fixed options, so that tests vary just the class and the tile.
  bool Place(int32_t inClassID, int32_t inX, int32_t inY) {
    return KDCanPlaceClassAtWithDefaults(mOwner, inClassID, inX, inY, false, 1, nullptr, true);
  }

  KDUnitClass* mHouse = nullptr;
  KDUnitClass* mWall = nullptr;
  std::vector<int32_t> mRegistered;
  int32_t mLast = 0;  ///< the outermost column (and row) of tiles
};

/// Coordinates from 100 up count back from the outermost tile (100: the
/// outermost, 101: the one inside it).
int32_t Resolve(int32_t inValue, int32_t inLast) { return inValue >= 100 ? inLast - (inValue - 100) : inValue; }

// Both coordinates are in the notation of Resolve: with an outermost tile of 15, 100 stands for 15
// and 101 for 14.
struct TileCase {
  int32_t mX, mY;
  bool mPlaceable;
};
class KDPlacementRing : public KDPlacementTestsTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(KDPlacementRing, TheOuterRingAndTilesOffTheMapRefuseEveryClass) {
  EXPECT_EQ(Place(400, Resolve(GetParam().mX, mLast), Resolve(GetParam().mY, mLast)), GetParam().mPlaceable);
}
// The refused cases touch three sides of the ring and one tile off the map. The tiles (1, 1) and
// (101, 101) are the innermost corners next to the ring, which shows that it is one tile wide.
INSTANTIATE_TEST_SUITE_P(Tiles, KDPlacementRing,
                         ::testing::Values(TileCase{0, 5, false}, TileCase{5, 0, false}, TileCase{100, 5, false},
                                           TileCase{5, 100, false}, TileCase{-1, 5, false}, TileCase{1, 1, true},
                                           TileCase{101, 101, true}, TileCase{7, 8, true}));

TEST_F(KDPlacementTestsTest, TerrainLevelGroundAndUnknownClassesDecide) {
  // The same call succeeds before the flood, so the refusal after it comes from the terrain.
  EXPECT_TRUE(Place(400, 6, 6));
  Flood(6, 6);
  EXPECT_FALSE(Place(400, 6, 6));
  EXPECT_FALSE(Place(402, 7, 7));  // no such class
  // A steep vertex under the tile.
  mMap->GetTerrainMesh().SetZ(8, 8, 3.0f);
  EXPECT_FALSE(Place(400, 8, 8));
  // Lifts the demand for level ground for this class; the raised vertex is still there when the
  // tile is accepted.
  mHouse->mBuildOnElevation = 1;
  EXPECT_TRUE(Place(400, 8, 8));
}

// The tile stays flooded throughout, so a yes can come only from the standing piece. It counts for
// its own player and its own class, while it has hit points and is of a wall kind.
TEST_F(KDPlacementTestsTest, ThePlayersOwnWallPieceLetsTheWallBeBuiltAgain) {
  Flood(6, 6);  // the tile refuses new pieces
  EXPECT_FALSE(KDCanBuildClassAt(mOwner, 401, 6, 6, false));
  KDComplexUnit* thePiece = MakePlaced(mWall, 6, 6);
  EXPECT_TRUE(KDCanBuildClassAt(mOwner, 401, 6, 6, false));
  EXPECT_FALSE(KDCanBuildClassAt(mEnemy, 401, 6, 6, false));  // someone else's wall
  EXPECT_FALSE(KDCanBuildClassAt(mOwner, 400, 6, 6, false));  // another class
  thePiece->mHitPoints = 0;
  EXPECT_FALSE(KDCanBuildClassAt(mOwner, 401, 6, 6, false));
  // Restored so that the next refusal is due to the kind alone, not to the missing hit points.
  thePiece->mHitPoints = 100;
  mWall->mKind = 25;  // a gate is no wall piece
  EXPECT_FALSE(KDCanBuildClassAt(mOwner, 401, 6, 6, false));
}

TEST_F(KDPlacementTestsTest, EditorClassesNeedOnlyTheFourNeighbours) {
  gEditorMode = 1;
  // Neither ID is in the class table, and (6, 6) is under water, yet both are accepted there. The
  // tile (0, 6) is refused: its neighbour (-1, 6) is off the map.
  for (const int32_t theID : {359, 1781}) {
    const GE2DPoint thePoint{6.0f, 6.0f};
    Flood(6, 6);
    EXPECT_TRUE(KDCanPlaceClassAtByMode(mOwner, theID, thePoint, 6, 6, true, 0, nullptr, false)) << theID;
    EXPECT_FALSE(KDCanPlaceClassAtByMode(mOwner, theID, {0.0f, 6.0f}, 0, 6, true, 0, nullptr, false)) << theID;
  }
  // Other classes keep the terrain test in the editor, with level ground.
  EXPECT_FALSE(KDCanPlaceClassAtByMode(mOwner, 400, {6.0f, 6.0f}, 6, 6, true, 0, nullptr, false));
  EXPECT_TRUE(KDCanPlaceClassAtByMode(mOwner, 400, {7.0f, 7.0f}, 7, 7, true, 0, nullptr, false));
}

// Just mX goes through Resolve; mY is taken as it stands, so rows cannot be counted back from the
// edge here.
struct FootprintCase {
  int32_t mX, mY;
  bool mPlaceable;
};
class KDPlacementFootprint : public KDPlacementTestsTest, public ::testing::WithParamInterface<FootprintCase> {};

TEST_P(KDPlacementFootprint, EveryTileOfTheFootprintMustPass) {
  KDUnitClass* theHall = MakeRegistered(410, 3);
  Flood(9, 3);
  EXPECT_EQ(KDCanPlaceClassFootprint(*theHall, mOwner, Resolve(GetParam().mX, mLast), GetParam().mY),
            GetParam().mPlaceable);
}
// The given tile is the corner with the smallest coordinates, and a size of 3 covers two more each
// way. With an outermost column of 15, 103 covers 12..14 and passes, while 102 covers 13..15 and
// touches the ring. The corner (7, 2) covers 7..9 x 2..4 and with it the water at (9, 3).
INSTANTIATE_TEST_SUITE_P(Corners, KDPlacementFootprint,
                         ::testing::Values(FootprintCase{5, 5, true}, FootprintCase{103, 5, true},
                                           FootprintCase{102, 5, false},  // its last column on the outer ring
                                           FootprintCase{101, 5, false},  // over the edge
                                           FootprintCase{-1, 5, false}, FootprintCase{3, 1, true},
                                           FootprintCase{7, 2, false}));  // covers the flooded tile

TEST_F(KDPlacementTestsTest, WallTilesTakeThePlacementOfTheirClass) {
  EXPECT_TRUE(KDCanPlaceUnitAtTile(mWall, {5, 5}, mOwner));
  EXPECT_FALSE(KDCanPlaceUnitAtTile(mWall, {0, 5}, mOwner));
  EXPECT_FALSE(KDCanPlaceUnitAtTile(nullptr, {5, 5}, mOwner));
}

}  // namespace

namespace {

struct SpacingCase {
  float mDistance;
  bool mFree;
};
class KDPlacementSpacing : public KDPlacementTestsTest, public ::testing::WithParamInterface<SpacingCase> {};

// The needed distance is half the sum of both extents: (1.0 + 0.6) / 2 = 0.8. So 0.79 is too close
// and 0.82 is free.
TEST_P(KDPlacementSpacing, UnitsWithinHalfTheTwoRadiiAreTooClose) {
  mHouse->mExtent[0] = 1.0f;
  mWall->mExtent[0] = 0.6f;
  MakePlaced(mWall, 6, 6);
  const GE2DPoint thePoint{6.0f + GetParam().mDistance, 6.0f};
  // Rounds to the nearest tile, since tile centres lie on whole numbers. At distance 0.5 the point
  // falls on tile 7 while the wall is on 6, so the search has to look beyond the point's own tile.
  const auto theTile = static_cast<int32_t>(std::floor(thePoint.x + 0.5f));
  EXPECT_EQ(KDIsSpacingFreeAround(*mHouse, thePoint, theTile, 6), GetParam().mFree);
}
INSTANTIATE_TEST_SUITE_P(Distances, KDPlacementSpacing,
                         ::testing::Values(SpacingCase{0.0f, false}, SpacingCase{0.79f, false},
                                           SpacingCase{0.5f, false}, SpacingCase{0.82f, true},
                                           SpacingCase{3.0f, true}));

// With extents of 1.0 the needed distance is 1.0, and the two are 0.5 apart. Nothing but the set
// bits changes between the three calls, so the last answer shows that bit 421 must be set on both
// classes.
TEST_F(KDPlacementTestsTest, ClassesOfTheCrowdingSetKeepNoSpacingBetweenThem) {
  mHouse->mExtent[0] = 1.0f;
  mWall->mExtent[0] = 1.0f;
  MakePlaced(mWall, 6, 6);
  EXPECT_FALSE(KDIsSpacingFreeAround(*mHouse, {6.5f, 6.0f}, 7, 6));
  mHouse->mUnitSetBits.Reset(512);
  mHouse->mUnitSetBits.Set(421);
  EXPECT_FALSE(KDIsSpacingFreeAround(*mHouse, {6.5f, 6.0f}, 7, 6));  // one of the two is not enough
  mWall->mUnitSetBits.Reset(512);
  mWall->mUnitSetBits.Set(421);
  EXPECT_TRUE(KDIsSpacingFreeAround(*mHouse, {6.5f, 6.0f}, 7, 6));
}

struct NotifyCase {
  const char* mName;
  bool mAllUnits;
  bool mEnemyTold;
};
class KDNotifyFootprint : public KDPlacementTestsTest, public ::testing::WithParamInterface<NotifyCase> {
 protected:
  void TearDown() override {
    // The notification gives units move goals; these are dropped before the base fixture tears the
    // units down.
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDPlacementTestsTest::TearDown();
  }
  /// An idle walker of the player on the tile.
  KDComplexUnit* Idle(KDUnitClass* inClass, int32_t inX, int32_t inY, KDPlayer* inOwner) {
    KDComplexUnit* theUnit = MakePlaced(inClass, inX, inY, inOwner);
    theUnit->mActionID = kkdaidIdle;
    return theUnit;
  }
};

TEST_P(KDNotifyFootprint, UnitsOnTheSquareAreToldToMakeRoom) {
  KDUnitClass* theWalker = MakeRegistered(402, 1);
  // Both players get a speed for the walker, so that an enemy left alone is explained by the
  // filter and not by a unit that cannot move.
  mOwner->GetClassUpgrade(402)->mSpeed = 2.0f;
  mEnemy->GetClassUpgrade(402)->mSpeed = 2.0f;
  mHouse->mFootprintSize = 3;
  KDComplexUnit* theOwn = Idle(theWalker, 8, 8, mOwner);
  // On the corner (9, 9) of the square, so being left alone is due to its action and not to its
  // place.
  KDComplexUnit* theBusy = MakePlaced(theWalker, 9, 9, mOwner);
  theBusy->mActionID = kkdaidPrepareToMove;
  KDComplexUnit* theEnemy = Idle(theWalker, 7, 7, mEnemy);
  KDComplexUnit* theOutside = Idle(theWalker, 11, 8, mOwner);
  // The house's 3 x 3 square centred on (8, 8): 7..9 on both axes. A unit
  // told to make room is given a move off it.
  KDNotifyUnitsOnFootprint(nullptr, *mHouse, mOwner, U2DPoint{8, 8}, GetParam().mAllUnits);
  const auto Told = [](const KDComplexUnit* inUnit) { return inUnit->mCurrentGoal != nullptr; };
  // Stops the test here on failure, because the goal is dereferenced below.
  ASSERT_TRUE(Told(theOwn)) << "an idle unit of the player";
  EXPECT_FALSE(Told(theBusy)) << "a busy one is not asked";
  EXPECT_EQ(Told(theEnemy), GetParam().mEnemyTold);
  EXPECT_FALSE(Told(theOutside)) << "off the footprint";
  GE3DPoint theTarget;
  theOwn->mCurrentGoal->GetTargetPoint(theTarget);
  EXPECT_FALSE(theTarget.x >= 7.0f && theTarget.x <= 9.0f && theTarget.y >= 7.0f && theTarget.y <= 9.0f)
      << "it goes off the footprint";
}
INSTANTIATE_TEST_SUITE_P(Filters, KDNotifyFootprint,
                         ::testing::Values(NotifyCase{"OnlyTheOwnAndFriendly", false, false},
                                           NotifyCase{"AllUnits", true, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace

namespace {

// Building sites: who stands in a site's way, who must give way, the
// builder's wait for a clear site and the wall pieces' excluded tiles.
class KDBuildSiteTest : public KDPlacementTestsTest {
 protected:
  void SetUp() override {
    KDPlacementTestsTest::SetUp();
    mWalker = MakeRegistered(402, 1);
    // Without a speed a unit counts as something that blocks the site, not as one that can be
    // asked to leave.
    mOwner->GetClassUpgrade(402)->mSpeed = 2.0f;
    mHouse->mFootprintSize = 2;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    // Clears the excluded tiles, which a test adds to a global manager.
    gContinentManager.ClearAll();
    KDPlacementTestsTest::TearDown();
  }
  KDComplexUnit* Idle(int32_t inX, int32_t inY) {
    KDComplexUnit* theUnit = MakePlaced(mWalker, inX, inY);
    theUnit->mActionID = kkdaidIdle;
    return theUnit;
  }
  /// An unfinished house of the owner on tiles (8, 8) to (9, 9).
  KDComplexUnit* MakeSite() {
    KDComplexUnit* theSite = MakePlaced(mHouse, 8, 8);
    theSite->mHitPoints = 1;
    theSite->mIsComplete = 0;
    return theSite;
  }

  KDUnitClass* mWalker = nullptr;
};

// Two calls split the units of one tile. KDGetUnitsOnTile lists those that block, here the piece,
// and KDIsBuildTileFree lists those that must give way, here the walker. Both replace the list
// they are given, which is why it goes in holding the wrong unit each time.
TEST_F(KDBuildSiteTest, BlockersStandInTheWayAndWalkersMustGiveWay) {
  mOwner->GetClassUpgrade(401)->mSpeed = 0.0f;  // a piece that cannot move blocks
  KDComplexUnit* thePiece = MakePlaced(mWall, 5, 5);  // the owner's standing wall piece
  KDComplexUnit* theWalker = Idle(5, 5);
  std::vector<KDUnit*> theUnits{theWalker};
  EXPECT_TRUE(KDGetUnitsOnTile(mOwner, 400, {5, 5}, false, theUnits, false));
  EXPECT_EQ(theUnits, std::vector<KDUnit*>{thePiece});
  EXPECT_FALSE(KDIsBuildTileFree(mOwner, 400, {5, 5}, false, theUnits));
  EXPECT_EQ(theUnits, std::vector<KDUnit*>{theWalker});
  // An empty tile: nothing in the way, free; a tile off the map is neither.
  EXPECT_FALSE(KDGetUnitsOnTile(mOwner, 400, {6, 6}, false, theUnits, false));
  EXPECT_TRUE(theUnits.empty());
  EXPECT_TRUE(KDIsBuildTileFree(mOwner, 400, {6, 6}, false, theUnits));
  EXPECT_FALSE(KDIsBuildTileFree(mOwner, 400, {-1, 6}, false, theUnits));
  EXPECT_FALSE(KDGetUnitsOnTile(mOwner, 400, {-1, 6}, false, theUnits, false));
}

TEST_F(KDBuildSiteTest, TheBuilderWaitsWhileAWalkerIsToldToLeaveTheSite) {
  KDComplexUnit* theSite = MakeSite();
  KDComplexUnit* theWorker = MakePlaced(mWalker, 11, 8);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  EXPECT_TRUE(theGoal.TestSiteClear(*theWorker)) << "only the site stands on its tiles";
  // The tile (9, 9) is the far corner of the site's 2 x 2 square, so the test has to cover the
  // whole footprint and not just its first tile.
  KDComplexUnit* theWalker = Idle(9, 9);
  // The call does more than answer: it also gives the walker its goal to leave, which the next
  // checks read.
  EXPECT_FALSE(theGoal.TestSiteClear(*theWorker));
  ASSERT_NE(theWalker->mCurrentGoal, nullptr) << "asked to make room";
  GE3DPoint theTarget;
  theWalker->mCurrentGoal->GetTargetPoint(theTarget);
  // The bounds are the site's tiles 8..9 widened by half a tile, so a target on the rim of the
  // site fails as well.
  EXPECT_FALSE(theTarget.x >= 7.5f && theTarget.x <= 9.5f && theTarget.y >= 7.5f && theTarget.y <= 9.5f);
  // A farm's site never waits.
  mHouse->mFlags.Set(53);
  EXPECT_TRUE(theGoal.TestSiteClear(*theWorker));
}

// The wall piece has speed 0 and cannot make room. The second call shows that having tried once
// does not let the builder start anyway.
TEST_F(KDBuildSiteTest, AnotherBuildingOnTheSiteIsNotAskedAndHoldsItUp) {
  KDComplexUnit* theSite = MakeSite();
  mOwner->GetClassUpgrade(401)->mSpeed = 0.0f;
  MakePlaced(mWall, 9, 8);
  KDComplexUnit* theWorker = MakePlaced(mWalker, 11, 8);
  KDUGBuildRepair theGoal(mOwner, theSite, 1);
  EXPECT_FALSE(theGoal.TestSiteClear(*theWorker));
  EXPECT_FALSE(theGoal.TestSiteClear(*theWorker));
}

// The same tile refuses the wall and accepts the house, and the wall is accepted one tile further.
// The refusal therefore depends on the class and the tile together.
TEST_F(KDBuildSiteTest, WallPiecesStayOffTheAnalysisExcludedTiles) {
  gContinentManager.AddExcludedTile({6, 6});
  EXPECT_TRUE(KDIsExcludedTile(gContinentManager, {6, 6}));
  EXPECT_FALSE(KDIsExcludedTile(gContinentManager, {6, 7}));
  EXPECT_FALSE(Place(401, 6, 6));
  EXPECT_TRUE(Place(401, 6, 7));
  EXPECT_TRUE(Place(400, 6, 6)) << "only wall pieces are kept off";
}

}  // namespace
