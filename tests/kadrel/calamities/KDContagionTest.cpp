// Contagion: the functors' pulses and effects, the helper's timed spread and
// its draws, and the manager's save and repair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/calamities/KDZoneManager.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

namespace {

using namespace KDCalamityLayout;

/// A functor whose tests and spread the test sets, counting infections and
/// recording the exposure of each spread it is asked for.
class KDProbeFunctor : public KDContagionFunctor {
 public:
  // Refuses a single unit by address. While mRefused is null no unit is turned away, because the
  // address of a reference is not null.
  bool AcceptsUnit(const KDCalamity*, const KDUnit& inUnit) const override { return &inUnit != mRefused; }
  float GetSpreadRadius() const override { return mRadius; }
  float GetSpreadChance() const override { return mChance; }
  int32_t GetSpreadPeriod() const override { return mPeriod; }
  bool HasCustomSpread() const override { return mCustom; }
  // The helper's gathered time is read during the call itself, so the recorded value is what a
  // spread has to work with, before the helper starts gathering again. mHelper must be set before
  // a spread with mCustom on, or this dereferences null.
  void Spread(std::vector<KDUnit*>&) override { mExposures.push_back(mHelper->mSpreadTime); }
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override {
    // Counts first, then passes on to the base class, so that its own handling of an infected unit
    // still takes place and the tests see a normally infected unit.
    ++mInfections;
    KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  }
  // Left empty so that updating a helper with this functor tests only the spread and leaves the
  // units' values alone.
  void Apply(KDUnit&, float, KDCalamity&) override {}

  const KDUnit* mRefused = nullptr;
  // Reach of the spread in world units. The tests place their units one or two apart to be inside
  // it, or far beyond it to be outside.
  float mRadius = 3.0f;
  float mChance = 0.0f;
  // Milliseconds the helper must exceed before it spreads. With 0, any update with time in it
  // spreads.
  int32_t mPeriod = 1000;
  bool mCustom = false;
  int mInfections = 0;
  // Points back at the helper that runs this functor and is not owned. It can only be set after
  // the helper is made, since making the helper takes the functor.
  const KDContagionHelper* mHelper = nullptr;
  // One entry per custom spread, so its size also tells whether a spread took place in a given
  // update.
  std::vector<float> mExposures;
};

// Gives each test a class and a calamity of type 7 with neither target nor caster, and puts the
// fixture's own generator behind the simulation's synchronized draws. Tests either call a functor
// directly or let a helper drive it.
class KDContagionTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    mClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), KDMakeTestCalamityRecord(7, 7, 100000));
    mCalamity = mClass->MakeCalamity(nullptr, nullptr, 1);
    // The simulation now draws from mRandom, so a test can copy the generator and work out how
    // many draws an update made.
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    // The helpers go before the calamity, because a helper keeps a plain pointer to the calamity
    // it was made for.
    gWorld.GetContagionManager()->Clear();
    mCalamity.reset();
    // The seam is global and outlives the fixture, so it must not keep pointing at mRandom once
    // the fixture is gone.
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDCalamityFixture::TearDown();
  }
  // Makes a helper in the world's manager and looks it up by its ID. Null for the unit means that
  // it starts with no one infected, so a test that needs a spreader must call Infect itself. The
  // reference holds until the manager destroys or clears the helper.
  KDContagionHelper& NewHelper(KDContagionFunctor& ioFunctor) {
    KDContagionManager& theManager = *gWorld.GetContagionManager();
    const int32_t theID = theManager.CreateContagionHelper(&ioFunctor, mCalamity.get(), nullptr);
    return *theManager.FindContagionHelper(theID);
  }

  KDTestUnitKind* mClass = nullptr;
  std::unique_ptr<KDCalamity> mCalamity;
  URandom mRandom;
};

// A pulse falls due at half the period, not at its end. With a period of 1000, 31 steps of 16 ms
// gather 496, which is below 500, and step 32 reaches 512. The whole period is then taken off,
// leaving 512 - 1000 = -488, so later pulses are still a full period apart.
TEST_F(KDContagionTest, AnAreaEffectHitsOnceHalfAPeriodIsGathered) {
  KDRecord theRecord = KDMakeTestCalamityRecord(7, 16, 100000);
  // For the area effect, integer 1 is the damage and integer 2 the period in milliseconds. Both
  // are set before the functor is built from the record.
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 5);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 1000);
  KDAreaEffectFunctor theFunctor(*mClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  const int32_t theStart = theUnit->mHitPoints;
  for (int i = 1; i <= 31; ++i) {
    // CountPulses works out how many pulses fall in this step and Apply acts on that number, so
    // the order matters. The gathered time is kept on the calamity, not in the functor.
    theFunctor.CountPulses(16.0f, *mCalamity);
    theFunctor.Apply(*theUnit, 16.0f, *mCalamity);
  }
  EXPECT_EQ(theUnit->mHitPoints, theStart);
  theFunctor.CountPulses(16.0f, *mCalamity);
  EXPECT_EQ(theFunctor.GetPulses(), 1);
  EXPECT_FLOAT_EQ(mCalamity->mTimeSinceLastUpdate, -488.0f);
  theFunctor.Apply(*theUnit, 16.0f, *mCalamity);
  EXPECT_LT(theUnit->mHitPoints, theStart);
}

TEST_F(KDContagionTest, AreaDamageOfOneDoesNothing) {
  KDRecord theRecord = KDMakeTestCalamityRecord(7, 16, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 1);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 100);
  KDAreaEffectFunctor theFunctor(*mClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  const int32_t theStart = theUnit->mHitPoints;
  theFunctor.CountPulses(100.0f, *mCalamity);
  // Without this check the test could pass for the wrong reason: no pulse would also leave the hit
  // points as they were. Here 100 ms meet a period of 100, so one pulse is certain and only the
  // damage of 1 can be the cause.
  ASSERT_EQ(theFunctor.GetPulses(), 1);
  theFunctor.Apply(*theUnit, 100.0f, *mCalamity);
  EXPECT_EQ(theUnit->mHitPoints, theStart);
}

// Area damage with a caster is weighed as the caster's own hit would be:
// the family table (100 % here) times the to-hit table, less the target's
// armour; without a caster, for the drifting clouds or at a weight of 0 it
// is dealt as it stands.
struct KDWeighedCase {
  // Becomes part of the generated test's name, so it may hold only letters and digits.
  const char* mName;
  int32_t mType;
  bool mCaster;
  int32_t mToHitPercent;  ///< 0: the to-hit table is left empty
  float mArmour;
  // Hit points lost to one pulse of 20 damage.
  int32_t mLoss;
};

class KDWeighedAreaTest : public KDContagionTest, public ::testing::WithParamInterface<KDWeighedCase> {};

// The expected losses follow from a damage of 20. At 50 % it becomes 10; armour of 3 leaves 7;
// armour of 9 leaves 1, and a damage of 1 does nothing, so the loss is 0. Without a caster, for
// the cloud, or with the table empty, the full 20 is lost and the armour of 3 plays no part.
TEST_P(KDWeighedAreaTest, AreaDamageIsWeighedByTheAttackTables) {
  const KDWeighedCase& theCase = GetParam();
  if (theCase.mToHitPercent != 0) {
    std::string theTable = "table = DBWeaponToHit\n";
    const std::string thePercent = std::to_string(theCase.mToHitPercent);
    // Six rows of six equal percentages: whichever row and column the attacker and target select,
    // the weight is the same.
    for (int i = 0; i < 6; ++i) {
      theTable += "[record]\nPercent = " + thePercent + " " + thePercent + " " + thePercent + " " + thePercent + " " +
                  thePercent + " " + thePercent + "\n";
    }
    KDTestLoadTableFromText(kkdttWeaponToHit, theTable);
  }
  KDRecord theRecord = KDMakeTestCalamityRecord(theCase.mType, 16, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 20);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 100);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDComplexUnit* theCaster = MakeKnown(5, 5);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  // The armour belongs to the upgrade the unit points to, not to the unit itself, so it is set
  // back to 0 at the end.
  theUnit->mClassUpgrade->mStatusAttributes[0] = theCase.mArmour;
  // The target is given in each case; a null caster is what makes the "NoCaster" case skip the
  // attack tables.
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(theUnit, theCase.mCaster ? theCaster : nullptr, 1);
  KDAreaEffectFunctor theFunctor(*theClass, theRecord);
  const int32_t theStart = theUnit->mHitPoints;
  theFunctor.CountPulses(100.0f, *theCalamity);
  ASSERT_EQ(theFunctor.GetPulses(), 1);
  theFunctor.Apply(*theUnit, 100.0f, *theCalamity);
  EXPECT_EQ(theStart - theUnit->mHitPoints, theCase.mLoss);
  theUnit->mClassUpgrade->mStatusAttributes[0] = 0.0f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KDWeighedAreaTest,
    ::testing::Values(KDWeighedCase{"HalfToHit", 40, true, 50, 0.0f, 10}, KDWeighedCase{"LessArmour", 40, true, 50, 3.0f, 7},
                      KDWeighedCase{"ArmourLeavesOne", 40, true, 50, 9.0f, 0},
                      KDWeighedCase{"NoCaster", 40, false, 50, 3.0f, 20}, KDWeighedCase{"Cloud", 56, true, 50, 3.0f, 20},
                      KDWeighedCase{"NoWeight", 40, true, 0, 3.0f, 20}),
    [](const ::testing::TestParamInfo<KDWeighedCase>& inInfo) { return std::string(inInfo.param.mName); });

// A cloud's kill counts for its caster; a hit that leaves the unit alive,
// or a kill by another area power, does not.
struct KDCloudKillCase {
  const char* mName;
  int32_t mType;
  // Set against a pulse of 20: a unit with 15 dies, one with 50 is left with 30.
  int32_t mHitPoints;
  // The caster's kill count after the one pulse.
  uint16_t mKills;
};

class KDCloudKillTest : public KDContagionTest, public ::testing::WithParamInterface<KDCloudKillCase> {};

// No to-hit table is loaded here, so type 40 also deals its full 20 although it has a caster. In
// "BlightKills" the unit with 15 hit points therefore does die, and the count of 0 comes from the
// type of the power rather than from a hit too weak to kill.
TEST_P(KDCloudKillTest, ACloudsKillCountsForItsCaster) {
  const KDCloudKillCase& theCase = GetParam();
  KDRecord theRecord = KDMakeTestCalamityRecord(theCase.mType, 16, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 20);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 100);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDComplexUnit* theCaster = MakeKnown(5, 5);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  theUnit->mHitPoints = theCase.mHitPoints;
  // The caster must be handed to the calamity, as that is the only link from the area effect to
  // the unit whose kill count is checked.
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(theUnit, theCaster, 1);
  KDAreaEffectFunctor theFunctor(*theClass, theRecord);
  theFunctor.CountPulses(100.0f, *theCalamity);
  theFunctor.Apply(*theUnit, 100.0f, *theCalamity);
  EXPECT_EQ(theCaster->mCombatState.mKillCount, theCase.mKills);
}

INSTANTIATE_TEST_SUITE_P(Cases, KDCloudKillTest,
                         ::testing::Values(KDCloudKillCase{"CloudKills", 56, 15, 1}, KDCloudKillCase{"CloudHurts", 56, 50, 0},
                                           KDCloudKillCase{"OtherCloudKills", 107, 15, 1},
                                           KDCloudKillCase{"BlightKills", 40, 15, 0}),
                         [](const ::testing::TestParamInfo<KDCloudKillCase>& inInfo) { return std::string(inInfo.param.mName); });

// A herd the plague empties turns by the heading from the plague's point to
// it plus a half turn, within 0 .. 2 pi, as it falls; one with resources
// left keeps its heading.
struct KDHerdCase {
  const char* mName;
  // What the herd holds before the pulse, which takes 10.
  int32_t mResources;
  float mPointX;  ///< the plague's point, at the unit's row
  // What is left after the pulse. It stops at 0: a herd with 4 ends at 0, not at -6.
  int32_t mLeft;
  float mYaw;  ///< -1: unchanged
};

class KDPlagueHerdTest : public KDContagionTest, public ::testing::WithParamInterface<KDHerdCase> {};

// The new yaw replaces the old one instead of being added to it. From a point on the left the
// heading is -pi/2, and half a turn more gives pi/2 = 1.5708; from the right, pi/2 plus pi gives
// 4.7124. The starting yaw of 1 appears in neither result.
TEST_P(KDPlagueHerdTest, AnEmptiedHerdTurnsAsItFalls) {
  const KDHerdCase& theCase = GetParam();
  // Type 63, a plague of its own: the fixture's calamity keeps type 7's class.
  KDRecord theRecord = KDMakeTestCalamityRecord(63, 7, 100000);
  // For the plague, integer 0 is the amount taken by a pulse and integer 1 the period, one place
  // lower than the damage and period of the area effect.
  theRecord.SetInt32(kKindIntegers.GetElementOffset(0), 10);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 100);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDPlagueFunctor theFunctor(*theClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  mUnitClass->mResourceAmount = 50;  // a herd's class
  theUnit->mResourceAmount = theCase.mResources;
  KDOrientation theOrientation = theUnit->mOrientation;
  // A start that equals neither expected result, so that a kept heading can be told from a changed
  // one.
  theOrientation.mYaw = 1.0f;
  theUnit->SetOrientation(theOrientation, true);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(theUnit, nullptr, 1);
  const GE3DPoint theAt = theUnit->GetPosition();
  // Only x is shifted. With the point in the unit's own row the heading comes out as a quarter
  // turn to one side or the other.
  theCalamity->mTargetLocation = GE3DPoint{theAt.x + theCase.mPointX, theAt.y, 0.0f};
  theFunctor.CountPulses(100.0f, *theCalamity);
  theFunctor.Apply(*theUnit, 100.0f, *theCalamity);
  // The amount is set on the class, which other units share, so it goes back to 0 as soon as the
  // pulse is done.
  mUnitClass->mResourceAmount = 0;
  EXPECT_EQ(theUnit->mResourceAmount, theCase.mLeft);
  EXPECT_NEAR(theUnit->mOrientation.mYaw, theCase.mYaw < 0.0f ? 1.0f : theCase.mYaw, 1.0e-5f);
}

// Heading h faces (-sin h, cos h): from a point on the unit's left the
// heading is -pi/2, from one on its right pi/2.
INSTANTIATE_TEST_SUITE_P(Cases, KDPlagueHerdTest,
                         ::testing::Values(KDHerdCase{"LeftEmptied", 10, -2.0f, 0, 1.5707964f},
                                           KDHerdCase{"RightEmptied", 4, 2.0f, 0, 4.712389f},
                                           KDHerdCase{"NotEmptied", 25, -2.0f, 15, -1.0f}),
                         [](const ::testing::TestParamInfo<KDHerdCase>& inInfo) { return std::string(inInfo.param.mName); });

// Hit points before, damage of the pulse, and hit points left.
struct KDLeprosyCase {
  int32_t mHitPoints;
  int32_t mDamage;
  int32_t mLeft;
};

class KDLeprosyTest : public KDContagionTest, public ::testing::WithParamInterface<KDLeprosyCase> {};

// The record supplies the damage and period, while the class and the calamity are the fixture's
// own of type 7. The period is 100 ms, so the single step of 100 gives one pulse.
TEST_P(KDLeprosyTest, NeverKills) {
  KDRecord theRecord = KDMakeTestCalamityRecord(8, 8, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), GetParam().mDamage);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 100);
  KDLeprosyFunctor theFunctor(*mClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  theUnit->mHitPoints = GetParam().mHitPoints;
  theFunctor.CountPulses(100.0f, *mCalamity);
  theFunctor.Apply(*theUnit, 100.0f, *mCalamity);
  EXPECT_EQ(theUnit->mHitPoints, GetParam().mLeft);
}

// The loss stops at 1 hit point: 10 less 50 leaves 1, and a unit already at 1 stays there. A
// damage of 1 does nothing, so 10 stays 10, while 60 less 20 is an ordinary 40.
INSTANTIATE_TEST_SUITE_P(HitPoints, KDLeprosyTest,
                         ::testing::Values(KDLeprosyCase{1, 50, 1}, KDLeprosyCase{10, 50, 1}, KDLeprosyCase{10, 1, 10},
                                           KDLeprosyCase{60, 20, 40}));

struct KDOneTimeCase {
  int32_t mType;
  // Goes into integer 1 of the record. The 0 rows cover powers whose record gives no percentage.
  int32_t mPercentage;
};

class KDOneTimeTest : public KDContagionTest, public ::testing::WithParamInterface<KDOneTimeCase> {};

// Whatever OnInfect changes, OnRelease must undo exactly: factors, state bits, counters and icons.
// The functor is called directly, without a helper, so no spread or pulse mixes in.
TEST_P(KDOneTimeTest, InfectThenReleaseLeavesTheUnitAsBefore) {
  KDRecord theRecord = KDMakeTestCalamityRecord(GetParam().mType, 17, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), GetParam().mPercentage);
  theRecord.SetFloat(kKindParameters.GetElementOffset(3), 0.25f);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  // Not the usual 1, so that a release which simply put the factor to 1 would be caught.
  theUnit->mAttackFactor = 1.5f;
  const float theAttack = theUnit->mAttackFactor;
  const float theSpeed = theUnit->mMoveSpeedFactorA;
  const uint32_t theBits = theUnit->mStateBits;
  theFunctor.OnInfect(*theUnit, *theCalamity);
  EXPECT_FALSE(std::isnan(theUnit->mAttackFactor));
  // A percentage of 0 must not scale the attack at all. An attack scaled to 0 could not be brought
  // back by dividing, since 0 / 0 is NaN.
  if (GetParam().mPercentage == 0) EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theAttack);
  theFunctor.OnRelease(*theUnit, *theCalamity);
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theAttack);
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorA, theSpeed);
  EXPECT_EQ(theUnit->mStateBits, theBits);
  EXPECT_EQ(theUnit->mImmobilized, 0);
  EXPECT_EQ(theUnit->mCalamityCount, 0);
  EXPECT_EQ(theUnit->mCalamityCounterC, 0);
  EXPECT_EQ(theUnit->GetEffectIconCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, KDOneTimeTest,
                         ::testing::Values(KDOneTimeCase{12, 50}, KDOneTimeCase{14, 0}, KDOneTimeCase{20, 0},
                                           KDOneTimeCase{21, 0}, KDOneTimeCase{22, 0}, KDOneTimeCase{89, 0},
                                           KDOneTimeCase{73, 50}, KDOneTimeCase{73, 0}, KDOneTimeCase{86, 40},
                                           KDOneTimeCase{86, 0}, KDOneTimeCase{98, 25}, KDOneTimeCase{98, 0}));

// The powers that put a unit into a timed mode (the damage-factor mode, the
// ramming mode, the stun) switch it on with its timer, leave it on when
// the calamity lets go, and the timer ends it.
struct KDTimedModeCase {
  int32_t mType;
  int32_t mKind;  ///< the timer zone's kind
  // A pointer to the mode's member, so that one test body can read whichever flag the case is
  // about.
  uint8_t KDComplexUnit::*mMode;
};

// Adds a running zone manager, because the modes end through timer zones and not through the
// calamity.
class KDTimedModeTest : public KDContagionTest, public ::testing::WithParamInterface<KDTimedModeCase> {
 protected:
  void SetUp() override {
    KDContagionTest::SetUp();
    // The manager is global, so it is emptied first; the region table is then made before the
    // manager is started.
    gZoneManager.Reset();
    gZoneManager.CreateRegionTable(32, KDZoneManager::kRegionCellSize);
    gZoneManager.Start();
  }
  void TearDown() override {
    gZoneManager.Reset();
    KDContagionTest::TearDown();
  }
};

TEST_P(KDTimedModeTest, AOneTimeModeRunsOnItsOwnTimer) {
  const KDTimedModeCase& theCase = GetParam();
  KDRecord theRecord = KDMakeTestCalamityRecord(theCase.mType, 17, 100000);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  // The mode has to be off beforehand, or finding it on afterwards would prove nothing about
  // OnInfect.
  ASSERT_EQ(theUnit->*theCase.mMode, 0);
  theFunctor.OnInfect(*theUnit, *theCalamity);
  EXPECT_EQ(theUnit->*theCase.mMode, 1);
  // The timer hangs on the unit as one of its generated zones. Just one of the expected kind may
  // be there; a missing one would leave the mode on for good.
  const auto theTimers = std::count_if(theUnit->mGeneratedZones.begin(), theUnit->mGeneratedZones.end(),
                                       [&](const KDZoneBase* inZone) { return inZone->GetKind() == theCase.mKind; });
  EXPECT_EQ(theTimers, 1);
  theFunctor.OnRelease(*theUnit, *theCalamity);
  EXPECT_EQ(theUnit->*theCase.mMode, 1) << "the mode outlives the calamity";
  // One step past the stun's duration. The damage-factor and ramming timers must have run out by
  // then too.
  gZoneManager.Update(KDZoneManager::kStunDuration + 1000000u);
  EXPECT_EQ(theUnit->*theCase.mMode, 0) << "its timer ended it";
  // The unit lets go of its zones while the zone manager is still up, before TearDown resets it.
  theUnit->ReleaseAllZones();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KDTimedModeTest,
    ::testing::Values(KDTimedModeCase{34, KDZoneManager::kKindDamageFactor, &KDComplexUnit::mDamageFactorMode},
                      KDTimedModeCase{82, KDZoneManager::kKindDamageFactor, &KDComplexUnit::mDamageFactorMode},
                      KDTimedModeCase{68, KDZoneManager::kKindRamming, &KDComplexUnit::mRamming},
                      KDTimedModeCase{106, KDZoneManager::kKindRamming, &KDComplexUnit::mRamming},
                      KDTimedModeCase{70, KDZoneManager::kKindStun, &KDComplexUnit::mStunned}));

// The powers that let a unit strike its own side count in the calamity
// count, and the weakening in a count of its own: two overlapping
// weakenings lower the attack once, and it comes back only when both end,
// while a frenzy beside them leaves it alone.
TEST_F(KDContagionTest, OverlappingWeakeningsGiveTheAttackBackWhenTheLastEnds) {
  KDRecord theWeak = KDMakeTestCalamityRecord(73, 17, 100000);
  theWeak.SetInt32(kKindIntegers.GetElementOffset(1), 50);
  KDTestUnitKind* theWeakClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theWeak);
  KDRecord theFrenzy = KDMakeTestCalamityRecord(21, 17, 100000);
  KDTestUnitKind* theFrenzyClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theFrenzy);
  // One functor serves both weakenings. The overlap is counted on the unit, so it does not matter
  // through which calamity an infection or release comes.
  KDAEOneTimeFunctor theWeakening(*theWeakClass, theWeak);
  KDAEOneTimeFunctor theFrenzied(*theFrenzyClass, theFrenzy);
  std::unique_ptr<KDCalamity> theFirst = theWeakClass->MakeCalamity(nullptr, nullptr, 1);
  std::unique_ptr<KDCalamity> theSecond = theWeakClass->MakeCalamity(nullptr, nullptr, 1);
  std::unique_ptr<KDCalamity> theRage = theFrenzyClass->MakeCalamity(nullptr, nullptr, 1);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  theWeakening.OnInfect(*theUnit, *theFirst);
  theFrenzied.OnInfect(*theUnit, *theRage);
  theWeakening.OnInfect(*theUnit, *theSecond);
  // 1.0 times 50 % is 0.5. Had the second weakening been applied as well, it would be 0.25; it
  // only raises counter C to 2.
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, 0.5f);
  EXPECT_EQ(theUnit->mCalamityCounterC, 2);
  EXPECT_EQ(theUnit->mCalamityCount, 1);
  theWeakening.OnRelease(*theUnit, *theFirst);
  theFrenzied.OnRelease(*theUnit, *theRage);
  // One weakening is still held, so the attack stays down, while the frenzy's own count has
  // already returned to 0.
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, 0.5f);
  EXPECT_EQ(theUnit->mCalamityCount, 0);
  // Counter C drops from 1 to 0 here, and only that step gives the attack back.
  theWeakening.OnRelease(*theUnit, *theSecond);
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, 1.0f);
  theWeakening.OnRelease(*theUnit, *theSecond);  // a release too many changes nothing
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, 1.0f);
  EXPECT_EQ(theUnit->mCalamityCounterC, 0);
}

// The slowing powers take the class's slow factor: the caster's for the
// slowing (69) and the attack drain (78), the unit's own for the
// weakening (73). Each lasts while the power holds the unit and leaves it
// as before when it lets go, also when the attack already stood at the
// factor (78 would otherwise divide an attack it never lowered).
struct KDSlowingCase {
  const char* mName;
  int32_t mType;
  float mAttack;        ///< the unit's attack factor before
  float mHeldSpeed;     ///< speed factor B while held
  float mHeldAttack;    ///< attack factor while held
};

class KDSlowingTest : public KDContagionTest, public ::testing::WithParamInterface<KDSlowingCase> {};

// At a slow factor of 0.4, the slowing sets speed factor B to 0.4 and leaves the attack. The
// weakening does the same to the speed and halves the attack through its 50 %. The drain leaves
// the speed and multiplies the attack: 1.0 becomes 0.4, and 0.4 becomes 0.16, which on release
// returns to 0.4 and not to 1.
TEST_P(KDSlowingTest, TheClassSlowFactorHoldsWhileThePowerDoes) {
  const KDSlowingCase& theCase = GetParam();
  KDRecord theRecord = KDMakeTestCalamityRecord(theCase.mType, 17, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 50);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  KDComplexUnit* theCaster = MakeKnown(5, 5);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  // Set on the class, so both the caster and the target see it, and in place before the power
  // takes hold.
  mUnitClass->mSlowFactor = 0.4f;
  theUnit->mAttackFactor = theCase.mAttack;
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(theUnit, theCaster, 1);
  theFunctor.OnInfect(*theUnit, *theCalamity);
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorB, theCase.mHeldSpeed);
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theCase.mHeldAttack);
  theFunctor.OnRelease(*theUnit, *theCalamity);
  // The class is shared, so its factor goes back to 1 once the release is done.
  mUnitClass->mSlowFactor = 1.0f;
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorB, 1.0f);
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theCase.mAttack);
  EXPECT_EQ(theUnit->mCalamityCounterC, 0);
  EXPECT_EQ(theUnit->GetEffectIconCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KDSlowingTest,
    ::testing::Values(KDSlowingCase{"Slowing", 69, 1.0f, 0.4f, 1.0f}, KDSlowingCase{"Weakening", 73, 1.0f, 0.4f, 0.5f},
                      KDSlowingCase{"Drain", 78, 1.0f, 1.0f, 0.4f},
                      KDSlowingCase{"DrainAtTheFactor", 78, 0.4f, 1.0f, 0.16f}),
    [](const ::testing::TestParamInfo<KDSlowingCase>& inInfo) { return std::string(inInfo.param.mName); });

// Two overlapping slowings slow once, and the speed comes back only when
// the last lets go.
TEST_F(KDContagionTest, OverlappingSlowingsGiveTheSpeedBackWhenTheLastEnds) {
  KDRecord theRecord = KDMakeTestCalamityRecord(69, 17, 100000);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  KDComplexUnit* theCaster = MakeKnown(5, 5);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  mUnitClass->mSlowFactor = 0.5f;
  std::unique_ptr<KDCalamity> theFirst = theClass->MakeCalamity(theUnit, theCaster, 1);
  std::unique_ptr<KDCalamity> theSecond = theClass->MakeCalamity(theUnit, theCaster, 1);
  theFunctor.OnInfect(*theUnit, *theFirst);
  mUnitClass->mSlowFactor = 0.25f;  // the second takes no factor of its own
  // By now the class factor is 0.25, but the unit is already slowed, so this only adds to the
  // count and B stays at 0.5.
  theFunctor.OnInfect(*theUnit, *theSecond);
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorB, 0.5f);
  theFunctor.OnRelease(*theUnit, *theFirst);
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorB, 0.5f);
  // The release must bring B back to 1 although the class factor has changed since the slowing
  // began. Dividing 0.5 by the present 0.25 would give 2.
  theFunctor.OnRelease(*theUnit, *theSecond);
  mUnitClass->mSlowFactor = 1.0f;
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorB, 1.0f);
  EXPECT_EQ(theUnit->mCalamityCounterC, 0);
}

// A mana drain empties a caster's mana, but spares a unit without mana and
// a caster channelling its power.
struct KDDrainCase {
  const char* mName;
  int32_t mMaxEnergy;
  // The unit's action when the drain strikes. With 2017 the mana is spared, with 5000 it is not.
  int32_t mAction;
  int32_t mLeft;
};

class KDManaDrainTest : public KDContagionTest, public ::testing::WithParamInterface<KDDrainCase> {};

TEST_P(KDManaDrainTest, DrainsACastersMana) {
  const KDDrainCase& theCase = GetParam();
  KDRecord theRecord = KDMakeTestCalamityRecord(41, 17, 100000);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  const int32_t theMaxEnergy = theUnit->mClassUpgrade->mMaxEnergy;
  theUnit->mClassUpgrade->mMaxEnergy = theCase.mMaxEnergy;
  // Given to the unit in each case, even where the maximum is 0, so that a spared unit shows 40
  // and a drained one 0.
  theUnit->mSpecialEnergy = 40;
  theUnit->mActionID = theCase.mAction;
  theFunctor.OnInfect(*theUnit, *theCalamity);
  EXPECT_EQ(theUnit->mSpecialEnergy, theCase.mLeft);
  theFunctor.OnRelease(*theUnit, *theCalamity);
  EXPECT_EQ(theUnit->mSpecialEnergy, theCase.mLeft) << "the mana does not come back";
  // The maximum belongs to the upgrade, not to the unit, so the earlier value is restored.
  theUnit->mClassUpgrade->mMaxEnergy = theMaxEnergy;
}

INSTANTIATE_TEST_SUITE_P(Cases, KDManaDrainTest,
                         ::testing::Values(KDDrainCase{"Caster", 100, 5000, 0}, KDDrainCase{"NoMana", 0, 5000, 40},
                                           KDDrainCase{"Channelling", 100, 2017, 40}),
                         [](const ::testing::TestParamInfo<KDDrainCase>& inInfo) { return std::string(inInfo.param.mName); });

// A commissar's example spurs each comrade once, however many examples
// overlap it: counter B and the countdown rate rise by bonus A on the
// first, and the first example to end takes it back, once.
TEST_F(KDContagionTest, AnExampleSpursAComradeOnceAndTheFirstToEndTakesItBack) {
  constexpr float kBonus = 0.5f;
  KDRecord theRecord = KDMakeTestCalamityRecord(43, 17, 20000);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), kBonus);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  // Two functors stand for two overlapping examples. Neither can know of the other, so what stops
  // a second spur has to be stored on the unit.
  KDAEOneTimeFunctor theFirst(*theClass, theRecord);
  KDAEOneTimeFunctor theSecond(*theClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  // The bonus is added, not multiplied: 1.25 + 0.5 = 1.75. Starting away from 1 makes a release
  // that merely resets the rate show up.
  theUnit->mCombatState.mReloadRate = 1.25f;
  struct Step {
    const char* mWhat;
    KDAEOneTimeFunctor* mFunctor;
    bool mInfect;
    int32_t mWantCount;
    float mWantRate;
    uint8_t mWantFlag;
  };
  // The steps run on the same unit and each starts from the state the last one left, so their
  // order is part of the test. In the fifth step a second removal would push the rate down to
  // 0.75.
  const Step kSteps[] = {
      {"a release before any spur changes nothing", &theFirst, false, 0, 1.25f, 0},
      {"the first example spurs", &theFirst, true, 1, 1.75f, 1},
      {"an overlapping example adds nothing", &theSecond, true, 1, 1.75f, 1},
      {"the first example ends: the spur goes", &theFirst, false, 0, 1.25f, 0},
      {"the other ends after it: nothing is taken twice", &theSecond, false, 0, 1.25f, 0},
      {"a later example spurs again", &theSecond, true, 1, 1.75f, 1},
  };
  for (const Step& s : kSteps) {
    // Names the step in a failure message, since all the steps share the same checks.
    SCOPED_TRACE(s.mWhat);
    if (s.mInfect) {
      s.mFunctor->OnInfect(*theUnit, *theCalamity);
    } else {
      s.mFunctor->OnRelease(*theUnit, *theCalamity);
    }
    EXPECT_EQ(theUnit->mCalamityCounterB, s.mWantCount);
    EXPECT_FLOAT_EQ(theUnit->mCombatState.mReloadRate, s.mWantRate);
    EXPECT_EQ(theUnit->mSpurredByExample, s.mWantFlag);
  }
}

// Steps of 400 ms against a period of 1000. The clock reads 400, 800, 1200 and spreads on update
// 3, carrying 200 over. It then reads 600, 1000 and 1400: exactly 1000 is not enough, so update 6
// spreads and carries 400. Then 800 and 1200 spread on update 8. The exposure leaves out the
// spreading update's own time, hence 800, 800 and 400.
TEST_F(KDContagionTest, TheSpreadWaitsUntilThePeriodIsExceeded) {
  KDProbeFunctor theFunctor;
  theFunctor.mCustom = true;
  KDContagionHelper& theHelper = NewHelper(theFunctor);
  theFunctor.mHelper = &theHelper;
  std::vector<int> theSpreadUpdates;
  for (int i = 1; i <= 8; ++i) {
    // A spread adds one entry to mExposures, so a changed size marks this update as one that
    // spread.
    const size_t theBefore = theFunctor.mExposures.size();
    theHelper.Update(400.0f);
    if (theFunctor.mExposures.size() != theBefore) theSpreadUpdates.push_back(i);
  }
  EXPECT_EQ(theSpreadUpdates, (std::vector<int>{3, 6, 8}));
  EXPECT_EQ(theFunctor.mExposures, (std::vector<float>{800.0f, 800.0f, 400.0f}));
}

// A draw taken for a unit that fails a test would shift the synchronized random series for
// everything that follows, even if no one were infected. The chance is 0, so the draws are the
// only trace the spread leaves.
TEST_F(KDContagionTest, DrawsOnlyForCandidatesThatPassTheTests) {
  KDProbeFunctor theFunctor;
  theFunctor.mPeriod = 0;  // a spread on every update
  theFunctor.mChance = 0.0f;
  KDComplexUnit* theSpreader = MakeKnown(10, 10);
  KDComplexUnit* theFriend = MakeKnown(11, 10);
  // Two away and so within the radius of 3: only AcceptsUnit keeps it out.
  KDComplexUnit* theRefused = MakeKnown(12, 10);
  MakeKnown(10, 12, mEnemy);  // its player holds the spreader's hostile
  MakeKnown(20, 20);          // out of reach
  theFunctor.mRefused = theRefused;
  KDContagionHelper& theHelper = NewHelper(theFunctor);
  ASSERT_TRUE(theHelper.Infect(theSpreader, true));
  // Making the units drew their facings: count from here.
  URandom theExpected = mRandom;
  theHelper.Update(100.0f);
  // The spreader finds itself too: it and its friend are drawn for.
  theExpected.Generate();
  theExpected.Generate();
  // The next values agree only if the update moved the generator on by two draws. A draw for the
  // refused, hostile or distant unit would put the two series out of step.
  EXPECT_EQ(mRandom.NextInSeries(), theExpected.NextInSeries());
  EXPECT_EQ(theHelper.mUnits.size(), 1u);  // a chance of 0 infects no one
}

TEST_F(KDContagionTest, ACandidateNotedTwiceIsInfectedOnce) {
  KDProbeFunctor theFunctor;
  theFunctor.mPeriod = 100;
  // High enough that the draws succeed, so the result does not hang on the random series.
  theFunctor.mChance = 1000.0f;
  KDComplexUnit* theFirst = MakeKnown(10, 10);
  KDComplexUnit* theSecond = MakeKnown(12, 10);
  // One away from both spreaders, so each of them finds it as a candidate in the same spread.
  KDComplexUnit* theMiddle = MakeKnown(11, 10);
  KDContagionHelper& theHelper = NewHelper(theFunctor);
  ASSERT_TRUE(theHelper.Infect(theFirst, true));
  ASSERT_TRUE(theHelper.Infect(theSecond, true));
  theHelper.Update(100.0f);  // gathers the exposure
  theHelper.Update(100.0f);  // spreads with 100 ms
  EXPECT_TRUE(theHelper.IsInfected(theMiddle));
  // The first, the second and the middle unit. A fourth would mean that the middle one was
  // infected again when its second note was handled.
  EXPECT_EQ(theFunctor.mInfections, 3);
  EXPECT_EQ(theHelper.mTotalInfected, 3);
  EXPECT_EQ(theMiddle->GetEffectIconCount(), 1u);
}

TEST_F(KDContagionTest, AHelperWhoseCalamityEndedIsLeftOutOfTheSave) {
  KDProbeFunctor theFunctor;
  KDComplexUnit* theUnit = MakeKnown(10, 10);
  // One helper of an active calamity, one whose calamity is not active.
  std::unique_ptr<KDCalamity> theActive = mClass->MakeCalamity(theUnit, nullptr, 1);
  // Taken before AddCalamity, which is given the owning pointer itself and may leave it empty.
  KDCalamity* const theActiveRaw = theActive.get();
  ASSERT_TRUE(Manager().AddCalamity(theActive));
  KDContagionManager& theManager = *gWorld.GetContagionManager();
  // Belongs to the fixture's calamity, which was not added to the manager. Save must leave it out
  // of the count as well as the data, or the reader would run out of step.
  NewHelper(theFunctor);
  const int32_t theKept = theManager.CreateContagionHelper(&theFunctor, theActiveRaw, theUnit);
  FSMemoryFile theFile;
  ASSERT_EQ(theManager.Save(theFile), keseOK);
  theFile.Rewind();
  KDContagionManager theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  // Nothing may be left over: Restore has to read just as much as Save wrote.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  ASSERT_EQ(theRead.GetHelperCount(), 1u);
  EXPECT_EQ(theRead.GetHelper(0)->mHelperID, theKept);
  // Repaired against the active list, it finds its calamity and its unit.
  theRead.RepairPointers({theActiveRaw});
  ASSERT_EQ(theRead.GetHelperCount(), 1u);
  EXPECT_EQ(theRead.GetHelper(0)->mCalamity, theActiveRaw);
  EXPECT_TRUE(theRead.GetHelper(0)->IsInfected(theUnit));
  // The ID counter comes back from the file too, and equals the last ID given out, since the kept
  // helper was made second.
  EXPECT_EQ(theRead.mUniqueNumber, theKept);
  // The manager's checksum is its ID counter plus the checksums of its helpers. With one helper,
  // taking the counter off leaves that helper's own, which must match the original's.
  EXPECT_EQ(theRead.ComputeChecksum() - theRead.mUniqueNumber,
            theManager.FindContagionHelper(theKept)->ComputeChecksum());
}

TEST_F(KDContagionTest, AHelperWhoseCalamityVanishedOnLoadIsDestroyed) {
  KDProbeFunctor theFunctor;
  KDComplexUnit* theUnit = MakeKnown(10, 10);
  std::unique_ptr<KDCalamity> theActive = mClass->MakeCalamity(theUnit, nullptr, 1);
  KDCalamity* const theActiveRaw = theActive.get();
  ASSERT_TRUE(Manager().AddCalamity(theActive));
  gWorld.GetContagionManager()->CreateContagionHelper(&theFunctor, theActiveRaw, theUnit);
  FSMemoryFile theFile;
  ASSERT_EQ(gWorld.GetContagionManager()->Save(theFile), keseOK);
  theFile.Rewind();
  KDContagionManager theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  // The call reports success but removes nothing. Between Restore and RepairPointers the helpers
  // do not yet have their pointers back, so the list must stay as it was read.
  EXPECT_TRUE(theRead.DestroyContagionHelper(1));  // ignored while a load is under way
  EXPECT_EQ(theRead.GetHelperCount(), 1u);
  // The null entry stands for a calamity that did not come back. The helper that refers to it
  // cannot work without it, so the repair removes it.
  theRead.RepairPointers({nullptr});
  EXPECT_EQ(theRead.GetHelperCount(), 0u);
}

TEST_F(KDContagionTest, AHelperCountBeyondTheFileIsRefused) {
  FSMemoryFile theFile;
  // Announces 100000 helpers with only four more bytes after the count. Restore must measure the
  // count against what the file still holds, report corrupt data and keep no helpers.
  theFile.Write(static_cast<uint32_t>(100000));
  theFile.Write(static_cast<int32_t>(0));
  theFile.Rewind();
  KDContagionManager theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theFile), keseCorruptData);
  EXPECT_EQ(theRead.GetHelperCount(), 0u);
}

}  // namespace
