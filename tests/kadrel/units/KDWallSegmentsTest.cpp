// Wall layout: straight runs, diagonals, shallow lines kept near the line,
// ramps on slopes and the connection fields between neighbours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <cstdlib>
#include <vector>

#include "engine/um/UMFastMath.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "kadrel/units/KDWallSegments.h"
#include "tests/kadrel/units/KDProductionFixture.h"
#include "rts/map/RTSTile.h"

namespace {

using Pieces = std::vector<KDWallSegment>;

// Reads the two-bit join value toward one neighbour. In these tests 0 means no join, 1 a plain
// join, 2 a neighbour that stands higher and 3 one that lies lower down a steep slope.
uint32_t Field(const KDWallSegment& inPiece, int32_t inDX, int32_t inDY) {
  return (inPiece.mConnectionMask >> KDWallConnectionShift(inDX, inDY)) & 3u;
}

class KDWallSegmentsTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(24);
  }
  /// Ground that rises inSteps wall height steps per tile east of column
  /// inFrom, flat at the lowest step before it.
  void MakeSlope(int32_t inFrom, int32_t inSteps) {
    // Heights belong to tile corners, so 24 tiles need columns 0 to 24 inclusive.
    GETerrainMesh& theMesh = mMap->GetTerrainMesh();
    for (int32_t x = 0; x <= 24; ++x) {
      for (int32_t y = 0; y <= 24; ++y) {
        if (!mMap->GetVertexExists(x, y)) continue;
        // With inFrom 5 and inSteps 2, column 3 stays at step 0 and column 7 stands at step 4.
        const int32_t theStep = std::max(0, x - inFrom) * inSteps;
        theMesh.SetZ(x, y, kkdWallHeightBase + kkdWallHeightStep * static_cast<float>(theStep));
      }
    }
  }
  Pieces Lay(GE2DPoint inStart, GE2DPoint inEnd) {
    Pieces thePieces;
    // No unit class is passed, so these tests see the layout alone and create no units.
    KDComputeWallSegments(inStart, inEnd, mOwner, nullptr, 0, false, thePieces);
    return thePieces;
  }
};

TEST_F(KDWallSegmentsTest, AWallAlongAnAxisIsStraightBetweenTwoEnds) {
  // The end (8.2, 4.9) rounds to tile (8, 5), which gives seven pieces at x = 2 to 8.
  const Pieces thePieces = Lay({2.0f, 5.0f}, {8.2f, 4.9f});
  ASSERT_EQ(thePieces.size(), 7u);
  for (size_t i = 0; i < thePieces.size(); ++i) {
    EXPECT_FLOAT_EQ(thePieces[i].mX, 2.0f + static_cast<float>(i));
    EXPECT_FLOAT_EQ(thePieces[i].mY, 5.0f);
    const bool theEnd = i == 0 || i + 1 == thePieces.size();
    // Type 0 is an end piece and type 1 a straight one.
    EXPECT_EQ(thePieces[i].mPieceType, theEnd ? 0 : 1) << i;
    EXPECT_EQ(Field(thePieces[i], 1, 0), i + 1 == thePieces.size() ? 0u : 1u) << i;
    EXPECT_EQ(Field(thePieces[i], -1, 0), i == 0 ? 0u : 1u) << i;
    EXPECT_FLOAT_EQ(thePieces[i].mHeading, theEnd ? 0.0f : UMArcTan2(-1.0f, 0.0f));
  }
  // This pins the bit layout itself: the first piece joins only eastward, so its whole mask is the
  // value 1 at shift 4. The Field checks above would still pass if the shifts were renumbered.
  EXPECT_EQ(thePieces.front().mConnectionMask, 1u << 4);
}

TEST_F(KDWallSegmentsTest, AWallAt45DegreesUsesDiagonalPieces) {
  const Pieces thePieces = Lay({9.0f, 9.0f}, {5.0f, 5.0f});
  ASSERT_EQ(thePieces.size(), 5u);
  // The two ends are skipped because they are not diagonal pieces. The wall is laid from high to
  // low coordinates, yet the inner pieces join both ways along the diagonal.
  for (size_t i = 1; i + 1 < thePieces.size(); ++i) {
    EXPECT_EQ(thePieces[i].mPieceType, 5);
    EXPECT_EQ(Field(thePieces[i], -1, -1), 1u);
    EXPECT_EQ(Field(thePieces[i], 1, 1), 1u);
    EXPECT_EQ(Field(thePieces[i], 1, 0), 0u);
  }
  EXPECT_FLOAT_EQ(thePieces.back().mX, 5.0f);
}

struct ShallowCase {
  GE2DPoint mStart, mEnd;
};
class KDShallowWall : public KDWallSegmentsTest, public ::testing::WithParamInterface<ShallowCase> {};

TEST_P(KDShallowWall, PiecesChainTileByTileAndKeepNearTheLine) {
  const GE2DPoint theStart = GetParam().mStart, theEnd = GetParam().mEnd;
  const Pieces thePieces = Lay(theStart, theEnd);
  ASSERT_GE(thePieces.size(), 2u);
  EXPECT_FLOAT_EQ(thePieces.front().mX, theStart.x);
  EXPECT_FLOAT_EQ(thePieces.back().mX, theEnd.x);
  EXPECT_FLOAT_EQ(thePieces.back().mY, theEnd.y);
  const float theLX = theEnd.x - theStart.x, theLY = theEnd.y - theStart.y;
  const float theLength = std::sqrt(theLX * theLX + theLY * theLY);
  bool theAxisStep = false, theDiagonalStep = false;
  for (size_t i = 0; i < thePieces.size(); ++i) {
    const float thePX = thePieces[i].mX - theStart.x, thePY = thePieces[i].mY - theStart.y;
    // The cross product divided by the length is the piece's distance from the ideal line. For the
    // line (2, 2) to (20, 7), a piece offset by (4, 2) would give |18 * 2 - 5 * 4| / 18.68, about
    // 0.86 tiles.
    EXPECT_LE(std::fabs(theLX * thePY - theLY * thePX) / theLength, 1.31f) << i;
    if (i == 0) continue;
    const float theStepX = std::fabs(thePieces[i].mX - thePieces[i - 1].mX);
    const float theStepY = std::fabs(thePieces[i].mY - thePieces[i - 1].mY);
    // The larger axis step must be exactly 1, so neither a gap nor two pieces on one tile can
    // pass.
    EXPECT_EQ(std::max(theStepX, theStepY), 1.0f) << i;  // one tile on from the piece before
    theAxisStep = theAxisStep || theStepX == 0.0f || theStepY == 0.0f;
    theDiagonalStep = theDiagonalStep || (theStepX == 1.0f && theStepY == 1.0f);
  }
  // A line between an axis and a diagonal needs both kinds of step; a wall that ran diagonally
  // first and never straightened would lack one of them.
  EXPECT_TRUE(theAxisStep);
  EXPECT_TRUE(theDiagonalStep);
}
// The lines cover a shallow rise, a run toward lower x, a steep run toward lower y and one close
// to 45 degrees.
INSTANTIATE_TEST_SUITE_P(Lines, KDShallowWall,
                         ::testing::Values(ShallowCase{{2, 2}, {20, 7}}, ShallowCase{{20, 3}, {3, 9}},
                                           ShallowCase{{4, 20}, {9, 2}}, ShallowCase{{3, 3}, {12, 10}}));

TEST_F(KDWallSegmentsTest, StartEqualToEndGivesOneEndPiece) {
  // Both points round to tile (6, 6), so the wall has no direction and no neighbour to join.
  const Pieces thePieces = Lay({6.0f, 6.0f}, {6.2f, 5.8f});
  ASSERT_EQ(thePieces.size(), 1u);
  EXPECT_EQ(thePieces[0].mPieceType, 0);
  EXPECT_EQ(thePieces[0].mConnectionMask, 0u);
  EXPECT_FLOAT_EQ(thePieces[0].mZ, kkdWallHeightBase);
}

struct RampCase {
  int32_t mStepsPerTile;
  bool mUphill;
  // Type 3 goes with one step per tile and type 4 with two.
  int32_t mType;  ///< of the pieces on the slope
  bool mTurned;   ///< heading turned by pi
};
class KDWallRamp : public KDWallSegmentsTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(KDWallRamp, SlopedPiecesBecomeRampsFacingUphill) {
  MakeSlope(5, GetParam().mStepsPerTile);
  const GE2DPoint theLow{2.0f, 8.0f}, theHigh{10.0f, 8.0f};
  // The ground is the same in both cases; only the laying direction changes, so the downhill case
  // meets the slope from its high side.
  const Pieces thePieces = GetParam().mUphill ? Lay(theLow, theHigh) : Lay(theHigh, theLow);
  ASSERT_EQ(thePieces.size(), 9u);
  // The straight heading follows the laying direction. A wall laid downhill therefore needs the
  // extra half turn to make its ramps face uphill like the others.
  const float theStraight = UMArcTan2(GetParam().mUphill ? -1.0f : 1.0f, 0.0f);
  for (const KDWallSegment& thePiece : thePieces) {
    const auto x = static_cast<int32_t>(thePiece.mX);
    // Checked before the ends are skipped, so end pieces must sit on the snapped ground height
    // too.
    EXPECT_FLOAT_EQ(thePiece.mZ, KDGetSnappedGroundHeight(thePiece.mX, thePiece.mY));
    if (x == 2 || x == 10) continue;  // the ends
    if (x < 5) {
      EXPECT_EQ(thePiece.mPieceType, 1) << x;  // flat
      continue;
    }
    // The foot of the slope climbs by one step whatever the slope.
    EXPECT_EQ(thePiece.mPieceType, x == 5 ? 3 : GetParam().mType) << x;
    EXPECT_FLOAT_EQ(thePiece.mHeading, GetParam().mTurned ? theStraight + kumPi : theStraight) << x;
    // The neighbour east stands higher; the one west level or lower.
    EXPECT_EQ(Field(thePiece, 1, 0), 2u) << x;
    // The value 3 appears only on the steep slope past its foot. On the gentle slope the west
    // neighbour is lower as well, yet its join stays 1.
    EXPECT_EQ(Field(thePiece, -1, 0), x == 5 || GetParam().mStepsPerTile == 1 ? 1u : 3u) << x;
  }
}
INSTANTIATE_TEST_SUITE_P(Slopes, KDWallRamp,
                         ::testing::Values(RampCase{1, true, 3, false}, RampCase{1, false, 3, true},
                                           RampCase{2, true, 4, false}));

struct SnapCase {
  float mZ;
  int32_t mStep;
};
class KDWallHeightStep : public ::testing::TestWithParam<SnapCase> {};
TEST_P(KDWallHeightStep, HeightsRoundToTheNearestStep) { EXPECT_EQ(KDGetWallHeightStep(GetParam().mZ), GetParam().mStep); }
INSTANTIATE_TEST_SUITE_P(Heights, KDWallHeightStep,
                         ::testing::Values(SnapCase{0.408248f, 0}, SnapCase{0.55f, 0}, SnapCase{0.56f, 1},
                                           SnapCase{0.0f, -1}, SnapCase{0.408248f + 3 * 0.288675f, 3},
                                           SnapCase{-1.0f, -5}));

}  // namespace

namespace {

// Builds real units from a wall class, where the tests above look only at the computed layout.
class KDWallBuildTest : public KDWallSegmentsTest {
 protected:
  void SetUp() override {
    KDWallSegmentsTest::SetUp();
    mWall = MakeClass(401, 5);
    // Only terrain index 0 accepts the class, which is what lets a test bar a tile by turning it
    // to water.
    mWall->mTerrainPassable.fill(0);
    mWall->mTerrainPassable[0] = 1;
    mWall->mFlags.Set(26);
    gUnitClasses[401] = mWall;
  }
  void TearDown() override {
    // The class table is global and outlives the test, so the entry is cleared before the base
    // fixture is torn down.
    gUnitClasses[401] = nullptr;
    KDWallSegmentsTest::TearDown();
  }
  KDUnitClass* mWall = nullptr;
};

TEST_F(KDWallBuildTest, AWallOverTheOwnStandingPieceJoinsItInsteadOfAddingOne) {
  KDComplexUnit* theStanding = MakePlaced(mWall, 5, 5);
  theStanding->mWallConnections = 1u << KDWallConnectionShift(0, 1);  // joined northward already
  KDComplexUnit* theForeign = MakePlaced(mWall, 6, 5, mEnemy);
  // The standing pieces' tiles take no new piece: ground a piece cannot stand on.
  mMap->GetTile(5, 5)->SetTerrainType(kRTSTerrainWater, 5, 5, *mMap);
  mMap->GetTile(6, 5)->SetTerrainType(kRTSTerrainWater, 6, 5, *mMap);
  std::vector<KDUnit*> theCreated;
  KDBuildWallSegments({3.0f, 5.0f}, {8.0f, 5.0f}, mWall, mOwner, false, 0, false, false, theCreated);
  // The new wall joins the standing piece from the west; the east neighbour
  // cannot take a piece, so no join toward it.
  const uint32_t theExpected = (1u << KDWallConnectionShift(0, 1)) | (1u << KDWallConnectionShift(-1, 0));
  // Exact equality covers three things: the earlier northward join survives, the west join is
  // added, and no join appears toward the foreign piece.
  EXPECT_EQ(theStanding->mWallConnections, theExpected);
  EXPECT_EQ(theForeign->mWallConnections, 0u);  // another player's piece is left alone
  for (const KDUnit* theUnit : theCreated) EXPECT_NE(theUnit, theStanding);
  // The new pieces are the fixture's to release, like the placed ones.
  for (KDUnit* theUnit : theCreated) {
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) mUnits.push_back(theUnit->mComplexUnit);
  }
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

TEST_F(KDWallBuildTest, AWallOverTheOwnPieceOnOpenGroundJoinsItRatherThanStackingASecond) {
  KDComplexUnit* theStanding = MakePlaced(mWall, 5, 5);
  std::vector<KDUnit*> theCreated;
  KDBuildWallSegments({5.0f, 5.0f}, {7.0f, 5.0f}, mWall, mOwner, false, 0, false, false, theCreated);
  // The pieces are handed to the fixture before the ASSERT below, because a failing ASSERT leaves
  // the test at once and would skip the handover.
  for (KDUnit* theUnit : theCreated) {
    if (theUnit != nullptr && theUnit->mComplexUnit != nullptr) mUnits.push_back(theUnit->mComplexUnit);
  }
  // The line covers x = 5, 6 and 7; the standing piece already fills x = 5, so two new ones
  // remain.
  ASSERT_EQ(theCreated.size(), 2u) << "the tiles east of the standing piece";
  for (const KDUnit* theUnit : theCreated) EXPECT_NE(theUnit->mTileX, 5);
  // Any nonzero join value toward the east will do; the height relation is not the point here.
  EXPECT_NE(theStanding->mWallConnections & (3u << KDWallConnectionShift(1, 0)), 0u);
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

TEST_F(KDWallBuildTest, SitesStartAtOneHitPointAndJoinThePlayersWallsUnderConstruction) {
  std::vector<KDUnit*> theCreated;
  // The last argument asks for construction sites; with false the pieces come up whole.
  KDBuildWallSegments({3.0f, 5.0f}, {5.0f, 5.0f}, mWall, mOwner, false, 0, false, true, theCreated);
  for (KDUnit* theUnit : theCreated) mUnits.push_back(theUnit->mComplexUnit);
  ASSERT_EQ(theCreated.size(), 3u);
  for (const KDUnit* theUnit : theCreated) {
    EXPECT_EQ(theUnit->mHitPoints, 1);
    EXPECT_EQ(theUnit->mComplexUnit->mIsComplete, 0);
    EXPECT_NE(std::find(mOwner->mWallsUnderConstruction.begin(), mOwner->mWallsUnderConstruction.end(),
                        theUnit->mComplexUnit),
              mOwner->mWallsUnderConstruction.end());
  }
  // Built whole otherwise, and not listed.
  std::vector<KDUnit*> theWhole;
  // Start and end are the same tile, so this wall is a single piece.
  KDBuildWallSegments({3.0f, 8.0f}, {3.0f, 8.0f}, mWall, mOwner, false, 0, false, false, theWhole);
  for (KDUnit* theUnit : theWhole) mUnits.push_back(theUnit->mComplexUnit);
  ASSERT_EQ(theWhole.size(), 1u);
  EXPECT_EQ(theWhole.front()->mHitPoints, theWhole.front()->GetMaxHitPoints());
  // The pieces are marked as the wall's: the player's units may work those
  // still unfinished, other players' units may not.
  KDUnitClass* theWalker = MakeClass(402, 5);
  const KDComplexUnit* theOwn = MakePlaced(theWalker, 10, 10);
  const KDComplexUnit* theStranger = MakePlaced(theWalker, 11, 10, mEnemy);
  EXPECT_NE(theCreated.front()->mComplexUnit->mWallSegmentIndex, 0);
  EXPECT_TRUE(KDCanGatherOrUseStructure(*theOwn, *theCreated.front()));
  EXPECT_FALSE(KDCanGatherOrUseStructure(*theStranger, *theCreated.front()));
  EXPECT_FALSE(KDCanGatherOrUseStructure(*theOwn, *theWhole.front())) << "a finished piece";
  // Still the three sites from the first wall: the whole piece must not have been listed.
  EXPECT_EQ(mOwner->mWallsUnderConstruction.size(), 3u);
  // The loop runs over a copy, because each removal changes the player's own list and would
  // invalidate an iterator into it.
  for (KDComplexUnit* theWall : std::vector<KDComplexUnit*>(mOwner->mWallsUnderConstruction)) {
    mOwner->RemoveWallUnderConstruction(theWall);
  }
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

TEST_F(KDWallBuildTest, AWallThePlayerCannotPayForLaysNoPieceWhenTheCostCounts) {
  std::deque<KDTechTreeNodeData> theData;
  KDTestGiveTree(mOwner);
  KDTestAddTechItem(theData, mOwner, 1401, mWall->mClassID, {0, 0, 50, 0, 0}, 1000, 0);
  mWall->mTechTreeID = 1401;
  // Each resource holds 10 against a price of 50, so the wall fails the cost test.
  mOwner->SetAllResources(10);
  std::vector<KDUnit*> theCreated;
  KDBuildWallSegments({3.0f, 5.0f}, {5.0f, 5.0f}, mWall, mOwner, true, 0, false, false, theCreated);
  EXPECT_TRUE(theCreated.empty());
  // Without the cost test, or with the price at hand, it is laid.
  KDBuildWallSegments({3.0f, 5.0f}, {5.0f, 5.0f}, mWall, mOwner, false, 0, false, false, theCreated);
  // The refused call left the list empty, so all three entries come from the second call.
  EXPECT_EQ(theCreated.size(), 3u);
  mOwner->SetAllResources(100);
  std::vector<KDUnit*> thePaid;
  // Row 7 keeps this wall away from the pieces on row 5; over those it would join them instead of
  // adding its own, and the count would not be 3.
  KDBuildWallSegments({3.0f, 7.0f}, {5.0f, 7.0f}, mWall, mOwner, true, 0, false, false, thePaid);
  EXPECT_EQ(thePaid.size(), 3u);
  for (KDUnit* theUnit : theCreated) mUnits.push_back(theUnit->mComplexUnit);
  for (KDUnit* theUnit : thePaid) mUnits.push_back(theUnit->mComplexUnit);
  mWall->mTechTreeID = 0;
  gWorld.ReleaseQueuedUnits();
  mOwner->ClearPendingUnits();
}

}  // namespace
