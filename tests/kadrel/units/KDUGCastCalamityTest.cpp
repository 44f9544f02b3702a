// The cast-calamity order against a stand-in of the calamities: the type
// taken from the tech tree, the casting range, the mana paid, a refused
// cast, records; the still-valid test's mana, the reach of casters whose
// powers add to their weapons', the high-shot casts; and the approach
// point of a caster.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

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
  // The pointer leads into the map itself, so it stays good while the entry is there. A type the
  // test has not entered gives null, as for a calamity that has no class.
  const KDCalamityClassInfo* GetCalamityClass(int32_t inType) override {
    const auto theFound = mClasses.find(inType);
    return theFound != mClasses.end() ? &theFound->second : nullptr;
  }
  // Answers for the one technology the test has set and gives 0 for others. With mTechType left at
  // 0, a lookup of any technology gives 0.
  int32_t GetTechCalamityType(const KDPlayer&, int32_t inTechID) override {
    return inTechID == mTechID ? mTechType : 0;
  }
  int32_t GetCommandCalamity(int32_t) override { return 0; }
  // Targets are accepted without a look, so a test's outcome hangs on range, mana and mAccepts
  // alone.
  bool CheckTarget(int32_t, KDComplexUnit&, int32_t, int32_t, KDUnit*) override { return true; }
  void PreCast(int32_t, KDComplexUnit&, int32_t, int32_t) override {}
  bool CastGlobal(int32_t, uint32_t, uint32_t) override { return Cast(); }
  bool CastLocation(int32_t, uint32_t, const GE3DPoint&, uint32_t) override { return Cast(); }
  bool CastUnit(int32_t, uint32_t, uint32_t, uint32_t) override { return Cast(); }
  bool HasSharedMana(const KDPlayer&) override { return mSharedMana; }

  // The global, the location and the unit cast all end here, so mCasts tells how often a cast was
  // tried but not which kind it was. The count goes up before the answer, which lets a test see
  // that a refused cast was still attempted.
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
    // The order finds the calamities through this global pointer. It leads to a member of the
    // fixture, so TearDown has to clear it before the fixture goes.
    gCalamityServices = &mCalamities;
    for (const int32_t theAction : {static_cast<int32_t>(kkdaidIdle), 2017, 2033}) mActions[theAction] = std::make_unique<KDUnitAction>(theAction);
    // The last argument is the weapon range of 4 tiles. It differs from the class range of 3
    // below, so a test can tell which of the two was used.
    mCasterClass = MakeFighter(300, 2, 0, 4.0f);
    mCasterClass->mBehaviorScript = &mActions;
    // The third value is the class range in tiles and the fourth the mana cost. Type 24 has the
    // range and cost of type 78 and differs in its first value, yet the tests expect 78 to be paid
    // for and 24 to be free while mana is not shared.
    mCalamities.mClasses[78] = KDCalamityClassInfo{0, 2, 3.0f, 50, 0, 0};
    mCalamities.mClasses[24] = KDCalamityClassInfo{24, 2, 3.0f, 50, 0, 0};
    // These types cost nothing, so the reach and high-shot tests need not give their casters mana.
    for (const int32_t theType : {30, 40, 56, 57}) mCalamities.mClasses[theType] = KDCalamityClassInfo{0, 2, 3.0f, 0, 0, 0};
    mCalamities.mClasses[31] = KDCalamityClassInfo{0, 2, 0.0f, 0, 0, 0};
  }
  void TearDown() override {
    for (KDComplexUnit* theUnit : mUnits) theUnit->ClearGoals(0);
    gCalamityServices = nullptr;
    KDTargetSearchFixture::TearDown();
  }
  /// Gives the caster the order in front and runs its cast step.
  KDUGCastCalamity* CastAt(KDComplexUnit* inCaster, const GE3DPoint& inPoint, int32_t inType) {
    // The unit takes ownership of the order, and being pushed in front makes it the current goal
    // that the next line reads back. The 7 is the technology and inType the calamity type; a type
    // of 0 would be looked up from the technology.
    inCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(inCaster, nullptr, inPoint, 7, 1, inType), false, 0);
    auto* theGoal = dynamic_cast<KDUGCastCalamity*>(inCaster->mCurrentGoal);
    // Action 2033 has to be set before Update, because the order acts on the action its unit is in
    // and this is the one that casts.
    inCaster->SetAction(2033);
    theGoal->Update(inCaster);
    // The unit owns the order, so the pointer is good only while the order stays in its queue.
    // After a refused cast the unit has no current goal left.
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
  // The answer changes between building the order and cloning it. A clone that merely copied the
  // member would still say 42, so 43 shows that it asked the technology again.
  mCalamities.mTechType = 43;
  const std::unique_ptr<KDUnitGoal> theClone = theGoal.Clone();
  EXPECT_EQ(dynamic_cast<const KDUGCastCalamity&>(*theClone).mType, 43);
  // The clone holds type 43 and the original 42, yet they count as equivalent, so the type found
  // by the lookup does not decide the comparison.
  EXPECT_TRUE(theClone->IsEquivalent(theCaster, theCaster, &theGoal));
}

struct KDCastRangeCase {
  float mDx;
  bool mInRange;
};

class KDCastRangeCases : public KDUGCastCalamityTest, public testing::WithParamInterface<KDCastRangeCase> {};

TEST_P(KDCastRangeCases, TypeSeventyEightIsInRangeOnlyRightOnItsPoint) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  // The class range of 3 does not help type 78, as a point 2 tiles away is out of range. The
  // height of 5 must not count either, or the case with no offset would fail.
  const KDUGCastCalamity theGoal(theCaster, nullptr, GE3DPoint{10.0f + GetParam().mDx, 10.0f, 5.0f}, 7, 1, 78);
  EXPECT_EQ(theGoal.IsInCastingRange(), GetParam().mInRange);
}

// The two middle cases stand on either side of a squared distance of one half: 0.7 gives 0.49 and
// is in range, 0.71 gives 0.5041 and is not.
INSTANTIATE_TEST_SUITE_P(GroundPlane, KDCastRangeCases,
                         testing::Values(KDCastRangeCase{0.0f, true}, KDCastRangeCase{0.7f, true},
                                         KDCastRangeCase{0.71f, false}, KDCastRangeCase{2.0f, false}));

TEST_F(KDUGCastCalamityTest, ManaIsPaidDownToNothing) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  // The cost is 50, so plain subtraction would leave -20; the payment stops at 0 instead. The cast
  // goes through although mana is short and the point, 1 tile off, is out of type 78's range. The
  // cast step relies on those checks having been made earlier.
  theCaster->mSpecialEnergy = 30;
  CastAt(theCaster, GE3DPoint{11.0f, 10.0f, 0.0f}, 78);
  EXPECT_EQ(mCalamities.mCasts, 1);
  EXPECT_EQ(theCaster->mSpecialEnergy, 0);
  // Statistic 6 of the owner counts casts that were accepted; the refused cast further down leaves
  // it at 0.
  EXPECT_EQ(mOwner->mStatistics.GetStat(6), 1);
}

TEST_F(KDUGCastCalamityTest, ASharedManaCastWithoutTheOptionCostsNothing) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  // Had the cast been paid for, 80 less the cost of 50 would leave 30.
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
  // The cast was tried once and turned down, so what follows is the result of the refusal and not
  // of a check made before it.
  EXPECT_EQ(mCalamities.mCasts, 1);
  EXPECT_EQ(theCaster->mCurrentGoal, nullptr);
  EXPECT_EQ(theCaster->mActionID, kkdaidIdle);
  // Mana is taken after the cast is accepted, so a refusal leaves all 80.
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
  // This constructor takes the target unit and its tile as two whole numbers, where the other
  // tests pass a point.
  KDUGCastCalamity theGoal(theCaster, theTarget, 12, 10, 7, 1, 78);
  FSMemoryFile theFile;
  ASSERT_EQ(theGoal.Persist(2, 25, theFile), keseOK);
  // The 18 is the base record that all unit orders begin with, and the whole comes to 54 bytes. A
  // field added to or dropped from the record has to change this sum.
  EXPECT_EQ(theFile.GetLength(), 18u + 4u + 4u + 8u + 12u + 4u + 4u);
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theRead = KDCreateUnitGoalByType(kkdugtCastCalamity);
  ASSERT_EQ(theRead->Restore(2, 25, theFile), keseOK);
  // Restore brings back ids alone. The caster and target become pointers in this second pass,
  // which needs both units to be known to the world already.
  ASSERT_EQ(theRead->RepairPointers(2, 25), keseOK);
  const auto& theCopy = dynamic_cast<const KDUGCastCalamity&>(*theRead);
  EXPECT_EQ(theCopy.GetCaster(), theCaster);
  EXPECT_EQ(theCopy.GetTargetUnit(), theTarget);
  EXPECT_EQ(theCopy.GetChecksumValue(), theGoal.GetChecksumValue());
  // An order fresh from the factory has no caster id to look up, so the repair reports the unit as
  // gone.
  EXPECT_EQ(KDCreateUnitGoalByType(kkdugtCastCalamity)->RepairPointers(2, 25), kkdGoalUnitGone);
  // A loaded unit's goal queue attaches the unit before the repair: the
  // target still comes back, or the loaded caster would cast at nothing.
  theFile.Rewind();
  std::unique_ptr<KDUnitGoal> theAttached = KDCreateUnitGoalByType(kkdugtCastCalamity);
  ASSERT_EQ(theAttached->Restore(2, 25, theFile), keseOK);
  theAttached->AttachToUnit(theCaster);
  ASSERT_EQ(theAttached->RepairPointers(2, 25), keseOK);
  const auto& theAttachedCopy = dynamic_cast<const KDUGCastCalamity&>(*theAttached);
  EXPECT_EQ(theAttachedCopy.GetCaster(), theCaster);
  EXPECT_EQ(theAttachedCopy.GetTargetUnit(), theTarget);
  EXPECT_EQ(theAttachedCopy.GetChecksumValue(), theGoal.GetChecksumValue());
  gWorld.mNumberOfPlayers = thePlayers;
}

TEST_F(KDUGCastCalamityTest, TheApproachPointIsNineTenthsOfTheRangeFromTheTarget) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  KDComplexUnit* theTarget = MakePlaced(mCasterClass, 20, 10, mEnemy);
  theCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(theCaster, theTarget, 20, 10, 7, 1, 78), false, 0);
  GE3DPoint thePoint;
  ASSERT_TRUE(KDGetCastApproachPoint(*theCaster, thePoint));
  // The point lies on the line from target to caster: 20 - 0.9 x 3 = 17.3. It is measured with the
  // class range of 3, not the weapon's 4.
  EXPECT_FLOAT_EQ(thePoint.x, 20.0f - 0.9f * 3.0f);
  EXPECT_FLOAT_EQ(thePoint.y, 10.0f);
  // Without the services there is no class to take a range from, so the function answers false
  // instead of giving a point.
  gCalamityServices = nullptr;
  EXPECT_FALSE(KDGetCastApproachPoint(*theCaster, thePoint));
}

TEST_F(KDUGCastCalamityTest, ACasterWithLessManaThanTheCostNoLongerHasAValidTarget) {
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  KDUGCastCalamity theGoal(theCaster, nullptr, GE3DPoint{11.0f, 10.0f, 0.0f}, 7, 1, 78);
  const KDUnitConditionFunction theStillValid = KDUGCastCalamity::FindConditionTest(15007);
  ASSERT_NE(theStillValid, nullptr);
  // Mana equal to the cost is enough: 50 passes and 49 fails. The test reads the caster's mana at
  // each call, so one order serves all three values.
  for (const auto& [theMana, theValid] : {std::pair{50, true}, std::pair{49, false}, std::pair{0, false}}) {
    theCaster->mSpecialEnergy = theMana;
    EXPECT_EQ(theStillValid(theCaster, &theGoal), theValid) << "mana " << theMana;
  }
}

/// A cast at a point inDx east of the caster (its weapon reaches 4 tiles,
/// the class 3, none for type 31).
struct KDCastReachCase {
  // Becomes part of the test's name, so it has to be unique in the table and made of letters,
  // digits or underscores.
  const char* mName;
  int32_t mType;
  bool mReachAddsToWeapon;  ///< the caster's class is in global unit set 0x91
  float mDx;
  bool mInRange;
};

class KDCastReachCases : public KDUGCastCalamityTest, public testing::WithParamInterface<KDCastReachCase> {};

TEST_P(KDCastReachCases, TheClassRangeTheWeaponOrBoth) {
  const KDCastReachCase& c = GetParam();
  if (c.mReachAddsToWeapon) {
    // The fixture's class holds fewer sets than the game's table.
    if (mCasterClass->mUnitSetBits.GetBitCount() <= 0x91) mCasterClass->mUnitSetBits.Reset(0x100);
    // Bit 0x91 is 145, so the set needs at least 146 bits; the resize above gives it 256. The
    // class is made anew for each test, so the bit does not reach the other cases.
    mCasterClass->mUnitSetBits.Set(0x91);
  }
  KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
  ASSERT_FLOAT_EQ(theCaster->GetAttackRange(), 4.0f);
  const KDUGCastCalamity theGoal(theCaster, nullptr, GE3DPoint{10.0f + c.mDx, 10.0f, 0.0f}, 7, 1, c.mType);
  EXPECT_EQ(theGoal.IsInCastingRange(), c.mInRange);
}

// The limits are 3 for type 30, 4 for types 40 and 31, and 3 + 4 = 7 for a class in the set. A
// distance of 3.5 tells the class range from the weapon's, 6.5 is beyond either alone, and exactly
// 3 still counts as reached.
INSTANTIATE_TEST_SUITE_P(
    Table, KDCastReachCases,
    testing::Values(KDCastReachCase{"ClassRangeReached", 30, false, 3.0f, true},
                    KDCastReachCase{"ClassRangePassed", 30, false, 3.5f, false},
                    KDCastReachCase{"TypeFortyTakesTheWeapon", 40, false, 3.5f, true},
                    KDCastReachCase{"TypeFortyPastTheWeapon", 40, false, 4.5f, false},
                    KDCastReachCase{"NoClassRangeTakesTheWeapon", 31, false, 3.5f, true},
                    KDCastReachCase{"InTheSetBothAdd", 30, true, 6.5f, true},
                    KDCastReachCase{"InTheSetPastBoth", 30, true, 7.5f, false},
                    KDCastReachCase{"InTheSetTypeFortyAddsBoth", 40, true, 6.5f, true}),
    [](const testing::TestParamInfo<KDCastReachCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUGCastCalamityTest, TheHighShotCastsAtSomethingStillSetTheSpecialAttackFlag) {
  KDComplexUnit* theWalker = MakePlaced(mCasterClass, 14, 10, mEnemy);
  // The target's class must be able to move, or the second case would be a cast at something still
  // and would expect slot 8.
  ASSERT_GT(mCasterClass->mMaxVelocity, 0.0f);
  // (type, target, whether the cast takes slot 8 and sets the flag)
  const struct {
    int32_t mType;
    KDUnit* mTarget;
    bool mHigh;
  } theCases[] = {{56, nullptr, true}, {56, theWalker, false}, {57, nullptr, false}};
  for (const auto& c : theCases) {
    // A new caster for each case, so that a flag or slot set by the one before cannot carry over.
    KDComplexUnit* theCaster = MakePlaced(mCasterClass, 10, 10);
    theCaster->PushGoalFront(std::make_unique<KDUGCastCalamity>(theCaster, c.mTarget, 14, 10, 7, 1, c.mType), false, 0);
    auto* theGoal = dynamic_cast<KDUGCastCalamity*>(theCaster->mCurrentGoal);
    ASSERT_NE(theGoal, nullptr);
    // In action 2017 Update starts the cast: it picks the slot, sets the flag and begins the
    // physics action. Type 56 at bare ground gets slot 8; the same type at a unit that can walk,
    // or type 57 at bare ground, gets slot 0.
    theCaster->SetAction(2017);
    theGoal->Update(theCaster);
    EXPECT_EQ(theGoal->GetCastingSlot(), c.mHigh ? 8 : 0) << "type " << c.mType;
    EXPECT_EQ(theCaster->mCombatState.mIndirectFire, c.mHigh ? 1 : 0) << "type " << c.mType;
    EXPECT_EQ(theCaster->mPhysicsAction, 6);
  }
}

}  // namespace
