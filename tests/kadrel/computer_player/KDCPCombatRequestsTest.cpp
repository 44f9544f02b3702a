// What the combat manager answers outside its timers: its subgroups' calls
// for support, the attack-players order, the wonder war and the scenario's
// task lists.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPAIClassValues.h"
#include "kadrel/communications/KDMMovementOrders.h"
#include "kadrel/graphics/KDGameEffectRandom.h"
#include "kadrel/player/KDPlayerClassValues.h"
#include "kadrel/player/KDTown.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// Apart from its id, this kind is all that sets mWonderClass apart from mHutClass: both are
// flagged as buildings, and the hut and the wall use kind 2.
constexpr int32_t kWonderKind = 4;

// Sets up player 2 as the enemy, with one unit class for each sort of target and a town, but no
// units. Each test adds the units it needs through Foe or LandSubGroup, so the unit a request
// should pick is known.
class KDCPCombatRequestsTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    mFoe = Enemy(2);
    mFoeUnitClass = MakeClass(651, 5, "BaseAttack = 5\nMaxVelocity = 2\n");
    mFoeUnitClass->mMovementDomain = kkdmdLand;
    mWonderClass = MakeClass(652, kWonderKind);
    mWonderClass->mPlayerValues.mIsBuilding = true;
    mHutClass = MakeClass(653, 2);
    mHutClass->mPlayerValues.mIsBuilding = true;
    mWallClass = MakeClass(654, 2);
    mWallClass->mPlayerValues.mIsBuilding = true;
    mWallClass->mFlags.Set(kkdClassFlagWall, true);
    // Equal values mean that a difference in the choice of target comes from the sort of target
    // and not from its class value.
    for (KDUnitClass* c : {mFoeUnitClass, mWonderClass, mHutClass, mWallClass}) KDCPEditAIValues(c->mClassID).mAIValue = 10;
    // The town has to be entered in both mTowns and mTownsByID, under the same id 9, so that the
    // list and the lookup by id agree.
    mFoeTown = new KDTown(mFoe, 9);
    // The tiles run from (30, 30) to (32, 32), so a unit placed on (31, 31) stands in the middle
    // of the town.
    for (int32_t dx = 0; dx < 3; ++dx)
      for (int32_t dy = 0; dy < 3; ++dy) mFoeTown->AddPoint(U2DPoint{30 + dx, 30 + dy});
    mFoe->mTowns.push_back(mFoeTown);
    mFoe->mTownsByID[9] = mFoeTown;
    // With one wonder required, a single entry in mCompletedWonders brings the foe to the winning
    // count. A wonder that merely stands in its town does not.
    gWorld.mWondersRequired = 1;
  }
  // The AI values are edited by class id alone and are not held by the fixture, so they are
  // cleared here or a later test would find those of classes 651 to 655.
  void TearDown() override {
    KDCPClearAIValues();
    KDCPCombatFixture::TearDown();
  }
  KDComplexUnit* Foe(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), mFoe);
    // The qualified call runs the base class's AddUnit even if the player's own class overrides
    // it.
    mFoe->KDPlayer::AddUnit(theUnit, false);
    // Row 3 of the matrix holds the translation, so the height is copied there to agree with
    // mPosition before the unit is placed.
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  /// A land subgroup of a new group holding one soldier on the tile.
  KDCPAttackSubGroup& LandSubGroup(int32_t inX, int32_t inY) {
    // The group is owned through a pointer in mGroups. Adding further groups moves the pointers
    // and not the groups, so a test may keep the references returned by earlier calls.
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    KDCPAttackGroup& theGroup = *AC().mGroups.back();
    theGroup.mSubGroups.push_back(theGroup.MakeSubGroup(KDCPAttackSubGroup::kLand));
    KDCPAttackSubGroup& theSub = *theGroup.mSubGroups.back();
    theSub.AddUnit(Soldier(inX, inY));
    return theSub;
  }
  // Each call moves the synchronized generator on by one, so a test that compares draws has to
  // seed it again in between.
  float NextDraw() {
    float theValue = 0;
    KDDrawSynchronizedRandom(theValue);
    return theValue;
  }

  KDPlayer* mFoe = nullptr;
  KDUnitClass* mFoeUnitClass = nullptr;
  KDUnitClass* mWonderClass = nullptr;
  KDUnitClass* mHutClass = nullptr;
  KDUnitClass* mWallClass = nullptr;
  KDTown* mFoeTown = nullptr;
};

// The wonder war ----------------------------------------------------------------

TEST_F(KDCPCombatRequestsTest, AWonderWithFewerThanFourSubgroupsTakesNoneYetStillMakesOneGroup) {
  ReadyToRecruit();
  std::vector<KDCPAttackSubGroup*> theSubs;
  for (int32_t i = 0; i < 3; ++i) theSubs.push_back(&LandSubGroup(10 + i, 10));
  // This soldier belongs to none of the three subgroups, so a group can be made for the wonder
  // without taking one of them.
  M().mPersonnel->AddUnit(Soldier(12, 12));
  KDComplexUnit* const theWonder = Foe(mWonderClass, 31, 31);
  mFoeTown->AddBuilding(*theWonder);
  ASSERT_NE(mFoe->FindTownOfUnit(*theWonder), nullptr);

  M().AttackWonder(theWonder);
  // Three groups came from LandSubGroup and the fourth is new. It is added at the end, which is
  // why its task is read from back() below.
  ASSERT_EQ(AC().GetGroups().size(), 4u) << "one new group for the wonder";
  for (KDCPAttackSubGroup* s : theSubs) EXPECT_NE(s->GetTask().mKind, 12) << "fewer than 4 gathered: none is taken";
  const KDCPAGTask& theTask = AC().GetGroups().back()->mTask;
  EXPECT_EQ(theTask.mKind, 12);
  EXPECT_EQ(theTask.mPriority, 3);
  EXPECT_EQ(theTask.GetTargetUnit(), theWonder);
  EXPECT_EQ(theTask.mTargetPlayer, mFoe);
  EXPECT_EQ(M().mWonderWar, 0) << "the foe's team is short of the wonders to win";
}

TEST_F(KDCPCombatRequestsTest, AtTheHardestLevelAQuarterToTwoFifthsOfTheGatheredSubgroupsTurnFirstInOrder) {
  std::vector<KDCPAttackSubGroup*> theSubs;
  // Five subgroups make the result independent of the fraction drawn: 0.25 × 5 = 1.25 rounds up to
  // 2, and a fraction just under 0.4 gives just under 2, which also rounds up to 2.
  for (int32_t i = 0; i < 5; ++i) theSubs.push_back(&LandSubGroup(10 + i, 10));
  mComputer->mDifficultyLevel = 2;
  KDComplexUnit* const theWonder = Foe(mWonderClass, 31, 31);
  mFoeTown->AddBuilding(*theWonder);

  M().AttackWonder(theWonder);
  // ceil(f × 5) for f in [0.25, 0.4) is 2.
  for (size_t i = 0; i < theSubs.size(); ++i) {
    // Comparing the two conditions checks both sides: subgroups 0 and 1 must have turned, and 2, 3
    // and 4 must not.
    EXPECT_EQ(theSubs[i]->GetTask().mKind == 12, i < 2) << "subgroup " << i;
  }
}

TEST_F(KDCPCombatRequestsTest, AWonderOfATeamAtItsCountStartsTheWarAndTheWarEndsWhenNoEnemyCanWin) {
  ReadyToRecruit();
  M().mPersonnel->AddUnit(Soldier(12, 12));
  KDComplexUnit* const theWonder = Foe(mWonderClass, 31, 31);
  // The entry in the list of completed wonders is what matters here: one entry meets the one
  // wonder required, although this wonder was never added to a town.
  mFoe->mCompletedWonders.emplace_back(theWonder->mUnitID, 500);
  M().AttackWonder(theWonder);
  EXPECT_EQ(M().mWonderWar, 1);
  EXPECT_FALSE(AC().GetGroups().empty());

  // No team holds enough wonders here (the fixture keeps no teams): the
  // next update ends the war and forgets its times.
  M().mWonderAttackTimes = {2000};
  M().UpdateWonderWar(3000);
  EXPECT_EQ(M().mWonderWar, 0);
  // The list was given one entry just before the update, so finding it empty shows that the update
  // cleared it.
  EXPECT_TRUE(M().mWonderAttackTimes.empty());
}

// The attack-players order --------------------------------------------------------

TEST_F(KDCPCombatRequestsTest, TheUnitToAttackIsNeverAWonderAndAnUnarmedBuildingWeighsMore) {
  struct Case {
    std::vector<KDUnitClass*> mClasses;
    size_t mChosen;  ///< index into mClasses
  };
  // Equal class values: a non-building, an armed building and a wall cost
  // 10 more, an unarmed building 5000 more, a wonder is never chosen.
  KDUnitClass* const theArmedHut = MakeClass(655, 2);
  theArmedHut->mPlayerValues.mIsBuilding = true;
  theArmedHut->mBaseAttack = 3;
  KDCPEditAIValues(655).mAIValue = 10;
  const std::vector<Case> theCases = {
      {{mWonderClass, mHutClass, mFoeUnitClass}, 2},
      {{mHutClass, mWallClass}, 1},
      {{mHutClass, theArmedHut}, 1},
      {{mFoeUnitClass, mHutClass}, 0},
  };
  // The lowest cost wins. In the second case the hut adds 5000 and the wall 10 to equal values, so
  // index 1 is expected. The last case puts the cheaper unit first, so that always taking the last
  // unit would fail. The units of earlier cases stay in the foe's list, which is why they are
  // killed at the end of each round.
  for (size_t k = 0; k < theCases.size(); ++k) {
    std::vector<KDComplexUnit*> theUnits;
    for (KDUnitClass* c : theCases[k].mClasses) theUnits.push_back(Foe(c, 40 + static_cast<int32_t>(theUnits.size()), 40));
    EXPECT_EQ(M().ChooseUnitToAttack(mFoe), theUnits[theCases[k].mChosen]) << "case " << k;
    for (KDComplexUnit* u : theUnits) u->mHitPoints = 0;  // the dead are never chosen
  }
  EXPECT_EQ(M().ChooseUnitToAttack(nullptr), nullptr);
}

TEST_F(KDCPCombatRequestsTest, TheAttackPlayersOrderSendsEnemiesAtTheNamedPlayerAndHalvesTownThreats) {
  ReadyToRecruit();
  M().mPersonnel->AddUnit(Soldier(12, 12));
  KDComplexUnit* const theTarget = Foe(mFoeUnitClass, 31, 31);
  // The threat starts at 0.8 so that one halving can be read off as 0.4 after the order; a second
  // halving would give 0.2.
  M().mDefenseCommander->mAidPackages[1] = std::make_unique<KDCPMilitaryAidPackage>(mComputer, 1, 0.8f);

  ASSERT_EQ(gKDNotifyComputerPlayersOfAttack, &KDCPNotifyComputerPlayersOfAttack)
      << "a computer player installs the world's answer";
  // Only the order of player 2 itself counts.
  mFoe->mCommID = 7;
  // The order names player 2 and its source is 7, the communication id just given to that player,
  // so it counts as that player's own order.
  KDMAttackPlayers theOrder(2, false);
  theOrder.mSource = 7;
  theOrder.Execute();

  // One soldier was free and no group existed, so the single group must come from the order. Its
  // target can only be the one unit the foe has.
  ASSERT_EQ(AC().GetGroups().size(), 1u);
  const KDCPAGTask& theTask = AC().GetGroups().front()->mTask;
  EXPECT_EQ(theTask.mKind, 12);
  EXPECT_EQ(theTask.GetTargetUnit(), theTarget);
  EXPECT_FLOAT_EQ(M().mDefenseCommander->mAidPackages[1]->mThreat, 0.4f);

  // A player the computer player is at peace with is not attacked.
  mComputer->mStance[2] = 0;
  // The request is made directly this time. With the stance at 0 it must add no second group, so
  // the count stays at 1.
  M().AttackPlayerOnRequest(mFoe);
  EXPECT_EQ(AC().GetGroups().size(), 1u);
}

TEST_F(KDCPCombatRequestsTest, TheAnsweringSoundTakesItsThreeDrawsFromTheEffectsGenerator) {
  Foe(mFoeUnitClass, 31, 31);
  // The copy is advanced on its own and leaves the real generator untouched. If the request drew
  // twice or four times, the two seeds would differ.
  URandom theExpected = gGameEffectRandom;
  for (int32_t i = 0; i < 3; ++i) theExpected.Generate();
  M().AttackPlayerOnRequest(mFoe);
  EXPECT_EQ(gGameEffectRandom.GetSeed(), theExpected.GetSeed()) << "volume, second and third parameter";
}

// Requests of the subgroups ------------------------------------------------------

TEST_F(KDCPCombatRequestsTest, CommandTenThousandOneAloneDoesNothing) {
  LandSubGroup(10, 10);
  // Seeding with 3 twice makes the first draw repeatable. Had the request drawn a number, the draw
  // after it would be the second of the sequence and not equal theFirst.
  mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 3u);
  const float theFirst = NextDraw();
  mRandom.Setup(kuRandomMultiplier, kuRandomModulus, kuRandomIncrement, 3u);
  EXPECT_FALSE(M().HandleAllyRequest(false, false, false, 10001, U2DPoint{20, 20}, nullptr, nullptr, nullptr));
  EXPECT_EQ(NextDraw(), theFirst) << "nothing drawn";
  // The one group is that of LandSubGroup, so the request has made none.
  EXPECT_EQ(AC().GetGroups().size(), 1u);
}

TEST_F(KDCPCombatRequestsTest, AnAttackRequestAnswersAtTheUnitAndSeaHelpAlwaysCounts) {
  KDComplexUnit* const theTarget = Foe(mFoeUnitClass, 31, 31);
  // The same command 10001 is refused when it comes alone; here the first flag together with a
  // unit gets it answered.
  EXPECT_TRUE(M().HandleAllyRequest(true, false, false, 10001, U2DPoint{0, 0}, theTarget, nullptr, nullptr));
  // The second flag is enough by itself: there is no command, unit or town to go with it.
  EXPECT_TRUE(M().HandleAllyRequest(false, true, false, 0, U2DPoint{5, 5}, nullptr, nullptr, nullptr));
  EXPECT_FALSE(M().RespondAtUnitForAlly(nullptr));
  EXPECT_FALSE(M().RespondInTownForAlly(mFoeTown)) << "no own unit stands in the foe's town";
}

TEST_F(KDCPCombatRequestsTest, WithoutRangedOrSpecialUnitsNoStrikeIsOrdered) {
  KDComplexUnit* const theTarget = Foe(mFoeUnitClass, 20, 10);
  // Without the ranged unit set nothing is ordered.
  EXPECT_FALSE(M().HandleAllyRequest(false, false, false, 19, U2DPoint{0, 0}, theTarget, nullptr, nullptr));
  // A null town is a permitted argument for both calls and is answered with false.
  EXPECT_FALSE(M().BombardTown(nullptr));
  EXPECT_FALSE(M().UseSpecialUnitsInTown(nullptr));
}

TEST_F(KDCPCombatRequestsTest, ASubgroupsRequestHoldsBackItsOwnOrders) {
  KDCPAttackSubGroup& theSub = LandSubGroup(10, 10);
  gSimulationSeam.mGameTime = 4000;
  EXPECT_FALSE(theSub.RequestSupport(false, false, false, 10001, U2DPoint{1, 1}, nullptr, nullptr));
  // The wait is 600000 on top of the game time: 4000 + 600000 = 604000. It is set although the
  // request itself was answered with false.
  EXPECT_EQ(theSub.GetAttackOrderTime(), 604000u);
}

// Scenario tasks -------------------------------------------------------------------

TEST_F(KDCPCombatRequestsTest, RemovalsByUnitOrAreaTouchOnlyTheNavalTasks) {
  KDComplexUnit* const theTarget = Foe(mFoeUnitClass, 31, 31);
  const auto theID = static_cast<int32_t>(theTarget->mUnitID);
  M().AddLandTask(theID, 0);
  M().AddNavalTask(theID, 0);
  // The unit is entered twice so that removing one task can be told from removing every task for
  // that unit.
  M().AddNavalTask(theID, 0);
  ASSERT_EQ(M().mLandTasks.size(), 1u);
  ASSERT_EQ(M().mNavalTasks.size(), 2u);
  EXPECT_EQ(M().mLandTasks[0].mKind, 7) << "another player's unit is attacked";
  EXPECT_EQ(M().mLandTasks[0].mPriority, 2);

  M().RemoveTaskByUnit(theID, true);
  EXPECT_EQ(M().mLandTasks.size(), 1u);
  EXPECT_EQ(M().mNavalTasks.size(), 1u) << "only the last naval task goes";
  // An id of -1 matches no task, so the one naval task that is left must survive.
  M().RemoveTaskByUnit(-1, true);
  EXPECT_EQ(M().mNavalTasks.size(), 1u);
  M().RemoveTaskByUnit(theID, false);
  EXPECT_TRUE(M().mNavalTasks.empty());
  EXPECT_EQ(M().mLandTasks.size(), 1u) << "land tasks leave only when purged";

  // The naval list is already empty here, so this checks that a removal by area leaves the land
  // task alone too.
  M().RemoveTaskByArea(0, true);
  EXPECT_EQ(M().mLandTasks.size(), 1u);
}

TEST_F(KDCPCombatRequestsTest, ATaskWithoutUnitOrAreaIsNotAddedAndOwnUnitsAreHeld) {
  // Both 0 and -1 stand for no unit, and area 0 for no area, so neither list may gain a task that
  // has no target.
  for (int32_t theUnit : {0, -1}) {
    M().AddLandTask(theUnit, 0);
    M().AddNavalTask(theUnit, 0);
  }
  EXPECT_TRUE(M().mLandTasks.empty());
  EXPECT_TRUE(M().mNavalTasks.empty());
  KDComplexUnit* const theOwn = Soldier(5, 5);
  M().AddLandTask(static_cast<int32_t>(theOwn->mUnitID), 0);
  ASSERT_EQ(M().mLandTasks.size(), 1u);
  // The owner of the unit decides the kind: 1 for the player's own soldier, against 7 for the
  // foe's unit in the test above.
  EXPECT_EQ(M().mLandTasks[0].mKind, 1);

  // A land task whose unit died and that names no area is purged.
  theOwn->mHitPoints = 0;
  M().PurgeLandTasks();
  EXPECT_TRUE(M().mLandTasks.empty());
}

TEST_F(KDCPCombatRequestsTest, TaskTargetsByOwnerAndPurpose) {
  KDComplexUnit* const theFoeUnit = Foe(mFoeUnitClass, 31, 31);
  KDComplexUnit* const theOwn = Soldier(5, 5);
  // Nature in slot 0, even when counted hostile, may always be defended.
  mReplaced.emplace_back(0, gWorld.GetKDPlayer(0));
  // The former player has to be noted in mReplaced before this line, because the assignment
  // overwrites the pointer in slot 0.
  gWorld.mPlayers[0] = new KDPlayer(UWideString("nature"), 0);
  mComputer->mStance[0] = 1;
  // Nature's first unit may carry id 0, which names no unit: its second is
  // the one asked about.
  KDComplexUnit* theNeutral = nullptr;
  for (float x : {8.0f, 9.0f}) {
    theNeutral = MakeUnit(mFoeUnitClass, x, 8.0f, gWorld.GetKDPlayer(0));
    gWorld.GetKDPlayer(0)->KDPlayer::AddUnit(theNeutral, false);
    Place(theNeutral);
  }
  ASSERT_NE(theNeutral->mUnitID, 0u);
  struct Case {
    KDComplexUnit* mUnit;
    bool mAttack;
    bool mValid;
  };
  // The neutral unit has the same class as the foe's, so the different answers for defending them
  // come from the owner and not from the class.
  for (const Case& c : {Case{theFoeUnit, true, true}, Case{theFoeUnit, false, false}, Case{theOwn, true, false},
                        Case{theOwn, false, true}, Case{theNeutral, false, true}}) {
    EXPECT_EQ(M().IsTaskTargetValid(0, static_cast<int32_t>(c.mUnit->mUnitID), c.mAttack), c.mValid)
        << "unit of player " << c.mUnit->GetOwner()->GetNumber() << (c.mAttack ? " attacked" : " defended");
  }
  EXPECT_FALSE(M().IsTaskTargetValid(0, -1, true)) << "no area and no unit";
}

TEST_F(KDCPCombatRequestsTest, ALandTaskOnALiveUnitIsChosenWithItsTile) {
  KDComplexUnit* const theTarget = Foe(mFoeUnitClass, 31, 31);
  M().AddLandTask(static_cast<int32_t>(theTarget->mUnitID), 0);
  KDCPAGTask theTask;
  M().ChooseLandTask(theTask, true, true, 0);
  EXPECT_EQ(theTask.GetTargetUnit(), theTarget);
  // The task was added with only a unit id and area 0, so the tile must have been taken from the
  // unit's position.
  EXPECT_EQ(theTask.mLocation.mPoint, (U2DPoint{31, 31}));
  KDCPAGTask theNaval;
  EXPECT_FALSE(M().ChooseNavalTask(theNaval, false, true, 0)) << "no naval task";
  // With nothing to choose from, the task that was passed in keeps its empty target.
  EXPECT_EQ(theNaval.GetTargetUnit(), nullptr);
}

}  // namespace
