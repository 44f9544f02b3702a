// The lobby rows: which controls show and which the local player may change,
// the type combo box's choices, colour steps and the ping bands.
#include <gtest/gtest.h>

#include "kadrel/core/KDPlayerSlotOptions.h"
#include "kadrel/ui/KDLobbyRows.h"

namespace {
using RowMode = KDLobbyControlMode;
constexpr RowMode kRowE = RowMode::kEditable;
constexpr RowMode kRowR = RowMode::kReadOnly;
constexpr RowMode kRowH = RowMode::kHidden;

// Here mFlag1 marks the local player's slot and mFlag2 a locked one. mFlag3, the computer-only
// mark, is cleared so that it cannot influence a row's controls.
KDPlayerSlotOptions RowSlot(int32_t inKind, bool inLocal, bool inLocked = false) {
  KDPlayerSlotOptions theSlot;
  theSlot.mState = inKind;
  theSlot.mFlag1 = inLocal ? 1 : 0;
  theSlot.mFlag2 = inLocked ? 1 : 0;
  theSlot.mFlag3 = 0;
  return theSlot;
}

// The cases are filled by position, and four bools stand side by side. Swapping two of them still
// compiles, so a new case must follow this field order exactly. The last four fields are the
// expected result.
struct LobbyRowCase {
  const char* mName;
  KDLobbyRole mRole;
  int32_t mKind;
  int32_t mGameKind;
  // This locks the slot under test through its mFlag2; the countdown below is set in the row
  // context instead.
  bool mLocked;
  bool mCountdown;
  bool mLocal;
  bool mTypeCombo;
  RowMode mTeam;
  RowMode mColour;
  RowMode mCivilization;
};

class KDLobbyRowTable : public ::testing::TestWithParam<LobbyRowCase> {};

TEST_P(KDLobbyRowTable, ShownAndEditableControls) {
  const LobbyRowCase& theCase = GetParam();
  const KDPlayerSlotOptions theSlot = RowSlot(theCase.mKind, theCase.mLocal, theCase.mLocked);
  // The host's slot is local unless this machine is a client. It is passed separately because the
  // row under test may be a different slot.
  const KDPlayerSlotOptions theHost = RowSlot(kkdlkHuman, theCase.mRole != KDLobbyRole::kClient);
  KDLobbyRowContext theContext;
  theContext.mRole = theCase.mRole;
  theContext.mGameKind = theCase.mGameKind;
  theContext.mCountdown = theCase.mCountdown;
  // Any epoch but 10 would do: 10 makes the civilization read-only and has a test of its own.
  theContext.mStartingEpoch = 7;
  // Row 3 is among the first eight; from row 8 on, type combo box and name label are both hidden
  // and the check below would fail.
  const KDLobbyRowState theRow = KDLobbyComputeRow(theSlot, 3, theHost, theContext);
  EXPECT_EQ(theRow.mTypeComboShown, theCase.mTypeCombo);
  // Exactly one of the two controls is shown: the label takes the combo box's place whenever the
  // kind cannot be chosen.
  EXPECT_NE(theRow.mTypeComboShown, theRow.mNameLabelShown);
  EXPECT_EQ(theRow.mTeam, theCase.mTeam);
  EXPECT_EQ(theRow.mColour, theCase.mColour);
  EXPECT_EQ(theRow.mCivilization, theCase.mCivilization);
}

// Some differences are easy to lose here. A countdown freezes team and colour but leaves the
// civilization editable, while a locked slot freezes all three. A computer's colour is hidden, not
// read-only. A saved game takes the type combo box away, but a scenario keeps it for a computer's
// row. On their own row, hosts and clients get the combo box, a single player does not.
INSTANTIATE_TEST_SUITE_P(
    Lobby, KDLobbyRowTable,
    ::testing::Values(
        LobbyRowCase{"HostOwnRow", KDLobbyRole::kHost, kkdlkHuman, kkdlgNewGame, false, false, true, true, kRowE, kRowE, kRowE},
        LobbyRowCase{"HostOwnRowLocked", KDLobbyRole::kHost, kkdlkHuman, kkdlgNewGame, true, false, true, false, kRowR, kRowR, kRowR},
        LobbyRowCase{"HostOwnRowCountdown", KDLobbyRole::kHost, kkdlkHuman, kkdlgNewGame, false, true, true, false, kRowR, kRowR, kRowE},
        LobbyRowCase{"HostSeesJoiner", KDLobbyRole::kHost, kkdlkHuman, kkdlgNewGame, false, false, false, true, kRowR, kRowR, kRowR},
        LobbyRowCase{"HostSeesComputer", KDLobbyRole::kHost, kkdlkComputer, kkdlgNewGame, false, false, false, true, kRowE, kRowH, kRowE},
        LobbyRowCase{"HostComputerCountdown", KDLobbyRole::kHost, kkdlkComputer, kkdlgNewGame, false, true, false, false, kRowR, kRowH, kRowE},
        LobbyRowCase{"HostOpenSlot", KDLobbyRole::kHost, kkdlkOpen, kkdlgNewGame, false, false, false, true, kRowH, kRowH, kRowH},
        LobbyRowCase{"HostObserver", KDLobbyRole::kHost, kkdlkObserver, kkdlgNewGame, false, false, false, true, kRowH, kRowH, kRowH},
        LobbyRowCase{"HostSavedGame", KDLobbyRole::kHost, kkdlkComputer, kkdlgSavedGame, false, false, false, false, kRowR, kRowH, kRowR},
        LobbyRowCase{"HostScenarioComputer", KDLobbyRole::kHost, kkdlkComputer, kkdlgScenario, false, false, false, true, kRowR, kRowH, kRowR},
        LobbyRowCase{"ClientOwnRow", KDLobbyRole::kClient, kkdlkHuman, kkdlgNewGame, false, false, true, true, kRowE, kRowE, kRowE},
        LobbyRowCase{"ClientOwnRowCountdown", KDLobbyRole::kClient, kkdlkHuman, kkdlgNewGame, false, true, true, false, kRowR, kRowR, kRowE},
        LobbyRowCase{"ClientSeesComputer", KDLobbyRole::kClient, kkdlkComputer, kkdlgNewGame, false, false, false, false, kRowR, kRowH, kRowR},
        LobbyRowCase{"ClientSeesHuman", KDLobbyRole::kClient, kkdlkHuman, kkdlgNewGame, false, false, false, false, kRowR, kRowR, kRowR},
        LobbyRowCase{"SinglePlayerOwnRow", KDLobbyRole::kSinglePlayer, kkdlkHuman, kkdlgNewGame, false, false, true, false, kRowE, kRowE, kRowE},
        LobbyRowCase{"SinglePlayerComputer", KDLobbyRole::kSinglePlayer, kkdlkComputer, kkdlgNewGame, false, false, false, true, kRowE, kRowH,
                kRowE}),
    [](const ::testing::TestParamInfo<LobbyRowCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDLobbyRows, HigherRowsNeverShowTheirTypeControls) {
  KDLobbyRowContext theContext;
  const KDPlayerSlotOptions theHost = RowSlot(kkdlkHuman, true);
  // Rows 8 to 15 show neither the combo box nor the label, which is the exception to the rule that
  // one of the two is visible.
  for (uint32_t theRow = 8; theRow < 16; ++theRow) {
    const KDLobbyRowState theState = KDLobbyComputeRow(RowSlot(kkdlkComputer, false), theRow, theHost, theContext);
    EXPECT_FALSE(theState.mTypeComboShown) << theRow;
    EXPECT_FALSE(theState.mNameLabelShown) << theRow;
    EXPECT_FALSE(theState.mPingShown) << theRow;
  }
}

TEST(KDLobbyRows, EpochTenHidesCivilizationChoiceOfPlayingSlotsOnly) {
  KDLobbyRowContext theContext;
  const KDPlayerSlotOptions theHost = RowSlot(kkdlkHuman, true);
  // Epoch 7 runs as the counterpart of epoch 10: the same rows must be editable again, so the
  // change is tied to the epoch and not to the slot.
  for (const int32_t theEpoch : {10, 7}) {
    theContext.mStartingEpoch = theEpoch;
    // Despite the test's name, playing slots become read-only at epoch 10 and are not hidden. Only
    // the observer's civilization is hidden, and that at both epochs.
    const RowMode theWanted = theEpoch == 10 ? kRowR : kRowE;
    EXPECT_EQ(KDLobbyComputeRow(theHost, 0, theHost, theContext).mCivilization, theWanted) << theEpoch;
    EXPECT_EQ(KDLobbyComputeRow(RowSlot(kkdlkComputer, false), 1, theHost, theContext).mCivilization, theWanted);
    EXPECT_EQ(KDLobbyComputeRow(RowSlot(kkdlkObserver, false), 2, theHost, theContext).mCivilization, kRowH);
  }
}

TEST(KDLobbyRows, TypeEntriesFollowTheVariantTable) {
  struct Case {
    int32_t mVariant;
    int32_t mKind;
    int32_t mEntry;
  };
  // An entry's meaning depends on the variant. Variant 1 lists open, computer, closed; variant 2
  // puts the observer in front and so shifts each of them by one. A computer is therefore entry 1
  // in the first and entry 2 in the second.
  for (const Case& theCase : {Case{1, kkdlkOpen, 0}, Case{1, kkdlkComputer, 1}, Case{1, kkdlkClosed, 2},
                              Case{2, kkdlkObserver, 0}, Case{2, kkdlkOpen, 1}, Case{2, kkdlkComputer, 2},
                              Case{2, kkdlkClosed, 3}, Case{3, kkdlkHuman, 0}, Case{3, kkdlkObserver, 1},
                              Case{4, kkdlkOpen, 0}, Case{4, kkdlkComputer, 1}, Case{5, kkdlkOpen, 1},
                              Case{5, kkdlkComputer, 2}, Case{5, kkdlkHuman, 0}, Case{6, kkdlkComputer, 0},
                              Case{6, kkdlkClosed, 1}}) {
    EXPECT_EQ(KDLobbySelectTypeEntry(theCase.mVariant, theCase.mKind), theCase.mEntry)
        << "variant " << theCase.mVariant << " kind " << theCase.mKind;
    // Also checks the table against the length of the list, so that a selected entry exists in the
    // combo box.
    EXPECT_LT(theCase.mEntry, KDLobbyTypeEntryCount(theCase.mVariant));
  }
}

TEST(KDLobbyRows, ChoosingTheCurrentKindChangesNothing) {
  KDLobbyRowContext theContext;
  for (const int32_t theKind : {kkdlkComputer, kkdlkOpen, kkdlkClosed, kkdlkHuman}) {
    const KDPlayerSlotOptions theSlot = RowSlot(theKind, false);
    // The entry is looked up in the variant this slot really gets, then handed back as if chosen.
    // This round trip fails if the selection and the decision use different lists for a slot.
    const int32_t theEntry = KDLobbySelectTypeEntry(KDLobbyTypeVariant(theSlot, theContext), theKind);
    EXPECT_FALSE(KDLobbyDecideTypeChange(theSlot, 2, theContext, theEntry).mChanges) << theKind;
  }
  const KDPlayerSlotOptions theOwn = RowSlot(kkdlkHuman, true);
  // In the local player's own list the human is entry 0, so this choice also keeps the current
  // kind.
  EXPECT_FALSE(KDLobbyDecideTypeChange(theOwn, 0, theContext, 0).mChanges);
}

TEST(KDLobbyRows, HostChoicesForOtherSlots) {
  KDLobbyRowContext theContext;
  struct Case {
    int32_t mKind;
    int32_t mEntry;
    int32_t mNewKind;
    bool mConfirm;
  };
  // The same entry means different kinds: entry 1 is a computer for an open slot, but open for a
  // human's slot, whose list begins with the human. Confirmation is asked where the slot holds a
  // human or an observer; open and computer slots change at once.
  for (const Case& theCase : {Case{kkdlkOpen, 1, kkdlkComputer, false}, Case{kkdlkComputer, 2, kkdlkClosed, false},
                              Case{kkdlkComputer, 0, kkdlkOpen, false}, Case{kkdlkHuman, 1, kkdlkOpen, true},
                              Case{kkdlkHuman, 2, kkdlkComputer, true}, Case{kkdlkObserver, 3, kkdlkClosed, true}}) {
    const KDLobbyTypeChange theChange =
        KDLobbyDecideTypeChange(RowSlot(theCase.mKind, false), 4, theContext, theCase.mEntry);
    EXPECT_TRUE(theChange.mChanges);
    EXPECT_EQ(theChange.mNewKind, theCase.mNewKind) << theCase.mKind << " entry " << theCase.mEntry;
    EXPECT_EQ(theChange.mNeedsConfirmation, theCase.mConfirm);
  }
  theContext.mRole = KDLobbyRole::kSinglePlayer;
  // In single player a computer's list is just computer and closed, so entry 1 closes the slot.
  // With the context used above, closing a computer's slot took entry 2.
  const KDLobbyTypeChange theLocal = KDLobbyDecideTypeChange(RowSlot(kkdlkComputer, false), 1, theContext, 1);
  EXPECT_TRUE(theLocal.mChanges);
  EXPECT_EQ(theLocal.mNewKind, kkdlkClosed);
}

TEST(KDLobbyRows, JoinerChangesOnlyBetweenPlayingAndWatching) {
  KDLobbyRowContext theContext;
  theContext.mRole = KDLobbyRole::kClient;
  // A joiner's own list is human and observer, so entry 1 means watching. No confirmation is
  // needed, although a human's slot changes.
  const KDLobbyTypeChange theWatch = KDLobbyDecideTypeChange(RowSlot(kkdlkHuman, true), 2, theContext, 1);
  EXPECT_TRUE(theWatch.mChanges);
  EXPECT_EQ(theWatch.mNewKind, kkdlkObserver);
  EXPECT_FALSE(theWatch.mNeedsConfirmation);
  // For the host, entry 0 would open this computer's slot. A client gets no change on a slot that
  // is not its own.
  EXPECT_FALSE(KDLobbyDecideTypeChange(RowSlot(kkdlkComputer, false), 3, theContext, 0).mChanges);
}

TEST(KDLobbyRows, ColourWrapsBothWays) {
  // Colours run from 0 to 7. A step up from 7 would give 8 and comes back to 0; a step down from 0
  // would give -1 and comes back to 7.
  EXPECT_EQ(KDLobbyStepColour(7, 1), 0);
  EXPECT_EQ(KDLobbyStepColour(0, -1), 7);
  EXPECT_EQ(KDLobbyStepColour(3, 1), 4);
  EXPECT_EQ(KDLobbyStepColour(3, -1), 2);
}

TEST(KDLobbyRows, PingBandsAtTheirEdges) {
  struct Case {
    float mPing;
    const char* mText;
  };
  // Pings are cut down to a multiple of 25, so 499 shows as 475, and a negative ping shows as 0.
  // The colour agrees with the number shown: 1012 is shown as 1000 and stays yellow, 510 is shown
  // as 500 and is already green. Red first appears here at 1025.
  for (const Case& theCase : {Case{1030.0f, "/r255/g0/b0#1025"}, Case{1012.0f, "/r255/g255/b0#1000"},
                              Case{525.0f, "/r255/g255/b0#525"}, Case{510.0f, "/r0/g255/b0#500"},
                              Case{499.0f, "/r0/g255/b0#475"}, Case{-3.0f, "/r0/g255/b0#0"}}) {
    EXPECT_EQ(KDLobbyFormatPing(theCase.mPing), theCase.mText) << theCase.mPing;
  }
}
}  // namespace
