// A complex unit's answers about fighting: range and damage, melee reach,
// ignored targets, the current attacker, flight when attacked, friends and
// conversions.
#include <gtest/gtest.h>

#include <memory>

#include "kadrel/ai/KDPathManager.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUnitScript.h"
#include "tests/kadrel/units/KDUnitMapFixture.h"

namespace {

constexpr int32_t kCqWaitForOpenPosition = 4026;
constexpr int32_t kCqMoveToWaitingArea = 4023;

/// A class whose units convert any unit they may.
class KDConvertingClass : public KDUnitClass {
 public:
  using KDUnitClass::KDUnitClass;
  // Agrees without reading its arguments, so a refusal in the conversion tests comes from the
  // checks in CanConvertTarget itself. The output argument is left unwritten.
  bool CanConvert(const KDUnit*, const KDUnit*, uint8_t*) override { return true; }
};

class KDCombatQueriesTest : public KDUnitMapFixture {
 protected:
  void SetUp() override {
    KDUnitMapFixture::SetUp();
    for (int32_t theAction : {kkdaidIdle, kkdaidGatherResource, kkdaidPrepareToMove}) {
      mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    }
    // The start time that the ignored-target tests count their thirty seconds from.
    gSimulationSeam.mGameTime = 1000;
    mClass = MakeClass(100, 5);
    // The class points at the fixture's own table and not at a copy, so actions that a test adds
    // to mActions later are there for its units too. Being a fixture member, the table outlives
    // TearDown.
    mClass->mBehaviorScript = &mActions;
    mClass->mTerrainPassable.fill(1);
  }
  void TearDown() override {
    // Queued path searches and goals hold their units; the pool keeps a
    // returned unit's goals.
    gPathManager.Reset();
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    KDUnitMapFixture::TearDown();
  }
  // Builds a unit of mClass and starts it at idle, so tests begin from a known action. Units of
  // other classes go through MakeUnit directly, since those classes are not given the action
  // table.
  KDComplexUnit* Make(float inX, float inY, KDPlayer* inOwner = nullptr) {
    KDComplexUnit* theUnit = MakeUnit(mClass, inX, inY, inOwner);
    theUnit->SetAction(kkdaidIdle);
    return theUnit;
  }
  /// Range of the owner's record of the class.
  void SetRange(float inRange) {
    KDUnitClassUpgrade* theUpgrade = mOwner->GetClassUpgrade(100);
    mClass->mBaseRange = inRange;
    theUpgrade->mRangeFactor = 1.0f;
    theUpgrade->mRangeBonus = 0.0f;
  }

  KDUnitActionTable mActions;
  KDUnitClass* mClass = nullptr;
};

struct AttackRangeCase {
  float mRange;
  bool mBlinded;
  float mResult;
};
class KDAttackRange : public KDCombatQueriesTest, public ::testing::WithParamInterface<AttackRangeCase> {};

TEST_P(KDAttackRange, BlindingCutsItToOneTile) {
  SetRange(GetParam().mRange);
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  theUnit->mBlinded = GetParam().mBlinded ? 1 : 0;
  EXPECT_FLOAT_EQ(theUnit->GetAttackRange(), GetParam().mResult);
}

INSTANTIATE_TEST_SUITE_P(Combat, KDAttackRange,
                         ::testing::Values(AttackRangeCase{0.3f, true, 0.3f}, AttackRangeCase{4.0f, true, 1.0f},
                                           AttackRangeCase{4.0f, false, 4.0f}, AttackRangeCase{1.0f, true, 1.0f}));

struct MeleeCase {
  float mRange;
  float mTargetX;
  bool mReach;
};
class KDMeleeReach : public KDCombatQueriesTest, public ::testing::WithParamInterface<MeleeCase> {};

// The range must be exactly 1 before distance matters. With the target one tile away, 0.99 and
// also 1.5 are refused, though 1.5 is longer than the distance. At range 1 a target at distance 0
// or 1 is reached and one at 2 is not.
TEST_P(KDMeleeReach, OnlyAtARangeOfExactlyOne) {
  SetRange(GetParam().mRange);
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  KDComplexUnit* theTarget = Make(GetParam().mTargetX, 4.0f, mEnemy);
  EXPECT_EQ(theUnit->IsInMeleeReach(*theTarget), GetParam().mReach);
}

INSTANTIATE_TEST_SUITE_P(Combat, KDMeleeReach,
                         ::testing::Values(MeleeCase{1.0f, 5.0f, true}, MeleeCase{1.0f, 4.0f, true},
                                           MeleeCase{1.0f, 6.0f, false}, MeleeCase{0.99f, 5.0f, false},
                                           MeleeCase{1.5f, 5.0f, false}));

struct GainCase {
  int32_t mCapacity;
  int32_t mFree;
  float mDamage;
};
class KDPassengerDamageGain : public KDCombatQueriesTest, public ::testing::WithParamInterface<GainCase> {};

// Damage is attack times (1 + gain * load / capacity), where load is capacity minus free room.
// With attack 10, gain 1, capacity 4 and 2 free, the load is 2 and the damage 10 * 1.5 = 15. Four
// below zero free makes a load of 8 and 30 damage. A negative load, as with 9 free, counts as
// none.
TEST_P(KDPassengerDamageGain, GrowsWithTheLoadOnly) {
  KDUnitClass* theClass = MakeClass(130, 30);
  theClass->mContainerValues.mPassengerCapacity = GetParam().mCapacity;
  theClass->mContainerValues.mFullLoadDamageGain = 1.0f;
  // Attack is read from the owner's record of class 130, so the class has to be made first and the
  // unit has to belong to mOwner.
  mOwner->GetClassUpgrade(130)->mAttack = 10;
  KDComplexUnit* theUnit = MakeUnit(theClass, 4.0f, 4.0f);
  theUnit->mFreePassengerCapacity = GetParam().mFree;
  EXPECT_FLOAT_EQ(theUnit->GetAttackDamage(), GetParam().mDamage);
}

INSTANTIATE_TEST_SUITE_P(Combat, KDPassengerDamageGain,
                         ::testing::Values(GainCase{4, 4, 10.0f}, GainCase{4, 2, 15.0f}, GainCase{4, 0, 20.0f},
                                           GainCase{0, 0, 10.0f},    // no room: no gain, no division
                                           GainCase{4, 9, 10.0f},    // more room than capacity: empty
                                           GainCase{4, -4, 30.0f})); // forced load: more than full

TEST_F(KDCombatQueriesTest, AnIgnoredTargetExpiresAfterThirtySeconds) {
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  KDComplexUnit* theTarget = Make(8.0f, 4.0f, mEnemy);
  theUnit->AddIgnoredTarget(theTarget);
  // The entry was made at 1000, so at 30999 it is 29999 old and still holds. One millisecond-sized
  // step later, at 31000, it has reached the limit and no longer counts.
  gSimulationSeam.mGameTime = 1000 + 29999;
  EXPECT_TRUE(theUnit->IsIgnoredTarget(theTarget, false));
  gSimulationSeam.mGameTime = 1000 + 30000;
  EXPECT_FALSE(theUnit->IsIgnoredTarget(theTarget, false));
  // The query that finds the entry too old also removes it, so asking changes the unit's list.
  EXPECT_TRUE(theUnit->mIgnoredTargets.empty());
}

TEST_F(KDCombatQueriesTest, AnIgnoredTargetThatMovedIsForgotten) {
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  KDComplexUnit* theTarget = Make(8.0f, 4.0f, mEnemy);
  theUnit->AddIgnoredTarget(theTarget);
  // The second argument asks for the movement check. A target still on its tile passes it and the
  // entry stays.
  EXPECT_TRUE(theUnit->IsIgnoredTarget(theTarget, true));
  theTarget->SetTile(9, 4, 9.0f, 4.0f, 0.0f, false);
  // This query must come before the one with the movement check: without the check the moved
  // target is still ignored and its entry kept, while the next call forgets it for good.
  EXPECT_TRUE(theUnit->IsIgnoredTarget(theTarget, false));
  EXPECT_FALSE(theUnit->IsIgnoredTarget(theTarget, true));
  EXPECT_TRUE(theUnit->mIgnoredTargets.empty());
}

TEST_F(KDCombatQueriesTest, TheCurrentAttackerIsDroppedOnceItAttacksAnotherUnit) {
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  MakeMap(24);
  Place(theUnit);
  KDComplexUnit* theAttacker = Make(8.0f, 4.0f, mEnemy);
  KDComplexUnit* theOther = Make(12.0f, 4.0f);
  // The attacker's goal is aimed at theOther before it is recorded as theUnit's last attacker, so
  // the record is already out of date when it is asked for.
  theAttacker->AddGoal(std::make_unique<KDUGAttackUnit>(theAttacker, theOther, 0), 0);
  theUnit->SetLastAttacker(theAttacker);
  // Read after SetLastAttacker, so the count includes the reference held by the record.
  // GetCurrentAttacker must give back that one and no other.
  const int32_t theCount = theAttacker->GetReferenceCount();
  EXPECT_EQ(theUnit->GetCurrentAttacker(), nullptr);
  EXPECT_EQ(theUnit->mLastAttacker, nullptr);
  EXPECT_EQ(theAttacker->GetReferenceCount(), theCount - 1);
}

TEST_F(KDCombatQueriesTest, ABoxedInWorkerDoesNotFleeAndKeepsItsGoals) {
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);  // no map: no tile to stand on
  // This goal needs no target: it is there to be counted afterwards, to show that a failed flight
  // leaves the goal list and the action as they were.
  theUnit->AddGoal(std::make_unique<KDUGAttackUnit>(theUnit, nullptr, 0), 0);
  theUnit->SetAction(kkdaidGatherResource);
  EXPECT_FALSE(theUnit->OnAttacked(mEnemy, mClass, 6, 4, true));
  EXPECT_EQ(theUnit->GetGoalList(0)->GetCount(), 1u);
  EXPECT_EQ(theUnit->GetActionID(), kkdaidGatherResource);
}

TEST_F(KDCombatQueriesTest, AnAttackedWorkerFleesToTheAttackersBorder) {
  MakeMap(24);
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  theUnit->SetAction(kkdaidGatherResource);
  mActions[kkdaidPrepareToMove] = std::make_unique<KDUnitAction>(kkdaidPrepareToMove);
  // The attacker is passed as player, class and tile, so no enemy unit has to stand at (10, 10).
  const bool theFled = theUnit->OnAttacked(mEnemy, mClass, 10, 10, true);
  ASSERT_TRUE(theFled);
  const KDUnitGoal* theGoal = theUnit->GetFrontGoal(0);
  // A fatal check, because the goal is dereferenced right below.
  ASSERT_NE(theGoal, nullptr);
  GE3DPoint thePoint;
  theGoal->GetTargetPoint(thePoint);
  // On the border of the square from (9, 9) to (12, 12).
  const bool theOnBorder = (thePoint.x == 9.0f || thePoint.x == 12.0f || thePoint.y == 9.0f || thePoint.y == 12.0f) &&
                           thePoint.x >= 9.0f && thePoint.x <= 12.0f && thePoint.y >= 9.0f && thePoint.y <= 12.0f;
  EXPECT_TRUE(theOnBorder) << thePoint.x << ", " << thePoint.y;
}

// A gatherer waiting for room at its resource is sent to another waiting
// place instead of fleeing; without a gather goal it stays waiting.
class KDWaitingGathererAttacked : public KDCombatQueriesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KDWaitingGathererAttacked, MovesToAnotherWaitingPlaceOnlyWithAGatherGoal) {
  const bool theGathers = GetParam();
  MakeMap(24);
  // The two waiting actions are needed in this test alone. They must be in the table before
  // SetAction below picks one of them, and mClass sees them through its pointer to mActions.
  for (int32_t theAction : {kCqWaitForOpenPosition, kCqMoveToWaitingArea}) {
    mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
  }
  KDComplexUnit* theResource = Make(12.0f, 12.0f);
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  Place(theUnit);
  // The goal goes in before the action is set, so the unit is surely in the waiting action when
  // the attack comes, with or without a goal.
  if (theGathers) theUnit->PushGoalFront(std::make_unique<KDUGGather>(theResource, nullptr, uint8_t{1}, uint8_t{0}), false, 0);
  theUnit->SetAction(kCqWaitForOpenPosition);
  EXPECT_FALSE(theUnit->OnAttacked(mEnemy, mClass, 10, 10, true)) << "a waiting gatherer never flees";
  // One comparison covers both cases: with a gather goal the unit must have left the waiting
  // action, and without one it must still be in it.
  EXPECT_EQ(theUnit->GetActionID() != kCqWaitForOpenPosition, theGathers);
  EXPECT_EQ(theUnit->GetGoalList(0)->GetCount(), theGathers ? 1u : 0u) << "no flight goal";
  theUnit->ClearGoals(0);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDWaitingGathererAttacked, ::testing::Bool());

struct FriendCase {
  const char* mName;
  bool mOtherIsEnemy;
  int32_t mStance;  ///< the other owner's stance toward this owner
  bool mOtherDead;
  bool mFriendly;
};
class KDFriendlyMobileUnit : public KDCombatQueriesTest, public ::testing::WithParamInterface<FriendCase> {};

TEST_P(KDFriendlyMobileUnit, NeedsAFriendlyLivingMobileUnit) {
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  KDComplexUnit* theOther = Make(5.0f, 4.0f, GetParam().mOtherIsEnemy ? mEnemy : mOwner);
  // What counts is how the other unit's owner sees this one, not the reverse: 0 is friendly and 1
  // hostile. In the rows with an own unit the value plays no part, as both units belong to mOwner.
  mEnemy->mStance[mOwner->GetNumber()] = GetParam().mStance;
  if (GetParam().mOtherDead) theOther->mHitPoints = 0;
  EXPECT_EQ(theUnit->IsFriendlyMobileUnit(theOther), GetParam().mFriendly);
  // A unit is not its own friend, even in the rows where another unit of its owner is.
  EXPECT_FALSE(theUnit->IsFriendlyMobileUnit(theUnit));
}

INSTANTIATE_TEST_SUITE_P(Combat, KDFriendlyMobileUnit,
                         ::testing::Values(FriendCase{"Own", false, 1, false, true}, FriendCase{"Ally", true, 0, false, true},
                                           FriendCase{"Enemy", true, 1, false, false},
                                           FriendCase{"DeadOwn", false, 1, true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct ConvertCase {
  const char* mName;
  float mRate;
  bool mOtherIsEnemy;
  int32_t mStance;  ///< this owner's stance toward the other's
  bool mConverts;
};
class KDConvertTarget : public KDCombatQueriesTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(KDConvertTarget, NeedsARateAndAnEnemy) {
  // The factory makes the class a KDConvertingClass, whose CanConvert agrees to everything. That
  // leaves the rate, the owner and the stance to decide the result.
  KDUnitClass* theClass = MakeClassWith(140, 5, "", [](const KDRecord& inRecord) {
    return new KDConvertingClass(false, inRecord, KDMovementModelType::kNone);
  });
  theClass->mConversionRate = GetParam().mRate;
  KDComplexUnit* theUnit = MakeUnit(theClass, 4.0f, 4.0f);
  KDComplexUnit* theOther = Make(5.0f, 4.0f, GetParam().mOtherIsEnemy ? mEnemy : mOwner);
  // The direction is the opposite of the friend test: here the converting owner's own stance
  // toward the other decides. Each refused row departs from the row "Enemy" in the rate, the owner
  // or the stance.
  mOwner->mStance[mEnemy->GetNumber()] = GetParam().mStance;
  EXPECT_EQ(theUnit->CanConvertTarget(theOther), GetParam().mConverts);
  // A null target is refused without a crash, also in the row where rate and stance would allow a
  // conversion.
  EXPECT_FALSE(theUnit->CanConvertTarget(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Combat, KDConvertTarget,
                         ::testing::Values(ConvertCase{"Enemy", 0.5f, true, 1, true}, ConvertCase{"NoRate", 0.0f, true, 1, false},
                                           ConvertCase{"Own", 0.5f, false, 1, false},
                                           ConvertCase{"Ally", 0.5f, true, 0, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCombatQueriesTest, AMissileShooterWithoutLaunchPointsIsNotInRange) {
  KDUnitClass* theMissile = MakeClass(150, 9);
  mClass->mProjectileClass.Set(theMissile);
  SetRange(6.0f);
  KDComplexUnit* theUnit = Make(4.0f, 4.0f);
  KDComplexUnit* theTarget = Make(6.0f, 4.0f, mEnemy);
  // The target is two tiles away with a range of 6, so distance cannot be the reason for the
  // refusal. No launch points are set on mClass, which leaves index 7 with nothing to refer to.
  theUnit->mLaunchPointIndex = 7;
  EXPECT_FALSE(theUnit->IsInAttackRange(theTarget, false));
  EXPECT_FALSE(theUnit->IsInAttackRange(theTarget, true));
  // Ends mClass's hold on the missile class before the fixture is torn down.
  mClass->mProjectileClass.Reset();
}

/// A missile shooter of range 4 at (x, 4) against a target on tile (8, 4),
/// firing a projectile that always hits once in reach: the reach decides.
struct MissileReachCase {
  const char* mName;
  bool mReachByAllowance;  ///< the projectile is in the set that reaches by allowance
  int32_t mUnitType;
  int32_t mFireMode;
  float mShooterX;
  bool mInRange;
};
class KDMissileReach : public KDCombatQueriesTest, public ::testing::WithParamInterface<MissileReachCase> {};

TEST_P(KDMissileReach, FollowsTheProjectilesReachRule) {
  const MissileReachCase& c = GetParam();
  KDUnitClass* theMissile = MakeClass(297, 9);
  theMissile->mUnitSetBits.Reset(400);
  // The set is prepared with 400 bits first, so that bit 379 has a place in it.
  if (c.mReachByAllowance) theMissile->mUnitSetBits.Set(379);
  mClass->mProjectileClass.Set(theMissile);
  // The type belongs to the shooter's class and goes before the projectile's allowance bit. At x
  // 1.2 type 42 is refused although its projectile has the bit, while type 0 at the same place is
  // in range.
  mClass->mPlayerValues.mUnitType = c.mUnitType;
  mClass->mMinRange = 1.0f;
  mClass->mTargetValues.mLaunchPointCount = 4;
  SetRange(4.0f);
  KDComplexUnit* theUnit = Make(c.mShooterX, 4.0f);
  theUnit->mCachedRate = 0.25f;
  theUnit->mTargetState.mFireMode = c.mFireMode;  // with 4 launch points: a tolerance of 2 tiles
  KDComplexUnit* theTarget = Make(8.0f, 4.0f, mEnemy);
  EXPECT_EQ(theUnit->IsInAttackRange(theTarget, false), c.mInRange);
  mClass->mProjectileClass.Reset();
}

// Reach: range + radius 4.25; type 42: 4.5; by allowance: range + tolerance
// + minimum range = 7 (5 without tolerance).
INSTANTIATE_TEST_SUITE_P(
    Combat, KDMissileReach,
    ::testing::Values(MissileReachCase{"RadiusInside", false, 0, 4, 3.8f, true},
                      MissileReachCase{"RadiusOutside", false, 0, 4, 3.6f, false},
                      MissileReachCase{"FixedHalfTileInside", true, 42, 4, 3.6f, true},
                      MissileReachCase{"FixedHalfTileOutside", true, 42, 4, 1.2f, false},
                      MissileReachCase{"AllowanceInside", true, 0, 4, 1.2f, true},
                      MissileReachCase{"AllowanceOutside", true, 0, 4, 0.6f, false},
                      MissileReachCase{"NoToleranceOnlyMinimumRange", true, 0, 0, 2.8f, false},
                      MissileReachCase{"NoToleranceInside", true, 0, 0, 3.2f, true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCombatQueriesTest, AMissileShooterHiddenInCoverDoesNotFire) {
  MakeMap(16);
  KDUnitClass* theMissile = MakeClass(297, 9);
  mClass->mProjectileClass.Set(theMissile);
  mClass->mUnitSetBits.Reset(451);
  mClass->mUnitSetBits.Set(450);
  SetRange(4.0f);
  KDComplexUnit* theUnit = MakePlaced(mClass, 5, 5);
  KDComplexUnit* theTarget = MakePlaced(mClass, 7, 5, mEnemy);
  // The control case: at two tiles and range 4 the shot is possible, so the refusal below comes
  // from the trees.
  EXPECT_TRUE(theUnit->IsInAttackRange(theTarget, false));
  KDUnitClass* theTree = MakeClass(332, 1);
  theTree->mTargetValues.mCoverFlag = 1;
  // Nine trees fill tiles 4 to 6 both ways, which is the shooter's own tile (5, 5) and its eight
  // neighbours. The target at (7, 5) stands just outside the block.
  for (int32_t x = 4; x <= 6; ++x) {
    for (int32_t y = 4; y <= 6; ++y) MakePlaced(theTree, x, y);
  }
  EXPECT_FALSE(theUnit->IsInAttackRange(theTarget, false));
  // A shooter that cannot hide is not kept from firing by the trees.
  mClass->mUnitSetBits.Clear(450);
  EXPECT_TRUE(theUnit->IsInAttackRange(theTarget, false));
  mClass->mProjectileClass.Reset();
}

}  // namespace
