// The area search's screen: nature's animals, the acceptance radius, the
// preferred class and crowded targets, ties, and re-targeting after a lost
// target.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitClass.h"

namespace {

/// Longer than the sight of 6: every candidate within the search radius is
/// in range, so no path search decides.
constexpr float kRange = 8.0f;

// Each test hands candidates straight to a screen, so the outcome rests on one or two Evaluate
// calls and not on the order a search would visit units in. Some units get attack goals that point
// at other units and count as attackers on them. TearDown therefore ends the goals of every unit
// first, while all the units those goals name still exist.
class KDTargetSearchScreenTest : public KDTargetSearchFixture {
 protected:
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDTargetSearchFixture::TearDown();
  }
};

// The soldier attacks everyone, yet an ownerless animal is refused until its own goal is an attack
// on him. The second question goes to a new screen, so nothing left from the refusal can affect
// it.
TEST_F(KDTargetSearchScreenTest, NaturesAnimalIsAttackedOnlyWhenItAttacks) {
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  theSoldier->mTargetState.mAttacksEveryone = 1;
  KDComplexUnit* theAnimal = MakePlaced(MakeFighter(341, 1, 0), 12, 10);
  theAnimal->mPlayer = nullptr;  // nature's
  KDScoredTargetSearchScreen theCalm(*theSoldier, 10, 10, 1.0f);
  EXPECT_FALSE(theCalm.Evaluate(*theAnimal));
  theAnimal->PushGoalFront(std::make_unique<KDUGAttackUnit>(theAnimal, theSoldier, 0), false, 0);
  KDScoredTargetSearchScreen theAttacked(*theSoldier, 10, 10, 1.0f);
  EXPECT_TRUE(theAttacked.Evaluate(*theAnimal));
  EXPECT_EQ(theAttacked.GetBestTarget(), theAnimal);
}

struct KDRadiusCase {
  int32_t mOffset;  ///< tiles beyond the search radius
  bool mAccepted;
};

class KDAcceptanceRadiusCases : public KDTargetSearchScreenTest, public testing::WithParamInterface<KDRadiusCase> {};

// The soldier stands at x = 10 with a search radius of 8, so the offsets -1, 0 and 1 put the enemy
// at 17, 18 and 19, which is 7, 8 and 9 tiles away. The limit is inclusive: 8 is accepted, 9 is
// not.
TEST_P(KDAcceptanceRadiusCases, ACandidateOnTheRadiusStays) {
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  KDComplexUnit* theEnemy = MakePlaced(MakeFighter(341, 1, 0), 18 + GetParam().mOffset, 10, mEnemy);
  KDScoredTargetSearchScreen theScreen(*theSoldier, 10, 10, 1.0f);
  // The offsets are counted from this radius; with another value the cases would no longer sit on
  // the edge.
  ASSERT_EQ(theScreen.mSearchRadius, kRange);
  EXPECT_EQ(theScreen.Evaluate(*theEnemy), GetParam().mAccepted);
}

INSTANTIATE_TEST_SUITE_P(Radius, KDAcceptanceRadiusCases,
                         testing::Values(KDRadiusCase{-1, true}, KDRadiusCase{0, true}, KDRadiusCase{1, false}));

// The sixth weight names class 999 as preferred, and the limit of 1000000 keeps an ordinary good
// score from ending the search.
TEST_F(KDTargetSearchScreenTest, APreferredClassEndsTheSearchUnlessThreeAttackIt) {
  SetWeights("0 0 0 0 0 999 0 1000 0", 1000000);
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  KDComplexUnit* thePreferred = MakePlaced(MakeFighter(999, 1, 0), 14, 10, mEnemy);
  for (const int32_t theAttackers : {0, 2, 3, 5}) {
    SCOPED_TRACE(theAttackers);
    thePreferred->mAttackerCount = theAttackers;
    KDScoredTargetSearchScreen theScreen(*theSoldier, 10, 10, 1.0f);
    EXPECT_TRUE(theScreen.Evaluate(*thePreferred));
    EXPECT_EQ(theScreen.mBestScore, 0);
    // With 0 or 2 attackers the search ends at once; with 3 or 5 the unit is still taken as best,
    // but the search goes on for something less crowded.
    EXPECT_EQ(theScreen.mDone, theAttackers < 3 ? 1 : 0);
  }
  // The count was set by hand with no attack goal behind it, so it returns to 0 before the goals
  // and units are torn down.
  thePreferred->mAttackerCount = 0;
}

// Same place, same weights and a low limit of 100 for both screens: only the attacker count
// differs, so 3 against 2 alone decides mDone.
TEST_F(KDTargetSearchScreenTest, AGoodScoreEndsTheSearchOnlyForATargetFewAttack) {
  SetWeights("0 0 0 0 0 0 0 1000 0", 100);
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  KDComplexUnit* theEnemy = MakePlaced(MakeFighter(341, 1, 0), 12, 10, mEnemy);
  theEnemy->mAttackerCount = 3;
  KDScoredTargetSearchScreen theCrowded(*theSoldier, 10, 10, 1.0f);
  EXPECT_TRUE(theCrowded.Evaluate(*theEnemy));
  EXPECT_EQ(theCrowded.mDone, 0);
  theEnemy->mAttackerCount = 2;
  KDScoredTargetSearchScreen theFree(*theSoldier, 10, 10, 1.0f);
  EXPECT_TRUE(theFree.Evaluate(*theEnemy));
  EXPECT_EQ(theFree.mDone, 1);
  theEnemy->mAttackerCount = 0;
}

// Both enemies stand 2 tiles away and share a class number, so their scores are equal. A later
// candidate must score strictly higher to replace the best, and Evaluate returns false when it
// doesn't; swapping the order swaps the winner.
TEST_F(KDTargetSearchScreenTest, EqualScoresKeepTheFirstEvaluated) {
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  KDComplexUnit* theEast = MakePlaced(MakeFighter(341, 1, 0), 12, 10, mEnemy);
  KDComplexUnit* theWest = MakePlaced(MakeFighter(341, 1, 0), 8, 10, mEnemy);
  KDScoredTargetSearchScreen theScreen(*theSoldier, 10, 10, 1.0f);
  EXPECT_TRUE(theScreen.Evaluate(*theEast));
  EXPECT_FALSE(theScreen.Evaluate(*theWest));
  EXPECT_EQ(theScreen.GetBestTarget(), theEast);
  KDScoredTargetSearchScreen theOtherOrder(*theSoldier, 10, 10, 1.0f);
  EXPECT_TRUE(theOtherOrder.Evaluate(*theWest));
  EXPECT_FALSE(theOtherOrder.Evaluate(*theEast));
  EXPECT_EQ(theOtherOrder.GetBestTarget(), theWest);
}

TEST_F(KDTargetSearchScreenTest, ALostTargetIsReplacedByAUnitNearIt) {
  KDComplexUnit* theSoldier = MakePlaced(MakeFighter(340, 0, 0, kRange), 10, 10);
  KDComplexUnit* theLost = MakePlaced(MakeFighter(341, 1, 0), 14, 10, mEnemy);
  KDComplexUnit* theNeighbour = MakePlaced(MakeFighter(341, 1, 0), 16, 11, mEnemy);
  MakePlaced(MakeFighter(341, 1, 0), 25, 25, mEnemy);  // far from the lost target
  theSoldier->PushGoalFront(std::make_unique<KDUGAttackUnit>(theSoldier, theLost, 0), false, 0);
  // The target has to be dead before the call, as a unit without hit points is no longer
  // acceptable and can't be picked again.
  theLost->mHitPoints = 0;
  KDRetargetAfterLostTarget(*theSoldier, *theLost);
  EXPECT_EQ(theSoldier->mCurrentGoal->GetTargetUnit(), theNeighbour);
  // The attacker count moves along with the goal's target: the neighbour gains the soldier and the
  // lost unit gives him up.
  EXPECT_EQ(theNeighbour->mAttackerCount, 1);
  EXPECT_EQ(theLost->mAttackerCount, 0);
  EXPECT_TRUE(theSoldier->IsIgnoredTarget(theLost));
}

}  // namespace
