// The computer player's tuning: difficulty bands, the civilization's
// adjustments of the behaviour table, the accessors' interpolation and the
// cost discount.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

using KDComputerPlayerTuning = KDComputerPlayerFixture;

// A null pointer marks a player that is not run by the computer, while a computer player stores
// its own address. Nature, in seat 2, must not count as a computer player either.
TEST_F(KDComputerPlayerTuning, APlayerPointsToItselfAndNoOtherDoes) {
  Seat("hcp");
  EXPECT_EQ(gWorld.GetKDPlayer(0)->mComputerPlayer, nullptr);
  EXPECT_FALSE(gWorld.GetKDPlayer(0)->IsComputerPlayer());
  EXPECT_EQ(gWorld.GetKDPlayer(1)->mComputerPlayer, gWorld.GetKDPlayer(1));
  EXPECT_TRUE(gWorld.GetKDPlayer(1)->IsComputerPlayer());
  EXPECT_FALSE(gWorld.GetKDPlayer(2)->IsComputerPlayer());
}

struct BandCase {
  int32_t mSlider;
  int32_t mLevel;
};
class KDDifficultyBand : public KDComputerPlayerFixture, public ::testing::WithParamInterface<BandCase> {};
// The level is preset to 1 before the slider moves, so the row with slider 0 expects that 1 to be
// still there afterwards.
TEST_P(KDDifficultyBand, SliderChoosesTheLevel) {
  Seat("hc");
  C(1).SetDifficultyLevel(1);
  C(1).SetDifficulty(GetParam().mSlider);
  EXPECT_EQ(C(1).mDifficultySlider, GetParam().mSlider);
  EXPECT_EQ(C(1).mDifficultyLevel, GetParam().mLevel);
}
// Slider 4 gives the easy level 0, 5 and 7 give level 1, and 8 and 10 give level 2, which pins
// both edges of the middle band.
INSTANTIATE_TEST_SUITE_P(Sliders, KDDifficultyBand,
                         ::testing::Values(BandCase{0, 1}, BandCase{4, 0}, BandCase{5, 1}, BandCase{7, 1},
                                           BandCase{8, 2}, BandCase{10, 2}));

// All three values start at 5. At level 1 only the medium one becomes 9, so the other two still
// add up to 10. Level 3 has no field of its own: the setter changes nothing, and the sum stays 5 +
// 9 + 5 = 19.
TEST_F(KDComputerPlayerTuning, LevelSettersWriteOnlyTheCurrentLevel) {
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.mBoobyTrapRangeEasy = p.mBoobyTrapRangeMedium = p.mBoobyTrapRangeHard = 5;
  p.SetDifficultyLevel(1);
  p.SetBoobyTrapRange(9);
  EXPECT_EQ(p.mBoobyTrapRangeMedium, 9);
  EXPECT_EQ(p.mBoobyTrapRangeEasy + p.mBoobyTrapRangeHard, 10);
  p.SetDifficultyLevel(3);
  p.SetBoobyTrapRange(11);
  EXPECT_EQ(p.mBoobyTrapRangeEasy + p.mBoobyTrapRangeMedium + p.mBoobyTrapRangeHard, 19);
  EXPECT_EQ(p.GetBoobyTrapRange(), 20);  // another level's fixed value
}

struct CostCase {
  bool mDiscount;
  int32_t mAmount;
  int32_t mExpected;
};
class KDAdjustCost : public KDComputerPlayerFixture, public ::testing::WithParamInterface<CostCase> {};
TEST_P(KDAdjustCost, DiscountRoundsHalfUpAndNeverGoesBelowZero) {
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.SetDifficultyLevel(0);
  // The modifier is the percentage of the price that is paid, so a value above 100 raises the
  // cost.
  p.mCostDiscountLevelOfDifficultyEasyModifier = 110;
  p.mCostDiscountApplies = GetParam().mDiscount ? 1 : 0;
  EXPECT_EQ(p.AdjustCost(GetParam().mAmount), GetParam().mExpected);
}
// 15 x 1.1 = 16.5 is rounded to 17. Negative amounts end at 0 with or without the discount.
INSTANTIATE_TEST_SUITE_P(Amounts, KDAdjustCost,
                         ::testing::Values(CostCase{false, 100, 100}, CostCase{false, -5, 0}, CostCase{true, 100, 110},
                                           CostCase{true, 15, 17}, CostCase{true, -20, 0}));

// Per-civilization row 5: civilization 3 (pair at 112) scales by 1.5,
// civilization 4 (pair at 120) overrides with 0, civilization 5 (pair at
// 128) has the neutral pair, civilization 6 (pair at 144) overrides with 7.
const char* const kCivRow5 =
    "[record]\nValue104 = 5\nIndex = 5\nPairs = 1.5 -1 1 0 1 -1 0 0 2 7 1 -1 1 -1 1 -1\n";

struct AdjustCase {
  int32_t mColumn;
  float mExpected;
};
class KDCivilizationAdjustment : public KDComputerPlayerFixture, public ::testing::WithParamInterface<AdjustCase> {};
// In each pair the first number multiplies and the second, unless it is -1, replaces the value
// outright. An override of 0 is therefore a real value and not a missing one.
TEST_P(KDCivilizationAdjustment, ColumnChoosesMultiplierOrOverride) {
  KDTestLoadBehavior({{5, 10, 0, 0.0f}}, kCivRow5);
  EXPECT_FLOAT_EQ(KDComputerPlayerBehaviorTable::GetAdjusted(5, KDComputerPlayerBehaviorTable::kSlotA,
                                                            GetParam().mColumn),
                  GetParam().mExpected);
  // A row the per-civilization table does not hold is never adjusted.
  EXPECT_FLOAT_EQ(KDComputerPlayerBehaviorTable::Adjust(10.0f, 6, GetParam().mColumn), 10.0f);
}
// The table value is 10. Column 3 gives 10 x 1.5 = 15. Column 6 has multiplier 2 and override 7,
// and the result is 7, not 20, so the override wins. Columns without a pair, including -1 and 40,
// leave the 10 alone.
INSTANTIATE_TEST_SUITE_P(Columns, KDCivilizationAdjustment,
                         ::testing::Values(AdjustCase{0, 10.0f}, AdjustCase{1, 10.0f}, AdjustCase{2, 10.0f},
                                           AdjustCase{3, 15.0f}, AdjustCase{4, 0.0f}, AdjustCase{5, 10.0f},
                                           AdjustCase{6, 7.0f}, AdjustCase{12, 10.0f}, AdjustCase{40, 10.0f},
                                           AdjustCase{-1, 10.0f}));

// Seating reads the table once without a visible adjustment; the two explicit reloads then apply
// civilizations 3 and 6 to the same row 5.
TEST_F(KDComputerPlayerTuning, TuningReadsAdjustedValuesForTheCivilization) {
  KDTestLoadBehavior({{5, 3, 4, 5.9f}, {14, 400, 0, 0.0f}, {119, 0, 0, 50.0f}, {4, 2, 3, 4.5f}, {141, 3, 40, 2.5f}},
                     kCivRow5);
  Seat("hc");
  KDComputerPlayer& p = C(1);
  EXPECT_EQ(p.mShipsToMaintainEasy, 3);
  EXPECT_EQ(p.mShipsToMaintainMedium, 4);
  EXPECT_EQ(p.mShipsToMaintainHard, 5);  // C truncated first
  // Row 14 holds the square of the distance: 400 is stored as 20.
  EXPECT_EQ(p.mResourceToDropoffMaximumDistance, 20);
  EXPECT_FLOAT_EQ(p.mMaxSiegePercentForAttackGroup, 0.5f);
  // The 4.5 minutes are cut to 4 before the conversion to milliseconds, giving 240000 and not
  // 270000.
  EXPECT_EQ(p.mAllyTimerHard, 4 * 60000);
  EXPECT_EQ(p.mUnitKindTuning[13].mRoundedValue, 3);
  EXPECT_FLOAT_EQ(p.mUnitKindTuning[13].mPercent, 0.4f);
  EXPECT_EQ(p.mUnitKindTuning[13].mCount, 3);
  p.LoadTuningFromDatabase(3);
  EXPECT_EQ(p.mShipsToMaintainEasy, 4);  // 3 × 1.5 truncated
  // The order of truncation shows here: 5.9 is cut to 5 and then scaled to 7.5, giving 7. Scaling
  // first would give 8.85 and so 8.
  EXPECT_EQ(p.mShipsToMaintainHard, 7);  // 5 × 1.5 = 7.5 truncated
  p.LoadTuningFromDatabase(6);
  EXPECT_EQ(p.mShipsToMaintainMedium, 7);
}

struct DistanceCase {
  int32_t mTable;
  int32_t mRooted;
};
class KDDropoffDistance : public KDComputerPlayerFixture, public ::testing::WithParamInterface<DistanceCase> {};
// The table is loaded before seating because the root is taken when the player reads its tuning,
// not when the distance is used.
TEST_P(KDDropoffDistance, TableValueIsRootedHalfUp) {
  KDTestLoadBehavior({{14, GetParam().mTable, 0, 0.0f}});
  Seat("hc");
  EXPECT_EQ(C(1).mResourceToDropoffMaximumDistance, GetParam().mRooted);
}
// The root of 10 is about 3.16 and is stored as 3; the other rows are exact squares.
INSTANTIATE_TEST_SUITE_P(Values, KDDropoffDistance,
                         ::testing::Values(DistanceCase{400, 20}, DistanceCase{10, 3}, DistanceCase{900, 30},
                                           DistanceCase{0, 0}));

struct SliderCase {
  int32_t mSlider;
  int32_t mShips;
};
class KDOrderedAccessor : public KDComputerPlayerFixture, public ::testing::WithParamInterface<SliderCase> {};
// Easy and medium are equal and hard is higher, so the lower stretch of the slider is flat and the
// upper one climbs. The level fields are written directly, after seating, so no table value takes
// part.
TEST_P(KDOrderedAccessor, InterpolatesAcrossTheSlider) {
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.mShipsToMaintainEasy = 100;
  p.mShipsToMaintainMedium = 100;
  p.mShipsToMaintainHard = 200;
  p.SetDifficulty(GetParam().mSlider);
  EXPECT_EQ(p.GetShipsToMaintain(), GetParam().mShips);
}
// Easy sits at slider 3, medium at 6 and hard at 9. Slider 7 is a third of the way from 100 to
// 200, which is cut to 133. Beyond the ends the value is stretched: 60 is 0.6 of easy at slider 1,
// and 250 is 1.25 of hard at slider 10.
INSTANTIATE_TEST_SUITE_P(Sliders, KDOrderedAccessor,
                         ::testing::Values(SliderCase{10, 250}, SliderCase{1, 60}, SliderCase{3, 100},
                                           SliderCase{6, 100}, SliderCase{7, 133}, SliderCase{9, 200}));

// Easy is now above hard, so the stretch at both ends turns round: slider 1 gives 200 x 1.4 = 280
// and slider 10 gives 100 x 0.75 = 75.
TEST_F(KDComputerPlayerTuning, FallingValuesUseTheFallingFormAndTowersNeverDropToZero) {
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.mShipsToMaintainEasy = 200;
  p.mShipsToMaintainMedium = 100;
  p.mShipsToMaintainHard = 100;
  p.SetDifficulty(1);
  EXPECT_EQ(p.GetShipsToMaintain(), 280);
  p.SetDifficulty(10);
  EXPECT_EQ(p.GetShipsToMaintain(), 75);
  // A target of 1 at a low slider is the case where scaling down could lose the last tower; the
  // answer must remain 1.
  p.mTargetTowerCount = 1;
  p.SetDifficulty(1);
  EXPECT_EQ(p.GetTargetTowerCount(), 1);
}

// Slider 0 means that no slider is in use, so the level alone picks the value. The level is set
// after the slider because a nonzero slider chooses a level itself.
TEST_F(KDComputerPlayerTuning, AttackDelayWithoutSliderTakesTheLevelsValue) {
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.mAttackDelayLevelOfDifficultyEasyModifier = 150;
  p.mAttackDelayLevelOfDifficultyHardModifier = 50;
  p.SetDifficulty(0);
  p.SetDifficultyLevel(0);
  EXPECT_FLOAT_EQ(p.GetAttackDelayModifier(), 1.5f);
  p.SetDifficultyLevel(1);
  // Only easy and hard have a modifier field set here; the medium level answers a neutral 1.0.
  EXPECT_FLOAT_EQ(p.GetAttackDelayModifier(), 1.0f);
  p.SetDifficultyLevel(2);
  EXPECT_FLOAT_EQ(p.GetAttackDelayModifier(), 0.5f);
  p.SetDifficulty(10);  // falling: hard is below easy
  // The falling form applies as for the ships: 0.5 x 0.75 = 0.375.
  EXPECT_FLOAT_EQ(p.GetAttackDelayModifier(), 0.375f);
  p.mDeathMatchInitialAttackModifierEasy = 1.2f;
  p.mDeathMatchInitialAttackModifierMedium = 1.0f;
  p.mDeathMatchInitialAttackModifierHard = 0.8f;
  p.SetDifficulty(0);
  p.SetDifficultyLevel(0);
  // This modifier is stored as a factor already, so 1.2 comes back as it is, without the division
  // by 100 that the attack delay needs.
  EXPECT_FLOAT_EQ(p.GetDeathMatchInitialAttackModifier(), 1.2f);
}

// Index 9 is the last one that answers a stored factor; 10 and -1 fall outside and must give 0
// instead of reading past the table.
TEST_F(KDComputerPlayerTuning, SharedFactorsAnswerZeroOutOfRange) {
  EXPECT_FLOAT_EQ(KDComputerPlayer::GetSharedFactor(1), 0.35f);
  EXPECT_FLOAT_EQ(KDComputerPlayer::GetSharedFactor(9), 1.0f);
  EXPECT_FLOAT_EQ(KDComputerPlayer::GetSharedFactor(10), 0.0f);
  EXPECT_FLOAT_EQ(KDComputerPlayer::GetSharedFactor(-1), 0.0f);
}

}  // namespace
