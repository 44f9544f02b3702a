// The intelligence about opponents: the recount and its cache, what counts
// as a soldier, armies joining and merging, targets and the choice of an
// enemy; and the tests of whether a class fights.
#include <gtest/gtest.h>

#include <vector>

#include "kadrel/ai/KDCPCombatUnitTests.h"
#include "kadrel/ai/KDCPIArmy.h"
#include "kadrel/ai/KDCPILocation.h"
#include "kadrel/ai/KDCPIntelligence.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

// Checks how a computer player tallies another player's units, groups them into armies and chooses
// targets and enemies from them. A test puts units on the watched player's list through Enemy,
// then calls Update on the one player file that File makes on first use. The first flag of Update
// forces a recount before the interval has passed; the army tests set the second one too. Units,
// clock and cached tallies are shared state, so the order of adding, moving the clock and updating
// decides what a test sees. Further tests cover which classes fight and which players the combat
// manager keeps files on.
class KDCPIntelligenceTest : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mSoldierClass = Soldier(601, 5, 10);
    mCitizenClass = MakeClass(602, 6);
    mCitizenClass->mMovementDomain = kkdmdLand;
    // The two weights differ, so the strength tells what was counted: one citizen gives 1.0 and
    // one soldier gives 3.0.
    mComputer->mStrengthFormulaCitizens = 1.0f;
    mComputer->mStrengthFormulaSoldiers = 3.0f;
    gSimulationSeam.mGameTime = 1000;
  }
  void TearDown() override {
    // The watched player's units leave its list by the game's own removal:
    // a unit invalidated while still listed would cut the list, and the
    // units behind it would never be released.
    for (KDComplexUnit* theUnit : mListed) mEnemy->ScheduleUnitRemoval(theUnit, true);
    mEnemy->RemoveScheduledUnits();
    mListed.clear();
    KDCPEconomyFixture::TearDown();
  }
  /// A land soldier class of the armour category with the influence value.
  KDUnitClass* Soldier(int32_t inClassID, int32_t inArmour, int32_t inInfluence) {
    KDUnitClass* const theClass = MakeClass(inClassID, 5, "BaseAttack = 5\nMaxVelocity = 2\n");
    theClass->mToHitRow = inArmour;
    theClass->mMovementDomain = kkdmdLand;
    theClass->mPlayerValues.mInfluence = inInfluence;
    return theClass;
  }
  /// A unit of the watched player on the tile, listed as a new unit is.
  KDComplexUnit* Enemy(KDUnitClass* inClass, int32_t inX, int32_t inY) {
    KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(inX), static_cast<float>(inY), mEnemy);
    mEnemy->KDPlayer::AddUnit(theUnit, false);
    // TearDown removes what is noted here, so a unit listed without this entry would stay on the
    // player's list.
    mListed.push_back(theUnit);
    theUnit->mModelTransformation(3, 2) = theUnit->mPosition.z;
    Place(theUnit);
    return theUnit;
  }
  KDCPIntelligencePlayerFile& File() {
    if (mFile == nullptr) mFile = std::make_unique<KDCPIntelligencePlayerFile>(mComputer, mEnemy);
    return *mFile;
  }

  KDUnitClass* mSoldierClass = nullptr;
  KDUnitClass* mCitizenClass = nullptr;
  std::unique_ptr<KDCPIntelligencePlayerFile> mFile;
  std::vector<KDComplexUnit*> mListed;  ///< units on the watched player's list
};

TEST_F(KDCPIntelligenceTest, RecountsOnlyWhenDueOrForced) {
  Enemy(mSoldierClass, 10, 10);
  File().Update(mComputer, false, false);
  EXPECT_EQ(File().mLandUnitCount, 1);
  EXPECT_EQ(File().mLandInfluence, 10);
  EXPECT_FLOAT_EQ(File().mStrength, 3.0f);
  EXPECT_EQ(File().mNextUpdateTime, 31000u);

  Enemy(mSoldierClass, 40, 40);
  // The clock stands exactly on the due time and the old tallies still hold: an unforced recount
  // needs a time later than mNextUpdateTime, not equal to it.
  gSimulationSeam.mGameTime = 31000;
  File().Update(mComputer, false, false);
  EXPECT_EQ(File().mLandUnitCount, 1) << "the cached tallies hold until the interval has passed";
  File().Update(mComputer, true, false);
  EXPECT_EQ(File().mLandUnitCount, 2);
  // The rectangle's values come in the order largest y, smallest x, largest x, smallest y. The end
  // of the test shows it with unequal numbers: units on (10, 10), (40, 40) and (5, 50) give {50,
  // 5, 40, 10}.
  EXPECT_EQ(File().mUnitBounds, (U2DRectangle{40, 10, 40, 10}));
  gSimulationSeam.mGameTime = 61001;
  Enemy(mSoldierClass, 5, 50);
  File().Update(mComputer, false, false);
  EXPECT_EQ(File().mLandUnitCount, 3);
  EXPECT_EQ(File().mUnitBounds, (U2DRectangle{50, 5, 40, 10}));
}

TEST_F(KDCPIntelligenceTest, CitizenIsCountedButNeverASoldierNorInAnArmy) {
  Enemy(mCitizenClass, 10, 10);
  File().Update(mComputer, true, true);
  EXPECT_EQ(File().mCitizenCount, 1);
  EXPECT_EQ(File().GetAIFamilyCount(mCitizenClass->mFamily), 1);
  EXPECT_TRUE(File().mUnitTypeRecords.empty());
  EXPECT_TRUE(File().mArmies.empty());
  EXPECT_EQ(File().mLandUnitCount, 0);
  EXPECT_FLOAT_EQ(File().mStrength, 1.0f);
}

struct ArmourCase {
  int32_t mCategory;
  int32_t mSoldiers;
  int32_t mCategory3;
};
class KDCPIntelligenceArmour : public KDCPIntelligenceTest, public ::testing::WithParamInterface<ArmourCase> {};

TEST_P(KDCPIntelligenceArmour, ArmourCategoryDecidesWhatIsASoldier) {
  Enemy(Soldier(610, GetParam().mCategory, 4), 10, 10);
  File().Update(mComputer, true, false);
  EXPECT_EQ(File().mLandUnitCount, GetParam().mSoldiers);
  EXPECT_EQ(File().mUnitTypeRecords.size(), static_cast<size_t>(GetParam().mSoldiers));
  EXPECT_EQ(File().mArmourCategory3Count, GetParam().mCategory3);
  EXPECT_EQ(File().GetAIFamilyCount(0), 1) << "every living unit counts in its family";
}

// The numbers sit on both sides of the borders: 44 is a soldier between 43 and 45, which are not,
// and 58 is one while 59 is not. Category 3 is no soldier either but has a tally of its own.
INSTANTIATE_TEST_SUITE_P(Categories, KDCPIntelligenceArmour,
                         ::testing::Values(ArmourCase{44, 1, 0}, ArmourCase{43, 0, 0}, ArmourCase{45, 0, 0},
                                           ArmourCase{46, 0, 0}, ArmourCase{2, 1, 0}, ArmourCase{58, 1, 0},
                                           ArmourCase{59, 0, 0}, ArmourCase{3, 0, 1}));

struct JoinCase {
  int32_t mDistance;
  size_t mArmies;
};
class KDCPIntelligenceJoin : public KDCPIntelligenceTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(KDCPIntelligenceJoin, UnitJoinsWithinTwelveTiles) {
  Enemy(mSoldierClass, 30, 30);
  Enemy(mSoldierClass, 30, 30 - GetParam().mDistance);
  File().Update(mComputer, true, true);
  EXPECT_EQ(File().mArmies.size(), GetParam().mArmies);
}

INSTANTIATE_TEST_SUITE_P(Distances, KDCPIntelligenceJoin,
                         ::testing::Values(JoinCase{0, 1}, JoinCase{12, 1}, JoinCase{13, 2}));

TEST_F(KDCPIntelligenceTest, UnitBetweenThreeArmiesMergesThemIntoTheStrongest) {
  KDUnitClass* const theStrong = Soldier(620, 5, 50);
  Enemy(mSoldierClass, 10, 20);
  Enemy(theStrong, 30, 20);
  Enemy(mSoldierClass, 20, 32);
  // This unit has to come last. The three before it lie more than 15 tiles apart in a straight
  // line and form armies of their own, while (20, 22) is about 10.2 tiles from the first two and
  // 10 from the third, near enough to join any of them.
  Enemy(mSoldierClass, 20, 22);
  File().Update(mComputer, true, true);
  ASSERT_EQ(File().mArmies.size(), 1u);
  const KDCPIArmy& theArmy = *File().mArmies.front();
  EXPECT_EQ(theArmy.GetInfluenceSum(), 80);
  EXPECT_EQ(theArmy.GetPointCount(), 4u);
  EXPECT_EQ(theArmy.GetAreaKind(), KDCPILocation::kArmy);
  // Absorbing leaves the keeper's rectangle to its own members and the
  // newcomer.
  EXPECT_EQ(theArmy.GetTileBounds(), (U2DRectangle{22, 20, 30, 20}));
}

// The two units span x 10 to 20 and y 10 to 16, and each coordinate is held to its range on its
// own: (26, 13) keeps its y and becomes (20, 13), while (5, 5) is outside on both axes and ends on
// the corner.
TEST_F(KDCPIntelligenceTest, NearestBorderPointProjectsOntoTheRectangle) {
  KDCPIArmy theArmy;
  theArmy.AddUnit(*Enemy(mSoldierClass, 10, 10));
  theArmy.AddUnit(*Enemy(mSoldierClass, 20, 16));
  EXPECT_EQ(theArmy.GetNearestBorderPoint({15, 4}), (U2DPoint{15, 10}));
  EXPECT_EQ(theArmy.GetNearestBorderPoint({26, 13}), (U2DPoint{20, 13}));
  EXPECT_EQ(theArmy.GetNearestBorderPoint({5, 5}), (U2DPoint{10, 10}));
  EXPECT_EQ(theArmy.GetNearestBorderPoint({20, 16}), (U2DPoint{20, 16}));
}

TEST_F(KDCPIntelligenceTest, PeaceEverywherePicksSlotZero) {
  KDPlayer theNature(0);
  // The player is a local object, so slot 0 must be emptied again before the test ends. The checks
  // are EXPECTs, which let the test run on to that line even when one fails.
  gWorld.mPlayers[0] = &theNature;
  mComputer->mStance.fill(0);
  EXPECT_EQ(KDPickRandomEnemyPlayer(mComputer), &theNature);
  mComputer->mStance[2] = 1;
  EXPECT_EQ(KDPickRandomEnemyPlayer(mComputer), mEnemy);
  gWorld.mPlayers[0] = nullptr;
}

TEST_F(KDCPIntelligenceTest, PlayerWithoutBuildingsOffersEveryUnitAsATarget) {
  const KDComplexUnit* const a = Enemy(mSoldierClass, 10, 12);
  const KDComplexUnit* const b = Enemy(mCitizenClass, 40, 41);
  std::vector<KDCPILocation> theTargets;
  File().GetTargetLocations(theTargets);
  ASSERT_EQ(theTargets.size(), 2u);
  // Equal scores keep the units' id order.
  EXPECT_EQ(theTargets[0].mPoint, (U2DPoint{a->mTileX, a->mTileY}));
  EXPECT_EQ(theTargets[1].mPoint, (U2DPoint{b->mTileX, b->mTileY}));

  // One unit of kind 2 changes the whole list: the house becomes the single target, and the
  // soldier and the citizen drop out.
  const KDComplexUnit* const theHouse = Enemy(MakeClass(630, 2), 50, 50);
  theTargets.clear();
  File().GetTargetLocations(theTargets);
  ASSERT_EQ(theTargets.size(), 1u);
  EXPECT_EQ(theTargets[0].mPoint, (U2DPoint{theHouse->mTileX, theHouse->mTileY}));
}

struct CombatClassCase {
  const char* mName;
  int32_t mKind;
  const char* mExtra;
  bool mFights;
};
class KDCPCombatClass : public KDCPIntelligenceTest, public ::testing::WithParamInterface<CombatClassCase> {};

TEST_P(KDCPCombatClass, KindAndMobilityDecideWhetherAClassFights) {
  const KDUnitClass* const theClass = MakeClass(640, GetParam().mKind, GetParam().mExtra);
  EXPECT_EQ(KDCPIsCombatUnitClass(theClass), GetParam().mFights);
}

// Kind outweighs arms and mobility: kinds 6, 22 and 1 do not fight even with speed and attack. For
// kind 5 an attack value is enough without speed. The names become part of the test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Classes, KDCPCombatClass,
    ::testing::Values(CombatClassCase{"Soldier", 5, "MaxVelocity = 2\nBaseAttack = 3\n", true},
                      CombatClassCase{"LandCitizen", 6, "MaxVelocity = 2\nBaseAttack = 3\n", false},
                      CombatClassCase{"SeaCitizen", 22, "MaxVelocity = 2\nBaseAttack = 3\n", false},
                      CombatClassCase{"UnarmedStanding", 5, "", false},
                      CombatClassCase{"ArmedStanding", 5, "BaseAttack = 3\n", true},
                      CombatClassCase{"PlainObject", 1, "MaxVelocity = 2\nBaseAttack = 3\n", false}),
    [](const ::testing::TestParamInfo<CombatClassCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDCPIntelligenceTest, CombatKindFollowsTheRegisteredClass) {
  EXPECT_FALSE(KDCPIsCombatUnitKind(650)) << "no class";
  Kind(650, 5);
  Kind(651, 6);
  EXPECT_TRUE(KDCPIsCombatUnitKind(650));
  EXPECT_FALSE(KDCPIsCombatUnitKind(651));
  EXPECT_FALSE(KDCPIsCombatUnit(nullptr));
}

TEST_F(KDCPIntelligenceTest, CombatManagerKeepsFilesOnHostilePlayersOnly) {
  Enemy(mSoldierClass, 10, 10);
  mComputer->mStance.fill(0);
  mComputer->mCombatManager->Update(1000);
  EXPECT_TRUE(mComputer->mCombatManager->mIntelligence->GetFiles().empty());
  // Both updates use time 1000, so the change of stance alone brings the file into being.
  mComputer->mStance[2] = 1;
  mComputer->mCombatManager->Update(1000);
  const auto& theFiles = mComputer->mCombatManager->mIntelligence->GetFiles();
  ASSERT_EQ(theFiles.count(2), 1u);
  EXPECT_EQ(theFiles.at(2)->mLandUnitCount, 1);
}

}  // namespace
