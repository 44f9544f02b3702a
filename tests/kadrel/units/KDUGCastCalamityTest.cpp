// The cast-calamity order against a stand-in of the calamities: the type
// taken from the tech tree, the casting range, the mana paid, a refused
// cast, records; and the approach point of a caster.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDTargetSearchFixture.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/world/KDWorld.h"

namespace {

/// The calamities as a test wants them: classes by type, the technology's
/// type, and casts that succeed or not.
class KDStandInCalamities : public KDCalamityServices {
 public:
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override {
    const auto theFound = mClasses.find(inType);
    return theFound != mClasses.end() ? &theFound->second : nullptr;
  }
  int32_t GetTechCalamityType(const KDPlayer&, int32_t inTechID) override {
    return inTechID == mTechID ? mTechType : 0;
  }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return true; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t) override { return Cast(); }
  bool CastLocation(int32_t, uint32_t, const GE3DPoint&, uint32_t) override { return Cast(); }
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t) override { return Cast(); }
  bool HasSharedMana(const KDPlayer&) override { return mSharedMana; }

  bool Cast() {
    ++mCasts;
    return mAccepts;
  }

  std::map<int32_t, KDCalamityClassInfo> mClasses;
  int32_t mTechID = 0;
  int32_t mTechType = 0;
  bool mAccepts = true;
  bool mSharedMana = false;
  int32_t mCasts = 0;
};

class KDUGCastCalamityTest : public KDTargetSearchFixture {
 protected:
  void SetUp() override {
    KDTargetSearchFixture::SetUp();
    gCalamityServices = &mCalamities;
    for (const int32_t theAction : {static_cast<int32_t>(kkdaidIdle), 2033}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    mCasterClass = MakeFighter(300, 2, 0, 4.0f);
    mCasterClass->mBehaviorScript = &mActions;
    mCalamities.mClasses[78] = KDCalamityClassInfo{0, 2, 3.0f, 50, 0, 0};
    mCalamities.mClasses[24] = KDCalamityClassInfo{24, 2, 3.0f, 50, 0, 0};
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    gCalamityServices = nullptr;
    KDTargetSearchFixture::TearDown();
  }
  /// Gives the caster the order in front and runs its cast step.
  KDUGCastCalamity* CastAt(KDComplexUnit* inCaster, const GE3DPoint& inPoint, int32_t inType) {
    inCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(inCaster, nullptr, inPoint, 7, 1, inType), false, 0);
    auto* theGoal = dynamic_cast<KDUGCastCalamity*>(inCaster->mCurrentGoal);
    inCaster->SetAction(2033);
    theGoal->Update(inCaster);
    return theGoal;
  }

  KDStandInCalamities mCalamities;
  KDUnitActionTable mActions;
  KDUnitClass* mCasterClass = nullptr;
};

TEST_F(KDUGCastCalamityTest, TypeZeroIsTakenFromTheTechTreeAgainInAClone) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  mCalamities.mTechID = 7;
  mCalamities.mTechType = 42;
  KDUGCastCalamity theGoal(theCaster, nullptr, GE3DPoint{12.0f, 10.0f, 0.0f}, 7, 1, 0);
  EXPECT_EQ(theGoal.mType, 42);
  EXPECT_EQ(KDUGCastCalamity(theCaster, nullptr, GE3DPoint{}, 7, 1, 5).mType, 5);  // a given type stays
  mCalamities.mTechType = 43;
  const std::unique_ptr<KDUnitGoal> theClone = theGoal.Clone();
  EXPECT_EQ(dynamic_cast<const KDUGCastCalamity&>(*theClone).mType, 43);
  EXPECT_TRUE(theClone->IsEquivalent(theCaster, theCaster, &theGoal));
}

struct KDCastRangeCase {
  float mDx;
  bool mInRange;
};

class KDCastRangeCases : public KDUGCastCalamityTest, public testing::WithParamInterface<KDCastRangeCase> {};

TEST_P(KDCastRangeCases, TypeSeventyEightIsInRangeOnlyRightOnItsPoint) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  const KDUGCastCalamity theGoal(theCaster, nullptr, GE3DPoint{10.0f + GetParam().mDx, 10.0f, 5.0f}, 7, 1, 78);
  EXPECT_EQ(theGoal.IsInCastingRange(), GetParam().mInRange);
}

INSTANTIATE_TEST_SUITE_P(GroundPlane, KDCastRangeCases,
                         testing::Values(KDCastRangeCase{0.0f, true}, KDCastRangeCase{0.7f, true},
                                         KDCastRangeCase{0.71f, false}, KDCastRangeCase{2.0f, false}));

TEST_F(KDUGCastCalamityTest, ManaIsPaidDownToNothing) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  theCaster->mSpecialEnergy = 30;
  CastAt(theCaster, GE3DPoint{11.0f, 10.0f, 0.0f}, 78);
  EXPECT_EQ(mCalamities.mCasts, 1);
  EXPECT_EQ(theCaster->mSpecialEnergy, 0);
  EXPECT_EQ(mOwner->mStatistics.GetStat(6), 1);
}

TEST_F(KDUGCastCalamityTest, ASharedManaCastWithoutTheOptionCostsNothing) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  theCaster->mSpecialEnergy = 80;
  CastAt(theCaster, GE3DPoint{11.0f, 10.0f, 0.0f}, 24);
  EXPECT_EQ(mCalamities.mCasts, 1);
  EXPECT_EQ(theCaster->mSpecialEnergy, 80);
}

TEST_F(KDUGCastCalamityTest, ARefusedCastEndsTheOrderAndLeavesTheCasterIdle) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  theCaster->mSpecialEnergy = 80;
  mCalamities.mAccepts = false;
  CastAt(theCaster, GE3DPoint{11.0f, 10.0f, 0.0f}, 78);
  EXPECT_EQ(mCalamities.mCasts, 1);
  EXPECT_EQ(theCaster->mCurrentGoal, nullptr);
  EXPECT_EQ(theCaster->mActionID, kkdaidIdle);
  EXPECT_EQ(theCaster->mSpecialEnergy, 80);
  EXPECT_EQ(mOwner->mStatistics.GetStat(6), 0);
}

TEST_F(KDUGCastCalamityTest, RecordsRoundTripAndAMissingCasterIsReported) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  KDComplexUnit* theTarget = MakePlaced(mCasterClass, 12, 10, mEnemy);
  const uint32_t thePlayers = gWorld.mNumberOfPlayers;
  gWorld.mNumberOfPlayers = 3;
  mOwner->AddUnit(theCaster, false);  // known to the world by their ids
  mEnemy->AddUnit(theTarget, false);
  KDUGCastCalamity theGoal(theCaster, theTarget, 12, 10, 7, 1, 78);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetLength(), 18u + 4u + 4u + 8u + 12u + 4u + 4u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtCastCalamity);
  ASSERT_EQ(theRead->Restore(2, 25, theFile), keseOK);
  ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
  const auto& theCopy = dynamic_cast<const KDUGCastCalamity&>(*theRead);
  EXPECT_EQ(theCopy.GetCaster(), theCaster);
  EXPECT_EQ(theCopy.GetTargetUnit(), theTarget);
  EXPECT_EQ(theCopy.GetChecksumValue(), theGoal.GetChecksumValue());
  EXPECT_EQ(KDCreateUnitGoalByType(kkdugtCastCalamity)->RepairPointers(2, 25), kkdGoalUnitGone);
  gWorld.mNumberOfPlayers = thePlayers;
}

TEST_F(KDUGCastCalamityTest, TheApproachPointIsNineTenthsOfTheRangeFromTheTarget) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  KDComplexUnit* theTarget = MakePlaced(mCasterClass, 20, 10, mEnemy);
  theCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(theCaster, theTarget, 20, 10, 7, 1, 78), false, 0);
  GE3DPoint thePoint;
  ASSERT_TRUE(KDGetCastApproachPoint(*theCaster, thePoint));
  EXPECT_FLOAT_EQ(thePoint.x, 20.0f - 0.9f * 3.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 10.0f);
  gCalamityServices = nullptr;
  EXPECT_FALSE(KDGetCastApproachPoint(*theCaster, thePoint));
}

}  // namespace
