// Game options: epoch setters, validating copy, map type and size, team
// balancing and the versioned stream.
#include "kadrel/core/KDGameOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/u/URandom.h"
#include "kadrel/core/KDPreferences.h"
#include "engine/u/UEncryption.h"
#include "tests/kadrel/core/KDGameOptionsFixtures.h"

namespace {

// Built anew for each test, so a test may change the tables or the type list without affecting the
// next one.
class KDGameOptionsTest : public ::testing::Test {
 protected:
  KDScopedOptionsWorld mWorld;
};

// ---------------------------------------------------------------------------
// Epochs

struct StartingEpochCase {
  int32_t mEpoch;
  // Passed as the second argument: whether the slots should look for a civilization that fits the
  // new epoch.
  bool mRepick;
  int32_t mCivilizationBefore;
  int32_t mExpectedEpoch;
  int32_t mExpectedCivilization;
};

class KDGameOptionsStartingEpoch : public ::testing::TestWithParam<StartingEpochCase> {
 protected:
  KDScopedOptionsWorld mWorld;
};

// The epoch is clamped to 5..10, so 14 gives 10 and -3 gives 5. Without a re-pick a civilization
// stays even if it does not cover the epoch, as 1 does at epoch 9. Epoch 10 is the exception and
// clears the slots to 0 either way.
TEST_P(KDGameOptionsStartingEpoch, ClampsAndPicksCivilizations) {
  const StartingEpochCase& theCase = GetParam();
  KDGameOptions theOptions;
  for (KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) {
    // All slots start alike, so one expected value is enough to show that the setter reaches each
    // of them.
    theSlot.mCivilization = theCase.mCivilizationBefore;
  }
  theOptions.SetStartingEpoch(theCase.mEpoch, theCase.mRepick);
  EXPECT_EQ(theOptions.mStartingEpoch, theCase.mExpectedEpoch);
  for (const KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) {
    EXPECT_EQ(theSlot.mCivilization, theCase.mExpectedCivilization);
  }
}

// Civilization 1 covers epochs 5..7, 2 covers 6..9, 3 covers 8..9.
INSTANTIATE_TEST_SUITE_P(
    Table, KDGameOptionsStartingEpoch,
    ::testing::Values(StartingEpochCase{14, true, 1, 10, 0},   // 10: every civilization cleared
                      StartingEpochCase{11, false, 2, 10, 0},  // cleared without re-pick too
                      StartingEpochCase{4, false, 1, 5, 1},
                      StartingEpochCase{-3, true, 1, 5, 1},
                      StartingEpochCase{7, true, 1, 7, 1},     // kept: covers epoch 7
                      StartingEpochCase{8, true, 1, 8, 2},     // first that covers 8
                      StartingEpochCase{7, true, 3, 7, 1},     // 3 does not cover 7
                      StartingEpochCase{7, true, 0, 7, 1},     // none is never kept
                      StartingEpochCase{9, false, 1, 9, 1}));  // no re-pick asked

struct EndingEpochCase {
  int32_t mStartingEpoch;
  int32_t mEpoch;
  int32_t mExpected;
};

class KDGameOptionsEndingEpoch : public ::testing::TestWithParam<EndingEpochCase> {
 protected:
  KDScopedOptionsWorld mWorld;
};

// The end is held to 5..9 and may not lie before the start: start 8 with 6 gives 8, and start 5
// with 12 gives 9. A start of 10 sets no lower bound of its own, because no end could reach it;
// there 6 stays 6 and 3 becomes 5.
TEST_P(KDGameOptionsEndingEpoch, ClampsAfterTheStart) {
  KDGameOptions theOptions;
  // Set directly, so the result depends on SetEndingEpoch alone and not on the clamping of the
  // other setter.
  theOptions.mStartingEpoch = GetParam().mStartingEpoch;
  theOptions.SetEndingEpoch(GetParam().mEpoch);
  EXPECT_EQ(theOptions.mEndingEpoch, GetParam().mExpected);
}

INSTANTIATE_TEST_SUITE_P(Table, KDGameOptionsEndingEpoch,
                         ::testing::Values(EndingEpochCase{8, 6, 8}, EndingEpochCase{10, 6, 6},
                                           EndingEpochCase{5, 12, 9}, EndingEpochCase{5, 10, 9},
                                           EndingEpochCase{10, 3, 5}, EndingEpochCase{7, 7, 7},
                                           EndingEpochCase{5, 8, 8}));

// ---------------------------------------------------------------------------
// Copy

struct CopyCase {
  const char* mName;
  // Changes the source before it is copied. The table passes generic lambdas, which std::function
  // turns into calls with the options type.
  std::function<void(KDGameOptions&)> mChangeSource;
  std::function<void(const KDGameOptions&)> mCheck;
};

class KDGameOptionsCopy : public ::testing::TestWithParam<CopyCase> {
 protected:
  KDScopedOptionsWorld mWorld;
};

// Each case changes the source, copies it and looks at the copy. Out-of-range values are replaced
// and not clamped, and the replacement depends on the field: map size and game speed fall back to
// 1, while the game kind, the difficulty values and the wonders fall back to 0.
TEST_P(KDGameOptionsCopy, ReplacesOutOfRangeValues) {
  KDGameOptions theSource;
  // Valid values set before the case's own change, so that a case meets only the rule it names.
  // The ending-epoch case counts on the start of 6: its end of 5 is raised to 6.
  theSource.mMapType = "Plains";
  theSource.mStartingEpoch = 6;
  theSource.mEndingEpoch = 8;
  GetParam().mChangeSource(theSource);
  KDGameOptions theCopy;
  theCopy.Copy(theSource);
  GetParam().mCheck(theCopy);
}

// World bounds of the fake tables: wonders at most 5, unit limit at most
// 1000 (default 200); 4 starting-resource records; 4 game variants.
INSTANTIATE_TEST_SUITE_P(
    Table, KDGameOptionsCopy,
    ::testing::Values(
        CopyCase{"GameKindAboveFive", [](auto& o) { o.mGameKind = 6; },
                 [](const auto& o) { EXPECT_EQ(o.mGameKind, 0); }},
        CopyCase{"GameKindNegative", [](auto& o) { o.mGameKind = -1; },
                 [](const auto& o) { EXPECT_EQ(o.mGameKind, 0); }},
        CopyCase{"GameKindFive", [](auto& o) { o.mGameKind = 5; },
                 [](const auto& o) { EXPECT_EQ(o.mGameKind, 5); }},
        CopyCase{"StartingResourcesAtCount", [](auto& o) { o.mStartingResources = 4; },
                 [](const auto& o) { EXPECT_EQ(o.mStartingResources, 0); }},
        CopyCase{"StartingResourcesLast", [](auto& o) { o.mStartingResources = 3; },
                 [](const auto& o) { EXPECT_EQ(o.mStartingResources, 3); }},
        CopyCase{"StartingResourcesNegative", [](auto& o) { o.mStartingResources = -1; },
                 [](const auto& o) { EXPECT_EQ(o.mStartingResources, 0); }},
        CopyCase{"GameVariantAtCount", [](auto& o) { o.mGameVariant = 4; },
                 [](const auto& o) { EXPECT_EQ(o.mGameVariant, 0); }},
        CopyCase{"GameVariantBelowCount", [](auto& o) { o.mGameVariant = 3; },
                 [](const auto& o) { EXPECT_EQ(o.mGameVariant, 3); }},
        CopyCase{"StartingEpochAboveTenBecomesFive", [](auto& o) { o.mStartingEpoch = 12; },
                 [](const auto& o) {
                   // Copy treats 12 as invalid and takes 5, whereas SetStartingEpoch would clamp
                   // it to 10.
                   EXPECT_EQ(o.mStartingEpoch, 5);
                   // At epoch 10 the slots would have been cleared to 0. Epoch 5 has one
                   // civilization that covers it, which is 1.
                   EXPECT_EQ(o.mPlayerSlots[3].mCivilization, 1);
                 }},
        CopyCase{"EndingEpochBeforeStart", [](auto& o) { o.mEndingEpoch = 5; },
                 [](const auto& o) { EXPECT_EQ(o.mEndingEpoch, 6); }},
        CopyCase{"MapSizeAboveFour", [](auto& o) { o.mMapSize = 5; },
                 [](const auto& o) { EXPECT_EQ(o.mMapSize, 1); }},
        CopyCase{"MapSizeFour", [](auto& o) { o.mMapSize = 4; },
                 [](const auto& o) { EXPECT_EQ(o.mMapSize, 4); }},
        CopyCase{"DifficultyLevelThree", [](auto& o) { o.mDifficultyLevel = 3; },
                 [](const auto& o) { EXPECT_EQ(o.mDifficultyLevel, 0); }},
        CopyCase{"DifficultySliderEleven", [](auto& o) { o.mDifficultySlider = 11; },
                 [](const auto& o) { EXPECT_EQ(o.mDifficultySlider, 0); }},
        CopyCase{"DifficultySliderTen", [](auto& o) { o.mDifficultySlider = 10; },
                 [](const auto& o) { EXPECT_EQ(o.mDifficultySlider, 10); }},
        CopyCase{"GameSpeedFour", [](auto& o) { o.mGameSpeed = 4; },
                 [](const auto& o) { EXPECT_EQ(o.mGameSpeed, 1); }},
        CopyCase{"WondersAboveBound", [](auto& o) { o.mWondersForVictory = 6; },
                 [](const auto& o) { EXPECT_EQ(o.mWondersForVictory, 0); }},
        CopyCase{"WondersAtBound", [](auto& o) { o.mWondersForVictory = 5; },
                 [](const auto& o) { EXPECT_EQ(o.mWondersForVictory, 5); }},
        CopyCase{"UnitLimitUnlimitedKept", [](auto& o) { o.mGameUnitLimit = 80000; },
                 [](const auto& o) { EXPECT_EQ(o.mGameUnitLimit, 80000); }},
        CopyCase{"UnitLimitAtBound", [](auto& o) { o.mGameUnitLimit = 1000; },
                 [](const auto& o) { EXPECT_EQ(o.mGameUnitLimit, 1000); }},
        CopyCase{"UnitLimitAboveBoundTakesDefault", [](auto& o) { o.mGameUnitLimit = 1001; },
                 [](const auto& o) { EXPECT_EQ(o.mGameUnitLimit, 200); }},
        CopyCase{"UnitLimitNegativeIsUnsignedLarge", [](auto& o) { o.mGameUnitLimit = -1; },
                 [](const auto& o) { EXPECT_EQ(o.mGameUnitLimit, 200); }},
        CopyCase{"RandomMapUnknownNameTakesFirstType", [](auto& o) { o.mMapType = "Nowhere"; },
                 [](const auto& o) {
                   // The name and the index are replaced together, so they keep pointing at the
                   // same entry of the type list.
                   EXPECT_EQ(o.mMapType, UWideString("Coastal"));
                   EXPECT_EQ(o.mRandomMapTypeIndex, 0);
                 }},
        CopyCase{"RandomMapKnownNameKeepsIndex", [](auto& o) { o.mMapType = "Random"; },
                 [](const auto& o) {
                   // The index is looked up from the name in the fixture's list, where "Random" is
                   // the third entry.
                   EXPECT_EQ(o.mMapType, UWideString("Random"));
                   EXPECT_EQ(o.mRandomMapTypeIndex, 2);
                 }},
        CopyCase{"ScenarioKeepsAnyName",
                 [](auto& o) {
                   // For this kind the name is not looked up in the list of random-map types, so
                   // an unknown name is kept.
                   o.mGameKind = 2;
                   o.mMapType = "My Scenario";
                   o.mRandomMapTypeIndex = 3;
                 },
                 [](const auto& o) {
                   EXPECT_EQ(o.mMapType, UWideString("My Scenario"));
                   // The source's index of 3 is not carried over; without a matching type the copy
                   // holds 0.
                   EXPECT_EQ(o.mRandomMapTypeIndex, 0);
                 }},
        CopyCase{"CarriedValuesAndFlags",
                 [](auto& o) {
                   o.mText1 = "one";
                   // This text, mExtraSetting and mValueF do not travel in the stream, but Copy
                   // has to carry them.
                   o.mText3 = "three";
                   o.mProtectedText = "secret";
                   // A value other than 1 shows that Copy takes the byte as it is.
                   o.mText1Valid = 7;
                   o.mExtraSetting = 9;
                   o.mCheatCodes = 1;
                   o.mFlagD = 1;
                   o.mFlagE = 1;
                   o.mFlagH = 1;
                   // Differs from the value of a fresh object, so the check can tell a copied flag
                   // from one that was left alone.
                   o.mFlagA = 0;
                   o.mPlayerSlots[4].mName = "Ana";
                   o.mPlayerSlots[4].mValueF = 12;
                 },
                 [](const auto& o) {
                   EXPECT_EQ(o.mText1, UWideString("one"));
                   EXPECT_EQ(o.mText3, UWideString("three"));
                   EXPECT_EQ(o.mProtectedText, UWideString("secret"));
                   EXPECT_EQ(o.mText1Valid, 7);
                   EXPECT_EQ(o.mExtraSetting, 9);
                   EXPECT_EQ(o.mCheatCodes, 1);
                   EXPECT_EQ(o.mFlagD, 1);
                   EXPECT_EQ(o.mFlagE, 0);  // always cleared
                   EXPECT_EQ(o.mFlagH, 1);
                   EXPECT_EQ(o.mFlagA, 1);  // never copied
                   EXPECT_EQ(o.mPlayerSlots[4].mName, UWideString("Ana"));
                   EXPECT_EQ(o.mPlayerSlots[4].mValueF, 12);
                 }}),
    [](const ::testing::TestParamInfo<CopyCase>& inInfo) {
      // The name becomes part of the test's name, so it must be unique in the table and free of
      // spaces and punctuation.
      return std::string(inInfo.param.mName);
    });

// An unknown name normally falls back to the first type. With an empty list there is no first
// type, so the copy must end with an empty name and index 0 and not read past the list.
TEST_F(KDGameOptionsTest, CopyOfRandomMapWithoutAnyTypesLeavesTheNameEmpty) {
  // The fixture saved the earlier list before it installed its own, so clearing this one is undone
  // when the test ends.
  KDRandomMap::sRandomMapGenerators.clear();
  KDGameOptions theSource;
  theSource.mMapType = "Plains";
  KDGameOptions theCopy;
  theCopy.Copy(theSource);
  EXPECT_TRUE(theCopy.mMapType.IsEmpty());
  EXPECT_EQ(theCopy.mRandomMapTypeIndex, 0);
}

// The lock belongs to the object and not to its values. A copy gets one of its own, and an
// assignment keeps the one that is there, since other code may be holding that pointer. Both paths
// validate like Copy: map size 9 becomes 1.
TEST_F(KDGameOptionsTest, CopyConstructionAndAssignmentValidateAndKeepTheirOwnLock) {
  KDGameOptions theSource;
  theSource.mMapSize = 9;
  const KDGameOptions theCopy(theSource);
  EXPECT_EQ(theCopy.mMapSize, 1);
  ASSERT_NE(theCopy.GetLock(), nullptr);
  EXPECT_NE(theCopy.GetLock(), theSource.GetLock());
  KDGameOptions theAssigned;
  // Fetched before the assignment, as afterwards there would be nothing to compare with.
  TSReadWriteLock* const theLock = theAssigned.GetLock();
  theAssigned = theSource;
  EXPECT_EQ(theAssigned.GetLock(), theLock);
  EXPECT_EQ(theAssigned.mMapSize, 1);
}

// An unknown name is stored but leaves the index of the last known type, so after "Custom Map" the
// index still says 1. The index therefore describes mMapType only when that name is in the list.
TEST_F(KDGameOptionsTest, SetMapTypeStoresTheIndexOnlyForKnownTypes) {
  KDGameOptions theOptions;
  theOptions.SetMapType("Plains");
  EXPECT_EQ(theOptions.mRandomMapTypeIndex, 1);
  theOptions.SetMapType("Custom Map");
  EXPECT_EQ(theOptions.mMapType, UWideString("Custom Map"));
  EXPECT_EQ(theOptions.mRandomMapTypeIndex, 1);
}

// Maps are square, and each size from 0 to 4 has a fixed side. A size outside that range gives 0
// by 0, which a caller has to expect because the member can be set without validation.
TEST_F(KDGameOptionsTest, MapDimensionsBySize) {
  const struct {
    int32_t mSize;
    int32_t mSide;
  } kCases[] = {{0, 48}, {1, 58}, {2, 76}, {3, 106}, {4, 160}, {5, 0}, {-1, 0}};
  for (const auto& theCase : kCases) {
    KDGameOptions theOptions;
    theOptions.mMapSize = theCase.mSize;
    // Neither a valid side nor the 0 of an invalid size, so an output that is never written fails
    // the check.
    int32_t theWidth = -1;
    int32_t theHeight = -1;
    theOptions.GetMapDimensions(theWidth, theHeight);
    EXPECT_EQ(theWidth, theCase.mSide) << "size " << theCase.mSize;
    EXPECT_EQ(theHeight, theCase.mSide) << "size " << theCase.mSize;
  }
}

TEST_F(KDGameOptionsTest, Text1IsGivenOnlyWhenMarkedValid) {
  KDGameOptions theOptions;
  // Filled beforehand to show that a refused request clears the caller's text and does not leave
  // the old one standing.
  UWideString theText = "stale";
  theOptions.mText1 = "Caravan";
  EXPECT_FALSE(theOptions.GetText1(theText));
  EXPECT_TRUE(theText.IsEmpty());
  // The flag alone decides: the same text was refused a moment ago although it was not empty.
  theOptions.mText1Valid = 1;
  EXPECT_TRUE(theOptions.GetText1(theText));
  EXPECT_EQ(theText, UWideString("Caravan"));
}

}  // namespace

namespace {

// The preferences are global and are put back at the end. The checks use EXPECT throughout,
// because a failing ASSERT would leave the function early and hand the changed preferences to
// later tests.
TEST_F(KDGameOptionsTest, ResetToDefaultsStartsFromThePreferences) {
  KDPreferenceData& thePreferences = gPreferences.GetData();
  const KDPreferenceData theSaved = thePreferences;
  // Set here but expected as 0 below: the lock is reset even when the preferences have it on,
  // while the protected text is taken over.
  thePreferences.mGameOptions.mLockTeams = 1;
  thePreferences.mGameOptions.mProtectedText = "kept";
  thePreferences.mGameOptions.mDifficultyLevel = 2;
  thePreferences.mLastDifficultyLevel = 2;
  // One above the highest valid slider value of 10, so the reset must replace it with 0, while the
  // level of 2 is valid and stays.
  thePreferences.mLastDifficultySlider = 11;

  KDGameOptions theOptions;
  // From here the object gets values that differ from the defaults, so a member the reset forgets
  // is noticed.
  theOptions.mGameKind = 4;
  theOptions.mText1 = "old";
  theOptions.mFlagA = 0;
  theOptions.mFlagH = 1;
  theOptions.mPlayerSlots[2].mName = "Old Player";
  theOptions.ResetToDefaults();

  EXPECT_EQ(theOptions.mGameKind, 0);
  EXPECT_EQ(theOptions.mStartingResources, 3);  // the last of four records
  EXPECT_EQ(theOptions.mGameVariant, 0);
  EXPECT_EQ(theOptions.mStartingEpoch, 10);
  // The end lies before the start here. That is allowed for a start of 10, the same exception
  // SetEndingEpoch makes.
  EXPECT_EQ(theOptions.mEndingEpoch, 9);
  EXPECT_EQ(theOptions.mMapType, UWideString("Coastal"));
  EXPECT_TRUE(theOptions.mText1.IsEmpty());
  EXPECT_EQ(theOptions.mMapSize, 1);
  EXPECT_EQ(theOptions.mExtraSetting, 4);
  // A new game has a world entry of its own. The 200 of entry 26 is what Copy uses to replace a
  // limit that is too high.
  EXPECT_EQ(theOptions.mGameUnitLimit, 300);  // world entry 27
  EXPECT_EQ(theOptions.mWondersForVictory, 1);
  EXPECT_EQ(theOptions.mGameSpeed, 1);
  EXPECT_EQ(theOptions.mVictoryChangeAllowed, 0);
  EXPECT_EQ(theOptions.mLockTeams, 0);
  EXPECT_EQ(theOptions.mCheatCodes, 1);
  EXPECT_EQ(theOptions.mFlagA, 1);
  EXPECT_EQ(theOptions.mFlagH, 0);
  EXPECT_EQ(theOptions.mDifficultyLevel, 2);
  EXPECT_EQ(theOptions.mDifficultySlider, 0);  // 11 is out of range
  EXPECT_EQ(theOptions.mProtectedText, UWideString("kept"));
  for (const KDPlayerSlotOptions& theSlot : theOptions.mPlayerSlots) {
    // Compares the slot as a whole, so the old name in slot 2 has to be gone as well.
    EXPECT_EQ(theSlot, gDefaultPlayerSlotOptions);
  }
  // Must stay the last step, after all checks that depend on the changed preferences.
  thePreferences = theSaved;
}

}  // namespace
