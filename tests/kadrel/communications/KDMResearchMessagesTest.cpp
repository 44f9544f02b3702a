// Production asked through the selection: an item of a spread kind goes to
// one selected building, the first idle one, else the first.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "kadrel/communications/KDCommunications.h"
#include "kadrel/communications/KDMPlayerMessages.h"
#include "kadrel/communications/KDOrderMessagesFixture.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/units/KDProductionFixture.h"
#include "kadrel/units/KDUnitClassUpgrade.h"
#include "tests/kadrel/player/KDCivilizationTestSupport.h"

namespace {

// This item is the one the orders ask for, while kOtherItem stands for unrelated work that makes a
// building busy. Both are added with 0 as the last argument, the kind that goes to one building,
// unlike the kind 3 used further down.
constexpr int32_t kItem = 1001;
constexpr int32_t kOtherItem = 1002;

// Three buildings of one class stand selected for the owner when a test starts, so index i in
// mBuildings is also position i in the selection. The tests rely on that match when they say which
// building is the first idle one.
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
    // The buildings stand at columns 4, 8 and 12 of row 4, far enough apart that none shares a
    // tile with another.
    for (int32_t i = 0; i < 3; ++i) mBuildings.push_back(Placed(mBarracks, 4 + 4 * i, 4));
    // A selection puts a unit before the equal ones of its class: added in
    // reverse, the buildings stand in the order made.
    Select(std::vector<KDComplexUnit*>(mBuildings.rbegin(), mBuildings.rend()));
    // A fatal check, because the expected indices below mean nothing if the selection order
    // differs from mBuildings.
    ASSERT_EQ(mOwner->mSelection->GetMembers(), mBuildings);
  }
  void TearDown() override {
    // Queues are cancelled while both trees still exist, since the queued items are entries of
    // those trees. The fixture's own teardown comes last because the buildings and players must
    // live through these steps.
    for (KDComplexUnit* theBuilding : mListed) theBuilding->CancelProductionQueue();
    mOwner->mTechTree.reset();
    mEnemy->mTechTree.reset();
    KDOrderMessagesFixture::TearDown();
  }
  // An item in production sits in mResearchItem and a waiting one in the queue, so both places are
  // looked at. Looking at the queue alone would miss an item an idle building had started at once.
  static bool Holds(const KDComplexUnit& inBuilding, int32_t inItem) {
    return inBuilding.IsItemQueued(inItem) || inBuilding.mResearchItem == inItem;
  }

  // Tree nodes refer to their data by pointer. A deque keeps references to its elements valid when
  // more are pushed at the end, so adding a second item leaves the first node's data in place; a
  // vector could move it.
  std::deque<KDTechTreeNodeData> mData;
  KDUnitClass* mBarracks = nullptr;
  std::vector<KDComplexUnit*> mBuildings;
};

struct KDSpreadCase {
  const char* mName;
  // One flag for each building in selection order, so its length has to match the three buildings
  // made in SetUp.
  std::vector<bool> mBusy;
  size_t mChosen;
};

class KDResearchSpread : public KDResearchMessagesTest, public ::testing::WithParamInterface<KDSpreadCase> {};

// Busy buildings are prepared first, then one order is run and each building is compared with the
// expected index. The equality works both ways: the chosen building must hold the item and the
// others must not.
TEST_P(KDResearchSpread, OneBuildingTakesTheItem) {
  const KDSpreadCase& theCase = GetParam();
  for (size_t i = 0; i < mBuildings.size(); ++i) {
    // Setting the item in progress is enough to make a building count as busy; nothing has to wait
    // in its queue.
    if (theCase.mBusy[i]) mBuildings[i]->mResearchItem = kOtherItem;
  }
  // The order names building 0 in both cases, yet the first case expects building 2. The id in the
  // message therefore does not decide who produces; the selection does.
  KDMResearchTechnology theOrder(mBuildings[0]->mUnitID, kItem, false, -1);
  Run(theOrder);
  for (size_t i = 0; i < mBuildings.size(); ++i) EXPECT_EQ(Holds(*mBuildings[i], kItem), i == theCase.mChosen) << i;
  // The status area's research bar follows the building that took it.
  EXPECT_EQ(mOwner->mResearchBuildingID, mBuildings[theCase.mChosen]->mUnitID);
}

// With {busy, busy, idle} the search passes 0 and 1 and settles on 2. With all three busy there is
// no idle building to find, so the choice falls back to 0.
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
  // SetUp left the owner's three buildings selected. Without this clear one of them would take the
  // item, and the test would say nothing about the foreign building.
  mOwner->mSelection->Clear();
  Select({theForeign});
  KDMResearchTechnology theOrder(theForeign->mUnitID, kItem, false, -1);
  Run(theOrder);
  EXPECT_FALSE(Holds(*theForeign, kItem));
  EXPECT_EQ(mOwner->mResearchBuildingID, 0u) << "the bar never shows another player's building";
}

// One row of the command table: the command number written into the technology and the two effects
// looked for afterwards. A row with both flags false expects neither production nor a boost.
struct KDCommandCase {
  const char* mName;
  int32_t mCommand;
  bool mQueued;  ///< five items at each selected building
  bool mBoosted;
};

class KDResearchCommand : public KDResearchMessagesTest, public ::testing::WithParamInterface<KDCommandCase> {};

/// The command buttons send their kind-3 technology five times over: a
/// command acts on the buildings and is never produced as an item.
TEST_P(KDResearchCommand, ACommandActsAndOnlyAPlainTechnologyIsQueued) {
  const KDCommandCase& theCase = GetParam();
  constexpr int32_t kCommandItem = 1003;
  KDTechTreeNode* theRecord = KDTestAddTechItem(mData, mOwner, kCommandItem, 0, {}, 1000, 3);
  // The node exposes its data as const, so the cast is needed to set the command. It has to happen
  // before the order runs, because the command is what decides between acting and queueing.
  const_cast<KDTechTreeNodeData*>(theRecord->mData)->mCommand = theCase.mCommand;
  // The true flag asks for five items. With it the plain technology lands at each of the three
  // selected buildings, fifteen items in all, instead of being spread to a single one.
  KDMResearchTechnology theOrder(mBuildings[0]->mUnitID, kCommandItem, true, -1);
  Run(theOrder);
  for (KDComplexUnit* theBuilding : mBuildings) {
    // An item being worked on is counted apart from those waiting, so four waiting plus one in
    // progress gives 5, just as five waiting and none started does.
    const size_t theQueued = theBuilding->mProductionQueue.size() + (theBuilding->mResearchItem == kCommandItem ? 1 : 0);
    EXPECT_EQ(theQueued, theCase.mQueued ? 5u : 0u);
    EXPECT_EQ(theBuilding->mSpeedBoost, theCase.mBoosted ? 1 : 0);
  }
}

// Only command 0 is queued. Command 57 raises mSpeedBoost to 1 at each building, and 48 and 49
// leave both the queues and the boost as they were.
INSTANTIATE_TEST_SUITE_P(Commands, KDResearchCommand,
                         ::testing::Values(KDCommandCase{"Plain", 0, true, false},
                                           KDCommandCase{"SpeedBoost", 57, false, true},
                                           KDCommandCase{"MajorityMode", 48, false, false},
                                           KDCommandCase{"SpecialCommand", 49, false, false}),
                         [](const ::testing::TestParamInfo<KDCommandCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

// Two powers tied to technologies are tried with the five-fold flag set. One flips a state on each
// selected building and produces nothing; the other is produced, but once and only where no work
// is waiting.
TEST_F(KDResearchMessagesTest, PowerTechnologiesToggleOrClearTheBuildingsWork) {
  constexpr int32_t kSweatShopItem = 1004;
  constexpr int32_t kClearingItem = 1005;
  KDTestAddTechItem(mData, mOwner, kSweatShopItem, 0, {}, 1000, 3);
  KDTestAddTechItem(mData, mOwner, kClearingItem, 0, {}, 1000, 3);
  // The last value of each record ties the power to a technology, which is how an ordinary
  // research order reaches it: 51 goes with the clearing item and 67 with the sweat shop item.
  FSMemoryFile thePowers = KDTestPowerFile({KDCivPowerRecord{0, 51, 0, 0, 0, kClearingItem},
                                            KDCivPowerRecord{0, 67, 0, 0, 0, kSweatShopItem}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  KDMResearchTechnology theToggle(mBuildings[0]->mUnitID, kSweatShopItem, true, -1);
  Run(theToggle);
  for (KDComplexUnit* theBuilding : mBuildings) {
    EXPECT_EQ(theBuilding->mSweatShop, 1);
    EXPECT_FALSE(Holds(*theBuilding, kSweatShopItem));
  }
  Run(theToggle);
  for (KDComplexUnit* theBuilding : mBuildings) EXPECT_EQ(theBuilding->mSweatShop, 0);
  // The clearing power waits behind nothing: one item, at an empty queue.
  mBuildings[1]->QueueProduction(kOtherItem, false, true);
  // With two items given, one still waits in the queue even if the other has already been started,
  // so this building plainly has work when the clearing order arrives.
  mBuildings[1]->QueueProduction(kOtherItem, false, true);
  KDMResearchTechnology theClearing(mBuildings[0]->mUnitID, kClearingItem, true, -1);
  Run(theClearing);
  // The powers live in a global manager and would otherwise still be loaded for the next test. The
  // checks below read only the buildings, so clearing this early does not affect them.
  gCivPowersManager.Clear();
  EXPECT_TRUE(Holds(*mBuildings[0], kClearingItem));
  EXPECT_EQ(mBuildings[0]->mProductionQueue.size() + (mBuildings[0]->mResearchItem == kClearingItem ? 1u : 0u), 1u)
      << "queued once, not five times";
  EXPECT_FALSE(Holds(*mBuildings[1], kClearingItem)) << "a queue with work keeps it";
}

TEST_F(KDResearchMessagesTest, TheEnergyPowerSwitchesOnlyWhereTheEnergyPaysForIt) {
  constexpr int32_t kEnergyItem = 1008;
  constexpr float kCost = 10.0f;
  KDTestAddTechItem(mData, mOwner, kEnergyItem, 0, {}, 1000, 3);
  FSMemoryFile thePowers =
      KDTestPowerFile({KDCivPowerRecord{0, 81, 0, 0, 0, kEnergyItem, 0, 0, 0, kCost}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  // Against a cost of 10 these are more than enough, one too little and exactly enough, so the
  // limit itself is tested.
  const std::vector<int32_t> theEnergy = {25, 9, 10};
  for (size_t i = 0; i < mBuildings.size(); ++i) mBuildings[i]->mSpecialEnergy = theEnergy[i];
  KDMResearchTechnology theToggle(mBuildings[0]->mUnitID, kEnergyItem, true, -1);
  Run(theToggle);
  // 25 pays 10 and keeps 15, 9 is refused and stays 9 with the switch off, and 10 pays in full and
  // ends at 0. Energy equal to the cost is enough.
  const std::vector<int32_t> theOn = {1, 0, 1};
  const std::vector<int32_t> theLeft = {15, 9, 0};
  for (size_t i = 0; i < mBuildings.size(); ++i) {
    EXPECT_EQ(mBuildings[i]->mPowerToggle, theOn[i]) << i;
    EXPECT_EQ(mBuildings[i]->mSpecialEnergy, theLeft[i]) << i;
    EXPECT_FALSE(Holds(*mBuildings[i], kEnergyItem)) << "a switch is never produced";
  }
  // Switching off costs as much again; a unit short of it keeps its state.
  Run(theToggle);
  gCivPowersManager.Clear();
  // The first building pays again, 15 - 10 = 5, and goes off. The third has 0 left, cannot pay,
  // and so stays on.
  EXPECT_EQ(mBuildings[0]->mPowerToggle, 0);
  EXPECT_EQ(mBuildings[0]->mSpecialEnergy, 5);
  EXPECT_EQ(mBuildings[2]->mPowerToggle, 1);
  EXPECT_EQ(mBuildings[2]->mSpecialEnergy, 0);
}

TEST_F(KDResearchMessagesTest, TheGraphTechnologiesOpenTheirGraphOnlyOnTheResearchersOwnScreen) {
  constexpr int32_t kArmyGraphItem = 1006;
  constexpr int32_t kEconomyGraphItem = 1007;
  KDTestAddTechItem(mData, mOwner, kArmyGraphItem, 0, {}, 1000, 3);
  KDTestAddTechItem(mData, mOwner, kEconomyGraphItem, 0, {}, 1000, 3);
  FSMemoryFile thePowers = KDTestPowerFile({KDCivPowerRecord{0, 61, 0, 0, 0, kArmyGraphItem},
                                            KDCivPowerRecord{0, 62, 0, 0, 0, kEconomyGraphItem}});
  ASSERT_EQ(gCivPowersManager.LoadPowers(thePowers), keseOK);
  KDCommunications theMachine;
  KDCommunications* const theSavedCommunications = gCommunications;
  // The interface posts are caught by a local object. The global pointer must be put back before
  // this function returns, or it would point at a destroyed object.
  gCommunications = &theMachine;
  const int32_t theSavedLocal = gWorld.mLocalPlayerIndex;
  // Picks the graph posts out of the interface posts and keeps their mA, which tells the graphs
  // apart: 0 for the army item and 1 for the economy item.
  const auto Opened = [&theMachine] {
    std::vector<int32_t> theGraphs;
    for (const KDInterfacePost& thePost : theMachine.TakeInterfacePosts()) {
      if (thePost.mID == kkdipShowStatisticGraph) theGraphs.push_back(thePost.mA);
    }
    return theGraphs;
  };
  KDMResearchTechnology theArmy(mBuildings[0]->mUnitID, kArmyGraphItem, false, -1);
  KDMResearchTechnology theEconomy(mBuildings[0]->mUnitID, kEconomyGraphItem, false, -1);
  // The order still comes from the owner; only the machine it runs on changes. With the enemy as
  // local player no graph may be posted.
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mEnemy->mNumber);
  Run(theArmy);
  EXPECT_TRUE(Opened().empty()) << "another player's machine shows nothing";
  gWorld.mLocalPlayerIndex = static_cast<int32_t>(mOwner->mNumber);
  Run(theArmy);
  Run(theEconomy);
  // Comparing the whole list checks the number of posts and their order too: one for each order,
  // army first as it was run first.
  EXPECT_EQ(Opened(), (std::vector<int32_t>{0, 1}));
  for (KDComplexUnit* theBuilding : mBuildings) {
    EXPECT_FALSE(Holds(*theBuilding, kArmyGraphItem));
    EXPECT_FALSE(Holds(*theBuilding, kEconomyGraphItem));
  }
  gWorld.mLocalPlayerIndex = theSavedLocal;
  gCommunications = theSavedCommunications;
  gCivPowersManager.Clear();
}

// The same order is run three times: without a use of the option, with one use, and with a use but
// no open slot. Only the second fills the slot and spends the use.
TEST_F(KDResearchMessagesTest, AnOptionTechnologyTakesTheClassesOpenSlotOnceForEachUse) {
  constexpr int32_t kOptionItem = 1007;
  KDTestAddTechItem(mData, mOwner, kOptionItem, 0, {}, 1000, 8);
  KDUnitClassUpgrade theUpgrade(*mBarracks);
  KDUnitClassUpgrade* const theSaved = mBuildings[0]->mClassUpgrade;
  // The building gets a class upgrade local to this test, so the filled slot is not left in the
  // shared one. The saved pointer goes back at the end, before theUpgrade is destroyed.
  mBuildings[0]->mClassUpgrade = &theUpgrade;
  KDMResearchTechnology theChoice(mBuildings[0]->mUnitID, kOptionItem, false, 0);
  Run(theChoice);
  EXPECT_TRUE(theUpgrade.HasOpenOption()) << "the player holds no use of the option";
  // An entry in mOneTimeTechs is one use held by the player. The first run failed only for want of
  // it, as nothing else changes between the two runs.
  mOwner->mOneTimeTechs.push_back({kOptionItem, 0});
  Run(theChoice);
  EXPECT_EQ(theUpgrade.mOptions[0], kOptionItem);
  EXPECT_TRUE(mOwner->mOneTimeTechs.empty()) << "its one use is spent";
  for (KDComplexUnit* theBuilding : mBuildings) EXPECT_FALSE(Holds(*theBuilding, kOptionItem)) << "never produced";
  // A second use finds no open slot and keeps the use.
  mOwner->mOneTimeTechs.push_back({kOptionItem, 0});
  Run(theChoice);
  // A refused order must not cost anything: the entry is removed only when the option really takes
  // a slot.
  EXPECT_EQ(mOwner->mOneTimeTechs.size(), 1u);
  mOwner->mOneTimeTechs.clear();
  mBuildings[0]->mClassUpgrade = theSaved;
}

}  // namespace
