// Unit path goals: heuristic modes, crowding and clearance costs, the
// naval rule that never walls a ship in, and the not-found verdict.
#include <gtest/gtest.h>

#include "KDAIAStarFixtures.h"

TEST(KDAIAStarPathfindingGoal, HeuristicModes) {
  struct Case {
    int32_t mMode;
    int32_t mFactor;
    uint32_t mExpected;  // from (0, 0) to (3, 4)
  };
  const Case theCases[] = {{kkdaiHeuristicManhattan, 15, 70}, {kkdaiHeuristicSquared, 2, 50}, {kkdaiHeuristicDistance, 15, 75}};
  for (const Case& theCase : theCases) {
    KDAIAStarPathfindingGoalOf<KDTestMap> theGoal;
    theGoal.mHeuristicMode = theCase.mMode;
    theGoal.mHeuristicFactor = theCase.mFactor;
    EXPECT_EQ(theGoal.GetEstimate(0, 0, 3, 4), theCase.mExpected) << theCase.mMode;
  }
}

TEST(KDAIAStarPathfindingGoal, FineHeuristicOnlyForShortDiagonalSearches) {
  KDTestMap theMap(std::vector<std::string>(20, std::string(20, '.')));
  auto theUnit = std::make_shared<KDTestUnit>(theMap);
  theUnit->mProfile.mMayUseFineHeuristic = true;
  KDAIAStarPathfindingGoalOf<KDTestMap> theGoal;
  theGoal.SetUnit(theUnit);
  theGoal.PrepareSearch({0, 0}, {5, 5});
  EXPECT_EQ(theGoal.mHeuristicMode, kkdaiHeuristicDistance);
  EXPECT_EQ(theGoal.mHeuristicFactor, 15);
  theGoal.PrepareSearch({0, 0}, {2, 9});  // |dx| below 3
  EXPECT_EQ(theGoal.mHeuristicMode, kkdaiHeuristicManhattan);
  theGoal.PrepareSearch({0, 0}, {12, 12});  // farther than 16
  EXPECT_EQ(theGoal.mHeuristicMode, kkdaiHeuristicManhattan);
}

TEST(KDAIAStarPathfindingGoal, CrowdingPenalties) {
  KDTestMap theMap({"....", "....", "....", "...."});
  struct Case {
    const char* mName;
    KDAIPathOccupant mOther;
    int32_t mExpected;
  };
  KDAIPathOccupant theIdleSmall{7, 0.5f, 0.5f, true, false, true, true, false, true};
  KDAIPathOccupant theIdleLarge = theIdleSmall;
  theIdleLarge.mRadius = 1.5f;
  KDAIPathOccupant theHidden = theIdleSmall;
  theHidden.mHidden = true;
  KDAIPathOccupant theMovingFriend = theIdleSmall;
  theMovingFriend.mInOtherGroup = false;
  theMovingFriend.mIdle = false;
  KDAIPathOccupant theIgnored = theIdleSmall;
  theIgnored.mUnitId = 99;
  const Case theCases[] = {{"IdleSmall", theIdleSmall, 60},      {"IdleLarge", theIdleLarge, 160},
                           {"Hidden", theHidden, 10},            {"MovingFriend", theMovingFriend, 10},
                           {"IgnoredTarget", theIgnored, 10}};
  for (const Case& theCase : theCases) {
    auto theUnit = std::make_shared<KDTestUnit>(theMap);
    theUnit->mOccupants = {{U2DPoint{1, 0}, theCase.mOther}};
    KDAIAStarPathfindingGoalOf<KDTestMap> theGoal;
    theGoal.SetUnit(theUnit);
    theGoal.mIgnoredUnitId = 99;
    theGoal.AttachToMachine(&theMap, nullptr, nullptr);
    theGoal.mTarget = U2DPoint{3, 3};
    EXPECT_EQ(theGoal.GetStepCost(0, 0, 1, 0), theCase.mExpected) << theCase.mName;
    // The target tile itself is never crowded.
    theGoal.mTarget = U2DPoint{1, 0};
    EXPECT_EQ(theGoal.GetStepCost(0, 0, 1, 0), 10) << theCase.mName;
  }
}

TEST(KDAIAStarPathfindingGoal, ClearanceDoublesNextToUnclearTiles) {
  KDTestMap theMap({".....", ".....", ".....", "..~..", "....."});  // '~' not clear
  auto theUnit = std::make_shared<KDTestUnit>(theMap);
  theUnit->mProfile.mClassSize = 1.0f;
  theUnit->mProfile.mClearanceDistance = 2;
  KDAIAStarPathfindingGoalOf<KDTestMap> theGoal;
  theGoal.SetUnit(theUnit);
  theGoal.AttachToMachine(&theMap, nullptr, nullptr);
  EXPECT_EQ(theGoal.GetStepCost(2, 0, 2, 1), 20);  // (2, 3) is two below
  EXPECT_EQ(theGoal.GetStepCost(0, 0, 1, 1), 14);  // its four tiles are clear or off the map
}

TEST(KDAIAStarPathfindingGoal, ShipsOnEveryExitDoNotWallTheUnitIn) {
  KDTestMap theMap({".....", ".....", ".....", ".....", "....."});
  auto theUnit = std::make_shared<KDTestUnit>(theMap);
  theUnit->mProfile.mNaval = true;
  theUnit->mShipTiles = {{1, 2}, {2, 1}, {2, 3}, {3, 2}};
  KDAIAStarPathfindingGoalOf<KDTestMap> theGoal;
  theGoal.SetUnit(theUnit);
  theGoal.PrepareSearch({2, 2}, {4, 4});
  EXPECT_TRUE(theGoal.mBlockedTiles.empty());
  theUnit->mShipTiles = {{1, 2}, {2, 1}, {2, 3}, {0, 0}};
  theGoal.PrepareSearch({2, 2}, {4, 4});
  EXPECT_EQ(theGoal.mBlockedTiles.size(), 4u);
}

namespace {

struct CapCase {
  const char* mName;
  std::vector<std::string> mRows;
  int32_t mTileCap;
  bool mNotFound;     ///< the verdict
  bool mEndsOnTarget;  ///< the path's last tile is the target
};

class KDAIAStarTileCapVerdict : public ::testing::TestWithParam<CapCase> {};

}  // namespace

// A cap of −1 is no cap: a search without one that arrives is found and its
// path ends on the target, exactly as with a cap it never reaches; only a
// search that runs out of open tiles, or one stopped by a real cap, falls
// back to the nearest tile.
TEST_P(KDAIAStarTileCapVerdict, NotFoundOnlyWhenTheSearchFailedOrWasStopped) {
  const CapCase& theCase = GetParam();
  KDTestSearch theSearch(theCase.mRows);
  theSearch.mMachine.SetTileCap(theCase.mTileCap);
  RunToEnd(theSearch.mMachine);
  EXPECT_EQ(theSearch.mMachine.GetGoal().mNotFound, theCase.mNotFound);
  const std::vector<U2DPoint> thePath = PathOf(theSearch.mMachine);
  ASSERT_FALSE(thePath.empty());
  EXPECT_EQ(thePath.back() == theSearch.mMap.Find('T'), theCase.mEndsOnTarget);

  // Without a cap the search is the one a cap it never reaches gives.
  if (theCase.mTileCap == -1) {
    KDTestSearch theCapped(theCase.mRows);
    theCapped.mMachine.SetTileCap(100000);
    RunToEnd(theCapped.mMachine);
    EXPECT_EQ(PathOf(theCapped.mMachine), thePath);
    EXPECT_EQ(theCapped.mMachine.GetTotalRevolutions(), theSearch.mMachine.GetTotalRevolutions());
    EXPECT_EQ(theCapped.mMachine.GetGoal().mNotFound, theSearch.mMachine.GetGoal().mNotFound);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Caps, KDAIAStarTileCapVerdict,
    ::testing::Values(CapCase{"NoCapArrives", {"S....", ".....", "###..", ".....", "....T"}, -1, false, true},
                      CapCase{"NoCapEnclosedTarget", {"S....", ".....", "..###", "..#T#", "..###"}, -1, true, false},
                      CapCase{"CapNeverReached", {"S....", ".....", "###..", ".....", "....T"}, 1000, false, true},
                      CapCase{"CapStopsTheSearch", {"S....", ".....", "###..", ".....", "....T"}, 3, true, false}),
    [](const ::testing::TestParamInfo<CapCase>& inInfo) { return std::string(inInfo.param.mName); });
