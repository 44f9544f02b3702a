// The think step: the first think's set-up, spending decisions, attack
// timers, the population limit, the epoch catch-up and the removal list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kadrel/ai/KDCPResearchManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/tech_tree/KDTechTree.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"
#include "tests/kadrel/units/KDComplexUnitFixture.h"

namespace {

using KDComputerPlayerThink = KDComputerPlayerFixture;

// ------------------------------------------------------ spending decisions
struct SpendingCase {
  const char* mName;
  int32_t mThreatState;
  int32_t mResources;       ///< of every kind
  // The list is cut after one more than this number: 0 still lets one decision through, and 1 lets
  // two through.
  int32_t mAllowed;         ///< SpendingAllowedDecisions
  bool mBuildingsAttacked;
  std::string mExpected;    ///< permissions on: D drop-off, R research, C citizens, P population, G guards, E explorers
};

// Letters are appended in a fixed order, so the string tells which permissions are on, not which
// was granted first. Rows that check priority therefore allow a single decision and look at which
// letter survives.
std::string Permissions(const KDComputerPlayer& p) {
  std::string theOn;
  if (p.mCivilizationManager->mMayBuildDropoffs) theOn += 'D';
  if (p.mCivilizationManager->mResearchManager->mCanSpendForRandomTechResearch != 0) theOn += 'R';
  if (p.mCivilizationManager->mTrainingManager->mCanSpendForCitizenMaintenance != 0) theOn += 'C';
  if (p.mCivilizationManager->mMayBuildPopulation) theOn += 'P';
  if (p.mCombatManager->mMayTrainGuards) theOn += 'G';
  if (p.mExplorationManager->mMayTrainExplorers) theOn += 'E';
  return theOn;
}

class KDSpendingDecisions : public KDComputerPlayerFixture, public ::testing::WithParamInterface<SpendingCase> {};
// All six spending levels are 100 and the citizen target is 5, so what differs between rows is the
// threat state, the resources, the cut and the building alarm. Epoch advancement must stay
// permitted in every row, even when nothing else is.
TEST_P(KDSpendingDecisions, ListsAreFilledByThreatAndCut) {
  const SpendingCase& c = GetParam();
  Seat("hc");
  KDComputerPlayer& p = C(1);
  for (int32_t r = KDPlayer::kFirstResource; r <= KDPlayer::kLastResource; ++r) p.SetResourceAmount(r, c.mResources);
  p.mSpendingLevelDropoffBuildings = p.mSpendingLevelTechResearch = p.mSpendingLevelCitizenPopulation = 100;
  p.mSpendingLevelPopulationBuildings = p.mSpendingLevelGuardTroops = p.mSpendingLevelExplorers = 100;
  p.mSpendingAllowedDecisions = c.mAllowed;
  p.mSpendingAttackTimerLimit = 60;
  // The next attack is put 599000 ms after the decision time of 1000.
  p.mNextTimeForCombat = 600000;
  p.mCivilizationManager->mCitizenTarget = 5;
  p.mBuildingsUnderAttack = c.mBuildingsAttacked ? 1 : 0;
  // Starting from true makes the rows without a G meaningful: they pass only if the decision step
  // resets the old permission before granting new ones.
  p.mCombatManager->mMayTrainGuards = true;  // cleared by every decision
  p.mThreatState = c.mThreatState;
  p.MakeSpendingDecisions(1000);
  EXPECT_EQ(Permissions(p), c.mExpected);
  EXPECT_TRUE(p.mCivilizationManager->mCanSpendForEpochAdvancement);
}
// With 0 allowed decisions one entry survives, which exposes the head of the list: guards in state
// 2, research in state 1. In state 0 a value of 1 leaves two, D and C. State 5 grants nothing
// although resources and allowance are ample.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDSpendingDecisions,
    ::testing::Values(SpendingCase{"EmptyPrimaryTakesNothing", 1, 0, 10, true, ""},
                      SpendingCase{"CutAfterAllowedPlusOne", 0, 1000, 1, false, "DC"},
                      SpendingCase{"PeaceTakesAll", 0, 1000, 10, false, "DRCPGE"},
                      SpendingCase{"FightingPutsGuardsFirst", 2, 1000, 0, false, "G"},
                      SpendingCase{"CalmPutsResearchFirst", 1, 1000, 0, false, "R"},
                      SpendingCase{"UnknownStateListsNothing", 5, 1000, 10, false, ""}),
    [](const ::testing::TestParamInfo<SpendingCase>& inInfo) { return inInfo.param.mName; });

// ----------------------------------------------------------- attack times
struct CombatCase {
  const char* mName;
  bool mAfterFirstThink;
  bool mDeathMatch;
  int32_t mOverallMaximum;
  uint32_t mNextMinutes;        ///< NextTimeForCombat − now
  // Rows that run after the first think put 0 here, because that branch of the test does not read
  // it.
  uint32_t mResignationMinutes; ///< mResignationCheckTime − now (first think only)
};
class KDCombatTime : public KDComputerPlayerFixture, public ::testing::WithParamInterface<CombatCase> {};
// Each minimum equals its maximum, so the random draw has one possible result, and the 100 percent
// modifiers and zero game-length modifiers leave it unchanged. The expected minutes then depend
// only on the cap, the death match factor and whether the first think is over.
TEST_P(KDCombatTime, DrawsWithinTheLimitsScaledByDifficulty) {
  const CombatCase& c = GetParam();
  mOptions.mStartingResources = c.mDeathMatch ? 1 : 0;
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.SetDifficultyLevel(1);
  p.mAttackDelayStartingMinimum = p.mAttackDelayStartingMaximum = 10;
  p.mAttackDelayLevelOfDifficultyEasyModifier = p.mAttackDelayLevelOfDifficultyHardModifier = 100;
  p.mAttackFrequencyStartingMinimum = p.mAttackFrequencyStartingMaximum = 6;
  p.mAttackFrequencyLevelOfDifficultyEasyModifier = p.mAttackFrequencyLevelOfDifficultyHardModifier = 100;
  p.mAttackDelayGameLengthModifier = 0;
  p.mAttackFrequencyGameLengthModifier = 0.0f;
  p.mAttackDelayOverallMinimum = p.mAttackFrequencyOverallMinimum = 3;
  p.mAttackDelayOverallMaximum = p.mAttackFrequencyOverallMaximum = c.mOverallMaximum;
  p.mDeathMatchInitialAttackModifierMedium = 0.5f;
  p.mDeathMatchAttackFrequencyModifierMedium = 2.0f;
  // This flag selects the source of the draw: the attack delay (10 minutes) before the first think
  // is done, the attack frequency (6 minutes) afterwards.
  p.mInitialTimerSet = c.mAfterFirstThink ? 1 : 0;
  const uint32_t theNow = 50000;
  const uint32_t theResult = p.SetNextCombatTime(theNow);
  EXPECT_EQ(static_cast<uint32_t>(p.mNextTimeForCombat) - theNow, c.mNextMinutes * 60000u);
  if (c.mAfterFirstThink) {
    // The return value depends on the phase. Later calls give back the next combat time and mark
    // the first attack complete; the first call gives back the resignation check time and leaves
    // that mark at 0.
    EXPECT_EQ(theResult, static_cast<uint32_t>(p.mNextTimeForCombat));
    EXPECT_EQ(p.mFirstAttackComplete, 1);
  } else {
    EXPECT_EQ(theResult, static_cast<uint32_t>(p.mResignationCheckTime));
    EXPECT_EQ(static_cast<uint32_t>(p.mResignationCheckTime) - theNow, c.mResignationMinutes * 60000u);
    EXPECT_EQ(p.mFirstAttackComplete, 0);
  }
}
// First draws 10 minutes, and a maximum of 4 cuts it to 4. In a death match the first attack comes
// at 10 x 0.5 = 5 minutes, but the resignation check keeps the unscaled 10. Later draws 6 minutes,
// cut to 4 by the cap, or 6 x 2.0 = 12 in a death match.
INSTANTIATE_TEST_SUITE_P(Cases, KDCombatTime,
                         ::testing::Values(CombatCase{"First", false, false, 30, 10, 10},
                                           CombatCase{"FirstCapped", false, false, 4, 4, 4},
                                           CombatCase{"FirstDeathMatch", false, true, 30, 5, 10},
                                           CombatCase{"Later", true, false, 30, 6, 0},
                                           CombatCase{"LaterCapped", true, false, 4, 4, 0},
                                           CombatCase{"LaterDeathMatch", true, true, 30, 12, 0}),
                         [](const ::testing::TestParamInfo<CombatCase>& inInfo) { return inInfo.param.mName; });

// -------------------------------------------------------------- first think
TEST_F(KDComputerPlayerThink, FirstThinkDrawsPersonalityAndSetsTimersAndBonus) {
  // The behaviour table has to be loaded before Seat, because the players read their tuning from
  // it while they are being seated. Each entry is a row number followed by that row's three
  // values; for tuning split by difficulty these are easy, medium and hard.
  KDTestLoadBehavior({{101, 100, 0, 0.0f}, {97, 300, 240, 180.0f}, {68, 0, 0, 30.0f}, {121, 10, 8, 6.0f}});
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.SetDifficultyLevel(1);
  p.SetStartResource(5, 200);
  p.SetResourceAmount(5, 200);
  p.Update(2000);
  EXPECT_EQ(p.mInitialTimerSet, 1);
  EXPECT_GE(p.mPersonalityFactorA, 0.4f);
  EXPECT_LT(p.mPersonalityFactorA, 1.1f);
  EXPECT_GE(p.mPersonalityFactorB, 0.85f);
  EXPECT_LT(p.mPersonalityFactorB, 1.1f);
  // The range above includes 1.0, so a factor still standing at 1.0 would pass it; this check
  // rules that out.
  EXPECT_NE(p.mPersonalityFactorA, 1.0f);
  // Row 101 adds 100 on top of what the player holds: 200 becomes 300 here, and resource 2, which
  // was never set, ends at 100.
  EXPECT_EQ(p.GetResourceAmount(5), 300);
  EXPECT_EQ(p.GetResourceAmount(2), 100);
  // Level 1 takes the middle value of row 97, 240 seconds, counted from the think time of 2000.
  EXPECT_EQ(p.mNextTimeForExpansion, 2000 + 240 * 1000);
  // The middle value of row 121 is 8 minutes, and this timer is absolute: the think time of 2000
  // is not added.
  EXPECT_EQ(p.mNextTimeForIslandExpansion, 8 * 60000);
  EXPECT_EQ(p.mNextTimeForAdjustingSpendingDecisions, 2000 + 30000);
  EXPECT_EQ(p.mSpendingDecisionTimerSet, 1);
  // Both statistics hold the 200 from before the bonus, not the resulting 300.
  EXPECT_EQ(p.mStatistics.GetStat(9), 200);
  EXPECT_EQ(p.mStatistics.GetStat(25), 200);
  // Without units only the idle step runs: the resignation test stays shut.
  p.Update(static_cast<uint32_t>(p.mResignationCheckTime) + 1000);
  EXPECT_EQ(p.mResignationCheckEnabled, 0);
}

// --------------------------------------------------------- population limit
struct LimitCase {
  const char* mName;
  bool mWeights;
  int32_t mExpected;
  // Rows that leave this out get the usual seating. An aggregate with a default member value can
  // be brace-initialised like this from C++14 on.
  const char* mSeats = "pch";  ///< nature, this player, a person
};
class KDPopulationLimit : public KDComputerPlayerFixture, public ::testing::WithParamInterface<LimitCase> {};
// The limit is recomputed twice, before and after the first think is marked as done, because the
// first call must leave the adjusted limit at 0. GetPopulationLimit then answers the adjusted
// limit for false and the untouched base of 50 for true.
TEST_P(KDPopulationLimit, WeighsTheHumansAgainstTheBaseLimit) {
  if (GetParam().mWeights) {
    KDTestLoadBehavior({{92, 0, 0, 1.0f}, {93, 0, 0, 1.0f}, {98, 80, 100, 120.0f}});
  } else {
    KDTestLoadBehavior({{98, 80, 100, 120.0f}});
  }
  Seat(GetParam().mSeats);
  KDComputerPlayer& p = C(1);
  p.SetDifficultyLevel(0);
  p.mPopulationLimit = 50;
  p.RecomputePopulationLimit();
  EXPECT_EQ(p.mAdjustedPopulationLimit, 0) << "nothing before the first think";
  p.mInitialTimerSet = 1;
  p.RecomputePopulationLimit();
  EXPECT_EQ(p.mAdjustedPopulationLimit, GetParam().mExpected);
  EXPECT_EQ(p.GetPopulationLimit(false), GetParam().mExpected);
  EXPECT_EQ(p.GetPopulationLimit(true), 50);
}
// Weighted gives (0 + 50) / 2 = 25, and 25 x 0.8 = 20. Without the weight rows, or without a
// person, the base is only scaled: 50 x 0.8 = 40.
INSTANTIATE_TEST_SUITE_P(Rows, KDPopulationLimit,
                         // Easy level (80%), weights 1 and 1: (0 + 50) / 2 against a
                         // person with no units; with no person in the game
                         // there is no one to keep pace with: the base limit.
                         ::testing::Values(LimitCase{"Weighted", true, 20}, LimitCase{"RowsMissing", false, 40},
                                           LimitCase{"ComputersAlone", true, 40, "pcc"}),
                         [](const ::testing::TestParamInfo<LimitCase>& inInfo) { return inInfo.param.mName; });

struct HumanLimitCase {
  const char* mName;
  bool mHumanHalfRoom;   ///< the human's units take half the room
  bool mOwnHalfRoom;     ///< this player's units take half the room
  // Zero can mean none because seat 0 belongs to nature in this seating.
  uint32_t mWonderTeam;  ///< the player whose team holds the winning wonder (0: none)
  int32_t mExpected;
};
class KDPopulationLimitAgainstHumans : public KDComputerPlayerFixture,
                                       public ::testing::WithParamInterface<HumanLimitCase> {};
// The human's 30 is converted to this player's unit size before the mean is taken: it counts as 15
// when only the human has half-room units, as 60 when only this player has them, and as 30 when
// both or neither do.
TEST_P(KDPopulationLimitAgainstHumans, CountsTheHumansByRoomUnlessAnotherTeamHasWonByWonders) {
  const HumanLimitCase& c = GetParam();
  KDTestLoadBehavior({{92, 0, 0, 1.0f}, {93, 0, 0, 1.0f}, {98, 80, 100, 120.0f}});
  Seat("pch");
  KDComputerPlayer& p = C(1);
  KDPlayer& theHuman = *gWorld.GetKDPlayer(2);
  p.SetDifficultyLevel(0);
  p.mPopulationLimit = 50;
  p.mInitialTimerSet = 1;
  theHuman.mPopulation = 30;
  theHuman.SetCivFlag(KDPlayer::kCivFlagDoubleRoom, c.mHumanHalfRoom);
  p.SetCivFlag(KDPlayer::kCivFlagDoubleRoom, c.mOwnHalfRoom);
  // Teams are rebuilt after seating and before the recompute, since the wonder rule asks which
  // team owns the wonder.
  gWorld.RebuildTeams();
  gWorld.mWondersRequired = 1;
  // One completed wonder is enough to win here, because the required number was just set to 1.
  if (c.mWonderTeam != 0) gWorld.GetKDPlayer(c.mWonderTeam)->mCompletedWonders = {{7, 5000}};
  p.RecomputePopulationLimit();
  EXPECT_EQ(p.mAdjustedPopulationLimit, c.mExpected);
  // Teams and the required wonder count belong to the global world, so they are put back for the
  // tests that follow. The checks above are EXPECTs, which do not leave the function, so this is
  // reached even when one fails.
  gWorld.mTeams.clear();
  gWorld.mWondersRequired = 1;
}
// Easy level (80%), weights 1 and 1, a base limit of 50 (99 with half-room
// units) against a human of 30.
INSTANTIATE_TEST_SUITE_P(
    Humans, KDPopulationLimitAgainstHumans,
    ::testing::Values(HumanLimitCase{"Plain", false, false, 0, 32},              // (30 + 50) / 2 = 40, x 0.8
                      HumanLimitCase{"HumanHalfRoom", true, false, 0, 26},       // (15 + 50) / 2 = 33, x 0.8
                      HumanLimitCase{"OwnHalfRoom", false, true, 0, 64},         // (60 + 99) / 2 = 80, x 0.8
                      HumanLimitCase{"BothHalfRoom", true, true, 0, 52},         // (30 + 99) / 2 = 65, x 0.8
                      HumanLimitCase{"AnotherTeamsWonder", false, false, 2, 50}, // the base limit
                      HumanLimitCase{"OwnWonder", false, false, 1, 32}),
    [](const ::testing::TestParamInfo<HumanLimitCase>& inInfo) { return inInfo.param.mName; });

// ---------------------------------------------------------- epoch catch-up
struct CatchUpCase {
  const char* mName;
  int32_t mOwnEpoch;
  int32_t mOtherEpoch;
  // Zero stands for no advance scheduled yet, not for a time that is already earlier than the
  // candidate.
  uint32_t mScheduled;  ///< the civilization's next epoch time before
  bool mMoved;
};
class KDEpochCatchUp : public KDComputerPlayerFixture, public ::testing::WithParamInterface<CatchUpCase> {};
// Minimum and maximum are both 2 minutes, so the candidate time is fixed at 10000 + 120000 =
// 130000. A schedule is replaced only when the player is behind in epochs and has no earlier time
// of its own.
TEST_P(KDEpochCatchUp, BehindPlayersScheduleTheirAdvance) {
  const CatchUpCase& c = GetParam();
  Seat("hc");
  KDComputerPlayer& p = C(1);
  p.SetDifficultyLevel(1);
  p.mEpochCatchUpMinimum = p.mEpochCatchUpMaximum = 2;
  p.mTechTree->mCurrentEpoch = c.mOwnEpoch;
  gWorld.GetKDPlayer(0)->mTechTree->mCurrentEpoch = c.mOtherEpoch;
  p.mCivilizationManager->mNextEpochAdvanceTime = c.mScheduled;
  gSimulationSeam.mGameTime = 10000;
  const uint32_t theResult = p.ScheduleEpochCatchUp(*gWorld.GetKDPlayer(0));
  // The result reads inversely: 0 means the schedule was moved, while any other value is the
  // candidate time that was not applied.
  if (c.mMoved) {
    EXPECT_EQ(theResult, 0u);
    EXPECT_EQ(p.mCivilizationManager->mNextEpochAdvanceTime, 10000u + 120000u);
    EXPECT_FALSE(p.mCivilizationManager->mSetNextEpochAdvanceTime);
  } else {
    EXPECT_EQ(theResult, 10000u + 120000u);
    EXPECT_EQ(p.mCivilizationManager->mNextEpochAdvanceTime, c.mScheduled);
  }
}
// Against the candidate of 130000, a schedule at 50000 is kept and one at 500000 is brought
// forward. Level and Ahead leave the 0 in place, so being behind is required even when nothing is
// scheduled.
INSTANTIATE_TEST_SUITE_P(Cases, KDEpochCatchUp,
                         ::testing::Values(CatchUpCase{"Behind", 3, 5, 0, true},
                                           CatchUpCase{"Level", 5, 5, 0, false},
                                           CatchUpCase{"Ahead", 6, 5, 0, false},
                                           CatchUpCase{"AlreadySooner", 3, 5, 50000, false},
                                           CatchUpCase{"ScheduledLater", 3, 5, 500000, true}),
                         [](const ::testing::TestParamInfo<CatchUpCase>& inInfo) { return inInfo.param.mName; });

// ----------------------------------------------------------- removal list
class KDRemovalList : public KDComplexUnitFixture {
 protected:
  // The fixture owns this player and lends it to slot 3 of the global world, so tests can reach it
  // directly without seating a whole game.
  void SetUp() override {
    KDComplexUnitFixture::SetUp();
    mComputer = new KDComputerPlayer(UWideString("computer"), 3);
    gWorld.mPlayers[3] = mComputer;
  }
  // The slot is emptied before the delete so that the world never holds a pointer to a destroyed
  // player, least of all while the base fixture tears down.
  void TearDown() override {
    gWorld.mPlayers[3] = nullptr;
    delete mComputer;
    KDComplexUnitFixture::TearDown();
  }
  KDComputerPlayer* mComputer = nullptr;
};

// A living and an already dead unit are queued, the living one twice. The list must hold each
// once, take a reference for as long as the unit waits, and give it back when the list is worked
// off.
TEST_F(KDRemovalList, QueuedUnitsAreKilledOnceAndReleasedEvenWithoutUnits) {
  KDUnitClass* const theClass = MakeClass(120, 4);
  KDComplexUnit* const theAlive = MakeUnit(theClass);
  KDComplexUnit* const theDead = MakeUnit(theClass);
  theDead->mHitPoints = 0;
  // The count is taken before queuing, so the later checks measure only what the list adds and
  // releases, whatever references the unit already has.
  const int32_t theAliveReferences = theAlive->GetReferenceCount();
  mComputer->QueueUnitRemoval(theAlive);
  mComputer->QueueUnitRemoval(theAlive);
  mComputer->QueueUnitRemoval(theDead);
  ASSERT_EQ(mComputer->GetUnitsToRemove().size(), 2u);
  EXPECT_EQ(theAlive->GetReferenceCount(), theAliveReferences + 1);
  mComputer->SetResourceAmount(2, 7);
  // Marking the first think as done keeps its set-up out of this update; that set-up can add a
  // resource bonus and would upset the check of the 7 below.
  mComputer->mInitialTimerSet = 1;
  // The computer player has no units of its own: the idle step still
  // empties the list.
  ASSERT_EQ(mComputer->GetUnitCount(), 0);
  mComputer->Update(1000);
  EXPECT_TRUE(mComputer->GetUnitsToRemove().empty());
  EXPECT_EQ(theAlive->mHitPoints, 0);
  EXPECT_EQ(theAlive->GetReferenceCount(), theAliveReferences);
  EXPECT_EQ(mComputer->GetResourceAmount(2), 7) << "no refund for the dead";
}

}  // namespace

namespace {

// Both computer players are two epochs behind and have a fixed delay of 3 minutes. Only seat 2 is
// moved, to 7000 + 180000 = 187000; seat 3 is already gathering resources for its advance and
// keeps its 0.
TEST_F(KDComputerPlayerThink, AHumansEpochAsksTheComputerPlayersToCatchUp) {
  Seat("phcc");
  mScheduler.RebuildComputerPlayerList(gWorld);
  for (uint32_t i : {2u, 3u}) {
    C(i).SetDifficultyLevel(1);
    C(i).mEpochCatchUpMinimum = C(i).mEpochCatchUpMaximum = 3;
    C(i).mTechTree->mCurrentEpoch = 2;
  }
  C(3).mCivilizationManager->mMeetingResourceRequirements = true;  // already on its way
  gSimulationSeam.mGameTime = 7000;
  KDPlayer& theHuman = *gWorld.GetKDPlayer(1);
  // The epoch is set on the tech tree as well as passed to the call below, because the catch-up
  // compares the epochs held by the players' tech trees.
  theHuman.mTechTree->mCurrentEpoch = 4;
  theHuman.OnEpochReached(4);
  EXPECT_EQ(C(2).mCivilizationManager->mNextEpochAdvanceTime, 7000u + 180000u);
  EXPECT_EQ(C(3).mCivilizationManager->mNextEpochAdvanceTime, 0u);
}

}  // namespace

namespace {

// The test walks one alarm from start to end: a tally entry raises it at 5000, an update exactly
// 60000 ms later must keep it, and one more millisecond must end it and lower the threat state
// from 2 to 1.
TEST_F(KDRemovalList, AnAttackedCitizenRaisesTheAlarmUntilAMinuteOfCalm) {
  KDUnitClass* const theCitizenClass = MakeClass(121, 6);
  KDComplexUnit* const theCitizen = MakeUnit(theCitizenClass, 0.0f, 0.0f, mComputer);
  mComputer->mInitialTimerSet = 1;
  gSimulationSeam.mGameTime = 5000;
  mComputer->SetThreatState(2);
  mComputer->AddToPlayerTally(2, 5, theCitizen);
  EXPECT_EQ(mComputer->mCitizensUnderAttack, 1);
  EXPECT_EQ(mComputer->mBuildingsUnderAttack, 0);
  EXPECT_EQ(mComputer->mLastAttackTime, 5000);
  ASSERT_EQ(mComputer->mUnitStateChanges.size(), 1u);
  EXPECT_EQ(mComputer->mUnitStateChanges[0].GetUnit(), theCitizen);
  EXPECT_EQ(mComputer->mUnitStateChanges[0].mActionID, 8019);
  // The recorded change is dropped so that the updates below start with an empty queue.
  mComputer->mUnitStateChanges.clear();
  // The citizen counts as the player's, as registration would count it.
  mComputer->mUnitCount = 1;
  // With a unit count of 0 Update would run only the idle step, so the count set above is what
  // lets the calm check run. At 65000 the elapsed time equals a minute, and the comparison is
  // strict.
  mComputer->Update(5000 + 60000);
  EXPECT_EQ(mComputer->mThreatState, 2) << "a minute is not over yet";
  mComputer->Update(5000 + 60001);
  EXPECT_EQ(mComputer->mThreatState, 1);
  EXPECT_EQ(mComputer->mCitizensUnderAttack, 0);
  // The count was raised by hand, so it is lowered again by hand before the fixture destroys the
  // player.
  mComputer->mUnitCount = 0;
}

}  // namespace
