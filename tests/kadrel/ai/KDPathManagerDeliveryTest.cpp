// Path delivery: routes that become intermediate move goals, refinement of a
// path's beginning near the unit, trimming and joining the unit's old
// waypoints, requests and callbacks, and the units that ask again after a
// saved game is loaded.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "tests/kadrel/ai/KDPathManagerFixtures.h"

namespace {

// Most tests lay out a map, place a unit, send a request through the global path manager and read
// the outcome from the unit's goal list or waypoints; a few call the static path helpers on
// hand-made points. Path points are stored destination first, while a unit's waypoints are in
// walking order, so the front of one matches the back of the other. Short searches finish inside
// the request and long ones stay queued until they are updated or finished by hand. The save tests
// reset the manager to stand for a load.
std::vector<std::string> OpenMap(int32_t inSide) {
  return std::vector<std::string>(static_cast<size_t>(inSide), std::string(static_cast<size_t>(inSide), '.'));
}

/// An attack on a unit as far as the path manager tells it apart: its type
/// and whether a player ordered it.
class TestAttackGoal : public KDUnitGoal {
 public:
  explicit TestAttackGoal(uint8_t inPlayerInitiated) : KDUnitGoal(kkdugtAttackUnit, inPlayerInitiated) {}
  // The initiator flag is the one value this goal holds beyond its fixed type, so the copy needs
  // nothing else.
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<TestAttackGoal>(mPlayerInitiated); }
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint(1.0f, 1.0f, 0.0f); }
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }
  // Starting does nothing, so the goal can become current without moving the unit or looking for a
  // target.
  void StartOnUnit(KDComplexUnit*) override {}
};

/// Counts the paths it is told of.
class CountingCallback : public KDPathRequestInformationBase {
 public:
  void OnPathCompleted(KDPathRequest* inRequest) override {
    ++mCalls;
    // The size is taken during the call, which shows that the points are already in the request
    // when the callback is told.
    mPoints = inRequest->mPathPoints.size();
  }
  int mCalls = 0;
  size_t mPoints = 0;
};

// Both flags are left to the caller because the steps added by a route are checked against those
// of the goal they serve.
std::unique_ptr<KDUnitGoal> MoveTo(float inX, float inY, uint8_t inPlayerInitiated, uint8_t inForced) {
  return std::make_unique<KDUGLocation>(GE3DPoint(inX, inY, 0.0f), inPlayerInitiated, inForced, 0, 0.0f, 0, 0, 0, 0, 0);
}

class KDPathManagerDelivery : public KDPathManagerTest {
 protected:
  /// Runs a unit's route at once (no per-call limit).
  static bool Route(KDComplexUnit* inUnit, const U2DPoint& inTarget) {
    return gPathManager.RequestAutoPathForUnit(inUnit, U2DPoint{inUnit->mTileX, inUnit->mTileY}, inTarget, 1, 1, 0,
                                               nullptr, true);
  }
  // The expected tile is asked from the analysis rather than written down, so the tests do not
  // depend on how a key tile is chosen.
  static U2DPoint KeyTileAt(int32_t inX, int32_t inY) {
    return gContinentManager.GetPathSubSectorAtTile(inX, inY)->GetKeyTile();
  }
  // The result is null when the goal at that index is not a move, so callers check it before use,
  // and one test uses it to tell a move from an attack.
  static KDUGLocation* MoveAt(KDComplexUnit* inUnit, size_t inIndex) {
    return dynamic_cast<KDUGLocation*>(inUnit->GetGoalList(0)->GetAt(inIndex));
  }
};

struct RouteCase {
  int32_t mTargetX;
  // Counts the goals put in beside the order, not the order itself.
  size_t mGoalsAdded;
};

class KDPathManagerRoutes : public KDPathManagerDelivery, public ::testing::WithParamInterface<RouteCase> {};

// The unit starts at x = 2 in the sector 0 to 6. A target at 9 lies in the next one, 7 to 13, and
// needs no step; a target at 14 lies in the third and gets one.
TEST_P(KDPathManagerRoutes, RouteSubSectorsBeyondTheNextBecomeMoveGoals) {
  UseMap(OpenMap(17), true);  // three sectors of 7 tiles in a row
  KDComplexUnit* theUnit = MakeWalker(2, 8);
  const U2DPoint theTarget{GetParam().mTargetX, 8};
  theUnit->AddGoal(MoveTo(static_cast<float>(theTarget.mX), 8.0f, 1, 1), 0);
  KDUnitGoal* theOrder = theUnit->mCurrentGoal;
  ASSERT_NE(theOrder, nullptr);

  // False does not mean failure here: the order is marked as requested and the step, if one is
  // needed, is already in the queue.
  EXPECT_FALSE(Route(theUnit, theTarget)) << "a short route ends within the request";
  EXPECT_EQ(theOrder->mPathRequested, 1);
  KDGoalQueueContainer* theQueue = theUnit->GetGoalList(0);
  ASSERT_EQ(theQueue->GetCount(), 1 + GetParam().mGoalsAdded);
  if (GetParam().mGoalsAdded == 0) return;
  // The one goal leads to the target's sub-sector; the start's and the
  // next one get none.
  const KDUGLocation* theStep = MoveAt(theUnit, 0);
  ASSERT_NE(theStep, nullptr);
  // The step takes over as current goal while the order waits behind it, to be resumed when the
  // step is done.
  EXPECT_EQ(theUnit->mCurrentGoal, theStep);
  EXPECT_EQ(TileOf(theStep->mTargetPoint), KeyTileAt(theTarget.mX, theTarget.mY));
  EXPECT_EQ(theStep->mAutoWaypoint, 1);
  EXPECT_EQ(theStep->mForcedMove, 1);
  EXPECT_EQ(theStep->mPlayerInitiated, 1);
  // The pointers are compared, so the order must be the same object moved back one place and not a
  // copy.
  EXPECT_EQ(theQueue->GetAt(1), theOrder);
}

INSTANTIATE_TEST_SUITE_P(SubSectors, KDPathManagerRoutes,
                         ::testing::Values(RouteCase{14, 1},  // three sub-sectors
                                           RouteCase{9, 0}));  // two

// The queue ends as attack, step, move order. The attack was not ordered by a player, so the route
// goes in behind it.
TEST_F(KDPathManagerDelivery, AnAttackTheUnitTookUpKeepsItsPlaceBeforeTheRoute) {
  UseMap(OpenMap(17), true);
  KDComplexUnit* theUnit = MakeWalker(2, 8);
  theUnit->AddGoal(std::make_unique<TestAttackGoal>(0), 0);
  theUnit->AddGoal(MoveTo(14.0f, 8.0f, 1, 1), 0);
  KDUnitGoal* theAttack = theUnit->mCurrentGoal;
  ASSERT_EQ(theAttack->mGoalType, kkdugtAttackUnit);
  Route(theUnit, U2DPoint{14, 8});
  KDGoalQueueContainer* theQueue = theUnit->GetGoalList(0);
  ASSERT_EQ(theQueue->GetCount(), 3u);
  EXPECT_EQ(theQueue->GetAt(0), theAttack);
  const KDUGLocation* theStep = MoveAt(theUnit, 1);
  ASSERT_NE(theStep, nullptr);
  EXPECT_EQ(theStep->mAutoWaypoint, 1);
  EXPECT_EQ(theStep->mForcedMove, 1) << "an attack is not a move: the step is forced";
  // The 0 agrees with the attack at the front and not with the move order behind, whose flag is 1.
  EXPECT_EQ(theStep->mPlayerInitiated, 0);
}

// The flag on the attack is what differs from the test before, and it turns the order round: the
// step now comes first and the attack second.
TEST_F(KDPathManagerDelivery, AnAttackAPlayerOrderedIsRoutedAroundFromTheFront) {
  UseMap(OpenMap(17), true);
  KDComplexUnit* theUnit = MakeWalker(2, 8);
  theUnit->AddGoal(std::make_unique<TestAttackGoal>(1), 0);
  Route(theUnit, U2DPoint{14, 8});
  ASSERT_EQ(theUnit->GetGoalList(0)->GetCount(), 2u);
  EXPECT_NE(MoveAt(theUnit, 0), nullptr);
}

// The same start and target add a step for an ordinary move. Here the goal is itself an
// intermediate one, and the count staying at 1 shows that routes do not pile steps upon steps.
TEST_F(KDPathManagerDelivery, NoGoalsInFrontOfAnIntermediateMove) {
  UseMap(OpenMap(17), true);
  KDComplexUnit* theUnit = MakeWalker(2, 8);
  theUnit->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint(14.0f, 8.0f, 0.0f), 0, 1, 0, 0.0f, 1, 0, 0, 0, 0), 0);
  Route(theUnit, U2DPoint{14, 8});
  EXPECT_EQ(theUnit->GetGoalList(0)->GetCount(), 1u);
}

TEST_F(KDPathManagerDelivery, RoutesEnterThePathAreaKindsOfTheUnitsClass) {
  struct Row {
    std::vector<uint32_t> mTerrains;
    int32_t mHull;
    uint8_t mDomain;
    std::vector<int32_t> mKinds;
  };
  int32_t theClassId = 200;
  // The rows build on each other. Adding terrain 10 to terrain 1 brings in kinds 7, 8 and 9; hull
  // 1 then takes away 8 and 10, and hull 2 takes away 9 and 11 as well.
  for (const Row& theRow : {Row{{0}, 0, 0, {1}}, Row{{0, 9}, 0, 0, {1, 3}}, Row{{1}, 0, 0, {2, 10, 11}},
                            Row{{1, 10}, 0, 0, {2, 7, 8, 9, 10, 11}}, Row{{1, 10}, 1, 0, {2, 7, 9, 11}},
                            Row{{1, 10}, 2, 0, {2, 7}}, Row{{}, 0, kkdmdAir, {}}}) {
    KDUnitClass* theClass = MakeClass(theClassId++, 5);
    // The flags are cleared first, so the terrains listed in the row are the ones that count,
    // whatever the helper had set.
    theClass->mTerrainPassable.fill(0);
    for (uint32_t theTerrain : theRow.mTerrains) theClass->mTerrainPassable[theTerrain] = 1;
    theClass->mHullClass = theRow.mHull;
    theClass->mMovementDomain = theRow.mDomain;
    std::array<uint8_t, 17> theKinds{};
    theClass->GetPassableTerrains(nullptr, theKinds.data());
    std::array<uint8_t, 17> theExpected{};
    // A flying class passes every kind, even with no terrain set, so its row lists neither
    // terrains nor kinds.
    if (theRow.mDomain == kkdmdAir) theExpected.fill(1);
    for (int32_t theKind : theRow.mKinds) theExpected[static_cast<size_t>(theKind)] = 1;
    // All 17 entries are compared, so a kind too many fails just like a missing one. The id was
    // already advanced when the class was made, hence the minus one.
    EXPECT_EQ(theKinds, theExpected) << "class " << theClassId - 1;
  }
}

struct RefinementCase {
  int32_t mTargetX;  ///< the path runs from x = 2 to here along one row
  int32_t mRefinedTo;
};

class KDPathManagerRefinement : public KDPathManagerDelivery, public ::testing::WithParamInterface<RefinementCase> {};

TEST_P(KDPathManagerRefinement, TheBeginningIsSearchedAgainUpToItsTenthPoint) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  // These old waypoints lie beyond both targets, 26 and 7, so any that survived would show up in
  // the last tile or in the count.
  for (int32_t x : {40, 41, 42}) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), 30.0f, 0.0f), false);
  Request(theUnit, U2DPoint{2, 30}, U2DPoint{GetParam().mTargetX, 30}, true);
  const KDAIBoundedPathMachine* theBounded = gPathManager.GetCurrentBoundedMachine();
  ASSERT_NE(theBounded, nullptr) << "refined";
  // The start tile counts as the first point, so the tenth is x = 2 + 9 = 11. A path of six points
  // has no tenth, and the search goes to its end at 7.
  EXPECT_EQ(theBounded->GetDestinationCopy(), (U2DPoint{GetParam().mRefinedTo, 30}));
  // The unit walks the joined path: its old waypoints are gone.
  ASSERT_FALSE(theUnit->mWaypoints.empty());
  EXPECT_EQ(TileOf(theUnit->mWaypoints.front().mPoint), (U2DPoint{3, 30}));
  EXPECT_EQ(TileOf(theUnit->mWaypoints.back().mPoint), (U2DPoint{GetParam().mTargetX, 30}));
  // The unit's own tile is not among the waypoints: a path from 2 to 26 has 25 points and leaves
  // 24.
  EXPECT_EQ(theUnit->mWaypoints.size(), static_cast<size_t>(GetParam().mTargetX - 2));
}

INSTANTIATE_TEST_SUITE_P(Lengths, KDPathManagerRefinement,
                         ::testing::Values(RefinementCase{26, 11},  // 25 points: the 10th from the start
                                           RefinementCase{7, 7}));  // 6 points: the path's end

// The path runs from 3 to 6, four points, and begins on the waypoint the unit already has. Four
// waypoints afterwards, not five, show that this shared tile is not walked twice.
TEST_F(KDPathManagerDelivery, AShortPathBesideTheUnitIsNotRefined) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  theUnit->AddWaypoint(GE3DPoint(3.0f, 30.0f, 0.0f), false);  // the next waypoint is beside the unit
  // Four points from the waypoint on: the unit goes on from its waypoint.
  Request(theUnit, U2DPoint{3, 30}, U2DPoint{6, 30}, true);
  EXPECT_EQ(gPathManager.GetCurrentBoundedMachine(), nullptr);
  ASSERT_EQ(theUnit->mWaypoints.size(), 4u);
  EXPECT_EQ(TileOf(theUnit->mWaypoints.front().mPoint), (U2DPoint{3, 30}));
  EXPECT_EQ(TileOf(theUnit->mWaypoints.back().mPoint), (U2DPoint{6, 30}));
}

struct TrimCase {
  int32_t mUnitX;
  size_t mWaypoints;
  bool mTrimmed;
  size_t mPointsLeft;
};

class KDPathManagerTrim : public KDPathManagerDelivery, public ::testing::WithParamInterface<TrimCase> {};

// A unit at x stands at index 12 - x of the path. The cut happens when that index is greater than
// the number of waypoints, and it drops the unit's own point and those after it: at x = 8 the
// index is 4, more than 2, so indices 0 to 3 remain.
TEST_P(KDPathManagerTrim, APathIsCutWhereTheUnitStandsBeyondItsWaypointCount) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(GetParam().mUnitX, 10);
  // The waypoints all lie off the path's row, since their number matters to the cut and their
  // position does not.
  for (size_t i = 0; i < GetParam().mWaypoints; ++i) theUnit->AddWaypoint(GE3DPoint(15.0f, 15.0f, 0.0f), false);
  KDPathPoints thePoints = RowPoints(12, 5, 10);  // end (12, 10) first, start (5, 10) last
  EXPECT_EQ(KDPathManager::TrimPathAtUnit(*theUnit, thePoints), GetParam().mTrimmed);
  EXPECT_EQ(thePoints.size(), GetParam().mPointsLeft);
  // A cut also empties the old waypoints, because the path now begins beside the unit; without a
  // cut they stay.
  EXPECT_EQ(theUnit->mWaypoints.empty(), GetParam().mTrimmed || GetParam().mWaypoints == 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, KDPathManagerTrim,
                         ::testing::Values(TrimCase{5, 2, true, 7},     // on the start: only the start goes
                                           TrimCase{8, 2, true, 4},     // behind it goes too
                                           TrimCase{9, 4, false, 8},    // index 3 is within the waypoint count
                                           TrimCase{10, 2, false, 8},   // index 2: not looked at
                                           TrimCase{14, 2, false, 8})); // not on the path

TEST_F(KDPathManagerDelivery, OldWaypointsAreWalkedBeforeTheNewPath) {
  UseMap(OpenMap(21), false);
  KDComplexUnit* theUnit = MakeWalker(2, 2);
  for (int32_t x : {3, 4, 5}) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), 2.0f, 0.0f), false);
  KDPathPoints thePoints = RowPoints(12, 6, 2);
  KDPathManager::PrependUnitWaypoints(theUnit, thePoints);
  EXPECT_TRUE(theUnit->mWaypoints.empty());
  // Three waypoints and the seven points from 12 to 6 make ten. The waypoints go to the back of
  // the list in reverse, because the last point is walked first.
  ASSERT_EQ(thePoints.size(), 10u);
  // In travel order (last point first): 3, 4, 5, then the path from 6.
  EXPECT_EQ(TileOf(thePoints[9]), (U2DPoint{3, 2}));
  EXPECT_EQ(TileOf(thePoints[7]), (U2DPoint{5, 2}));
  EXPECT_EQ(TileOf(thePoints[6]), (U2DPoint{6, 2}));

  // A last waypoint on the path's start tile is not listed twice.
  for (int32_t x : {3, 4, 6}) theUnit->AddWaypoint(GE3DPoint(static_cast<float>(x), 2.0f, 0.0f), false);
  thePoints = RowPoints(12, 6, 2);
  KDPathManager::PrependUnitWaypoints(theUnit, thePoints);
  EXPECT_EQ(thePoints.size(), 9u);
}

TEST_F(KDPathManagerDelivery, RefinedBeginningJoinsOnlyOnItsEndTile) {
  const KDPathPoints thePath = RowPoints(12, 3, 2);  // 10 points
  KDPathPoints theJoined;
  // An empty beginning has no end tile to look for, so the join is refused.
  EXPECT_FALSE(KDPathManager::JoinRefinedPath(thePath, KDPathPoints{}, theJoined, 4));
  EXPECT_FALSE(KDPathManager::JoinRefinedPath(thePath, RowPoints(7, 3, 3), theJoined, 4)) << "another row";
  // Its end comes first, at (6, 2), which is index 6 of the path. The join keeps indices 0 to 5, x
  // from 12 to 7, and appends these three points, so the shared tile appears once and the total is
  // 9.
  const KDPathPoints theRefined{GE3DPoint(6.0f, 2.0f, 0.0f), GE3DPoint(5.0f, 3.0f, 0.0f), GE3DPoint(4.0f, 3.0f, 0.0f)};
  ASSERT_TRUE(KDPathManager::JoinRefinedPath(thePath, theRefined, theJoined, 4));
  ASSERT_EQ(theJoined.size(), 9u);
  EXPECT_EQ(TileOf(theJoined[5]), (U2DPoint{7, 2}));
  EXPECT_EQ(TileOf(theJoined[6]), (U2DPoint{6, 2}));
  EXPECT_EQ(TileOf(theJoined[8]), (U2DPoint{4, 3}));
}

TEST_F(KDPathManagerDelivery, RequestAndCallbackAreToldOfTheDeliveredPath) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  // The callback is counted by reference and the test holds one of its own, so it can still be
  // read after the request has used it and must be released at the end.
  auto* theCallback = new CountingCallback();
  KDPathRequest* theRequest = gPathManager.RequestPath(theUnit, U2DPoint{2, 30}, U2DPoint{12, 30}, true, nullptr, nullptr,
                                                       nullptr, theCallback, 0, false, false, true, 1.0f);
  ASSERT_NE(theRequest, nullptr);
  EXPECT_TRUE(theRequest->mPending);
  // Eleven tiles from (12, 30) back to (2, 30); the unit's own tile is cut.
  ASSERT_EQ(theRequest->mPathPoints.size(), 10u);
  EXPECT_EQ(TileOf(theRequest->mPathPoints.front()), (U2DPoint{12, 30}));
  EXPECT_EQ(TileOf(theRequest->mPathPoints.back()), (U2DPoint{3, 30}));
  EXPECT_EQ(theCallback->mCalls, 1);
  // The callback saw ten points and not eleven, so the cut at the unit comes before the callback
  // is told.
  EXPECT_EQ(theCallback->mPoints, 10u);
  EXPECT_EQ(theUnit->mPathDelivered, 1);
  theRequest->Dereference();
  theCallback->Dereference();
}

TEST_F(KDPathManagerDelivery, RoadCallbackWithoutATownStillClearsTheWaypoints) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  // Town 4 of player 1: the player has no such town, so nothing is laid.
  auto* theCallback = new KDPRRoadPathCompletedCallback(GE3DPoint{2.5f, 30.5f, 0.0f}, GE3DPoint{12.5f, 30.5f, 0.0f}, 0, 4, 1);
  KDPathRequest* theRequest = gPathManager.RequestPath(theUnit, U2DPoint{2, 30}, U2DPoint{12, 30}, true, nullptr, nullptr,
                                                       nullptr, theCallback, 0, false, false, true, 1.0f);
  // The request keeps its path while the unit ends up with nothing to walk: the callback clears
  // the waypoints and leaves the points alone.
  EXPECT_EQ(theRequest->mPathPoints.size(), 10u);
  EXPECT_TRUE(theUnit->mWaypoints.empty());
  EXPECT_EQ(theCallback->GetReferenceCount(), 2) << "the request holds the callback, not the other way round";
  theRequest->Dereference();
  // Releasing the request gives back its reference to the callback, leaving the one held by the
  // test.
  EXPECT_EQ(theCallback->GetReferenceCount(), 1);
  theCallback->Dereference();
}

TEST_F(KDPathManagerDelivery, FinishingAUnitsSearchNowDeliversIt) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  Request(theUnit, U2DPoint{2, 30}, U2DPoint{55, 30});
  // The target is 53 tiles away, too far for the search to end within the request, so there is
  // still something left to finish.
  ASSERT_FALSE(gPathManager.IsNotInPathQueue(theUnit));
  // Waypoints given at the request are dropped, so those found below must come from the finished
  // search.
  theUnit->ClearWaypoints();
  gPathManager.FinishUnitPathsNow(theUnit);
  EXPECT_TRUE(gPathManager.IsNotInPathQueue(theUnit));
  ASSERT_FALSE(theUnit->mWaypoints.empty());
  EXPECT_EQ(TileOf(theUnit->mWaypoints.back().mPoint), (U2DPoint{55, 30}));
}

TEST_F(KDPathManagerDelivery, AUnitSavedWithAQueuedSearchAsksAgainAfterLoading) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theUnit = MakeComputerWalker(2, 30);
  KDComplexUnit* theIdle = MakeWalker(2, 30);
  Request(theUnit, U2DPoint{2, 30}, U2DPoint{55, 30});
  FSMemoryFile theFile;
  ASSERT_EQ(theUnit->SaveQueuedPathTarget(theFile), keseOK);
  // The idle unit writes a record as well, and both are read back below in the order in which they
  // were written.
  ASSERT_EQ(theIdle->SaveQueuedPathTarget(theFile), keseOK);
  ASSERT_EQ(theFile.GetLength(), 18u);

  // The reset empties the queue, so whatever is found afterwards was brought back by the two
  // loads.
  gPathManager.Reset();
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  ASSERT_EQ(theUnit->LoadQueuedPathTarget(theFile), keseOK);
  ASSERT_EQ(theIdle->LoadQueuedPathTarget(theFile), keseOK);
  ASSERT_EQ(gPathManager.GetUnitsToRepath().size(), 1u) << "a unit without a queued search asks for nothing";
  EXPECT_EQ(gPathManager.GetUnitsToRepath()[0].mUnitId, theUnit->mUnitID);
  EXPECT_EQ(gPathManager.GetUnitsToRepath()[0].mTargetX, 55);

  // Without this, waypoints from the first request would satisfy the last check.
  theUnit->ClearWaypoints();
  gPathManager.RepathLoadedUnits();
  // The list is used up by the call, so a second call would not ask for the same units again.
  EXPECT_TRUE(gPathManager.GetUnitsToRepath().empty());
  U2DPoint theTarget;
  // The target is filled in although the return value is false, so false must not be read as a
  // missing search.
  EXPECT_FALSE(gPathManager.GetQueuedPathTarget(theUnit, theTarget));
  EXPECT_EQ(theTarget, (U2DPoint{55, 30}));
  EXPECT_FALSE(theUnit->mWaypoints.empty()) << "its short path came at once";
}

// A search saved half-way goes on where it stood: after the load it has run
// as often and as far as in the saved game, keeps its place in the queue,
// and delivers the same path at the same tick. The unit keeps the waypoints
// it had and counts no new request.
TEST_F(KDPathManagerDelivery, AUnitSavedWithAHalfRunSearchGoesOnWithItAfterLoading) {
  UseMap(KDTestCorridor(61, 30), false);
  KDComplexUnit* theFirst = MakeComputerWalker(2, 30);
  KDComplexUnit* theUnit = MakeComputerWalker(4, 30);
  Request(theFirst, U2DPoint{2, 30}, U2DPoint{57, 30});
  Request(theUnit, U2DPoint{4, 30}, U2DPoint{55, 30});
  ASSERT_FALSE(gPathManager.IsNotInPathQueue(theFirst));
  ASSERT_FALSE(gPathManager.IsNotInPathQueue(theUnit));
  // One update lets the searches run in the queue, so the state saved next is neither fresh nor
  // finished.
  gPathManager.Update();
  KDQueuedSearch theSaved, theSavedFirst;
  ASSERT_TRUE(gPathManager.GetQueuedSearch(theUnit, theSaved));
  ASSERT_TRUE(gPathManager.GetQueuedSearch(theFirst, theSavedFirst));
  ASSERT_GT(theSaved.mQueuedCount, 1) << "the search ran in the queue before the save";
  // The revolutions measure how far the search has come; comparing them after the load tells a
  // resumed search from one started over.
  const int32_t theRevolutions = MachineOf(gPathManager.FindPathNode(theUnit)).GetTotalRevolutions();
  // The waypoints and the request count are copied now because playing on to the delivery changes
  // the unit.
  const auto theWaypoints = theUnit->mWaypoints;
  const int32_t theRequests = theUnit->mPathRequestCount;

  // The saved game plays on until the path comes.
  const auto TicksToDelivery = [&] {
    int theTicks = 0;
    // The limit turns a search that never ends into a failed assertion instead of a test that
    // hangs.
    while (!gPathManager.IsNotInPathQueue(theUnit) && theTicks < 1000) {
      gPathManager.Update();
      ++theTicks;
    }
    return theTicks;
  };
  const int theTicks = TicksToDelivery();
  ASSERT_LT(theTicks, 1000);
  const auto theDelivered = theUnit->mWaypoints;

  gPathManager.Reset();
  // The unit is put back to what it was at the moment of saving, as a load would do, before its
  // search is restored.
  theUnit->mWaypoints = theWaypoints;
  theUnit->mPathRequestCount = theRequests;
  // Saved in the world's unit order, which is not the queue's.
  gPathManager.AddUnitToRepath(theUnit->mUnitID, U2DPoint{55, 30});
  // The saved search is attached by unit id to the entry added just before, so the two calls are
  // made in this order.
  gPathManager.SetUnitRepathSearch(theUnit->mUnitID, theSaved);
  gPathManager.AddUnitToRepath(theFirst->mUnitID, U2DPoint{57, 30});
  gPathManager.SetUnitRepathSearch(theFirst->mUnitID, theSavedFirst);
  gPathManager.RepathLoadedUnits();

  KDQueuedSearch theLoaded;
  ASSERT_TRUE(gPathManager.GetQueuedSearch(theUnit, theLoaded));
  EXPECT_EQ(theLoaded, theSaved);
  EXPECT_EQ(MachineOf(gPathManager.FindPathNode(theUnit)).GetTotalRevolutions(), theRevolutions);
  ASSERT_EQ(gPathManager.GetPathQueueLength(), 2u);
  // The saved index decides the place, not the order in which the units were added back.
  EXPECT_EQ(gPathManager.GetPathQueue()[static_cast<size_t>(theSaved.mQueueIndex)]->mUnit, theUnit)
      << "the queue keeps its saved order";
  EXPECT_EQ(gPathManager.GetPathQueue()[static_cast<size_t>(theSavedFirst.mQueueIndex)]->mUnit, theFirst);
  EXPECT_EQ(theUnit->mWaypoints.size(), theWaypoints.size()) << "no short path was asked for again";
  EXPECT_EQ(theUnit->mPathRequestCount, theRequests) << "no new request was counted";
  // From the same state, the loaded search must need exactly as many updates as the one that
  // played on.
  EXPECT_EQ(TicksToDelivery(), theTicks);
  ASSERT_EQ(theUnit->mWaypoints.size(), theDelivered.size());
  for (size_t i = 0; i < theDelivered.size(); ++i) {
    EXPECT_EQ(TileOf(theUnit->mWaypoints[i].mPoint), TileOf(theDelivered[i].mPoint)) << "waypoint " << i;
  }
}

// The watch for units stuck asking for one target reads back as written,
// and a cut record is an error that leaves the watch alone.
TEST_F(KDPathManagerDelivery, ThePathWatchReadsBackAsSavedAndACutRecordChangesNothing) {
  KDPathWatch theWatch;
  theWatch.mNextRequestAnalysisTime = 11000;
  theWatch.mNextRepeatCheckTime = 31000;
  theWatch.mRecentRequests = {{5, 6, 0x01000002u, 10900}, {5, 6, 0x01000002u, 10100}, {9, 1, 0x01000001u, 9000}};
  theWatch.mRepeatedRequests[0x01000001u][U2DPoint{9, 1}] = 2;
  theWatch.mRepeatedRequests[0x01000002u][U2DPoint{5, 6}] = 8;
  // This key now holds two tiles, so the inner map is written and read with more than one entry.
  theWatch.mRepeatedRequests[0x01000002u][U2DPoint{4, 6}] = 3;
  FSMemoryFile theFile;
  ASSERT_EQ(theWatch.Persist(theFile), keseOK);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDPathWatch theRead;
  ASSERT_EQ(theRead.Restore(theFile), keseOK);
  EXPECT_EQ(theRead, theWatch);

  const uint32_t theLength = theFile.GetLength();
  // The last cut lacks just four bytes, so nearly the whole record can be read before the error.
  // The untouched fields show that nothing is taken over until the reading has succeeded.
  for (const uint32_t theCut : {4u, 20u, theLength - 4}) {
    SCOPED_TRACE(theCut);
    std::vector<unsigned char> theBytes(theLength);
    ASSERT_EQ(theFile.SetPosition(0), keseOK);
    ASSERT_EQ(theFile.Read(theBytes.data(), theLength), keseOK);
    FSMemoryFile theShort(theBytes.data(), theCut);
    KDPathWatch theKept;
    // The 7 is a marker that differs from the saved 31000, so a partial read that reached this
    // field would be noticed.
    theKept.mNextRepeatCheckTime = 7;
    EXPECT_NE(theKept.Restore(theShort), keseOK);
    EXPECT_EQ(theKept.mNextRepeatCheckTime, 7u);
    EXPECT_TRUE(theKept.mRecentRequests.empty());
  }
}

TEST_F(KDPathManagerDelivery, TruncatedRecordIsAnErrorAndQueuesNothing) {
  KDComplexUnit* theUnit = MakeWalker(2, 30);
  // The five bytes end before the record does. No map is laid out, because the load must fail
  // before any search could be asked for.
  const unsigned char theBytes[5] = {0, 7, 0, 0, 0};
  FSMemoryFile theFile(theBytes, sizeof(theBytes));
  EXPECT_NE(theUnit->LoadQueuedPathTarget(theFile), keseOK);
  EXPECT_TRUE(gPathManager.GetUnitsToRepath().empty());
}

}  // namespace
