// The spreading kinds: the plague and fire target tests, fire's ignition,
// leprosy's landing, and the player effect's players and counts.
#include <gtest/gtest.h>

#include "kadrel/calamities/KDCCFire.h"
#include "kadrel/calamities/KDCCLeprosy.h"
#include "kadrel/calamities/KDCCPlague.h"
#include "kadrel/calamities/KDCCPlayerEffect.h"
#include "kadrel/calamities/KDCalamityKinds.h"
#include "kadrel/units/KDComplexUnit.h"
#include "tests/kadrel/calamities/KDCalamityKindFixture.h"

namespace {

// Drives the spreading kinds directly, without the manager's update loop: a test adds a class,
// makes a calamity that the fixture keeps, and calls Start, Update and Finish itself in that
// order. The units a calamity has reached are held by a contagion helper in the world's contagion
// manager, found through the calamity's mInteger1, and the tests read their results there. The
// kinds differ in when that helper appears and fills: the plague has it on creation, fire after
// its delay, leprosy at its landing. The player effect holds one unit per player and keeps a count
// on the player.
class KDContagionKindsTest : public KDCalamityKindFixture {};

// The class amount tells whether a unit is a resource object at all; the unit amount is what it
// still holds. A dead unit needs both above zero.
struct KDKindInfectCase {
  bool mAlive;
  int32_t mClassResources;
  int32_t mUnitResources;
  bool mInSet;
  bool mInfectable;
};

class KDCanInfect : public KDContagionKindsTest, public ::testing::WithParamInterface<KDKindInfectCase> {};

TEST_P(KDCanInfect, LivingUnitsAndDeadResourceObjectsThatHoldResourcesBurn) {
  const KDKindInfectCase& theCase = GetParam();
  KDCCFire& theFire = *KDAddTestCalamityClass<KDCCFire>(Manager(), Record(10, 10, 10000));
  KDCCPlague& thePlague = *KDAddTestCalamityClass<KDCCPlague>(Manager(), Record(7, 7, 10000));
  KDUnitClass* theClass = MakeFighter(302, 2, 0);
  // The fighter class is given its own set bits, so membership in the target set can be switched
  // for each case.
  theClass->mUnitSetBits.Reset(8);
  theClass->mUnitSetBits.Set(kSet, theCase.mInSet);
  theClass->mResourceAmount = theCase.mClassResources;
  KDComplexUnit* theUnit = MakePlaced(theClass, 12, 12, mEnemy);
  theUnit->mResourceAmount = theCase.mUnitResources;
  // The unit is placed alive and killed afterwards, so it is a dead unit on the map.
  if (!theCase.mAlive) theUnit->mHitPoints = 0;
  EXPECT_EQ(theFire.IsValidTargetUnit(nullptr, theUnit), theCase.mInfectable);
  EXPECT_EQ(thePlague.IsValidTargetUnit(nullptr, theUnit), theCase.mInfectable);
}

// A living unit in the set needs no resources. A dead one passes with 100 in its class and 40
// left, but not with 0 left. Outside the set both are refused, the living and the dead one with 40
// left, so the set is required in addition to the rest.
INSTANTIATE_TEST_SUITE_P(Units, KDCanInfect,
                         ::testing::Values(KDKindInfectCase{true, 0, 0, true, true}, KDKindInfectCase{false, 0, 0, true, false},
                                           KDKindInfectCase{false, 100, 40, true, true},
                                           KDKindInfectCase{false, 100, 0, true, false},
                                           KDKindInfectCase{true, 0, 0, false, false},
                                           KDKindInfectCase{false, 100, 40, false, false}));

TEST_F(KDContagionKindsTest, FireCatchesAfterItsIgnitionDelayAndRunsItsTimeWhenTheFlamesDie) {
  KDRecord theRecord = Record(62, 10, 10000);
  SetInteger(theRecord, 1, 10);
  KDCCFire& theFire = *KDAddTestCalamityClass<KDCCFire>(Manager(), theRecord);
  EXPECT_EQ(theFire.mIgnitionDelay, 3000);
  KDComplexUnit* theTarget = MakeKnown(12, 12, mEnemy);
  mCalamities.push_back(theFire.MakeCalamity(theTarget, nullptr, 1));
  KDCalamity& theCalamity = *mCalamities.back();
  ASSERT_TRUE(theFire.Start(theCalamity));
  // 2999 is one short of the delay of 3000, so there is no helper yet. The step of 1 below reaches
  // 3000 exactly and lights the target.
  EXPECT_EQ(theFire.Update(theCalamity, 2999.0f), 0);
  EXPECT_EQ(HelperOf(theCalamity), nullptr);
  // Unlit, a load that lost the unit has nothing to light: it drops the fire.
  EXPECT_FALSE(theFire.GoesOnWithoutTargetUnit(theCalamity));
  theFire.Update(theCalamity, 1.0f);
  EXPECT_TRUE(Holds(theCalamity, theTarget));
  EXPECT_TRUE(theFire.GoesOnWithoutTargetUnit(theCalamity)) << "lit, it burns on after its first unit is gone";
  // With its last unit gone the fire does not end early: 3000 + 1000 = 4000 still answers 0, and
  // the further 6000 brings it to the duration of 10000, where it finishes.
  HelperOf(theCalamity)->RemoveUnit(theTarget, true);
  EXPECT_EQ(theFire.Update(theCalamity, 1000.0f), 0);
  EXPECT_EQ(theFire.Update(theCalamity, 6000.0f), kkdCalamityFinished);
}

TEST_F(KDContagionKindsTest, ThePlagueMakesItsHelperBeforeTheStartWithTheTargetAsFirstCarrier) {
  KDCCPlague& thePlague = *KDAddTestCalamityClass<KDCCPlague>(Manager(), Record(7, 7, 10000));
  KDComplexUnit* theTarget = MakeKnown(12, 12, mEnemy);
  mCalamities.push_back(thePlague.MakeCalamity(theTarget, nullptr, 1));
  // Start has not been called. The helper and its first carrier come from MakeCalamity alone.
  EXPECT_TRUE(Holds(*mCalamities.back(), theTarget));
  EXPECT_NE(theTarget->mCalamityStates & 1, 0) << "the plague marks its carriers";
  EXPECT_TRUE(thePlague.GoesOnWithoutTargetUnit(*mCalamities.back())) << "it spreads on after its first carrier is gone";
  // Finish has to give the helper back even though the calamity was never started.
  thePlague.Finish(*mCalamities.back());
  EXPECT_EQ(HelperOf(*mCalamities.back()), nullptr);
}

TEST_F(KDContagionKindsTest, LeprosyLandsOnceOnTheRelatedUnitsOfItsSquare) {
  KDRecord theRecord = Record(8, 8, 10000);
  // A side of 5 around (12, 12) covers 10 to 14 both ways. (14, 14) is the last tile inside and
  // (15, 12) the first outside; (11, 12) is inside but belongs to the caster's player.
  SetInteger(theRecord, 0, 5);
  SetInteger(theRecord, 1, 3);
  SetInteger(theRecord, 2, 1000);
  KDCCLeprosy& theLeprosy = *KDAddTestCalamityClass<KDCCLeprosy>(Manager(), theRecord);
  KDComplexUnit* theCaster = MakeKnown(4, 4);
  KDComplexUnit* theFoe = MakeKnown(12, 12, mEnemy);
  KDComplexUnit* theEdge = MakeKnown(14, 14, mEnemy);
  KDComplexUnit* theOutside = MakeKnown(15, 12, mEnemy);
  KDComplexUnit* theOwn = MakeKnown(11, 12, mOwner);
  KDCalamity& theCalamity = AtPoint(theLeprosy, 12.0f, 12.0f, theCaster);
  ASSERT_TRUE(theLeprosy.Start(theCalamity));
  // The helper exists from the start and is empty; the first update fills it.
  EXPECT_EQ(HelperOf(theCalamity)->mUnits.size(), 0u) << "nothing before the landing";
  theLeprosy.Update(theCalamity, 40.0f);
  EXPECT_TRUE(Holds(theCalamity, theFoe));
  EXPECT_TRUE(Holds(theCalamity, theEdge));
  EXPECT_FALSE(Holds(theCalamity, theOutside));
  EXPECT_FALSE(Holds(theCalamity, theOwn)) << "the caster's player is not hostile to its own";
  // This enemy enters the square after the landing. The second update must not pick it up, because
  // the square is searched once.
  KDComplexUnit* theWalker = MakeKnown(13, 12, mEnemy);
  theLeprosy.Update(theCalamity, 40.0f);
  EXPECT_FALSE(Holds(theCalamity, theWalker));
  // Without a caster the calamity's player judges the relation.
  KDCalamity& theCasterless = AtPoint(theLeprosy, 12.0f, 12.0f, nullptr);
  // The player is AtPoint's default, 1. The result has to match the cast with a caster: the enemy
  // is taken and the own unit is spared.
  ASSERT_TRUE(theLeprosy.Start(theCasterless));
  theLeprosy.Update(theCasterless, 40.0f);
  EXPECT_TRUE(Holds(theCasterless, theFoe));
  EXPECT_FALSE(Holds(theCasterless, theOwn));
}

TEST_F(KDContagionKindsTest, ASquareOfFiveNeedsRadiusThreeInsideTheMap) {
  KDRecord theRecord = Record(8, 8, 10000);
  SetInteger(theRecord, 0, 5);
  KDCCLeprosy& theLeprosy = *KDAddTestCalamityClass<KDCCLeprosy>(Manager(), theRecord);
  // The tile test asks for 3 free tiles around the centre, one more than the 2 the square itself
  // reaches. Column 1 would reach to -2 and row 30 to 33, so both are refused.
  EXPECT_TRUE(theLeprosy.IsValidTargetTile(nullptr, nullptr, 16, 16));
  EXPECT_FALSE(theLeprosy.IsValidTargetTile(nullptr, nullptr, 1, 16));
  EXPECT_FALSE(theLeprosy.IsValidTargetTile(nullptr, nullptr, 16, 30));
}

class KDPlayerEffectTest : public KDContagionKindsTest {
 protected:
  KDCCPlayerEffect& Embargo() { return *KDAddTestCalamityClass<KDCCPlayerEffect>(Manager(), Record(66, 28, 10000)); }
  // Makes the calamity for player 1 but does not start it. The returned reference stays valid when
  // more are cast, because the growing vector moves the pointers and not the calamities.
  KDCalamity& Cast(KDCCPlayerEffect& ioClass) {
    mCalamities.push_back(ioClass.MakeCalamity(nullptr, 1));
    return *mCalamities.back();
  }
};

TEST_F(KDPlayerEffectTest, EveryHostilePlayerIsAffectedOnceWhateverItsUnits) {
  KDCCPlayerEffect& theClass = Embargo();
  for (int32_t i = 0; i < 5; ++i) MakeKnown(10 + i, 12, mEnemy);
  MakeKnown(4, 4, mOwner);
  KDCalamity& theCalamity = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theCalamity));
  const KDContagionHelper& theHelper = *HelperOf(theCalamity);
  // Five enemy units give one entry, the player's first unit, which stands for the whole player.
  // The count is therefore 1 and not 5.
  ASSERT_EQ(theHelper.mUnits.size(), 1u);
  EXPECT_EQ(theHelper.mUnits[0], mEnemy->GetFirstUnit());
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mEnemy), 1);
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mOwner), 0);
  // Unlike the plague, this kind leaves no mark on the unit it holds, since the effect belongs to
  // the player.
  EXPECT_FALSE(theClass.MarksInfectedUnits());
}

TEST_F(KDPlayerEffectTest, TwoCastsCountTwiceAndEachEndTakesOneAway) {
  KDCCPlayerEffect& theClass = Embargo();
  MakeKnown(10, 12, mEnemy);
  KDCalamity& theFirst = Cast(theClass);
  KDCalamity& theSecond = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theFirst));
  ASSERT_TRUE(theClass.Start(theSecond));
  // The effect is a count and not a flag: with a flag, the end of the first cast would also lift
  // the second.
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mEnemy), 2);
  theClass.Finish(theFirst);
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mEnemy), 1);
  // Update only reports the end here; the test calls Finish itself because the manager does not
  // run this calamity.
  EXPECT_EQ(theClass.Update(theSecond, 10000.0f), kkdCalamityFinished);
  theClass.Finish(theSecond);
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mEnemy), 0);
}

TEST_F(KDPlayerEffectTest, ACapturedRepresentativeHandsThePlayerToItsNextUnit) {
  KDCCPlayerEffect& theClass = Embargo();
  KDComplexUnit* theFirst = MakeKnown(10, 12, mEnemy);
  KDComplexUnit* theSecond = MakeKnown(11, 12, mEnemy);
  KDComplexUnit* theUnheld = MakeKnown(4, 4, mOwner);
  KDCalamity& theCalamity = Cast(theClass);
  ASSERT_TRUE(theClass.Start(theCalamity));
  // The enemy's first unit was made first, so it is the one held. The checks below depend on that.
  ASSERT_TRUE(Holds(theCalamity, theFirst));
  // A unit that was never held changes nothing.
  theClass.ReplaceUnit(theCalamity, theUnheld, theSecond);
  EXPECT_TRUE(Holds(theCalamity, theFirst));
  EXPECT_FALSE(Holds(theCalamity, theSecond));
  // The held one is taken over by the owner's player (its new unit is
  // the owner's): the enemy stays affected through its next unit, the one
  // that is not leaving.
  theClass.ReplaceUnit(theCalamity, theFirst, theUnheld);
  EXPECT_FALSE(Holds(theCalamity, theFirst));
  EXPECT_TRUE(Holds(theCalamity, theSecond));
  // Changing the representative must not count the player again or let it go: it stays at 1.
  EXPECT_EQ(KDGetPlayerEmbargoCount(*mEnemy), 1);
}

TEST(KDCalamityKinds, TheGameRegistersItsKindsByCode) {
  KDRegisterGameCalamityKinds();
  // Expectations and not assertions, so a failure does not skip the loop at the end that empties
  // the table; this test has no fixture to do it.
  for (const int32_t theCode : {7, 8, 10, 16, 17, 18, 28, 32}) EXPECT_NE(KDMakeCalamityClass(theCode), nullptr) << theCode;
  // The unique_ptr is a temporary that lives until the end of the statement, so the raw pointer is
  // still good when it is compared.
  EXPECT_NE(dynamic_cast<KDCCPlague*>(KDMakeCalamityClass(7).get()), nullptr);
  // Other tests of this program expect the table as they leave it.
  for (const int32_t theCode : {7, 8, 10, 16, 17, 18, 28, 32}) KDRegisterCalamityKind(theCode, nullptr);
}

}  // namespace
