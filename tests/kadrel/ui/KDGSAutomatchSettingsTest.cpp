// The automatch settings table: what a stored value shows and what an
// entry stores, and the map combo's entries.
#include <gtest/gtest.h>

#include "kadrel/ui/KDGSAutomatchSettings.h"

namespace {

// Checks the conversions between a setting's stored value, its combo selection and its label, then
// that no two rows share a control, then the map combo's entries. Storing and showing are separate
// mappings that need not undo each other: game variant 2 shows selection 2, but selection 2 stores
// 3. A value or selection without an entry falls back to 0 instead of failing.
TEST(KDGSAutomatchSettings, StoredValuesAndEntries) {
  struct Case {
    const char* mName;
    KDGSSetting mSetting;
    int32_t mStored;
    int32_t mSelection;
    uint32_t mLabel;
  };
  // The label follows the stored value and not the selection: epochs 2 and 0 both select entry 0,
  // yet their labels are 34680 and 34679.
  const Case kCases[] = {
      {"middle-age civilization without an entry", KDGSSetting::kMiddleAgeCiv, 7, 0, 34673},
      {"middle-age civilization 10", KDGSSetting::kMiddleAgeCiv, 10, 4, 34677},
      {"world-war civilization 11", KDGSSetting::kWorldWarCiv, 11, 5, 34671},
      {"game variant 3", KDGSSetting::kGameVariant, 3, 2, 34752},
      {"game variant 2 shows the third entry", KDGSSetting::kGameVariant, 2, 2, 34752},
      {"epoch 2", KDGSSetting::kEpoch, 2, 0, 34680},
      {"epoch 0", KDGSSetting::kEpoch, 0, 0, 34679},
      {"four players", KDGSSetting::kPlayers, 1, 1, 34781},
      {"players above 1", KDGSSetting::kPlayers, 3, 0, 34783},
  };
  for (const Case& theCase : kCases) {
    EXPECT_EQ(KDGSSelectionOfValue(theCase.mSetting, theCase.mStored), theCase.mSelection) << theCase.mName;
    EXPECT_EQ(KDGSLabelString(theCase.mSetting, theCase.mStored), theCase.mLabel) << theCase.mName;
  }
  EXPECT_EQ(KDGSValueOfSelection(KDGSSetting::kGameVariant, 2), 3);
  EXPECT_EQ(KDGSValueOfSelection(KDGSSetting::kWorldWarCiv, 1), 6);
  // Selection 9 lies past the civilization entries and stores 0.
  EXPECT_EQ(KDGSValueOfSelection(KDGSSetting::kMiddleAgeCiv, 9), 0);
}

TEST(KDGSAutomatchSettings, EveryRowHasItsOwnControls) {
  for (const KDGSSettingRow& theRow : KDGSAutomatchSettingRows()) {
    for (const KDGSSettingRow& theOther : KDGSAutomatchSettingRows()) {
      if (&theRow == &theOther) continue;
      EXPECT_NE(theRow.mWelcomeCombo, theOther.mWelcomeCombo);
      EXPECT_NE(theRow.mLobbyCombo, theOther.mLobbyCombo);
      EXPECT_NE(theRow.mWaitingLabel, theOther.mWaitingLabel);
    }
  }
}

TEST(KDGSAutomatchSettings, MapEntriesKeepTheirTypeIndex) {
  // Type 1 has no display name: later entries still stand for their own type.
  const auto theEntries = KDGSMapEntries(
      4, [](uint32_t inType) { return inType == 1 ? 0 : 27000 + static_cast<int32_t>(inType); },
      [](uint32_t inType) { return "type " + std::to_string(inType); });
  // Of types 0 to 3, type 1 is dropped, so selections 0, 1 and 2 stand for types 0, 2 and 3.
  // Selection 3 is past the end and gives -1.
  ASSERT_EQ(theEntries.size(), 3u);
  EXPECT_EQ(KDGSMapTypeOfSelection(theEntries, 1), 2);
  EXPECT_EQ(KDGSMapTypeOfSelection(theEntries, 2), 3);
  EXPECT_EQ(KDGSMapTypeOfSelection(theEntries, 3), -1);
  EXPECT_EQ(KDGSMapSelectionOfType(theEntries, 3), 2);
  EXPECT_EQ(KDGSMapSelectionOfType(theEntries, 1), 0);   // nameless: no entry
  EXPECT_EQ(KDGSMapSelectionOfType(theEntries, 99), 0);  // the preference's default
}
}  // namespace
