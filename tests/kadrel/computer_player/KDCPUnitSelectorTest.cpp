// The unit selector: the group size, the split between air, sea and land,
// the domains without candidates, the most common defenders, named units
// and buildings, special units and the favourites.
#include <gtest/gtest.h>

#include <algorithm>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Runs either the whole choice, through SelectUnits or Fill, or a single step such as
// ChooseDomainWeights. The steps work on a KDCPUnitSelectionGroup: they read the wanted counts
// from its cloned strategy, add to the chosen unit IDs or to the object types to be trained, and
// write back the places still open. A test of one step must therefore set by hand what earlier
// steps would have filled in, and must restore used-up counts before a second pass.
class KDCPUnitSelectorTest : public KDCPCombatFixture {
 protected:
  static constexpr int32_t kFlyer = 510;
  static constexpr int32_t kShip = 511;
  static constexpr int32_t kAirfield = 66;

  void SetUp() override {
    KDCPCombatFixture::SetUp();
    ReadyToRecruit();
    mFoe = Enemy(1);
  }
  void TearDown() override {
    // The water totals sit in a global that outlasts the test, so they go back to zero here;
    // otherwise the 500s of a weight case would still be set when the next test starts.
    gContinentManager.SetWaterTotals(0, 0, 0);
    KDCPCombatFixture::TearDown();
  }
  KDUnitClass* Flyer() {
    Kind(kAirfield, 2);
    KDUnitClass* const theClass = Kind(kFlyer, 5, {kAirfield});
    // The 13 is also the key of this class in mBuildableClasses. The favourites test erases that
    // key to take the air candidate away, so the two numbers must change together.
    Soldierly(theClass, kkdmdAir, 13);
    return theClass;
  }
  /// A selection aimed at the foe with the strategy given.
  void Select(KDCPUnitSelectionGroup& ioSelection, const KDCPCombatStrategy& inStrategy) {
    ioSelection.mOwner = mComputer;
    ioSelection.mTargetPlayer = mFoe;
    // The selection works on a clone, so results must be read from ioSelection.mStrategy; the
    // strategy passed in keeps its starting values.
    ioSelection.mStrategy = inStrategy.Clone();
    M().mUnitSelector->SelectUnits(ioSelection);
  }
  // The cast keeps the result signed, so it compares with plain integer literals without a sign
  // warning.
  static int32_t CountOf(const std::vector<int32_t>& inList, int32_t inValue) {
    return static_cast<int32_t>(std::count(inList.begin(), inList.end(), inValue));
  }

  KDPlayer* mFoe = nullptr;
};

// ------------------------------------------------------------ domain split
struct WeightCase {
  // Becomes the last part of the test name, so it must be unique within the suite and hold only
  // letters and digits.
  const char* mName;
  int32_t mEpoch;
  // Whole percent, while the resulting weight is a fraction: 30 gives 0.3.
  int32_t mAirPercent;
  uint32_t mNow;
  int32_t mWaterGroups;
  float mAir, mSea, mLand;  ///< the strategy's own weights
  float mWantAir, mWantSea, mWantLand;
};
class KDCPUnitSelectorWeights : public KDCPUnitSelectorTest, public ::testing::WithParamInterface<WeightCase> {};

// Land gets what the sea share and the configured air share leave: 1 - 0.3 - 0.4 = 0.3. Before
// epoch 8 the air weight is not subtracted, so 0.25 air and 0.4 sea go with 0.6 land and the three
// add up to 1.25.
TEST_P(KDCPUnitSelectorWeights, AirAndSeaWeightsFollowEpochTimeAndWater) {
  const WeightCase& c = GetParam();
  mComputer->mTechTree->mCurrentEpoch = c.mEpoch;
  mComputer->mMilitaryAirPercent = c.mAirPercent;
  // The same 40 percent in all cases, so a sea weight other than 0.4 comes from the time, the
  // water, the air share or preset weights.
  mComputer->mMilitarySeaPercent = 40;
  gSimulationSeam.mGameTime = c.mNow;
  gContinentManager.SetWaterTotals(c.mWaterGroups, 500, 500);
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  theSelection.mTargetPlayer = mFoe;
  KDCPCombatStrategy theStrategy;
  theStrategy.mAirWeight = c.mAir;
  theStrategy.mSeaWeight = c.mSea;
  theStrategy.mLandWeight = c.mLand;
  // Set by hand because ChooseGroupSize does not run before this step here.
  theStrategy.mGroupSize = 10;
  theSelection.mStrategy = theStrategy.Clone();
  M().mUnitSelector->ChooseDomainWeights(theSelection);
  EXPECT_FLOAT_EQ(theSelection.mStrategy->mAirWeight, c.mWantAir);
  EXPECT_FLOAT_EQ(theSelection.mStrategy->mSeaWeight, c.mWantSea);
  // Land is a float remainder, and 1 - 0.8 - 0.2 may miss zero by a tiny amount. The relative
  // tolerance of EXPECT_FLOAT_EQ is almost nothing near zero, hence the absolute one.
  EXPECT_NEAR(theSelection.mStrategy->mLandWeight, c.mWantLand, 1e-5f);
}

// The time limit is exclusive: at exactly 840000 the sea share is still 0 and land rises to 1 -
// 0.3 = 0.7. In the capped case the sea's 0.4 shrinks to 1 - 0.8 = 0.2 and land gets nothing. The
// last case would give 0.3 air by epoch and percentage, but its preset sum of 100 stops any
// rewriting, and the 100 is not scaled down to 1.
INSTANTIATE_TEST_SUITE_P(
    Weights, KDCPUnitSelectorWeights,
    ::testing::Values(
        // An air share of 30 % from epoch 8 on; before, the strategy's own
        // air weight stays and land takes all the sea leaves.
        WeightCase{"AirPercentFromEpochEight", 8, 30, 900000, 1, 0, 0, 0, 0.3f, 0.4f, 0.3f},
        WeightCase{"OwnAirWeightBeforeEpochEight", 7, 30, 900000, 1, 0.25f, 0, 0, 0.25f, 0.4f, 0.6f},
        // No sea before 840000 ms, nor on a map without water.
        WeightCase{"NoSeaBeforeFourteenMinutes", 8, 30, 840000, 1, 0, 0, 0, 0.3f, 0.0f, 0.7f},
        WeightCase{"NoSeaWithoutWater", 8, 30, 900000, 0, 0, 0, 0, 0.3f, 0.0f, 0.7f},
        // The sea share never exceeds what the air share leaves.
        WeightCase{"SeaCappedByWhatAirLeaves", 9, 80, 900000, 1, 0, 0, 0, 0.8f, 0.2f, 0.0f},
        // Weights summing to 100 are kept as they are.
        WeightCase{"WeightsOfOneHundredKept", 9, 30, 900000, 1, 0, 100, 0, 0.0f, 100.0f, 0.0f}),
    [](const ::testing::TestParamInfo<WeightCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDCPUnitSelectorTest, WeightsOfOneHundredOnTheSeaCountOnlySeaUnits) {
  KDCPUnitSelectionGroup theSelection;
  KDCPCombatStrategy theStrategy;
  theStrategy.mPurpose = 5;
  theStrategy.mGroupSize = 6;
  theStrategy.mSeaWeight = 100.0f;
  // With no requirements and no favourites nothing takes the six places, so the wanted counts can
  // still be read after the whole run.
  theStrategy.mFillWithFavorites = false;
  Select(theSelection, theStrategy);
  EXPECT_EQ(theSelection.mStrategy->mGroupSize, 6) << "a preset defence size stays";
  // The sum is tested rather than the sea count alone, so the check also holds if places pass from
  // sea to land.
  EXPECT_EQ(theSelection.mStrategy->mSeaUnitsWanted + theSelection.mStrategy->mLandUnitsWanted, 6);
  EXPECT_EQ(theSelection.mStrategy->mAirUnitsWanted, 0);
  EXPECT_FLOAT_EQ(theSelection.mStrategy->mSeaWeight, 100.0f);
}

// ------------------------------------------------------------ group size
TEST_F(KDCPUnitSelectorTest, AnAttackIsSizedByTheTargetsStrengthAndTheForceRange) {
  // Minimum and maximum are equal, so the force percentage can only be 50 and the expected size is
  // exact: 17 * 0.5 = 8.5, which ends as 8.
  mComputer->mAttackForceMinimum = 50;
  mComputer->mAttackForceMaximum = 50;
  // A modifier of 100 percent leaves the size unscaled.
  mComputer->mAttackGroupSizeLevelOfDifficultyMediumModifier = 100;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.4f;
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  theSelection.mTargetPlayer = mFoe;
  KDCPIntelligencePlayerFile* const theFile = M().mIntelligence->GetPlayerFile(mComputer, mFoe);
  ASSERT_NE(theFile, nullptr);
  // The strength is written straight into the file, so the size does not depend on which units the
  // foe owns.
  theFile->mStrength = 17.0f;
  theSelection.mTargetFile = theFile;
  KDCPCombatStrategy theStrategy;
  theSelection.mStrategy = theStrategy.Clone();
  M().mUnitSelector->ChooseGroupSize(theSelection);
  EXPECT_EQ(theSelection.mStrategy->mGroupSize, 8) << "half of a strength of 17, within the room of 60";
  EXPECT_EQ(theSelection.mStrategy->mUnitsStillWanted, 8);

  // No room at all: only the available defenders, and no requirement left.
  mComputer->mPopulationLimit = 0;
  // A fresh clone is needed because the first call wrote its size of 8 into the old one.
  theSelection.mStrategy = theStrategy.Clone();
  // The requirement is there to be dropped: without it the empty list below would prove nothing.
  // The selection has no available units either, so the size falls to 0.
  theSelection.mStrategy->RequireKinds({2, 0});
  M().mUnitSelector->ChooseGroupSize(theSelection);
  EXPECT_EQ(theSelection.mStrategy->mGroupSize, 0);
  EXPECT_TRUE(theSelection.mStrategy->mUnitRequirements.empty());
  EXPECT_FALSE(theSelection.mStrategy->mFillWithFavorites);
}

// ---------------------------------------------------------- empty domains
TEST_F(KDCPUnitSelectorTest, LandPlacesWithoutLandCandidatesGoToTheAir) {
  mSoldierClass->mFlags.Clear(5);  // no land class fit for an attack
  mComputer->mTechTree->mCurrentEpoch = 9;
  Flyer();
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  KDCPCombatStrategy theStrategy;
  theStrategy.mAirWeight = 0.5f;
  theStrategy.mLandUnitsWanted = 5;
  theStrategy.mAirUnitsWanted = 1;
  theSelection.mStrategy = theStrategy.Clone();
  // The order matters: GiveUpEmptyDomains judges a domain by the candidates that collecting and
  // pruning have left. Land has none, so its 5 places join the 1 in the air and make 6.
  M().mUnitSelector->CollectBuildableClasses(theSelection);
  M().mUnitSelector->PruneClasses(theSelection);
  M().mUnitSelector->GiveUpEmptyDomains(theSelection);
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 0);
  EXPECT_EQ(theSelection.mStrategy->mAirUnitsWanted, 6);
}

// ------------------------------------------------------------ requirements
TEST_F(KDCPUnitSelectorTest, MostCommonDefendersAreRecruitedUpToTheCountAndTheDomain) {
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  for (int32_t i = 0; i < 30; ++i) {
    KDComplexUnit* const theUnit = Soldier(10 + i, 10);
    // Each unit put into the list by hand gets a reference of its own to go with its entry.
    theUnit->Reference();
    theSelection.mAvailableUnits.push_back(theUnit);
  }
  KDCPCombatStrategy theStrategy;
  theStrategy.mLandUnitsWanted = 20;
  theStrategy.mUnitsStillWanted = 20;
  theSelection.mStrategy = theStrategy.Clone();
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = 1;
  theRequirement.mMaximumCount = 12;
  // The smallest bound decides: 30 soldiers stand ready and 20 land places are open, but the
  // requirement allows 12. That leaves 30 - 12 = 18 available and 20 - 12 = 8 places. The
  // requirement is counted down in place, so it is spent afterwards and has to be refilled for the
  // second pass.
  M().mUnitSelector->AllocateMostCommonUnits(theSelection, theRequirement);
  EXPECT_EQ(theSelection.mUnitIDs.size(), 12u);
  EXPECT_EQ(theSelection.mAvailableUnits.size(), 18u);
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 8);
  EXPECT_EQ(theRequirement.mMaximumCount, 0);

  // Only four places left on land: four more, and the rest is not wanted.
  theSelection.mUnitIDs.clear();
  theSelection.mStrategy->mLandUnitsWanted = 4;
  // Ten wanted, less 4 recruited and 8 given up, would be -2; the expected 0 shows that the count
  // does not go below zero.
  theSelection.mStrategy->mUnitsStillWanted = 10;
  theRequirement.mMaximumCount = 12;
  M().mUnitSelector->AllocateMostCommonUnits(theSelection, theRequirement);
  EXPECT_EQ(theSelection.mUnitIDs.size(), 4u);
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 0);
  EXPECT_EQ(theSelection.mStrategy->mUnitsStillWanted, 0) << "4 recruited, 8 given up";
}

TEST_F(KDCPUnitSelectorTest, ANamedBuildingGoesToTheBuildManagerAndANamedSoldierIsTrained) {
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  KDCPCombatStrategy theStrategy;
  theStrategy.mUnitsStillWanted = 2;
  theStrategy.mLandUnitsWanted = 2;
  theSelection.mStrategy = theStrategy.Clone();
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = 3;
  theRequirement.mObjectType = kBarracks;
  // A building takes no place in the group, so the call returns 0 and lists nothing to train. The
  // request goes to the build manager instead, and the places still wanted are given up so that no
  // later step waits for them.
  EXPECT_EQ(M().mUnitSelector->AllocateAlreadyDefinedUnits(theSelection, theRequirement), 0);
  EXPECT_TRUE(theSelection.mObjectTypes.empty());
  EXPECT_GE(Requests(kBarracks), 1);
  EXPECT_EQ(theSelection.mStrategy->mUnitsStillWanted, 0);

  // The building call used this count up, so it is restored; the soldier then fills both places.
  theSelection.mStrategy->mUnitsStillWanted = 2;
  theRequirement.mObjectType = kSoldier;
  EXPECT_EQ(M().mUnitSelector->AllocateAlreadyDefinedUnits(theSelection, theRequirement), 2);
  EXPECT_EQ(theSelection.mObjectTypes, (std::vector<int32_t>{kSoldier, kSoldier}));
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 0);
}

TEST_F(KDCPUnitSelectorTest, SpecialUnitsStayWithinTheirAbsoluteMaximum) {
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  KDCPCombatStrategy theStrategy;
  theStrategy.mLandUnitsWanted = 10;
  theSelection.mStrategy = theStrategy.Clone();
  M().mUnitSelector->CollectBuildableClasses(theSelection);
  KDCPSpecialUnitInformation theInformation;
  theInformation.mChance = 1.0f;
  theInformation.mCountFraction = 0.9f;
  // The fraction and this maximum are set high so that the absolute maximum decides. It counts
  // soldiers already standing: 3 - 1 leaves room for 2, although 10 land places are open.
  theInformation.mMaximumCount = 8;
  theInformation.mAbsoluteMaximum = 3;
  Soldier(5, 5);  // one already there
  // The helper gets a plain pointer, so the selector, which stays owned by the manager, must
  // outlive it.
  KDCPUSSpecialUnitSelector theSpecial(M().mUnitSelector.get());
  theSpecial.Setup(theInformation, kSoldier, 0, 2, 100);
  EXPECT_TRUE(theSpecial.mBits.test(5) && theSpecial.mBits.test(6) && theSpecial.mBits.test(7));
  EXPECT_FALSE(theSpecial.mBits.test(1)) << "no population share";
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = 2;
  theRequirement.mMinimumCount = -1;
  theSpecial.Serve(theSelection, theRequirement);
  const int32_t theTaken = CountOf(theSelection.mObjectTypes, kSoldier);
  // The number taken is not fixed, so a range is checked and the land places are compared with the
  // number actually taken: taking 2 leaves 8.
  EXPECT_GE(theTaken, 1);
  EXPECT_LE(theTaken, 2) << "three at most, one stands";
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 10 - theTaken);

  // A kind never considered takes nothing.
  theInformation.mChance = -1.0f;
  // Setup runs again so that the changed chance takes effect.
  theSpecial.Setup(theInformation, kSoldier, 0, 2, 100);
  theSelection.mObjectTypes.clear();
  theSpecial.Serve(theSelection, theRequirement);
  EXPECT_TRUE(theSelection.mObjectTypes.empty());
}

// -------------------------------------------------------------- favourites
TEST_F(KDCPUnitSelectorTest, ABuildableAirFavouriteFillsTheAirPlacesAndNoneMoveToLand) {
  Flyer();
  mComputer->mAirFavorite = kFlyer;
  mComputer->mDifficultySlider = 9;
  KDCPUnitSelectionGroup theSelection;
  theSelection.mOwner = mComputer;
  KDCPCombatStrategy theStrategy;
  theStrategy.mAirUnitsWanted = 3;
  theStrategy.mLandUnitsWanted = 2;
  theStrategy.mLandWeight = 0.5f;
  theSelection.mStrategy = theStrategy.Clone();
  // The candidates must be collected first, because FillWithFavorites draws on them: no land
  // favourite is set here, and the soldiers come from this list.
  M().mUnitSelector->CollectBuildableClasses(theSelection);
  M().mUnitSelector->FillWithFavorites(theSelection);
  EXPECT_EQ(CountOf(theSelection.mObjectTypes, kFlyer), 3);
  EXPECT_EQ(CountOf(theSelection.mObjectTypes, kSoldier), 2) << "land from its candidates";
  EXPECT_EQ(theSelection.mStrategy->mAirUnitsWanted, 0);
  EXPECT_EQ(theSelection.mStrategy->mLandUnitsWanted, 0);

  // Without an air class the air places move on to land.
  mComputer->mAirFavorite = 0;
  theSelection.mObjectTypes.clear();
  // Both the favourite and the candidate have to go, or the air places could still be filled. The
  // 3 air places then join the 2 on land, which gives 5 soldiers.
  theSelection.mBuildableClasses.erase(13);
  theSelection.mStrategy->mAirUnitsWanted = 3;
  theSelection.mStrategy->mLandUnitsWanted = 2;
  M().mUnitSelector->FillWithFavorites(theSelection);
  EXPECT_EQ(CountOf(theSelection.mObjectTypes, kSoldier), 5);
}

// ------------------------------------------------------------ whole choice
TEST_F(KDCPUnitSelectorTest, AnAttackOfTheAttackCommanderIsFilledWithTrainableSoldiers) {
  // At 100 percent the group is as large as the foe's strength: 4.0 gives 4 places.
  mComputer->mAttackForceMinimum = 100;
  mComputer->mAttackForceMaximum = 100;
  mComputer->mAttackGroupSizeLevelOfDifficultyMediumModifier = 100;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.4f;
  mComputer->mAttackGroupPercentageToBeRPSUnits = 0.5f;
  M().mIntelligence->GetPlayerFile(mComputer, mFoe)->mStrength = 4.0f;
  KDCPUnitSelectionGroup theSelection;
  KDCPCombatStrategy theStrategy;
  theStrategy.RequireKinds({2, 5, 0});
  Select(theSelection, theStrategy);
  EXPECT_EQ(theSelection.mStrategy->mGroupSize, 4);
  EXPECT_EQ(CountOf(theSelection.mObjectTypes, kSoldier), 4) << "every place filled by the one land class";
  // Candidates and available units live only for one run of SelectUnits, so a test that calls a
  // single step afterwards has to collect them again.
  EXPECT_TRUE(theSelection.mBuildableClasses.empty()) << "freed at the end";
  EXPECT_TRUE(theSelection.mAvailableUnits.empty());
}

TEST_F(KDCPUnitSelectorTest, AGroupIsSizedByTheRoomAndOnlyAPlayerWithoutALimitRecruitsPoolFirst) {
  mComputer->mAttackForceMinimum = 100;
  mComputer->mAttackForceMaximum = 100;
  mComputer->mAttackGroupSizeLevelOfDifficultyMediumModifier = 100;
  M().mIntelligence->GetPlayerFile(mComputer, mFoe)->mStrength = 3.0f;
  KDComplexUnit* const thePooled = Soldier();
  M().mPersonnel->AddUnit(thePooled);
  struct Case {
    int32_t mLimit;
    int32_t mPooledIDs;  ///< the pooled soldier among the chosen units
    int32_t mTrained;    ///< soldiers listed to be trained
  };
  // With room the whole selection lists three soldiers, which the group's
  // request takes from the pool first; without a limit the pooled soldier
  // is chosen at once, and with no favourite class nothing is trained.
  for (const Case& c : {Case{100, 0, 3}, Case{0, 1, 0}}) {
    // The order of the cases matters: with a limit of 100 the soldier is not chosen and stays in
    // the pool, where the case without a limit then expects to find him.
    mComputer->mPopulationLimit = c.mLimit;
    // A new selection for each case keeps the IDs and object types of the first out of the counts
    // of the second.
    KDCPUnitSelectionGroup theSelection;
    theSelection.mOwner = mComputer;
    theSelection.mTargetPlayer = mFoe;
    KDCPCombatStrategy theStrategy;
    theStrategy.RequireKinds({2, 5, 0});
    theSelection.mStrategy = theStrategy.Clone();
    M().mUnitSelector->Fill(theSelection);
    EXPECT_EQ(CountOf(theSelection.mUnitIDs, static_cast<int32_t>(thePooled->mUnitID)), c.mPooledIDs) << c.mLimit;
    EXPECT_EQ(CountOf(theSelection.mObjectTypes, kSoldier), c.mTrained) << c.mLimit;
  }
}

}  // namespace
