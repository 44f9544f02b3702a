// The computer player's tuning values: read from the behaviour table and
// adjusted for the civilization, and chosen or interpolated by difficulty.
#include <array>
#include <cmath>

#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/ai/KDComputerPlayerFields.h"
#include "kadrel/core/KDGameOptions.h"
#include "kadrel/world/KDWorld.h"

namespace {
using Table = KDComputerPlayerBehaviorTable::Slot;
// Fills the player's tuning fields from the behaviour table and later turns them into values for
// the current difficulty. LoadTuningFromDatabase must run before the accessors can give table
// values; it stores the easy, medium and hard figures unblended. Accessors that follow the slider
// pass these through Rising or Falling, and most of them fall back to the level through ByLevel
// when the slider is 0. Others look at the level alone. Percent figures become factors either
// while loading or in the accessor, so a caller must not scale them again.
constexpr Table kA = KDComputerPlayerBehaviorTable::kSlotA;
constexpr Table kB = KDComputerPlayerBehaviorTable::kSlotB;
constexpr Table kC = KDComputerPlayerBehaviorTable::kSlotC;

/// The attack-subgroup factors.
constexpr std::array<float, 10> kSharedFactors = {0.75f, 0.35f, 0.95f, 0.55f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kSliderThird = 0.33333334f;

// inBefore is applied ahead of the civilization's adjustment, so a percentage is already a
// fraction when it is adjusted: 45 with 0.01 enters as 0.45.
float ReadTuning(int32_t inRow, Table inSlot, int32_t inColumn, float inBefore = 1.0f) {
  return KDComputerPlayerBehaviorTable::Adjust(KDComputerPlayerBehaviorTable::GetBase(inRow, inSlot, false) * inBefore,
                                               inRow, inColumn);
}

/// The rising form over the slider d (compared unsigned).
float Rising(int32_t inSlider, float inEasy, float inMedium, float inHard) {
  // Sliders 3, 6 and 9 give exactly the easy, medium and hard values. With 10, 20 and 30, slider 1
  // gives 6, 5 gives about 16.7, 8 gives about 26.7 and 10 gives 37.5. Slider 0 gives 0, so a
  // caller must handle it first if it wants the level's value. A negative slider becomes a huge
  // unsigned number and ends in the last branch.
  const auto d = static_cast<uint32_t>(inSlider);
  const float f = static_cast<float>(inSlider);
  if (d == 0) return 0.0f;
  if (d <= 3) return inEasy * (1.0f - (3.0f - f) * 0.2f);
  if (d <= 5) return inEasy + (f - 3.0f) * kSliderThird * (inMedium - inEasy);
  if (d <= 8) return inMedium + (f - 6.0f) * kSliderThird * (inHard - inMedium);
  return inHard * (1.0f + (f - 9.0f) * 0.25f);
}
/// The falling form.
float Falling(int32_t inSlider, float inEasy, float inMedium, float inHard) {
  // The mirror of Rising, with the same fixed points at 3, 6 and 9: for 30, 20 and 10, slider 1
  // gives 42, 6 gives 20 and 10 gives 7.5. Past 9 it loses a quarter of the hard value for each
  // step, reaching 0 at 13 and changing sign beyond that.
  const auto d = static_cast<uint32_t>(inSlider);
  const float f = static_cast<float>(inSlider);
  if (d == 0) return 0.0f;
  if (d <= 3) return inEasy * (1.0f + (3.0f - f) * 0.2f);
  if (d <= 5) return inEasy - (f - 3.0f) * kSliderThird * (inEasy - inMedium);
  if (d <= 8) return inMedium - (f - 6.0f) * kSliderThird * (inMedium - inHard);
  return inHard * (1.0f - (f - 9.0f) * 0.25f);
}
/// Rising when the values rise, falling otherwise.
float Ordered(int32_t inSlider, float inEasy, float inMedium, float inHard) {
  // Between sliders 3 and 9 both forms compute the same line through the three values; the choice
  // matters only below 3 and above 9. Equal values count as rising, so 10, 10, 10 gives 6 at
  // slider 1. Values in mixed order take the falling form.
  return inEasy <= inMedium && inMedium <= inHard ? Rising(inSlider, inEasy, inMedium, inHard)
                                                  : Falling(inSlider, inEasy, inMedium, inHard);
}
float AsFloat(int32_t inValue) { return static_cast<float>(inValue); }
}  // namespace

// Needs both option values to match; without options the game is an ordinary one. Timers, spending
// and the population limit branch on this.
bool KDIsDeathMatchGame() {
  const KDGameOptions* const theOptions = gWorld.mGameOptions;
  return theOptions != nullptr && theOptions->mStartingResources == 1 && theOptions->mFlagC == 0;
}

bool KDIsGameVariantOne() { return gWorld.mGameOptions != nullptr && gWorld.mGameOptions->mGameVariant == 1; }

// An index outside the array gives 0 and not the neutral 1, so a product with it vanishes.
float KDComputerPlayer::GetSharedFactor(int32_t inIndex) {
  return inIndex >= 0 && static_cast<size_t>(inIndex) < kSharedFactors.size() ? kSharedFactors[inIndex] : 0.0f;
}

// Writes each listed field through its member pointer, so adding a plain tuning value means adding
// a row to the list and no code here. The unit kinds are read separately below because their slots
// go to different fields.
void KDComputerPlayer::LoadTuningFromDatabase(int32_t inColumn) {
  for (const KDCPTuningRead& theRead : KDCPTuningReads()) {
    // The order is fixed: table value, factor before, adjustment for the civilization, factor
    // after. Moving a factor across the adjustment can change the result.
    const float theBase =
        KDComputerPlayerBehaviorTable::GetBase(theRead.mRow, theRead.mSlot, theRead.mTruncateC) * theRead.mBefore;
    const float theValue = KDComputerPlayerBehaviorTable::Adjust(theBase, theRead.mRow, inColumn);
    if (theRead.mField.mKind == KDCPField::kFloat) {
      this->*theRead.mField.mFloat = theValue * theRead.mAfter;
    } else {
      // The fraction is cut off before the factor is applied: 2.7 with a factor of 1000 gives
      // 2000, not 2700. The factor is itself cut to a whole number, so 0.5 would make the field 0.
      this->*theRead.mField.mInt = static_cast<int32_t>(std::trunc(theValue)) * static_cast<int32_t>(theRead.mAfter);
    }
  }
  // Replaces the stored distance by its rounded root, 400 becoming 20. It works on the field
  // itself, so it must follow the loop and run once for each load.
  mResourceToDropoffMaximumDistance = KDCPRoundHalfUp(std::sqrt(AsFloat(mResourceToDropoffMaximumDistance)));

  // Unit kinds: (index, row, whether A is a second percent rather than a count)
  struct KindRow {
    uint32_t mIndex;
    int32_t mRow;
    bool mSecondPercent;
  };
  // Index 4 has no row and keeps what it held; index 13 is read after the loop because its slot C
  // is stored differently.
  static constexpr KindRow kKindRows[] = {{0, 49, false},  {1, 50, false},  {2, 51, false},  {3, 52, false},
                                          {5, 128, true},  {6, 129, false}, {7, 130, false}, {8, 136, true},
                                          {9, 137, false}, {10, 138, false}, {11, 139, false}, {12, 140, false}};
  // Only ever grows the vector, and must come before the loop and the reference to entry 13, as a
  // resize could leave such a reference dangling.
  if (mUnitKindTuning.size() < kUnitKinds) mUnitKindTuning.resize(kUnitKinds);
  for (const KindRow& theRow : kKindRows) {
    KDCPUnitKindTuning& theKind = mUnitKindTuning[theRow.mIndex];
    theKind.mValue = ReadTuning(theRow.mRow, kC, inColumn);
    theKind.mPercent = ReadTuning(theRow.mRow, kB, inColumn, 0.01f);
    // Slot A has two meanings: a percentage turned into a fraction, or a count cut to a whole
    // number. Only the matching field is written, and the other keeps its earlier value.
    if (theRow.mSecondPercent) {
      theKind.mSecondPercent = ReadTuning(theRow.mRow, kA, inColumn, 0.01f);
    } else {
      theKind.mCount = static_cast<int32_t>(std::trunc(ReadTuning(theRow.mRow, kA, inColumn)));
    }
  }
  KDCPUnitKindTuning& theLast = mUnitKindTuning[13];
  // Here slot C is rounded and goes to mRoundedValue; mValue of this entry is not written.
  theLast.mRoundedValue = KDCPRoundHalfUp(ReadTuning(141, kC, inColumn));
  theLast.mPercent = ReadTuning(141, kB, inColumn, 0.01f);
  theLast.mCount = static_cast<int32_t>(std::trunc(ReadTuning(141, kA, inColumn)));
}

// ------------------------------------------------------------ accessors
template <class T>
T KDComputerPlayer::ByLevel(T inEasy, T inMedium, T inHard, T inOther) const {
  // Any level other than 0, 1 or 2 takes inOther, so each accessor chooses its own fallback.
  switch (mDifficultyLevel) {
    case 0:
      return inEasy;
    case 1:
      return inMedium;
    case 2:
      return inHard;
    default:
      return inOther;
  }
}

int32_t KDComputerPlayer::OrderedByLevel(int32_t inEasy, int32_t inMedium, int32_t inHard) const {
  // The slider takes precedence over the level. The result is rounded after blending: 10, 20 and
  // 30 at slider 5 give 17. An unknown level counts as easy.
  if (mDifficultySlider != 0)
    return KDCPRoundHalfUp(Ordered(mDifficultySlider, AsFloat(inEasy), AsFloat(inMedium), AsFloat(inHard)));
  return ByLevel(inEasy, inMedium, inHard, inEasy);
}

int32_t KDComputerPlayer::GetAllyTimer() const { return OrderedByLevel(mAllyTimerEasy, mAllyTimerMedium, mAllyTimerHard); }

// There is no stored medium value; the mean of the two ends stands in. With 150 and 50 the medium
// is 100, so slider 3 gives a factor of 1.5 and slider 6 gives 1.0. SetNextCombatTime multiplies
// the drawn minutes by it.
float KDComputerPlayer::GetAttackDelayModifier() const {
  const float e = AsFloat(mAttackDelayLevelOfDifficultyEasyModifier);
  const float h = AsFloat(mAttackDelayLevelOfDifficultyHardModifier);
  const float m = (e + h) / 2.0f;
  // Without a slider the level's value serves, as for every other accessor;
  // the slider forms alone would give 0 and the shortest first attack.
  if (mDifficultySlider == 0) return ByLevel(e, m, h, m) * 0.01f;
  return (h < e ? Falling(mDifficultySlider, e, m, h) : Rising(mDifficultySlider, e, m, h)) * 0.01f;
}

// The medium is fixed at 1.0, which leaves the drawn time unchanged at slider 6. The rising form
// is chosen only if 1.0 lies between the easy and the hard value in that order.
float KDComputerPlayer::GetAttackFrequencyModifier() const {
  const float e = AsFloat(mAttackFrequencyLevelOfDifficultyEasyModifier) * 0.01f;
  const float h = AsFloat(mAttackFrequencyLevelOfDifficultyHardModifier) * 0.01f;
  if (mDifficultySlider == 0) return ByLevel(e, 1.0f, h, 1.0f);
  return e <= 1.0f && 1.0f <= h ? Rising(mDifficultySlider, e, 1.0f, h) : Falling(mDifficultySlider, e, 1.0f, h);
}

// Blends whole percentages first and turns the result into a factor last; an unknown level counts
// as easy.
float KDComputerPlayer::OrderedPercent(float inEasy, float inMedium, float inHard) const {
  const float theValue = mDifficultySlider != 0 ? Ordered(mDifficultySlider, inEasy, inMedium, inHard)
                                                : ByLevel(inEasy, inMedium, inHard, inEasy);
  return theValue * 0.01f;
}

float KDComputerPlayer::GetAttackGroupSizeModifier() const {
  return OrderedPercent(AsFloat(mAttackGroupSizeLevelOfDifficultyEasyModifier),
                        AsFloat(mAttackGroupSizeLevelOfDifficultyMediumModifier),
                        AsFloat(mAttackGroupSizeLevelOfDifficultyHardModifier));
}

// Follows the level alone, so moving the slider without the level does not change it.
int32_t KDComputerPlayer::GetBoobyTrapClumpFactor() const {
  return ByLevel(mBoobyTrapClumpFactorEasy, mBoobyTrapClumpFactorMedium, mBoobyTrapClumpFactorHard, 1);
}

int32_t KDComputerPlayer::GetBoobyTrapRange() const {
  return ByLevel(mBoobyTrapRangeEasy, mBoobyTrapRangeMedium, mBoobyTrapRangeHard, 20);
}

// The medium comes from the cost percentage and not from a difficulty field; it also serves for an
// unknown level.
float KDComputerPlayer::GetCostDiscountFactor() const {
  const float e = AsFloat(mCostDiscountLevelOfDifficultyEasyModifier) * 0.01f;
  const float m = mAICostPercentage * 0.01f;
  const float h = AsFloat(mCostDiscountLevelOfDifficultyHardModifier) * 0.01f;
  if (mDifficultySlider != 0) return Ordered(mDifficultySlider, e, m, h);
  return ByLevel(e, m, h, m);
}

// The stored values are factors already, so no 0.01 is applied here, unlike in the ordinary attack
// frequency.
float KDComputerPlayer::GetDeathMatchAttackFrequencyModifier() const {
  const float e = mDeathMatchAttackFrequencyModifierEasy;
  const float m = mDeathMatchAttackFrequencyModifierMedium;
  const float h = mDeathMatchAttackFrequencyModifierHard;
  return mDifficultySlider != 0 ? Ordered(mDifficultySlider, e, m, h) : ByLevel(e, m, h, 1.0f);
}

float KDComputerPlayer::GetDeathMatchInitialAttackModifier() const {
  const float e = mDeathMatchInitialAttackModifierEasy;
  const float m = mDeathMatchInitialAttackModifierMedium;
  const float h = mDeathMatchInitialAttackModifierHard;
  // Without a slider the level's value, as for the attack delay.
  if (mDifficultySlider == 0) return ByLevel(e, m, h, 1.0f);
  // Only the two ends decide the direction. Ordered would also look at the medium and could take
  // the other form when that lies outside them.
  return e > h ? Falling(mDifficultySlider, e, m, h) : Rising(mDifficultySlider, e, m, h);
}

int32_t KDComputerPlayer::GetDefenseTimer() const { return OrderedByLevel(mDefenseTimerEasy, mDefenseTimerMedium, mDefenseTimerHard); }

int32_t KDComputerPlayer::GetDeathMatchDefenseTimer() const { return OrderedByLevel(mDefenseTimerDeathMatchEasy, mDefenseTimerDeathMatchMedium, mDefenseTimerDeathMatchHard); }

// In a death match one factor replaces the levels, the same one ScheduleEpochCatchUp uses for its
// maximum.
float KDComputerPlayer::GetEpochAdvanceFrequencyModifier() const {
  if (KDIsDeathMatchGame()) return mEpochCatchUpModifierDeathMatch;
  return ByLevel(AsFloat(mEpochAdvanceFrequencyLevelOfDifficultyEasyModifier) * 0.01f, 1.0f,
                 AsFloat(mEpochAdvanceFrequencyLevelOfDifficultyHardModifier) * 0.01f, 1.0f);
}

// In seconds, as SetNextExpansionTime multiplies by 1000. An unknown level takes the hard interval
// here, while most whole-number accessors take the easy one.
int32_t KDComputerPlayer::GetExpansionInterval() const {
  const int32_t e = mExpansionIntervalEasy, m = mExpansionIntervalMedium, h = mExpansionIntervalHard;
  if (mDifficultySlider != 0) return KDCPRoundHalfUp(Ordered(mDifficultySlider, AsFloat(e), AsFloat(m), AsFloat(h)));
  return ByLevel(e, m, h, h);
}

// In minutes. The fallback of 60000 amounts to 3,600,000,000 ms, over 41 days; it fits an unsigned
// clock value but not a signed one, hence the unsigned comparison in IsTimeForIslandExpansion.
int32_t KDComputerPlayer::GetIslandExpansionInterval() const {
  return ByLevel(mIslandExpansionIntervalEasy, mIslandExpansionIntervalMedium, mIslandExpansionIntervalHard, 60000);
}

// One stored count spans the range from half to double. For 5 the whole-number half is 2, so
// sliders 3, 6 and 9 give 2, 5 and 10.
int32_t KDComputerPlayer::GetMaximumTowerCount() const {
  const int32_t t = mMaximumTowerCount;
  return mDifficultySlider != 0 ? KDCPRoundHalfUp(Rising(mDifficultySlider, AsFloat(t / 2), AsFloat(t), AsFloat(2 * t))) : t;
}

int32_t KDComputerPlayer::GetMilitaryBuildingBonus() const {
  return ByLevel(mMilitaryBuildingBonusEasy, mMilitaryBuildingBonusMedium, mMilitaryBuildingBonusHard,
                 mMilitaryBuildingBonusEasy);
}

int32_t KDComputerPlayer::GetDeathMatchMilitaryBuildingBonus() const {
  return ByLevel(mMilitaryBuildingBonusDeathMatchEasy, mMilitaryBuildingBonusDeathMatchMedium,
                 mMilitaryBuildingBonusDeathMatchHard, mMilitaryBuildingBonusDeathMatchEasy);
}

float KDComputerPlayer::GetPopLimitAdjustModifier() const {
  return OrderedPercent(AsFloat(mPopLimitAdjustLevelOfDifficultyEasyModifier),
                        AsFloat(mPopLimitAdjustLevelOfDifficultyMediumModifier),
                        AsFloat(mPopLimitAdjustLevelOfDifficultyHardModifier));
}

float KDComputerPlayer::GetPriestTowerPercent() const {
  return ByLevel(mPriestTowerPercentEasy, mPriestTowerPercentMedium, mPriestTowerPercentHard, 0.0f);
}

float KDComputerPlayer::GetRandomResearchModifier() const {
  return ByLevel(AsFloat(mRandomResearchLevelOfDifficultyEasyModifier) * 0.01f, 1.0f,
                 AsFloat(mRandomResearchLevelOfDifficultyHardModifier) * 0.01f, 1.0f);
}

// OfferResignation multiplies the largest human population by this factor and makes the offer only
// if the product is greater than its own population: at 50 percent against 100, a player with 49
// may offer and one with 50 may not.
float KDComputerPlayer::GetResignationPercent() const {
  return OrderedPercent(mResignationPercentEasy, mResignationPercentMedium, mResignationPercentHard);
}

int32_t KDComputerPlayer::GetShipsToMaintain() const { return OrderedByLevel(mShipsToMaintainEasy, mShipsToMaintainMedium, mShipsToMaintainHard); }

int32_t KDComputerPlayer::GetDeathMatchShipsToMaintain() const { return OrderedByLevel(mShipsToMaintainDeathMatchEasy, mShipsToMaintainDeathMatchMedium, mShipsToMaintainDeathMatchHard); }

// This and the two forms below have no fallback to the level, so a slider of 0 gives 0.
float KDComputerPlayer::ScaleByDifficulty(float inEasy, float inMedium, float inHard) const {
  return Rising(mDifficultySlider, inEasy, inMedium, inHard);
}

float KDComputerPlayer::ScaleDownByDifficulty(float inEasy, float inMedium, float inHard) const {
  return Falling(mDifficultySlider, inEasy, inMedium, inHard);
}

int32_t KDComputerPlayer::ScaleDownByDifficulty(int32_t inEasy, int32_t inMedium, int32_t inHard) const {
  return KDCPRoundHalfUp(Falling(mDifficultySlider, AsFloat(inEasy), AsFloat(inMedium), AsFloat(inHard)));
}

int32_t KDComputerPlayer::GetTargetTowerCount() const {
  const int32_t t = mTargetTowerCount;
  if (mDifficultySlider == 0) return t;
  const int32_t theCount = KDCPRoundHalfUp(Rising(mDifficultySlider, AsFloat(t / 2), AsFloat(t), AsFloat(2 * t)));
  // The slider can round a small count down to nothing: a target of 1 has a half of 0 and gives 0
  // at slider 3, which is raised to 1. Without a slider the stored count is returned as it is,
  // even 0.
  return theCount < 1 ? 1 : theCount;
}

// Falls as the slider rises: a stored 1.0 gives 2.0 at slider 3, 1.0 at 6, 0.5 at 9 and 0.375 at
// 10.
float KDComputerPlayer::GetTowerBuildingModifier() const {
  const float t = mTowerBuildingModifier;
  return mDifficultySlider != 0 ? Falling(mDifficultySlider, 2.0f * t, t, t / 2.0f) : t;
}

int32_t KDComputerPlayer::GetTownGuardUpdateTime() const { return OrderedByLevel(mTownGuardUpdateTimeEasy, mTownGuardUpdateTimeMedium, mTownGuardUpdateTimeHard); }

int32_t KDComputerPlayer::GetDeathMatchTownGuardUpdateTime() const { return OrderedByLevel(mTownGuardUpdateTimeDeathMatchEasy, mTownGuardUpdateTimeDeathMatchMedium, mTownGuardUpdateTimeDeathMatchHard); }
