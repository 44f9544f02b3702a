// Refining a new route: whose routes are refined, waypoints pulled towards
// the straight line, a step kept off a blocked side and a waypoint past a
// blocked corner left where it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/units/KDGoalTestSupport.h"
#include "kadrel/units/KDStandingTests.h"
#include "kadrel/units/KDUnitMapFixture.h"

namespace {

// Calls have an order here: MakeRouted gives the unit its owner, game speed and goal, Block or a
// change of those settings follows, and Deliver comes last because the route is refined while it
// is handed over.
class KDUnitClassRefinePathTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    mClass = MakeClass(520, 5);
    mClass->mTerrainPassable.fill(0);
    mClass->mTerrainPassable[0] = 1;
    mClass->mMovementDomain = kkdmdLand;
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    // This pointer does not lead to a real computer player, so it is cleared before the base
    // fixture takes the player down.
    mOwner->mComputerPlayer = nullptr;
    gWorld.mGameSpeed = 1.0f;
    KDUnitMapFixture::TearDown();
  }
  /// A unit at (4, 4) of a computer player (only the player's presence as
  /// one is read) at game speed 15.
  KDComplexUnit* MakeRouted() {
    mOwner->mComputerPlayer = reinterpret_cast<KDComputerPlayer*>(mOwner);
    gWorld.mGameSpeed = 15.0f;
    KDComplexUnit* theUnit = MakePlaced(mClass, 4, 4);
    // The refining looks at the current goal as well as the speed, so the unit needs one; its
    // target is the end of mZigzag.
    theUnit->AddGoal(KDTestMove(GE3DPoint{8.0f, 6.0f, 0.0f}), 0);
    return theUnit;
  }
  // Needs a unit to exist already, since the check asks whether the first unit could stand on the
  // tile.
  void Block(int32_t inX, int32_t inY) {
    mMap->GetTile(inX, inY)->SetTerrainType(1, inX, inY, *mMap);
    ASSERT_FALSE(KDCanUnitStandOnTile(U2DPoint{inX, inY}, mUnits.front()));
  }
  /// The route (5, 5), (6, 5), (8, 6), end first as the path manager
  /// hands it over, refined on delivery.
  static void Deliver(KDComplexUnit* inUnit, const std::vector<GE3DPoint>& inRoute) {
    // The list is turned round for SetPath, and the stored waypoints are in travel order again:
    // index 0 is the first one to reach.
    inUnit->SetPath(std::vector<GE3DPoint>(inRoute.rbegin(), inRoute.rend()), true);
  }
  static GE2DPoint Waypoint(const KDComplexUnit* inUnit, size_t inIndex) {
    return {inUnit->mWaypoints[inIndex].mPoint.x, inUnit->mWaypoints[inIndex].mPoint.y};
  }

  KDUnitClass* mClass = nullptr;
  const std::vector<GE3DPoint> mZigzag{{5.0f, 5.0f, 0.0f}, {6.0f, 5.0f, 0.0f}, {8.0f, 6.0f, 0.0f}};
};

struct WhoseCase {
  const char* mName;
  bool mComputer;
  float mGameSpeed;
  bool mPlayerGoal;
  uint8_t mDomain;
  bool mRefined;
};

class KDUnitClassRefineWhose : public KDUnitClassRefinePathTest, public ::testing::WithParamInterface<WhoseCase> {};

TEST_P(KDUnitClassRefineWhose, OnlyAComputerPlayersLandRouteAtSpeedOrByOrderIsRefined) {
  const WhoseCase& theCase = GetParam();
  mClass->mMovementDomain = theCase.mDomain;
  KDComplexUnit* theUnit = MakeRouted();
  // MakeRouted has set a computer player at speed 15, so the values of the case must replace them
  // before delivery.
  if (!theCase.mComputer) mOwner->mComputerPlayer = nullptr;
  gWorld.mGameSpeed = theCase.mGameSpeed;
  theUnit->mCurrentGoal->mPlayerInitiated = theCase.mPlayerGoal ? 1 : 0;
  Deliver(theUnit, mZigzag);
  ASSERT_EQ(theUnit->mWaypoints.size(), 3u);
  // The first waypoint comes onto the line from the unit to (6, 5), on its
  // own tile: (5.2, 4.6).
  const GE2DPoint theFirst = Waypoint(theUnit, 0);
  if (theCase.mRefined) {
    // The foot of the perpendicular from (5, 5) to the line from (4, 4) to (6, 5): the direction
    // is (2, 1), the share 3/5, which gives (4 + 1.2, 4 + 0.6).
    EXPECT_NEAR(theFirst.x, 5.2f, 1e-4f);
    EXPECT_NEAR(theFirst.y, 4.6f, 1e-4f);
  } else {
    EXPECT_EQ(theFirst, (GE2DPoint{5.0f, 5.0f}));
  }
  EXPECT_EQ(Waypoint(theUnit, 2), (GE2DPoint{8.0f, 6.0f})) << "the end stays";
}

// The speed of 14.9 is just under the limit of 15, and a player's order makes up for even a speed
// of 1. The domain is tested for its land bit, so the amphibious class passes and the water-only
// class does not.
INSTANTIATE_TEST_SUITE_P(
    Owners, KDUnitClassRefineWhose,
    ::testing::Values(WhoseCase{"HumanPlayer", false, 15.0f, true, kkdmdLand, false},
                      WhoseCase{"ComputerAtSpeed15", true, 15.0f, false, kkdmdLand, true},
                      WhoseCase{"ComputerSlowerOwnGoal", true, 14.9f, false, kkdmdLand, false},
                      WhoseCase{"ComputerSlowerOrdered", true, 1.0f, true, kkdmdLand, true},
                      WhoseCase{"WaterOnlyClass", true, 15.0f, true, kkdmdWater, false},
                      WhoseCase{"AmphibiousClass", true, 15.0f, true, kkdmdWater | kkdmdLand, true}),
    [](const ::testing::TestParamInfo<WhoseCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassRefinePathTest, AWaypointPastABlockedDiagonalCornerIsLeftWhereItIs) {
  KDComplexUnit* theUnit = MakeRouted();
  // Tile (5, 4) touches the diagonal step from (4, 4) to (5, 5), and moving the waypoint to (5.2,
  // 4.6) would bring the route closer to it.
  Block(5, 4);
  Deliver(theUnit, mZigzag);
  EXPECT_EQ(Waypoint(theUnit, 0), (GE2DPoint{5.0f, 5.0f}));
}

struct SideCase {
  const char* mName;
  float mSpacing;
  float mOffset;
};

class KDUnitClassRefineSide : public KDUnitClassRefinePathTest, public ::testing::WithParamInterface<SideCase> {};

// The route runs straight along x = 4 with the blocked tile beside its middle waypoint. That point
// is moved away from the tile, to x = 3.75 for the small unit and 3.875 for the large one.
TEST_P(KDUnitClassRefineSide, AStraightStepBesideABlockedTileKeepsOffIt) {
  mClass->mExtent[0] = GetParam().mSpacing;
  KDComplexUnit* theUnit = MakeRouted();
  Block(5, 6);
  Deliver(theUnit, {{4.0f, 5.0f, 0.0f}, {4.0f, 6.0f, 0.0f}, {4.0f, 7.0f, 0.0f}});
  ASSERT_EQ(theUnit->mWaypoints.size(), 3u);
  EXPECT_EQ(Waypoint(theUnit, 1), (GE2DPoint{4.0f - GetParam().mOffset, 6.0f}));
  // The path lengths follow the moved point.
  EXPECT_GT(theUnit->mWaypoints[2].mPathLength, 3.0f);
}

INSTANTIATE_TEST_SUITE_P(Spacings, KDUnitClassRefineSide,
                         ::testing::Values(SideCase{"SmallUnit", 0.5f, 0.25f}, SideCase{"LargeUnit", 1.0f, 0.125f}),
                         [](const ::testing::TestParamInfo<SideCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

}  // namespace
