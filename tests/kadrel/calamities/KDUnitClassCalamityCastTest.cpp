// The calamities that hits bring about: the one a shot carries, cast when
// it strikes by its current order's target or point, and the one a class
// upgrade grants, cast on a target that a hit wounds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

namespace {

constexpr int32_t kCastType = 50;
constexpr int32_t kCastOnSelfType = 43;

class KDUnitClassCalamityCastTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    mOwner->mSeesAll = 1;  // the struck places are in sight
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) {
      theUnit->ClearGoals(0);
      theUnit->mSourceUnit = nullptr;
      theUnit->SetLastAttacker(nullptr);
    }
    KDCalamityFixture::TearDown();
  }
  /// A calamity class of the type aimed at enemies whose target is the
  /// whole world (1), a place (2) or a unit (3).
  void AddCalamity(int32_t inType, int32_t inTargetKind) {
    KDRecord theRecord = KDMakeTestCalamityRecord(inType, 5, 60000);
    theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 3);  // enemies
    if (inTargetKind == 1) KDAddTestCalamityClass<KDTestGlobalKind>(Manager(), theRecord);
    if (inTargetKind == 2) KDAddTestCalamityClass<KDTestLocationKind>(Manager(), theRecord);
    if (inTargetKind == 3) KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  }
  size_t Cast() const { return KDCalamityManager::Instance().GetActiveCalamities().size(); }
};

enum class Order { kNone, kUnit, kGround };

struct CarriedCase {
  const char* mName;
  int32_t mType;        ///< the calamity the shot carries; 0 none
  int32_t mTargetKind;  ///< of the calamity class; 0: no class
  Order mOrder;         ///< the shot's current order
  bool mLauncher;       ///< the shot has a living launcher
  int32_t mExpected;    ///< CastCarriedCalamity's answer
  size_t mExpectedCast;  ///< calamities running afterwards
};

class KDCarriedCalamity : public KDUnitClassCalamityCastTest, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(KDCarriedCalamity, IsCastByItsTargetKindOnTheOrdersTargetOrPoint) {
  const CarriedCase& c = GetParam();
  if (c.mTargetKind != 0) AddCalamity(c.mType, c.mTargetKind);
  KDComplexUnit* theLauncher = MakeKnown(4, 5);
  KDComplexUnit* theShot = MakeKnown(6, 5);
  KDComplexUnit* theTarget = MakeKnown(9, 5, mEnemy);
  theShot->mSourceUnit = c.mLauncher ? theLauncher : nullptr;
  theShot->mCombatState.mPendingCalamity = c.mType;
  if (c.mOrder == Order::kUnit) theShot->PushGoalFront(std::make_unique<KDUGAttackUnit>(theShot, theTarget, 0), false, 0);
  if (c.mOrder == Order::kGround) {
    theShot->PushGoalFront(std::make_unique<KDUGAttackGround>(GE3DPoint{9.2f, 7.4f, 0.0f}, 0), false, 0);
  }
  theShot->UpdateCurrentGoal();
  EXPECT_EQ(mUnitClass->CastCarriedCalamity(theShot), c.mExpected);
  ASSERT_EQ(Cast(), c.mExpectedCast);
  if (c.mExpectedCast == 0) return;
  const KDCalamity& theCalamity = *KDCalamityManager::Instance().GetActiveCalamities().front();
  // Cast by whoever fired the shot (the shot itself for a cast on itself).
  EXPECT_EQ(theCalamity.mCaster, c.mType == kCastOnSelfType ? theShot : theLauncher);
  if (c.mTargetKind == 3) EXPECT_EQ(theCalamity.mTargetUnit, theTarget);
  if (c.mTargetKind == 2) EXPECT_FLOAT_EQ(theCalamity.mTargetLocation.y, 7.4f);
}

INSTANTIATE_TEST_SUITE_P(
    Shots, KDCarriedCalamity,
    ::testing::Values(CarriedCase{"OnTheTargetUnit", kCastType, 3, Order::kUnit, true, 1, 1},
                      CarriedCase{"AtTheGroundPoint", kCastType, 2, Order::kGround, true, 1, 1},
                      CarriedCase{"AUnitPowerWithoutATargetFailsItsTest", kCastType, 3, Order::kGround, true, kkdctcInvalid, 0},
                      CarriedCase{"AWorldPowerAnswersItsKindLessThree", kCastType, 1, Order::kUnit, true, -2, 0},
                      CarriedCase{"WithoutAnOrderNothingIsCast", kCastType, 3, Order::kNone, true, 0, 0},
                      CarriedCase{"WithoutACalamityNothingIsCast", 0, 3, Order::kUnit, true, 0, 0},
                      CarriedCase{"AMissingClassCastsNothing", kCastType, 0, Order::kUnit, true, 0, 0},
                      CarriedCase{"ACastOnItselfNeedsNoLauncher", kCastOnSelfType, 3, Order::kUnit, false, 1, 1}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUnitClassCalamityCastTest, AShotWhoseLauncherIsGoneFailsTheCastTestWithItsCode) {
  AddCalamity(kCastType, 3);
  KDComplexUnit* theLauncher = MakeKnown(4, 5);
  KDComplexUnit* theShot = MakeKnown(6, 5);
  KDComplexUnit* theTarget = MakeKnown(9, 5, mEnemy);
  theShot->mSourceUnit = theLauncher;
  theShot->mCombatState.mPendingCalamity = kCastType;
  theShot->PushGoalFront(std::make_unique<KDUGAttackUnit>(theShot, theTarget, 0), false, 0);
  theShot->UpdateCurrentGoal();
  theLauncher->mHitPoints = 0;
  EXPECT_EQ(mUnitClass->CastCarriedCalamity(theShot), kkdctcInvalid);
  EXPECT_EQ(Cast(), 0u);
}

TEST_F(KDUnitClassCalamityCastTest, ACalamityThatNamesAShotClassFiresItAndIsPaidFromTheEnergy) {
  // Calamity 50 names class 302 as its shot and costs 7 energy.
  KDUnitClass* theShotClass = MakeFighter(302, 2, 0, 1.0f);
  gUnitClasses[302] = theShotClass;
  KDRecord theRecord = KDMakeTestCalamityRecord(kCastType, 5, 60000);
  theRecord.SetInt32(KDCalamityLayout::kAttackerClass.mOffset, 302);
  theRecord.SetInt32(KDCalamityLayout::kManaCost.mOffset, 7);
  KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDComplexUnit* theCaster = MakeKnown(5, 5);
  KDComplexUnit* theTarget = MakeKnown(9, 5, mEnemy);
  theCaster->mSpecialEnergy = 20;
  theCaster->PushGoalFront(std::make_unique<KDUGAttackUnit>(theCaster, theTarget, 1), false, 0);
  theCaster->UpdateCurrentGoal();
  theCaster->UpdatePrimaryGoal();
  mUnitClass->FireWeapon(theCaster, kCastType);
  gUnitClasses[302] = nullptr;
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  ASSERT_EQ(theMade.size(), 1u);
  KDComplexUnit* theShot = theMade[0];
  // The launch keeps no reference of its own: the shot is held as a unit
  // just made is, less its maker's, and goes back to the pool with the world.
  KDUnit* theFresh = theShotClass->CreateUnitAt(mOwner, UMVector3{3.0f, 12.0f, 0.0f}, 0.0f);
  ASSERT_NE(theFresh, nullptr);
  EXPECT_EQ(theShot->GetReferenceCount(), theFresh->GetReferenceCount() - 1);
  theFresh->Dereference();
  AdoptMade();
  EXPECT_EQ(theShot->mUnitClass, theShotClass);
  EXPECT_EQ(theShot->mCombatState.mPendingCalamity, kCastType);
  // A calamity's own shot is its own launcher and carries its own class's
  // weapon; the caster paid.
  EXPECT_EQ(theShot->mSourceUnit, theShot);
  EXPECT_EQ(theShot->mCombatState.mDamageSourceClass, theShotClass);
  EXPECT_EQ(theCaster->mSpecialEnergy, 13);
  ASSERT_NE(theShot->mCurrentGoal, nullptr);
  EXPECT_EQ(theShot->mCurrentGoal->GetTargetUnit(), theTarget);
}

struct OrderedCastCase {
  const char* mName;
  int32_t mShotClass;  ///< the power's attacker class; -1 none
};

class KDOrderedCast : public KDUnitClassCalamityCastTest, public ::testing::WithParamInterface<OrderedCastCase> {};

// A cast order aimed at a unit, for a power of a place: a power that names
// its shot is fired at the unit and goes off on it when the shot strikes,
// with the unit as its target; one that names none goes off at the place at
// once, with no target unit.
TEST_P(KDOrderedCast, APowerThatNamesItsShotReachesTheUnitItIsAimedAt) {
  const OrderedCastCase& c = GetParam();
  KDUnitClass* const theShotClass = MakeFighter(302, 2, 0, 1.0f);
  gUnitClasses[302] = theShotClass;
  KDRecord theRecord = KDMakeTestCalamityRecord(kCastType, 5, 60000);
  theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 3);
  theRecord.SetInt32(KDCalamityLayout::kAttackerClass.mOffset, c.mShotClass);
  KDAddTestCalamityClass<KDTestLocationKind>(Manager(), theRecord);
  KDComplexUnit* const theCaster = MakeKnown(5, 5);
  KDComplexUnit* const theTarget = MakeKnown(9, 5, mEnemy);
  theCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(theCaster, theTarget, 9, 5, 100000, 0, kCastType), false,
                           0);
  theCaster->UpdateCurrentGoal();
  theCaster->UpdatePrimaryGoal();
  auto* const theOrder = dynamic_cast<KDUGCastCalamity*>(theCaster->mCurrentGoal);
  ASSERT_NE(theOrder, nullptr);
  theOrder->Cast();
  gUnitClasses[302] = nullptr;
  std::vector<KDComplexUnit*> theMade;
  gWorld.CollectQueuedComplexUnits(theMade);
  AdoptMade();
  if (c.mShotClass == -1) {
    EXPECT_TRUE(theMade.empty());
    ASSERT_EQ(Cast(), 1u);
    EXPECT_EQ(KDCalamityManager::Instance().GetActiveCalamities().front()->mTargetUnit, nullptr);
    return;
  }
  // Nothing goes off before the shot strikes, and the order is over.
  EXPECT_EQ(Cast(), 0u);
  EXPECT_EQ(theCaster->mCurrentGoal, nullptr);
  ASSERT_EQ(theMade.size(), 1u);
  KDComplexUnit* const theShot = theMade[0];
  EXPECT_EQ(theShot->mUnitClass, theShotClass);
  EXPECT_EQ(theShot->mCombatState.mPendingCalamity, kCastType);
  ASSERT_NE(theShot->mCurrentGoal, nullptr);
  EXPECT_EQ(theShot->mCurrentGoal->GetTargetUnit(), theTarget);
  EXPECT_EQ(mUnitClass->CastCarriedCalamity(theShot), 1);
  ASSERT_EQ(Cast(), 1u);
  EXPECT_EQ(KDCalamityManager::Instance().GetActiveCalamities().front()->mTargetUnit, theTarget);
}

INSTANTIATE_TEST_SUITE_P(Powers, KDOrderedCast,
                         ::testing::Values(OrderedCastCase{"NamingItsShot", 302}, OrderedCastCase{"NamingNone", -1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct UpgradeCase {
  const char* mName;
  int32_t mTargetHitPoints;
  int32_t mTargetKind;
  size_t mExpectedCast;
};

class KDUpgradeCalamity : public KDUnitClassCalamityCastTest, public ::testing::WithParamInterface<UpgradeCase> {};

TEST_P(KDUpgradeCalamity, AWoundingHitCastsTheUpgradesCalamityOnTheTarget) {
  const UpgradeCase& c = GetParam();
  std::string theText = "table = DBWeaponToHit\n";
  for (int i = 0; i < 6; ++i) theText += "[record]\nPercent = 100 100 100 100 100 100\n";
  KDTestLoadTableFromText(kkdttWeaponToHit, theText);
  AddCalamity(kCastType, c.mTargetKind);
  mOwner->GetClassUpgrade(300)->mRecordWord980Value = kCastType;
  KDComplexUnit* theAttacker = MakeKnown(5, 5);
  KDComplexUnit* theTarget = MakeKnown(6, 5, mEnemy);
  theTarget->mHitPoints = c.mTargetHitPoints;
  mUnitClass->DealDamage(theAttacker, theTarget);
  ASSERT_LT(theTarget->mHitPoints, c.mTargetHitPoints);
  ASSERT_EQ(Cast(), c.mExpectedCast);
  if (c.mExpectedCast != 0) {
    EXPECT_EQ(KDCalamityManager::Instance().GetActiveCalamities().front()->mTargetUnit, theTarget);
  }
}

INSTANTIATE_TEST_SUITE_P(Hits, KDUpgradeCalamity,
                         ::testing::Values(UpgradeCase{"Wounding", 50, 3, 1}, UpgradeCase{"Killing", 1, 3, 0},
                                           UpgradeCase{"WoundingWithAPlacePower", 50, 2, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

}  // namespace
