// Which units a computer player gives up to free population: the kill
// scorers' candidates and scores, and the order and counts of CullUnits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kadrel/ai/KDAIFOUnitsToKillScoringBase.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPGatherScreens.h"
#include "kadrel/ai/KDCPPersonnel.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"

namespace {

// CullUnits asks a scorer which units are candidates and how they score, then releases the highest
// scores first while the scorer's counts allow it and population is still to be freed. Released
// units are queued on the player or killed at once. The limit is inclusive: at 299999 nothing
// goes, at 300000 units may.
constexpr uint32_t kAfterBuildUp = 300000;  // game ms from which units may go

// Gives the player three land kinds and sets the clock to the first moment at which units may go,
// so a test of the waiting time has to turn it back itself.
class KDCPUnitsToKillTest : public KDCPEconomyFixture {
 protected:
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    mCitizenClass = Kind(kCitizen, 6);
    mCitizenClass->mMovementDomain = kkdmdLand;
    // The last argument shows up in the score with its sign turned: 10 gives -10 and 50 gives -50,
    // so cheap units go before dear ones.
    mCheapClass = Kind(502, 5, {kBarracks}, 10);
    mDearClass = Kind(503, 5, {kBarracks}, 50);
    for (KDUnitClass* theClass : {mCheapClass, mDearClass}) {
      theClass->mMovementDomain = kkdmdLand;
      // Gives the military kinds a known health, so that a tenth of it is clearly below a fifth
      // and still above zero.
      theClass->mBaseHitPoints = 100;
    }
    gSimulationSeam.mGameTime = kAfterBuildUp;
  }
  // The action decides the score: an idle citizen gets 10070, one with action 0 gets 10000, so
  // idle ones go first.
  KDComplexUnit* Citizen(int32_t inX, int32_t inAction) {
    KDComplexUnit* const theUnit = Own(mCitizenClass, inX, 5);
    theUnit->mActionID = inAction;
    return theUnit;
  }
  // Tells whether a unit waits for removal. A unit killed at once does not show up here.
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
  // A tenth of full health earns the 35 points, so -50 becomes -15 and this unit ranks between the
  // cheap one at -10 and the healthy dear one at -50. It must stay above zero, since dead units
  // are no candidates.
  theHurt->mHitPoints = theHurt->GetMaxHitPoints() / 10;

  KDAIFOUnitsToKillForMilitary theScorer(mComputer, 1, 0, 5);
  EXPECT_EQ(theScorer.Score(*theIdle), 10070);
  EXPECT_EQ(theScorer.Score(*theBusy), 10000);
  EXPECT_EQ(theScorer.Score(*theDear), -50);
  EXPECT_EQ(theScorer.Score(*theHurt), -15);
  theScorer.mPopulationToFree = 3;
  // The order is idle 10070, busy 10000, cheap -10, hurt -15, dear -50. The idle citizen uses up
  // the one citizen place, so the busy one is passed over; the cheap and the hurt unit bring the
  // freed population to 3, and the loop ends before the dear one.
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
  // The queued citizen scores higher and is met first. It takes one of the two citizen places but
  // frees nothing, so the second citizen has to go for the 1 to be reached.
  EXPECT_EQ(mComputer->CullUnits(theScorer, false), 1);
  EXPECT_TRUE(Queued(theSecond));
  EXPECT_EQ(mComputer->GetUnitsToRemove().size(), 2u);
  EXPECT_EQ(theScorer.mCitizensMayGo, 0);
}

TEST_F(KDCPUnitsToKillTest, NothingGoesInTheFirstFiveMinutesOrWithNothingToFree) {
  Citizen(4, kkdIdleActionID);
  KDAIFOUnitsToKillForMilitary theScorer(mComputer, 1, 0, 0);
  theScorer.mPopulationToFree = 1;
  // Each condition is tested with the other one met: first too early with 1 to free, then in time
  // with 0 to free.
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
  // Set by hand, because this constructor takes no counts.
  theNaval.mCitizensMayGo = 1;
  EXPECT_TRUE(theNaval.IsCandidate(*theCitizen));
  EXPECT_FALSE(theNaval.IsCandidate(*theBoat));
  EXPECT_FALSE(theNaval.IsCandidate(*theSoldier));
  theNaval.mCitizensMayGo = 0;
  EXPECT_FALSE(theNaval.IsCandidate(*theCitizen)) << "no citizen may go";

  // One citizen and one other unit may go, so the refusals below come from the state of the units
  // and not from used-up counts.
  KDAIFOUnitsToKillForMilitary theMilitary(mComputer, 1, 0, 1);
  theCarried->mContainer = theBoat;
  EXPECT_FALSE(theMilitary.IsCandidate(*theCarried)) << "a carried unit stays";
  theCarried->mContainer = nullptr;
  theCitizen->mHitPoints = 0;
  EXPECT_FALSE(theMilitary.IsCandidate(*theCitizen)) << "the dead free nothing";
  // The mark is on the class and so affects all units of this kind; it is set only after the naval
  // check of the same soldier.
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
  // The share is 10 * 0.4 = 4 citizens and six stand, so two must go, and the idle ones score
  // highest. The population of 6 is below the limit of 10, so the share alone causes this.
  mComputer->mCombatManager->mPersonnel->Update(kAfterBuildUp);
  EXPECT_TRUE(Queued(theFirstIdle));
  EXPECT_TRUE(Queued(theSecondIdle));
  EXPECT_EQ(mComputer->GetUnitsToRemove().size(), 2u) << "the working citizens stay";
}

// A player at its population limit, short of transports and with more of
// them ordered than its citizen surplus, makes room for them: five citizens
// go when it has more than six, otherwise as many other units as it stands
// over its limit and five. Without that shortage nothing goes.
struct TransportRoomCase {
  const char* mName;
  int32_t mTransports, mOrdered, mCitizens, mSoldiers;
  size_t mCitizensGone, mSoldiersGone;
};
class KDCPTransportRoom : public KDCPUnitsToKillTest, public ::testing::WithParamInterface<TransportRoomCase> {};

// Sets up a player exactly at its limit with no citizen surplus, so whatever is queued was given
// up for the ordered transports.
TEST_P(KDCPTransportRoom, AFullPlayerShortOfTransportsFreesRoomForTheOrderedOnes) {
  const TransportRoomCase& c = GetParam();
  Own(Kind(kDock, 2), 40, 50);  // where the ships are ordered
  KDUnitClass* const theShipClass = Kind(541, 16, {kDock});
  theShipClass->mMovementDomain = kkdmdWater;
  theShipClass->mIsTransport = 1;
  for (int32_t i = 0; i < c.mTransports; ++i) Own(theShipClass, 2 + 2 * i, 40);
  std::vector<KDComplexUnit*> theCitizens;
  std::vector<KDComplexUnit*> theSoldiers;
  for (int32_t i = 0; i < c.mCitizens; ++i) theCitizens.push_back(Citizen(2 + 2 * i, kkdIdleActionID));
  for (int32_t i = 0; i < c.mSoldiers; ++i) theSoldiers.push_back(Own(mCheapClass, 2 + 2 * i, 20));
  T().QueueUnits(theShipClass->mClassID, c.mOrdered, 0, 0);
  // The limit is the population, and the citizens are exactly their share:
  // a surplus of 0.
  const int32_t theLimit = mComputer->GetPopulation(false, false);
  // Each unit counts as one. The dock and the ships still on order add nothing, or the limit set
  // from this number would be off.
  ASSERT_EQ(theLimit, c.mTransports + c.mCitizens + c.mSoldiers);
  mComputer->mAdjustedPopulationLimit = theLimit;
  // Half a citizen is taken off to stay clear of float error: with 10 citizens among 13, 9.5 / 13
  // * 13 gives about 9.5, which rounds up to the 10 that stand. An exact 10 / 13 could land just
  // above 10 and become 11.
  mComputer->mCitizenTargetCountPopLimitPercentage =
      (static_cast<float>(c.mCitizens) - 0.5f) / static_cast<float>(theLimit);
  float theRatio = 0.0f;
  int32_t theCount = 0;
  // Guards the setup: with a surplus the share rule would queue citizens as well and blur the
  // counts. The two output values are needed only for the call.
  ASSERT_EQ(KDCitizenSurplus(*mComputer, theRatio, theCount), 0);

  mComputer->mCombatManager->mPersonnel->Update(kAfterBuildUp);
  const auto Gone = [this](const std::vector<KDComplexUnit*>& inUnits) {
    return static_cast<size_t>(
        std::count_if(inUnits.begin(), inUnits.end(), [this](const KDComplexUnit* u) { return Queued(u); }));
  };
  EXPECT_EQ(Gone(theCitizens), c.mCitizensGone);
  EXPECT_EQ(Gone(theSoldiers), c.mSoldiersGone);
  EXPECT_EQ(mComputer->GetUnitsToRemove().size(), c.mCitizensGone + c.mSoldiersGone) << "no transport goes";
}

// With 3 ships and 2 ordered, 2 is above the surplus of 0, so room is made. Ten citizens are more
// than six and lose 5; six are not, so 0 over the limit plus 5 makes 5 of the 7 soldiers go. Six
// ships mean no shortage, and 0 ordered is not above a surplus of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPTransportRoom,
    ::testing::Values(TransportRoomCase{"ThreeShipsTwoOrderedTenCitizens", 3, 2, 10, 0, 5, 0},
                      TransportRoomCase{"FewCitizensFreeOtherUnits", 3, 2, 6, 7, 0, 5},
                      TransportRoomCase{"SixShipsAreEnough", 6, 2, 10, 0, 0, 0},
                      TransportRoomCase{"NoneOrdered", 3, 0, 10, 0, 0, 0}),
    [](const ::testing::TestParamInfo<TransportRoomCase>& inInfo) { return inInfo.param.mName; });

}  // namespace
