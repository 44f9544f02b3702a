// The lobby's options: the lock, the epoch and unit-limit choices and what
// they send, the range check of a file's options and the fitting of the
// set-up's players into a saved game's or scenario's slots.
#include <gtest/gtest.h>

#include "kadrel/ui/KDLobbyOptions.h"
#include "kadrel/ui/KDLobbyRows.h"

namespace {
// Only the two epochs are set, so everything else keeps the defaults of KDGameOptions. The file
// range test builds on this: the defaults for map size, speed, difficulty, slider and variant have
// to be in range for its good options to pass.
KDGameOptions OptionEpochs(int32_t inStarting, int32_t inEnding) {
  KDGameOptions theOptions;
  theOptions.mStartingEpoch = inStarting;
  theOptions.mEndingEpoch = inEnding;
  return theOptions;
}

TEST(KDLobbyOptions, LockMatrix) {
  struct Case {
    int32_t mGameKind;
    bool mHost;
    bool mHostLocked;
    bool mCountdown;
    bool mLocked;
  };
  // The first case is the only unlocked one: game kind 0, on the host, with neither the host's
  // lock nor a countdown. Every later case changes exactly one of those inputs, so a failing case
  // points at the condition that was lost.
  for (const Case& theCase : {Case{0, true, false, false, false}, Case{1, true, false, false, true},
                              Case{2, true, false, false, true}, Case{0, false, false, false, true},
                              Case{0, true, true, false, true}, Case{0, true, false, true, true}}) {
    EXPECT_EQ(KDLobbyOptionsLocked(theCase.mGameKind, theCase.mHost, theCase.mHostLocked, theCase.mCountdown),
              theCase.mLocked)
        << theCase.mGameKind << theCase.mHost << theCase.mHostLocked << theCase.mCountdown;
  }
}

TEST(KDLobbyOptions, LaterStartingEpochPullsTheEndingEpochAlong) {
  KDGameOptions theOptions = OptionEpochs(5, 6);
  // The second argument is a list entry, not an epoch. Entry 0 stands for epoch 5, so entry 4 is
  // epoch 9. The ending epoch of 6 would then lie before the start, so it is raised to 9 and sent
  // as a second message, after the starting epoch.
  const KDLobbyOptionMessages theSent = KDLobbyChooseStartingEpoch(theOptions, 4);
  EXPECT_EQ(theSent, (KDLobbyOptionMessages{{kkdgoStartingEpoch, 9}, {kkdgoEndingEpoch, 9}}));
  EXPECT_EQ(theOptions.mStartingEpoch, 9);
  EXPECT_EQ(theOptions.mEndingEpoch, 9);
  // The options already hold epoch 9, so choosing the same entry again must send nothing.
  EXPECT_TRUE(KDLobbyChooseStartingEpoch(theOptions, 4).empty());
}

TEST(KDLobbyOptions, EpochTenKeepsTheEndingEpochAndTheListStartsAgainAtSeven) {
  KDGameOptions theOptions = OptionEpochs(6, 8);
  // Entry 5 is epoch 10. Unlike epoch 9 above, it does not pull the ending epoch along: 8 stays
  // although it is smaller, and a single message goes out.
  EXPECT_EQ(KDLobbyChooseStartingEpoch(theOptions, 5), (KDLobbyOptionMessages{{kkdgoStartingEpoch, 10}}));
  // A starting epoch of 10 sets no lower bound for the ending epoch, so the list runs from 5 to 9
  // and does not offer 10 itself.
  EXPECT_EQ(KDLobbyEndingEpochs(theOptions.mStartingEpoch), (std::vector<int32_t>{5, 6, 7, 8, 9}));
  // Going back to epoch 7 leaves the ending epoch at 8, which is not before the start, so again
  // only one message is sent.
  EXPECT_EQ(KDLobbyChooseStartingEpoch(theOptions, 2), (KDLobbyOptionMessages{{kkdgoStartingEpoch, 7}}));
  EXPECT_EQ(KDLobbyEndingEpochs(theOptions.mStartingEpoch), (std::vector<int32_t>{7, 8, 9}));
  // Ending entries count from the current starting epoch: with the list 7, 8, 9, entry 2 is epoch
  // 9. The same index would mean epoch 7 while the starting epoch is 10.
  EXPECT_EQ(KDLobbyChooseEndingEpoch(theOptions, 2), (KDLobbyOptionMessages{{kkdgoEndingEpoch, 9}}));
  EXPECT_TRUE(KDLobbyChooseEndingEpoch(theOptions, 2).empty());
  // Entry 3 is one past the end of the three-entry list and is ignored.
  EXPECT_TRUE(KDLobbyChooseEndingEpoch(theOptions, 3).empty());
}

TEST(KDLobbyOptions, UnlimitedUnitsIsAlwaysTheLastEntry) {
  // The pairs cover a plain range, a maximum that is no multiple of the minimum (1030 with 100),
  // and a minimum equal to the maximum, which must still give the minimum and the unlimited entry.
  for (const auto& [theMinimum, theMaximum] : {std::pair{250, 2000}, std::pair{100, 1030}, std::pair{500, 500}}) {
    const std::vector<int32_t> theEntries = KDLobbyUnitLimitEntries(theMinimum, theMaximum);
    // This has to be an ASSERT: with fewer than two entries, size() - 2 below would wrap around
    // and index far outside the vector.
    ASSERT_GE(theEntries.size(), 2u);
    EXPECT_EQ(theEntries.front(), theMinimum);
    EXPECT_EQ(theEntries.back(), 80000);
    // The entry before the unlimited one is the largest real limit and may not exceed the maximum,
    // even where the steps do not land on it.
    EXPECT_LE(theEntries[theEntries.size() - 2], theMaximum);
  }
}

TEST(KDLobbyOptions, UnitLimitChoiceSendsOnlyAChange) {
  const std::vector<int32_t> theEntries = KDLobbyUnitLimitEntries(250, 1000);  // 250 500 750 1000 80000
  KDGameOptions theOptions;
  theOptions.mGameUnitLimit = 500;
  // Entry 1 is 500, which the options already hold, so nothing is sent.
  EXPECT_TRUE(KDLobbyChooseUnitLimit(theOptions, 1, 250, theEntries.size()).empty());
  // The last entry means 80000 and not the next step of 250, which would be 1250. The entry count
  // is passed so that the last index can be told from an ordinary one.
  EXPECT_EQ(KDLobbyChooseUnitLimit(theOptions, 4, 250, theEntries.size()),
            (KDLobbyOptionMessages{{kkdgoGameUnitLimit, 80000}}));
  EXPECT_TRUE(KDLobbyChooseUnitLimit(theOptions, 4, 250, theEntries.size()).empty());
  // The way back from limit to entry has to agree with the choice: 80000 gives the last index, 4,
  // and further down 750 gives 2.
  EXPECT_EQ(KDLobbyUnitLimitEntry(250, theEntries.size(), theOptions.mGameUnitLimit), 4);
  EXPECT_EQ(KDLobbyChooseUnitLimit(theOptions, 2, 250, theEntries.size()),
            (KDLobbyOptionMessages{{kkdgoGameUnitLimit, 750}}));
  EXPECT_EQ(KDLobbyUnitLimitEntry(250, theEntries.size(), theOptions.mGameUnitLimit), 2);
}

TEST(KDLobbyOptions, FileOptionsOutsideTheirRangesAreRefused) {
  struct Case {
    const char* mName;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*mSpoil)(KDGameOptions&);
  };
  const KDGameOptions theGood = [] {
    KDGameOptions theOptions = OptionEpochs(6, 8);
    theOptions.mGameUnitLimit = 500;
    return theOptions;
  }();
  // The unspoiled options must pass first, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(KDLobbyFileOptionsInRange(theGood, 4, 250));
  EXPECT_FALSE(KDLobbyFileOptionsInRange(theGood, 0, 250));
  EXPECT_FALSE(KDLobbyFileOptionsInRange(theGood, 17, 250));
  // Each case spoils one field. The unit limit of 100 is below the minimum of 250 passed in, and
  // 80001 is one above the unlimited value. The ending epoch of 4 lies before the starting epoch
  // of 6.
  for (const Case& theCase :
       {Case{"map size", [](KDGameOptions& o) { o.mMapSize = 5; }},
        Case{"starting epoch", [](KDGameOptions& o) { o.mStartingEpoch = 11; }},
        Case{"ending epoch", [](KDGameOptions& o) { o.mEndingEpoch = 4; }},
        Case{"unit limit", [](KDGameOptions& o) { o.mGameUnitLimit = 100; }},
        Case{"huge unit limit", [](KDGameOptions& o) { o.mGameUnitLimit = 80001; }},
        Case{"speed", [](KDGameOptions& o) { o.mGameSpeed = -1; }},
        Case{"difficulty", [](KDGameOptions& o) { o.mDifficultyLevel = 3; }},
        Case{"slider", [](KDGameOptions& o) { o.mDifficultySlider = 11; }},
        Case{"variant", [](KDGameOptions& o) { o.mGameVariant = 3; }}}) {
    // A fresh copy for each case keeps one spoiled field from hiding that the next is not checked.
    KDGameOptions theOptions = theGood;
    theCase.mSpoil(theOptions);
    EXPECT_FALSE(KDLobbyFileOptionsInRange(theOptions, 4, 250)) << theCase.mName;
  }
}

// ----------------------------------------------------------- slot matching
KDPlayerSlotOptions OptionSlot(int32_t inKind, const char* inName = "", int32_t inColour = 0, int32_t inTeam = 0,
                         bool inComputerOnly = false) {
  KDPlayerSlotOptions theSlot;
  theSlot.mState = inKind;
  theSlot.mName = UWideString(inName);
  // The colour is kept in mValueD; the slot tests give each file slot a distinct colour where they
  // need to see which one a player received.
  theSlot.mValueD = inColour;
  theSlot.mTeam = inTeam;
  theSlot.mFlag3 = inComputerOnly ? 1 : 0;
  return theSlot;
}

// Slots beyond the list are open, so a closed slot in a result was closed by the matching and not
// by the set-up. The list must not be longer than the slot array, as the index is not checked.
KDGameOptions::PlayerSlots OptionSlots(std::initializer_list<KDPlayerSlotOptions> inFirst) {
  KDGameOptions::PlayerSlots theSlots;
  theSlots.fill(OptionSlot(kkdlkOpen));
  size_t i = 0;
  for (const KDPlayerSlotOptions& theSlot : inFirst) theSlots[i++] = theSlot;
  return theSlots;
}

TEST(KDLobbyMatchFileSlots, SavedGameGivesNamedHumansTheirSlotsAndOpensMissingOnes) {
  KDGameOptions::PlayerSlots theSetup = OptionSlots({OptionSlot(kkdlkHuman, "Ana"), OptionSlot(kkdlkComputer), OptionSlot(kkdlkHuman, "Bo")});
  const KDGameOptions::PlayerSlots theFile =
      OptionSlots({OptionSlot(kkdlkHuman, "Bo", 5, 2), OptionSlot(kkdlkComputer, "Cpu", 3, 1), OptionSlot(kkdlkHuman, "Ana", 6, 2),
             OptionSlot(kkdlkHuman, "Gone", 7, 1)});
  // Players keep their place in the set-up and the file's values come to them by name. Ana in slot
  // 0 gets the colour 6 of file slot 2, and Bo in slot 2 gets colour 5 and team 2 of file slot 0.
  ASSERT_TRUE(KDLobbyMatchFileSlots(theSetup, theFile, 4, kkdlgSavedGame));
  EXPECT_EQ(theSetup[0].mName.ToUTF8(), "Ana");
  EXPECT_EQ(theSetup[0].mValueD, 6);
  EXPECT_EQ(theSetup[2].mValueD, 5);
  EXPECT_EQ(theSetup[2].mTeam, 2);
  // The others take the rest in order: the computer, then the missing human
  // as an open slot that remembers it held a human.
  EXPECT_EQ(theSetup[1].mState, kkdlkComputer);
  EXPECT_EQ(theSetup[1].mName.ToUTF8(), "Cpu");
  EXPECT_EQ(theSetup[3].mState, kkdlkOpen);
  EXPECT_EQ(theSetup[3].mPreviousState, kkdlkHuman);
  EXPECT_EQ(theSetup[3].mName.ToUTF8(), "Gone");
  // The file has four slots, so slot 4, open before the match, is closed.
  EXPECT_EQ(theSetup[4].mState, kkdlkClosed);
}

TEST(KDLobbyMatchFileSlots, AHumanWithoutPlaceLeavesTheSetupUntouched) {
  KDGameOptions::PlayerSlots theSetup = OptionSlots({OptionSlot(kkdlkHuman, "Ana"), OptionSlot(kkdlkHuman, "Stranger")});
  const KDGameOptions::PlayerSlots theBefore = theSetup;
  const KDGameOptions::PlayerSlots theFile = OptionSlots({OptionSlot(kkdlkHuman, "Ana"), OptionSlot(kkdlkComputer, "Cpu")});
  // Ana finds her slot, but the only one left for Stranger belongs to a computer. The match must
  // fail as a whole, without leaving Ana's file values behind in the set-up.
  EXPECT_FALSE(KDLobbyMatchFileSlots(theSetup, theFile, 2, kkdlgSavedGame));
  EXPECT_EQ(theSetup, theBefore);
}

TEST(KDLobbyMatchFileSlots, ScenarioFillsPlayableSlotsThenComputersThenCloses) {
  KDGameOptions::PlayerSlots theSetup = OptionSlots({OptionSlot(kkdlkHuman, "Host"), OptionSlot(kkdlkHuman, "Joiner")});
  const KDGameOptions::PlayerSlots theFile =
      OptionSlots({OptionSlot(kkdlkHuman, "P0", 1, 1), OptionSlot(kkdlkComputer, "AI", 2, 2, true), OptionSlot(kkdlkHuman, "P2", 3, 1),
             OptionSlot(kkdlkHuman, "P3", 4, 2), OptionSlot(kkdlkComputer, "Beyond", 5, 2, true)});
  // The count is 5, yet only file slots 0 to 3 are handed out; "Beyond" in slot 4 must not appear.
  // Joiner skips file slot 1, which is computer-only, and gets colour 3 from file slot 2.
  ASSERT_TRUE(KDLobbyMatchFileSlots(theSetup, theFile, 5, kkdlgScenario));
  EXPECT_EQ(theSetup[0].mValueD, 1);  // the first human takes file slot 0
  EXPECT_EQ(theSetup[1].mValueD, 3);  // the next human the first playable slot
  EXPECT_EQ(theSetup[1].mState, kkdlkHuman);
  EXPECT_EQ(theSetup[2].mState, kkdlkComputer);  // computer-only
  EXPECT_EQ(theSetup[2].mName.ToUTF8(), "AI");
  EXPECT_EQ(theSetup[3].mState, kkdlkOpen);  // playable, no human left
  EXPECT_EQ(theSetup[3].mValueD, 4);
  // From N - 1 on every slot is closed.
  for (size_t i = 4; i < theSetup.size(); ++i) {
    EXPECT_EQ(theSetup[i].mState, kkdlkClosed) << i;
    // The computer-only mark of "Beyond" must not be carried into a closed slot either.
    EXPECT_EQ(theSetup[i].mFlag3, 0) << i;
  }
}

TEST(KDLobbyMatchFileSlots, ScenarioWithTooFewPlayableSlotsIsError) {
  KDGameOptions::PlayerSlots theSetup = OptionSlots({OptionSlot(kkdlkHuman, "Host"), OptionSlot(kkdlkHuman, "Joiner")});
  const KDGameOptions::PlayerSlots theBefore = theSetup;
  const KDGameOptions::PlayerSlots theFile =
      OptionSlots({OptionSlot(kkdlkHuman, "P0"), OptionSlot(kkdlkComputer, "AI", 2, 2, true), OptionSlot(kkdlkComputer, "AI2", 2, 2, true)});
  // Host takes P0 and both other slots are computer-only, so Joiner has no place. As with a saved
  // game, the refusal leaves the set-up as it was.
  EXPECT_FALSE(KDLobbyMatchFileSlots(theSetup, theFile, 3, kkdlgScenario));
  EXPECT_EQ(theSetup, theBefore);
}
}  // namespace
