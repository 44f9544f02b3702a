// Contagion: the functors' pulses and effects, the helper's timed spread and
// its draws, and the manager's save and repair.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "tests/kadrel/calamities/KDCalamityFixture.h"

namespace {

using namespace KDCalamityLayout;

/// A functor whose tests and spread the test sets, counting infections and
/// recording the exposure of each spread it is asked for.
class KDProbeFunctor : public KDContagionFunctor {
 public:
  bool AcceptsUnit(const KDCalamity*, const KDUnit& inUnit) const override { return &inUnit != mRefused; }
  float GetSpreadRadius() const override { return mRadius; }
  float GetSpreadChance() const override { return mChance; }
  int32_t GetSpreadPeriod() const override { return mPeriod; }
  bool HasCustomSpread() const override { return mCustom; }
  void Spread(std::vector<KDUnit*>&) override { mExposures.push_back(mHelper->mSpreadTime); }
  void OnInfect(KDUnit& ioUnit, KDCalamity& ioCalamity) override {
    ++mInfections;
    KDContagionFunctor::OnInfect(ioUnit, ioCalamity);
  }
  void Apply(KDUnit&, float, KDCalamity&) override {}

  const KDUnit* mRefused = nullptr;
  float mRadius = 3.0f;
  float mChance = 0.0f;
  int32_t mPeriod = 1000;
  bool mCustom = false;
  int mInfections = 0;
  const KDContagionHelper* mHelper = nullptr;
  std::vector<float> mExposures;
};

class KDContagionTest : public KDCalamityFixture {
 protected:
  void SetUp() override {
    KDCalamityFixture::SetUp();
    mClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), KDMakeTestCalamityRecord(7, 7, 100000));
    mCalamity = mClass->MakeCalamity(nullptr, nullptr, 1);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
  }
  void TearDown() override {
    gWorld.GetContagionManager()->Clear();
    mCalamity.reset();
    gSimulationSeam.mSynchronizedRandom = nullptr;
    KDCalamityFixture::TearDown();
  }
  KDContagionHelper& NewHelper(KDContagionFunctor& ioFunctor) {
    KDContagionManager& theManager = *gWorld.GetContagionManager();
    const int32_t theID = theManager.CreateContagionHelper(&ioFunctor, mCalamity.get(), nullptr);
    return *theManager.FindContagionHelper(theID);
  }

  KDTestUnitKind* mClass = nullptr;
  std::unique_ptr<KDCalamity> mCalamity;
  URandom mRandom;
};

TEST_F(KDContagionTest, AnAreaEffectHitsOnceHalfAPeriodIsGathered) {
  KDRecord theRecord = KDMakeTestCalamityRecord(7, 16, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), 5);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(2), 1000);
  KDAreaEffectFunctor theFunctor(*mClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  const int32_t theStart = theUnit->mHitPoints;
  for (int i = 1; i <= 31; ++i) {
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
  ASSERT_EQ(theFunctor.GetPulses(), 1);
  theFunctor.Apply(*theUnit, 100.0f, *mCalamity);
  EXPECT_EQ(theUnit->mHitPoints, theStart);
}

struct KDLeprosyCase {
  int32_t mHitPoints;
  int32_t mDamage;
  int32_t mLeft;
};

class KDLeprosyTest : public KDContagionTest, public ::testing::WithParamInterface<KDLeprosyCase> {};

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

INSTANTIATE_TEST_SUITE_P(HitPoints, KDLeprosyTest,
                         ::testing::Values(KDLeprosyCase{1, 50, 1}, KDLeprosyCase{10, 50, 1}, KDLeprosyCase{10, 1, 10},
                                           KDLeprosyCase{60, 20, 40}));

struct KDOneTimeCase {
  int32_t mType;
  int32_t mPercentage;
};

class KDOneTimeTest : public KDContagionTest, public ::testing::WithParamInterface<KDOneTimeCase> {};

TEST_P(KDOneTimeTest, InfectThenReleaseLeavesTheUnitAsBefore) {
  KDRecord theRecord = KDMakeTestCalamityRecord(GetParam().mType, 17, 100000);
  theRecord.SetInt32(kKindIntegers.GetElementOffset(1), GetParam().mPercentage);
  theRecord.SetFloat(kKindParameters.GetElementOffset(3), 0.25f);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  KDAEOneTimeFunctor theFunctor(*theClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  theUnit->mAttackFactor = 1.5f;
  const float theAttack = theUnit->mAttackFactor;
  const float theSpeed = theUnit->mMoveSpeedFactorA;
  const uint32_t theBits = theUnit->mStateBits;
  theFunctor.OnInfect(*theUnit, *theCalamity);
  EXPECT_FALSE(std::isnan(theUnit->mAttackFactor));
  if (GetParam().mPercentage == 0) EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theAttack);
  theFunctor.OnRelease(*theUnit, *theCalamity);
  EXPECT_FLOAT_EQ(theUnit->mAttackFactor, theAttack);
  EXPECT_FLOAT_EQ(theUnit->mMoveSpeedFactorA, theSpeed);
  EXPECT_EQ(theUnit->mStateBits, theBits);
  EXPECT_EQ(theUnit->mImmobilized, 0);
  EXPECT_EQ(theUnit->mCalamityCount, 0);
  EXPECT_EQ(theUnit->GetEffectIconCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rows, KDOneTimeTest,
                         ::testing::Values(KDOneTimeCase{12, 50}, KDOneTimeCase{73, 50}, KDOneTimeCase{73, 0},
                                           KDOneTimeCase{86, 40}, KDOneTimeCase{86, 0}, KDOneTimeCase{98, 25},
                                           KDOneTimeCase{98, 0}));

// A commissar's example spurs each comrade once, however many examples
// overlap it: counter B and the countdown rate rise by bonus A on the
// first, and the first example to end takes it back, once.
TEST_F(KDContagionTest, AnExampleSpursAComradeOnceAndTheFirstToEndTakesItBack) {
  constexpr float kBonus = 0.5f;
  KDRecord theRecord = KDMakeTestCalamityRecord(43, 17, 20000);
  theRecord.SetFloat(kKindParameters.GetElementOffset(0), kBonus);
  KDTestUnitKind* theClass = KDAddTestCalamityClass<KDTestUnitKind>(Manager(), theRecord);
  std::unique_ptr<KDCalamity> theCalamity = theClass->MakeCalamity(nullptr, nullptr, 1);
  KDAEOneTimeFunctor theFirst(*theClass, theRecord);
  KDAEOneTimeFunctor theSecond(*theClass, theRecord);
  KDComplexUnit* theUnit = MakeKnown(10, 10, mEnemy);
  theUnit->mCombatState.mReloadRate = 1.25f;
  struct Step {
    const char* mWhat;
    KDAEOneTimeFunctor* mFunctor;
    bool mInfect;
    int32_t mWantCount;
    float mWantRate;
    uint8_t mWantFlag;
  };
  const Step kSteps[] = {
      {"a release before any spur changes nothing", &theFirst, false, 0, 1.25f, 0},
      {"the first example spurs", &theFirst, true, 1, 1.75f, 1},
      {"an overlapping example adds nothing", &theSecond, true, 1, 1.75f, 1},
      {"the first example ends: the spur goes", &theFirst, false, 0, 1.25f, 0},
      {"the other ends after it: nothing is taken twice", &theSecond, false, 0, 1.25f, 0},
      {"a later example spurs again", &theSecond, true, 1, 1.75f, 1},
  };
  for (const Step& s : kSteps) {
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

TEST_F(KDContagionTest, TheSpreadWaitsUntilThePeriodIsExceeded) {
  KDProbeFunctor theFunctor;
  theFunctor.mCustom = true;
  KDContagionHelper& theHelper = NewHelper(theFunctor);
  theFunctor.mHelper = &theHelper;
  std::vector<int> theSpreadUpdates;
  for (int i = 1; i <= 8; ++i) {
    const size_t theBefore = theFunctor.mExposures.size();
    theHelper.Update(400.0f);
    if (theFunctor.mExposures.size() != theBefore) theSpreadUpdates.push_back(i);
  }
  EXPECT_EQ(theSpreadUpdates, (std::vector<int>{3, 6, 8}));
  EXPECT_EQ(theFunctor.mExposures, (std::vector<float>{800.0f, 800.0f, 400.0f}));
}

TEST_F(KDContagionTest, DrawsOnlyForCandidatesThatPassTheTests) {
  KDProbeFunctor theFunctor;
  theFunctor.mPeriod = 0;  // a spread on every update
  theFunctor.mChance = 0.0f;
  KDComplexUnit* theSpreader = MakeKnown(10, 10);
  KDComplexUnit* theFriend = MakeKnown(11, 10);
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
  EXPECT_EQ(mRandom.NextInSeries(), theExpected.NextInSeries());
  EXPECT_EQ(theHelper.mUnits.size(), 1u);  // a chance of 0 infects no one
}

TEST_F(KDContagionTest, ACandidateNotedTwiceIsInfectedOnce) {
  KDProbeFunctor theFunctor;
  theFunctor.mPeriod = 100;
  theFunctor.mChance = 1000.0f;
  KDComplexUnit* theFirst = MakeKnown(10, 10);
  KDComplexUnit* theSecond = MakeKnown(12, 10);
  KDComplexUnit* theMiddle = MakeKnown(11, 10);
  KDContagionHelper& theHelper = NewHelper(theFunctor);
  ASSERT_TRUE(theHelper.Infect(theFirst, true));
  ASSERT_TRUE(theHelper.Infect(theSecond, true));
  theHelper.Update(100.0f);  // gathers the exposure
  theHelper.Update(100.0f);  // spreads with 100 ms
  EXPECT_TRUE(theHelper.IsInfected(theMiddle));
  EXPECT_EQ(theFunctor.mInfections, 3);
  EXPECT_EQ(theHelper.mTotalInfected, 3);
  EXPECT_EQ(theMiddle->GetEffectIconCount(), 1u);
}

TEST_F(KDContagionTest, AHelperWhoseCalamityEndedIsLeftOutOfTheSave) {
  KDProbeFunctor theFunctor;
  KDComplexUnit* theUnit = MakeKnown(10, 10);
  // One helper of an active calamity, one whose calamity is not active.
  std::unique_ptr<KDCalamity> theActive = mClass->MakeCalamity(theUnit, nullptr, 1);
  KDCalamity* const theActiveRaw = theActive.get();
  ASSERT_TRUE(Manager().AddCalamity(theActive));
  KDContagionManager& theManager = *gWorld.GetContagionManager();
  NewHelper(theFunctor);
  const int32_t theKept = theManager.CreateContagionHelper(&theFunctor, theActiveRaw, theUnit);
  FSMemoryFile theFile;
  ASSERT_EQ(theManager.Save(theFile), keseOK);
  theFile.Rewind();
  KDContagionManager theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  ASSERT_EQ(theRead.GetHelperCount(), 1u);
  EXPECT_EQ(theRead.GetHelper(0)->mHelperID, theKept);
  // Repaired against the active list, it finds its calamity and its unit.
  theRead.RepairPointers({theActiveRaw});
  ASSERT_EQ(theRead.GetHelperCount(), 1u);
  EXPECT_EQ(theRead.GetHelper(0)->mCalamity, theActiveRaw);
  EXPECT_TRUE(theRead.GetHelper(0)->IsInfected(theUnit));
  EXPECT_EQ(theRead.mUniqueNumber, theKept);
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
  EXPECT_TRUE(theRead.DestroyContagionHelper(1));  // ignored while a load is under way
  EXPECT_EQ(theRead.GetHelperCount(), 1u);
  theRead.RepairPointers({nullptr});
  EXPECT_EQ(theRead.GetHelperCount(), 0u);
}

TEST_F(KDContagionTest, AHelperCountBeyondTheFileIsRefused) {
  FSMemoryFile theFile;
  theFile.Write(static_cast<uint32_t>(100000));
  theFile.Write(static_cast<int32_t>(0));
  theFile.Rewind();
  KDContagionManager theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theFile), keseCorruptData);
  EXPECT_EQ(theRead.GetHelperCount(), 0u);
}

}  // namespace
