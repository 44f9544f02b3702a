// Target tests and searches: acceptance, the list and area searches, the
// nearness term at distance 0, unreachable targets, healing and the target
// classification.
#include <gtest/gtest.h>

#include <functional>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"
#include "kadrel/world/KDSimulationSeam.h"

namespace {

// Places a few units on the fixture's map, changes the fields a rule depends on and asks the
// targeting functions directly which unit may be attacked, healed or chosen. The table cases begin
// with a pair that passes and let a small change decide the answer; the other tests walk through
// several states of the same units, so their steps depend on order. Game time, the random source,
// the continents and the class registry are global, and a test that sets one of them puts it back
// before it ends, or the next test would inherit it.
class KDTargetSearchTest : public KDTargetSearchFixture {};

// The change runs after both units are placed and before the question is asked, so it can reach
// unit, class, upgrade and player alike.
struct AcceptanceCase {
  const char* mName;
  std::function<void(KDComplexUnit& ioAttacker, KDComplexUnit& ioTarget)> mChange;
  bool mAcceptable;
};

class KDAcceptanceCases : public KDTargetSearchFixture, public ::testing::WithParamInterface<AcceptanceCase> {};

// The attacker belongs to player 1 and the target to player 2. Untouched, the pair is acceptable,
// as the first case shows, so a refusal comes from the case's own change.
TEST_P(KDAcceptanceCases, DecidesWhetherTheTargetIsFairGame) {
  const AcceptanceCase& c = GetParam();
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(340, 0, 0), 10, 10);
  KDComplexUnit* theTarget = MakePlaced(MakeFighter(341, 1, 0), 12, 10, mEnemy);
  c.mChange(*theAttacker, *theTarget);
  EXPECT_EQ(KDIsAcceptableTarget(*theAttacker, *theTarget, false, false), c.mAcceptable) << c.mName;
}

// A stance of 0 towards player 2 makes the target an ally. Setting mHasVision turns the visibility
// rule on: nothing has revealed the target, so it is refused, while the other cases leave the flag
// alone.
INSTANTIATE_TEST_SUITE_P(
    Rules, KDAcceptanceCases,
    ::testing::Values(
        AcceptanceCase{"an enemy", [](KDComplexUnit&, KDComplexUnit&) {}, true},
        AcceptanceCase{"an ally", [](KDComplexUnit& a, KDComplexUnit&) { a.GetOwner()->mStance[2] = 0; }, false},
        AcceptanceCase{"an ally of one who attacks everyone",
                       [](KDComplexUnit& a, KDComplexUnit&) {
                         // Same alliance as in the case before; attacking everyone overrides it.
                         a.GetOwner()->mStance[2] = 0;
                         a.mTargetState.mAttacksEveryone = 1;
                       },
                       true},
        AcceptanceCase{"a missile for family 60 with no effect",
                       [](KDComplexUnit& a, KDComplexUnit& t) {
                         // The refusal needs both sides: the attack type 60 and a target of kind
                         // 12 in family 55. The next case keeps the target and leaves the
                         // attacker's type at 0, and the target is accepted.
                         a.mUnitClass->mAttackType = 60;
                         t.mUnitClass->mKind = 12;
                         t.mUnitClass->mFamily = 55;
                       },
                       false},
        AcceptanceCase{"a missile for ordinary attackers",
                       [](KDComplexUnit&, KDComplexUnit& t) {
                         t.mUnitClass->mKind = 12;
                         t.mUnitClass->mFamily = 55;
                       },
                       true},
        AcceptanceCase{"a bomb of another family", [](KDComplexUnit&, KDComplexUnit& t) { t.mUnitClass->mKind = 11; }, false},
        AcceptanceCase{"a class of set 357",
                       [](KDComplexUnit&, KDComplexUnit& t) {
                         // Reset gives the set room for 465 bits, numbered 0 to 464, which is
                         // enough for the highest bit these cases use; only then is the one bit
                         // set.
                         t.mUnitClass->mUnitSetBits.Reset(465);
                         t.mUnitClass->mUnitSetBits.Set(357);
                       },
                       false},
        AcceptanceCase{"a class of set 464",
                       [](KDComplexUnit&, KDComplexUnit& t) {
                         t.mUnitClass->mUnitSetBits.Reset(465);
                         t.mUnitClass->mUnitSetBits.Set(464);
                       },
                       false},
        AcceptanceCase{"nature's unit", [](KDComplexUnit&, KDComplexUnit& t) { t.mPlayer = nullptr; }, false},
        AcceptanceCase{"a site", [](KDComplexUnit&, KDComplexUnit& t) { t.mIsHidden = 1; }, false},
        AcceptanceCase{"a dead unit", [](KDComplexUnit&, KDComplexUnit& t) { t.mHitPoints = 0; }, false},
        AcceptanceCase{"an unseen unit",
                       [](KDComplexUnit& a, KDComplexUnit&) { a.GetOwner()->mHasVision = 1; },
                       false},
        AcceptanceCase{"for a converter that can neither convert nor hurt it",
                       [](KDComplexUnit& a, KDComplexUnit&) {
                         // Being a converter is not what rules the target out: with its attack
                         // left in place the same unit may attack, as the next case shows. Only
                         // without damage does it depend on being able to convert.
                         a.mUnitClass->mIsPriest = 1;
                         a.mClassUpgrade->mAttack = 0.0f;
                       },
                       false},
        AcceptanceCase{"for a converter that can hurt it",
                       [](KDComplexUnit& a, KDComplexUnit&) { a.mUnitClass->mIsPriest = 1; }, true},
        AcceptanceCase{"on the ignore list",
                       [](KDComplexUnit& a, KDComplexUnit& t) {
                         // The flag makes the unit heed its ignore list; the target is then
                         // entered in it.
                         a.mTargetState.mUsesIgnoreList = 1;
                         a.AddIgnoredTarget(&t);
                       },
                       false}));

// The first search is the control: under the fixture's weights the enemy 1 tile away beats the one
// 3 tiles away. Once the sixth weight names class 999, the farther unit wins in spite of the
// distance.
TEST_F(KDTargetSearchTest, APreferredClassIsTakenAtOnce) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(340, 0, 60), 10, 10);
  KDComplexUnit* theClose = MakePlaced(MakeFighter(341, 1, 0), 11, 10, mEnemy);
  KDComplexUnit* thePreferred = MakePlaced(MakeFighter(999, 1, 0), 13, 10, mEnemy);
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), theClose);
  SetWeights("0 0 0 0 0 999 0 1000 0", 1000000);
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), thePreferred);
  EXPECT_EQ(KDSearchForTarget(*theAttacker), thePreferred);  // family 60 walks the list
}

// At 4 tiles the enemy is within sight but beyond the range of 2. An attacker that can move still
// takes it, since it could walk closer; at speed 0 it is passed over. The later enemy at (9, 11)
// is about 1.41 tiles away and so within range.
TEST_F(KDTargetSearchTest, AStationaryAttackerIgnoresWhatItSeesOutOfRange) {
  KDComplexUnit* theTower = MakePlaced(MakeFighter(340, 0, 60, 2.0f), 10, 10);
  KDComplexUnit* theFar = MakePlaced(MakeFighter(341, 1, 0), 14, 10, mEnemy);  // in sight (6), out of range (2)
  EXPECT_EQ(KDFindBestTargetInList(*theTower, 10, 10, 1.0f), theFar);
  theTower->mClassUpgrade->mSpeed = 0.0f;
  // Speed 0 has to put the unit in row 1, or the next two expectations would not be testing a
  // stationary attacker.
  ASSERT_EQ(KDGetTargetingRow(*theTower), 1);
  EXPECT_EQ(KDFindBestTargetInList(*theTower, 10, 10, 1.0f), nullptr);
  KDComplexUnit* theNear = MakePlaced(MakeFighter(342, 1, 0), 9, 11, mEnemy);
  EXPECT_EQ(KDFindBestTargetInList(*theTower, 10, 10, 1.0f), theNear);
}

// Nearness is the weight divided by the distance, and the divisor never falls below 0.0625. That
// value is 1/16, exact in binary, so distance 0 gives exactly 16000 and not a division by zero.
// The neighbour is considered first, so the unit on top has to displace a best target already
// held.
TEST_F(KDTargetSearchTest, ATargetOnTheAttackersOwnPointScoresAFiniteNearness) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(340, 0, 60), 10, 10);
  KDComplexUnit* theOnTop = MakePlaced(MakeFighter(341, 1, 0), 10, 10, mEnemy);
  KDComplexUnit* theBeside = MakePlaced(MakeFighter(341, 1, 0), 11, 10, mEnemy);
  // Checked first, so that the finite score below can't be put down to a minimum range of the
  // class.
  ASSERT_EQ(theAttacker->mUnitClass->mMinRange, 0.0f);
  KDScoredTargetSearchScreen theScreen(*theAttacker, 10, 10, 1.0f);
  theScreen.Consider(*theBeside);
  EXPECT_EQ(theScreen.mBestScore, 1000);  // 1000 / 1
  theScreen.Consider(*theOnTop);
  EXPECT_EQ(theScreen.GetBestTarget(), theOnTop);
  EXPECT_EQ(theScreen.mBestScore, 16000);  // 1000 / 0.0625, the same on every machine
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), theOnTop);
}

// Attack type 0 sends the search through the area and not along the list. The own unit is the
// nearest throughout and must never be returned.
TEST_F(KDTargetSearchTest, TheAreaSearchFindsEnemiesOnly) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(340, 0, 0), 10, 10);
  MakePlaced(MakeFighter(341, 1, 0), 11, 11);  // own
  URandom theRandom;
  // The seam borrows the address of a local generator, so it has to be cleared before the test
  // returns and the generator is gone.
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  EXPECT_EQ(KDSearchForTarget(*theAttacker), nullptr);
  KDComplexUnit* theEnemyUnit = MakePlaced(MakeFighter(342, 1, 0), 13, 12, mEnemy);
  EXPECT_EQ(KDSearchForTarget(*theAttacker), theEnemyUnit);
  // Out of sight and range: outside the box.
  theEnemyUnit->mHitPoints = 0;
  KDComplexUnit* theFar = MakePlaced(MakeFighter(343, 1, 0), 20, 10, mEnemy);
  EXPECT_EQ(KDSearchForTarget(*theAttacker), nullptr);
  EXPECT_NE(theFar, nullptr);
  // Without attack damage nothing is searched.
  theEnemyUnit->mHitPoints = 100;
  // The enemy at (13, 12) is alive again and was found from here before, so only the missing
  // attack can explain the empty result.
  theAttacker->mClassUpgrade->mAttack = 0.0f;
  EXPECT_EQ(KDSearchForTarget(*theAttacker), nullptr);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}

// With range 1 the diagonal neighbour, at a squared distance of 1 + 1 = 2, would be out of reach.
// The floor of 2 on the squared range makes all eight neighbouring tiles count as touching.
TEST_F(KDTargetSearchTest, TheReachTestUsesAtLeastTwoSquaredTiles) {
  KDUnitClass* theClass = MakeFighter(340, 0, 0, 1.0f);
  theClass->mTerrainPassable[1] = 1;  // walks: the reach test searches paths
  KDComplexUnit* theAttacker = MakePlaced(theClass, 10, 10);
  KDComplexUnit* theDiagonal = MakePlaced(MakeFighter(341, 1, 0), 11, 11, mEnemy);
  // A value other than zero, so that the 0 expected below proves the function wrote the point: a
  // target already in range needs no place to walk to.
  GE2DPoint thePoint{5.0f, 5.0f};
  EXPECT_TRUE(KDCanReachTargetInRange(*theAttacker, theDiagonal, thePoint));  // 2 <= max(1, 2)
  EXPECT_EQ(thePoint.x, 0.0f);
  // A target off the map is refused before distance matters, and so is a null one; callers need
  // not check for either.
  theDiagonal->mTileX = kRTSOffMap;
  EXPECT_FALSE(KDCanReachTargetInRange(*theAttacker, theDiagonal, thePoint));
  EXPECT_FALSE(KDCanReachTargetInRange(*theAttacker, nullptr, thePoint));
}

// The target is 5 and 3 tiles off, about 5.83 away: inside the sight of 6, outside the range of 5.
// The failed attempt to reach it at time 5000 puts it on the ignore list until 5000 + 30000 =
// 35000 milliseconds.
TEST_F(KDTargetSearchTest, AnUnreachableTargetIsIgnoredForThirtySeconds) {
  KDUnitClass* theClass = MakeFighter(340, 0, 60, 5.0f);
  theClass->mTerrainPassable[1] = 1;
  KDComplexUnit* theAttacker = MakePlaced(theClass, 10, 10);
  KDComplexUnit* theCarrier = MakePlaced(MakeFighter(344, 0, 0), 10, 10);
  // In sight (6) but beyond range (5): the attacker would have to walk.
  KDComplexUnit* theTarget = MakePlaced(MakeFighter(341, 1, 0), 15, 13, mEnemy);
  theAttacker->mContainer = theCarrier;  // a carried unit cannot walk there
  // Without the flag the failure would not be remembered in a way the later searches heed.
  theAttacker->mTargetState.mUsesIgnoreList = 1;
  gSimulationSeam.mGameTime = 5000;
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), nullptr);
  EXPECT_TRUE(theAttacker->IsIgnoredTarget(theTarget));
  theAttacker->mContainer = nullptr;
  // The range becomes 5 x 1.2 = 6, enough for 5.83. From here on the target could be hit without
  // walking, so the empty result at 34999 can only come from the ignore list.
  theAttacker->mClassUpgrade->mRangeFactor = 1.2f;  // now in range: reachable at once
  gSimulationSeam.mGameTime = 34999;
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), nullptr);  // still skipped
  // The end of the wait is exclusive: at exactly 35000 the entry no longer counts.
  gSimulationSeam.mGameTime = 35000;
  EXPECT_FALSE(theAttacker->IsIgnoredTarget(theTarget));
  EXPECT_EQ(KDFindBestTargetInList(*theAttacker, 10, 10, 1.0f), theTarget);
  gSimulationSeam.mGameTime = 0;
}

// The third unit is a second healer; only the case of a patient already tended makes use of it.
struct HealCase {
  const char* mName;
  std::function<void(KDComplexUnit& ioHealer, KDComplexUnit& ioPatient, KDComplexUnit& ioOther)> mChange;
  bool mHeals;
};

class KDHealCases : public KDTargetSearchFixture, public ::testing::WithParamInterface<HealCase> {};

// The base setup meets every rule: the patient is in set 7, which the healer treats, is not above
// the healer's level 2, and its 50 hit points lie under the threshold of 0.9. Each case then
// breaks one rule.
TEST_P(KDHealCases, AppliesTheHealerRules) {
  const HealCase& c = GetParam();
  KDUnitClass* theHealerClass = MakeFighter(350, 0, 0);
  theHealerClass->mHealThreshold = 0.9f;
  KDComplexUnit* theHealer = MakePlaced(theHealerClass, 5, 5);
  theHealer->mClassUpgrade->mTargetValues.mPatientUnitSet = 7;
  theHealer->mClassUpgrade->mTargetValues.mLevel = 2;
  KDUnitClass* thePatientClass = MakeFighter(351, 0, 0);
  // Eight bits, 0 to 7, so that bit 7 exists before it is set.
  thePatientClass->mUnitSetBits.Reset(8);
  thePatientClass->mUnitSetBits.Set(7);
  KDComplexUnit* thePatient = MakePlaced(thePatientClass, 6, 5);
  thePatient->mHitPoints = 50;
  KDComplexUnit* theOther = MakePlaced(theHealerClass, 7, 5);
  c.mChange(*theHealer, *thePatient, *theOther);
  EXPECT_EQ(KDCanHealUnit(theHealer, thePatient), c.mHeals) << c.mName;
}

INSTANTIATE_TEST_SUITE_P(
    Healers, KDHealCases,
    ::testing::Values(
        HealCase{"a hurt patient of the set", [](KDComplexUnit&, KDComplexUnit&, KDComplexUnit&) {}, true},
        HealCase{"a healer without a patient set",
                 [](KDComplexUnit& h, KDComplexUnit&, KDComplexUnit&) { h.mClassUpgrade->mTargetValues.mPatientUnitSet = 0; },
                 false},
        HealCase{"a patient outside the set",
                 [](KDComplexUnit&, KDComplexUnit& p, KDComplexUnit&) { p.mUnitClass->mUnitSetBits.Clear(7); }, false},
        HealCase{"a patient of a higher level",
                 [](KDComplexUnit&, KDComplexUnit& p, KDComplexUnit&) { p.mClassUpgrade->mTargetValues.mLevel = 3; }, false},
        HealCase{"a patient above the threshold", [](KDComplexUnit&, KDComplexUnit& p, KDComplexUnit&) { p.mHitPoints = 95; },
                 false},
        HealCase{"a patient tended by another healer",
                 [](KDComplexUnit&, KDComplexUnit& p, KDComplexUnit& o) { p.mCareUnit = &o; }, false},
        HealCase{"a patient of a player not allied both ways",
                 [](KDComplexUnit&, KDComplexUnit& p, KDComplexUnit&) {
                   // The patient changes to player 2, and player 1 regards player 2 as an ally.
                   // Player 2's stance towards player 1 is left as it was, so the alliance holds
                   // one way only, which is not enough.
                   p.mPlayer = gWorld.GetPlayer(2);
                   static_cast<KDPlayer*>(gWorld.GetPlayer(1))->mStance[2] = 0;
                 },
                 false}));

// The class is a member of the set it heals, and both units are equally hurt, so the healer meets
// the rules for a patient too. The other unit passes, which leaves identity as the only reason for
// refusing the healer.
TEST_F(KDTargetSearchTest, AHealerNeverHealsItself) {
  KDUnitClass* theClass = MakeFighter(350, 0, 0);
  theClass->mHealThreshold = 1.0f;
  theClass->mUnitSetBits.Reset(8);
  theClass->mUnitSetBits.Set(7);
  KDComplexUnit* theHealer = MakePlaced(theClass, 5, 5);
  theHealer->mClassUpgrade->mTargetValues.mPatientUnitSet = 7;
  theHealer->mHitPoints = 50;
  KDComplexUnit* theOther = MakePlaced(theClass, 6, 5);
  theOther->mHitPoints = 50;
  EXPECT_TRUE(KDCanHealUnit(theHealer, theOther));
  EXPECT_FALSE(KDCanHealUnit(theHealer, theHealer));
}

// The healer's own search: of the units around it only one it may heal is
// taken; found, a heal order on it goes to the front and claims the
// healer's rate; found or not, the search waits its interval again.
TEST_F(KDTargetSearchTest, AHealersSearchTakesOnlyAUnitItMayHeal) {
  KDUnitClass* theHealerClass = MakeFighter(350, 0, 0);
  theHealerClass->mHealThreshold = 0.9f;
  // The countdown is set back to this interval after a search, hence the 1000 expected twice
  // below.
  theHealerClass->mHealSearchInterval = 1000.0f;
  KDComplexUnit* theHealer = MakePlaced(theHealerClass, 5, 5);
  theHealer->mClassUpgrade->mTargetValues.mPatientUnitSet = 7;
  theHealer->mClassUpgrade->mHealingPoints = 6;
  KDUnitClass* thePatientClass = MakeFighter(351, 0, 0);
  thePatientClass->mUnitSetBits.Reset(8);
  thePatientClass->mUnitSetBits.Set(7);
  KDUnitClass* theStrangerClass = MakeFighter(352, 0, 0);
  // Each of these two fails a different rule: this one belongs to the set but is unhurt, the other
  // is hurt but outside the set.
  KDComplexUnit* theWhole = MakePlaced(thePatientClass, 6, 5);
  KDComplexUnit* theOutside = MakePlaced(theStrangerClass, 5, 6);
  theOutside->mHitPoints = 10;

  // The result starts out pointing at a unit, so the null below shows that a failed search clears
  // it and leaves no stale target behind.
  KDComplexUnit* theFound = theWhole;
  // A radius of 0 does not mean an empty circle: the same argument finds the patient one tile away
  // further down.
  EXPECT_EQ(theHealerClass->FindHealTarget(theHealer, 0.0f, theFound), 0);
  EXPECT_EQ(theFound, nullptr);
  // At 0 the search is due, so the next call looks around at once.
  theHealer->mHealCountdown = 0;
  theHealerClass->LookForHealee(theHealer);
  EXPECT_EQ(theHealer->mCurrentGoal, nullptr);
  EXPECT_EQ(theHealer->mHealCountdown, 1000);

  KDComplexUnit* theWounded = MakePlaced(thePatientClass, 4, 5);
  theWounded->mHitPoints = 30;
  // Without the continents nothing counts as reachable.
  EXPECT_EQ(theHealerClass->FindHealTarget(theHealer, 0.0f, theFound), 0);
  // Reachability is read from the continents, so they have to be worked out from the map before
  // the patient beside the healer can be found.
  gContinentManager.AnalyzeContinents(*mMap);
  EXPECT_EQ(theHealerClass->FindHealTarget(theHealer, 0.0f, theFound), 1);
  EXPECT_EQ(theFound, theWounded);
  // Beyond the radius it is not seen.
  theWounded->SetPositionXY(5.0f, 25.0f, true);
  // The patient now stands 20 tiles away, far beyond the radius of 3; it is moved back before the
  // order is tested.
  EXPECT_EQ(theHealerClass->FindHealTarget(theHealer, 3.0f, theFound), 0);
  theWounded->SetPositionXY(4.0f, 5.0f, true);

  theHealer->mHealCountdown = 0;
  theHealerClass->LookForHealee(theHealer);
  // These two are assertions and not expectations because the cast below relies on them: a goal
  // must exist and be of the heal kind.
  ASSERT_NE(theHealer->mCurrentGoal, nullptr);
  ASSERT_EQ(theHealer->mCurrentGoal->mGoalType, kkdugtHealUnit);
  EXPECT_EQ(static_cast<const KDUGHealUnit*>(theHealer->mCurrentGoal)->GetHealee(), theWounded);
  // Starting the order books the healer's 6 healing points on the patient; ending it takes them
  // off again, as the 0 after ClearGoals shows.
  EXPECT_EQ(theWounded->mHealRate, 6);
  EXPECT_EQ(theHealer->mHealCountdown, 1000);
  // The order ends while the classes it reads still exist.
  theHealer->ClearGoals(0);
  EXPECT_EQ(theWounded->mHealRate, 0);
  gContinentManager.ClearAll();
}

TEST_F(KDTargetSearchTest, ClassificationOfTargets) {
  KDUnitClass* theAsking = MakeFighter(360, 0, 0);
  // The classification is asked by class number, so class 360 has to be in the registry before the
  // first question.
  ASSERT_TRUE(KDRegisterUnitClass(theAsking));
  KDComplexUnit* theEnemyUnit = MakePlaced(MakeFighter(361, 1, 0), 5, 5, mEnemy);
  KDComplexUnit* theOwnUnit = MakePlaced(MakeFighter(362, 1, 0), 6, 5);
  // The codes seen here are 0 for no target, 1 for an aggressive enemy or a moving unit of one's
  // own, and 2 for the enemy once it is passive and can't move. A 1 therefore doesn't say whose
  // unit it is.
  EXPECT_EQ(KDClassifyTargetForClass(*theEnemyUnit, mOwner, 360, false, false), 1);  // aggressive enemy
  theEnemyUnit->mTargetState.mBehaviorValue = 2;
  theEnemyUnit->mClassUpgrade->mSpeed = 0.0f;
  EXPECT_EQ(KDClassifyTargetForClass(*theEnemyUnit, mOwner, 360, false, false), 2);
  EXPECT_EQ(KDClassifyTargetForClass(*theOwnUnit, mOwner, 360, false, false), 1);  // own, moving
  // The excluded set belongs to the asking class and the bit to the target's class; together they
  // turn the 1 just seen for the same unit into 0.
  theAsking->mTargetValues.mExcludedTargetSet = 5;
  theOwnUnit->mUnitClass->mUnitSetBits.Reset(8);
  theOwnUnit->mUnitClass->mUnitSetBits.Set(5);
  EXPECT_EQ(KDClassifyTargetForClass(*theOwnUnit, mOwner, 360, false, false), 0);
  theEnemyUnit->mHitPoints = 0;
  theEnemyUnit->mActionID = kkdaidDying;
  EXPECT_EQ(KDClassifyTargetForClass(*theEnemyUnit, mOwner, 360, false, false), 0);
  // The registry outlives the test, so the number is given back for later tests.
  KDReleaseUnitClass(360);
}

}  // namespace

namespace {

/// A goal kind of the test's own: an attack goal that records its target.
class RecordingAttack : public KDUnitGoal {
 public:
  // The goal reports itself as an ordinary attack, so code that goes by goal type treats it as
  // one. Only a pointer to the target is kept, and no attacker is counted on it.
  explicit RecordingAttack(KDUnit* inTarget = nullptr) : KDUnitGoal(kkdugtAttackUnit, 0), mTarget(inTarget) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<RecordingAttack>(mTarget); }
  // Never equal to another goal, so it can't be taken for a duplicate.
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint{}; }
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  // No condition on the unit, so nothing but the goal's place in the queue decides whether it
  // becomes current.
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }
  KDUnit* GetTargetUnit() const override { return mTarget; }
  void SetTargetUnit(KDUnit* inUnit) override { mTarget = inUnit; }
  KDUnit* mTarget;
};

/// A screen of the test's own that refuses one unit.
class RefuseOne : public KDFOFindNewTargetScreenBase {
 public:
  // Null refuses nobody, because the address of a real unit is never null.
  explicit RefuseOne(const KDUnit* inRefused) : mRefused(inRefused) {}
  bool Accept(KDUnit& inUnit) override { return &inUnit != mRefused; }
  const KDUnit* mRefused;
};

// The square search stops at the first unit that passes both the acceptance rules and the screen;
// it does not compare scores. The own unit at (11, 10) is nearer but is no valid target. Refusing
// the first result makes the next search go on to the other enemy in the same cell.
TEST_F(KDTargetSearchTest, TheSquareSearchHandsTheFirstAcceptableUnitToTheGoal) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(390, 0, 0), 10, 10);
  MakePlaced(MakeFighter(391, 1, 0), 11, 10);  // own
  KDComplexUnit* theFirst = MakePlaced(MakeFighter(392, 1, 0), 12, 10, mEnemy);
  KDComplexUnit* theSecond = MakePlaced(MakeFighter(392, 1, 0), 12, 11, mEnemy);
  RecordingAttack theGoal;
  RefuseOne theNone(nullptr);
  EXPECT_TRUE(KDFindNewTargetInSquare(theNone, &theGoal, *theAttacker, {10, 10}, 3, false, false));
  // Both stand in one cell, which lists its units from the last placed.
  EXPECT_EQ(theGoal.mTarget, theSecond);
  RefuseOne theSkipFirst(theGoal.mTarget);
  RecordingAttack theOther;
  EXPECT_TRUE(KDFindNewTargetInSquare(theSkipFirst, &theOther, *theAttacker, {10, 10}, 3, false, false));
  EXPECT_EQ(theOther.mTarget, theFirst);
  RecordingAttack theNoTarget;
  // Around (20, 20) with a reach of 2 there is nobody, the enemies being 8 tiles off in x. The
  // goal's target is left null on failure.
  EXPECT_FALSE(KDFindNewTargetInSquare(theNone, &theNoTarget, *theAttacker, {20, 20}, 2, false, false));
  EXPECT_EQ(theNoTarget.mTarget, nullptr);
}

// An ownerless passenger that does nothing itself is judged by its container: it becomes a target
// once the container's current goal is an attack on this attacker.
TEST_F(KDTargetSearchTest, NaturesUnitInAContainerThatAttacksIsFairGame) {
  KDComplexUnit* theAttacker = MakePlaced(MakeFighter(393, 0, 0), 10, 10);
  KDComplexUnit* theContainer = MakePlaced(MakeFighter(394, 1, 0), 12, 10, mEnemy);
  KDComplexUnit* thePassenger = MakePlaced(MakeFighter(395, 1, 0), 12, 10);
  thePassenger->mPlayer = nullptr;  // nature's
  thePassenger->mTargetState.mAttacksEveryone = 0;
  // Set from the start, so the refusals below show that attacking everyone does not by itself
  // cover nature's units.
  theAttacker->mTargetState.mAttacksEveryone = 1;
  thePassenger->mContainer = theContainer;
  EXPECT_FALSE(KDIsAttackedByContainer(*theAttacker, *thePassenger));
  EXPECT_FALSE(KDIsAcceptableTarget(*theAttacker, *thePassenger, false, false));
  theContainer->AddGoal(std::make_unique<RecordingAttack>(theAttacker), 0);
  // Adding the goal only queues it; this step makes it the current one, before the container is
  // asked whom it attacks.
  theContainer->UpdateCurrentGoal();
  EXPECT_TRUE(KDIsAttackedByContainer(*theAttacker, *thePassenger));
  EXPECT_TRUE(KDIsAcceptableTarget(*theAttacker, *thePassenger, false, false));
  // The switch sits on the attacker's class and cancels the container rule although the container
  // is still attacking.
  theAttacker->mUnitClass->mTargetValues.mIgnoresContainers = 1;
  EXPECT_FALSE(KDIsAttackedByContainer(*theAttacker, *thePassenger));
  // The link was made by hand on the passenger's side alone, so it is undone the same way before
  // the units are torn down.
  thePassenger->mContainer = nullptr;
}

}  // namespace
