// Team balancing of the slots whose team is drawn at random.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/u/URandom.h"
#include "kadrel/core/KDGameOptions.h"

namespace {

constexpr int32_t kOut = 3;   // a slot state that takes no part
constexpr int32_t kRandom = 5;

struct BalanceCase {
  const char* mName;
  std::vector<int32_t> mTeams;   ///< teams of slots 0.., taking part
  std::vector<int32_t> mStates;  ///< states of those slots (empty: all take part)
  std::array<uint32_t, 5> mExpectedCounts;  ///< taking-part members of teams 0..4 afterwards
  std::vector<std::pair<uint32_t, int32_t>> mExpectedTeams;  ///< slot, team
};

KDGameOptions::PlayerSlots MakeSlots(const BalanceCase& inCase) {
  KDGameOptions::PlayerSlots theSlots;
  for (uint32_t i = 0; i < theSlots.size(); ++i) {
    theSlots[i].mPosition = static_cast<int32_t>(i);
    theSlots[i].mState = kOut;
  }
  for (uint32_t i = 0; i < inCase.mTeams.size(); ++i) {
    theSlots[i].mTeam = inCase.mTeams[i];
    theSlots[i].mState = inCase.mStates.empty() ? 1 : inCase.mStates[i];
  }
  return theSlots;
}

class KDGameOptionsBalanceTeams : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(KDGameOptionsBalanceTeams, FillsTeamsToTheTarget) {
  const BalanceCase& theCase = GetParam();
  // Several seeds: the outcome may differ in who goes where, never in sizes.
  for (uint32_t theSeed : {1u, 7u, 12345u, 99991u}) {
    KDGameOptions::PlayerSlots theSlots = MakeSlots(theCase);
    URandomIntegers theRandom;
    theRandom.SetSeed(theSeed);
    KDGameOptions::BalanceTeams(theSlots, theRandom);
    std::array<uint32_t, 5> theCounts{};
    for (const KDPlayerSlotOptions& theSlot : theSlots) {
      if (theSlot.mState != 0 && theSlot.mState != 1) continue;
      ASSERT_GE(theSlot.mTeam, 0);
      ASSERT_LE(theSlot.mTeam, 4) << "every taking-part random slot got a team";
      ++theCounts[static_cast<uint32_t>(theSlot.mTeam)];
    }
    EXPECT_EQ(theCounts, theCase.mExpectedCounts) << "seed " << theSeed;
    for (const auto& [theIndex, theTeam] : theCase.mExpectedTeams) {
      EXPECT_EQ(theSlots[theIndex].mTeam, theTeam) << "slot " << theIndex << ", seed " << theSeed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KDGameOptionsBalanceTeams,
    ::testing::Values(
        // The first two random slots open teams 1 and 2, the rest fill them.
        BalanceCase{"FourRandomNoTeams",
                    {kRandom, kRandom, kRandom, kRandom},
                    {},
                    {0, 2, 2, 0, 0},
                    {{0, 1}, {1, 2}}},
        // One team in use: the random slots open the next empty teams.
        BalanceCase{
            "OneTeamInUse", {1, 1, 1, kRandom, kRandom}, {}, {0, 3, 1, 1, 0}, {{3, 2}, {4, 3}}},
        // Target 2 per team: the random slot joins the short team.
        BalanceCase{"FillsTheShortTeam", {1, 1, 2, kRandom}, {}, {0, 2, 2, 0, 0}, {{3, 2}}},
        // Teams already at the target: the draw must still end, keeping the
        // teams even.
        BalanceCase{"AllTeamsFull",
                    {1, 1, 2, 2, kRandom, kRandom, kRandom, kRandom},
                    {},
                    {0, 4, 4, 0, 0},
                    {}},
        BalanceCase{"ThreeFullTeams",
                    {1, 2, 3, kRandom, kRandom, kRandom, kRandom, kRandom, kRandom},
                    {},
                    {0, 3, 3, 3, 0},
                    {}},
        // Slots that take no part keep their random team and are not counted.
        BalanceCase{"OnlyTakingPartSlots",
                    {1, 2, kRandom, kRandom},
                    {0, 1, kOut, 4},
                    {0, 1, 1, 0, 0},
                    {{2, kRandom}, {3, kRandom}}},
        BalanceCase{"NoRandomSlots", {0, 1, 3, 0}, {}, {2, 1, 0, 1, 0}, {}}),
    [](const ::testing::TestParamInfo<BalanceCase>& inInfo) {
      return std::string(inInfo.param.mName);
    });

TEST(KDGameOptionsBalanceTeamsWriteBack, UsesTheStoredPositionWhenItIsASlot) {
  KDGameOptions::PlayerSlots theSlots;
  for (KDPlayerSlotOptions& theSlot : theSlots) theSlot.mState = kOut;
  theSlots[0].mState = 1;
  theSlots[0].mTeam = kRandom;
  theSlots[0].mPosition = 6;  // written back to slot 6, as stored
  theSlots[1].mState = 1;
  theSlots[1].mTeam = kRandom;
  theSlots[1].mPosition = 40;  // no such slot: written back where it was found
  URandomIntegers theRandom;
  KDGameOptions::BalanceTeams(theSlots, theRandom);
  EXPECT_EQ(theSlots[6].mTeam, 1);
  EXPECT_EQ(theSlots[0].mTeam, kRandom);
  EXPECT_EQ(theSlots[1].mTeam, 2);
}

TEST(KDGameOptionsBalanceTeamsDraw, IsTheSameForTheSameSeed) {
  BalanceCase theCase{"", {1, 2, kRandom, kRandom, kRandom, kRandom, kRandom}, {}, {}, {}};
  std::vector<std::vector<int32_t>> theOutcomes;
  for (int theRun = 0; theRun < 2; ++theRun) {
    KDGameOptions::PlayerSlots theSlots = MakeSlots(theCase);
    URandomIntegers theRandom;
    theRandom.SetSeed(4242);
    KDGameOptions::BalanceTeams(theSlots, theRandom);
    std::vector<int32_t> theTeams;
    for (const KDPlayerSlotOptions& theSlot : theSlots) theTeams.push_back(theSlot.mTeam);
    theOutcomes.push_back(theTeams);
  }
  EXPECT_EQ(theOutcomes[0], theOutcomes[1]);
}

}  // namespace
