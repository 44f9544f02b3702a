// The game player: construction, relations, payments and population room,
// ability units, key units, vision sharing, selection and a lifecycle of
// registered units under the sanitizers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kadrel/units/KDSelectedGroup.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDPlayerTestSupport.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitClassUpgrade.h"

namespace {

// Three players, numbered 0 to 2, stand in the world's slots; most tests act as player 1 and use
// player 2 as the other side. Classes come from MakeClass and registered units from AddUnit, and
// the fixture holds a reference to each until TearDown, so a test may go on using a unit after its
// player has removed it.
class KDPlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t i = 0; i < 3; ++i) {
      mPlayers.push_back(std::make_unique<KDPlayer>(UWideString("p"), i));
      // The world gets a plain pointer while mPlayers keeps the ownership, so the slot must be
      // emptied before the player is destroyed.
      gWorld.mPlayers[i] = mPlayers.back().get();
    }
    gWorld.mNumberOfPlayers = 3;
  }
  // The order matters: the world's slots are emptied first, units are released while their players
  // still exist, then the players go with any references of their own, and the classes, which
  // units and players refer to, go last.
  void TearDown() override {
    for (uint32_t i = 0; i < 3; ++i) gWorld.mPlayers[i] = nullptr;
    gWorld.mNumberOfPlayers = 0;
    gWorld.mLocalPlayerIndex = -1;
    // Gives up only the fixture's own reference. A unit still registered with a player lives on
    // until that player lets go of it.
    for (KDUnit* theUnit : mUnits) theUnit->Dereference();
    mPlayers.clear();
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gWorld.mLoadingSavedGame = false;
    gWorld.mUIManagerActive = false;
    gWorld.mGameInProgress = false;
    gWorld.mPointRule = false;
    gWorld.mPopulationAllowance = 0;
    gSimulationSeam = KDSimulationSeam{};
    gPlayerPresentation = nullptr;
  }
  KDPlayer& P(uint32_t inNumber) { return *mPlayers[inNumber]; }
  // Builds a class from a one-record table given as text, so it passes through the ordinary parser
  // and KDMakeUnitClass. Tests give each class its own ID, since per-class data such as
  // mUnitClassUpgrades is indexed by it.
  KDUnitClass* MakeClass(int32_t inClassID, const KDPlayerClassValues& inValues) {
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inClassID) +
                               "\nIsEnabled = 1\nKind = 5\nBaseHitPoints = 10\n",
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* theClass = KDMakeUnitClass(5, theTable.mRecords.at(0));
    mClasses.push_back(theClass);
    // Assigned after construction, so these values replace whatever the record led to. They must
    // be in place before a unit of the class is added, because registration counts by them.
    theClass->mPlayerValues = inValues;
    return theClass;
  }
  /// A live complex unit of the class, registered with the player.
  KDComplexUnit* AddUnit(KDUnitClass* inClass, uint32_t inPlayer = 1) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(inClass, &P(inPlayer));
    theUnit->mHitPoints = 10;
    // Keeps the reference that came with new. Tests that remove a unit, even twice, rely on it for
    // a valid pointer.
    mUnits.push_back(theUnit);
    P(inPlayer).AddUnit(theUnit, false);
    return theUnit;
  }

  std::vector<std::unique_ptr<KDPlayer>> mPlayers;
  std::vector<KDUnitClass*> mClasses;
  std::vector<KDUnit*> mUnits;
};

TEST_F(KDPlayerFixture, ConstructionMakesEveryOtherPlayerHostile) {
  // A player's entry for itself is 0 and the others are 1. Tests that need a friendly player must
  // therefore clear the stance themselves.
  for (uint32_t i = 0; i < KDPlayer::kPlayerSlots; ++i) EXPECT_EQ(P(1).mStance[i], i == 1 ? 0 : 1) << i;
  // The mask has the bit of the player's own number: 1 << 1 = 2.
  EXPECT_EQ(P(1).mPlayerMask, 2u);
  EXPECT_EQ(P(1).mUnitClassUpgrades.size(), kkdUnitClassCount);
  // A class without an upgrade and a very large ID both answer null, so callers need one check for
  // the two cases.
  EXPECT_EQ(P(1).GetClassUpgrade(7), nullptr);
  EXPECT_EQ(P(1).GetClassUpgrade(5000), nullptr);
  EXPECT_FALSE(P(1).IsHuman());
  KDHumanPlayer theHuman(UWideString("h"), 4);
  EXPECT_TRUE(theHuman.IsHuman());
  EXPECT_EQ(theHuman.mHumanPlayer, &theHuman);
  EXPECT_TRUE(theHuman.GetHumanText().IsEmpty());
}

// One question to player 1 about another player: mOther is that player's number and mCode the
// relation asked for.
struct RelationCase {
  uint32_t mOther;
  int32_t mCode;
  bool mHostile;  ///< player 1's stance toward player 2
  bool mExpected;
};

class KDPlayerRelation : public KDPlayerFixture, public ::testing::WithParamInterface<RelationCase> {};

TEST_P(KDPlayerRelation, Table) {
  const RelationCase& theCase = GetParam();
  P(1).mStance[2] = theCase.mHostile ? 1 : 0;
  // Player 2's stance toward player 1 stays friendly in all rows, so only player 1's side varies.
  P(2).mStance[1] = 0;
  P(1).mStance[1] = 1;  // an own non-zero entry never makes a player its own enemy
  EXPECT_EQ(P(1).HasRelation(&P(theCase.mOther), theCase.mCode), theCase.mExpected);
}

// Code 1 holds for the player itself but not for player 2. Code 2 holds for a friendly player and
// for oneself, code 3 for a hostile one but never for oneself. Player 0 is the special case: it
// meets code 4 and fails code 3 although its stance entry is hostile. The unknown code 9 answers
// false.
INSTANTIATE_TEST_SUITE_P(
    Codes, KDPlayerRelation,
    ::testing::Values(RelationCase{0, 5, true, false}, RelationCase{0, 4, true, true}, RelationCase{0, 3, true, false},
                      RelationCase{1, 3, true, false}, RelationCase{1, 1, true, true}, RelationCase{2, 1, true, false},
                      RelationCase{2, 2, true, false}, RelationCase{2, 2, false, true}, RelationCase{2, 3, true, true},
                      RelationCase{2, 3, false, false}, RelationCase{2, 5, false, true}, RelationCase{2, 9, true, false},
                      RelationCase{1, 2, true, true}));

TEST_F(KDPlayerFixture, AlliedOnlyWhenBothStancesAreZero) {
  // Both sides start at 1 from construction, so this clears one direction only, and one friendly
  // side is not yet an alliance.
  P(1).mStance[2] = 0;
  EXPECT_FALSE(KDPlayersHaveMutualStanceZero(&P(1), &P(2)));
  P(2).mStance[1] = 0;
  EXPECT_TRUE(KDPlayersHaveMutualStanceZero(&P(1), &P(2)));
}

// ------------------------------------------------------------ payments
TEST_F(KDPlayerFixture, CostsAddTheSmallStepBeforeTruncating) {
  // A node's cost is whole; the factor makes the fraction (10 x factor).
  const struct { float mFactor; int32_t mAffordableAt; } theCases[] = {{1.099995f, 11}, {1.09998f, 10}};
  // 10 * 1.099995 is 10.99995, which the small step lifts to 11 before truncation. 10 * 1.09998 is
  // 10.9998, too far below 11, and truncates to 10. Testing one unit less and then the exact
  // amount pins each result from both sides.
  for (const auto& theCase : theCases) {
    KDFixedCostNode theNode({0, 0, 10, 0, 0, 0, 0});
    P(1).SetAllResources(0);
    P(1).mResources[2] = theCase.mAffordableAt - 1;
    EXPECT_FALSE(P(1).CanAfford(&theNode, 1, theCase.mFactor, 1, nullptr)) << theCase.mFactor;
    P(1).mResources[2] = theCase.mAffordableAt;
    EXPECT_TRUE(P(1).CanAfford(&theNode, 1, theCase.mFactor, 1, nullptr)) << theCase.mFactor;
  }
}

TEST_F(KDPlayerFixture, LackingKindIsReportedOrOneForSeveral) {
  // The array is indexed by resource kind, so this node costs 5 of kind 2 and 5 of kind 3.
  KDFixedCostNode theNode({0, 0, 5, 5, 0, 0, 0});
  int32_t theLacking = -1;
  P(1).mResources[2] = 5;
  EXPECT_FALSE(P(1).CanAfford(&theNode, 1, 1.0f, 1, &theLacking));
  // Kind 2 is covered, so the one missing kind is named. Once both are missing, the answer is 1
  // and names neither of them.
  EXPECT_EQ(theLacking, 3);
  P(1).mResources[2] = 0;
  EXPECT_FALSE(P(1).CanAfford(&theNode, 1, 1.0f, 1, &theLacking));
  EXPECT_EQ(theLacking, 1);
}

TEST_F(KDPlayerFixture, GoldAndIronPoolPaysWithTheLargerOne) {
  KDFixedCostNode theNode({0, 0, 0, 0, 0, 5, 5});
  P(1).mResources[5] = 3;
  P(1).mResources[6] = 20;
  EXPECT_FALSE(P(1).PayItemCost(&theNode, 1, 1.0f));  // no pool without the flag
  EXPECT_EQ(P(1).mResources[5], 3);
  // With the flag, 3 + 20 = 23 covers the total of 10. Kind 5 gives its 3 and lacks 2, which kind
  // 6 pays on top of its own 5: 20 - 5 - 2 = 13. The refused attempt before it had taken nothing.
  P(1).SetCivFlag(KDPlayer::kCivFlagGoldIronPool, true);
  EXPECT_TRUE(P(1).PayItemCost(&theNode, 1, 1.0f));
  EXPECT_EQ(P(1).mResources[5], 0);
  EXPECT_EQ(P(1).mResources[6], 13);
}

TEST_F(KDPlayerFixture, PaymentsThatCannotBeMadeAreRefusedWhole) {
  KDFixedCostNode theNode({0, 0, 4, 4, 4, 4, 4});
  // Each kind is one short of its cost of 4. After the three refusals all five must still hold 3,
  // which rules out a payment that stops halfway.
  P(1).SetAllResources(3);
  EXPECT_FALSE(P(1).PayItemCost(&theNode, 1, 1.0f));
  EXPECT_FALSE(P(1).PayImprovement(&theNode, 1, 1.0f));
  EXPECT_FALSE(P(1).SubtractResourceAmount(2, 4));
  for (int32_t theKind = 2; theKind <= 6; ++theKind) EXPECT_EQ(P(1).mResources[theKind], 3) << theKind;
  // Exactly the cost is enough, and it leaves 0 of each kind.
  P(1).SetAllResources(4);
  EXPECT_TRUE(P(1).PayImprovement(&theNode, 1, 1.0f));
  for (int32_t theKind = 2; theKind <= 6; ++theKind) EXPECT_EQ(P(1).mResources[theKind], 0) << theKind;
}

TEST_F(KDPlayerFixture, AlternativePaymentSpendsTheStatisticOnlyWhenPaid) {
  KDFixedCostNode theNode({0, 0, 10, 10, 10, 10, 10});
  // The node can also be paid with kind 3 alone plus 2 points of statistic 6. The player has 10 of
  // kind 3 and none of the other kinds, so the ordinary price is out of reach and success proves
  // that the alternative was used.
  theNode.mAlternative = 3;
  theNode.mStatistic = 6;
  theNode.mThreshold = 2;
  P(1).mStatistics.AddToStat(6, 5);
  P(1).mResources[3] = 10;
  EXPECT_TRUE(P(1).CanAffordItem(&theNode, 1, 1, 1.0f, nullptr));
  EXPECT_TRUE(P(1).PayItemCost(&theNode, 1, 1.0f));
  EXPECT_EQ(P(1).mResources[3], 0);
  // The threshold is spent, not just checked: 5 - 2 = 3.
  EXPECT_EQ(P(1).mStatistics.GetStat(6), 3);
  // The statistic would still suffice with 3, but kind 3 is now empty. The refusal must leave the
  // statistic alone.
  EXPECT_FALSE(P(1).PayItemCost(&theNode, 1, 1.0f));
  EXPECT_EQ(P(1).mStatistics.GetStat(6), 3);
}

TEST_F(KDPlayerFixture, PopulationLimitDoublesAndGarrisonRefusesTooLarge) {
  P(1).mPopulationLimit = 50;
  EXPECT_EQ(P(1).GetPopulationLimit(false), 50);
  P(1).SetCivFlag(KDPlayer::kCivFlagDoubleRoom, true);
  // Twice 50 would be 100, yet the limit comes out as 99.
  EXPECT_EQ(P(1).GetPopulationLimit(false), 99);
  P(1).mUsesHousing = true;
  P(1).mHousingCapacity = 20;
  // With housing in use the smaller number wins: the capacity of 20 against 99. Passing true
  // leaves housing out of the answer.
  EXPECT_EQ(P(1).GetPopulationLimit(false), 20);
  EXPECT_EQ(P(1).GetPopulationLimit(true), 99);

  KDUnitClass* theClass = MakeClass(12, {.mPopulation = 3});
  auto* theUnit = new KDComplexUnit;
  // Initialized but not registered with AddUnit, so the garrison is the only list of the player
  // that could hold it.
  theUnit->InitializeComplex(theClass, &P(1));
  mUnits.push_back(theUnit);
  P(1).mGarrisonRoom = 2;
  // A population of 3 does not fit into room 2. The refusal has its own code and changes no list;
  // with room 3 the unit fits exactly and uses it up.
  EXPECT_EQ(P(1).AddToGarrison(theUnit), KDPlayer::kGarrisonFull);
  EXPECT_TRUE(P(1).mGarrisonedUnits.empty());
  P(1).mGarrisonRoom = 3;
  EXPECT_EQ(P(1).AddToGarrison(theUnit), 0);
  EXPECT_EQ(P(1).mGarrisonRoom, 0);
}

// ------------------------------------------------------- registration
TEST_F(KDPlayerFixture, AbilityIsAddedOnceAndRemovedWithTheLastUnit) {
  KDUnitClass* theClass = MakeClass(20, {.mAbilityKind = 1, .mIsBuilding = true});
  KDComplexUnit* theFirst = AddUnit(theClass);
  KDComplexUnit* theSecond = AddUnit(theClass);
  P(1).OnBuildingCompleted(theFirst);
  P(1).OnBuildingCompleted(theSecond);
  P(1).OnBuildingCompleted(theSecond);  // a repeated notice counts nothing
  // Two buildings give the ability once, so the count by kind is 1, while statistic 16 counts the
  // buildings and reaches 2.
  EXPECT_EQ(P(1).CountAbilityKind(1), 1u);
  EXPECT_EQ(P(1).mHasAbilityOne, 1);
  EXPECT_EQ(P(1).mStatistics.GetStat(16), 2);
  // The second building still provides the ability, so it has to survive this removal and end only
  // with the next one.
  P(1).RemoveUnit(theFirst, false, false, nullptr);
  EXPECT_EQ(P(1).mHasAbilityOne, 1);
  P(1).RemoveUnit(theSecond, false, false, nullptr);
  EXPECT_EQ(P(1).mHasAbilityOne, 0);
  EXPECT_EQ(P(1).CountAbilityKind(1), 0u);
  EXPECT_TRUE(P(1).mAbilityUnitCounts.empty());
  EXPECT_EQ(P(1).mStatistics.GetStat(16), 0);
}

TEST_F(KDPlayerFixture, HiddenUnitsAbilityLetsThePlayerSeeHostileUnitsOnce) {
  KDUnitClass* theClass = MakeClass(21, {.mAbilityKind = 7, .mIsBuilding = true});
  KDComplexUnit* theFirst = AddUnit(theClass);
  KDComplexUnit* theSecond = AddUnit(theClass);
  P(1).OnBuildingCompleted(theFirst);
  P(1).OnBuildingCompleted(theSecond);
  // Player 1 gains the ability, but the entry is made in player 2's list, because the two are
  // hostile from construction.
  EXPECT_EQ(P(2).mUnitsSeenBy, std::vector<KDPlayer*>{&P(1)});
  P(2).AddUnitsSeenBy(&P(1));  // listed once
  EXPECT_EQ(P(2).mUnitsSeenBy.size(), 1u);
  EXPECT_EQ(P(1).mHiddenUnitsSources, 1);  // one source per class with units
  // One building of the class is left, so player 2 stays visible to player 1. The entry goes when
  // the last one is removed.
  P(1).RemoveUnit(theFirst, false, false, nullptr);
  EXPECT_EQ(P(2).mUnitsSeenBy.size(), 1u);
  P(1).RemoveUnit(theSecond, false, false, nullptr);
  EXPECT_TRUE(P(2).mUnitsSeenBy.empty());
  EXPECT_EQ(P(1).mHiddenUnitsSources, 0);
}

TEST_F(KDPlayerFixture, KeyUnitsCountTheSameWayInAndOut) {
  KDUnitClass* theListed = MakeClass(30, {.mKeyUnit = true});
  KDUnitClass* theFlagged = MakeClass(31, {});
  // A unit can be a key unit through its class's player values or through this class flag.
  // Registration and removal must both accept either way, or the count would drift from the true
  // number.
  theFlagged->mFlags.Set(kkdClassFlagKeyUnit);
  KDUnitClass* thePlain = MakeClass(32, {});
  std::vector<KDComplexUnit*> theUnits{AddUnit(theListed), AddUnit(theFlagged), AddUnit(thePlain)};
  EXPECT_EQ(P(1).mKeyUnitCount, 2);
  for (KDComplexUnit* theUnit : theUnits) P(1).RemoveUnit(theUnit, false, false, nullptr);
  EXPECT_EQ(P(1).mKeyUnitCount, 0);
}

TEST_F(KDPlayerFixture, CountersFollowRegistrationAndRemoval) {
  KDUnitClass* theSoldier = MakeClass(40, {.mPopulation = 2, .mUnitType = 27, .mMilitary = true});
  KDUnitClass* theHouse = MakeClass(41, {.mHousing = 5, .mIsBuilding = true});
  KDComplexUnit* theUnit = AddUnit(theSoldier);
  KDComplexUnit* theBuilding = AddUnit(theHouse);
  P(1).OnBuildingCompleted(theBuilding);
  EXPECT_EQ(P(1).mPopulation, 2);
  EXPECT_EQ(P(1).mArmyCount, 1);
  EXPECT_EQ(P(1).GetCounterSum(true, false), 1);
  EXPECT_EQ(P(1).mHousingCapacity, 5);
  // The recount must agree with the running counters; a difference would mean that registration
  // and recount follow separate rules.
  P(1).RecountPopulation();
  EXPECT_EQ(P(1).mPopulation, 2);
  EXPECT_EQ(P(1).mArmyCount, 1);
  P(1).RemoveUnit(theUnit, false, false, nullptr);
  P(1).RemoveUnit(theBuilding, false, false, nullptr);
  // The unit has already left the player, but the fixture's reference keeps it valid for this
  // call. The counters must stop at 0 and not go negative.
  P(1).RemoveUnit(theUnit, false, false, nullptr);  // a second removal keeps limited counters at 0
  EXPECT_EQ(P(1).mTypeUnitCount, 0);
  EXPECT_EQ(P(1).mHousingCapacity, 0);
}

TEST_F(KDPlayerFixture, PopulationWarningsForTheLocalPlayerOnly) {
  KDRecordingPresentation theShown;
  // The recorder is a local of this test; TearDown sets the global pointer back to null.
  gPlayerPresentation = &theShown;
  gWorld.mLocalPlayerIndex = 1;
  P(1).mPopulationLimit = 4;
  KDUnitClass* theClass = MakeClass(50, {.mPopulation = 1});
  AddUnit(theClass);                 // room 3: nothing
  AddUnit(theClass);                 // room 2
  AddUnit(theClass, 2);              // another player's unit: nothing
  AddUnit(theClass);                 // room 1 with a one-population unit: nothing
  AddUnit(theClass);                 // room 0
  // The limit is 4 and a unit takes 1, so only two steps speak: room 2 gives 11890 and room 0
  // gives 11891, once each and in that order.
  EXPECT_EQ(theShown.mStrings, (std::vector<int32_t>{11890, 11891}));
}

// --------------------------------------------------- vision and lists
TEST_F(KDPlayerFixture, VisionSharersSeeButDoNotExplore) {
  KDMap theMap(8, 8, 3, 0);
  KDTile* theTile = theMap.GetKDTile(2, 3);
  // Player 1 shares its own sight with player 2, so what player 1 sees, player 2 sees as well.
  // Adding the sharer twice must not count its view twice.
  P(1).AddVisionSharer(&P(2));
  P(1).AddVisionSharer(&P(2));
  EXPECT_EQ(P(1).mVisionSharers.size(), 1u);
  // A first look stores 2 (explored, one viewer); the last viewer leaving
  // leaves 1 (explored, unseen).
  P(1).AddTileVision(theTile);
  EXPECT_EQ(theTile->GetPlayerValue(1), 2u);
  EXPECT_EQ(theTile->GetPlayerValue(2), 2u);
  // Both players hold the same tile value, but only the one whose units looked is credited with
  // exploring the tile.
  EXPECT_EQ(P(1).mStatistics.GetStat(KDPlayerStatistics::kExploredTiles), 1);
  EXPECT_EQ(P(2).mStatistics.GetStat(KDPlayerStatistics::kExploredTiles), 0);
  // Removal passes through the same sharer list, so it has to happen before the sharer is taken
  // out, or player 2's viewer count would stay raised.
  P(1).RemoveTileVision(theTile);
  EXPECT_EQ(theTile->GetPlayerValue(2), 1u);
  P(1).RemoveVisionSharer(&P(2));
  EXPECT_TRUE(P(1).mVisionSharers.empty());
}

TEST_F(KDPlayerFixture, BuildingsSeenByListsAPlayerOnce) {
  P(2).AddBuildingsSeenBy(&P(1));
  P(2).AddBuildingsSeenBy(&P(1));
  EXPECT_EQ(P(2).mBuildingsSeenBy.size(), 1u);
  P(2).RemoveBuildingsSeenBy(&P(1));
  EXPECT_TRUE(P(2).mBuildingsSeenBy.empty());
}

TEST_F(KDPlayerFixture, MessagesWithoutDurationGoToTheHistoryOnly) {
  P(1).AddMessage(UWideString("a"), 0.0f, 2);
  P(1).AddMessage(UWideString("b"), 500.0f, 2);
  EXPECT_EQ(P(1).mTimedMessages.size(), 1u);
  ASSERT_EQ(P(1).mMessageHistory.size(), 2u);
  // The two messages came with 0 and 500, so 10000 is a duration the history sets itself, whatever
  // the caller passed.
  EXPECT_EQ(P(1).mMessageHistory.front().mDuration, 10000.0f);
}

TEST_F(KDPlayerFixture, SelectionToggledTwiceIsUnchanged) {
  KDUnitClass* theClass = MakeClass(60, {});
  KDComplexUnit* theA = AddUnit(theClass);
  KDComplexUnit* theB = AddUnit(theClass);
  // SelectUnitsByID works as a toggle: naming a unit that isn't selected adds it, and naming only
  // selected ones takes them out.
  P(1).SelectUnitsByID({theA->mUnitID}, false);
  const std::vector<KDComplexUnit*> theBefore = P(1).mSelection->GetMembers();
  // 0xDEAD belongs to no unit here. It must be passed over, so that naming only B in the next call
  // restores the earlier selection exactly.
  P(1).SelectUnitsByID({theB->mUnitID, 0xDEADu}, false);
  P(1).SelectUnitsByID({theB->mUnitID}, false);
  EXPECT_EQ(P(1).mSelection->GetMembers(), theBefore);
  P(1).SelectUnitsByID({theA->mUnitID}, false);  // only selected units named: they leave
  EXPECT_TRUE(P(1).mSelection->GetMembers().empty());
  // AddUnitsToSelection doesn't toggle, so the same ID given twice leaves the unit selected, and
  // listed once.
  P(1).AddUnitsToSelection({theA->mUnitID, theA->mUnitID}, false);
  EXPECT_EQ(P(1).mSelection->GetMembers().size(), 1u);
}

TEST_F(KDPlayerFixture, TallyRaisesTheAlertOnlyForHostileOthers) {
  // Player 0 is hostile by stance as well, yet it raises no alert, and neither does the player's
  // own number. Only player 2 does, and the alert state then holds 2.
  P(1).AddToPlayerTally(0, 5);
  P(1).AddToPlayerTally(1, 5);
  EXPECT_EQ(P(1).mAlertState, 0);
  P(1).AddToPlayerTally(2, 5);
  EXPECT_EQ(P(1).mAlertState, 2);
  P(1).AddToPlayerTally(17, 5);  // out of range: refused
  EXPECT_EQ(P(1).mTally[2], 5);
}

TEST_F(KDPlayerFixture, LifecycleOfRegisteredUnitsEndsClean) {
  // Forty units pass through the player's lists in different combinations: 14 are selected, 20 are
  // removed, and 7 of those removed were selected first. Such mixes are where a reference is
  // easily released twice or never.
  KDUnitClass* theClass = MakeClass(70, {.mPopulation = 1, .mAbilityKind = 6, .mIsBuilding = true});
  auto theOwner = std::make_unique<KDHumanPlayer>(UWideString("life"), 1);
  // The human player takes over slot 1 for this test, while the fixture's player 1 stays alive in
  // mPlayers.
  gWorld.mPlayers[1] = theOwner.get();
  for (int i = 0; i < 40; ++i) {
    auto* theUnit = new KDComplexUnit;
    theUnit->InitializeComplex(theClass, theOwner.get());
    theUnit->mHitPoints = 10;
    theOwner->AddUnit(theUnit, false);
    theOwner->OnBuildingCompleted(theUnit);
    theOwner->AddWallUnderConstruction(theUnit);
    theOwner->AddUniqueUnitReference(theUnit);
    if (i % 3 == 0) theOwner->SelectUnitsByID({theUnit->mUnitID}, false);
    if (i % 2 == 0) {
      theOwner->RemoveUnit(theUnit, false, false, nullptr);
      theOwner->RemoveWallUnderConstruction(theUnit);
      theOwner->RemoveUnitFromLists(theUnit);
      // The unit leaves the lists one by one and is then queued; the queue is worked off by
      // RemoveScheduledUnits after the loop.
      theOwner->ScheduleUnitRemoval(theUnit, false);
    }
    // These units are not put into mUnits, so TearDown won't release them. From here on only the
    // player keeps them alive, and theUnit must not be used again.
    theUnit->Dereference();  // the player's references keep it
  }
  // The event names the player as its owner, so destroying the player with an event still pending
  // is covered too.
  theOwner->mEvents.AddPointEvent({1, 1}, {2, 2}, 1, theOwner.get(), UWideString(), false, 0);
  theOwner->RemoveScheduledUnits();
  // The even steps were removed, which leaves 20 of 40 units. With a population of 1 each, the
  // population is 20 as well, and the healing ability stays because buildings that provide it
  // remain.
  EXPECT_EQ(theOwner->GetUnitCount(), 20);
  EXPECT_EQ(theOwner->mPopulation, 20);
  EXPECT_EQ(theOwner->mHealingActive, 1);
  // The slot goes back to the fixture's player first, so the world never points at a destroyed
  // one.
  gWorld.mPlayers[1] = &P(1);
  theOwner.reset();  // the sanitizers report any reference left behind
}

}  // namespace

namespace {

// Game start hands every upgrade the game variant in play; the rates then
// come from the class scaled by the variant and by speed over top speed.
TEST_F(KDPlayerFixture, RecomputedSpeedsTakeTheVariantInPlay) {
  KDUnitClass* const theClass = MakeClass(120, KDPlayerClassValues{});
  theClass->mMaxVelocity = 4.0f;
  theClass->mBaseAcceleration = 3.0f;
  theClass->mAngularAcceleration = 5.0f;
  theClass->mMaxAngularVelocity = 7.0f;
  KDUnitClassUpgrade theUpgrade(*theClass);
  // A speed of 2 against a top speed of 4 gives the factor 0.5 that appears in all the expected
  // rates below.
  theUpgrade.mSpeed = 2.0f;
  theUpgrade.mAcceleration = 99.0f;  // provisional, before the game starts
  // The slot is indexed by class ID and gets the address of a local, so it must be cleared again
  // before theUpgrade goes out of scope.
  P(1).mUnitClassUpgrades[120] = &theUpgrade;
  // The variant is shared by all upgrades, so it is saved here and put back right after the call,
  // before any expectation can fail.
  const KDUpgradeVariant theOld = KDUnitClassUpgrade::GetGameVariant();
  KDUnitClassUpgrade::SetGameVariant(KDUpgradeVariant{nullptr, 2.0f, 0.5f});
  P(1).RecomputeUnitSpeeds();
  KDUnitClassUpgrade::SetGameVariant(theOld);
  P(1).mUnitClassUpgrades[120] = nullptr;
  EXPECT_FLOAT_EQ(theUpgrade.mSpeed, 2.0f);
  // The speed factor 0.5, the class's 3 and the variant's 0.5 make 0.75, so the provisional 99 is
  // gone. The angular rates use the variant's 2 instead: 0.5 * 2 * 5 = 5 and 0.5 * 2 * 7 = 7.
  EXPECT_FLOAT_EQ(theUpgrade.mAcceleration, 0.5f * 3.0f * 0.5f);
  EXPECT_FLOAT_EQ(theUpgrade.mAngularAcceleration, 0.5f * 2.0f * 5.0f);
  EXPECT_FLOAT_EQ(theUpgrade.mMaxAngularVelocity, 0.5f * 2.0f * 7.0f);
  // The stored inverse has to be renewed along with the acceleration, or the two would contradict
  // each other.
  EXPECT_FLOAT_EQ(theUpgrade.mInverseAcceleration, 1.0f / 0.75f);
}

}  // namespace
