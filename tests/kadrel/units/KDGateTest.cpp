// Gates: the gate line, the level test, gate-site marks on straight and
// crossing walls, building a gate from five pieces (parts, chain, heights,
// hit points, refusals), the door states and the opening range.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kadrel/communications/KDMEconomyOrders.h"
#include "kadrel/units/KDWallSegments.h"
#include "tests/kadrel/units/KDGateFixture.h"

namespace {

// Lays rows of wall pieces on a test map, then checks where a gate fits, what placing one does to
// the pieces, and how the resulting door behaves. Walls come from MakeWall and are settled before
// a gate function looks at them; placement is settled again before TakeGateParts collects the five
// parts, indexed along the gate line. The door tests share such a gate and drive it by setting an
// action on one part, dispatching it and updating the body. The last test reaches placement
// through a player's order instead of a direct call.
struct GateLineCase {
  // 1 runs along x, 2 along y, 3 with x falling as y rises, 4 with both rising; 0 and 5 lie just
  // outside that range.
  int32_t mOrientation;
  // Expected tiles in part order, so index 2 is the centre; empty where the orientation gives no
  // line.
  std::vector<U2DPoint> mTiles;
};

class KDGateLineTest : public ::testing::TestWithParam<GateLineCase> {};

TEST_P(KDGateLineTest, TheFiveTilesRunThroughTheCentreInPartOrder) {
  std::vector<U2DPoint> theTiles;
  KDGetGateLineTiles(U2DPoint{10, 20}, GetParam().mOrientation, theTiles);
  // Fatal on purpose: the loop indexes both lists by the same k. For orientations 0 and 5 both
  // sizes are 0 and the loop does not run.
  ASSERT_EQ(theTiles.size(), GetParam().mTiles.size());
  for (size_t k = 0; k < theTiles.size(); ++k) {
    EXPECT_EQ(theTiles[k].mX, GetParam().mTiles[k].mX) << k;
    EXPECT_EQ(theTiles[k].mY, GetParam().mTiles[k].mY) << k;
  }
}

// Part order follows the direction of the line, not rising x: for orientation 3 part 0 is (12, 18)
// and each step adds (-1, +1), ending at (8, 22).
INSTANTIATE_TEST_SUITE_P(
    Orientations, KDGateLineTest,
    ::testing::Values(GateLineCase{1, {{8, 20}, {9, 20}, {10, 20}, {11, 20}, {12, 20}}},
                      GateLineCase{2, {{10, 18}, {10, 19}, {10, 20}, {10, 21}, {10, 22}}},
                      GateLineCase{3, {{12, 18}, {11, 19}, {10, 20}, {9, 21}, {8, 22}}},
                      GateLineCase{4, {{8, 18}, {9, 19}, {10, 20}, {11, 21}, {12, 22}}}, GateLineCase{0, {}},
                      GateLineCase{5, {}}));

class KDGateSiteTest : public KDGateFixture {};

TEST_F(KDGateSiteTest, ElevationStepsUpToPointSixPass) {
  std::vector<U2DPoint> theLine;
  KDGetGateLineTiles(U2DPoint{20, 20}, 1, theLine);
  // An empty line counts as level, so a caller has to reject a missing line by itself.
  EXPECT_TRUE(KDIsGateLineLevel({}));
  // Flattening tiles 18 to 22 leaves the last tile, (22, 20), as the source of the only step,
  // measured against its neighbour at 0.
  for (const U2DPoint& theTile : theLine) mMap->GetTile(theTile.mX, theTile.mY)->SetElevation(0.0f);
  mMap->GetTile(22, 20)->SetElevation(0.6f);
  EXPECT_TRUE(KDIsGateLineLevel(theLine));
  // The limit is inclusive: 0.6 passed above, and one hundredth more is refused.
  mMap->GetTile(22, 20)->SetElevation(0.61f);
  EXPECT_FALSE(KDIsGateLineLevel(theLine));
  // A tile off the grid ends the test.
  EXPECT_FALSE(KDIsGateLineLevel({U2DPoint{-1, 20}}));
}

TEST_F(KDGateSiteTest, OnlyTilesWithNoneOrTwoRaisedCornersPass) {
  struct Corners {
    // Mesh vertices to lift to height 1. Tile (30, 30) has its corners at x and y 30 to 31.
    std::vector<std::pair<int32_t, int32_t>> mRaised;
    bool mLevel;
  };
  // The cases raise 0, 1, 2 and 3 corners. The accepted pair shares the edge y = 30, which makes
  // an even ramp; one or three raised corners twist the tile.
  const std::vector<Corners> theCases{{{}, true},
                                      {{{30, 30}}, false},
                                      {{{30, 30}, {31, 30}}, true},
                                      {{{30, 30}, {31, 30}, {30, 31}}, false}};
  for (const Corners& theCase : theCases) {
    // Put all four corners back to 0 first, or the corners raised by the previous case would add
    // to this one's count.
    for (int32_t x = 30; x <= 31; ++x) {
      for (int32_t y = 30; y <= 31; ++y) mMap->GetTerrainMesh().SetZ(x, y, 0.0f);
    }
    for (const auto& [x, y] : theCase.mRaised) mMap->GetTerrainMesh().SetZ(x, y, 1.0f);
    EXPECT_EQ(KDIsGateLineLevel({U2DPoint{30, 30}}), theCase.mLevel) << theCase.mRaised.size() << " raised";
  }
}

TEST_F(KDGateSiteTest, AFivePieceWallHasOneSiteInItsMiddle) {
  // Start tile, step and count: the pieces stand at x 10 to 14 on row 10, so index 2 is at (12,
  // 10).
  const std::vector<KDComplexUnit*> theWall = MakeWall(10, 10, 1, 0, 5);
  Settle();
  KDMarkGateSites(mOwner->GetNumber(), kWallClassID);
  for (size_t i = 0; i < theWall.size(); ++i) {
    EXPECT_EQ(theWall[i]->mGateSiteMarked != 0, i == 2) << i;
  }
  EXPECT_EQ(theWall[2]->mGateOrientation, 1);
  EXPECT_EQ(theWall[2]->mTintColor, gGateSiteColor);
  // Starts at 0, which is no valid orientation, so the 1 expected below must have been written by
  // the call.
  int32_t theOrientation = 0;
  EXPECT_TRUE(KDFindWallAtTile(U2DPoint{12, 10}, theOrientation));
  EXPECT_EQ(theOrientation, 1);
  // A wall piece does stand on (11, 10), but it has one neighbour on its left and carries no mark,
  // so the lookup refuses it.
  EXPECT_FALSE(KDFindWallAtTile(U2DPoint{11, 10}, theOrientation));
  // The reset has to undo both the mark and the tint, or a piece would keep looking like a gate
  // site.
  KDResetWallSegments(mOwner->GetNumber(), kWallClassID);
  EXPECT_EQ(theWall[2]->mGateSiteMarked, 0);
  EXPECT_EQ(theWall[2]->mTintColor, gWhiteColor);
}

TEST_F(KDGateSiteTest, ALongerWallHasASiteOnEveryPieceWithTwoOnEachSide) {
  const std::vector<KDComplexUnit*> theWall = MakeWall(10, 14, 0, 1, 8);
  Settle();
  KDMarkGateSites(mOwner->GetNumber(), kWallClassID);
  for (size_t i = 0; i < theWall.size(); ++i) {
    // The pieces stand at y 14 to 21. Index 2 (y 16) is the first with two pieces before it and
    // index 5 (y 19) the last with two after it.
    EXPECT_EQ(theWall[i]->mGateSiteMarked != 0, i >= 2 && i <= 5) << i;
    if (theWall[i]->mGateSiteMarked != 0) EXPECT_EQ(theWall[i]->mGateOrientation, 2);
  }
}

TEST_F(KDGateSiteTest, ACrossingIsUnmarkedAndAThreeWayCentreTakesTheFirstOrientation) {
  // Two walls crossing at (20, 20): two orientations qualify there.
  MakeWall(18, 20, 1, 0, 5);
  // The second wall is laid in two halves, y 18 to 19 and 21 to 22, because the first wall already
  // has a piece on (20, 20).
  MakeWall(20, 18, 0, 1, 2);
  MakeWall(20, 21, 0, 1, 2);
  // Three walls meeting at (40, 40): along y, and both diagonals.
  MakeWall(40, 38, 0, 1, 5);
  // These four short runs leave out (40, 40), which the wall along y fills. Together they complete
  // orientation 4 (38, 38 to 42, 42) and orientation 3 (42, 38 to 38, 42).
  MakeWall(38, 38, 1, 1, 2);
  MakeWall(41, 41, 1, 1, 2);
  MakeWall(42, 38, -1, 1, 2);
  MakeWall(39, 41, -1, 1, 2);
  Settle();
  KDMarkGateSites(mOwner->GetNumber(), kWallClassID);
  int32_t theOrientation = 0;
  EXPECT_FALSE(KDFindWallAtTile(U2DPoint{20, 20}, theOrientation));
  ASSERT_TRUE(KDFindWallAtTile(U2DPoint{40, 40}, theOrientation));
  // Orientations 2, 3 and 4 all fit here and the lowest is taken, whereas exactly two fitting
  // orientations, as at (20, 20), leave the tile without a mark.
  EXPECT_EQ(theOrientation, 2);
  // The test of one orientation agrees with the marks.
  EXPECT_TRUE(KDCanBuildGateAtTile(U2DPoint{20, 20}, 1));
  // Asked about one orientation at a time, the crossing accepts both of its walls although it has
  // no mark; 3 fails because no pieces stand on that diagonal.
  EXPECT_TRUE(KDCanBuildGateAtTile(U2DPoint{20, 20}, 2));
  EXPECT_FALSE(KDCanBuildGateAtTile(U2DPoint{20, 20}, 3));
}

TEST_F(KDGateSiteTest, AnUnfinishedDeadOrForeignPieceRefusesTheSite) {
  struct Spoil {
    const char* mName;
    void (*mApply)(KDComplexUnit&, KDPlayer*);
  };
  const std::vector<Spoil> theSpoils{
      {"under construction", [](KDComplexUnit& u, KDPlayer*) { u.mIsComplete = 0; }},
      {"dead", [](KDComplexUnit& u, KDPlayer*) { u.mHitPoints = 0; }},
      {"another owner's", [](KDComplexUnit& u, KDPlayer* inOther) { u.mPlayer = inOther; }},
  };
  int32_t y = 10;
  for (const Spoil& theSpoil : theSpoils) {
    std::vector<KDComplexUnit*> theWall = MakeWall(10, y, 1, 0, 5);
    Settle();
    // The spoiled piece is index 3, beside the centre, so the check has to look at the whole line
    // and not just at the piece it is given.
    theSpoil.mApply(*theWall[3], mEnemy);
    std::vector<KDUnit*> thePieces;
    EXPECT_FALSE(KDCanPlaceGate(theWall[2], 1, kWallClassID, thePieces)) << theSpoil.mName;
    // A refusal hands back no partial list, even though the other four pieces qualify.
    EXPECT_TRUE(thePieces.empty()) << theSpoil.mName;
    // This matters for the third case, where it returns the piece to its owner; the first two
    // cases just write the same value again.
    theSpoil.mApply(*theWall[3], mOwner);
    y += 4;
  }
}

class KDPlaceGateTest : public KDGateFixture {};

TEST_F(KDPlaceGateTest, FivePiecesBecomeAChainedGateWithTheWeakestPiecesShare) {
  std::vector<KDComplexUnit*> theWall = MakeWall(10, 10, 1, 0, 5);
  Settle();
  theWall[1]->mHitPoints = 50;
  // An odd maximum makes the rounding visible: the weakest piece has half its hit points, and half
  // of 101 is 50.5, which plain truncation would turn into 50.
  mOwner->GetClassUpgrade(kGateClassID)->mHitPoints = 101;
  ASSERT_TRUE(KDPlaceGate(U2DPoint{12, 10}, mOwner->GetNumber(), kGateTechID, 1));
  Settle();
  const std::array<KDComplexUnit*, 5> theParts = TakeGateParts(12, 10, 1, 0);
  for (size_t k = 0; k < 5; ++k) ASSERT_NE(theParts[k], nullptr) << k;
  // The wall pieces are used up by the gate: they are dead after placement, but their objects must
  // still be readable here.
  for (KDComplexUnit* thePiece : theWall) EXPECT_LE(thePiece->mHitPoints, 0);
  // The chain 2 -> 1 -> 3 -> 0 -> 4, found again from its head.
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(KDUCGate::GetPart(theParts[2], k), theParts[static_cast<size_t>(k)]) << k;
  // GetPart counts along the gate line from 0 to 4, not in chain order, and gives null past the
  // last part.
  EXPECT_EQ(KDUCGate::GetPart(theParts[2], 5), nullptr);
  EXPECT_EQ(theParts[2]->mTargetState.mPreviousChainPart, nullptr);
  EXPECT_EQ(theParts[4]->mTargetState.mNextChainPart, nullptr);
  // floor(101 x 0.5 + 0.5): half up.
  EXPECT_EQ(theParts[2]->mHitPoints, 51);
  // The body and both leaves start in the shut state, while the towers stay idle and keep the
  // orientation of the wall.
  for (size_t k : {1u, 2u, 3u}) EXPECT_EQ(theParts[k]->mActionID, 15001) << k;
  for (size_t k : {0u, 4u}) {
    EXPECT_EQ(theParts[k]->mActionID, kkdaidIdle) << k;
    EXPECT_EQ(theParts[k]->mGateOrientation, 1) << k;
  }
  // The two towers face opposite ways, a quarter turn to either side.
  EXPECT_NEAR(KDComplexUnit::GetOrientationOf(theParts[0]->mModelTransformation).mYaw, -1.5707964f, 1e-5f);
  EXPECT_NEAR(KDComplexUnit::GetOrientationOf(theParts[4]->mModelTransformation).mYaw, 1.5707964f, 1e-5f);
  // The towers keep the gate's way through: no connection toward the body.
  EXPECT_EQ(theParts[0]->mWallConnections & 0x30u, 0u);
}

TEST_F(KDPlaceGateTest, TowersOnASlopeStandAtTheLowerSnappedHeight) {
  // The ground rises by 0.2 per tile along x, so each tile on the line has two higher corners, a
  // pattern the level test accepts. The ends lie at 2.0 and 2.8 before snapping.
  for (int32_t x = 0; x < kSide; ++x) {
    for (int32_t y = 0; y < kSide; ++y) mMap->GetTerrainMesh().SetZ(x, y, static_cast<float>(x) * 0.2f);
  }
  MakeWall(10, 10, 1, 0, 5);
  Settle();
  const float theLow = KDGetSnappedGroundHeight(10.0f, 10.0f);
  const float theHigh = KDGetSnappedGroundHeight(14.0f, 10.0f);
  // If snapping made both ends equal, the checks below could not tell the lower height from the
  // higher one.
  ASSERT_LT(theLow, theHigh);
  ASSERT_TRUE(KDPlaceGate(U2DPoint{12, 10}, mOwner->GetNumber(), kGateTechID, 1));
  Settle();
  const std::array<KDComplexUnit*, 5> theParts = TakeGateParts(12, 10, 1, 0);
  ASSERT_NE(theParts[0], nullptr);
  ASSERT_NE(theParts[4], nullptr);
  EXPECT_FLOAT_EQ(theParts[0]->GetPosition().z, theLow);
  EXPECT_FLOAT_EQ(theParts[4]->GetPosition().z, theLow);
}

TEST_F(KDPlaceGateTest, TooFewOwnPiecesOrAnUnknownTechnologyPlaceNothing) {
  struct Refusal {
    const char* mName;
    int32_t mTech;
    int32_t mOwnPieces;
  };
  int32_t y = 10;
  for (const Refusal& theCase : {Refusal{"four own pieces", kGateTechID, 4}, Refusal{"no such technology", 9999, 5},
                                 Refusal{"a technology of no gate class", 1000, 5}}) {
    // Technology 1000 exists but leads to the wall class, so it tests a different refusal from
    // 9999, which is not added here.
    KDTestAddTechItem(mTechData, mOwner, 1000, kWallClassID, {}, 0, 0);
    std::vector<KDComplexUnit*> theWall = MakeWall(10, y, 1, 0, theCase.mOwnPieces);
    // The enemy's piece fills the fifth tile, so the line has no gap and ownership is what makes
    // it fail.
    if (theCase.mOwnPieces < 5) MakeWallPiece(14, y, mEnemy);
    Settle();
    EXPECT_FALSE(KDPlaceGate(U2DPoint{12, y}, mOwner->GetNumber(), theCase.mTech, 1)) << theCase.mName;
    Settle();
    // A refused placement must leave the wall standing; pieces may not be consumed before every
    // check has passed.
    for (KDComplexUnit* thePiece : theWall) EXPECT_GT(thePiece->mHitPoints, 0) << theCase.mName;
    EXPECT_EQ(GatePartAt(12, y), nullptr) << theCase.mName;
    y += 4;
  }
}

class KDGateDoorTest : public KDGateFixture {
 protected:
  void SetUp() override {
    KDGateFixture::SetUp();
    MakeWall(30, 30, 1, 0, 5);
    Settle();
    EXPECT_TRUE(KDPlaceGate(U2DPoint{32, 30}, mOwner->GetNumber(), kGateTechID, 1));
    Settle();
    mParts = TakeGateParts(32, 30, 1, 0);
    // A fatal failure in SetUp keeps the test body from running, so the tests can use mParts
    // without null checks.
    for (KDComplexUnit* thePart : mParts) ASSERT_NE(thePart, nullptr);
  }
  // Looks a condition up by id in the unit's own class and calls it with no second argument. The
  // result is called unchecked, so the id must be one the class knows.
  static bool Condition(KDComplexUnit* inUnit, int32_t inID) {
    return inUnit->mUnitClass->GetConditionFunction(inID)(inUnit, nullptr);
  }
  // 0 and 4 are the towers, 1 and 3 the leaves, and 2 is the body, which heads the chain.
  std::array<KDComplexUnit*, 5> mParts{};
};

TEST_F(KDGateDoorTest, TenTicksOfOpeningOpenTheDoorFully) {
  KDComplexUnit* theBody = mParts[2];
  // With this tick length one update moves the door by a tenth, so nine updates leave it near 0.9
  // and the tenth completes it.
  gSimulationSeam.mTickLength = 100;
  theBody->SetAction(15002);
  // Setting the action changes the body; the dispatch hands the state on to the leaves.
  mGateClass->DispatchAction(theBody);
  EXPECT_EQ(mParts[1]->mActionID, 15002);
  EXPECT_EQ(mParts[3]->mActionID, 15002);
  for (int32_t i = 0; i < 9; ++i) mGateClass->UpdateUnit(theBody);
  EXPECT_FALSE(Condition(theBody, 17000)) << theBody->mOpenAmount;
  // Part way the door is neither fully open (17000) nor fully closed (17001).
  EXPECT_FALSE(Condition(theBody, 17001));
  mGateClass->UpdateUnit(theBody);
  EXPECT_TRUE(Condition(theBody, 17000)) << theBody->mOpenAmount;
  // Only the body is updated in this test, so the towers' open amount must have come from it.
  EXPECT_EQ(mParts[0]->mOpenAmount, 1.0f);
  EXPECT_EQ(mParts[4]->mOpenAmount, 1.0f);
  theBody->mOpenAmount = 0.9f;
  EXPECT_FALSE(Condition(theBody, 17000));
  // Stopping a part closes it.
  mGateClass->StopUnit(theBody);
  EXPECT_EQ(theBody->mActionID, 15003);
  // Closing starts from the 0.9 set above, so nine steps of a tenth are enough to reach the closed
  // end.
  for (int32_t i = 0; i < 9; ++i) mGateClass->UpdateUnit(theBody);
  EXPECT_TRUE(Condition(theBody, 17001));
}

TEST_F(KDGateDoorTest, ADoorStateOnATowerStopsAtTheChainsEnd) {
  // In the chain part 0 is followed by part 4, so a state dispatched here should arrive there.
  mParts[0]->SetAction(15000);
  mGateClass->DispatchAction(mParts[0]);
  EXPECT_EQ(mParts[4]->mActionID, 15000);
  mParts[4]->SetAction(15001);
  // Part 4 has no next part, so handing the state on must stop at the null link.
  mGateClass->DispatchAction(mParts[4]);
  EXPECT_EQ(mParts[4]->mActionID, 15001);
  EXPECT_EQ(mParts[2]->mActionID, 15001);
}

TEST_F(KDGateDoorTest, TheTowersNeverOpenAndTheLeavesOpenUnlessTheBodyIsClosed) {
  EXPECT_FALSE(mGateClass->CanOpenFor(mParts[0]));
  EXPECT_FALSE(mGateClass->CanOpenFor(mParts[4]));
  EXPECT_FALSE(mGateClass->CanOpenFor(mParts[1]));
  // The state is set on the body without a dispatch, and leaf 1 still changes its answer, while
  // the tower's stays false.
  mParts[2]->SetAction(15002);
  EXPECT_TRUE(mGateClass->CanOpenFor(mParts[1]));
  EXPECT_TRUE(mGateClass->CanOpenFor(mParts[2]));
  EXPECT_FALSE(mGateClass->CanOpenFor(mParts[0]));
}

TEST_F(KDGateDoorTest, AFriendOpensTheGateOnlyWhileMovingAndAnEnemyNever) {
  KDUnitClass* theSoldierClass = MakeScriptedClass(120, 5, "Soldier", {"Common.tai", "Soldier.tai"});
  theSoldierClass->mMovementDomain |= kkdmdLand;
  struct Visitor {
    const char* mName;
    // True puts the soldier under the fixture's second player, also in the allied cases; whether
    // that player is a friend is decided by the stance.
    bool mEnemy;
    bool mAllied;
    float mVelocity;
    bool mOpens;
  };
  const std::vector<Visitor> theVisitors{{"own soldier standing", false, false, 0.0f, false},
                                         {"own soldier walking", false, false, 1.0f, true},
                                         {"allied soldier standing", true, true, 0.0f, false},
                                         {"allied soldier walking", true, true, 1.0f, true},
                                         {"enemy walking", true, false, 1.0f, false}};
  for (const Visitor& theCase : theVisitors) {
    // Stance 0 makes the other player an ally, and 1 leaves him an enemy.
    mOwner->mStance[mEnemy->GetNumber()] = theCase.mAllied ? 0 : 1;
    KDComplexUnit* theSoldier = Make(theSoldierClass, GE3DPoint{32.0f, 31.0f, 0.0f}, theCase.mEnemy ? mEnemy : mOwner);
    // A new unit is queued first; it has to be in the world before the conditions look around the
    // gate.
    gWorld.FlushQueuedUnits();
    theSoldier->mVelocity = theCase.mVelocity;
    EXPECT_EQ(Condition(mParts[2], 17002), theCase.mOpens) << theCase.mName;
    // 17003 is the opposite of 17002 for these visitors: it holds when nobody near the gate may
    // open it.
    EXPECT_NE(Condition(mParts[2], 17003), theCase.mOpens) << theCase.mName;
    // Without unit set 98 no one is a special unit.
    EXPECT_FALSE(Condition(mParts[2], 17006)) << theCase.mName;
    // Takes this soldier out of the count. Otherwise the walking soldier of the second case would
    // still open the gate in the third, where the ally only stands.
    theSoldier->mHitPoints = 0;
  }
}

TEST_F(KDGateDoorTest, AShutDoorLetsOnlyFriendsThroughAnOpenOneEveryoneAndTheTowersNoOne) {
  KDUnitClass* theSoldierClass = MakeScriptedClass(120, 5, "Soldier", {"Common.tai", "Soldier.tai"});
  KDComplexUnit* theOwn = Make(theSoldierClass, GE3DPoint{32.0f, 33.0f, 0.0f}, mOwner);
  KDComplexUnit* theOther = Make(theSoldierClass, GE3DPoint{32.0f, 27.0f, 0.0f}, mEnemy);
  gWorld.FlushQueuedUnits();
  struct Passage {
    const char* mName;
    int32_t mPart;
    int32_t mDoor;       ///< the body's door state, handed to the leaves
    bool mAllied;        ///< the owner's stance toward the other player is 0
    // Set on the tested part; on a shut door it turns away even the owner's units.
    bool mGateFlag;
    bool mDisabled;      ///< the body is disabled
    bool mOwnPasses;
    bool mOtherPasses;
  };
  const std::vector<Passage> thePassages{
      {"shut body", 2, 15001, false, false, false, true, false},
      {"shut leaf", 1, 15001, false, false, false, true, false},
      {"shut body, allied", 2, 15001, true, false, false, true, true},
      {"shut body, gate flag", 2, 15001, false, true, false, false, false},
      {"opening leaf", 3, 15002, false, false, false, true, true},
      {"open body", 2, 15000, false, false, false, true, true},
      {"open tower", 0, 15000, false, false, false, false, false},
      {"disabled open body", 2, 15000, false, false, true, false, false},
  };
  for (const Passage& theCase : thePassages) {
    mOwner->mStance[mEnemy->GetNumber()] = theCase.mAllied ? 0 : 1;
    mParts[2]->SetAction(theCase.mDoor);
    // Rows that test a leaf rely on this dispatch, since the door state is set on the body alone.
    mGateClass->DispatchAction(mParts[2]);
    KDComplexUnit* thePart = mParts[static_cast<size_t>(theCase.mPart)];
    thePart->mGateFlag = theCase.mGateFlag ? 1 : 0;
    mParts[2]->mIsDisabled = theCase.mDisabled ? 1 : 0;
    EXPECT_EQ(thePart->IsPassableFor(false, theOwn), theCase.mOwnPasses) << theCase.mName;
    EXPECT_EQ(thePart->IsPassableFor(false, theOther), theCase.mOtherPasses) << theCase.mName;
    // Both marks are cleared after each row; a gate flag left on part 2 would carry over into the
    // later rows that test the body.
    thePart->mGateFlag = 0;
    mParts[2]->mIsDisabled = 0;
  }
  // A fallen door part stands in no one's way.
  mParts[2]->SetAction(15001);
  mGateClass->DispatchAction(mParts[2]);
  mParts[1]->mHitPoints = 0;
  // The last row left the stance hostile and the door is shut again, so the enemy gets through
  // only because the part has no hit points.
  EXPECT_TRUE(mParts[1]->IsPassableFor(false, theOther));
}

}  // namespace

namespace {

class KDBuildGateOrderTest : public KDGateFixture {};

TEST_F(KDBuildGateOrderTest, OnlyTheWallOwnersMachineBuildsAGateAtAGateSite) {
  // The ids tell the machines apart: an order counts as the owner's when its source matches this
  // id.
  mOwner->mCommID = 1;
  mEnemy->mCommID = 2;
  struct Order {
    const char* mName;
    uint8_t mSource;
    uint32_t mPlayer;
    float mX;
    uint32_t mOrientation;
    bool mBuilt;
  };
  // The valid order comes last because it uses up the wall, which the five refused orders before
  // it share. Each of those differs from it in source, player, place or orientation.
  const std::vector<Order> theOrders{{"from the enemy's machine", 2, 1, 12.0f, 1, false},
                                     {"for the enemy's player", 2, 2, 12.0f, 1, false},
                                     {"off the gate site", 1, 1, 11.0f, 1, false},
                                     {"across the wall", 1, 1, 12.0f, 2, false},
                                     {"an orientation out of range", 1, 1, 12.0f, 7, false},
                                     {"by the owner", 1, 1, 12.0f, 1, true}};
  MakeWall(10, 10, 1, 0, 5);
  Settle();
  for (const Order& theCase : theOrders) {
    KDMBuildGate theOrder(theCase.mX, 10.0f, kGateTechID, theCase.mOrientation, theCase.mPlayer);
    theOrder.mSource = theCase.mSource;
    theOrder.Execute();
    Settle();
    EXPECT_EQ(GatePartAt(12, 10) != nullptr, theCase.mBuilt) << theCase.mName;
  }
  TakeGateParts(12, 10, 1, 0);
}

}  // namespace
