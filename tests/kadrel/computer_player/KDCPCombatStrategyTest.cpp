// The attack group's order form: splitting a group between air, sea and
// land by weights the own population limit can hold, and copying and
// resetting it with its requirements.
#include <gtest/gtest.h>

#include "kadrel/ai/KDCPCombatStrategy.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// One row of the split test: the three weights, the population limit and group size they are
// applied to, and the counts expected. The expected counts of each row add up to its group size.
struct SplitCase {
  const char* mName;
  float mAir, mSea, mLand;
  int32_t mLimit;
  int32_t mSize;
  int32_t mWantedAir, mWantedSea, mWantedLand;
};
class KDCPCombatStrategySplit : public KDComputerPlayerFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(KDCPCombatStrategySplit, GroupSizeIsSplitByTheWeightsThatFit) {
  Seat("pp");
  KDPlayer* const thePlayer = gWorld.GetKDPlayer(1);
  thePlayer->mPopulationLimit = GetParam().mLimit;
  thePlayer->mUsesHousing = 0;
  // The same file is passed for both arguments below, so no other player's numbers can affect the
  // split.
  const KDCPIntelligencePlayerFile theOwn(nullptr, thePlayer);
  KDCPCombatStrategy theStrategy;
  theStrategy.mAirWeight = GetParam().mAir;
  theStrategy.mSeaWeight = GetParam().mSea;
  theStrategy.mLandWeight = GetParam().mLand;
  theStrategy.mGroupSize = GetParam().mSize;
  theStrategy.ComputeUnitCounts(theOwn, theOwn);
  EXPECT_EQ(theStrategy.mAirUnitsWanted, GetParam().mWantedAir);
  EXPECT_EQ(theStrategy.mSeaUnitsWanted, GetParam().mWantedSea);
  EXPECT_EQ(theStrategy.mLandUnitsWanted, GetParam().mWantedLand);
}

// With equal weights each share of 10 is 3.33, so air and sea get 3 and land takes the remaining
// 4. A weight of 0.01 comes to only half a unit of a limit of 50 and is dropped. With a limit of 0
// even a sea weight of 100 finds no room, and all 10 go to land despite its weight of 0.
INSTANTIATE_TEST_SUITE_P(
    Splits, KDCPCombatStrategySplit,
    ::testing::Values(SplitCase{"Shares", 0.3f, 0.0f, 0.7f, 100, 10, 3, 0, 7},
                      SplitCase{"EqualWeightsRestToLand", 1.0f, 1.0f, 1.0f, 100, 10, 3, 3, 4},
                      SplitCase{"NoRoomAllLand", 0.0f, 100.0f, 0.0f, 0, 10, 0, 0, 10},
                      SplitCase{"SmallLimitDropsASmallShare", 0.01f, 0.0f, 0.99f, 50, 10, 0, 0, 10},
                      SplitCase{"NothingWanted", 0.0f, 0.0f, 0.0f, 100, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<SplitCase>& inInfo) { return inInfo.param.mName; });

TEST(KDCPCombatStrategyValue, CopyAndResetCarryTheRequirements) {
  KDCPCombatStrategy theStrategy;
  KDCPUnitRequirement theRequirement;
  theRequirement.mKind = 3;
  theRequirement.mObjectType = 501;
  theStrategy.GetUnitRequirements().push_back(theRequirement);
  // This flag and the purpose are moved away from the values Reset gives them, true and 0, so the
  // checks after the reset cannot pass by accident.
  theStrategy.mFillWithFavorites = false;
  theStrategy.mPurpose = 5;
  const std::unique_ptr<KDCPCombatStrategy> theClone = theStrategy.Clone();
  // Changing the clone's entry to 502 while the original keeps 501 shows that the requirements are
  // copied and not shared.
  theClone->GetUnitRequirements().front().mObjectType = 502;
  EXPECT_EQ(theStrategy.GetUnitRequirements().front().mObjectType, 501);
  EXPECT_EQ(theClone->mPurpose, 5);
  theStrategy.Reset();
  EXPECT_TRUE(theStrategy.GetUnitRequirements().empty());
  EXPECT_TRUE(theStrategy.mFillWithFavorites);
  EXPECT_EQ(theStrategy.mPurpose, 0);
  theRequirement.Reset();
  EXPECT_EQ(theRequirement.mCategory, KDCPUnitRequirement::kNoCategory);
  EXPECT_EQ(theRequirement.mFirstID, -1);
}

}  // namespace
