// The path manager's requests: the tile caps by distance, continent and
// repetition, the short path's cap and rectangle, bounded searches, the
// few-waypoints option, routes for requests and the waypoint join.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIPathGoalModifier.h"
#include "tests/kadrel/ai/KDPathManagerFixtures.h"

namespace {

// Checks the limits, results and bookkeeping of the global path manager by calling it directly on
// small drawn maps. A test first makes its drawing the running map, with the area analysis where
// continents or sub-sectors matter, then makes its units, then asks for a cap, a search or a
// request. Answers come back as return values and also as state left in the manager, such as the
// current bounded machine and the queues, so that state has to be read before another search
// replaces it. Machines taken by hand are recycled and requests dereferenced by the test that got
// them. The second half puts obstacles in the way of bounded searches through lists held by the
// moving unit.
std::vector<std::string> OpenMap(int32_t inSide) { return std::vector<std::string>(static_cast<size_t>(inSide), std::string(static_cast<size_t>(inSide), '.')); }

class KDPathManagerRequests : public KDPathManagerTest {};

// The cap is the straight-line distance, rounded to whole tiles, times a factor for that distance,
// times the scale. The targets 80 and 81 tiles away lie off this 21-tile map, so here the cap
// follows from the distance alone and needs no tile at the target.
TEST_F(KDPathManagerRequests, TilePathCapsByDistanceAndScale) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(1, 1);
  KDAIPathfindingMachine theMachine(1, mMap.get());
  struct Row {
    int32_t mDx, mDy;
    float mScale;
    int32_t mCap;
  };
  // The rows sit on both sides of each change of factor: 375 at 15 tiles, 140 from 16 to 80, 145
  // at 81. The diagonal 10,10 is 14.14 tiles and counts as 14, which keeps it on the near side. A
  // scale of 0 gives the same cap as 1, while 2.5 gives 16 × 140 × 2.5 = 5600.
  for (const Row& theRow : {Row{15, 0, 1.0f, 15 * 375}, Row{16, 0, 1.0f, 16 * 140}, Row{80, 0, 1.0f, 80 * 140},
                            Row{81, 0, 1.0f, 81 * 145}, Row{11, 11, 1.0f, 16 * 140},  // 15.56 rounds to 16
                            Row{10, 10, 1.0f, 14 * 375}, Row{16, 0, 2.5f, 5600}, Row{16, 0, 0.0f, 16 * 140},
                            Row{3, 0, 0.3f, 338}}) {  // 0.3 × 1125 = 337.5 rounds up
    const int32_t theCap =
        gPathManager.ComputePathTileCap(theMachine, theUnit, U2DPoint{1, 1}, U2DPoint{1 + theRow.mDx, 1 + theRow.mDy}, theRow.mScale);
    EXPECT_EQ(theCap, theRow.mCap) << theRow.mDx << "," << theRow.mDy << " × " << theRow.mScale;
    // The call does more than answer: it also sets the cap on the machine it was given.
    EXPECT_EQ(theMachine.GetTileCap(), theCap);
  }
}

// Columns 9 to 11 are water, which splits the land in two. A walker's search across it can only
// fail, so its cap falls from 14 × 375 = 5250 to 14 × 40 = 560 revolutions.
TEST_F(KDPathManagerRequests, TilePathToAnotherContinentIsCappedLow) {
  UseMap({".........~~~.........", ".........~~~.........", ".........~~~.........", ".........~~~.........",
          ".........~~~.........", ".........~~~.........", ".........~~~.........", ".........~~~.........",
          ".........~~~.........", ".........~~~.........", ".........~~~.........", ".........~~~.........",
          ".........~~~.........", ".........~~~.........", ".........~~~.........", ".........~~~.........",
          ".........~~~.........", ".........~~~.........", ".........~~~.........", ".........~~~.........",
          ".........~~~........."},
         true);
  KDComplexUnit* theUnit = MakeWalker(3, 10);
  KDAIPathfindingMachine theMachine(1, mMap.get());
  // The low cap depends on the two tiles having different continents, so this is settled first;
  // otherwise a fault in the analysis would look like a wrong cap.
  ASSERT_NE(gContinentManager.GetContinentAtTile(3, 10), gContinentManager.GetContinentAtTile(17, 10));
  EXPECT_EQ(gPathManager.ComputePathTileCap(theMachine, theUnit, U2DPoint{3, 10}, U2DPoint{17, 10}, 1.0f), 14 * 40);
  EXPECT_EQ(gPathManager.ComputePathTileCap(theMachine, theUnit, U2DPoint{3, 10}, U2DPoint{7, 10}, 1.0f), 4 * 375);
  // A class that crosses water and land keeps the distance's factor.
  theUnit->mUnitClass->mTerrainPassable[1] = 1;
  // The terrain flag was set on the class that all walkers of this fixture share, so this check
  // comes after those that need a pure land class.
  EXPECT_EQ(gPathManager.ComputePathTileCap(theMachine, theUnit, U2DPoint{3, 10}, U2DPoint{17, 10}, 1.0f), 14 * 375);
}

// Routes have their own factors: 250 at 15 tiles, 75 from 16, 40 when the goal may not enter the
// target's kind, and 3 for a repeated request. The first checks pass no unit, which leaves
// repetition out of the answer.
TEST_F(KDPathManagerRequests, RouteCapsByDistanceKindAndRepetition) {
  UseMap(OpenMap(41), true);
  KDAIRouteMachine& theMachine = *gPathManager.GetGraphMachine(1);
  theMachine.GetGoal().mPassableKinds.mKinds[1] = 1;  // land
  struct Row {
    int32_t mDistance;
    int32_t mCap;
  };
  for (const Row& theRow : {Row{15, 15 * 250}, Row{16, 16 * 75}, Row{30, 30 * 75}}) {
    EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, nullptr, U2DPoint{3, 3}, U2DPoint{3 + theRow.mDistance, 3}),
              theRow.mCap)
        << theRow.mDistance;
  }
  // A target whose kind the route may not enter.
  theMachine.GetGoal().mPassableKinds.mKinds[1] = 0;
  // The distance is still 15, so only the closed kind can explain the drop from 3750 to 600.
  EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, nullptr, U2DPoint{3, 3}, U2DPoint{3 + 15, 3}), 15 * 40);
  theMachine.GetGoal().mPassableKinds.mKinds[1] = 1;

  // A computer unit that asked for the same target within four seconds.
  KDComplexUnit* theUnit = MakeComputerWalker(3, 3);
  // The repetition rule needs this flag as well as the recorded request; with the flag cleared
  // further down, the same call gives the ordinary cap.
  theUnit->mComputerPlayerFlag = 1;
  gSimulationSeam.mGameTime = 10000;
  gPathManager.RecordRequest(theUnit, U2DPoint{19, 3});
  gSimulationSeam.mGameTime = 14000;
  // Exactly 4000 ms after the record still counts as a repeat, so the cap is 16 × 3 = 48 instead
  // of 16 × 75 = 1200. One millisecond later it no longer does.
  EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, theUnit, U2DPoint{3, 3}, U2DPoint{19, 3}), 16 * 3);
  EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, theUnit, U2DPoint{3, 3}, U2DPoint{20, 3}), 17 * 75)
      << "another target";
  gSimulationSeam.mGameTime = 14001;
  EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, theUnit, U2DPoint{3, 3}, U2DPoint{19, 3}), 16 * 75)
      << "more than four seconds ago";
  // The clock goes back inside the four seconds, so that the flag is the only thing that differs
  // from the capped case.
  gSimulationSeam.mGameTime = 14000;
  theUnit->mComputerPlayerFlag = 0;
  EXPECT_EQ(gPathManager.ComputeAutoPathTileCap(theMachine, theUnit, U2DPoint{3, 3}, U2DPoint{19, 3}), 16 * 75);
  // The machine was borrowed from the manager at the top of the test and goes back to it here.
  gPathManager.RecycleGraphMachine(&theMachine);
}

// The short path searches a square around its start that reaches one tile beyond the cap on each
// side and is cut off at the map's edge. With a cap of 5 it spans x 0 to 11 and y 14 to 26; with a
// cap of 12, x 0 to 18 and y 7 to 33.
TEST_F(KDPathManagerRequests, ShortPathCapAndRectangleGrowWithTheDistance) {
  UseMap(OpenMap(41), false);
  KDComplexUnit* theUnit = MakeWalker(5, 20);
  struct Row {
    int32_t mDx;
    int32_t mCap;
  };
  // Manhattan 25 gives 25 / 20 + 4; Manhattan 8 gives 8 + 4.
  for (const Row& theRow : {Row{25, 5}, Row{8, 12}}) {
    // The end is passed by reference and rewritten by the call, so it is made anew for each row.
    U2DPoint theEnd{5 + theRow.mDx, 20};
    const bool theAnswer =
        gPathManager.RequestShortPath(theUnit, mMap.get(), 1, U2DPoint{5, 20}, theEnd, nullptr, nullptr);
    const KDAIBoundedPathMachine* theMachine = gPathManager.GetCurrentBoundedMachine();
    ASSERT_NE(theMachine, nullptr);
    const U2DRectangle& theBounds = theMachine->GetGoal().mBounds;
    // Both rows need the cut at 0: 5 - 5 - 1 is -1 and 5 - 12 - 1 is -8.
    EXPECT_EQ(theBounds.mLeastX, std::max(5 - theRow.mCap - 1, 0)) << theRow.mDx;
    EXPECT_EQ(theBounds.mGreatestX, 5 + theRow.mCap + 1);
    EXPECT_EQ(theBounds.mLeastY, 20 - theRow.mCap - 1);
    EXPECT_EQ(theBounds.mGreatestY, 20 + theRow.mCap + 1);
    // The target 25 tiles away is beyond the cap of 5, so the search stops at x = 10 and reports
    // no arrival. The one 8 tiles away is within its cap of 12 and is reached.
    if (theRow.mDx > theRow.mCap) {
      EXPECT_EQ(theMachine->GetTotalRevolutions(), theRow.mCap) << "stopped by its cap";
      EXPECT_FALSE(theAnswer);
      EXPECT_EQ(theEnd, (U2DPoint{5 + theRow.mCap, 20})) << "the long search starts where the short path ended";
    } else {
      EXPECT_TRUE(theAnswer) << "reached the target";
      EXPECT_EQ(theEnd, (U2DPoint{5 + theRow.mDx, 20}));
    }
    EXPECT_EQ(theUnit->mPathDelivered, 1);
    // The short path has left its result on the unit; clearing the waypoints lets the next row
    // start from the same state.
    theUnit->ClearWaypoints();
  }
}

// An unreachable target keeps the search from ending early, so its revolution count equals the cap
// that really applied: 500 is cut to 200, while 120 stays as asked.
TEST_F(KDPathManagerRequests, BoundedSearchCapIsAtMostTwoHundred) {
  // The target lies walled in: the search spends its whole cap.
  std::vector<std::string> theRows = OpenMap(41);
  theRows[30] = ".......................###.............";
  theRows[31] = ".......................#.#.............";
  theRows[32] = ".......................###.............";
  // Brings the three drawn rows to the map's full width of 41; the other rows have it already.
  for (std::string& theRow : theRows) theRow.resize(41, '.');
  UseMap(theRows, false);
  KDComplexUnit* theUnit = MakeWalker(5, 5);
  struct Row {
    int32_t mCap;
    int32_t mExpected;
  };
  // A cap of 0 is the unit's tile path cap (32 tiles × 140), at most 200.
  for (const Row& theRow : {Row{500, 200}, Row{120, 120}, Row{0, 200}}) {
    std::vector<U2DPoint> thePath;
    const bool theArrived = gPathManager.FindBoundedPathNow(theUnit, mMap.get(), U2DPoint{5, 5}, U2DPoint{24, 31},
                                                            U2DRectangle{}, thePath, 1, theRow.mCap, nullptr, nullptr);
    EXPECT_FALSE(theArrived);
    EXPECT_EQ(gPathManager.GetCurrentBoundedMachine()->GetTotalRevolutions(), theRow.mExpected) << theRow.mCap;
    ASSERT_FALSE(thePath.empty());
    // Even a search that fails hands back a path, listed end first, so a caller has to look at the
    // answer to know whether the target was reached.
    EXPECT_EQ(thePath.back(), (U2DPoint{5, 5})) << "the path's start comes last";
  }
}

// The straight way from x = 5 to x = 12 takes 8 tiles with both ends counted, and the target comes
// first in the list.
TEST_F(KDPathManagerRequests, BoundedSearchReachesItsTargetInsideTheRectangle) {
  UseMap(OpenMap(41), false);
  KDComplexUnit* theUnit = MakeWalker(5, 5);
  std::vector<U2DPoint> thePath;
  std::vector<U2DPoint> theSearched;
  EXPECT_TRUE(gPathManager.FindBoundedPathNow(theUnit, mMap.get(), U2DPoint{5, 5}, U2DPoint{12, 5}, U2DRectangle{}, thePath, 1,
                                              0, nullptr, &theSearched));
  ASSERT_EQ(thePath.size(), 8u);
  EXPECT_EQ(thePath.front(), (U2DPoint{12, 5}));
  EXPECT_FALSE(theSearched.empty());
  // A rectangle that stops short of the target: the nearest tile, no arrival.
  const U2DRectangle theNarrow{8, 3, 9, 3};  // greatest y, least x, greatest x, least y
  EXPECT_FALSE(gPathManager.FindBoundedPathNow(theUnit, mMap.get(), U2DPoint{5, 5}, U2DPoint{12, 5}, theNarrow, thePath, 1, 0,
                                               nullptr, nullptr));
  ASSERT_FALSE(thePath.empty());
  // The vector still held the first search's path when it was passed in, so this also shows that a
  // search replaces the old contents.
  EXPECT_EQ(thePath.front(), (U2DPoint{9, 5}));
}

// This search adds to the points it is given and lists them start first, the reverse of
// FindBoundedPathNow. The one point already there plus the tiles x = 5 to 9 make 6.
TEST_F(KDPathManagerRequests, NearTargetSearchAppendsThePathStartFirst) {
  UseMap(OpenMap(41), false);
  KDComplexUnit* theUnit = MakeWalker(5, 5);
  KDPathPoints thePoints{GE3DPoint(1.0f, 1.0f, 0.0f)};
  EXPECT_TRUE(gPathManager.FindPathNearTarget(theUnit, mMap.get(), 1, U2DPoint{5, 5}, U2DPoint{9, 5}, thePoints, 8));
  ASSERT_EQ(thePoints.size(), 6u);
  EXPECT_EQ(TileOf(thePoints[1]), (U2DPoint{5, 5}));
  EXPECT_EQ(TileOf(thePoints.back()), (U2DPoint{9, 5}));
  EXPECT_FALSE(gPathManager.GetCurrentBoundedMachine()->GetGoal().mNearTarget) << "the mark does not outlive the search";
  // Farther than the radius: nothing is appended.
  EXPECT_FALSE(gPathManager.FindPathNearTarget(theUnit, mMap.get(), 1, U2DPoint{5, 5}, U2DPoint{20, 5}, thePoints, 4));
  EXPECT_EQ(thePoints.size(), 6u);
}

// The start of the queued long search tells whether a short path ran, because a short path moves
// that start to its own end. It is skipped only when the option is set and the unit has enough
// waypoints left: 7 are enough, 6 are not, and 7 without the option change nothing.
TEST_F(KDPathManagerRequests, FewWaypointsOptionSkipsTheShortPath) {
  UseMap(KDTestCorridor(81, 30), false);
  struct Row {
    bool mFewWaypoints;
    size_t mWaypoints;
    bool mStartsAtStart;
  };
  for (const Row& theRow : {Row{true, 7, true}, Row{true, 6, false}, Row{false, 7, false}}) {
    KDComplexUnit* theUnit = MakeWalker(2, 30);
    for (size_t i = 0; i < theRow.mWaypoints; ++i) {
      theUnit->AddWaypoint(GE3DPoint(static_cast<float>(3 + i), 30.0f, 0.0f), false);
    }
    Request(theUnit, U2DPoint{2, 30}, U2DPoint{70, 30}, false, theRow.mFewWaypoints);
    const KDPathManagerNode* theNode = gPathManager.FindPathNode(theUnit);
    // The long search has to be still waiting after the request, since its goal is read from the
    // node.
    ASSERT_NE(theNode, nullptr);
    EXPECT_EQ(MachineOf(theNode).GetGoal().mStart == (U2DPoint{2, 30}), theRow.mStartsAtStart)
        << theRow.mFewWaypoints << " " << theRow.mWaypoints;
    gPathManager.RemoveUnitPaths(theUnit, true);
  }
}

TEST_F(KDPathManagerRequests, SeaSearchesGetTheSeaModifiers) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(5, 5);
  for (const int32_t theKind : {kkdpmkLand, kkdpmkSea}) {
    KDAIPathfindingMachine* theMachine = gPathManager.GetTileMachine(theKind, mMap.get());
    EXPECT_EQ(theMachine->GetType(), theKind);
    // A cast of a null modifier gives null too, so the land case also holds when the machine has
    // no modifier at all.
    EXPECT_EQ(dynamic_cast<KDAIPathGoalModifierSea*>(theMachine->GetGoal().GetModifier()) != nullptr, theKind == kkdpmkSea);
    gPathManager.RecycleTileMachine(theMachine);
    U2DPoint theEnd{9, 5};
    theUnit->ClearWaypoints();  // nothing to refine: the short path's own search stays on the machine
    // The answer is ignored on purpose: a land walker on a land map is enough to see which
    // modifier the bounded goal was given.
    gPathManager.RequestShortPath(theUnit, mMap.get(), theKind, U2DPoint{5, 5}, theEnd, nullptr, nullptr);
    const KDAIAStarBoundedPathGoal& theBounded = gPathManager.GetCurrentBoundedMachine()->GetGoal();
    EXPECT_EQ(dynamic_cast<KDAIBPGModifierSea*>(theBounded.GetBoundedModifier()) != nullptr, theKind == kkdpmkSea);
  }
  // A recycled machine keeps no modifier for the next search.
  KDAIPathfindingMachine* theMachine = gPathManager.GetTileMachine(kkdpmkLand, mMap.get());
  EXPECT_EQ(theMachine->GetGoal().GetModifier(), nullptr);
  gPathManager.RecycleTileMachine(theMachine);
}

// With kNoPoint as the start's x the caller still gets a pending request that knows its unit, but
// nothing is queued and the unit's request count stays at 0.
TEST_F(KDPathManagerRequests, AStartOfNoPointGivesARequestAndNoSearch) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(5, 5);
  KDPathRequest* theRequest = gPathManager.RequestPath(theUnit, U2DPoint{KDPathManager::kNoPoint, 5}, U2DPoint{9, 9}, false,
                                                       nullptr, nullptr, nullptr, nullptr, 0, false, false, true, 1.0f);
  ASSERT_NE(theRequest, nullptr);
  EXPECT_TRUE(theRequest->mPending);
  EXPECT_EQ(theRequest->GetUnit(), theUnit);
  EXPECT_EQ(theUnit->mPathRequestCount, 0);
  EXPECT_EQ(gPathManager.GetPathQueueLength(), 0u);
  theRequest->Dereference();
}

// Each axis is limited on its own to 0 to 20: in (-4, 7) only x changes, in (30, 40) both do, and
// a point on the map comes back as it was.
TEST_F(KDPathManagerRequests, PointsOffTheTilesSnapToTheClosestTile) {
  UseMap(OpenMap(21), false);
  EXPECT_EQ(KDPathManager::SnapToClosestTile(mMap.get(), U2DPoint{-4, 7}), (U2DPoint{0, 7}));
  EXPECT_EQ(KDPathManager::SnapToClosestTile(mMap.get(), U2DPoint{30, 40}), (U2DPoint{20, 20}));
  EXPECT_EQ(KDPathManager::SnapToClosestTile(mMap.get(), U2DPoint{4, 7}), (U2DPoint{4, 7}));
}

TEST_F(KDPathManagerRequests, RouteRequestListsKeyTilesFromStartToTarget) {
  UseMap(OpenMap(17), true);  // sectors of 7 tiles: three in a row
  KDPathPassability thePassability;
  thePassability.mValue = 9;
  thePassability.mKinds[1] = 1;
  // Columns 2, 8 and 14 fall in the three sectors 0 to 6, 7 to 13 and 14 to 16, so the route has
  // one key tile for each.
  KDAutoPathRequest* theRequest =
      gPathManager.RequestAutoPath(1, U2DPoint{2, 8}, U2DPoint{14, 8}, thePassability, 1, 0, nullptr, false);
  ASSERT_TRUE(theRequest->mDone) << "a route of three sub-sectors ends within its first run";
  EXPECT_EQ(theRequest->mPassabilityValue, 0u);
  // Expecting the id 0 relies on the manager's counter starting afresh for this test.
  EXPECT_EQ(theRequest->mRequestId, 0u);
  EXPECT_EQ(gPathManager.GetNextRequestId(), 1u);
  std::vector<U2DPoint> theExpected;
  for (const U2DPoint& theTile : {U2DPoint{2, 8}, U2DPoint{8, 8}, U2DPoint{14, 8}}) {
    theExpected.push_back(gContinentManager.GetPathSubSectorAtTile(theTile.mX, theTile.mY)->GetKeyTile());
  }
  EXPECT_EQ(theRequest->mRoutePoints, theExpected);
  int32_t theSum = 0;
  for (const U2DPoint& thePoint : theExpected) {
    // Each point is measured from the first key tile, not from the one before it. Three key tiles
    // 6 apart in a row would give 0 + 6 + 12 = 18, not 12.
    theSum += std::abs(thePoint.mX - theExpected.front().mX) + std::abs(thePoint.mY - theExpected.front().mY);
  }
  EXPECT_EQ(theRequest->mRouteDistanceSum, theSum);
  theRequest->Dereference();
}

// Shows the two ways a waiting route leaves the queue. Cancelling drops the queue's reference and
// leaves the request not done; finishing runs the search to its end at once and fills in the
// route.
TEST_F(KDPathManagerRequests, QueuedRouteCanBeCancelledOrFinished) {
  // The target stands on an island in a lake: the route searches every
  // land sub-sector before it gives up, more than one run's worth.
  std::vector<std::string> theRows = OpenMap(101);
  for (int32_t y = 70; y <= 95; ++y) {
    for (int32_t x = 70; x <= 95; ++x) {
      const bool theIsland = x >= 78 && x <= 87 && y >= 78 && y <= 87;
      theRows[static_cast<size_t>(y)][static_cast<size_t>(x)] = theIsland ? '.' : '~';
    }
  }
  UseMap(theRows, true);
  KDPathPassability thePassability;
  thePassability.mKinds[1] = 1;
  KDAutoPathRequest* theFirst = gPathManager.RequestAutoPath(1, U2DPoint{2, 2}, U2DPoint{82, 82}, thePassability, 1, 0, nullptr, false);
  KDAutoPathRequest* theSecond = gPathManager.RequestAutoPath(1, U2DPoint{2, 60}, U2DPoint{82, 82}, thePassability, 1, 0, nullptr, false);
  ASSERT_EQ(gPathManager.GetAutoPathQueueLength(), 2u) << "long routes wait for later ticks";
  EXPECT_EQ(theFirst->GetReferenceCount(), 2) << "the queued search holds the request";
  gPathManager.CancelPathRequest(theFirst);
  // The reference left is the caller's own, so a cancelled request can still be read until it is
  // dereferenced below.
  EXPECT_EQ(theFirst->GetReferenceCount(), 1);
  EXPECT_FALSE(theFirst->mDone);
  gPathManager.FinishAutoPathRequest(theSecond);
  EXPECT_EQ(gPathManager.GetAutoPathQueueLength(), 0u);
  EXPECT_TRUE(theSecond->mDone);
  ASSERT_FALSE(theSecond->mRoutePoints.empty());
  EXPECT_EQ(theSecond->mRoutePoints.front(), gContinentManager.GetPathSubSectorAtTile(2, 60)->GetKeyTile());
  EXPECT_NE(theSecond->mRoutePoints.back(), gContinentManager.GetPathSubSectorAtTile(82, 82)->GetKeyTile())
      << "the route ends on the land nearest to the island";
  theFirst->Dereference();
  theSecond->Dereference();
}

// Waypoints that follow the last tile shared with the path are added to the path's end; with no
// shared tile the path stays as it is.
TEST_F(KDPathManagerRequests, WaypointsJoinThePathBehindTheirLastCommonTile) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(1, 1);
  for (int32_t x : {4, 6, 8, 10}) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), 5.0f, 0.0f), false);
  KDPathPoints thePath = RowPoints(9, 5, 9);  // no tile in common
  const KDPathPoints theUnchanged = thePath;
  KDPathManager::JoinWaypointsToPath(thePath, theUnit->mWaypoints);
  EXPECT_EQ(thePath.size(), theUnchanged.size());

  thePath = RowPoints(2, 6, 5);  // shares (6, 5)
  KDPathManager::JoinWaypointsToPath(thePath, theUnit->mWaypoints);
  // The path x = 2 to 6 meets the waypoints at x = 4 and again at x = 6. Joining at the later one
  // adds only 8 and 10, giving 5 + 2 = 7 points; joining at 4 would add three and lead the unit
  // back.
  ASSERT_EQ(thePath.size(), 7u);
  EXPECT_EQ(TileOf(thePath[5]), (U2DPoint{8, 5}));
  EXPECT_EQ(TileOf(thePath[6]), (U2DPoint{10, 5}));
}

}  // namespace

namespace {

// Bounded searches that must go round tiles the map itself leaves open. The obstacles come from
// the moving unit, either as standing collision neighbours or as its own blocked tiles.
class KDAvoidedTilesSearchTest : public KDPathManagerTest {
 protected:
  static constexpr int32_t kShipClassId = 101;
  /// A sailing class: water terrain and the water path-area kind.
  KDComplexUnit* MakeShip(int32_t inX, int32_t inY) {
    if (mShipClass == nullptr) {
      mShipClass = MakeClass(kShipClassId, 5);
      mShipClass->mFlags.Set(2);  // naval
      mShipClass->mTerrainPassable[1] = 1;
    }
    KDComplexUnit* theShip = MakeUnit(mShipClass, static_cast<float>(inX), static_cast<float>(inY));
    // Ships number from a base 0x100 above the walkers', so the two ranges stay apart while a test
    // has fewer than 256 units.
    theShip->mUnitID = 0x01000100u + static_cast<uint32_t>(mUnits.size());
    return theShip;
  }
  /// The moving ship's bounded search across the sea along row 10.
  std::vector<U2DPoint> Sail(KDComplexUnit* inShip) {
    std::vector<U2DPoint> thePath;
    EXPECT_TRUE(gPathManager.FindBoundedPathNow(inShip, mMap.get(), U2DPoint{3, 10}, U2DPoint{17, 10}, U2DRectangle{},
                                                thePath, kkdpmkSea, 0, nullptr, nullptr));
    return thePath;
  }
  static bool Crosses(const std::vector<U2DPoint>& inPath, const U2DPoint& inTile) {
    return std::find(inPath.begin(), inPath.end(), inTile) != inPath.end();
  }
  KDUnitClass* mShipClass = nullptr;
};

TEST_F(KDAvoidedTilesSearchTest, AShipSailsRoundAStandingShipBesideIt) {
  UseMap(std::vector<std::string>(21, std::string(21, '~')), false);
  KDComplexUnit* const theMover = MakeShip(3, 10);
  KDComplexUnit* const theStanding = MakeShip(10, 10);
  // Alone on the sea the way is straight along the row.
  std::vector<U2DPoint> thePath = Sail(theMover);
  ASSERT_FALSE(thePath.empty());
  EXPECT_TRUE(Crosses(thePath, U2DPoint{10, 10}));
  // The standing ship beside it walls off its tiles; a moving one does not.
  theMover->mCollisionNeighbours.push_back(theStanding);
  thePath = Sail(theMover);
  ASSERT_FALSE(thePath.empty());
  EXPECT_EQ(thePath.front(), (U2DPoint{17, 10}));
  // The ship blocks more than the tile it stands on: the whole square of 3 by 3 tiles around (10,
  // 10) has to stay out of the path.
  for (int32_t x = 9; x <= 11; ++x) {
    for (int32_t y = 9; y <= 11; ++y) EXPECT_FALSE(Crosses(thePath, U2DPoint{x, y})) << x << ", " << y;
  }
  theStanding->mVelocity = 1.0f;
  EXPECT_TRUE(Crosses(Sail(theMover), U2DPoint{10, 10}));
  // Empties the list so that the mover no longer points at the other ship when the fixture takes
  // the units down.
  theMover->mCollisionNeighbours.clear();
}

// The three tiles form a short wall across the straight way on row 10. No other unit is involved,
// so the detour comes from the walker's own list, and the target is still reached.
TEST_F(KDAvoidedTilesSearchTest, AUnitsOwnBlockedTilesAreAvoided) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* const theWalker = MakeWalker(3, 10);
  theWalker->mBlockedTiles = {U2DPoint{10, 9}, U2DPoint{10, 10}, U2DPoint{10, 11}};
  std::vector<U2DPoint> thePath;
  ASSERT_TRUE(gPathManager.FindBoundedPathNow(theWalker, mMap.get(), U2DPoint{3, 10}, U2DPoint{17, 10}, U2DRectangle{},
                                              thePath, kkdpmkLand, 0, nullptr, nullptr));
  for (const U2DPoint& theTile : theWalker->mBlockedTiles) EXPECT_FALSE(Crosses(thePath, theTile));
  EXPECT_EQ(thePath.front(), (U2DPoint{17, 10}));
}

}  // namespace
