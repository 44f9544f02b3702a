// The movement and attack orders: the order frame's groups and draws, the
// move order's target point, the attacks, and what the orders leave alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/player/KDTown.h"
#include "kadrel/units/KDFormation.h"
#include "kadrel/units/KDGoalQueueContainer.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGLocation.h"

namespace {

// Drives movement and attack orders through the order fixture and checks the groups, goals and
// random draws they produce. A test places units, selects them and runs an order; the order sorts
// the sender's own units into groups, whose goals are then read back as points, targets or patrol
// routes. Foreign units in the selection, dead targets and ids of other players must lead to
// nothing. Successive Select calls add up within a test. The random seed is shared state, so the
// number of draws is checked as well.
GE3DPoint GoalPoint(const KDActiveGroup& inGroup) {
  GE3DPoint thePoint;
  if (inGroup.GetGoal() != nullptr) inGroup.GetGoal()->GetTargetPoint(thePoint);
  return thePoint;
}

class KDMovementOrdersTest : public KDOrderMessagesFixture {};

TEST_F(KDMovementOrdersTest, LandSeaAndAirInOneSelectionGiveOneGroupPerCategoryAndOneDrawEach) {
  std::vector<KDComplexUnit*> theLand{Placed(mLand, 4, 4), Placed(mLand, 5, 4)};
  std::vector<KDComplexUnit*> theSea{Placed(mWater, 4, 8)};
  std::vector<KDComplexUnit*> theAir{Placed(mAir, 8, 4), Placed(mAir, 9, 4), Placed(mAir, 10, 4)};
  // Selected in the order sea, land, air, while the groups are expected as air, land, sea: the
  // category sets their order, not the selection.
  Select(theSea);
  Select(theLand);
  Select(theAir);
  // The copy has to be taken before the order runs, so that both generators start from the same
  // seed.
  URandom theOtherMachine = mRandom;
  KDMPathTo theOrder(20.0f, 20.0f, true, false, 0.0f, true, false, false, false);
  Run(theOrder);
  // Categories run in order: air (1), land (2), water (3); the empty ones
  // give no group.
  ASSERT_EQ(Groups().size(), 3u);
  const std::vector<std::vector<KDComplexUnit*>*> theExpected{&theAir, &theLand, &theSea};
  const std::vector<int32_t> theCategories{1, 2, 3};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Groups()[i]->GetCategory(), theCategories[i]);
    EXPECT_EQ(Groups()[i]->GetMemberCount(), theExpected[i]->size());
    EXPECT_EQ(Groups()[i]->GetOrderAction(), kkdgoaPrepareToMove);
    for (KDComplexUnit* theUnit : *theExpected[i]) EXPECT_EQ(theUnit->mActiveGroup, Groups()[i]);
  }
  // One acknowledgement draw per group: the other machine, drawing three
  // times from the same seed, stands where this one does.
  for (int32_t i = 0; i < 3; ++i) theOtherMachine.Generate();
  EXPECT_EQ(mRandom.GetSeed(), theOtherMachine.GetSeed());
}

struct KDSnapCase {
  const char* mName;
  float mX, mY;
  bool mBuilding;  ///< a 3-tile building stands at (10, 10)
  float mExpectedX, mExpectedY;
};

class KDPathToSnap : public KDMovementOrdersTest, public ::testing::WithParamInterface<KDSnapCase> {};

TEST_P(KDPathToSnap, TargetPointMovesWhereTheLeaderCanGo) {
  const KDSnapCase& theCase = GetParam();
  if (theCase.mBuilding) {
    KDUnitClass* theHall = MakeClass(322, 2);
    theHall->mFootprintSize = 3;
    Placed(theHall, 10, 10, mEnemy);
  }
  // The leader starts on row 11 to the west of the building. The target (11.0, 11.2) on the
  // building is expected to move to (10.0, 11.0): the same row, nearer to the leader, with the
  // fraction gone.
  KDComplexUnit* theLeader = Placed(mLand, 2, 11);
  Select({theLeader});
  KDMPathTo theOrder(theCase.mX, theCase.mY, true, false, 0.0f, true, false, false, false);
  Run(theOrder);
  ASSERT_EQ(Groups().size(), 1u);
  const GE3DPoint thePoint = GoalPoint(*Groups()[0]);
  EXPECT_FLOAT_EQ(thePoint.x, theCase.mExpectedX);
  EXPECT_FLOAT_EQ(thePoint.y, theCase.mExpectedY);
}

// A reachable point keeps its fractions. Off the grid each coordinate is held between 0 and 30 by
// itself: (-6, 40) becomes (0, 30), while (50.2, 12) changes in x alone.
INSTANTIATE_TEST_SUITE_P(
    Points, KDPathToSnap,
    ::testing::Values(KDSnapCase{"OnTheMap", 12.25f, 7.5f, false, 12.25f, 7.5f},
                      KDSnapCase{"OffTheGridBelow", -6.0f, 40.0f, false, 0.0f, 30.0f},
                      KDSnapCase{"OffTheGridRight", 50.2f, 12.0f, false, 30.0f, 12.0f},
                      KDSnapCase{"OntoABuilding", 11.0f, 11.2f, true, 10.0f, 11.0f}),
    [](const ::testing::TestParamInfo<KDSnapCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDMovementOrdersTest, OrdersLeaveAForeignUnitInTheSelectionAlone) {
  KDComplexUnit* theOwn = Placed(mLand, 4, 4);
  KDComplexUnit* theForeign = Placed(mLand, 6, 4, mEnemy);
  // Gives the foreign unit a goal before the orders run. Comparing the pointer later shows that
  // this very goal is still in front, neither cleared by the halt nor replaced by the move.
  theForeign->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint(30, 30, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  const KDUnitGoal* theForeignGoal = theForeign->GetFrontGoal(0);
  Select({theForeign, theOwn});
  KDMPathTo theMove(20.0f, 20.0f, true, false, 0.0f, true, false, false, false);
  Run(theMove);
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Groups()[0]->GetMembers(), (std::vector<KDComplexUnit*>{theOwn}));
  EXPECT_EQ(theForeign->mActiveGroup, nullptr);
  EXPECT_NE(theOwn->GetFrontGoal(0), nullptr);
  KDMHaltSelectedGroup theHalt;
  Run(theHalt);
  EXPECT_EQ(theForeign->GetFrontGoal(0), theForeignGoal);
  EXPECT_EQ(theOwn->GetFrontGoal(0), nullptr);
  // The selection itself keeps the foreign unit for inspection.
  EXPECT_TRUE(mOwner->mSelection->Contains(theForeign));
}

TEST_F(KDMovementOrdersTest, AttackUnitOnATargetDeadBeforeTheTickDoesNothing) {
  KDComplexUnit* theAttacker = Placed(mLand, 4, 4);
  KDComplexUnit* theTarget = Placed(mLand, 8, 4, mEnemy);
  theTarget->mHitPoints = 0;
  Select({theAttacker});
  const uint32_t theSeed = mRandom.GetSeed();
  KDMAttackUnit theOrder(theTarget->mUnitID, false, false);
  Run(theOrder);
  EXPECT_TRUE(Groups().empty());
  EXPECT_EQ(theAttacker->GetFrontGoal(0), nullptr);
  // A refused attack must not draw either: every machine runs the same orders, and a draw made for
  // nothing would move the seed on.
  EXPECT_EQ(mRandom.GetSeed(), theSeed);
}

struct KDDealCase {
  const char* mName;
  int32_t mAttackers;
  int32_t mTargets;
  /// Per attacker in id order, its targets by rank (1 the nearest).
  std::vector<std::vector<int32_t>> mExpected;
};

class KDAttackUnitsDeal : public KDMovementOrdersTest, public ::testing::WithParamInterface<KDDealCase> {};

TEST_P(KDAttackUnitsDeal, TargetsAreDealtNearestFirstThenShared) {
  const KDDealCase& theCase = GetParam();
  std::vector<KDComplexUnit*> theAttackers, theTargets;
  // Attackers in one row around x = 6; target k (1 nearest) at y = 6 + 2k,
  // listed farthest first so that the order must be sorted.
  for (int32_t i = 0; i < theCase.mAttackers; ++i) theAttackers.push_back(Placed(mLand, 6 + (i % 2 == 0 ? -i / 2 : (i + 1) / 2), 4));
  std::vector<uint32_t> theIDs;
  // Target 1 stands on row 6 and target 7 on row 18, all at x = 6. Being created in that order,
  // their ids rise with their rank.
  for (int32_t k = 1; k <= theCase.mTargets; ++k) theTargets.push_back(Placed(mLand, 6, 4 + 2 * k, mEnemy));
  for (int32_t k = theCase.mTargets; k >= 1; --k) theIDs.push_back(theTargets[static_cast<size_t>(k - 1)]->mUnitID);
  // A selection puts a unit before the equal ones of its class: added in
  // reverse, the attackers stand in id order.
  Select(std::vector<KDComplexUnit*>(theAttackers.rbegin(), theAttackers.rend()));
  // The expected lists are given per attacker in id order. If the selection held them otherwise,
  // the deal would differ for a reason that has nothing to do with the order tested.
  ASSERT_EQ(mOwner->mSelection->GetMembers(), theAttackers);
  KDMAttackUnits theOrder(theIDs, false);
  Run(theOrder);
  for (size_t a = 0; a < theAttackers.size(); ++a) {
    KDGoalQueueContainer* theQueue = theAttackers[a]->GetGoalList(0);
    ASSERT_NE(theQueue, nullptr);
    std::vector<int32_t> theRanks;
    // Turns the queue back into ranks: for each goal in turn, the place of its target in
    // theTargets plus 1. A goal on any other unit adds no rank and leaves the list too short.
    for (size_t g = 0; g < theQueue->GetCount(); ++g) {
      const KDUnit* theTarget = theQueue->GetAt(g)->GetTargetUnit();
      for (size_t k = 0; k < theTargets.size(); ++k) {
        if (theTargets[k] == theTarget) theRanks.push_back(static_cast<int32_t>(k) + 1);
      }
    }
    EXPECT_EQ(theRanks, theCase.mExpected[a]) << "attacker " << a;
  }
}

// With three on seven, the attackers take 1, 2, 3, then 4, 5, 6, and the first also takes 7, so it
// holds 1, 4, 7. The targets it lacks follow farthest first: 6, 5, 3, 2. With five on two each
// attacker gets a single target, with no sharing afterwards.
INSTANTIATE_TEST_SUITE_P(
    Counts, KDAttackUnitsDeal,
    ::testing::Values(
        // Each takes a nearest one, then the rest go round by id; finally
        // everyone gets all seven, farthest first after its own.
        KDDealCase{"ThreeOnSeven", 3, 7, {{1, 4, 7, 6, 5, 3, 2}, {2, 5, 7, 6, 4, 3, 1}, {3, 6, 7, 5, 4, 2, 1}}},
        // More attackers than targets: the two alternate, the farther first.
        KDDealCase{"FiveOnTwo", 5, 2, {{2}, {1}, {2}, {1}, {2}}}),
    [](const ::testing::TestParamInfo<KDDealCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDMovementOrdersTest, QueuedAttackUnitsAppendsAndKeepsTheAction) {
  KDComplexUnit* theAttacker = Placed(mLand, 4, 4);
  KDComplexUnit* theTarget = Placed(mLand, 4, 9, mEnemy);
  theAttacker->AddGoal(std::make_unique<KDUGLocation>(GE3DPoint(2, 2, 0), 1, 1, 0, 0.0f, 0, 0, 0, 0, 0), 0);
  const int32_t theAction = theAttacker->GetActionID();
  // The order would have set this action had it not been queued. If the unit already had it, the
  // last check could not tell a kept action from a new one.
  ASSERT_NE(theAction, kkdgoaPrepareToMove);
  const KDUnitGoal* theFirst = theAttacker->GetFrontGoal(0);
  Select({theAttacker});
  KDMAttackUnits theOrder({theTarget->mUnitID}, true);
  Run(theOrder);
  KDGoalQueueContainer* theQueue = theAttacker->GetGoalList(0);
  ASSERT_EQ(theQueue->GetCount(), 2u);
  EXPECT_EQ(theQueue->GetAt(0), theFirst);
  EXPECT_EQ(theQueue->GetAt(1)->GetTargetUnit(), theTarget);
  EXPECT_EQ(theAttacker->GetActionID(), theAction);
}

TEST_F(KDMovementOrdersTest, ChangeFormationOfOneUnitSendsItToItsOwnPlace) {
  KDComplexUnit* theUnit = Placed(mLand, 7, 9);
  theUnit->mFormationYaw = 0.6f;
  theUnit->SetStateBit(17, true);
  Select({theUnit});
  KDMChangeFormation theOrder(2);
  Run(theOrder);
  ASSERT_NE(mOwner->mSelection->GetFormation(), nullptr);
  EXPECT_EQ(mOwner->mSelection->GetFormation()->GetType(), 2);
  ASSERT_EQ(Groups().size(), 1u);
  const GE3DPoint thePoint = GoalPoint(*Groups()[0]);
  EXPECT_FLOAT_EQ(thePoint.x, 7.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 9.0f);
  // The static_cast below is not checked at run time, so the goal's type has to be settled first.
  ASSERT_EQ(Groups()[0]->GetGoal()->mGoalType, kkdugtLocation);
  const auto* theMove = static_cast<const KDUGLocation*>(Groups()[0]->GetGoal());
  // A single unit is sent to the place where it already stands, so the goal's effect lies in the
  // facing: it carries the unit's formation yaw of 0.6 and asks for the turn.
  EXPECT_FLOAT_EQ(theMove->mYaw, 0.6f);
  EXPECT_EQ(theMove->mShouldFace, 1);
}

TEST_F(KDMovementOrdersTest, FollowUnitSkipsTheUnitsTheLeaderAlreadyFollows) {
  KDComplexUnit* theLeader = Placed(mLand, 10, 10);
  KDComplexUnit* theAhead = Placed(mLand, 12, 10);
  KDComplexUnit* theFree = Placed(mLand, 8, 10);
  KDComplexUnit* theForeign = Placed(mLand, 6, 10, mEnemy);
  // The leader follows theAhead: theAhead following the leader would close
  // a circle.
  theLeader->SetFollowedUnit(theAhead);
  Select({theAhead, theFree, theForeign, theLeader});
  KDMFollowUnit theOrder(theLeader->mUnitID);
  Run(theOrder);
  EXPECT_EQ(theFree->mFollowedUnit, theLeader);
  EXPECT_EQ(theAhead->mFollowedUnit, nullptr);
  EXPECT_EQ(theForeign->mFollowedUnit, nullptr);
  // The leader is part of the selection too. It must not be made to follow itself, and its own
  // link to theAhead has to survive the order.
  EXPECT_EQ(theLeader->mFollowedUnit, theAhead);
  ASSERT_EQ(Groups().size(), 1u);
  EXPECT_EQ(Groups()[0]->GetMembers(), (std::vector<KDComplexUnit*>{theFree}));
  // The follower walks behind the leader on its own goal once the group runs.
  ASSERT_NE(theFree->GetFrontGoal(0), nullptr);
  EXPECT_EQ(theFree->GetFrontGoal(0)->mGoalType, kkdugtLocation);
  // Removes the links between the units before the fixture clears them away.
  theLeader->SetFollowedUnit(nullptr);
  theFree->SetFollowedUnit(nullptr);
}

TEST_F(KDMovementOrdersTest, ReturnToBaseSkipsAPlaneWithoutFlightTime) {
  KDUnitClass* thePlaneClass = MakeClass(24, 3);
  thePlaneClass->mMovementDomain = kkdmdAir;
  KDComplexUnit* theField = Placed(MakeClass(25, 2), 12, 12);
  KDComplexUnit* theGrounded = Placed(thePlaneClass, 4, 4);
  KDComplexUnit* theFlying = Placed(thePlaneClass, 6, 4);
  theGrounded->mFlightTime = 0;
  theFlying->mFlightTime = 9000;
  Select({theGrounded, theFlying});
  KDMReturnToBase theOrder(theField->mUnitID, false);
  Run(theOrder);
  EXPECT_EQ(theGrounded->mLandingAirfield, nullptr);
  EXPECT_EQ(theFlying->mLandingAirfield, theField);
  // The plane that is sent home has its flight time set from 9000 to 0, the same value that made
  // the order skip the grounded one. The airfield is thus what tells the two apart afterwards.
  EXPECT_EQ(theFlying->mFlightTime, 0);
}

TEST_F(KDMovementOrdersTest, AttackPlayersNamingAnotherAttackerDoesNothing) {
  // A static local can be used by a lambda that captures nothing. It outlives the test, so it is
  // cleared first, or a repeated run would find the old entries.
  static std::vector<uint32_t> sNotified;
  sNotified.clear();
  gKDNotifyComputerPlayersOfAttack = [](uint32_t inAttacker, bool) { sNotified.push_back(inAttacker); };
  KDMAttackPlayers theForeign(2, true), theOwn(1, true), theOutOfRange(40, true);
  Run(theForeign);
  Run(theOutOfRange);
  Run(theOwn);
  // Takes the hook out again, so that later tests do not report into this list.
  gKDNotifyComputerPlayersOfAttack = nullptr;
  EXPECT_EQ(sNotified, (std::vector<uint32_t>{1}));
}

/// The tiles of a unit's queue-0 goals, in queue order, and whether each is
/// a patrol point.
std::vector<std::pair<U2DPoint, bool>> RouteOf(KDComplexUnit& inUnit) {
  std::vector<std::pair<U2DPoint, bool>> theRoute;
  const KDGoalQueueContainer* theGoals = inUnit.GetGoalList(0);
  // A unit without a goal list gives an empty route. The casts below cut off fractions, so a point
  // inside a tile compares equal to that tile.
  for (size_t i = 0; theGoals != nullptr && i < theGoals->GetCount(); ++i) {
    GE3DPoint thePoint;
    theGoals->GetAt(i)->GetTargetPoint(thePoint);
    theRoute.push_back({U2DPoint{static_cast<int32_t>(thePoint.x), static_cast<int32_t>(thePoint.y)},
                        theGoals->GetAt(i)->IsPatrolMove()});
  }
  return theRoute;
}

using Route = std::vector<std::pair<U2DPoint, bool>>;

TEST_F(KDMovementOrdersTest, JoinPatrolRouteOfAUnitStartsEachMemberAtItsNearestPoint) {
  KDComplexUnit* thePatrol = Placed(mLand, 4, 4);
  thePatrol->SetPatrolRoute({{4, 4}, {20, 4}, {20, 20}}, 0);
  // At (19, 6) the squared distance to (20, 4) is 1 + 4 = 5, the least of the three, so this unit
  // starts at the second point. The one at (22, 21) is equally close to the third. From there each
  // goes on in route order and wraps round to the points before its start.
  KDComplexUnit* theNearSecond = Placed(mLand, 19, 6);
  KDComplexUnit* theNearThird = Placed(mLand, 22, 21);
  // Stands right beside the first route point, so it is left out for its class and not for its
  // distance.
  KDComplexUnit* theMobileBuilding = Placed(MakeClass(26, 31), 5, 5);
  KDComplexUnit* theForeign = Placed(mLand, 3, 3, mEnemy);
  Select({theNearSecond, theNearThird, theMobileBuilding, theForeign});
  KDMJoinPatrolRoute theOrder(thePatrol->mUnitID, false);
  Run(theOrder);
  EXPECT_EQ(RouteOf(*theNearSecond), (Route{{{20, 4}, true}, {{20, 20}, true}, {{4, 4}, true}}));
  EXPECT_EQ(RouteOf(*theNearThird), (Route{{{20, 20}, true}, {{4, 4}, true}, {{20, 4}, true}}));
  EXPECT_TRUE(theNearSecond->IsOnPatrol());
  EXPECT_TRUE(RouteOf(*theMobileBuilding).empty());
  EXPECT_TRUE(RouteOf(*theForeign).empty());
}

TEST_F(KDMovementOrdersTest, JoinPatrolRouteOfATownTakesOnlyTheSendersTown) {
  auto* theOwnTown = new KDTown(mOwner, 7);
  theOwnTown->mPatrolGoals = {{10, 2}, {10, 12}};
  mOwner->mTowns.push_back(theOwnTown);
  mOwner->mTownsByID[7] = theOwnTown;
  auto* theEnemyTown = new KDTown(mEnemy, 8);
  theEnemyTown->mPatrolGoals = {{1, 1}, {2, 2}};
  mEnemy->mTowns.push_back(theEnemyTown);
  mEnemy->mTownsByID[8] = theEnemyTown;
  KDComplexUnit* theUnit = Placed(mLand, 11, 11);
  Select({theUnit});
  // Town 8 exists but belongs to the enemy, and 9 does not exist at all. Both run before the valid
  // order, so the empty route can be checked in between.
  KDMJoinPatrolRoute theEnemyRoute(8, true), theMissing(9, true), theOwnRoute(7, true);
  Run(theEnemyRoute);
  Run(theMissing);
  EXPECT_TRUE(RouteOf(*theUnit).empty());
  Run(theOwnRoute);
  // From (11, 11) the point (10, 12) is at a squared distance of 2 and (10, 2) at 82, so the route
  // starts at its second point and wraps to the first.
  EXPECT_EQ(RouteOf(*theUnit), (Route{{{10, 12}, true}, {{10, 2}, true}}));
  for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
    // Each town was created with new and entered in two containers. It is deleted through one of
    // them, so just once, and both are then cleared so that no dead pointer is left in the
    // players.
    for (KDTown* theTown : thePlayer->mTowns) delete theTown;
    thePlayer->mTowns.clear();
    thePlayer->mTownsByID.clear();
  }
}

}  // namespace
