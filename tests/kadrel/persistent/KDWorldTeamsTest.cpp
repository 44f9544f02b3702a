// The world's team list by index: its entries, and null past its end.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/world/KDTeam.h"
#include "kadrel/world/KDWorld.h"

namespace {

TEST(KDWorldTeams, GetTeamAtAnswersEntriesAndNullPastTheEnd) {
  KDWorld& theWorld = gWorld;
  std::vector<KDTeam> theSaved;
  theSaved.swap(theWorld.mTeams);
  // A list that never held a team.
  for (uint32_t theIndex : {0u, 1u, 0xFFFFFFFFu}) EXPECT_EQ(theWorld.GetTeamAt(theIndex), nullptr) << theIndex;
  theWorld.mTeams = {KDTeam(1, 2), KDTeam(std::vector<uint32_t>{3, 4})};
  ASSERT_NE(theWorld.GetTeamAt(1), nullptr);
  EXPECT_EQ(theWorld.GetTeamAt(1)->GetPlayers(), (std::vector<uint32_t>{3, 4}));
  EXPECT_EQ(theWorld.GetTeamAt(0), &theWorld.mTeams[0]);
  EXPECT_EQ(theWorld.GetTeamAt(2), nullptr);  // equal to the number of teams
  theWorld.mTeams.clear();
  EXPECT_EQ(theWorld.GetTeamAt(0), nullptr);
  theSaved.swap(theWorld.mTeams);
}

}  // namespace
