// Teams from mutual alliances, the game-end check and the wonder countdown.
#include "kadrel/core/KDWorldFixture.h"

namespace {

using KDTeamTest = KDWorldFixture;
using Teams = std::vector<std::vector<uint32_t>>;

// Sets up worlds of a few players, changes stances, wonders or key units, and checks the resulting
// teams and game-over states. Stance 0 is allied and 1 hostile, and two players share a team only
// when each holds 0 towards the other. Teams follow from the stances, so a test that sets up
// alliances has to call RebuildTeams before it looks at teams or checks the game's end. Lists are
// compared with their order, of the teams as well as of the players in them.
Teams TeamList() {
  Teams theTeams;
  for (const KDTeam& theTeam : gWorld.mTeams) theTeams.push_back(theTeam.GetPlayers());
  return theTeams;
}

// One entry changes one direction only, so an alliance takes two, such as {1, 2, 0} and {2, 1, 0}.
struct StanceChange {
  uint32_t mA;
  uint32_t mB;
  int32_t mStance;
};

struct TeamCase {
  const char* mName;
  std::vector<StanceChange> mChanges;
  Teams mTeams;
};

class KDTeamTable : public KDWorldFixture, public ::testing::WithParamInterface<TeamCase> {};

TEST_P(KDTeamTable, StanceChangesRebuildTeams) {
  MakePlayers(5);
  gWorld.RebuildTeams();
  // Five players fill slots 0 to 4, but slot 0 belongs to no team, which leaves four teams of one.
  ASSERT_EQ(TeamList(), (Teams{{1}, {2}, {3}, {4}}));
  for (const StanceChange& theChange : GetParam().mChanges) {
    gWorld.SetDiplomaticStance(theChange.mA, theChange.mB, theChange.mStance);
  }
  EXPECT_EQ(TeamList(), GetParam().mTeams);
}

// Once 1, 2 and 3 are all allied they form a single team. When 1 then turns on 2, that one
// direction is enough to split it: the pairs 3 with 2 and 3 with 1 remain, so player 3 is in two
// teams at once.
INSTANTIATE_TEST_SUITE_P(
    Alliances, KDTeamTable,
    ::testing::Values(
        TeamCase{"ThreeMutualAlliesFormOneTeam",
                 {{1, 2, 0}, {2, 1, 0}, {1, 3, 0}, {3, 1, 0}, {2, 3, 0}, {3, 2, 0}},
                 {{4}, {3, 2, 1}}},
        TeamCase{"BreakingOneAllianceLeavesTwoOverlappingTeams",
                 {{1, 2, 0}, {2, 1, 0}, {1, 3, 0}, {3, 1, 0}, {2, 3, 0}, {3, 2, 0}, {1, 2, 1}},
                 {{4}, {3, 2}, {3, 1}}},
        TeamCase{"NonMutualChangesNothing", {{1, 2, 0}, {3, 4, 0}}, {{1}, {2}, {3}, {4}}},
        TeamCase{"HostileAfterNonMutualChangesNothing", {{1, 2, 0}, {1, 2, 1}}, {{1}, {2}, {3}, {4}}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDTeamTest, RebuildMergesAlliesAndMakesNatureHostile) {
  MakePlayers(4);
  Ally(1, 3);
  Ally(0, 2);
  // Player 2's stance towards slot 0 is made friendly directly; the rebuild must still leave slot
  // 0 out of the teams and set both directions back to 1.
  P(2).mStance[0] = 0;
  gWorld.RebuildTeams();
  EXPECT_EQ(TeamList(), (Teams{{2}, {1, 3}}));
  EXPECT_EQ(P(0).GetStance(2), 1);
  EXPECT_EQ(P(2).GetStance(0), 1);
}

TEST_F(KDTeamTest, APlayerAloneLeavingTouchesNoOtherTeam) {
  MakePlayers(4);
  Ally(1, 2);
  gWorld.RebuildTeams();
  gWorld.ResignPlayer(false, 3);
  EXPECT_EQ(TeamList(), (Teams{{1, 2}}));
  EXPECT_EQ(P(3).mHasLeft, 1);
  // The option slots leave out slot 0 of the world, so player 3 is at index 2.
  EXPECT_EQ(mOptions.mPlayerSlots[2].mState, 2);
  EXPECT_EQ(P(3).mSeesAll, 1);
}

// In the states 0 means still playing, 1 won and 2 defeated. Entry 0 of each list stands for slot
// 0, so an index equals the player's number.
struct EndCase {
  const char* mName;
  bool mStandardVictory;
  std::vector<bool> mHuman;      ///< by slot
  std::vector<int32_t> mKeyUnits;  ///< by slot
  std::vector<int32_t> mStates;    ///< game-over states before the check, by slot
  bool mAllied12;
  int32_t mResult;
  std::vector<int32_t> mStatesAfter;
  std::vector<uint8_t> mHasLeft = {0, 0, 0, 0};  ///< by slot
};

class KDGameEndTable : public KDWorldFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(KDGameEndTable, CheckSettlesPlayers) {
  const EndCase& theCase = GetParam();
  MakePlayers(4, theCase.mHuman);
  for (uint32_t i = 1; i < 4; ++i) {
    P(i).mKeyUnitCount = theCase.mKeyUnits[i];
    P(i).mGameOverState = theCase.mStates[i];
    P(i).mHasLeft = theCase.mHasLeft[i];
  }
  // The alliance must be in place before RebuildTeams, which forms the teams that the check
  // judges.
  if (theCase.mAllied12) Ally(1, 2);
  gWorld.mStandardVictory = theCase.mStandardVictory;
  // Zero turns the wonder victory off, so it cannot decide a case here.
  gWorld.mWondersRequired = 0;
  gWorld.RebuildTeams();
  EXPECT_EQ(gWorld.CheckGameEnd(), theCase.mResult);
  for (uint32_t i = 1; i < 4; ++i) EXPECT_EQ(P(i).mGameOverState, theCase.mStatesAfter[i]) << "slot " << i;
}

// In OneTeamLeftWithHumansWins player 3 has no key unit and is defeated; players 1 and 2 are then
// the one team left, and both get state 1. Without standard victory the same alliance does not
// win, although player 3 is already out. NoHumansLeftTheRestWin differs from the computers-alone
// cases in that its human was defeated and has left.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, KDGameEndTable,
    ::testing::Values(
        EndCase{"GoesOn", true, {false, true, false, false}, {0, 1, 1, 1}, {0, 0, 0, 0}, false, 0, {0, 0, 0, 0}},
        EndCase{"EliminationDefeatsAtOnce", true, {false, true, true, false}, {0, 1, 0, 1}, {0, 0, 0, 0}, false, 0,
                {0, 0, 2, 0}},
        EndCase{"NoEliminationWithoutStandardVictory", false, {false, true, true, false}, {0, 1, 0, 1}, {0, 0, 0, 0},
                false, 0, {0, 0, 0, 0}},
        EndCase{"OneTeamLeftWithHumansWins", true, {false, true, false, false}, {0, 1, 1, 0}, {0, 0, 0, 0}, true, 2,
                {0, 1, 1, 2}},
        EndCase{"NoTeamVictoryWithoutStandardVictory", false, {false, true, false, false}, {0, 1, 1, 0},
                {0, 0, 0, 2}, true, 0, {0, 0, 0, 2}},
        EndCase{"NoHumansLeftTheRestWin", false, {false, true, false, false}, {0, 1, 1, 1}, {0, 2, 0, 0}, false, 1,
                {0, 2, 1, 1}, {0, 1, 0, 0}},
        // Computer players alone from the start fight it out.
        EndCase{"ComputersAloneGoOn", true, {false, false, false, false}, {0, 1, 1, 1}, {0, 0, 0, 0}, false, 0,
                {0, 0, 0, 0}},
        EndCase{"ComputersAloneWithoutStandardVictoryGoOn", false, {false, false, false, false}, {0, 1, 1, 1},
                {0, 0, 0, 0}, true, 0, {0, 0, 0, 0}},
        EndCase{"ComputersAloneLastTeamWins", true, {false, false, false, false}, {0, 1, 1, 0}, {0, 0, 0, 0}, true, 2,
                {0, 1, 1, 2}},
        EndCase{"ComputersAloneLastPlayerWins", true, {false, false, false, false}, {0, 0, 1, 0}, {0, 0, 0, 0},
                false, 2, {0, 2, 1, 2}},
        EndCase{"AVictorDefeatsTheRest", false, {false, true, false, false}, {0, 1, 1, 1}, {0, 1, 0, 0}, false, 2,
                {0, 1, 2, 2}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDTeamTest, WonderCountdownPastZeroStillEndsTheGame) {
  MakePlayers(3);
  Ally(1, 2);
  gWorld.RebuildTeams();
  gWorld.mWondersRequired = 2;
  // Each entry pairs a wonder with its completion time. Two are required, so the team reaches the
  // number at 9000, when player 2 completes the second one, and that player is the one found.
  P(1).mCompletedWonders = {{1, 5000}};
  P(2).mCompletedWonders = {{2, 9000}};
  // With three slots, players 1 and 2 form the only team, so front is theirs. The reference points
  // into the team list, so the teams must not be rebuilt while it is in use.
  KDVCWonder& theWonder = gWorld.mTeams.front().GetVictoryCondition();
  int32_t theRemaining = -1;
  // No countdown table: W is 0, so the team wins at the second completion.
  gSimulationSeam.mGameTime = 9000;
  EXPECT_EQ(theWonder.FindTeamWithEnoughWonders(theRemaining), &P(2));
  EXPECT_EQ(theRemaining, 0);
  gSimulationSeam.mGameTime = 500000;  // long past: still 0, still a win
  EXPECT_EQ(theWonder.Check(), 1);
  // A cinematic holds the win back although the wonders still suffice.
  gWorld.mCinematic = true;
  EXPECT_EQ(theWonder.Check(), 0);
  gWorld.mCinematic = false;
  // Zero required does not mean that zero are enough: the condition is off, even with two wonders
  // standing.
  gWorld.mWondersRequired = 0;
  EXPECT_FALSE(theWonder.HasEnoughWonders());
}

TEST_F(KDTeamTest, ASecondProposalLeavesTheFirst) {
  KDVoting theVoting;
  EXPECT_EQ(theVoting.Propose(3, 15), 0);
  // The answer 1 is a refusal, and the checks below show that the first edict and its value stay
  // untouched.
  EXPECT_EQ(theVoting.Propose(4, 9), 1);
  EXPECT_EQ(theVoting.mEdictID, 3);
  EXPECT_EQ(theVoting.mValue, 15);
}

}  // namespace
