// Which units a computer player gives up to free population: the kill
// scorers' candidates and scores, and the order and counts of CullUnits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

constexpr uint32_t kAfterBuildUp = 300000;  // game ms from which units may go

class KDCPUnitsToKillTest : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mCitizenClass = Kind(kCitizen, 6);
    mCitizenClass->mMovementDomain = kkdmdLand;
    mCheapClass = Kind(502, 5, {kBarracks}, 10);
    mDearClass = Kind(503, 5, {kBarracks}, 50);
    for (KDUnitClass* theClass : {mCheapClass, mDearClass}) {
      theClass->mMovementDomain = kkdmdLand;
      theClass->mBaseHitPoints = 100;
    }
    gSimulationSeam.mGameTime = kAfterBuildUp;
  }
  KDComplexUnit* Citizen(int32_t inX, int32_t inAction) {
    KDComplexUnit* const theUnit = Own(mCitizenClass, inX, 5);
    theUnit->mActionID = inAction;
    return theUnit;
  }
  bool Queued(const KDComplexUnit* inUnit) const {
    const std::vector<KDUnit*>& theList = mComputer->GetUnitsToRemove();
    return std::find(theList.begin(), theList.end(), inUnit) != theList.end();
  }

  KDUnitClass* mCitizenClass = nullptr;
  KDUnitClass* mCheapClass = nullptr;
  KDUnitClass* mDearClass = nullptr;
};

TEST_F(KDCPUnitsToKillTest, TheHighestScoresGoFirstWhileTheirCountsAllowUntilThePopulationIsFree) {
  KDComplexUnit* const theBusy = Citizen(4, 0);         // 10000
  KDComplexUnit* const theIdle = Citizen(6, kkdIdleActionID);  // 10070
  KDComplexUnit* const theDear = Own(mDearClass, 8, 5);        // -50
  KDComplexUnit* const theCheap = Own(mCheapClass, 10, 5);     // -10
  KDComplexUnit* const theHurt = Own(mDearClass, 12, 5);       // -50 + 35 below a fifth of its health
  theHurt->mHitPoints = theHurt->GetMaxHitPoints() / 10;

  KDAIFOUnitsToKillForMilitary theScorer(mComputer, 1, 0, 5);
  EXPECT_EQ(theScorer.Score(*theIdle), 10070);
  EXPECT_EQ(theScorer.Score(*theBusy), 10000);
  EXPECT_EQ(theScorer.Score(*theDear), -50);
  EXPECT_EQ(theScorer.Score(*theHurt), -15);
  theScorer.mPopulationToFree = 3;
  EXPECT_EQ(mComputer->CullUnits(theScorer, false), 3);
  EXPECT_TRUE(Queued(theIdle));
  EXPECT_FALSE(Queued(theBusy)) << "only one citizen may go";
  EXPECT_TRUE(Queued(theCheap));
  EXPECT_TRUE(Queued(theHurt));
  EXPECT_FALSE(Queued(theDear)) << "the population was free before the dearest unit";
  EXPECT_EQ(theScorer.mCitizensMayGo, 0);
  EXPECT_EQ(theDear->mHitPoints, theDear->GetMaxHitPoints()) << "queued units die at the player's next removal";
}

TEST_F(KDCPUnitsToKillTest, AUnitAlreadyQueuedIsNotReleasedAgainButUsesUpItsCount) {
  KDComplexUnit* const theFirst = Citizen(4, kkdIdleActionID);
  KDComplexUnit* const theSecond = Citizen(6, 0);
  mComputer->QueueUnitRemoval(theFirst);
  KDAIFOUnitsToKillForMilitary theScorer(mComputer, 2, 0, 0);
  theScorer.mPopulationToFree = 1;
  EXPECT_EQ(mComputer->CullUnits(theScorer, false), 1);
  EXPECT_TRUE(Queued(theSecond));
  EXPECT_EQ(mComputer->GetUnitsToRemove().size(), 2u);
  EXPECT_EQ(theScorer.mCitizensMayGo, 0);
}

TEST_F(KDCPUnitsToKillTest, NothingGoesInTheFirstFiveMinutesOrWithNothingToFree) {
  Citizen(4, kkdIdleActionID);
  KDAIFOUnitsToKillForMilitary theScorer(mComputer, 1, 0, 0);
  theScorer.mPopulationToFree = 1;
  gSimulationSeam.mGameTime = kAfterBuildUp - 1;
  EXPECT_EQ(mComputer->CullUnits(theScorer, false), 0);
  gSimulationSeam.mGameTime = kAfterBuildUp;
  theScorer.mPopulationToFree = 0;
  EXPECT_EQ(mComputer->CullUnits(theScorer, false), 0);
  EXPECT_TRUE(mComputer->GetUnitsToRemove().empty());
  theScorer.mPopulationToFree = 1;
  EXPECT_EQ(mComputer->CullUnits(theScorer, true), 1);
  EXPECT_TRUE(mComputer->GetUnitsToRemove().empty()) << "killed at once, not queued";
}

TEST_F(KDCPUnitsToKillTest, TheNavyTakesThePlaceOfLandCitizensOnly) {
  KDUnitClass* const theBoatClass = Kind(540, 6);
  theBoatClass->mMovementDomain = kkdmdWater;
  KDComplexUnit* const theCitizen = Citizen(4, 0);
  KDComplexUnit* const theBoat = Own(theBoatClass, 6, 5);
  KDComplexUnit* const theSoldier = Own(mCheapClass, 8, 5);
  KDComplexUnit* const theCarried = Citizen(10, 0);
  KDAIFOUnitsToKillForNavalMaintenance theNaval(mComputer);
  theNaval.mCitizensMayGo = 1;
  EXPECT_TRUE(theNaval.IsCandidate(*theCitizen));
  EXPECT_FALSE(theNaval.IsCandidate(*theBoat));
  EXPECT_FALSE(theNaval.IsCandidate(*theSoldier));
  theNaval.mCitizensMayGo = 0;
  EXPECT_FALSE(theNaval.IsCandidate(*theCitizen)) << "no citizen may go";

  KDAIFOUnitsToKillForMilitary theMilitary(mComputer, 1, 0, 1);
  theCarried->mContainer = theBoat;
  EXPECT_FALSE(theMilitary.IsCandidate(*theCarried)) << "a carried unit stays";
  theCarried->mContainer = nullptr;
  theCitizen->mHitPoints = 0;
  EXPECT_FALSE(theMilitary.IsCandidate(*theCitizen)) << "the dead free nothing";
  mCheapClass->mIsTransport = 1;
  EXPECT_FALSE(theMilitary.IsCandidate(*theSoldier)) << "transports are not military units";
}

TEST_F(KDCPUnitsToKillTest, ThePersonnelsUpdateGivesUpTheCitizensAboveTheirShare) {
  mComputer->mAdjustedPopulationLimit = 10;
  mComputer->mCitizenTargetCountPopLimitPercentage = 0.4f;  // four citizens
  std::vector<KDComplexUnit*> theBusy;
  for (int32_t x = 2; x < 6; ++x) theBusy.push_back(Citizen(x, 0));
  KDComplexUnit* const theFirstIdle = Citizen(8, kkdIdleActionID);
  KDComplexUnit* const theSecondIdle = Citizen(10, kkdIdleActionID);
  mComputer->mCombatManager->mPersonnel->Update(kAfterBuildUp);
  EXPECT_TRUE(Queued(theFirstIdle));
  EXPECT_TRUE(Queued(theSecondIdle));
  EXPECT_EQ(mComputer->GetUnitsToRemove().size(), 2u) << "the working citizens stay";
}

}  // namespace
