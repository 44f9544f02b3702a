// Weapons and damage: a melee strike through FireWeapon with the damage
// rules (effectiveness, armour, elevation, friendly fire), area damage, the
// scattered aim, the facing tests and the attack step's fire frame.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ge/GEModel.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnitDamageRules.h"
#include "kadrel/units/KDUnitSetManager.h"
#include "rts/units/RTSUnitDescriptor.h"

namespace {

/// Every to-hit entry 100 %.
void LoadFullToHit() {
  // Builds six records of six percentages each. With no miss possible, the tests below can compare
  // exact hit points after a single shot.
  std::string theText = "table = DBWeaponToHit\n";
  for (int i = 0; i < 6; ++i) theText += "[record]\nPercent = 100 100 100 100 100 100\n";
  KDTestLoadTableFromText(kkdttWeaponToHit, theText);
}

/// World rules 53 and 54 (the height steps) 1, 55 (uphill factor) 1.5 and
/// 56 (downhill factor) 0.5; the others 0.
void LoadElevationRules() {
  std::string theText = "table = DBWorld\n";
  // The records carry no index, so a rule's number is its position in the text. Records 0 to 52
  // must be written, even as zeros, for the height rules to land on 53 to 56.
  for (int i = 0; i <= 56; ++i) {
    const char* theValue = i == 53 || i == 54 ? "1.0" : i == 55 ? "1.5" : i == 56 ? "0.5" : "0.0";
    theText += std::string("[record]\nValue = ") + theValue + "\n";
  }
  KDTestLoadTableFromText(kkdttWorld, theText);
}

// Holds two fighter classes that differ only in id: 300 attacks and 301 is struck. A plain hit is
// worth 10 and units start with 100 hit points, which is where the expected numbers in the tests
// come from.
class KDUnitClassCombatTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    LoadFullToHit();
    LoadElevationRules();
    mSoldier = MakeFighter(300, 2, 0, 1.0f);
    mVictim = MakeFighter(301, 2, 0, 1.0f);
  }
  void TearDown() override {
    // Attack orders hold their targets and hits their attackers: both go
    // before the units.
    for (KDComplexUnit* theUnit : mUnits) {
      // One damage case points this at a plain byte buffer, so it is taken off before the unit is
      // asked to do anything else.
      theUnit->mHerd = nullptr;
      theUnit->ClearGoals(0);
      theUnit->SetLastAttacker(nullptr);
    }
    KDTargetSearchFixture::TearDown();
  }
  /// Gives the attacker an attack order on the target, as its primary goal.
  static void Order(KDComplexUnit* inAttacker, KDUnit* inTarget) {
    // FireWeapon is given no target and finds it through the attacker's order, so a test calls
    // this before firing. DealDamage takes its target as an argument and needs no order.
    inAttacker->PushGoalFront(std::make_unique<KDUGAttackUnit>(inAttacker, inTarget, 1), false, 0);
    // Pushing only puts the goal in front. These two updates then make it the unit's current and
    // primary goal without waiting for a simulation step.
    inAttacker->UpdateCurrentGoal();
    inAttacker->UpdatePrimaryGoal();
  }
  // Fills every entry with the same value, so a test need not care which one a hit reads.
  static void SetArmour(KDUnitClassUpgrade* inUpgrade, float inArmour) { inUpgrade->mStatusAttributes.fill(inArmour); }

  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mVictim = nullptr;
};

// One strike under the damage rules. The heights are the z positions of the two units, and the
// loss is counted in the target's hit points.
struct DamageCase {
  const char* mName;
  int32_t mAttackType;
  float mArmour;
  float mAttackerHeight;
  float mTargetHeight;
  bool mFriendly;
  bool mHerd;
  // Uphill example: armour 9 leaves 1, the factor 1.5 would add only 0.5, but at least 1 is added,
  // so 2 are lost. Friendly example: armour 3 leaves 7, a tenth of that is 0.7, and the herd
  // animal still takes 1.
  int32_t mExpectedLoss;
};

class KDUnitClassDamageCases : public KDUnitClassCombatTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(KDUnitClassDamageCases, AMeleeStrikeLosesTheHitPointsOfTheRules) {
  const DamageCase& c = GetParam();
  // Attack type 0 meets the victim at full effectiveness and type 5 at zero, so type 5 deals
  // nothing even against armour 0, where the minimum of one point might be expected.
  mSoldier->mAttackType = c.mAttackType;
  mVictim->mFlags.Set(12);  // the target's height matters
  SetArmour(mOwner->GetClassUpgrade(301), c.mArmour);
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, c.mFriendly ? mOwner : mEnemy);
  if (c.mFriendly) SetArmour(mOwner->GetClassUpgrade(301), c.mArmour);
  // Row 3 of the matrix holds the position and column 2 is z. Only the height changes, so the
  // units stay on neighbouring tiles.
  theAttacker->mModelTransformation(3, 2) = c.mAttackerHeight;
  theTarget->mModelTransformation(3, 2) = c.mTargetHeight;
  // The strike only has to see that mHerd is not null, so the buffer holds no herd and must never
  // be used as one. It is static so that the pointer stays valid until TearDown clears it.
  alignas(8) static char sHerd[8];
  if (c.mHerd) theAttacker->mHerd = reinterpret_cast<KDHerd*>(sHerd);
  Order(theAttacker, theTarget);
  // Taken just before the shot, so that the check measures this strike alone.
  const int32_t theBefore = theTarget->mHitPoints;
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theBefore - theTarget->mHitPoints, c.mExpectedLoss);
}

// Attack 10 at full effectiveness against armour a: d = 10 - a.
INSTANTIATE_TEST_SUITE_P(
    Rules, KDUnitClassDamageCases,
    ::testing::Values(DamageCase{"EffectivenessZeroDealsNothing", 5, 0.0f, 0.0f, 0.0f, false, false, 0},
                      DamageCase{"PointTwoStillDealsOne", 0, 9.8f, 0.0f, 0.0f, false, false, 1},
                      DamageCase{"UphillAddsAtLeastOne", 0, 9.0f, 1.0f, 0.0f, false, false, 2},
                      DamageCase{"DownhillTakesAtLeastOne", 0, 7.0f, 0.0f, 1.0f, false, false, 2},
                      DamageCase{"EnemyTakesTheWholeHit", 0, 3.0f, 0.0f, 0.0f, false, false, 7},
                      DamageCase{"HerdAnimalHurtsFriendsATenth", 0, 3.0f, 0.0f, 0.0f, true, true, 1},
                      DamageCase{"OthersSpareTheirFriends", 0, 3.0f, 0.0f, 0.0f, true, false, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassCombatTest, AKillIsCreditedAndAnEffectivenessOfZeroNeverKills) {
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theTarget->mHitPoints = 5;
  Order(theAttacker, theTarget);
  // The attack type is read from the class at each shot, so changing it here turns the same
  // attacker and order from harmless to deadly.
  mSoldier->mAttackType = 5;
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theTarget->mHitPoints, 5);
  EXPECT_EQ(theAttacker->mCombatState.mKillCount, 0);
  mSoldier->mAttackType = 0;
  mSoldier->FireWeapon(theAttacker, 0);
  // A hit of 10 on 5 remaining hit points ends at 0, not at -5.
  EXPECT_EQ(theTarget->mHitPoints, 0);
  EXPECT_EQ(theAttacker->mCombatState.mKillCount, 1);
}

TEST_F(KDUnitClassCombatTest, FiringRestartsTheReloadAndSpendsAmmunition) {
  // The reload time comes from the owner's upgrade record for class 300, while the switch for
  // using ammunition sits on the class itself.
  mOwner->GetClassUpgrade(300)->mReloadTime = 1500;
  mSoldier->mUsesAmmunition = 1;
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theAttacker->mAmmunition = 2;
  Order(theAttacker, theTarget);
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theAttacker->mCombatState.mReloadCountdown, 1500);
  EXPECT_EQ(theAttacker->mAmmunition, 1);
  theAttacker->mCombatState.mReloadCountdown = 200;  // still reloading: left alone
  // FireWeapon does not hold back while the countdown runs: this shot still spends the last round.
  // Only the restart of the countdown is skipped, so it stays at 200 instead of going back to
  // 1500.
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theAttacker->mCombatState.mReloadCountdown, 200);
  EXPECT_EQ(theAttacker->mAmmunition, 0);
}

TEST_F(KDUnitClassCombatTest, ASelfDestroyingWeaponStopsWhenItsHitsNoLongerHurt) {
  // Flag 36 makes the weapon turn its damage on its own unit, which is why DealDamage can be
  // called here with no target.
  mSoldier->mFlags.Set(36);
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  theAttacker->mIsDisabled = 1;  // takes no damage: the loop must still end
  // The hit is repeated until the unit is dead or a hit takes nothing off. Without the second
  // condition a disabled unit, which stays at 100, would keep the loop running for ever.
  mSoldier->DealDamage(theAttacker, nullptr);
  EXPECT_EQ(theAttacker->mHitPoints, 100);
  theAttacker->mIsDisabled = 0;
  mSoldier->DealDamage(theAttacker, nullptr);
  // An ordinary hit takes 10, so getting from 100 to 0 in one call shows that the hits were
  // repeated.
  EXPECT_EQ(theAttacker->mHitPoints, 0);
}

TEST_F(KDUnitClassCombatTest, ASplashSparesItsDirectTargetAndStrikesEachBystanderOnce) {
  // A radius of 2 tiles around the impact at (6, 5) takes in the bystander at (4, 6), the
  // transport at (6, 6) and the friend at (5, 4).
  mOwner->GetClassUpgrade(300)->mAreaEffect = 2.0f;
  SetArmour(mOwner->GetClassUpgrade(301), 3.0f);
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  KDComplexUnit* theBystander = MakePlaced(mVictim, 4, 6, mEnemy);  // scanned first
  // A transport with a passenger dies of the splash: the area is scanned
  // again, and nothing struck before is struck twice.
  KDComplexUnit* theTransport = MakePlaced(mVictim, 6, 6, mEnemy);
  KDComplexUnit* thePassenger = MakeUnit(mVictim, 6.0f, 6.0f, mEnemy);
  thePassenger->Reference();  // the container's list holds one
  theTransport->mPassengers.push_back(thePassenger);
  // Fewer than the 7 points a splash hit takes (10 less armour 3), so the transport dies during
  // the scan.
  theTransport->mHitPoints = 3;
  KDComplexUnit* theFriend = MakePlaced(mVictim, 5, 4, mOwner);
  Order(theAttacker, theTarget);
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_TRUE(theTransport->mPassengers.empty()) << "its passenger died with it";
  // Does nothing when the passenger died as expected. If the check above failed, it gives back the
  // reference taken for the list before the list is cleared.
  for (KDComplexUnit* theLeft : theTransport->mPassengers) theLeft->Dereference();
  theTransport->mPassengers.clear();
  // A splash on top of the direct hit would leave 86. The same number on the bystander would mean
  // that the rescan struck it again.
  EXPECT_EQ(theTarget->mHitPoints, 93);     // the direct hit only
  EXPECT_EQ(theBystander->mHitPoints, 93);  // one area hit, even after the rescan
  EXPECT_EQ(theTransport->mHitPoints, 0);
  EXPECT_EQ(theFriend->mHitPoints, 100);    // no friendly splash factor
  // The transport is the one kill counted: the passenger that died with it adds nothing to the
  // attacker's score.
  EXPECT_EQ(theAttacker->mCombatState.mKillCount, 1);
}

// One aim for the scatter search. The aim and the expected point lie on the diagonal, so a single
// number serves for both x and y.
struct ScatterCase {
  const char* mName;
  float mAim;
  float mExpected;  ///< x and y of the point taken
};
class KDUnitClassScatter : public KDUnitClassCombatTest, public ::testing::WithParamInterface<ScatterCase> {};

TEST_P(KDUnitClassScatter, TheFirstTryOnTheMapOfTenIsTaken) {
  // A generator that always draws 0 moves each try by -9 in x and y; the
  // map has 32 tiles a side.
  URandom theRandom(1, 0, 0, 0);
  // The seam keeps a plain pointer to a local generator, so it is cleared before the test returns.
  // The checks in between do not stop the test, so the reset is reached even when one fails.
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  const GE3DPoint thePoint = KDScatterAimPoint(GE3DPoint{GetParam().mAim, GetParam().mAim, 2.0f}, 9);
  EXPECT_FLOAT_EQ(thePoint.x, GetParam().mExpected);
  EXPECT_FLOAT_EQ(thePoint.y, GetParam().mExpected);
  gSimulationSeam.mSynchronizedRandom = nullptr;
}
// Each try starts from the point of the one before. From 118 the ninth try reaches 37, still off
// the map, and the tenth 28, which is taken. From 130 the tenth reaches only 40, so the aim comes
// back unchanged.
INSTANTIATE_TEST_SUITE_P(Tries, KDUnitClassScatter,
                         ::testing::Values(ScatterCase{"TenthTryLands", 118.0f, 28.0f},
                                           ScatterCase{"FirstTryLands", 20.0f, 11.0f},
                                           ScatterCase{"NoTryLandsKeepsTheAim", 130.0f, 130.0f}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One facing question. mArc chooses between the narrow fixed tolerance and the class's firing arc.
struct FacingCase {
  const char* mName;
  float mAngle;       ///< of the point from the unit's heading, radians
  float mAngleLimit;  ///< the class's firing arc
  bool mBackward;     ///< the class may face with its back
  bool mArc;
  bool mFacing;
};
class KDUnitClassFacing : public KDUnitClassCombatTest, public ::testing::WithParamInterface<FacingCase> {};

TEST_P(KDUnitClassFacing, FacesWithinTheToleranceOrTheArc) {
  const FacingCase& c = GetParam();
  mSoldier->mAngleLimit = c.mAngleLimit;
  mSoldier->mAnimationFlag = c.mBackward ? 1 : 0;
  KDComplexUnit* theUnit = MakePlaced(mSoldier, 5, 5, mOwner);  // faces +y
  // Puts the point 10 tiles away, turned by the angle from +y towards -x. Angle 0 gives (5, 15),
  // straight ahead, and 3.1416 gives about (5, -5), straight behind.
  const GE2DPoint thePoint{5.0f - 10.0f * std::sin(c.mAngle), 5.0f + 10.0f * std::cos(c.mAngle)};
  EXPECT_EQ(mSoldier->IsFacingPoint(theUnit, thePoint, c.mArc), c.mFacing);
}
// The fixed tolerance lies between 2 and 3 degrees. The arc counts half to each side, so a limit
// of 1.0 accepts 0.45 and refuses 0.55. A limit of a full circle accepts any direction, even when
// the arc is not asked for.
INSTANTIATE_TEST_SUITE_P(
    Angles, KDUnitClassFacing,
    ::testing::Values(FacingCase{"TwoDegrees", 0.0349f, 1.0f, false, false, true},
                      FacingCase{"ThreeDegrees", 0.0524f, 1.0f, false, false, false},
                      FacingCase{"WithinHalfTheArc", 0.45f, 1.0f, false, true, true},
                      FacingCase{"BeyondHalfTheArc", 0.55f, 1.0f, false, true, false},
                      FacingCase{"BackwardsAllowed", 3.1416f, 1.0f, true, false, true},
                      FacingCase{"BackwardsRefused", 3.1416f, 1.0f, false, false, false},
                      FacingCase{"FullArcFacesEverything", 2.0f, 6.2831855f, false, false, true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One step of an attack animation: the frame that fires, the frames before and after the step, and
// how many frames the step moved on.
struct FireFrameCase {
  const char* mName;
  int32_t mFire, mPrevious, mCurrent, mSteps;
  bool mFires;
};
// Needs no units or tables, as the function under test works on four numbers alone; hence no
// combat fixture.
class KDUnitClassFireFrame : public ::testing::TestWithParam<FireFrameCase> {};

TEST_P(KDUnitClassFireFrame, FiresWhenTheFrameIsPassed) {
  const FireFrameCase& c = GetParam();
  EXPECT_EQ(KDFireFrameReached(c.mFire, c.mPrevious, c.mCurrent, c.mSteps), c.mFires);
}
// The frame just left does not count and the one arrived at does, so a shot is not fired twice by
// two steps in a row. Going from 4 to 1 in three steps visits 5, 0 and 1 and so passes fire frame
// 5. With no steps nothing fires, whatever the frames say.
INSTANTIATE_TEST_SUITE_P(Frames, KDUnitClassFireFrame,
                         ::testing::Values(FireFrameCase{"ReachesIt", 3, 2, 3, 1, true},
                                           FireFrameCase{"LeftItBefore", 3, 3, 4, 1, false},
                                           FireFrameCase{"NoStepNoShot", 3, 2, 3, 0, false},
                                           FireFrameCase{"FrameZeroOnTheWrap", 0, 5, 0, 1, true},
                                           FireFrameCase{"FrameZeroMidCycle", 0, 2, 3, 1, false},
                                           FireFrameCase{"PassedAcrossTheWrap", 5, 4, 1, 3, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassCombatTest, TheLandUpdateStrikesOnTheFireFrameOfTheAttackAnimation) {
  // The descriptor is reference counted. The test keeps the reference it was created with and
  // gives it back at the end with Dereference, so it is not deleted directly.
  auto* theDescriptor = new RTSUnitDescriptor;
  // Slot 2 must match the animation number given to PlayAnimation below.
  RTSUnitDescriptor::AnimationTiming& theTiming = theDescriptor->mAnimationTimings[2];
  theTiming.mFirstFrame = 0;
  theTiming.mLastFrame = 3;
  theTiming.mFrameTime = 100;
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theAttacker->SetDescriptorOverride(theDescriptor);
  // Played only after the override is in place, so that the animation runs on the four-frame
  // timing set above.
  theAttacker->PlayAnimation(2, 0, 0, true);
  Order(theAttacker, theTarget);
  theAttacker->mActionID = 2001;  // AttackEnemyUnit
  std::vector<int32_t> theHitPoints;
  // Eight updates of one frame each make two full rounds of the four-frame animation.
  for (int i = 0; i < 8; ++i) {
    mSoldier->RunLandUpdate(theAttacker);
    theHitPoints.push_back(theTarget->mHitPoints);
  }
  // Frames 1, 2, 3, 0 (a strike), 1, 2, 3, 0 (a strike).
  EXPECT_EQ(theHitPoints, (std::vector<int32_t>{100, 100, 100, 90, 90, 90, 90, 80}));
  // The unit lets go of the descriptor before the test gives up its own reference.
  theAttacker->SetDescriptorOverride(nullptr);
  theDescriptor->Dereference();
}

TEST_F(KDUnitClassCombatTest, TheLaunchPointIndexIsTakenModuloTheCurrentList) {
  // A gun model with two launch points, a at (1, 0, 0) and b at (0, 2, 0).
  GEModelNodeData theNode;
  theNode.mTransformations = {UMMatrix{}};
  theNode.mPoints = {GEModelPoint{UWideString("a"), {UMVector3{1, 0, 0}}}, GEModelPoint{UWideString("b"), {UMVector3{0, 2, 0}}}};
  GEModel theModel;
  // Stops the test on failure, because the mount points below take the model's first node.
  ASSERT_EQ(theModel.Build(UWideString("gun"), 1, {}, {theNode}), keseOK);
  // The model and this data live on the stack, so the descriptor only borrows them and must be
  // detached from both before it is released.
  RTSUnitDescriptor::UnitDescModelData theData;
  theData.mModels[2] = &theModel;
  // Two mount points on the same node; the second number of each pair picks the point, 0 for a and
  // 1 for b.
  theData.mMountPoints[2][10] = {{theModel.GetNode(0), 0}, {theModel.GetNode(0), 1}};
  auto* theDescriptor = new RTSUnitDescriptor;
  theDescriptor->mAnimationMedia[7].mModelData = &theData;
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theAttacker->SetDescriptorOverride(theDescriptor);
  // At scale 1 the offsets in the model are the offsets on the map.
  theAttacker->mModelScale = 1.0f;
  // Kept from an animation with more launch points: 5 stands for b.
  theAttacker->mLaunchPointIndex = 5;
  GE3DPoint thePoint;
  UMVector3 theDirection{};
  // Asked before there is an order: the launch point does not depend on a target.
  ASSERT_TRUE(mSoldier->GetWeaponDirection(theAttacker, thePoint, theDirection));
  EXPECT_FLOAT_EQ(thePoint.x, 5.0f);
  // Index 5 modulo 2 points is 1, so b is used: (5, 5) plus (0, 2) gives (5, 7). Point a would
  // have given (6, 5).
  EXPECT_FLOAT_EQ(thePoint.y, 7.0f);
  Order(theAttacker, theTarget);
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theAttacker->mLaunchPointIndex, 0);  // the next after b is a
  // The stored index is now 0 and moves on to 1, so the shots alternate between the two points.
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(theAttacker->mLaunchPointIndex, 1);
  theAttacker->SetDescriptorOverride(nullptr);
  // Cuts the links to the stack objects first, so that releasing the descriptor cannot reach them.
  theDescriptor->mAnimationMedia[7].mModelData = nullptr;
  theData.mModels[2] = nullptr;
  theDescriptor->Dereference();
}

// One shot past a wall. The losses of the target and of the wall are checked separately, as a
// stopped hit may go to the wall or to nobody.
struct LineOfFireCase {
  const char* mName;
  float mRange;
  bool mFriendlyBlocker;
  int32_t mTargetLoss, mBlockerLoss;
};
class KDUnitClassLineOfFire : public KDUnitClassCombatTest, public ::testing::WithParamInterface<LineOfFireCase> {};

TEST_P(KDUnitClassLineOfFire, AWallBetweenStopsARangedHitAndOnlyAnEnemyWallTakesIt) {
  const LineOfFireCase& c = GetParam();
  // The range decides whether the line is tested at all: at 1 the weapon counts as melee, at 5 as
  // ranged. The melee case still hits a target 4 tiles away, so FireWeapon does not check the
  // reach itself.
  mSoldier->mBaseRange = c.mRange;
  SetArmour(mOwner->GetClassUpgrade(301), 3.0f);
  KDUnitClass* theWall = MakeFighter(302, 2, 0, 1.0f);
  theWall->mFlags.Set(26);  // blocks lines
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  // Stands on the straight line between the attacker at x = 5 and the target at x = 9.
  KDComplexUnit* theBlocker = MakePlaced(theWall, 7, 5, c.mFriendlyBlocker ? mOwner : mEnemy);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 9, 5, mEnemy);
  Order(theAttacker, theTarget);
  mSoldier->FireWeapon(theAttacker, 0);
  EXPECT_EQ(100 - theTarget->mHitPoints, c.mTargetLoss);
  EXPECT_EQ(100 - theBlocker->mHitPoints, c.mBlockerLoss);
}
// Attack 10 against armour 3 (the wall has none).
INSTANTIATE_TEST_SUITE_P(Walls, KDUnitClassLineOfFire,
                         ::testing::Values(LineOfFireCase{"MeleeSkipsTheLine", 1.0f, true, 7, 0},
                                           LineOfFireCase{"RangedBlockedByAFriend", 5.0f, true, 0, 0},
                                           LineOfFireCase{"RangedBlockedByAnEnemy", 5.0f, false, 0, 10}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One energy level for the bonus. The loss is that of a hit of 10 against armour 3, plus the share
// of the bonus.
struct EnergyBonusCase {
  const char* mName;
  int32_t mMaxEnergy;
  int32_t mEnergy;
  int32_t mExpectedLoss;
};
class KDUnitClassEnergyBonus : public KDUnitClassCombatTest, public ::testing::WithParamInterface<EnergyBonusCase> {};

TEST_P(KDUnitClassEnergyBonus, AnEnergyZoneAddsItsShareOfTheEnergyAndNothingWithoutAMaximum) {
  // Zone kind 19 with a bonus of 4 at full energy.
  mSoldier->mZoneParameters = std::make_unique<std::array<uint8_t, kkdZoneBlockSize>>();
  const int32_t theKind = 19;
  const float theBonus = 4.0f;
  // The block is raw bytes and its fields are found by offset: the kind at 104 and, for this kind,
  // the bonus at 116. These offsets must agree with those the damage code reads.
  std::memcpy(mSoldier->mZoneParameters->data() + 104, &theKind, 4);
  std::memcpy(mSoldier->mZoneParameters->data() + 116, &theBonus, 4);
  mOwner->GetClassUpgrade(300)->mMaxEnergy = GetParam().mMaxEnergy;
  SetArmour(mOwner->GetClassUpgrade(301), 3.0f);
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theAttacker->mSpecialEnergy = GetParam().mEnergy;
  mSoldier->DealDamage(theAttacker, theTarget);
  // With 5 of 10 energy half of the bonus of 4 is added: 7 + 2 = 9. With a maximum of 0 there is
  // no share to work out and the loss stays 7.
  EXPECT_EQ(100 - theTarget->mHitPoints, GetParam().mExpectedLoss);
  mSoldier->mZoneParameters.reset();
}
INSTANTIATE_TEST_SUITE_P(Energy, KDUnitClassEnergyBonus,
                         ::testing::Values(EnergyBonusCase{"HalfEnergyAddsHalfTheBonus", 10, 5, 9},
                                           EnergyBonusCase{"NoMaximumAddsNothing", 0, 5, 7}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One hit with a zone that can hold its target. The kind, the set, the draw and the target's
// survival must all allow it.
struct ImmobilizeCase {
  const char* mName;
  int32_t mZoneKind;
  int32_t mSet;       ///< the zone's unit set; set 1 holds the victim's class
  float mValue;       ///< the draw must be above it
  int32_t mHitPoints;  ///< the target's before the hit
  bool mImmobilized;
};
class KDUnitClassImmobilize : public KDUnitClassCombatTest, public ::testing::WithParamInterface<ImmobilizeCase> {};

TEST_P(KDUnitClassImmobilize, AHitHoldsALivingTargetOfTheZonesSetWhenTheDrawIsAboveItsValue) {
  const ImmobilizeCase& c = GetParam();
  // The first record is left empty so that the set with class 301 sits at position 1. The case
  // that asks for set 2 finds no record for it.
  KDTestLoadTableFromText(kkdttUnitSet, "table = DBUnitSet\n[record]\n[record]\nIndex = 1\nClassIDs = 301\n");
  // Membership by the set's rules for the victim's class, looked up by id
  // (the quick answers are worked out when classes are built from the
  // database).
  const bool theQuick = gUnitSetManager.GetQuickTest();
  gUnitSetManager.SetQuickTest(false);
  gUnitClasses[301] = mVictim;
  mSoldier->mZoneParameters = std::make_unique<std::array<uint8_t, kkdZoneBlockSize>>();
  const int32_t theDuration = 3000;
  std::memcpy(mSoldier->mZoneParameters->data() + 104, &c.mZoneKind, 4);
  std::memcpy(mSoldier->mZoneParameters->data() + 108, &c.mValue, 4);
  std::memcpy(mSoldier->mZoneParameters->data() + 120, &theDuration, 4);
  std::memcpy(mSoldier->mZoneParameters->data() + 132, &c.mSet, 4);
  KDComplexUnit* theAttacker = MakePlaced(mSoldier, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theTarget->mHitPoints = c.mHitPoints;
  URandom theRandom;
  // A fixed seed makes the draw the same on every run.
  theRandom.SetSeed(11);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  mSoldier->DealDamage(theAttacker, theTarget);
  gSimulationSeam.mSynchronizedRandom = nullptr;
  gUnitSetManager.SetQuickTest(theQuick);
  gUnitClasses[301] = nullptr;
  EXPECT_EQ(theTarget->mImmobilized != 0, c.mImmobilized);
  mSoldier->mZoneParameters.reset();
}
// With a value of 0 the draw lies above it and the target is held; with 1 no draw can. In the last
// case the hit of 10 kills a target with 5 hit points, and a dead unit is not held.
INSTANTIATE_TEST_SUITE_P(
    Zones, KDUnitClassImmobilize,
    ::testing::Values(ImmobilizeCase{"HeldByKind7", 7, 1, 0.0f, 100, true},
                      ImmobilizeCase{"HeldByKind35", 35, 1, 0.0f, 100, true},
                      ImmobilizeCase{"NeverWhenNoDrawIsAboveTheValue", 7, 1, 1.0f, 100, false},
                      ImmobilizeCase{"NotOutsideTheSet", 7, 2, 0.0f, 100, false},
                      ImmobilizeCase{"NotByAnotherKind", 8, 1, 0.0f, 100, false},
                      ImmobilizeCase{"NotWhenTheHitKills", 7, 1, 0.0f, 5, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The beam strikes the nearest units of its set along its corridor, up to
// its count, with the hit's own damage; the direct target is struck once.
TEST_F(KDUnitClassCombatTest, TheBeamStrikesTheNearestUnitsOfItsSetAlongItsCorridor) {
  KDTestLoadTableFromText(kkdttUnitSet, "table = DBUnitSet\n[record]\n[record]\nIndex = 1\nClassIDs = 301\n");
  const bool theQuick = gUnitSetManager.GetQuickTest();
  gUnitSetManager.SetQuickTest(false);
  gUnitClasses[301] = mVictim;
  // A class of its own carries the beam, so the soldier and victim classes keep their plain
  // settings.
  KDUnitClass* const theBeam = MakeFighter(773, 2, 0, 1.0f);
  theBeam->mZoneParameters = std::make_unique<std::array<uint8_t, kkdZoneBlockSize>>();
  const int32_t theKind = 18;
  const float theInner = 0.0f;
  const float theOuter = 0.6f;
  const float theLength = 8.0f;
  // The count leaves out the direct target: the units at x = 7 and 8 use it up, and the one at x =
  // 9 is spared.
  const int32_t theCount = 2;
  const int32_t theSet = 1;
  std::memcpy(theBeam->mZoneParameters->data() + 104, &theKind, 4);
  std::memcpy(theBeam->mZoneParameters->data() + 108, &theInner, 4);
  std::memcpy(theBeam->mZoneParameters->data() + 112, &theOuter, 4);
  // Offset 120 holds a length as a float for this kind, where the immobilizing zones keep their
  // duration as an integer. What the bytes mean depends on the kind at 104. A length of 8 reaches
  // past x = 9, so only the count can spare the last unit.
  std::memcpy(theBeam->mZoneParameters->data() + 120, &theLength, 4);
  std::memcpy(theBeam->mZoneParameters->data() + 124, &theCount, 4);
  std::memcpy(theBeam->mZoneParameters->data() + 132, &theSet, 4);
  SetArmour(mOwner->GetClassUpgrade(301), 3.0f);
  SetArmour(mEnemy->GetClassUpgrade(301), 3.0f);
  KDComplexUnit* theAttacker = MakePlaced(theBeam, 5, 5, mOwner);
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  // Along the corridor, nearest first, then one beside it.
  const std::vector<KDComplexUnit*> theLine = {MakePlaced(mVictim, 7, 5, mEnemy), MakePlaced(mVictim, 8, 5, mEnemy),
                                               MakePlaced(mVictim, 9, 5, mEnemy)};
  // Three tiles off the line of fire, far more than the outer width of 0.6.
  KDComplexUnit* theBeside = MakePlaced(mVictim, 7, 8, mEnemy);
  theBeam->DealDamage(theAttacker, theTarget);
  gUnitSetManager.SetQuickTest(theQuick);
  gUnitClasses[301] = nullptr;
  theBeam->mZoneParameters.reset();
  // The direct target also lies in the corridor; a second strike would have cost it 14.
  EXPECT_EQ(100 - theTarget->mHitPoints, 7);
  EXPECT_EQ(100 - theLine[0]->mHitPoints, 7);
  EXPECT_EQ(100 - theLine[1]->mHitPoints, 7);
  EXPECT_EQ(theLine[2]->mHitPoints, 100) << "beyond the beam's count";
  EXPECT_EQ(theBeside->mHitPoints, 100) << "off the corridor";
}

// One shot near its target. mComplete tells a finished unit from a building site, whose shape
// shrinks with its share of hit points.
struct ShotCase {
  const char* mName;
  bool mComplete;
  int32_t mHitPoints, mMaxHitPoints;
  float mDistance;
  bool mHit;
};
class KDUnitClassShotCollision : public KDUnitClassCombatTest, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(KDUnitClassShotCollision, ASiteIsStruckWithinItsShapeScaledByItsHitPoints) {
  const ShotCase& c = GetParam();
  mVictim->mExtent[3] = 1.0f;  // outer collision sphere
  mOwner->GetClassUpgrade(301)->mHitPoints = c.mMaxHitPoints;
  KDComplexUnit* theTarget = MakePlaced(mVictim, 6, 5, mEnemy);
  theTarget->mIsComplete = c.mComplete ? 1 : 0;
  theTarget->mHitPoints = c.mHitPoints;
  // Set west of the target by exactly the case's distance.
  KDComplexUnit* theShot = MakeUnit(mSoldier, 6.0f - c.mDistance, 5.0f, mOwner);
  // At the same height as the target, so that the distance to it is along x alone.
  theShot->mModelTransformation(3, 2) = theTarget->GetPosition().z;
  Order(theShot, theTarget);
  EXPECT_EQ(mSoldier->FindShotCollision(theShot) == theTarget, c.mHit);
}
INSTANTIATE_TEST_SUITE_P(Shapes, KDUnitClassShotCollision,
                         ::testing::Values(ShotCase{"CompleteWithinItsSphere", true, 100, 100, 0.9f, true},
                                           ShotCase{"CompleteBeyondIt", true, 100, 100, 1.1f, false},
                                           ShotCase{"HalfBuiltSiteIsHalfAsLarge", false, 50, 100, 0.6f, false},
                                           ShotCase{"HalfBuiltSiteWithin", false, 50, 100, 0.4f, true},
                                           ShotCase{"NoMaximumLeavesTheShapeWhole", false, 0, 0, 0.9f, true},
                                           ShotCase{"ARatioOfZeroIsNeverStruck", false, 0, 100, 0.0f, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// One unit in the path of a shot meant for another. The cases use kind 2 for a building and kind 5
// for a unit that is none.
struct PassingCase {
  const char* mName;
  bool mEnemy;          ///< the bystander's owner is at war with the shot's
  int32_t mKind;        ///< of the bystander's class
  bool mScatter;        ///< the launcher's shots scatter
  uint32_t mShotFlag;   ///< a flag of the shot's class; 0 none
  bool mObstacle;       ///< the bystander's class is in unit set 42
  bool mStruck;
};
class KDUnitClassPassingShot : public KDUnitClassCombatTest, public ::testing::WithParamInterface<PassingCase> {};

TEST_P(KDUnitClassPassingShot, AShotStrikesAnEnemyOnItsWayAndTeachesItsLauncherToFireOverObstacles) {
  const PassingCase& c = GetParam();
  KDUnitClass* theBystanderClass = MakeFighter(302, 2, 0, 1.0f, c.mKind);
  theBystanderClass->mExtent[3] = 1.0f;
  // Set 42 (its position in the table) holds the bystander's class.
  std::string theSets = "table = DBUnitSet\n";
  // Sets are found by position, so 42 empty records have to come before this one.
  for (int i = 0; i < 42; ++i) theSets += "[record]\n";
  KDTestLoadTableFromText(kkdttUnitSet, theSets + "[record]\nIndex = 42\nClassIDs = 302\n");
  const bool theQuick = gUnitSetManager.GetQuickTest();
  gUnitSetManager.SetQuickTest(false);
  // The table names id 302 in every case. Without this entry no class is found for the id, so the
  // bystander does not count as an obstacle.
  if (c.mObstacle) gUnitClasses[302] = theBystanderClass;
  // The launcher and the shot are both of this class, so the flag is set on both.
  if (c.mShotFlag != 0) mSoldier->mFlags.Set(c.mShotFlag);
  KDComplexUnit* theLauncher = MakePlaced(mSoldier, 2, 5, mOwner);
  theLauncher->mCombatState.mScatterShots = c.mScatter ? 1 : 0;
  // Six tiles beyond the shot and out of its reach, so any unit struck can only be the bystander.
  KDComplexUnit* theTarget = MakePlaced(mVictim, 12, 5, mEnemy);
  KDComplexUnit* theBystander = MakePlaced(theBystanderClass, 6, 5, c.mEnemy ? mEnemy : mOwner);
  KDComplexUnit* theShot = MakePlaced(mSoldier, 6, 5, mOwner);
  theShot->mModelTransformation(3, 2) = theBystander->GetPosition().z;
  theShot->mSourceUnit = theLauncher;
  Order(theShot, theTarget);
  // Besides returning the unit struck, this call may switch the launcher to indirect fire, which
  // the last check looks at.
  KDUnit* theStruck = mSoldier->FindShotCollision(theShot);
  // The link was made by hand, so it is undone before the units are torn down.
  theShot->mSourceUnit = nullptr;
  gUnitClasses[302] = nullptr;
  gUnitSetManager.SetQuickTest(theQuick);
  EXPECT_EQ(theStruck, c.mStruck ? theBystander : nullptr);
  // The launcher learns only from a shot that an obstacle really stopped; striking an ordinary
  // enemy leaves its way of firing alone.
  EXPECT_EQ(theLauncher->mCombatState.mIndirectFire != 0, c.mStruck && c.mObstacle);
}
INSTANTIATE_TEST_SUITE_P(
    Bystanders, KDUnitClassPassingShot,
    ::testing::Values(PassingCase{"AnEnemyIsStruck", true, 5, false, 0, false, true},
                      PassingCase{"AFriendIsPassed", false, 5, false, 0, false, false},
                      PassingCase{"AnEnemyBuildingIsPassed", true, 2, false, 0, false, false},
                      PassingCase{"ScatteredShotsStrikeBuildings", true, 2, true, 0, false, true},
                      PassingCase{"AShotOfFlag7StrikesOnlyItsTarget", true, 5, false, 7, false, false},
                      PassingCase{"AnObstacleTeachesTheLauncher", true, 5, false, 0, true, true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A missile held by a launcher. What the launcher has in production decides whether the missile
// lives.
struct HeldMissileCase {
  const char* mName;
  bool mProducing;
  bool mDies;
};
class KDUnitClassHeldMissile : public KDUnitClassCombatTest, public ::testing::WithParamInterface<HeldMissileCase> {};

TEST_P(KDUnitClassHeldMissile, DiesWithNothingInProductionElseStaysWithoutAttachmentPoints) {
  KDComplexUnit* theLauncher = MakePlaced(mVictim, 6, 5, mOwner);
  // Any value other than kkdNoTechnology counts as production here.
  theLauncher->mResearchItem = GetParam().mProducing ? 1001 : kkdNoTechnology;
  KDComplexUnit* theMissile = MakeUnit(mSoldier, 3.0f, 4.0f, mOwner);
  // Only the missile's side of the link is set and the launcher's passenger list stays empty, so
  // clearing this pointer after the update undoes it completely.
  theMissile->mContainer = theLauncher;
  mSoldier->UpdateHeldMissile(theMissile);
  theMissile->mContainer = nullptr;
  EXPECT_EQ(theMissile->mHitPoints == 0, GetParam().mDies);
  // The position matters only for a missile that is still alive.
  if (!GetParam().mDies) {
    // The launcher has no model: the missile stays where it is.
    EXPECT_FLOAT_EQ(theMissile->GetPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(theMissile->GetPosition().y, 4.0f);
  }
}
INSTANTIATE_TEST_SUITE_P(Launchers, KDUnitClassHeldMissile,
                         ::testing::Values(HeldMissileCase{"NothingInProduction", false, true},
                                           HeldMissileCase{"ProducingWithoutAModel", true, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
