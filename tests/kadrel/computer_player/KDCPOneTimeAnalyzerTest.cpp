// The one-time power analyzers: score scaling, army scores, the mean tile,
// the early gates of the two template analyses and the kind table.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPSPAnalyzers.h"
#include "kadrel/calamities/KDCCCreateUnit.h"
#include "kadrel/player/KDTown.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// Checks how a computer player's one-time analyzers rate a chance to use a power and when they
// look at it again. A test builds an analyzer directly or through KDCPMakeOneTimeAnalyzer, hands
// it subgroup facts, a package or an army record, and reads the score and the retry times left
// behind. The subgroup and package analyses return 0 in these tests, so the retry entry, not the
// score, tells a closed gate from an analysis that ran. The shared player's slider feeds the score
// factor and its level the chance, so they are set before the call that uses them.
class KDCPOneTimeAnalyzerTest : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    Seat("-cc");
    mPlayer = &C(1);
    mPlayer->mDifficultySlider = 6;
  }
  KDComputerPlayer* mPlayer = nullptr;
};

struct KDScaleCase {
  int32_t mSlider;
  float mIn;
  float mOut;
};

class KDCPScaleScore : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDScaleCase> {};

TEST_P(KDCPScaleScore, OnlyPositiveScoresFollowTheDifficulty) {
  const KDScaleCase& c = GetParam();
  mPlayer->mDifficultySlider = c.mSlider;
  KDCPOTOEmpty theAnalyzer(mPlayer, 3, 1700);
  // SetUsageParameters works the factor out from the player's slider, so the slider is set first.
  // With these three values slider 6 gives 0.85 and slider 9 gives 1.1: a score of 0.5 becomes
  // 0.425 or 0.55.
  theAnalyzer.SetUsageParameters(0, 0.35f, 0.85f, 1.1f);
  EXPECT_FLOAT_EQ(theAnalyzer.ScaleScore(c.mIn), c.mOut);
}

// A score of zero or below passes unscaled: at slider 9 the factor of 1.1 would turn -1.0 into
// -1.1, yet it stays -1.0.
INSTANTIATE_TEST_SUITE_P(Signs, KDCPScaleScore,
                         ::testing::Values(KDScaleCase{6, 0.5f, 0.425f}, KDScaleCase{9, 0.5f, 0.55f},
                                           KDScaleCase{6, 0.0f, 0.0f}, KDScaleCase{6, -0.2f, -0.2f},
                                           KDScaleCase{9, -1.0f, -1.0f}));

TEST_F(KDCPOneTimeAnalyzerTest, EqualUsageFactorsGiveThatFactorAndFallingOnesFall) {
  KDCPOTOEmpty theAnalyzer(mPlayer, 3, 1700);
  theAnalyzer.SetUsageParameters(3, 0.7f, 0.7f, 0.7f);
  EXPECT_FLOAT_EQ(theAnalyzer.mDifficultyFactor, 0.7f);
  EXPECT_EQ(theAnalyzer.mMinimumSlider, 3);
  EXPECT_TRUE(theAnalyzer.IsUsableAtDifficulty());
  theAnalyzer.SetUsageParameters(0, 1.1f, 0.85f, 0.35f);
  EXPECT_FLOAT_EQ(theAnalyzer.mDifficultyFactor, 0.85f);
  mPlayer->mDifficultySlider = 2;
  theAnalyzer.SetUsageParameters(3, 1.1f, 0.85f, 0.35f);
  EXPECT_FALSE(theAnalyzer.IsUsableAtDifficulty());
}

struct KDArmyCase {
  float mDistanceSquared;
  float mScore;
};

class KDCPScoreArmyTarget : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDArmyCase> {};

// The score falls in a straight line with the squared distance, 0.65 * (1 - d2 / 400), and stops
// at zero: 100, which is ten tiles, gives 0.65 * 0.75 = 0.4875, and 5000 gives 0 and not a
// negative value.
TEST_P(KDCPScoreArmyTarget, NearnessWeighsUntilTwentyTiles) {
  KDCPOTOEmpty theAnalyzer(mPlayer, 3, 1700);
  KDCPIArmy theArmy;  // no members: no strength part
  KDCPOTOArmyCandidate theRecord;
  theRecord.mAnalyzer = &theAnalyzer;
  theRecord.mArmy = &theArmy;
  theRecord.mDistanceSquared = GetParam().mDistanceSquared;
  theRecord.UpdateScore();
  EXPECT_FLOAT_EQ(theRecord.mScore, GetParam().mScore);
}

INSTANTIATE_TEST_SUITE_P(Distances, KDCPScoreArmyTarget,
                         ::testing::Values(KDArmyCase{0, 0.65f}, KDArmyCase{100, 0.4875f}, KDArmyCase{300, 0.1625f},
                                           KDArmyCase{400, 0.0f}, KDArmyCase{5000, 0.0f}));

TEST_F(KDCPOneTimeAnalyzerTest, ARecordWithoutArmyOrAnalyzerScoresNothing) {
  KDCPOTOEmpty theAnalyzer(mPlayer, 3, 1700);
  KDCPOTOArmyCandidate theRecord;
  theRecord.mAnalyzer = &theAnalyzer;
  theRecord.UpdateScore();
  EXPECT_EQ(theRecord.mScore, 0.0f);
  theRecord.mAnalyzer = nullptr;
  // A leftover score shows that UpdateScore writes 0 when it has no analyzer, instead of returning
  // with the old value in place.
  theRecord.mScore = 3;
  theRecord.UpdateScore();
  EXPECT_EQ(theRecord.mScore, 0.0f);
}

struct KDMeanCase {
  std::vector<U2DPoint> mPoints;
  U2DPoint mMean;
};

class KDCPMeanTilePoint : public ::testing::TestWithParam<KDMeanCase> {};

TEST_P(KDCPMeanTilePoint, TheMeanSnapsToTheNearestListedTile) {
  EXPECT_EQ(KDMeanTilePoint(GetParam().mPoints), GetParam().mMean);
}

// The result is one of the given tiles, not the mean itself. (9, 9), (1, 1) and (2, 2) have their
// mean at (4, 4), nearest to (2, 2). In a tie the earlier tile wins: (0, 0) and (2, 0) lie equally
// far from (1, 0). An empty list gives (0, 0).
INSTANTIATE_TEST_SUITE_P(Points, KDCPMeanTilePoint,
                         ::testing::Values(KDMeanCase{{}, {0, 0}}, KDMeanCase{{{0, 0}, {2, 0}, {4, 0}}, {2, 0}},
                                           KDMeanCase{{{0, 0}, {3, 3}}, {0, 0}}, KDMeanCase{{{0, 0}, {2, 0}}, {0, 0}},
                                           KDMeanCase{{{9, 9}, {1, 1}, {2, 2}}, {2, 2}}));

struct KDTemplateCase {
  const char* mName;
  int32_t mType;
  int32_t mControllers;
  int32_t mTargets;
  int32_t mSea;
  uint32_t mRetry;  ///< 0: no retry entry
};

class KDCPTemplateSubGroup : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDTemplateCase> {};

TEST_P(KDCPTemplateSubGroup, TheEarlyGatesLeaveNoRetryAndPassingOnesDo) {
  const KDTemplateCase& c = GetParam();
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, c.mType, 1700, nullptr);
  KDCPOTOSubGroupFacts theFacts;
  theFacts.mSerialID = 4;
  theFacts.mControllerCount = c.mControllers;
  // The gates go by the number of targets, so null entries are enough to pass them and leave
  // nothing to score.
  theFacts.mTargetUnits.assign(static_cast<size_t>(c.mTargets), nullptr);
  theFacts.mTargetSeaUnits = c.mSea;
  EXPECT_EQ(theAnalyzer->AnalyzeSubGroupFacts(theFacts, 1000), 0.0f);
  EXPECT_EQ(theAnalyzer->mScore, 0.0f);
  if (c.mRetry == 0) {
    EXPECT_TRUE(theAnalyzer->mSubGroupRetryTimes.empty());
  } else {
    // Checked with count first, because operator[] on the next line would insert an entry for a
    // missing serial id.
    ASSERT_EQ(theAnalyzer->mSubGroupRetryTimes.count(4), 1u);
    EXPECT_EQ(theAnalyzer->mSubGroupRetryTimes[4], 1000 + c.mRetry);
  }
}

// Some rows stand on both sides of a gate: type 4 stops at four targets and goes on at five, and
// type 12 stops with two controllers or two sea targets even at twenty targets, but passes with
// three of each. The wait differs too: 8000 for type 15, and for type 34 3000 without controllers
// against 15000 with nine.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KDCPTemplateSubGroup,
    ::testing::Values(KDTemplateCase{"HurricaneTwoControllers", 12, 2, 20, 5, 0},
                      KDTemplateCase{"HurricaneFewSeaTargets", 12, 3, 20, 2, 0},
                      KDTemplateCase{"HurricanePasses", 12, 3, 3, 3, 15000},
                      KDTemplateCase{"ConfusionTooFewTargets", 4, 5, 4, 0, 0},
                      KDTemplateCase{"ConfusionPasses", 4, 5, 5, 0, 15000},
                      KDTemplateCase{"ThunderstormTooFew", 22, 9, 7, 0, 0},
                      KDTemplateCase{"NightfallShortRetry", 15, 3, 1, 0, 8000},
                      KDTemplateCase{"RebellionTooFew", 18, 3, 6, 0, 0},
                      KDTemplateCase{"BattlecryPasses", 3, 4, 6, 0, 15000},
                      KDTemplateCase{"PanicTooFew", 16, 4, 5, 0, 0},
                      KDTemplateCase{"BlackoutPasses", 35, 3, 8, 0, 15000},
                      KDTemplateCase{"LightningRodWithoutUnits", 34, 0, 20, 0, 3000},
                      KDTemplateCase{"LightningRodFightWithoutTargets", 34, 9, 20, 0, 15000}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPOneTimeAnalyzerTest, APackageBelowHalfAThreatIsNotLookedAt) {
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, 4, 1700, nullptr);
  KDCPMilitaryAidPackage theWeak(mPlayer, 3, 0.49f);
  EXPECT_EQ(theAnalyzer->AnalyzePackage(&theWeak, 1000), 0.0f);
  EXPECT_TRUE(theAnalyzer->mPackageRetryTimes.empty());
  EXPECT_EQ(theAnalyzer->AnalyzePackage(nullptr, 1000), 0.0f);
  // At the gate the analysis runs: no town, no armies, a short retry.
  KDCPMilitaryAidPackage theThreat(mPlayer, 3, 0.5f);
  EXPECT_EQ(theAnalyzer->AnalyzePackage(&theThreat, 1000), 0.0f);
  // The time is 1000 + 15000, stored under the package's number 3. ReadyForPackage opens on that
  // very tick, not one later.
  EXPECT_EQ(theAnalyzer->mPackageRetryTimes[3], 16000u);
  EXPECT_FALSE(theAnalyzer->ReadyForPackage(&theThreat, 15999));
  EXPECT_TRUE(theAnalyzer->ReadyForPackage(&theThreat, 16000));
}

TEST_F(KDCPOneTimeAnalyzerTest, DiplomaticTiesNeedsAWholeThreat) {
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, 9, 1700, nullptr);
  // A threat of 0.99 would pass the gate of type 4, which opens at 0.5; this type opens at 1.0.
  KDCPMilitaryAidPackage theWeak(mPlayer, 3, 0.99f);
  EXPECT_EQ(theAnalyzer->AnalyzePackage(&theWeak, 1000), 0.0f);
  EXPECT_TRUE(theAnalyzer->mPackageRetryTimes.empty());
  KDCPMilitaryAidPackage theThreat(mPlayer, 3, 1.0f);
  EXPECT_EQ(theAnalyzer->AnalyzePackage(&theThreat, 1000), 0.0f);
  EXPECT_EQ(theAnalyzer->mPackageRetryTimes[3], 16000u);
  // Firing sends the order and counts as used, whatever it achieves.
  EXPECT_TRUE(theAnalyzer->Fire());
  EXPECT_TRUE(theAnalyzer->IsUsed());
}

struct KDKindCase {
  int32_t mType;
  bool mEmpty;
  uint8_t mSubGroups;
  uint8_t mPackages;
};

class KDCPKindTable : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDKindCase> {};

TEST_P(KDCPKindTable, EachTypeGetsItsKindsFlags) {
  const KDKindCase& c = GetParam();
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, c.mType, 1700, nullptr);
  EXPECT_EQ(dynamic_cast<KDCPOTOEmpty*>(theAnalyzer.get()) != nullptr, c.mEmpty);
  EXPECT_EQ(theAnalyzer->mUsableWithSubGroups, c.mSubGroups);
  EXPECT_EQ(theAnalyzer->mUsableWithPackages, c.mPackages);
  EXPECT_EQ(theAnalyzer->mPowerType, c.mType);
  // The empty analyzer never fires nor reports itself used.
  if (c.mEmpty) {
    EXPECT_FALSE(theAnalyzer->Fire());
    theAnalyzer->Update(5000);
    EXPECT_FALSE(theAnalyzer->IsUsed());
  }
}

// The two flags are independent: 13 takes subgroups alone, 9 takes packages alone, and 42 takes
// neither, though it is not the empty analyzer that 0 and 40 get.
INSTANTIATE_TEST_SUITE_P(Types, KDCPKindTable,
                         ::testing::Values(KDKindCase{0, true, 0, 0}, KDKindCase{3, false, 1, 1},
                                           KDKindCase{12, false, 1, 1}, KDKindCase{18, false, 1, 1},
                                           KDKindCase{34, false, 1, 1}, KDKindCase{13, false, 1, 0}, KDKindCase{42, false, 0, 0}, KDKindCase{9, false, 0, 1},
                                           KDKindCase{40, true, 0, 0}));

struct KDHealthCase {
  int32_t mHitPoints;
  int32_t mMaximum;
  float mTerm;
};

class KDCPHealthTerm : public ::testing::TestWithParam<KDHealthCase> {};

TEST_P(KDCPHealthTerm, OnlyFullHealthCountsAndNoMaximumGivesNothing) {
  EXPECT_FLOAT_EQ(KDCPOTOHealthTerm(GetParam().mHitPoints, GetParam().mMaximum), GetParam().mTerm);
}

// 99 of 100 already gives nothing, so the term is a switch and not a share. In the last row the
// hit points equal the maximum, yet a maximum of 0 still gives 0.
INSTANTIATE_TEST_SUITE_P(Units, KDCPHealthTerm,
                         ::testing::Values(KDHealthCase{100, 100, 0.45f}, KDHealthCase{99, 100, 0.0f},
                                           KDHealthCase{0, 100, 0.0f}, KDHealthCase{50, 0, 0.0f},
                                           KDHealthCase{0, 0, 0.0f}));

struct KDInflationCase {
  int32_t mControllers;
  int32_t mTargets;
  uint32_t mRetry;  ///< 0: no retry entry
};

class KDCPInflationGates : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDInflationCase> {};

TEST_P(KDCPInflationGates, SmallSubgroupsAreNotLookedAtAndFewTargetsWaitLess) {
  const KDInflationCase& c = GetParam();
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, 13, 1700, nullptr);
  KDCPOTOSubGroupFacts theFacts;
  theFacts.mSerialID = 2;
  theFacts.mControllerCount = c.mControllers;
  theFacts.mTargetUnits.assign(static_cast<size_t>(c.mTargets), nullptr);
  // Targets without units never give a target, whatever the draw.
  EXPECT_EQ(theAnalyzer->AnalyzeSubGroupFacts(theFacts, 500), 0.0f);
  if (c.mRetry == 0) {
    EXPECT_TRUE(theAnalyzer->mSubGroupRetryTimes.empty());
  } else {
    EXPECT_EQ(theAnalyzer->mSubGroupRetryTimes[2], 500 + c.mRetry);
  }
}

// Four controllers are too few even with twenty targets, and a subgroup without targets leaves no
// entry either. Between 10 and 11 targets the wait grows from 15000 to 35000.
INSTANTIATE_TEST_SUITE_P(Sizes, KDCPInflationGates,
                         ::testing::Values(KDInflationCase{4, 20, 0}, KDInflationCase{5, 0, 0},
                                           KDInflationCase{10, 10, 15000}, KDInflationCase{10, 11, 35000}));

struct KDProspectCase {
  const char* mName;
  bool mClass;
  bool mTown;
  int32_t mGold;
};

class KDCPProspecting : public KDCPOneTimeAnalyzerTest, public ::testing::WithParamInterface<KDProspectCase> {};

TEST_P(KDCPProspecting, AFailedSearchLeavesTheTargetAtTheOrigin) {
  const KDProspectCase& c = GetParam();
  KDCCCreateUnit theClass;
  theClass.mCreatedClass = 999999;  // no such class: no site is good
  mPlayer->mDifficultyLevel = 2;
  mPlayer->SetResourceAmount(5, c.mGold);
  if (c.mTown) {
    auto* theTown = new KDTown(mPlayer, 3);
    theTown->AddPoint(U2DPoint{4, 4});
    mPlayer->mTowns.push_back(theTown);
  }
  KDCPOTOProspecting theAnalyzer(mPlayer, 42, 1700, c.mClass ? &theClass : nullptr);
  // A value off the origin, so the check below can tell a reset from a field that was left alone.
  // It is set again before Update, which has to clear it through its own search.
  theAnalyzer.mTargetPoint = U2DPoint{7, 7};
  EXPECT_FALSE(theAnalyzer.ShouldFire(1000));
  EXPECT_EQ(theAnalyzer.mTargetPoint, (U2DPoint{0, 0}));
  theAnalyzer.mTargetPoint = U2DPoint{7, 7};
  theAnalyzer.Update(1000);
  EXPECT_EQ(theAnalyzer.mTargetPoint, (U2DPoint{0, 0}));
  // A failed search still moves the next evaluation on by a full interval, and the power stays
  // unused for that later attempt.
  EXPECT_EQ(theAnalyzer.mNextEvaluationTime, 1000 + KDCPOTOProspecting::kInterval);
  EXPECT_FALSE(theAnalyzer.IsUsed());
}

// The rows take away the class, the town or the good site in turn. The last adds 9000 of resource
// 5, which does not help without a site.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPProspecting,
                         ::testing::Values(KDProspectCase{"NoClass", false, true, 0},
                                           KDProspectCase{"NoTown", true, false, 0},
                                           KDProspectCase{"NoGoodSite", true, true, 0},
                                           KDProspectCase{"RichNoGoodSite", true, true, 9000}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPOneTimeAnalyzerTest, TheDifficultyChanceFollowsTheLevel) {
  // Level 5 gets the same 0.005 as level 0, so the chance does not simply rise with the level.
  // This is mDifficultyLevel, not the slider that scales the scores.
  for (auto [theLevel, theChance] : {std::pair{0, 0.005f}, std::pair{1, 0.69f}, std::pair{2, 0.85f}, std::pair{5, 0.005f}}) {
    mPlayer->mDifficultyLevel = theLevel;
    EXPECT_FLOAT_EQ(KDCPOTODifficultyChance(*mPlayer), theChance) << theLevel;
  }
}

TEST_F(KDCPOneTimeAnalyzerTest, ACalamityAnalyzerWithoutAClassNeverCasts) {
  auto theAnalyzer = KDCPMakeOneTimeAnalyzer(mPlayer, 3, 1700, nullptr);
  // The entry carries the same 1700 as the analyzer. It must still be in the list after the failed
  // Fire, so that a power that was not cast is not spent.
  mPlayer->mOneTimeTechs.push_back({1700, 0});
  EXPECT_FALSE(theAnalyzer->Fire());
  EXPECT_FALSE(theAnalyzer->IsUsed());
  ASSERT_EQ(mPlayer->mOneTimeTechs.size(), 1u);
}

}  // namespace
