// Production asked through the selection: an item of a spread kind goes to
// one selected building, the first idle one, else the first.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/units/KDProductionFixture.h"

namespace {

constexpr int32_t kItem = 1001;
constexpr int32_t kOtherItem = 1002;

class KDResearchMessagesTest : public KDOrderMessagesFixture {
 protected:
  void SetUp() override {
    KDOrderMessagesFixture::SetUp();
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      KDTestGiveTree(thePlayer);
      KDTestAddTechItem(mData, thePlayer, kItem, 0, {}, 1000, 0);
      KDTestAddTechItem(mData, thePlayer, kOtherItem, 0, {}, 1000, 0);
    }
    mBarracks = MakeClass(300, 2);
    for (int32_t i = 0; i < 3; ++i) mBuildings.push_back(Placed(mBarracks, 4 + 4 * i, 4));
    // A selection puts a unit before the equal ones of its class: added in
    // reverse, the buildings stand in the order made.
    Select(std::vector<KDComplexUnit*>(mBuildings.rbegin(), mBuildings.rend()));
    ASSERT_EQ(mOwner->mSelection->GetMembers(), mBuildings);
  }
  void TearDown() override {
    for (KDComplexUnit* theBuilding : mListed) theBuilding->CancelProductionQueue();
    mOwner->mTechTree.reset();
    mEnemy->mTechTree.reset();
    KDOrderMessagesFixture::TearDown();
  }
  static bool Holds(const KDComplexUnit& inBuilding, int32_t inItem) {
    return inBuilding.IsItemQueued(inItem) || inBuilding.mResearchItem == inItem;
  }

  std::deque<KDTechTreeNodeData> mData;
  KDUnitClass* mBarracks = nullptr;
  std::vector<KDComplexUnit*> mBuildings;
};

struct KDSpreadCase {
  const char* mName;
  std::vector<bool> mBusy;
  size_t mChosen;
};

class KDResearchSpread : public KDResearchMessagesTest, public ::testing::WithParamInterface<KDSpreadCase> {};

TEST_P(KDResearchSpread, OneBuildingTakesTheItem) {
  const KDSpreadCase& theCase = GetParam();
  for (size_t i = 0; i < mBuildings.size(); ++i) {
    if (theCase.mBusy[i]) mBuildings[i]->mResearchItem = kOtherItem;
  }
  KDMResearchTechnology theOrder(mBuildings[0]->mUnitID, kItem, false, -1);
  Run(theOrder);
  for (size_t i = 0; i < mBuildings.size(); ++i) EXPECT_EQ(Holds(*mBuildings[i], kItem), i == theCase.mChosen) << i;
  // The status area's research bar follows the building that took it.
  EXPECT_EQ(mOwner->mResearchBuildingID, mBuildings[theCase.mChosen]->mUnitID);
}

INSTANTIATE_TEST_SUITE_P(Buildings, KDResearchSpread,
                         ::testing::Values(KDSpreadCase{"OnlyTheThirdIdle", {true, true, false}, 2},
                                           KDSpreadCase{"NoneIdle", {true, true, true}, 0}),
                         [](const ::testing::TestParamInfo<KDSpreadCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDResearchMessagesTest, AnotherPlayersBuildingInTheSelectionQueuesNothing) {
  // The other player could produce the item itself: only the order's
  // sender may not make it.
  KDComplexUnit* theForeign = Placed(mBarracks, 20, 20, mEnemy);
  mOwner->mSelection->Clear();
  Select({theForeign});
  KDMResearchTechnology theOrder(theForeign->mUnitID, kItem, false, -1);
  Run(theOrder);
  EXPECT_FALSE(Holds(*theForeign, kItem));
  EXPECT_EQ(mOwner->mResearchBuildingID, 0u) << "the bar never shows another player's building";
}

}  // namespace
