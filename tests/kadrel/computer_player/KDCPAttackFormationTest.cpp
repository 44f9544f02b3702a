// The attack formation: which bucket a unit goes to, the rings built from
// the buckets, no draw unless flipping is allowed, and the slots applied.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "kadrel/ai/KDCPAttackFormation.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

/// A subgroup whose leads the test names, and which may refuse every goal.
class KDTestFormationSubGroup : public KDCPAttackSubGroup {
 public:
  explicit KDTestFormationSubGroup(KDCPAttackGroup* inGroup) : KDCPAttackSubGroup(inGroup, kLand) {}
  bool IsLead(const KDComplexUnit* inUnit) const override { return mLeads.count(inUnit) != 0; }
  // The count goes up before the refusal is looked at, so it covers goals tried and not goals
  // taken. A refused goal is destroyed with the parameter and never reaches the unit.
  bool IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue,
                 int32_t inAction) override {
    ++mIssued;
    return !mRefuse && KDCPAttackSubGroup::IssueGoal(inUnit, std::move(inGoal), inQueue, inAction);
  }
  std::set<const KDComplexUnit*> mLeads;
  bool mRefuse = false;
  int32_t mIssued = 0;
};

enum class KDTestUnitShape { kPlain, kPriest, kHero, kFast, kRanged, kRangedRole6 };

struct KDTestBucketCase {
  const char* mName;
  std::vector<KDTestUnitShape> mUnits;
  int32_t mLeadHitPoints;  ///< hit points of a lead plain unit added; -1 none
  int32_t mLeadMaximum;    ///< its class's maximum
  // The expected bucket sizes. In the cases below a pair of role six units lands in mA, a fast
  // pair in mB, plain units and a healthy lead in mC, other units with reach in mD, and those kept
  // behind in mE.
  size_t mA, mB, mC, mD, mE;
};

class KDCPAttackFormationTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    mGroup = std::make_unique<KDCPAttackGroup>(&AC());
    mSub = new KDTestFormationSubGroup(mGroup.get());
    mSub->Reference();
    mGroup->mSubGroups.push_back(mSub);
  }
  void TearDown() override {
    mGroup.reset();
    KDCPCombatFixture::TearDown();
  }
  // A class is set up on first use and shared by later units of the same shape, so a change a test
  // makes to it, as with the lead's hit points, affects them all.
  KDUnitClass* ClassOf(KDTestUnitShape inShape) {
    const int32_t theID = 800 + static_cast<int32_t>(inShape);
    if (KDUnitClass* const theKnown = KDGetUnitClass(theID)) return theKnown;
    KDUnitClass* const theClass = Kind(theID, 5);
    // The computer player's record of the class, which gives its units their
    // speed and reach.
    if (mComputer->mUnitClassUpgrades.size() <= static_cast<size_t>(theID)) {
      mComputer->mUnitClassUpgrades.resize(static_cast<size_t>(theID) + 1, nullptr);
    }
    // Relies on Kind having just appended the class's record, so no other class may be made
    // between the two.
    mComputer->mUnitClassUpgrades[static_cast<size_t>(theID)] = mUpgrades.back().get();
    theClass->mMovementDomain = kkdmdLand;
    theClass->mMaxVelocity = 1.0f;
    theClass->mBaseAttack = 3;
    switch (inShape) {
      case KDTestUnitShape::kPriest: theClass->mIsPriest = 1; break;
      case KDTestUnitShape::kHero: theClass->mPlayerValues.mUnitType = 27; break;
      case KDTestUnitShape::kFast:
        theClass->mFlags.Set(3);
        theClass->mMaxVelocity = 3.0f;
        break;
      case KDTestUnitShape::kRanged: theClass->mBaseRange = 6.0f; break;
      case KDTestUnitShape::kRangedRole6:
        theClass->mBaseRange = 5.0f;
        theClass->mPlayerValues.mUnitType = 6;
        break;
      default: break;
    }
    return theClass;
  }
  // Factor 1 and bonus 0 leave the reach at the class's base, and the speed is copied from the
  // class, so the values set in ClassOf decide the bucket.
  KDComplexUnit* Add(KDTestUnitShape inShape, int32_t inX = 10, int32_t inY = 10) {
    KDComplexUnit* const theShaped = Own(ClassOf(inShape), inX, inY);
    if (theShaped->mClassUpgrade != nullptr) {
      theShaped->mClassUpgrade->mSpeed = theShaped->mUnitClass->mMaxVelocity;
      theShaped->mClassUpgrade->mRangeFactor = 1.0f;
      theShaped->mClassUpgrade->mRangeBonus = 0.0f;
    }
    mSub->AddUnit(theShaped);
    return theShaped;
  }
  // Uses up one draw of the shared random sequence, so a caller that wants to compare draws has to
  // set the generator up again.
  float NextDraw() {
    float theValue = 0;
    KDDrawSynchronizedRandom(theValue);
    return theValue;
  }

  std::unique_ptr<KDCPAttackGroup> mGroup;
  KDTestFormationSubGroup* mSub = nullptr;
};

class KDCPFormationBuckets : public KDCPAttackFormationTest, public ::testing::WithParamInterface<KDTestBucketCase> {};

TEST_P(KDCPFormationBuckets, EveryUnitEndsInOneBucket) {
  const KDTestBucketCase& c = GetParam();
  for (KDTestUnitShape s : c.mUnits) Add(s);
  if (c.mLeadHitPoints >= 0) {
    KDComplexUnit* const theLead = Add(KDTestUnitShape::kPlain);
    // The maximum is written to the class and to the computer player's record, and the assertion
    // below makes sure it is the one in force. 45 of 100 then counts as fit to fight, 44 does not,
    // and 0 of 0 is taken as healthy.
    theLead->mUnitClass->mBaseHitPoints = c.mLeadMaximum;
    if (theLead->mClassUpgrade != nullptr) theLead->mClassUpgrade->mHitPoints = c.mLeadMaximum;
    theLead->mHitPoints = c.mLeadHitPoints;
    mSub->mLeads.insert(theLead);
    ASSERT_EQ(theLead->GetMaxHitPoints(), c.mLeadMaximum);
  }
  KDCPAttackFormationUnitAnalysis theAnalysis;
  mSub->GetFormation().AnalyzeUnits(theAnalysis);
  EXPECT_EQ(theAnalysis.mA.size(), c.mA);
  EXPECT_EQ(theAnalysis.mB.size(), c.mB);
  EXPECT_EQ(theAnalysis.mC.size(), c.mC);
  EXPECT_EQ(theAnalysis.mD.size(), c.mD);
  EXPECT_EQ(theAnalysis.mE.size(), c.mE);
}

// A single fast or role six unit gets no bucket of its own, but two do. The lone role six unit has
// reach 5 and so joins the ranged one, giving 2 in mD.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPFormationBuckets,
    ::testing::Values(KDTestBucketCase{"LeadAt45PercentFights", {}, 45, 100, 0, 0, 1, 0, 0},
                      KDTestBucketCase{"LeadAt44PercentStaysBehind", {}, 44, 100, 0, 0, 0, 0, 1},
                      KDTestBucketCase{"LeadWithNoMaximumCountsAsHealthy", {}, 0, 0, 0, 0, 1, 0, 0},
                      KDTestBucketCase{"PriestAndHeroStayBehind", {KDTestUnitShape::kPriest, KDTestUnitShape::kHero}, -1, 0, 0, 0, 0, 0, 2},
                      KDTestBucketCase{"LoneFastUnitJoinsTheRest", {KDTestUnitShape::kFast, KDTestUnitShape::kPlain}, -1, 0, 0, 0, 2, 0, 0},
                      KDTestBucketCase{"TwoFastUnitsKeepTheirBucket", {KDTestUnitShape::kFast, KDTestUnitShape::kFast}, -1, 0, 0, 2, 0, 0, 0},
                      KDTestBucketCase{"LoneRoleSixGoesByReach", {KDTestUnitShape::kRangedRole6, KDTestUnitShape::kRanged}, -1, 0, 0, 0, 0, 2, 0},
                      KDTestBucketCase{"TwoRoleSixKeepTheirBucket", {KDTestUnitShape::kRangedRole6, KDTestUnitShape::kRangedRole6}, -1, 0, 2, 0,
                                 0, 0, 0}),
    [](const ::testing::TestParamInfo<KDTestBucketCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPAttackFormationTest, RingsGoFromTheRearOutAndEmptyBucketsMakeNoNode) {
  Add(KDTestUnitShape::kPlain);
  Add(KDTestUnitShape::kPlain);
  KDComplexUnit* const thePriest = Add(KDTestUnitShape::kPriest);
  KDCPAttackFormation& theFormation = mSub->GetFormation();
  theFormation.Arrange();
  // The rear ring, no ranged ring, then the rest, which follows the rear.
  ASSERT_EQ(theFormation.GetNodes().size(), 2u);
  const KDCPAttackFormationNode& theRear = *theFormation.GetNodes()[0];
  const KDCPAttackFormationNode& theRest = *theFormation.GetNodes()[1];
  EXPECT_EQ(theRear.mControllers, std::vector<KDComplexUnit*>{thePriest});
  EXPECT_EQ(theRear.mParent, nullptr);
  // The missing ranged ring leaves no gap in the chain: the rest hangs directly on the rear ring.
  EXPECT_EQ(theRest.mParent, &theRear);
  EXPECT_FLOAT_EQ(theRest.mSpacing, 2.5f) << "the rear ring's radius 1 and 1.5";
  EXPECT_EQ(theRest.mControllers.size(), 2u);
  EXPECT_EQ(theRest.mFormationType, 7);
  EXPECT_EQ(theRest.mRowValue, 4);

  mSub->mLeads.clear();
  KDCPAttackFormationUnitAnalysis theEmpty;
  // The references theRear and theRest belong to the nodes cleared here and must not be used
  // below. With the old nodes gone, an empty result shows that an analysis without units builds
  // nothing.
  theFormation.ClearNodes();
  theFormation.BuildRings(theEmpty);
  EXPECT_TRUE(theFormation.GetNodes().empty());
}

// The generator is set up twice with seed 11: once to learn its first draw, once so that Arrange
// starts at the same place. If Arrange draws nothing, the next draw equals that first one;
// otherwise the sequence has moved on.
TEST_F(KDCPAttackFormationTest, ArrangingDrawsOnlyWhenFlippingIsAllowed) {
  Add(KDTestUnitShape::kPlain);
  Add(KDTestUnitShape::kRanged);
  KDCPAttackFormation& theFormation = mSub->GetFormation();
  struct Case {
    uint8_t mAllowFlip;
    bool mDraws;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11u);
    const float theFirst = NextDraw();
    mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 11u);
    theFormation.mAllowFlip = c.mAllowFlip;
    theFormation.Arrange();
    EXPECT_EQ(NextDraw() != theFirst, c.mDraws) << int{c.mAllowFlip};
  }
}

// Four units make one node with four slots. With every goal refused, four are still tried and four
// units of work charged, and the bounds still grow around the target at (30, 30).
TEST_F(KDCPAttackFormationTest, ARefusedSlotStillWidensTheBoundsAndEverySlotCostsWork) {
  for (int32_t i = 0; i < 4; ++i) Add(KDTestUnitShape::kPlain, 10 + i, 10);
  mSub->mRefuse = true;
  KDCPAttackFormation& theFormation = mSub->GetFormation();
  theFormation.Arrange();
  ASSERT_EQ(theFormation.GetNodes().size(), 1u);
  AC().mWorkDone = 0;
  mSub->mIssued = 0;  // adding the units sent each to the subgroup
  theFormation.Apply(U2DPoint{30, 30}, 0.0f, true);
  const KDCPAttackFormationNode& theNode = *theFormation.GetNodes()[0];
  EXPECT_EQ(mSub->mIssued, 4);
  EXPECT_EQ(AC().GetWorkDone(), 4) << "one per slot, none for refused goals";
  // Applying counts as done even when no goal was taken, and it leaves flipping allowed, so a
  // later Arrange may draw.
  EXPECT_EQ(theNode.mApplied, 1);
  EXPECT_EQ(theFormation.mAllowFlip, 1);
  // The bounds are stored as max y, min x, max x, min y at indices 0 to 3.
  EXPECT_LT(theNode.mBounds[1], theNode.mBounds[2]) << "min x below max x";
  EXPECT_LT(theNode.mBounds[3], theNode.mBounds[0]) << "min y below max y";
  EXPECT_LE(theNode.mBounds[1], 30.0f);
  EXPECT_GE(theNode.mBounds[2], 30.0f);

  // Accepted goals cost one more work unit each and reach the units.
  mSub->mRefuse = false;
  AC().mWorkDone = 0;
  mSub->MoveInFormation(U2DPoint{40, 40});
  // Four slots and four accepted goals: 4 + 4 = 8.
  EXPECT_EQ(AC().GetWorkDone(), 8);
  for (KDComplexUnit* theUnit : mSub->GetUnits()) EXPECT_NE(theUnit->UpdateCurrentGoal(), nullptr);
}

}  // namespace
