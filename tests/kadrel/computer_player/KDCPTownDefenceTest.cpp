// The town threat the defence commander measures, the aid packages it makes
// for threatened towns, and how a package steers its subgroups to the
// points the enemy armies stand at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIFOUnitScreeners.h"
#include "kadrel/ai/KDCPAGTask.h"
#include "kadrel/ai/KDCPAttackGroup.h"
#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPDefenseCommander.h"
#include "kadrel/ai/KDCPMilitaryAidPackage.h"
#include "kadrel/ai/KDCPUnitSelector.h"
#include "kadrel/calamities/KDCalamity.h"
#include "kadrel/calamities/KDCalamityManager.h"
#include "kadrel/player/KDCivPowersManager.h"
#include "kadrel/player/KDInfluenceTable.h"
#include "kadrel/player/KDTown.h"
#include "tests/kadrel/calamities/KDTestCalamityKinds.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"
#include "tests/kadrel/player/KDCivilizationTestSupport.h"

namespace {

// Sets up a computer player's town of nine tiles, a foe whose armies weigh 10 influence each, and
// idle soldier subgroups, then follows the defence from measuring to acting. EvaluateTownThreat
// turns nearby armies into a share of the owner's influence; a large enough share makes an aid
// package that borrows subgroups, and the package's later updates steer them. Armies are placed
// before Refresh, because threats are read from the intelligence files it fills. Later tests cover
// recruiting, allied towns, rushes, casters and guard places, mostly by calling the commander's
// steps directly with a chosen time.
constexpr int32_t kFoeInfluence = 10;

class KDCPTownDefenceTest : public KDCPCombatFixture {
 protected:
  // Runs the combat fixture first, since Enemy, MakeClass and mComputer come from it.
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    mFoe = Enemy(2);
    mFoeClass = MakeClass(650, 5, "BaseAttack = 5\nMaxVelocity = 2\n");
    mFoeClass->mMovementDomain = kkdmdLand;
    mFoeClass->mPlayerValues.mInfluence = kFoeInfluence;
    mTown = AddTown(*mComputer, 7, 2, 2);
  }
  /// A town with a 3 × 3 block of tiles from (x, y).
  KDTown* AddTown(KDPlayer& ioPlayer, int32_t inID, int32_t inX, int32_t inY) {
    auto* theTown = new KDTown(&ioPlayer, inID);
    for (int32_t dx = 0; dx < 3; ++dx)
      for (int32_t dy = 0; dy < 3; ++dy) theTown->AddPoint(U2DPoint{inX + dx, inY + dy});
    ioPlayer.mTowns.push_back(theTown);
    // Packages know their town by its ID alone, so a town must be in this map as well as in the
    // list.
    ioPlayer.mTownsByID[inID] = theTown;
    return theTown;
  }
  /// A soldier of the enemy on the tile, listed as a new unit is.
  KDComplexUnit* Foe(int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakeUnit(mFoeClass, static_cast<float>(inX), static_cast<float>(inY), mFoe);
    // The qualified call runs the base class's AddUnit even where the player's own class overrides
    // it.
    mFoe->KDPlayer::AddUnit(theUnit, false);
    // Copies the height into the transformation, so that the model and mPosition agree on it.
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  /// Refreshes the files on the enemy and on the player, whose land
  /// influence then becomes the given total.
  void Refresh(int32_t inOwnInfluence) {
    KDCPIntelligence& theIntelligence = *M().mIntelligence;
    theIntelligence.GetPlayerFile(mComputer, mFoe)->Update(mComputer, true, true);
    KDCPIntelligencePlayerFile* const theOwn = theIntelligence.GetPlayerFile(mComputer, mComputer);
    // The update runs before the totals are set, so the fixed values are what remains. With sea
    // and air at 0, the land value is the whole own influence: an enemy weight of 20 against 100
    // gives a threat of 0.20.
    theOwn->Update(mComputer, true, true);
    theOwn->mSeaInfluence = theOwn->mAirInfluence = 0;
    theOwn->mLandInfluence = inOwnInfluence;
  }
  KDCPDefenseCommander& D() { return *M().mDefenseCommander; }
  /// A land subgroup of a new group holding soldiers on the tiles.
  KDCPAttackSubGroup& LandSubGroup(const std::vector<U2DPoint>& inTiles) {
    // The list holds pointers, so the references taken here stay good when later calls add more
    // groups.
    AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
    KDCPAttackGroup& theGroup = *AC().mGroups.back();
    // MakeSubGroup only returns the subgroup; it has to be listed in its group by hand.
    theGroup.mSubGroups.push_back(theGroup.MakeSubGroup(KDCPAttackSubGroup::kLand));
    KDCPAttackSubGroup& theSub = *theGroup.mSubGroups.back();
    // The soldiers join the subgroup directly and never pass through the personnel pool.
    for (const U2DPoint& p : inTiles) theSub.AddUnit(Soldier(p.mX, p.mY));
    return theSub;
  }

  KDPlayer* mFoe = nullptr;
  KDUnitClass* mFoeClass = nullptr;
  KDTown* mTown = nullptr;  ///< tiles (2..4, 2..4); its outline's corner nearest the foes is (4, 4)
};

// Threat -------------------------------------------------------------------------

struct KDThreatCase {
  // Selects the radius within which armies count: 15 tiles at level 0, 30 at level 1 and 55 at
  // level 2.
  int32_t mLevel;  ///< difficulty level
  int32_t mDX, mDY;  ///< the army's offset from the corner (4, 4)
  float mThreat;     ///< with an own influence of 100
};

class KDCPThreatTable : public KDCPTownDefenceTest, public ::testing::WithParamInterface<KDThreatCase> {};

// Inside the radius an army weighs its influence plus trunc(d² ÷ R² × influence). At level 1 and
// offset (15, 0) that is 10 + trunc(225 ÷ 900 × 10) = 12, so 0.12 against 100. At level 0 and (10,
// 11) it is 10 + trunc(221 ÷ 225 × 10) = 19. Inside the outline it is a flat 20.
TEST_P(KDCPThreatTable, ArmiesCountByTheirDistanceToTheOutline) {
  const KDThreatCase& c = GetParam();
  mComputer->mDifficultyLevel = c.mLevel;
  Foe(4 + c.mDX, 4 + c.mDY);
  Refresh(100);
  // Starts at a value that is no player's index, so the check below proves the call wrote it, even
  // in the cases where the threat is 0.
  int32_t theEnemy = -1;
  std::vector<KDCPTownThreatPoint> thePoints;
  EXPECT_FLOAT_EQ(D().EvaluateTownThreat(*mTown, theEnemy, &thePoints), c.mThreat);
  EXPECT_EQ(theEnemy, 2) << "the only enemy is the strongest";
  // Only the armies that counted are threat points.
  ASSERT_EQ(thePoints.size(), c.mThreat > 0.0f ? 1u : 0u);
  if (!thePoints.empty()) {
    EXPECT_EQ(thePoints[0].mPoint, (U2DPoint{4 + c.mDX, 4 + c.mDY}));
    // A point's size is the army's plain influence, without the extra that distance adds to the
    // threat.
    EXPECT_EQ(thePoints[0].mSize, kFoeInfluence);
  }
}

// Inside the outline an army counts twice; just inside the radius nearly
// twice (the squares nearest R² − 1 a tile can stand at: 221, 898, 3016);
// at R² nothing. Threat ÷ own influence 100.
INSTANTIATE_TEST_SUITE_P(
    Radii, KDCPThreatTable,
    ::testing::Values(KDThreatCase{0, -1, -1, 0.20f}, KDThreatCase{0, 10, 11, 0.19f}, KDThreatCase{0, 15, 0, 0.0f},
                      KDThreatCase{1, -1, -1, 0.20f}, KDThreatCase{1, 15, 0, 0.12f}, KDThreatCase{1, 27, 13, 0.19f},
                      KDThreatCase{1, 30, 0, 0.0f}, KDThreatCase{2, 54, 10, 0.19f}, KDThreatCase{2, 55, 0, 0.0f}));

TEST_F(KDCPTownDefenceTest, WithoutOwnInfluenceAnyCloseArmyIsTheWholeThreatAndOwnArmiesLessenIt) {
  Foe(6, 6);
  // An own influence of 0 cannot serve as a divisor, so a close army counts as the full threat of
  // 1.
  Refresh(0);
  int32_t theEnemy = -1;
  EXPECT_FLOAT_EQ(D().EvaluateTownThreat(*mTown, theEnemy, nullptr), 1.0f);

  // Own soldiers inside the town take their influence off the threat: the
  // foe's 10 + trunc(8 ÷ 225 × 10) = 10 against 2 × 5.
  mSoldierClass->mPlayerValues.mInfluence = 5;
  Soldier(3, 3);
  Soldier(3, 4);
  // The files must be refreshed again, since the two soldiers were placed after the first refresh.
  Refresh(100);
  EXPECT_FLOAT_EQ(D().EvaluateTownThreat(*mTown, theEnemy, nullptr), 0.0f) << "a threat below 1 is none";
}

// Packages -----------------------------------------------------------------------

TEST_F(KDCPTownDefenceTest, ThreatEqualToTheJeopardyMinimumMakesNoPackage) {
  KDCPAttackSubGroup& theSub = LandSubGroup({{20, 20}, {21, 20}});
  // Four tiles out on both axes from the corner (4, 4), d² = 32, which lies inside the radius at
  // each difficulty level.
  Foe(8, 8);
  Refresh(100);
  int32_t theEnemy = -1;
  const float theThreat = D().EvaluateTownThreat(*mTown, theEnemy, nullptr);
  ASSERT_GT(theThreat, 0.0f);

  // The minimum is the measured value itself, not a written number, so the two are exactly equal
  // and only a strict comparison refuses the package.
  mComputer->mMinimumJeopardyLevelOfTown = theThreat;
  D().EnsureOwnTownPackages(1000);
  EXPECT_TRUE(D().mAidPackages.empty());

  // A hair below the threat is enough: the same call now makes the package, stored under the
  // town's ID.
  mComputer->mMinimumJeopardyLevelOfTown = theThreat - 0.01f;
  D().EnsureOwnTownPackages(1000);
  ASSERT_EQ(D().mAidPackages.count(7), 1u);
  EXPECT_EQ(D().mAidPackages[7]->mSubGroupIDs, (std::vector<int32_t>{theSub.GetID()}));
}

TEST_F(KDCPTownDefenceTest, TheCommandersUpdateSendsALentSubgroupToTheThreatPoint) {
  // The foe's 10 influence against 100 makes a threat of at least 0.10, safely above this minimum.
  mComputer->mMinimumJeopardyLevelOfTown = 0.05f;
  // All six times get the same value, so the expected expiry does not depend on the difficulty or
  // the game mode.
  for (int32_t* t : {&mComputer->mTownGuardUpdateTimeEasy, &mComputer->mTownGuardUpdateTimeMedium,
                     &mComputer->mTownGuardUpdateTimeHard, &mComputer->mTownGuardUpdateTimeDeathMatchEasy,
                     &mComputer->mTownGuardUpdateTimeDeathMatchMedium, &mComputer->mTownGuardUpdateTimeDeathMatchHard})
    *t = 45000;
  KDCPAttackSubGroup& theSub = LandSubGroup({{20, 20}, {21, 20}});
  Foe(8, 8);
  Refresh(100);
  // Of two idle subgroups the one whose unit count is closer to the enemy's
  // strength is lent.
  KDCPAttackSubGroup& theFar = LandSubGroup({{60, 60}});
  ASSERT_TRUE(D().mEnabled);
  // The first update only makes the package and lends the subgroup. State 0 shows that it is still
  // dormant.
  D().Update(10000);
  ASSERT_EQ(D().mAidPackages.count(7), 1u);
  KDCPMilitaryAidPackage& thePackage = *D().mAidPackages[7];
  EXPECT_EQ(thePackage.mSubGroupIDs, (std::vector<int32_t>{theSub.GetID()}));
  EXPECT_EQ(thePackage.mState, 0);
  EXPECT_EQ(thePackage.mExpiryTime, 10000u + 45000u) << "a package lasts the town-guard time";

  // The package's own update activates it and steers the subgroup there.
  D().Update(20000);
  EXPECT_EQ(thePackage.mState, 1);
  EXPECT_EQ(theSub.GetTask().mLocation.mPoint, (U2DPoint{8, 8}));
  EXPECT_EQ(theSub.GetTask().mLocation.mAreaType, KDCPILocation::kTown);
  EXPECT_EQ(thePackage.mNextUpdateTime, 20000u + KDCPMilitaryAidPackage::kActiveInterval);
  EXPECT_NE(theFar.GetTask().mLocation.mPoint, (U2DPoint{8, 8}));
}

TEST_F(KDCPTownDefenceTest, ADormantPackageWithoutSubgroupsKeepsItsTimeAndALostTownReleasesAll) {
  KDCPMilitaryAidPackage thePackage(mComputer, 7, 0.5f);
  thePackage.mPlayer = mComputer;
  // Later than the 20000 passed to Update, so the package does not simply expire.
  thePackage.mExpiryTime = 90000;
  // An odd value that no interval would give, which shows below that the package left its time
  // alone.
  thePackage.mNextUpdateTime = 12345;
  // Closes the rush window, so the rush check cannot ask for defenders during this update.
  D().mRushWindowOpen = false;
  EXPECT_EQ(thePackage.Update(20000, D()), KDCPMilitaryAidPackage::kDormantInterval);
  EXPECT_EQ(thePackage.mNextUpdateTime, 12345u);
  // No enemy stands near the town, so measuring it again would have brought the threat down from
  // 0.5.
  EXPECT_FLOAT_EQ(thePackage.mThreat, 0.5f) << "the town is not looked at";

  // No town has the ID 99, which is how a package finds that its town is lost.
  KDCPMilitaryAidPackage theLost(mComputer, 99, 0.5f);
  theLost.mPlayer = mComputer;
  theLost.mState = 1;
  theLost.mExpiryTime = 90000;
  // One lent subgroup, so that the release can be seen.
  theLost.mSubGroupIDs = {LandSubGroup({{20, 20}}).GetID()};
  EXPECT_EQ(theLost.Update(20000, D()), KDCPMilitaryAidPackage::kDormantInterval);
  EXPECT_TRUE(theLost.mSubGroupIDs.empty());
  // An expiry of 0 and a threat of 0 leave the package with nothing to defend, whatever time it
  // had left.
  EXPECT_EQ(theLost.mExpiryTime, 0u);
  EXPECT_FLOAT_EQ(theLost.mThreat, 0.0f);
}

TEST_F(KDCPTownDefenceTest, FiveSubgroupsOverThreePointsTakeThePointsInTurn) {
  const std::vector<KDCPTownThreatPoint> thePoints = {{{10, 3}, 5, 2}, {{3, 10}, 5, 2}, {{10, 10}, 5, 2}};
  std::vector<KDCPAttackSubGroup*> theSubs;
  // Listed first, steered last: out of range (farther than 34 tiles).
  theSubs.push_back(&LandSubGroup({{45, 45}}));
  for (int32_t i = 0; i < 5; ++i) theSubs.push_back(&LandSubGroup({{20 + i, 20}}));
  // Already sent to a threat point: left alone.
  KDCPAttackSubGroup& theSent = LandSubGroup({{25, 25}});
  // A task made by hand that already leads to the second threat point.
  KDCPAGTask theTask;
  theTask.mValid = 1;
  theTask.mLocation.mPoint = U2DPoint{3, 10};
  theSent.AssignTask(theTask);
  theSubs.push_back(&theSent);

  KDCPMilitaryAidPackage thePackage(mComputer, 7, 0.5f);
  // Seven subgroups are offered and five steered: the one out of range and the one already sent
  // are not counted.
  EXPECT_EQ(thePackage.SteerSubGroups(*mTown, thePoints, theSubs, 20000), 5);
  // Subgroups are taken from the last: the fifth made goes to point 0.
  const size_t kExpected[] = {1, 0, 2, 1, 0};  // for theSubs[1..5]
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(theSubs[i + 1]->GetTask().mLocation.mPoint, thePoints[kExpected[i]].mPoint) << i;
  for (const KDCPTownThreatPoint& p : thePoints) EXPECT_NE(theSubs[0]->GetTask().mLocation.mPoint, p.mPoint);
  EXPECT_EQ(theSent.GetTask().mLocation.mPoint, (U2DPoint{3, 10}));
}

// The navy ---------------------------------------------------------------------

TEST_F(KDCPTownDefenceTest, AMapWithFewerThanFiftyOneWaterTilesBuildsNoShipsAndWaitsItsMinutes) {
  ASSERT_LT(gContinentManager.GetWaterTileTotal(), 51) << "the fixture's map is land";
  // Four ships are wanted at each difficulty and a soldier waits in the pool, so the lack of water
  // is what stops the building.
  mComputer->mShipsToMaintainEasy = mComputer->mShipsToMaintainMedium = mComputer->mShipsToMaintainHard = 4;
  mComputer->mNavalMaintenanceTimer = 3;
  M().mPersonnel->AddUnit(Soldier(12, 12));
  const size_t theGroups = AC().GetGroups().size();
  D().mNavalMaintenanceTime = 5000;
  // The time must be past, not merely reached: at exactly 5000 nothing happens.
  D().MaintainNavy(5000);
  EXPECT_EQ(D().mNavalMaintenanceTime, 5000) << "not past its time yet";
  D().MaintainNavy(6000);
  EXPECT_EQ(AC().GetGroups().size(), theGroups);
  // The wait restarts from the time of the call, though nothing was built: 6000 + 180000 = 186000.
  EXPECT_EQ(D().mNavalMaintenanceTime, 6000 + 3 * 60000);
}

// Town defence ------------------------------------------------------------------

/// The defence commander's periodic step with room for defenders: a
/// military allowance of 50 (population limit 100, half for citizens) of
/// which defenders may take 40 %.
class KDCPDefendTownsTest : public KDCPTownDefenceTest {
 protected:
  void SetUp() override {
    KDCPTownDefenceTest::SetUp();
    // The limits multiply out as 100 × 0.5 = 50 places for the military and 50 × 0.4 = 20 of them
    // for defenders. The tests below count on both numbers.
    mComputer->mAdjustedPopulationLimit = 100;
    mComputer->mActiveComputerPlayer = 1;
    mComputer->mCitizenTargetCountPopLimitPercentage = 0.5f;
    mComputer->mMaxMilitaryUnitsOnDefensePercent = 0.4f;
    // The same timer at each difficulty, so the next defence is due 240000 after a call in each
    // test here.
    mComputer->mDefenseTimerEasy = mComputer->mDefenseTimerMedium = mComputer->mDefenseTimerHard = 240000;
    mComputer->mMinimumJeopardyLevelOfTown = 2.0f;  // above any threat: no package of its own
  }
  /// The groups the attack commander made since inBefore.
  std::vector<KDCPAttackGroup*> NewGroups(size_t inBefore) {
    std::vector<KDCPAttackGroup*> theGroups;
    // Relies on new groups being added at the end, so the ones from index inBefore on are those
    // made since.
    for (size_t i = inBefore; i < AC().GetGroups().size(); ++i) theGroups.push_back(AC().GetGroups()[i].get());
    return theGroups;
  }
};

TEST_F(KDCPDefendTownsTest, AThreatenedTownGetsANewTownGroupThoughAnIdleSubgroupStandsByAndTheTimerRestarts) {
  ReadyToRecruit();
  // Stops the test early if the settings do not give the room the rest depends on.
  ASSERT_EQ(M().GetMilitaryAllowance(), 50);
  mComputer->mChanceDefendingBuildUpTroopsWillBeTownGuard = 1.0f;  // every draw guards the town
  KDCPAttackSubGroup& theIdle = LandSubGroup({{20, 20}});
  // These three soldiers wait in the personnel pool, from which the new group can be staffed.
  for (int32_t i = 0; i < 3; ++i) M().mPersonnel->AddUnit(Soldier(12 + i, 12));
  Foe(8, 8);
  Refresh(100);
  const size_t theBefore = AC().GetGroups().size();

  // Calls the step directly instead of going through Update, so it runs whatever time the defence
  // was due.
  D().DefendTowns(5000);
  EXPECT_EQ(D().GetNextDefenceTime(), 5000 + 240000);
  ASSERT_EQ(D().mAidPackages.count(7), 1u) << "the package was staffed by the new group";
  const std::vector<KDCPAttackGroup*> theNew = NewGroups(theBefore);
  ASSERT_EQ(theNew.size(), 1u);
  const KDCPAGTask& theTask = theNew[0]->mTask;
  EXPECT_EQ(theTask.mLocation.mAreaType, KDCPILocation::kTown);
  EXPECT_EQ(theTask.mLocation.mAreaID, 7);
  EXPECT_EQ(theTask.mTargetPlayer, mFoe);
  // Collected in the group's order, since the package must list the same subgroups in the same
  // order.
  std::vector<int32_t> theIDs;
  for (const KDCPAttackSubGroup* theSub : theNew[0]->GetSubGroups()) {
    // Role 3 marks a subgroup that guards a town; a guard sent to a town by ChooseGuardLocation
    // gets it too.
    EXPECT_EQ(theSub->GetDefenseRole(), 3);
    theIDs.push_back(theSub->GetID());
  }
  ASSERT_FALSE(theIDs.empty());
  EXPECT_EQ(D().mAidPackages[7]->mSubGroupIDs, theIDs) << "a new group was asked for: the idle one stays";
  EXPECT_EQ(theIdle.GetDefenseRole(), 0);

  // Not yet due: the commander's update leaves the defence alone.
  const size_t theAfter = AC().GetGroups().size();
  // The next defence is due at 245000, so at 6000 the number of groups must stay as it is.
  D().Update(6000);
  EXPECT_EQ(AC().GetGroups().size(), theAfter);
}

TEST_F(KDCPDefendTownsTest, ADrawAboveTheGuardChanceSendsBuildUpTroopsAtAnEnemyAndMakesNoPackage) {
  ReadyToRecruit();
  // With a chance of 0 no draw picks town guards, so the troops take the other branch.
  mComputer->mChanceDefendingBuildUpTroopsWillBeTownGuard = 0.0f;
  for (int32_t i = 0; i < 3; ++i) M().mPersonnel->AddUnit(Soldier(12 + i, 12));
  Foe(8, 8);
  Refresh(100);
  const size_t theBefore = AC().GetGroups().size();
  D().DefendTowns(5000);
  EXPECT_TRUE(D().mAidPackages.empty());
  const std::vector<KDCPAttackGroup*> theNew = NewGroups(theBefore);
  ASSERT_EQ(theNew.size(), 1u);
  EXPECT_EQ(theNew[0]->mTask.mTargetPlayer, mFoe);
  ASSERT_FALSE(theNew[0]->GetSubGroups().empty());
  // Role 1 still counts them as defenders, though their task is aimed at the enemy player and not
  // at the town.
  for (const KDCPAttackSubGroup* theSub : theNew[0]->GetSubGroups()) EXPECT_EQ(theSub->GetDefenseRole(), 1);
  // The timer restarts in this branch just as it does when a town group is made.
  EXPECT_EQ(D().GetNextDefenceTime(), 5000 + 240000);
}

TEST_F(KDCPDefendTownsTest, DefendersTakeRoomOnlyInContinentGroupsOrWithARoleAndNoRoomStopsTheDefence) {
  // The room is counted in population, not in units, so the expected values are worked out from
  // the soldier's cost.
  const int32_t c = mComputer->GetPopulationCost(mSoldierClass);
  ASSERT_GT(c, 0);
  EXPECT_EQ(D().GetDefenseCapacity(), 20) << "50 × 40 % with no defenders";
  // A task group's subgroup without a role is no defender.
  KDCPAttackSubGroup& theAttackers = LandSubGroup({{20, 20}, {21, 20}});
  EXPECT_EQ(D().GetDefenseCapacity(), 20);
  theAttackers.SetDefenseRole(1);
  // Two soldiers cost 2c, so with c = 1 about 18 of the 20 places remain. The sum is done in the
  // same float steps, because ceil would make a tiny rounding difference into a whole place.
  EXPECT_EQ(D().GetDefenseCapacity(), static_cast<int32_t>(std::ceil(50.0f * (0.4f - 2.0f * c / 50.0f))));
  // The role is cleared first, so that only the group's continent can make these two soldiers
  // count in the next check.
  theAttackers.SetDefenseRole(0);
  theAttackers.GetGroup()->mContinentID = 1;  // a continent group: the home guard
  EXPECT_EQ(D().GetDefenseCapacity(), static_cast<int32_t>(std::ceil(50.0f * (0.4f - 2.0f * c / 50.0f))));

  // Defenders at or above their share leave no room: the defence only waits.
  mComputer->mMaxMilitaryUnitsOnDefensePercent = 2.0f * c / 50.0f;
  EXPECT_EQ(D().GetDefenseCapacity(), 0);
  // Everything else a defence needs is present: a sure guard draw, a pooled soldier and a
  // threatening foe. Only the lack of room can stop it.
  mComputer->mChanceDefendingBuildUpTroopsWillBeTownGuard = 1.0f;
  M().mPersonnel->AddUnit(Soldier(12, 12));
  Foe(8, 8);
  Refresh(100);
  const size_t theBefore = AC().GetGroups().size();
  D().DefendTowns(7000);
  EXPECT_EQ(AC().GetGroups().size(), theBefore);
  EXPECT_TRUE(D().mAidPackages.empty());
  // The timer restarts even though nothing could be done, so the commander does not try again at
  // each update.
  EXPECT_EQ(D().GetNextDefenceTime(), 7000 + 240000);
}

TEST_F(KDCPDefendTownsTest, ADeathMatchBuildUpOrdersOneFitSoldierClassForAllTheRoomDefendersHave) {
  // The classes only point to this local table, so the test's last line takes it off them before
  // it goes out of scope.
  KDUnitActionTable theActions;
  theActions.emplace(2016, nullptr);  // the attack order
  Kind(kBarracks, 2);
  KDUnitClass* const theUnfit = Kind(502, 5, {kBarracks});  // cannot attack ground
  // Both classes get the same traits. The ability set on the soldier class after this loop is what
  // tells them apart for the screener.
  for (KDUnitClass* theClass : {mSoldierClass, theUnfit}) {
    theClass->mBehaviorScript = &theActions;
    theClass->mMaxVelocity = 2.0f;
    theClass->mBaseAttack = 4;
    theClass->mFamily = 6;  // families of 0 are never chosen
    theClass->mFlags.Set(5);  // usable for attack
  }
  mSoldierClass->mAbilities.Set(6);  // attacks ground
  KDComplexUnit* const thePooled = Soldier(12, 12);
  M().mPersonnel->AddUnit(thePooled);
  Foe(8, 8);
  Refresh(100);
  const size_t theBefore = AC().GetGroups().size();
  // The first call comes before the bonus is set and must change nothing, so theBefore still
  // serves for the second call.
  D().BuildUpDeathMatchDefense();
  EXPECT_EQ(AC().GetGroups().size(), theBefore) << "no military building bonus in this death match";

  mComputer->mMilitaryBuildingBonusDeathMatchMedium = 1;
  ASSERT_EQ(D().GetDefenseCapacity(), 20);
  // Checks the screener on its own first, so that a wrong choice of class can be told from a wrong
  // count of orders.
  EXPECT_TRUE(KDAIFOGatherAllDeathMatchDefenseBuildUpUnits(mComputer).Screen(mSoldierClass));
  EXPECT_FALSE(KDAIFOGatherAllDeathMatchDefenseBuildUpUnits(mComputer).Screen(theUnfit));
  D().BuildUpDeathMatchDefense();
  const std::vector<KDCPAttackGroup*> theNew = NewGroups(theBefore);
  ASSERT_EQ(theNew.size(), 1u);
  EXPECT_EQ(theNew[0]->mTask.mTargetPlayer, mFoe);
  int32_t theOrdered = 0, theOther = 0;
  for (const auto& [theID, theRequest] : M().mPersonnel->GetRequests()) {
    // Each request holds one entry for each unit ordered, so counting entries by class counts the
    // units.
    for (const KDCPPersonnelEntry& e : theRequest->mEntries) ++(e.mClassID == kSoldier ? theOrdered : theOther);
  }
  // Of the 20 places, the pooled soldier fills one, which leaves 19 to be ordered.
  EXPECT_EQ(theOrdered, 19);
  EXPECT_EQ(theOther, 0) << "only the fit class";
  bool theTaken = false;
  for (const KDCPAttackSubGroup* theSub : theNew[0]->GetSubGroups()) {
    const std::vector<KDComplexUnit*>& theUnits = theSub->GetUnits();
    theTaken = theTaken || std::find(theUnits.begin(), theUnits.end(), thePooled) != theUnits.end();
  }
  EXPECT_TRUE(theTaken) << "the pooled soldier serves first";
  for (KDUnitClass* theClass : {mSoldierClass, theUnfit}) theClass->mBehaviorScript = nullptr;
}

TEST_F(KDCPDefendTownsTest, AnAllysThreatenedTownGetsOneIdleSubgroupWithoutExpiryAndOnlyOnce) {
  KDPlayer* const theAlly = gWorld.GetKDPlayer(1);
  // Stances are indexed by player: entry 1 is the ally and entry 2 the foe. The alliance is set in
  // both the stance and mAllies so that the two agree.
  mComputer->mStance[1] = 0;
  theAlly->mStance[2] = 1;
  mComputer->mAllies = {theAlly};
  KDTown* const theAllyTown = AddTown(*theAlly, 21, 30, 30);
  KDCPAttackSubGroup& theNear = LandSubGroup({{40, 40}});
  KDCPAttackSubGroup& theSecond = LandSubGroup({{60, 60}});
  // Two tiles out on both axes from the ally town's corner (32, 32).
  Foe(34, 34);
  Refresh(100);
  KDCPIntelligencePlayerFile* const theAllyFile = M().mIntelligence->GetPlayerFile(mComputer, theAlly);
  ASSERT_NE(theAllyFile, nullptr);
  // Refresh fills only the files on the foe and on the computer player itself, so the ally's is
  // updated here and its land influence then fixed.
  theAllyFile->Update(mComputer, true, true);
  theAllyFile->mLandInfluence = 100;
  int32_t theEnemy = -1;
  // Makes sure there is a threat to answer; without it the checks below would fail for the wrong
  // reason.
  ASSERT_GT(D().EvaluateTownThreat(*theAllyTown, theEnemy, nullptr), 0.0f);

  D().AidAllies(9000);
  ASSERT_EQ(D().mAidPackages.count(21), 1u);
  KDCPMilitaryAidPackage& thePackage = *D().mAidPackages[21];
  EXPECT_EQ(thePackage.GetOwner(), theAlly);
  EXPECT_EQ(thePackage.mExpiryTime, 0u) << "a person's town is helped only while the package holds";
  ASSERT_EQ(thePackage.mSubGroupIDs.size(), 1u);
  // Either idle subgroup may be the one chosen, so the test works out which was sent and checks
  // the other against it below.
  KDCPAttackSubGroup& theSent = thePackage.mSubGroupIDs[0] == theNear.GetID() ? theNear : theSecond;
  EXPECT_EQ(theSent.GetDefenseRole(), 3);
  EXPECT_EQ(theSent.GetTask().mLocation.mAreaType, KDCPILocation::kTown);
  EXPECT_EQ(theSent.GetTask().mLocation.mAreaID, 21);
  // The task names the town's owner, player 1, and not the computer player that sends the help.
  EXPECT_EQ(theSent.GetTask().mLocation.mPlayerIndex, 1);

  // The town has its package now: no second one, and the other subgroup stays.
  D().AidAllies(10000);
  EXPECT_EQ(D().mAidPackages.size(), 1u);
  KDCPAttackSubGroup& theOther = &theSent == &theNear ? theSecond : theNear;
  EXPECT_EQ(theOther.GetDefenseRole(), 0);
  EXPECT_FALSE(D().IsSubGroupLent(theOther.GetID()));
}

TEST_F(KDCPDefendTownsTest, APersonsTownStaffedAgainByItsPackageIsGuardedForTheAllyTime) {
  KDPlayer* const theAlly = gWorld.GetKDPlayer(1);
  mComputer->mStance[1] = 0;
  theAlly->mStance[2] = 1;
  mComputer->mAllies = {theAlly};
  AddTown(*theAlly, 21, 30, 30);
  LandSubGroup({{40, 40}});
  LandSubGroup({{60, 60}});
  Foe(34, 34);
  // The two armies stand about 16 tiles apart, so they make two threat points instead of one.
  Foe(30, 50);  // a second army, more than 12 tiles from the first
  Refresh(100);
  KDCPIntelligencePlayerFile* const theAllyFile = M().mIntelligence->GetPlayerFile(mComputer, theAlly);
  ASSERT_NE(theAllyFile, nullptr);
  theAllyFile->Update(mComputer, true, true);
  theAllyFile->mLandInfluence = 100;
  // With the minimum at 0, any threat at all keeps the package in need of help.
  mComputer->mMinimumJeopardyLevelOfTown = 0.0f;
  // The ally time of 420000 differs from the town-guard time of 45000, so the expiry shows which
  // of them was used.
  mComputer->mAllyTimerMedium = 7 * 60000;
  mComputer->mTownGuardUpdateTimeMedium = 45000;

  KDCPMilitaryAidPackage* const thePackage = D().CreateTownAidPackage(*theAlly, 21, 9000);
  ASSERT_NE(thePackage, nullptr);
  ASSERT_EQ(thePackage->mSubGroupIDs.size(), 1u);
  // As first made for a person's town, the package has no expiry. Only the later staffing by its
  // own update gives it one.
  EXPECT_EQ(thePackage->mExpiryTime, 0u);
  // Two armies, one subgroup: the package asks for more help.
  thePackage->Update(20000, D());
  EXPECT_EQ(thePackage->mSubGroupIDs.size(), 2u);
  EXPECT_EQ(thePackage->mExpiryTime, 20000u + 7 * 60000u) << "the ally time, not the town-guard time";
}

TEST_F(KDCPTownDefenceTest, AttacksDrawOnDefendersOfGroupsInPlayButNotOnHeldOrUnfitUnits) {
  mSoldierClass->mFlags.Set(5);  // usable for attack
  // This class lacks the flag that the soldier class was just given, so its units cannot be used
  // for attack.
  KDUnitClass* const theWorker = Kind(502, 5, {kBarracks});
  KDCPAttackSubGroup& theGuards = LandSubGroup({{20, 20}, {21, 20}});
  KDComplexUnit* const theUnfit = Own(theWorker, 22, 20);
  theGuards.AddUnit(theUnfit);
  KDCPAttackSubGroup& theHeld = LandSubGroup({{30, 30}});
  // Role 2 holds a subgroup back from attacks, while role 3 on the town guards below does not.
  theHeld.SetDefenseRole(2);
  KDCPAttackSubGroup& theFinished = LandSubGroup({{40, 40}});
  // A disbanded group is no longer in play, so its soldier must not be gathered even though it
  // would pass on its class.
  theFinished.GetGroup()->mDisbanded = 1;
  KDCPAttackSubGroup& theTownGuards = LandSubGroup({{50, 50}});
  theTownGuards.SetDefenseRole(3);

  std::vector<KDComplexUnit*> theUnits;
  D().GatherDefendingUnits(KDCPUSGatherUnitsFromDefendingGroups(mComputer, true, false), theUnits);
  // Both groups and units run from the last to the first: the town guard, then the second and the
  // first soldier of theGuards. The unfit unit at their end is passed over.
  const std::vector<KDComplexUnit*> theExpected = {theTownGuards.GetUnits()[0], theGuards.GetUnits()[1],
                                                   theGuards.GetUnits()[0]};
  EXPECT_EQ(theUnits, theExpected) << "from the last, without the held, finished or unfit";

  // A unit of no subgroup passes on its class alone.
  KDComplexUnit* const theFree = Soldier(60, 60);
  EXPECT_TRUE(KDCPUSGatherUnitsFromDefendingGroups(mComputer, true, false).Accepts(*theFree));
  // The last argument asks for units usable for defence, and the soldier class was only flagged
  // for attack.
  EXPECT_FALSE(KDCPUSGatherUnitsFromDefendingGroups(mComputer, true, true).Accepts(*theFree)) << "not usable for defence";
}

// The rush and the citizen rush ---------------------------------------------------

TEST_F(KDCPTownDefenceTest, TheRushCheckCountsFightingUnitsOnlyWhenDueAndThenWaitsTwoMinutes) {
  for (int32_t i = 0; i < 3; ++i) Soldier(12 + i, 12);
  D().mRushCheckTime = 30000;
  EXPECT_FALSE(D().IsRushDefenseNeeded(29999)) << "not due";
  // The check is due once the time reaches mRushCheckTime, here exactly. It then moves to 150000,
  // which is why the question at 30001 gets no.
  EXPECT_TRUE(D().IsRushDefenseNeeded(30000)) << "3 fighting units are fewer than 20";
  EXPECT_EQ(D().mRushCheckTime, 30000 + 120000);
  EXPECT_FALSE(D().IsRushDefenseNeeded(30001));

  // Spread over rows of eight, so each soldier stands on a tile of its own. With the first three
  // they make 20.
  for (int32_t i = 0; i < 17; ++i) Soldier(12 + i % 8, 14 + i / 8);
  // Due again at exactly 150000, so the answer comes from the count and not from the timer: 20 is
  // not fewer than 20.
  EXPECT_FALSE(D().IsRushDefenseNeeded(150000)) << "20 are enough";
  D().mRushWindowOpen = false;
  D().mRushCheckTime = 0;
  EXPECT_FALSE(D().IsRushDefenseNeeded(400000)) << "a closed window never asks";
  // A closed window does not restart the timer either; the 0 stays.
  EXPECT_EQ(D().mRushCheckTime, 0);
}

TEST_F(KDCPTownDefenceTest, APlayerShortOfBuildingsThrowsItsLandCitizensAtAnEnemyUnitAfterItsFirstAttack) {
  KDUnitClass* const theCitizenClass = Kind(kCitizen, 6);
  theCitizenClass->mMaxVelocity = 2.0f;
  theCitizenClass->mMovementDomain = kkdmdLand;
  KDComplexUnit* const theFirst = Own(theCitizenClass, 12, 12);
  KDComplexUnit* const theOther = Own(theCitizenClass, 13, 12);
  KDComplexUnit* const theTarget = Foe(30, 30);
  // The player has no buildings, so it is below the 3 at which the rush is held back.
  mComputer->mBuildingsForBonzaiAttack = 3;
  mComputer->mAttackDelayStartingMaximum = 1;  // minutes
  // The refused calls must not set the next check time. If they did, the third call, again at
  // 70000, would fall within the five-minute wait and send no one.
  D().CheckBonzaiAttack(70000);
  EXPECT_EQ(theFirst->GetFrontGoal(0), nullptr) << "nothing before the first attack";
  mComputer->mFirstAttackComplete = 1;
  // The starting delay of 1 minute is 60000, so 50000 is too early and 70000 is late enough.
  D().CheckBonzaiAttack(50000);
  EXPECT_EQ(theFirst->GetFrontGoal(0), nullptr) << "nothing before the starting delay";

  D().CheckBonzaiAttack(70000);
  for (KDComplexUnit* theCitizen : {theFirst, theOther}) {
    const KDUnitGoal* const theGoal = theCitizen->GetFrontGoal(0);
    ASSERT_NE(theGoal, nullptr);
    GE3DPoint thePoint{};
    // The goal holds a point in map coordinates; cutting off the fraction gives the tile to
    // compare.
    theGoal->GetTargetPoint(thePoint);
    EXPECT_EQ(static_cast<int32_t>(thePoint.x), theTarget->mTileX);
    EXPECT_EQ(static_cast<int32_t>(thePoint.y), theTarget->mTileY);
  }
  EXPECT_EQ(D().mBonzaiCheckTime, 70000 + 300000) << "the next look comes five minutes later";
  EXPECT_EQ(D().LaunchBonzaiAttack(*gWorld.GetKDPlayer(1)), 0) << "no rush against a player it is not hostile to";
}

TEST_F(KDCPTownDefenceTest, WithTheCitizensAbilityPowerRushingCitizensFirstQueueTheAbility) {
  constexpr int32_t kPowerTechnology = 1901;
  constexpr int32_t kAbility = 1900;
  KDUnitClass* const theCitizenClass = Kind(kCitizen, 6);
  theCitizenClass->mMaxVelocity = 2.0f;
  theCitizenClass->mMovementDomain = kkdmdLand;
  GiveAbility(theCitizenClass, kAbility, {KDCivPowerRecord{0, 51, 0, 0, 0, kPowerTechnology}});
  KDComplexUnit* const theCitizen = Own(theCitizenClass, 12, 12);
  Foe(30, 30);
  // The ability may be the item in work or one still waiting in the queue, so both places count.
  const auto Queued = [&] { return theCitizen->mResearchItem == kAbility || theCitizen->IsItemQueued(kAbility); };

  // The result is the number of citizens sent, here the only one there is.
  ASSERT_EQ(D().LaunchBonzaiAttack(*mFoe), 1);
  EXPECT_FALSE(Queued()) << "without the power the citizens only march";
  // The flags start at kFirstPower, so power 51 sits at the bit 51 − kFirstPower. The casters' and
  // aura powers in later tests are set the same way.
  mComputer->mCivFlags[0] |= 1u << (51 - KDCivPowersManager::kFirstPower);
  ASSERT_EQ(D().LaunchBonzaiAttack(*mFoe), 1);
  EXPECT_TRUE(Queued());
  EXPECT_NE(theCitizen->GetFrontGoal(0), nullptr) << "and then march";
}

TEST_F(KDCPTownDefenceTest, TheTownsCastersCastForItsHealthiestDefenderWhileEnemiesAreNearAndEnergyLasts) {
  constexpr int32_t kType = 61;
  constexpr int32_t kCasterAbility = 1962;
  // Clears the global calamity manager when the test ends, even if a failed ASSERT leaves it
  // early. Active calamities go before the classes they were made from.
  struct Calamities {
    ~Calamities() {
      KDCalamityManager::Instance().DeleteActiveCalamities();
      KDCalamityManager::Instance().DeleteClasses();
    }
  } theCalamities;
  KDRecord theRecord = KDMakeTestCalamityRecord(kType, 5, 100000);
  theRecord.SetInt32(KDCalamityLayout::kTargetRelation.mOffset, 1);  // own units
  auto* const theCalamity = KDAddTestCalamityClass<KDTestUnitKind>(KDCalamityManager::Instance(), theRecord);
  theCalamity->mManaCost = 10;
  ASSERT_NE(AddTech(kCasterAbility, 5, 0, {}), nullptr);
  // AddTech has just put its record at the end of mData. The command value ties the ability to the
  // calamity type, so this must come before another record is added.
  mData.back().mCommandValue = kType;
  KDUnitClass* const theTempleClass = Kind(kTemple, 2);
  theTempleClass->mTechIDs = {kCasterAbility};
  ASSERT_EQ(mComputer->GetCivSpecificUnitClassID(10), kTemple);
  KDComplexUnit* const theCaster = Own(theTempleClass, 3, 3);
  // Enough for two casts at a cost of 10, with 5 left over that cannot pay for a third.
  theCaster->mSpecialEnergy = 25;
  theCaster->mHitPoints = 100;
  theCaster->mIsComplete = 1;
  KDComplexUnit* const theWeak = Soldier(6, 6);
  KDComplexUnit* const theStrong = Soldier(7, 6);
  theWeak->mHitPoints = 10;
  theStrong->mHitPoints = 50;
  gWorld.CreateInfluenceTable();
  ASSERT_NE(gWorld.GetInfluenceTable(), nullptr);
  KDCPMilitaryAidPackage thePackage(mComputer, 7, 0.5f);
  thePackage.mPlayer = mComputer;
  // The conditions are added one at a time, so each 0 has a single missing cause: first the power,
  // then an enemy nearby.
  EXPECT_EQ(thePackage.UseTownCasters(*mTown), 0) << "without the casters' power";
  mComputer->mCivFlags[0] |= 1u << (68 - KDCivPowersManager::kFirstPower);
  EXPECT_EQ(thePackage.UseTownCasters(*mTown), 0) << "no enemy near";

  // Influence for player 2 goes straight into the table, so an enemy is felt near the town without
  // any unit being made.
  gWorld.GetInfluenceTable()->AddUnitInfluence(2, 5, 12, 12);
  EXPECT_EQ(thePackage.UseTownCasters(*mTown), 1);
  ASSERT_EQ(KDCalamityManager::Instance().GetActiveCalamities().size(), 1u);
  // The soldier with 50 hit points is chosen over the one with 10. The caster's own 100 do not
  // make it a target.
  EXPECT_EQ(KDCalamityManager::Instance().GetActiveCalamities()[0]->mTargetUnit, theStrong);
  EXPECT_EQ(theCaster->mSpecialEnergy, 15);
  EXPECT_EQ(mComputer->mStatistics.GetStat(6), 1u);
  EXPECT_EQ(thePackage.UseTownCasters(*mTown), 1);
  EXPECT_EQ(thePackage.UseTownCasters(*mTown), 0) << "5 energy left for a cost of 10";
  EXPECT_EQ(theCaster->mSpecialEnergy, 5);
}

TEST_F(KDCPTownDefenceTest, TheTownsAuraCastersCastAmongEnoughFollowersNearEnemiesAndLetTheirAurasGoWhenShort) {
  constexpr int32_t kType = 62;
  constexpr int32_t kAuraAbility = 13031;
  struct Calamities {
    ~Calamities() {
      KDCalamityManager::Instance().DeleteActiveCalamities();
      KDCalamityManager::Instance().DeleteClasses();
    }
  } theCalamities;
  KDRecord theRecord = KDMakeTestCalamityRecord(kType, 18, 100000);
  auto* const theAura = KDAddTestCalamityClass<KDTestGlobalKind>(KDCalamityManager::Instance(), theRecord);
  theAura->mManaCost = 10;
  ASSERT_EQ(theAura->mKind, 18);
  ASSERT_NE(AddTech(kAuraAbility, 5, 0, {}), nullptr);
  mData.back().mCommandValue = kType;
  KDUnitClass* const theCentreClass = Kind(kTownCentre, 2);
  theCentreClass->mTechIDs = {kAuraAbility};
  ASSERT_EQ(mComputer->GetCivSpecificUnitClassID(4), kTownCentre);
  KDComplexUnit* const theCaster = Own(theCentreClass, 3, 3);
  theCaster->mSpecialEnergy = 25;
  theCaster->mHitPoints = 100;
  theCaster->mIsComplete = 1;
  // One follower short of enough: three get no aura, and the fourth soldier added later does.
  for (int32_t i = 0; i < 3; ++i) Soldier(6 + i, 6);
  gWorld.CreateInfluenceTable();
  ASSERT_NE(gWorld.GetInfluenceTable(), nullptr);
  KDCPMilitaryAidPackage thePackage(mComputer, 7, 0.5f);
  thePackage.mPlayer = mComputer;
  // A reference to the manager's live list, so each check below sees the auras as they then are.
  const auto& theActive = KDCalamityManager::Instance().GetActiveCalamities();

  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 0) << "without the aura power";
  mComputer->mCivFlags[0] |= 1u << (58 - KDCivPowersManager::kFirstPower);
  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 0) << "no enemy near";
  gWorld.GetInfluenceTable()->AddUnitInfluence(2, 5, 12, 12);
  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 0) << "three followers are too few";
  Soldier(9, 6);
  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 1);
  ASSERT_EQ(theActive.size(), 1u);
  EXPECT_EQ(theActive[0]->mCaster, theCaster);
  EXPECT_EQ(theCaster->mSpecialEnergy, 15);
  EXPECT_EQ(mComputer->mStatistics.GetStat(6), 1u);
  // One caster may hold several auras at once. This cast takes its energy from 15 to 5.
  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 1);
  EXPECT_EQ(theActive.size(), 2u);
  // 5 energy for a cost of 10: the caster lets both auras go.
  EXPECT_EQ(thePackage.UseTownAuras(*mTown), 0);
  EXPECT_TRUE(theActive.empty());

  // Standing down ends the auras the town's buildings hold, and only with
  // the town.
  theCaster->mSpecialEnergy = 25;
  ASSERT_EQ(thePackage.UseTownAuras(*mTown), 1);
  KDTown* const theOther = AddTown(*mComputer, 8, 30, 30);
  // The other town has no building that holds an aura, so standing down for it must leave the
  // first town's aura alone.
  EXPECT_EQ(thePackage.StandDown(theOther), 0);
  EXPECT_EQ(theActive.size(), 1u);
  thePackage.mState = 1;
  // Returns the number of auras ended and puts the package back to dormant, state 0.
  EXPECT_EQ(thePackage.StandDown(mTown), 1);
  EXPECT_TRUE(theActive.empty());
  EXPECT_EQ(thePackage.mState, 0);
}

// Guard places -------------------------------------------------------------------

TEST_F(KDCPTownDefenceTest, AGuardJoinsTheThreatenedTownsPackageOrElseKeepsItsHomeContinent) {
  KDCPAttackSubGroup& theGuard = LandSubGroup({{20, 20}, {21, 20}});
  // Makes the group a continent group whose home is the land its soldiers already stand on.
  theGuard.GetGroup()->mContinentID = theGuard.GetDominantContinent();
  // The other draws are set to 0 and the town draw to 1, so the choice does not depend on luck.
  mComputer->mGuardChokePointsLandPercentChance = 0.0f;
  mComputer->mGuardAnythingLandPercentChanceForeignContinent = 0.0f;
  mComputer->mGuardTownLandPercentChance = 1.0f;
  Foe(8, 8);
  Refresh(100);
  auto thePackage = std::make_unique<KDCPMilitaryAidPackage>(mComputer, 7, 0.5f);
  thePackage->mPlayer = mComputer;
  // Taken before the pointer is moved into the map. The move hands over the pointer and leaves the
  // package where it is, so the reference stays good.
  KDCPMilitaryAidPackage& theKept = *thePackage;
  D().mAidPackages[7] = std::move(thePackage);

  // The town draw passes unless a forest, adjacent continent or hill was
  // drawn first; the fixture's land has none of them.
  KDCPAGTask theTask;
  ASSERT_TRUE(D().ChooseGuardLocation(theGuard, theTask, true));
  EXPECT_EQ(theTask.mLocation.mAreaType, KDCPILocation::kTown);
  EXPECT_EQ(theTask.mLocation.mAreaID, 7);
  // The guard is sent to the town's centre and not to the tile where the foe stands.
  EXPECT_EQ(theTask.mLocation.mPoint, mTown->GetCentrePoint());
  EXPECT_EQ(theGuard.GetDefenseRole(), 3);
  // Choosing the town also enters the guard in the package, so the package can steer it later.
  EXPECT_EQ(theKept.mSubGroupIDs, (std::vector<int32_t>{theGuard.GetID()}));

  // Without the town chance it guards its home continent.
  mComputer->mGuardTownLandPercentChance = 0.0f;
  KDCPAttackSubGroup& theOther = LandSubGroup({{30, 20}});
  const uint16_t theHome = theOther.GetDominantContinent();
  KDCPAGTask theSecond;
  // A continent of 0 means there is no home to guard, so the call should then report no place. The
  // check holds for either kind of tile.
  EXPECT_EQ(D().ChooseGuardLocation(theOther, theSecond, true), theHome != 0);
  if (theHome != 0) {
    EXPECT_EQ(theSecond.mLocation.mAreaType, KDCPILocation::kContinent);
    EXPECT_EQ(theSecond.mLocation.mAreaID, theHome);
    EXPECT_EQ(theOther.GetDefenseRole(), 1);
  }
  // The second guard took its continent, so the package still lists only the first.
  EXPECT_EQ(theKept.mSubGroupIDs.size(), 1u);

  // Ships choose their own places.
  AC().mGroups.push_back(std::make_unique<KDCPAttackGroup>(&AC()));
  // A sea subgroup needs no units here, since it is turned away for its kind. Its role must also
  // stay 0.
  KDCPAttackSubGroup* const theShip = AC().mGroups.back()->MakeSubGroup(KDCPAttackSubGroup::kSea);
  AC().mGroups.back()->mSubGroups.push_back(theShip);
  KDCPAGTask theThird;
  EXPECT_FALSE(D().ChooseGuardLocation(*theShip, theThird, true));
  EXPECT_EQ(theShip->GetDefenseRole(), 0);
}

}  // namespace
