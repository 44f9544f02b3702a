// The scheduler: computer players think in turn in player-table order, one
// per tick at most, each about once per 1000 ms of game clock.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

struct ScheduleCase {
  const char* mName;
  std::string mSeats;          ///< 'h' human, 'c' computer, 'i' inactive computer
  uint32_t mInterval;
  /// (clock, player) of every think in the first 2000 ms of 1 ms ticks.
  std::vector<std::pair<uint32_t, uint32_t>> mThinks;
};

class KDSchedulerRhythm : public KDComputerPlayerFixture, public ::testing::WithParamInterface<ScheduleCase> {};

TEST_P(KDSchedulerRhythm, PlayersThinkInTableOrderAtTheirInterval) {
  const ScheduleCase& theCase = GetParam();
  std::string theKinds = theCase.mSeats;
  for (char& theKind : theKinds) theKind = theKind == 'i' ? 'c' : theKind;
  Seat(theKinds);
  for (uint32_t i = 0; i < theCase.mSeats.size(); ++i) {
    if (theCase.mSeats[i] == 'i') C(i).SetActiveComputerPlayer(false);
  }
  mScheduler.RebuildComputerPlayerList(gWorld);
  EXPECT_EQ(mScheduler.GetUpdateInterval(), theCase.mInterval);

  std::vector<std::pair<uint32_t, uint32_t>> theTurns;
  for (uint32_t theClock = 0; theClock < 2000; ++theClock) {
    const uint32_t theDue = mScheduler.GetNextUpdateTime();
    const uint32_t theIndex = mScheduler.GetNextIndex();
    mScheduler.Update(theClock);
    if (mScheduler.GetNextUpdateTime() != theDue || (theClock == 0 && !mScheduler.GetComputerPlayers().empty()))
      theTurns.emplace_back(theClock, mScheduler.GetComputerPlayers()[theIndex]->GetNumber());
  }
  EXPECT_EQ(theTurns, theCase.mThinks);
  // A thinking player has set itself up; an inactive one only used its turn.
  for (uint32_t i = 0; i < theCase.mSeats.size(); ++i) {
    if (theCase.mSeats[i] == 'c') EXPECT_EQ(C(i).mInitialTimerSet, 1) << i;
    if (theCase.mSeats[i] == 'i') EXPECT_EQ(C(i).mInitialTimerSet, 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Players, KDSchedulerRhythm,
    ::testing::Values(ScheduleCase{"None", "hh", 1000, {}},
                      ScheduleCase{"One", "hc", 1000, {{0, 1}, {1000, 1}}},
                      ScheduleCase{"Three",
                                   "hcpcc",
                                   333,
                                   {{0, 1}, {333, 3}, {666, 4}, {999, 1}, {1332, 3}, {1665, 4}, {1998, 1}}},
                      ScheduleCase{"InactiveKeepsItsTurn",
                                   "hcic",
                                   333,
                                   {{0, 1}, {333, 2}, {666, 3}, {999, 1}, {1332, 2}, {1665, 3}, {1998, 1}}}),
    [](const ::testing::TestParamInfo<ScheduleCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDComputerPlayerFixture, RebuildRestartsAtTheLowestPlayerAndLeavesOutTakeOvers) {
  Seat("hcccc");
  C(2).mConvertToHumanPlayer = 1;
  mScheduler.RebuildComputerPlayerList(gWorld);
  ASSERT_EQ(mScheduler.GetComputerPlayers().size(), 3u);
  EXPECT_EQ(mScheduler.GetComputerPlayers()[0], &C(1));
  EXPECT_EQ(mScheduler.GetComputerPlayers()[1], &C(3));
  EXPECT_EQ(mScheduler.GetUpdateInterval(), 333u);
  mScheduler.Update(0);
  mScheduler.Update(400);
  EXPECT_EQ(mScheduler.GetNextIndex(), 2u);
  // A rebuild in the middle of the game starts again at once with player 1.
  mScheduler.RebuildComputerPlayerList(gWorld);
  EXPECT_EQ(mScheduler.GetNextIndex(), 0u);
  EXPECT_EQ(mScheduler.GetNextUpdateTime(), 0u);
  EXPECT_EQ(mScheduler.CountActiveComputerPlayers(), 3u);
  // A list that became empty keeps the interval it had.
  C(1).mConvertToHumanPlayer = C(3).mConvertToHumanPlayer = C(4).mConvertToHumanPlayer = 1;
  mScheduler.RebuildComputerPlayerList(gWorld);
  EXPECT_TRUE(mScheduler.GetComputerPlayers().empty());
  EXPECT_EQ(mScheduler.GetUpdateInterval(), 333u);
  mScheduler.Update(5000);
  EXPECT_EQ(mScheduler.GetNextUpdateTime(), 0u);
}

TEST_F(KDComputerPlayerFixture, APlayerThatGoesLeavesTheList) {
  Seat("hccc");
  mScheduler.RebuildComputerPlayerList(gWorld);
  mScheduler.Update(0);
  mScheduler.Update(333);
  delete gWorld.mPlayers[1];
  gWorld.mPlayers[1] = nullptr;
  ASSERT_EQ(mScheduler.GetComputerPlayers().size(), 2u);
  // Player 3 was next and still is.
  EXPECT_EQ(mScheduler.GetComputerPlayers()[mScheduler.GetNextIndex()], &C(3));
}

}  // namespace
