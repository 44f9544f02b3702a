// Leaving the lobby: the start checks of a new game and the host's countdown
// on a stepped clock.
#include <gtest/gtest.h>

#include "kadrel/ui/KDLobbyRows.h"
#include "kadrel/ui/KDLobbyStart.h"

namespace {
// The file transfer state goes into mValueA. Team and transfer default to 0, so cases that do not
// name them have neither a team nor a running transfer.
KDPlayerSlotOptions StartSlot(int32_t inKind, int32_t inColour = 0, int32_t inTeam = 0, int32_t inTransfer = 0) {
  KDPlayerSlotOptions theSlot;
  theSlot.mState = inKind;
  theSlot.mValueD = inColour;
  theSlot.mTeam = inTeam;
  theSlot.mValueA = inTransfer;
  return theSlot;
}

// Unlisted slots are open and must not count as players, or the cases with a lone human would pass
// the check. The list may not exceed the slot array.
KDGameOptions::PlayerSlots StartSlots(std::initializer_list<KDPlayerSlotOptions> inFirst) {
  KDGameOptions::PlayerSlots theSlots;
  theSlots.fill(StartSlot(kkdlkOpen));
  size_t i = 0;
  for (const KDPlayerSlotOptions& theSlot : inFirst) theSlots[i++] = theSlot;
  return theSlots;
}

struct StartCheckCase {
  const char* mName;
  KDGameOptions::PlayerSlots mSlots;
  bool mMultiplayer;
  // The expected failures in order, with repeats; an empty vector means the game may start.
  std::vector<uint32_t> mFailures;
};

class KDLobbyStartChecks : public ::testing::TestWithParam<StartCheckCase> {};

TEST_P(KDLobbyStartChecks, FailuresInOrder) {
  const StartCheckCase& theCase = GetParam();
  EXPECT_EQ(KDLobbyCheckNewGameSetup(theCase.mSlots, theCase.mMultiplayer), theCase.mFailures);
}

// Three humans with colour 2 give two failures, one for each human after the first. A computer may
// share a human's colour. All players on team 2 is refused, but one of them on team 5 is enough to
// pass, and a host with team 0 is not held to the rule even if everyone has 0. An observer is not
// counted as a player.
INSTANTIATE_TEST_SUITE_P(
    Lobby, KDLobbyStartChecks,
    ::testing::Values(
        StartCheckCase{"HumanAndComputer", StartSlots({StartSlot(kkdlkHuman, 0), StartSlot(kkdlkComputer, 1)}), true, {}},
        StartCheckCase{"AloneOnNetwork", StartSlots({StartSlot(kkdlkHuman)}), true, {kkdlsTooFewPlayersNetwork}},
        StartCheckCase{"AloneLocally", StartSlots({StartSlot(kkdlkHuman)}), false, {kkdlsTooFewPlayersLocal}},
        StartCheckCase{"ComputersOnly", StartSlots({StartSlot(kkdlkComputer), StartSlot(kkdlkComputer)}), false, {kkdlsNoHuman}},
        StartCheckCase{"WatcherDoesNotPlay", StartSlots({StartSlot(kkdlkObserver), StartSlot(kkdlkComputer)}), true,
                  {kkdlsTooFewPlayersNetwork}},
        StartCheckCase{"SharedColour", StartSlots({StartSlot(kkdlkHuman, 2), StartSlot(kkdlkHuman, 2), StartSlot(kkdlkHuman, 2)}), true,
                  {kkdlsSharedColour, kkdlsSharedColour}},
        StartCheckCase{"ComputerMayShareColour", StartSlots({StartSlot(kkdlkHuman, 2), StartSlot(kkdlkComputer, 2)}), true, {}},
        StartCheckCase{"AllOnHostTeam", StartSlots({StartSlot(kkdlkHuman, 0, 2), StartSlot(kkdlkComputer, 1, 2), StartSlot(kkdlkHuman, 2, 2)}),
                  true, {kkdlsOneTeam}},
        StartCheckCase{"OneOnRandomTeam",
                  StartSlots({StartSlot(kkdlkHuman, 0, 2), StartSlot(kkdlkComputer, 1, 5), StartSlot(kkdlkHuman, 2, 2)}), true, {}},
        StartCheckCase{"HostWithoutTeam", StartSlots({StartSlot(kkdlkHuman, 0, 0), StartSlot(kkdlkComputer, 1, 0)}), true, {}}),
    [](const ::testing::TestParamInfo<StartCheckCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDLobbyStart, RunningTransferToAJoinedHumanBlocksTheStart) {
  // A nonzero mValueA on a human slot other than the host's counts as a running transfer.
  EXPECT_EQ(KDLobbyCheckTransfers(StartSlots({StartSlot(kkdlkHuman), StartSlot(kkdlkHuman, 1, 0, 7)})),
            std::vector<uint32_t>{kkdlsTransferRunning});
  // The host's own slot and computers are never sent a file.
  EXPECT_TRUE(KDLobbyCheckTransfers(StartSlots({StartSlot(kkdlkHuman, 0, 0, 7), StartSlot(kkdlkComputer, 1, 0, 3)})).empty());
}

struct CountdownRecord {
  // Each second as it was sent, with the flag that marks the first one.
  std::vector<std::pair<uint32_t, bool>> mSeconds;
  uint32_t mLoads = 0;
};

/// Runs the countdown from inStart with updates every inInterval ms until
/// loading begins (or a bound), recording what it sends.
CountdownRecord RunStartCountdown(uint32_t inStart, uint32_t inFirstDelay, uint32_t inInterval) {
  KDLobbyCountdown theCountdown;
  theCountdown.Start(inStart);
  CountdownRecord theStep;
  uint32_t theNow = inStart + inFirstDelay;
  // The bound ends the loop if the countdown never finishes. At the shortest interval used, 16 ms,
  // 1000 updates cover 16 seconds, well beyond the five counted.
  for (int i = 0; i < 1000 && theCountdown.IsRunning(); ++i, theNow += inInterval) {
    theCountdown.Update(
        theNow, [&](uint32_t inSeconds, bool inFirst) { theStep.mSeconds.emplace_back(inSeconds, inFirst); },
        [&] { ++theStep.mLoads; });
  }
  return theStep;
}

TEST(KDLobbyCountdown, CountsFiveToOneThenLoadsOnce) {
  const std::vector<std::pair<uint32_t, bool>> theWanted{{5, true}, {4, false}, {3, false}, {2, false}, {1, false}};
  // With 250 ms and 16 ms several updates fall into one second, which must still be sent only
  // once. With 1000 ms there is just one update for each second, and none may be skipped.
  for (const uint32_t theInterval : {1000u, 250u, 16u}) {
    const CountdownRecord theStep = RunStartCountdown(10000, 1, theInterval);
    EXPECT_EQ(theStep.mSeconds, theWanted) << theInterval;
    EXPECT_EQ(theStep.mLoads, 1u) << theInterval;
  }
}

TEST(KDLobbyCountdown, ClockWrapDoesNotStallIt) {
  // The clock passes zero 4096 ms after this start, before the five seconds are over. A plain
  // comparison of the times would then see the present as earlier than the start.
  const CountdownRecord theStep = RunStartCountdown(0xFFFFF000u, 1, 500);
  EXPECT_EQ(theStep.mSeconds.size(), 5u);
  EXPECT_EQ(theStep.mLoads, 1u);
}

TEST(KDLobbyCountdown, ResetStopsWithoutLoading) {
  KDLobbyCountdown theCountdown;
  theCountdown.Start(0);
  uint32_t theLoads = 0;
  // By 1500 ms the countdown is under way, so the reset interrupts a running one. No callback for
  // the seconds is given here.
  theCountdown.Update(1500, nullptr, [&] { ++theLoads; });
  theCountdown.Reset(1600);
  // 9000 lies far past the five seconds, so a countdown that survived the reset would load now.
  EXPECT_FALSE(theCountdown.Update(9000, nullptr, [&] { ++theLoads; }));
  EXPECT_EQ(theLoads, 0u);
  EXPECT_EQ(theCountdown.GetRemaining(), 0u);
}
}  // namespace
