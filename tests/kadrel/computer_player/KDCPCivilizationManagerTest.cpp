// The civilization manager: the drawn epoch times, when an epoch advance is
// attempted, buildings ordered by demand, repairs and the record; and the
// research manager's starts, picks and record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPManagers.h"
#include "kadrel/player/KDHumanPlayer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUnitActionHelpers.h"
#include "tests/kadrel/computer_player/KDCPEconomyFixture.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// Sets up a computer player and one human opponent, then drives the computer's civilization
// manager by hand: a case sets the game time and the manager's fields, calls one step such as
// Update or CheckRepairs, and reads the fields, queues, requests and unit goals that result. Saved
// games follow one path: Persist to a memory file, Restore into a second manager, then
// RepairPointers, with the game time moved in between. The simulation time, the world's player
// seats and the behaviour table are global, so a case must set the time before the call that reads
// it, and TearDown has to undo the seat and the table.
class KDCPCivilization : public KDCPEconomyFixture {
 protected:
  // The base set-up must come first, because the lines after it write into mComputer and use Kind,
  // which the base provides.
  void SetUp() override {
    KDCPEconomyFixture::SetUp();
    // One behaviour row holding 2.0 gives the catch-up factor. The delay cases show its effect:
    // two minutes become four when ahead of the human and one when behind.
    KDTestLoadBehavior({{94, 0, 0, 2.0f}});
    mHuman = new KDHumanPlayer(UWideString("person"), 1);
    mHuman->mTechTree = std::make_unique<KDTechTree>();
    gWorld.mPlayers[1] = mHuman;
    mCentreClass = Kind(kTownCentre, 2);
    mCitizenClass = Kind(kCitizen, 6, {kTownCentre});
    mComputer->mTechTree->mLastEpoch = 5;
    // With equal bounds the random draw has one possible result, two minutes or 120000 ms, so the
    // cases can compare exact times.
    mComputer->mEpochAdvanceFrequencyMinimum = mComputer->mEpochAdvanceFrequencyMaximum = 2;
  }
  void TearDown() override {
    // The seat is emptied before the human is deleted, so that gWorld holds no pointer to a
    // destroyed player while the rest of the tear-down runs.
    gWorld.mPlayers[1] = nullptr;
    delete mHuman;
    // The table loaded in SetUp is global and would otherwise carry its row over into the next
    // test.
    KDComputerPlayerBehaviorTable::Release();
    KDCPEconomyFixture::TearDown();
  }
  // Sets both current epochs together, since the manager compares its own with the human's when it
  // times or attempts an advance.
  void Epochs(int32_t inOwn, int32_t inHuman) {
    mComputer->mTechTree->mCurrentEpoch = inOwn;
    mHuman->mTechTree->mCurrentEpoch = inHuman;
  }
  /// A manager of the same player loaded from the civilization's record at
  /// inLoadTime: restored, told inBetween, then repaired; null when a step
  /// failed.
  std::unique_ptr<KDCPCivilizationManager> Reload(
      uint32_t inLoadTime, const std::function<void(KDCPCivilizationManager&)>& inBetween = {}) {
    // Writes the record at the current game time. The gap between that time and inLoadTime
    // matters: the manager's own times are moved along with it, so 300000 saved at 100000 and
    // loaded at 150000 comes back as 350000.
    FSMemoryFile theFile;
    if (Civ().Persist(2, 25, theFile) != keseOK) return nullptr;
    const std::vector<uint8_t> theBytes = theFile.GetBytes();
    auto theLoaded = std::make_unique<KDCPCivilizationManager>(mComputer);
    FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    // The clock has to show the load time before Restore and RepairPointers run, because saved
    // times are made relative to it.
    gSimulationSeam.mGameTime = inLoadTime;
    if (theLoaded->Restore(2, 25, theIn) != keseOK) return nullptr;
    // Stands for what a real load does between the two steps, such as replaying researched epochs.
    // RepairPointers runs after it and so has the last word on the saved fields.
    if (inBetween) inBetween(*theLoaded);
    if (theLoaded->RepairPointers(2, 25) != keseOK) return nullptr;
    return theLoaded;
  }
  // Created in SetUp and deleted in TearDown. gWorld.mPlayers[1] points at the same object without
  // owning it, which is why a case may empty the seat and still leave the deletion to TearDown.
  KDHumanPlayer* mHuman = nullptr;
  KDUnitClass* mCentreClass = nullptr;
  KDUnitClass* mCitizenClass = nullptr;
};

// One row of the timing table. mDelay is the expected wait in milliseconds after the time passed
// in, and mCatchUpRow says whether the behaviour row from SetUp stays loaded.
struct CivDelayCase {
  const char* mName;
  int32_t mSlider;
  int32_t mOwn;
  int32_t mHuman;
  bool mIgnoreHumans;
  bool mCatchUpRow;
  uint32_t mDelay;
};
class KDCPEpochDelay : public KDCPCivilization, public ::testing::WithParamInterface<CivDelayCase> {};
TEST_P(KDCPEpochDelay, TheDrawnTimeFollowsTheHumans) {
  const CivDelayCase& c = GetParam();
  // Loading an empty table replaces the row from SetUp, so the factor is missing and a player left
  // behind waits the plain two minutes.
  if (!c.mCatchUpRow) KDTestLoadBehavior({});
  mComputer->mDifficultySlider = c.mSlider;
  mComputer->mIgnoreHumanPlayers = c.mIgnoreHumans ? 1 : 0;
  Epochs(c.mOwn, c.mHuman);
  Civ().SetNextEpochAdvanceTime(1000, false);
  // The wait counts from the time passed in, here 1000, and not from the simulation clock. A
  // player behind the human therefore gets 1000 + 60000 = 61000.
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 1000u + c.mDelay);
  // Drawing a time also clears the request for a draw. Left set, it would make the next Update
  // draw again and push the advance further away.
  EXPECT_FALSE(Civ().mSetNextEpochAdvanceTime);
}
// All rows start from the drawn 120000. Ahead doubles it to 240000 and behind halves it to 60000.
// Slider 1 at the human's epoch waits 12000000, which is 200 minutes. Ignoring humans, or having
// no catch-up row, leaves the 120000 as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPEpochDelay,
    ::testing::Values(CivDelayCase{"EqualAtSliderOneWaitsLong", 1, 2, 2, false, true, 12000000},
                      CivDelayCase{"EqualAtSliderFive", 5, 2, 2, false, true, 120000},
                      CivDelayCase{"AheadWaitsLonger", 5, 3, 2, false, true, 240000},
                      CivDelayCase{"BehindHurries", 5, 1, 2, false, true, 60000},
                      CivDelayCase{"BehindIgnoringHumans", 5, 1, 2, true, true, 120000},
                      CivDelayCase{"EqualAtSliderOneIgnoringHumans", 1, 2, 2, true, true, 120000},
                      CivDelayCase{"BehindWithoutCatchUpRow", 5, 1, 2, false, false, 120000}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPCivilization, NoAttemptBeforeTheOpeningEndsThenTheEpochIsResearchedAtTheTownCentre) {
  AddTech(1002, 2, 0, {});  // an epoch technology of the current epoch
  KDComplexUnit* const theCentre = Own(mCentreClass, 10, 10);
  gSimulationSeam.mGameTime = 500000;
  Civ().Update(500000);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
  EXPECT_EQ(Items(theCentre, 1002), 0);
  // Zero makes the advance due at once, so the next Update attempts it instead of waiting for a
  // drawn time.
  Civ().mNextEpochAdvanceTime = 0;
  gSimulationSeam.mGameTime = 520000;
  Civ().Update(520000);
  // The flag goes up when a technology has been picked and queued, not when its research begins.
  // At this point the town centre has no item yet.
  EXPECT_TRUE(Civ().mMeetingResourceRequirements);
  EXPECT_EQ(R().mEpochQueues[0], (std::vector<int32_t>{1002}));
  // The research manager starts it at the town centre in the next turn.
  gSimulationSeam.mGameTime = 521000;
  Civ().Update(521000);
  EXPECT_EQ(Items(theCentre, 1002), 1);
  // Starting the item takes it out of the queue. If it stayed there, the same epoch could be
  // started a second time.
  EXPECT_TRUE(R().mEpochQueues[0].empty());
}

// The flags are set as they stand during a paid-for advance. Reaching the epoch must turn both
// round, and the following Update then draws a new time and clears the request.
TEST_F(KDCPCivilization, ReachingAnEpochTimesTheNextAdvanceAnew) {
  Civ().mMeetingResourceRequirements = true;
  Civ().mSetNextEpochAdvanceTime = false;
  gSimulationSeam.mGameTime = 50000;
  mComputer->OnEpochReached(1);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
  EXPECT_TRUE(Civ().mSetNextEpochAdvanceTime);
  Civ().Update(50000);
  // The exact wait is not the point here, so the check asks just for a time later than the current
  // 50000.
  EXPECT_GT(Civ().mNextEpochAdvanceTime, 50000u);
  EXPECT_FALSE(Civ().mSetNextEpochAdvanceTime);
}

TEST_F(KDCPCivilization, AheadOfEveryHumanNoAttemptIsMadeAndAReachedAttemptWaitsAMinute) {
  AddTech(3, 2, 0, {});
  Own(mCentreClass, 10, 10);
  Epochs(2, 1);
  gSimulationSeam.mGameTime = 600000;
  // Without this the Update would draw a time, and the zero expected below could no longer show
  // that nothing was attempted or rescheduled.
  Civ().mSetNextEpochAdvanceTime = false;
  Civ().Update(600000);
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 0u);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
  // Calling the attempt directly goes past the check in Update. The attempt looks at the epochs
  // itself, picks nothing and comes back a minute later, at 600000 + 60000.
  Civ().AttemptEpochAdvance(600000);
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 660000u);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
}

TEST_F(KDCPCivilization, ComputerPlayersAloneAreAheadOfNoOneAndKeepTheirDrawnTime) {
  AddTech(3, 2, 0, {});
  Own(mCentreClass, 10, 10);
  Epochs(2, 1);
  // The person's seat empty: no human is in the game.
  gWorld.mPlayers[1] = nullptr;
  // Slider 1 is the setting with the 200 minute wait at a human's epoch, so a leftover comparison
  // with an absent human would show up clearly in the drawn time.
  mComputer->mDifficultySlider = 1;
  Civ().SetNextEpochAdvanceTime(1000, false);
  // As drawn, 2 minutes: neither the catch-up factor nor the wait of
  // slider 1 at a human's epoch applies.
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 121000u);
  gSimulationSeam.mGameTime = 600000;
  // The time is made due and the redraw is switched off, so this Update has nothing left to do
  // with the timer but attempt the advance.
  Civ().mNextEpochAdvanceTime = 0;
  Civ().mSetNextEpochAdvanceTime = false;
  Civ().Update(600000);
  gWorld.mPlayers[1] = mHuman;
  EXPECT_TRUE(Civ().mMeetingResourceRequirements) << "the epoch is attempted";
  bool theQueued = false;
  // All queues are searched, because the case cares that technology 3 was queued and not which
  // epoch's queue took it.
  for (const std::vector<int32_t>& theQueue : R().mEpochQueues)
    theQueued = theQueued || std::find(theQueue.begin(), theQueue.end(), 3) != theQueue.end();
  EXPECT_TRUE(theQueued) << "the epoch technology is queued for research";
}

// The tree has no epoch technology here, so the attempt finds no candidate. It moves the next try
// to 660000 and leaves the flag down, which keeps the player from waiting for research that was
// not ordered.
TEST_F(KDCPCivilization, WithoutAnEpochTechnologyTheAttemptIsMadeAgainAMinuteOn) {
  Civ().AttemptEpochAdvance(600000);
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 660000u);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
}

TEST_F(KDCPCivilization, AnAdvanceAlreadyTakenOrLeftBehindIsNoCandidate) {
  // Both stay open in the tree: one researched, one of an epoch left behind.
  KDTechTreeNode* const theTaken = AddTech(1002, 2, 0, {});
  KDTechTreeNode* const theOld = AddTech(1003, 2, 0, {});
  // Both nodes are written to below, so a failed AddTech has to end the test here.
  ASSERT_NE(theTaken, nullptr);
  ASSERT_NE(theOld, nullptr);
  // The two nodes are ruled out for different reasons, one as researched and one as obsolete, so a
  // filter that drops either check would pick the wrong technology.
  theTaken->mIsResearched = 1;
  theOld->mIsObsolete = 1;
  Own(mCentreClass, 10, 10);
  // Picking either would be refused and leave the player waiting on it.
  Civ().AttemptEpochAdvance(600000);
  EXPECT_FALSE(Civ().mMeetingResourceRequirements);
  EXPECT_EQ(Civ().mNextEpochAdvanceTime, 660000u);
  // The open advance is taken.
  AddTech(1004, 2, 0, {});
  // The second attempt runs at 660000, the time the first one set. With 1004 added there is one
  // valid candidate among three, and the queue must hold that one alone.
  Civ().AttemptEpochAdvance(660000);
  EXPECT_TRUE(Civ().mMeetingResourceRequirements);
  EXPECT_EQ(R().mEpochQueues[0], (std::vector<int32_t>{1004}));
}

// One row for the ordering of buildings. mDefine is the key in the manager's three building maps
// and mClass the unit class that is then requested; the two must belong together. An mMaximum of 0
// sets no limit, as the rows that order buildings with it show.
struct CivCountCase {
  const char* mName;
  int32_t mDefine;
  int32_t mClass;
  int32_t mDemand;
  int32_t mPerBuilding;
  int32_t mMaximum;
  int32_t mHave;
  int32_t mMapKind;
  bool mFirstAttackDone;
  int32_t mRequests;
};
class KDCPBuildingCounts : public KDCPCivilization, public ::testing::WithParamInterface<CivCountCase> {};
TEST_P(KDCPBuildingCounts, DemandOrdersBuildings) {
  const CivCountCase& c = GetParam();
  mComputer->mBuildRepairEnabled = 1;
  mComputer->mMilitaryBuildingBonusMedium = 2;
  mComputer->mMapKind = c.mMapKind;
  mComputer->mFirstAttackComplete = c.mFirstAttackDone ? 1 : 0;
  KDUnitClass* const theClass = Kind(c.mClass, 2);
  // Both dock rows own a barracks, so the map kind is the one thing that differs between them:
  // 27001 orders no dock and 27003 orders two.
  if (c.mDefine == 11) Own(Kind(kBarracks, 2), 30, 30);
  for (int32_t i = 0; i < c.mHave; ++i) Own(theClass, 10 + 4 * i, 10);
  // This has to follow the Own calls, since an owned unit raises demand by itself. Clearing the
  // other keys keeps their buildings out of the result. The binding is by reference, so the values
  // are written into the map, and the demand takes effect for a key that is already there.
  for (auto& [theKey, theValue] : Civ().mBuildingMap) theValue = theKey == c.mDefine ? c.mDemand : 0;
  Civ().mUnitToBuildingMap[c.mDefine] = c.mPerBuilding;
  Civ().mMaximumBuildingMap[c.mDefine] = c.mMaximum;
  // Opened by hand because no Update has run to decide on spending; the case should turn on
  // demand, limits and map kind.
  Civ().mCanSpendForCivBuildingMaintenance = true;
  Civ().CheckBuildingCounts();
  EXPECT_EQ(Requests(c.mClass), c.mRequests);
  // The check counts as done even when it ordered nothing, which half of the rows rely on.
  EXPECT_TRUE(Civ().mBuildingCheckDone);
}
// With per-building 5, a demand of 10 gives a target of 2 barracks: one standing asks for one
// more, two ask for none. With none standing and no demand, the bonus of 2 is ordered. A demand of
// 7 at 3 per temple is not covered by two temples, as 2 * 3 = 6, so a third is asked for unless
// the maximum is 2. A per-building value of 0 or -2 orders nothing, and so no division by it takes
// place.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPBuildingCounts,
    ::testing::Values(CivCountCase{"BarracksBonusWhenNone", 6, KDCPEconomyFixture::kBarracks, 0, 5, 0, 0, 27001, false, 2},
                      CivCountCase{"BarracksOneMoreBelowTarget", 6, KDCPEconomyFixture::kBarracks, 10, 5, 0, 1, 27001, false, 1},
                      CivCountCase{"BarracksAtTarget", 6, KDCPEconomyFixture::kBarracks, 10, 5, 0, 2, 27001, false, 0},
                      CivCountCase{"DockOnAMapWithoutDocks", 11, KDCPEconomyFixture::kDock, 0, 5, 0, 0, 27001, false, 0},
                      CivCountCase{"DockWithBarracks", 11, KDCPEconomyFixture::kDock, 0, 5, 0, 0, 27003, false, 2},
                      CivCountCase{"AirportBeforeTheFirstAttack", 12, KDCPEconomyFixture::kAirport, 0, 5, 0, 0, 27003, false, 0},
                      CivCountCase{"AirportAfterTheFirstAttack", 12, KDCPEconomyFixture::kAirport, 0, 5, 0, 0, 27003, true, 2},
                      CivCountCase{"TempleBelowTarget", 10, KDCPEconomyFixture::kTemple, 7, 3, 0, 2, 27001, false, 1},
                      CivCountCase{"TempleAtItsMaximum", 10, KDCPEconomyFixture::kTemple, 7, 3, 2, 2, 27001, false, 0},
                      CivCountCase{"TempleWithoutDemandPerBuilding", 10, KDCPEconomyFixture::kTemple, 7, 0, 0, 0, 27001, false, 0},
                      CivCountCase{"TempleWithNegativeDemandPerBuilding", 10, KDCPEconomyFixture::kTemple, 7, -2, 0, 0, 27001, false, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPCivilization, UnitsRaiseTheDemandForTheirBuildings) {
  Own(mCentreClass, 10, 10);
  Own(mCitizenClass, 5, 5);
  // The keys exist before a unit is owned, and at() would throw if one were missing. Reading with
  // [] could hide that by adding a zero.
  EXPECT_EQ(Civ().mBuildingMap.at(21), 1);
  EXPECT_EQ(Civ().mBuildingMap.at(16), 1);
  EXPECT_EQ(Civ().mBuildingMap.at(33), 1);  // the town centre
  KDComplexUnit* const theCitizen = Own(mCitizenClass, 6, 5);
  // Removal takes away what owning added: the second citizen brings key 21 to 2, and its loss
  // brings it back to 1. Without this balance the player would keep ordering buildings for dead
  // units.
  Civ().OnUnitRemoved(theCitizen, false);
  EXPECT_EQ(Civ().mBuildingMap.at(21), 1);
}

// One row for repairs. The hit points are out of 100, so 79 lies just under the four-fifths line
// and 80 exactly on it, where no repair is ordered.
struct CivRepairCase {
  const char* mName;
  int32_t mClass;
  int32_t mHitPoints;
  bool mRepaired;
};
class KDCPRepairs : public KDCPCivilization, public ::testing::WithParamInterface<CivRepairCase> {};
TEST_P(KDCPRepairs, ABuildingBelowFourFifthsGetsTheNearestLinkedFreeCitizen) {
  KDComplexUnit* const theBuilding = Own(Kind(GetParam().mClass, 2), 20, 20);
  theBuilding->mHitPoints = GetParam().mHitPoints;
  // The far citizen is made first, so a search that took the first free one instead of the nearest
  // would send the wrong unit.
  KDComplexUnit* const theFar = Own(mCitizenClass, 40, 40);
  KDComplexUnit* const theNear = Own(mCitizenClass, 24, 20);
  Civ().CheckRepairs();
  const KDUnitGoal* const theOrder = theNear->GetFrontGoal(0);
  // Checks both directions at once: an order where one is expected and none where it is not. It
  // ends the test on a mismatch before the goal is looked into.
  ASSERT_EQ(theOrder != nullptr, GetParam().mRepaired);
  if (theOrder != nullptr) {
    // A repair order on the building, under way.
    EXPECT_EQ(theOrder->mGoalType, kkdugtBuildRepair);
    EXPECT_EQ(theOrder->GetTargetUnit(), theBuilding);
  }
  EXPECT_EQ(theFar->GetFrontGoal(0), nullptr);
}
// A dock takes the nearest citizen; any other building one whose continent
// is linked to its own, and the unanalysed map links none.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPRepairs,
                         ::testing::Values(CivRepairCase{"DamagedDock", KDCPEconomyFixture::kDock, 79, true},
                                           CivRepairCase{"DockAtFourFifths", KDCPEconomyFixture::kDock, 80, false},
                                           CivRepairCase{"HouseWithoutLinkedCitizen", KDCPEconomyFixture::kHouse, 50, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// A builder waiting for its site to clear is stuck: the site is given up
// and asked for again at its tile, its cost comes back, and the builder
// goes home when there is one.
class KDCPStuckBuilders : public KDCPCivilization, public ::testing::WithParamInterface<bool> {};
TEST_P(KDCPStuckBuilders, AStuckSiteIsRequestedAgainRefundedAndItsBuilderFreed) {
  const bool theHome = GetParam();
  if (theHome) B().SetStartingPosition(6, 6);
  KDUnitClass* const theHouseClass = Kind(kHouse, 2, {}, 30);
  KDComplexUnit* const theSite = Own(theHouseClass, 20, 20);
  // Own gives a finished building. Laying it out turns it into a site not yet raised, and the
  // later checks on sites depend on that state.
  KDLayOutSite(*theSite);
  KDComplexUnit* const theBuilder = Own(mCitizenClass, 23, 20);
  KDComplexUnit* const theIdle = Own(mCitizenClass, 30, 30);
  KDSendToBuild(*theSite, *theBuilder, 0);
  // A builder with a build order is not stuck merely because work has not begun. It has to be in
  // the waiting action set on the next line.
  EXPECT_EQ(T().TakeStuckBuilder(), nullptr) << "on its way";
  theBuilder->mActionID = 4012;  // WaitForBuildSiteToClear: someone stands on the site
  EXPECT_EQ(T().TakeStuckBuilder(), theBuilder);
  const int32_t theFood = mComputer->GetResourceAmount(2);
  // The builder was already returned by the call above and is still dealt with here, so asking for
  // it does not use it up. After the clearing it has to be gone from the search.
  B().ClearStuckBuilders();
  EXPECT_EQ(T().TakeStuckBuilder(), nullptr);
  EXPECT_LE(theSite->mHitPoints, 0) << "the site is given up";
  EXPECT_EQ(Requests(kHouse), 1);
  // The refund equals the price of 30 given to the house class above, paid back in resource 2.
  EXPECT_EQ(mComputer->GetResourceAmount(2), theFood + 30);
  if (theHome) {
    // The move home needs a starting position. Without one the case makes no claim about the
    // builder's next goal.
    const KDUnitGoal* const theNext = theBuilder->GetFrontGoal(0);
    ASSERT_NE(theNext, nullptr);
    EXPECT_EQ(theNext->mGoalType, kkdugtLocation);
  }
  // Someone idle nearby must not be pulled into the clearing; the site is requested afresh instead
  // of being handed over.
  EXPECT_EQ(theIdle->GetFrontGoal(0), nullptr);
}
INSTANTIATE_TEST_SUITE_P(HomeOrNot, KDCPStuckBuilders, ::testing::Bool());

// The two-minute round of unfinished buildings: a site nobody raises gets a
// builder with a build order on it; one its builder keeps for later sends
// that builder back; one raised already, or standing at a bad place, gets
// nobody new.
struct UnfinishedCase {
  const char* mName;
  int32_t mBuilder;  ///< 0: none, 1: raising it, 2: keeping it for later while gathering
  bool mBadPlace;
  int32_t mSentTo;   ///< 0: nobody new, 1: the free citizen, 2: the keeper
};
class KDCPUnfinished : public KDCPCivilization, public ::testing::WithParamInterface<UnfinishedCase> {};
TEST_P(KDCPUnfinished, ASiteNobodyRaisesGetsABuildOrder) {
  const UnfinishedCase& c = GetParam();
  KDComplexUnit* const theSite = Own(Kind(kHouse, 2, {}, 30), 20, 20);
  KDLayOutSite(*theSite);
  KDComplexUnit* const theKeeper = Own(mCitizenClass, 30, 30);
  if (c.mBuilder == 1) KDSendToBuild(*theSite, *theKeeper, 0);
  // A pending target is a note to come back later and not an order, so the site counts as one that
  // nobody is raising.
  if (c.mBuilder == 2) theKeeper->AddPendingTarget(theSite);
  // The free citizen stands two tiles from the site and would be the natural choice, which makes
  // it a real check that a site with a builder gets no second one. In the other rows theKeeper is
  // the one citizen there is, and it plays the free one.
  KDComplexUnit* const theFree = c.mBuilder == 1 ? Own(mCitizenClass, 22, 20) : nullptr;
  // The bad place is one tile beside the site at 20, 20. The site is still passed over, so the
  // check covers the surroundings and not just the exact tile.
  if (c.mBadPlace) B().AddBadBuildLocation({21, 20}, false);
  B().CheckUnfinishedBuildings();
  // Accepts a null unit and a unit without goals and answers false for both, so the callers need
  // no checks of their own. The target is compared too, as a build order on another building would
  // not count.
  const auto BuildsSite = [theSite](const KDComplexUnit* inUnit) {
    const KDUnitGoal* const theGoal = inUnit != nullptr ? inUnit->GetFrontGoal(0) : nullptr;
    return theGoal != nullptr && theGoal->mGoalType == kkdugtBuildRepair && theGoal->GetTargetUnit() == theSite;
  };
  if (c.mBuilder == 1) {
    EXPECT_TRUE(BuildsSite(theKeeper));
    EXPECT_EQ(theFree->GetFrontGoal(0), nullptr) << "one builder on it is enough";
  } else {
    // Any value of mSentTo other than 0 means theKeeper must hold the order, whether it is picked
    // as a free citizen or sent back to its own site.
    EXPECT_EQ(BuildsSite(theKeeper), c.mSentTo != 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPUnfinished,
                         ::testing::Values(UnfinishedCase{"NobodyOnIt", 0, false, 1},
                                           UnfinishedCase{"ItsBuilderOnIt", 1, false, 0},
                                           UnfinishedCase{"KeptForLater", 2, false, 2},
                                           UnfinishedCase{"AtABadPlace", 0, true, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// Leaving out the lay-out step keeps the house finished. The citizen two tiles away must stay
// without a goal, otherwise the round would tie up citizens on completed buildings.
TEST_F(KDCPCivilization, TheRoundPassesOverFinishedBuildings) {
  Own(Kind(kHouse, 2, {}, 30), 20, 20);
  KDComplexUnit* const theCitizen = Own(mCitizenClass, 22, 20);
  B().CheckUnfinishedBuildings();
  EXPECT_EQ(theCitizen->GetFrontGoal(0), nullptr);
}

// A citizen lost on its way to a site not yet raised: the building is asked
// for again and its place counts as bad; a site raised already is left to
// the round of unfinished buildings.
class KDCPCitizenLost : public KDCPCivilization, public ::testing::WithParamInterface<bool> {};
TEST_P(KDCPCitizenLost, OnItsWayToAnUnraisedSiteTheSiteIsAskedForAgain) {
  const bool theRaised = GetParam();
  KDComplexUnit* const theSite = Own(Kind(kHouse, 2, {}, 30), 20, 20);
  KDLayOutSite(*theSite);
  // Positive hit points are what makes a site count as raised. From then on work has gone into it,
  // so losing the builder must not lead to a second house.
  if (theRaised) theSite->mHitPoints = 5;
  KDComplexUnit* const theCitizen = Own(mCitizenClass, 30, 30);
  KDSendToBuild(*theSite, *theCitizen, 0);
  // The manager is told while the citizen still carries its build order, because that order is how
  // it finds the site concerned.
  Civ().OnUnitRemoved(theCitizen, false);
  EXPECT_EQ(Requests(kHouse), theRaised ? 0 : 1);
  // Marking the place as bad keeps the replacement from being put where the last citizen was lost.
  // A raised site stays where it is, so its place is not marked.
  EXPECT_EQ(B().IsNearBadBuildLocation({20, 20}), !theRaised);
}
INSTANTIATE_TEST_SUITE_P(RaisedOrNot, KDCPCitizenLost, ::testing::Bool());

// The builder of a site not yet raised is called away (its order ends): a
// free citizen takes the site over; without one the site is given up, its
// cost comes back and the building is asked for again; a town centre site
// is kept for the round of unfinished buildings.
struct IdleSiteCase {
  const char* mName;
  int32_t mClass;
  bool mFreeCitizen;
  bool mGivenUp;
};
class KDCPIdleSite : public KDCPCivilization, public ::testing::WithParamInterface<IdleSiteCase> {};
TEST_P(KDCPIdleSite, ALeftSiteIsTakenOverOrGivenUp) {
  const IdleSiteCase& c = GetParam();
  // No manager is called directly in this case. The reaction has to come out of ClearGoals on the
  // builder, with the computer player switched to active beforehand.
  mComputer->mActiveComputerPlayer = 1;
  // The town centre class already exists from SetUp, so it is used again instead of being defined
  // a second time.
  KDUnitClass* const theClass = c.mClass == kTownCentre ? mCentreClass : Kind(c.mClass, 2, {}, 30);
  KDComplexUnit* const theSite = Own(theClass, 20, 20);
  KDLayOutSite(*theSite);
  KDComplexUnit* const theBuilder = Own(mCitizenClass, 30, 30);
  KDSendToBuild(*theSite, *theBuilder, 0);
  KDComplexUnit* const theFree = c.mFreeCitizen ? Own(mCitizenClass, 24, 20) : nullptr;
  // Read after all units are placed and just before the order ends, so the difference measured
  // below is the refund alone.
  const int32_t theFood = mComputer->GetResourceAmount(2);
  theBuilder->ClearGoals(0);  // called away
  if (theFree != nullptr) {
    const KDUnitGoal* const theGoal = theFree->GetFrontGoal(0);
    ASSERT_NE(theGoal, nullptr);
    EXPECT_EQ(theGoal->mGoalType, kkdugtBuildRepair);
    EXPECT_EQ(theGoal->GetTargetUnit(), theSite);
  }
  // When a citizen takes over, or the site is a town centre, nothing may be refunded or requested;
  // otherwise the player would be paid for a building that still goes up.
  EXPECT_EQ(theSite->mHitPoints <= 0, c.mGivenUp);
  EXPECT_EQ(mComputer->GetResourceAmount(2), theFood + (c.mGivenUp ? 30 : 0));
  EXPECT_EQ(Requests(c.mClass), c.mGivenUp ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPIdleSite,
                         ::testing::Values(IdleSiteCase{"AnotherCitizenTakesOver", KDCPEconomyFixture::kHouse, true, false},
                                           IdleSiteCase{"NobodyLeft", KDCPEconomyFixture::kHouse, false, true},
                                           IdleSiteCase{"ATownCentreWaits", KDCPEconomyFixture::kTownCentre, false, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The 5 hit points mark the site as raised. Even with no other citizen to take over, it keeps them
// and no second house is asked for.
TEST_F(KDCPCivilization, ARaisedSiteLeftByItsBuilderStands) {
  mComputer->mActiveComputerPlayer = 1;
  KDComplexUnit* const theSite = Own(Kind(kHouse, 2, {}, 30), 20, 20);
  KDLayOutSite(*theSite);
  theSite->mHitPoints = 5;
  KDComplexUnit* const theBuilder = Own(mCitizenClass, 30, 30);
  KDSendToBuild(*theSite, *theBuilder, 0);
  theBuilder->ClearGoals(0);
  EXPECT_EQ(theSite->mHitPoints, 5);
  EXPECT_EQ(Requests(kHouse), 0);
}

TEST_F(KDCPCivilization, ALoadedGameWhoseEpochTimePassedDrawsItAgain) {
  gSimulationSeam.mGameTime = 100000;
  // The advance was already overdue by 10000 when saved. Such a time has no meaning after loading,
  // so the loaded manager asks for a new draw and drops the waiting flag, although it was saved as
  // true.
  Civ().mNextEpochAdvanceTime = 90000;
  Civ().mSetNextEpochAdvanceTime = false;
  Civ().mMeetingResourceRequirements = true;
  Civ().mLastBuildingCheckTime = 95000;
  const std::unique_ptr<KDCPCivilizationManager> theLoaded = Reload(200000);
  ASSERT_NE(theLoaded, nullptr);
  EXPECT_TRUE(theLoaded->mSetNextEpochAdvanceTime);
  EXPECT_FALSE(theLoaded->mMeetingResourceRequirements);
  // The last check lay 5000 before the save, at 95000 of 100000, and lies 5000 before the load
  // time of 200000 as well. The interval to the next check is thus unchanged by loading.
  EXPECT_EQ(theLoaded->mLastBuildingCheckTime, 195000u);
  theLoaded->Update(200000);
  EXPECT_GT(theLoaded->mNextEpochAdvanceTime, 200000u);
}

// Loading replays the researched epochs, and each replayed epoch tells the
// research manager again; the relink puts back the epoch flags the record
// held, so the loaded game keeps its epoch timer instead of drawing a new one.
struct SavedEpochFlags {
  const char* mName;
  bool mMeetingResourceRequirements;
  bool mSetNextEpochAdvanceTime;
};
class KDCPLoadedEpochFlags : public KDCPCivilization, public ::testing::WithParamInterface<SavedEpochFlags> {};
TEST_P(KDCPLoadedEpochFlags, SurviveTheReplayedEpochNotice) {
  gSimulationSeam.mGameTime = 100000;
  Civ().mNextEpochAdvanceTime = 300000;
  Civ().mMeetingResourceRequirements = GetParam().mMeetingResourceRequirements;
  Civ().mSetNextEpochAdvanceTime = GetParam().mSetNextEpochAdvanceTime;
  const std::unique_ptr<KDCPCivilizationManager> theLoaded =
      Reload(150000, [](KDCPCivilizationManager& ioLoaded) { ioLoaded.mResearchManager->OnEpochResearched(0); });
  ASSERT_NE(theLoaded, nullptr);
  EXPECT_EQ(theLoaded->mMeetingResourceRequirements, GetParam().mMeetingResourceRequirements);
  EXPECT_EQ(theLoaded->mSetNextEpochAdvanceTime, GetParam().mSetNextEpochAdvanceTime);
  // At the save 200000 ms were left, 300000 - 100000, and the same 200000 are left after loading
  // at 150000.
  EXPECT_EQ(theLoaded->mNextEpochAdvanceTime, 350000u);
  theLoaded->Update(150000);
  // The Update moves the time where a draw was pending and leaves it alone otherwise. The two are
  // told apart by the value itself: a plain two-minute draw, for example, would give 270000 and
  // not 350000.
  EXPECT_EQ(theLoaded->mNextEpochAdvanceTime == 350000u, !GetParam().mSetNextEpochAdvanceTime)
      << "only a timer still to be drawn is drawn";
}
INSTANTIATE_TEST_SUITE_P(Saved, KDCPLoadedEpochFlags,
                         ::testing::Values(SavedEpochFlags{"Waiting", false, false},
                                           SavedEpochFlags{"Researching", true, false},
                                           SavedEpochFlags{"ToBeDrawn", false, true}),
                         [](const ::testing::TestParamInfo<SavedEpochFlags>& inInfo) { return inInfo.param.mName; });

// The research manager's set-up is not in the record: one saved after its
// first update keeps its research time; one saved before it sets up at its
// first update after the load.
class KDCPLoadedResearchTime : public KDCPCivilization, public ::testing::WithParamInterface<bool> {};
TEST_P(KDCPLoadedResearchTime, IsKeptOnceSetUp) {
  const bool theSetUp = GetParam();
  // The frequency is in seconds, so the first update at 70000 sets the next research to 70000 +
  // 60000 = 130000.
  mComputer->mRandomResearchFrequency = 60;
  gSimulationSeam.mGameTime = 70000;
  if (theSetUp) R().Update(70000);
  const uint32_t theSaved = R().mNextRandomTime;
  EXPECT_EQ(theSaved, theSetUp ? 130000u : 0u);
  const std::unique_ptr<KDCPCivilizationManager> theLoaded = Reload(90000);
  ASSERT_NE(theLoaded, nullptr);
  // Compared before any update, since the first update of a manager not yet set up changes its
  // research time and with it the state.
  EXPECT_EQ(theLoaded->mResearchManager->GetChecksum(), R().GetChecksum());
  theLoaded->mResearchManager->Update(90000);
  // Unlike the epoch time, the research time is not moved by the load: 130000 stays 130000
  // although the clock went from 70000 to 90000. Without a set-up before the save it is worked out
  // now, as 90000 + 60000.
  EXPECT_EQ(theLoaded->mResearchManager->mNextRandomTime, theSetUp ? theSaved : 150000u);
}
INSTANTIATE_TEST_SUITE_P(SetUpOrNot, KDCPLoadedResearchTime, ::testing::Bool());

// The refresh of the resource centres is not in the record: a player that
// has thought with units cleared it, and it stays cleared after a load.
struct CentreRefreshCase {
  const char* mName;
  uint8_t mThought;
  bool mWithUnit;
  uint8_t mHasLeft;
  uint8_t mRefresh;
};
class KDCPLoadedCentreRefresh : public KDCPCivilization, public ::testing::WithParamInterface<CentreRefreshCase> {};
TEST_P(KDCPLoadedCentreRefresh, IsAskedOnlyWhereTheThinkHasNotDoneIt) {
  if (GetParam().mWithUnit) Own(mCitizenClass, 10, 10);
  mComputer->mInitialTimerSet = GetParam().mThought;
  mComputer->mHasLeft = GetParam().mHasLeft;
  // The field starts with the opposite of the expected value, so the check fails if loading leaves
  // it untouched.
  mComputer->mUpdateResourceCenters = 1 - GetParam().mRefresh;
  FSMemoryFile theFile;
  ASSERT_EQ(mComputer->PersistComputerPlayer(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(mComputer->RestoreComputerPlayer(2, 25, theIn), keseOK);
  // The flag is read after this last step, when the whole load has run and the player's units can
  // be taken into account.
  ASSERT_EQ(mComputer->RepairComputerPlayer(2, 25), keseOK);
  EXPECT_EQ(mComputer->mUpdateResourceCenters, GetParam().mRefresh);
}
INSTANTIATE_TEST_SUITE_P(Players, KDCPLoadedCentreRefresh,
                         ::testing::Values(CentreRefreshCase{"ThoughtWithUnits", 1, true, 0, 0},
                                           CentreRefreshCase{"NeverThought", 0, true, 0, 1},
                                           CentreRefreshCase{"WithoutUnits", 1, false, 0, 1},
                                           CentreRefreshCase{"HasLeft", 1, true, 1, 1}),
                         [](const ::testing::TestParamInfo<CentreRefreshCase>& inInfo) { return inInfo.param.mName; });

TEST_F(KDCPCivilization, TheRecordRoundTripsWithItsChecksumAndDump) {
  gSimulationSeam.mGameTime = 70000;
  Own(mCentreClass, 10, 10);
  Civ().mNextEpochAdvanceTime = 300000;
  Civ().mCanSpendForMorale = true;
  // Gives the research manager's part of the record a queue to carry, so that the comparison
  // covers more than empty lists. Adding 1000 to a class gives its technology.
  R().QueueResearch(1000 + kCitizen);
  T().QueueUnits(kCitizen, 4, 0, 0);
  FSMemoryFile theFile;
  ASSERT_EQ(Civ().Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  std::string theDump;
  Civ().DumpOutOfSynch(theDump);
  const uint32_t theSum = Civ().GetChecksum();
  KDCPCivilizationManager theLoaded(mComputer);
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theLoaded.Restore(2, 25, theIn), keseOK);
  ASSERT_EQ(theLoaded.RepairPointers(2, 25), keseOK);
  FSMemoryFile theAgain;
  ASSERT_EQ(theLoaded.Persist(2, 25, theAgain), keseOK);
  // Saving the loaded manager must give the same bytes. This also covers fields that have no line
  // in the dump.
  EXPECT_EQ(theAgain.GetBytes(), theBytes);
  std::string theLoadedDump;
  theLoaded.DumpOutOfSynch(theLoadedDump);
  // The maps are not in the record; the units and the tuning give them again.
  EXPECT_EQ(theLoadedDump, theDump);
  EXPECT_EQ(theLoaded.GetChecksum(), theSum);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  NextEpochAdvanceTime:        300000\n"), std::string::npos);
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  CanSpendForMorale:        1\n"), std::string::npos);
  // A town centre alone raises no demand for key 21, so the dump shows 0. The line must still be
  // there, as keys with no demand are dumped too.
  EXPECT_NE(theDump.find("OUT OF SYNCH DUMP:  BuildingMap Type 21:        0\n"), std::string::npos);
  // Tries each length from 0 up to one byte short of the whole record. None may load, so there is
  // no optional tail a cut file could pass for.
  for (size_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    KDCPCivilizationManager theCut(mComputer);
    FSMemoryFile theShort(theBytes.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(theCut.Restore(2, 25, theShort), keseOK) << theLength;
  }
}

// A catch-up that the replayed epochs schedule between the restore and the
// relink is not the saved game's: the saved time comes back.
TEST_F(KDCPCivilization, ALoadedGameKeepsItsEpochTimeThroughTheReplayedEpochs) {
  gSimulationSeam.mGameTime = 100000;
  Civ().mNextEpochAdvanceTime = 300000;
  Civ().mSetNextEpochAdvanceTime = false;
  const std::unique_ptr<KDCPCivilizationManager> theLoaded = Reload(150000, [](KDCPCivilizationManager& ioLoaded) {
    // Plants a wrong time and lets an epoch notice follow. Had the repair kept 170000, the player
    // would advance 180000 ms too early; the saved 300000 has to come back as 350000.
    ioLoaded.SetNextEpochAdvanceTime(170000);
    ioLoaded.mResearchManager->OnEpochResearched(1);
  });
  ASSERT_NE(theLoaded, nullptr);
  EXPECT_EQ(theLoaded->mNextEpochAdvanceTime, 350000u);
  EXPECT_FALSE(theLoaded->mSetNextEpochAdvanceTime);
}

// The building maps change with the settings a scenario sets after the
// first turn; from 2.31 the record keeps them, older records fill them
// again from the tuning values and the units.
struct BuildingMapsCase {
  const char* mName;
  uint32_t mMinor;
  bool mKept;
};
class KDCPLoadedBuildingMaps : public KDCPCivilization, public ::testing::WithParamInterface<BuildingMapsCase> {};
TEST_P(KDCPLoadedBuildingMaps, ComeBackAsSavedFromTheirVersionOn) {
  const uint32_t theMinor = GetParam().mMinor;
  Own(mCentreClass, 10, 10);
  // These settings are changed after the manager has filled its maps, and the maps below get other
  // values still. It can then be told whether a loaded value came from the record (9, 4, 3) or was
  // worked out again (2, 5, 0).
  mComputer->mMaximumBarracksCount = 2;
  mComputer->mTargetStableCount = 5;
  Civ().mMaximumBuildingMap[6] = 9;
  Civ().mUnitToBuildingMap[7] = 4;
  Civ().mBuildingMap[11] = 3;
  const auto theMaps = std::vector<std::map<int32_t, int32_t>>{Civ().mBuildingMap, Civ().mMaximumBuildingMap,
                                                               Civ().mUnitToBuildingMap};
  FSMemoryFile theFile;
  // The same minor version has to go to Persist, Restore and RepairPointers, because it decides
  // whether the maps are in the bytes at all.
  ASSERT_EQ(Civ().Persist(2, theMinor, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  KDCPCivilizationManager theLoaded(mComputer);
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(theLoaded.Restore(2, theMinor, theIn), keseOK);
  // Nothing may be left over. Unread bytes here would shift whatever follows this record in a
  // larger file.
  EXPECT_EQ(theIn.GetRemaining(), 0u);
  ASSERT_EQ(theLoaded.RepairPointers(2, theMinor), keseOK);
  const auto theLoadedMaps = std::vector<std::map<int32_t, int32_t>>{
      theLoaded.mBuildingMap, theLoaded.mMaximumBuildingMap, theLoaded.mUnitToBuildingMap};
  if (GetParam().mKept) {
    EXPECT_EQ(theLoadedMaps, theMaps);
    EXPECT_EQ(theLoaded.GetChecksum(), Civ().GetChecksum());
    FSMemoryFile theAgain;
    ASSERT_EQ(theLoaded.Persist(2, theMinor, theAgain), keseOK);
    EXPECT_EQ(theAgain.GetBytes(), theBytes);
  } else {
    // Key 6 comes from the maximum barracks count of 2, key 7 from the stable target of 5, and key
    // 11 from the units, where a town centre alone asks for none. The edited 9, 4 and 3 are gone.
    EXPECT_EQ(theLoaded.mMaximumBuildingMap.at(6), 2);
    EXPECT_EQ(theLoaded.mUnitToBuildingMap.at(7), 5);
    EXPECT_EQ(theLoaded.mBuildingMap.at(11), 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Versions, KDCPLoadedBuildingMaps,
                         ::testing::Values(BuildingMapsCase{"WithTheMaps", 31, true},
                                           BuildingMapsCase{"Older", 29, false}),
                         [](const ::testing::TestParamInfo<BuildingMapsCase>& inInfo) { return inInfo.param.mName; });

// The citizen count and target of the last turn, which the next spending
// decision reads, come back from 2.64 on; an older file holds none, so the
// loaded manager waits for its next turn to count them.
TEST_F(KDCPCivilization, TheCitizenCountAndTargetComeBackFrom64) {
  Own(mCentreClass, 10, 10);
  Civ().mCitizenCount = 3;
  Civ().mCitizenTarget = 12;
  // 63 is the last version without the two values and 64 the first with them, so both sides of the
  // change are covered.
  for (const uint32_t theMinor : {63u, 64u}) {
    SCOPED_TRACE(theMinor);
    FSMemoryFile theFile;
    ASSERT_EQ(Civ().Persist(2, theMinor, theFile), keseOK);
    const std::vector<uint8_t> theBytes = theFile.GetBytes();
    KDCPCivilizationManager theLoaded(mComputer);
    // Starts from 7, a value neither version may leave behind. For 63 the expected 0 therefore
    // shows that Restore clears the fields instead of skipping them.
    theLoaded.mCitizenCount = theLoaded.mCitizenTarget = 7;
    FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    ASSERT_EQ(theLoaded.Restore(2, theMinor, theIn), keseOK);
    EXPECT_EQ(theIn.GetRemaining(), 0u);
    EXPECT_EQ(theLoaded.mCitizenCount, theMinor >= 64 ? 3 : 0);
    EXPECT_EQ(theLoaded.mCitizenTarget, theMinor >= 64 ? 12 : 0);
    if (theMinor < 64) continue;
    // One byte short cuts into the last stored value, and that must fail the load instead of
    // giving a partly read number.
    FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theBytes.size() - 1));
    KDCPCivilizationManager theCutLoaded(mComputer);
    EXPECT_NE(theCutLoaded.Restore(2, theMinor, theCut), keseOK);
  }
}

// A map count past the bound is refused before anything is sized; a map cut
// short fails; neither leaves the manager's maps half read.
TEST_F(KDCPCivilization, AHostileBuildingMapCountIsRefused) {
  FSMemoryFile theFile;
  ASSERT_EQ(Civ().Persist(2, 31, theFile), keseOK);
  std::vector<uint8_t> theBytes = theFile.GetBytes();
  // The maps end the 2.31 record. Each takes a 4-byte count and 8 bytes for an entry, a 32-bit key
  // and a 32-bit value. Three maps of 10 entries, for instance, would take 12 + 240 = 252 bytes.
  const size_t theMapsSize = 3 * sizeof(uint32_t) + 8 * (Civ().mBuildingMap.size() + Civ().mMaximumBuildingMap.size() +
                                                         Civ().mUnitToBuildingMap.size());
  // Guards the subtraction on the next line. The sizes are unsigned, so a record smaller than its
  // maps would wrap round to a huge offset.
  ASSERT_GT(theBytes.size(), theMapsSize);
  const size_t theFirstCount = theBytes.size() - theMapsSize;
  // 64 is within the bound, but the file holds far fewer entries.
  for (const uint32_t theCount : {64u, 65u, 0xFFFFFFFFu}) {
    std::vector<uint8_t> theHostile = theBytes;
    // Copied byte by byte because the count need not lie on a 4-byte boundary within the record.
    std::memcpy(theHostile.data() + theFirstCount, &theCount, sizeof theCount);
    KDCPCivilizationManager theLoaded(mComputer);
    const auto theBefore = theLoaded.mBuildingMap;
    FSMemoryFile theIn(theHostile.data(), static_cast<uint32_t>(theHostile.size()));
    EXPECT_NE(theLoaded.Restore(2, 31, theIn), keseOK) << theCount;
    // A refused record must leave the map as the constructor filled it, since a half-read one
    // would order buildings from broken demand.
    EXPECT_EQ(theLoaded.mBuildingMap, theBefore) << theCount;
  }
  // Starts with the first count missing altogether and ends one byte before the full record, so
  // the cut falls once at each point within the three maps.
  for (size_t theLength = theFirstCount; theLength < theBytes.size(); ++theLength) {
    KDCPCivilizationManager theCut(mComputer);
    FSMemoryFile theShort(theBytes.data(), static_cast<uint32_t>(theLength));
    EXPECT_NE(theCut.Restore(2, 31, theShort), keseOK) << theLength;
  }
}

// ---------------------------------------------------------------- research
struct CivCentreCase {
  const char* mName;
  int32_t mCentres;
  bool mFirstFinished;
  bool mStarted;
};
class KDCPEpochResearch : public KDCPCivilization, public ::testing::WithParamInterface<CivCentreCase> {};
TEST_P(KDCPEpochResearch, AnEpochStartsAtAFinishedTownCentreOrIsAttemptedAgain) {
  const CivCentreCase& c = GetParam();
  AddTech(1, 2, 0, {});
  std::vector<KDComplexUnit*> theCentres;
  for (int32_t i = 0; i < c.mCentres; ++i) theCentres.push_back(Own(mCentreClass, 10 + 6 * i, 10));
  if (c.mCentres == 0) {
    // The list of town centres stays when the last one is lost.
    KDComplexUnit* const theLost = Own(mCentreClass, 30, 30);
    // Adding and removing a centre leaves an empty list behind, which is a different state from
    // having no list at all.
    T().RemoveUnit(theLost);
  }
  if (!theCentres.empty() && !c.mFirstFinished) theCentres[0]->mIsComplete = 0;
  for (KDComplexUnit* theCentre : theCentres) theCentre->mActionID = 5000;
  Civ().mMeetingResourceRequirements = true;
  Civ().mSetNextEpochAdvanceTime = false;
  // The return value says whether the research really started, and an unfinished centre alone is
  // not enough for that.
  EXPECT_EQ(R().TryResearchNow(1), c.mStarted);
  if (c.mCentres == 0) {
    // With no town centre the advance cannot go on, so the flags return to asking for a new time.
    // Had the waiting flag stayed up, random research would be held back for an epoch that is not
    // coming.
    EXPECT_FALSE(Civ().mMeetingResourceRequirements);
    EXPECT_TRUE(Civ().mSetNextEpochAdvanceTime);
  }
  // back() is the finished centre in both rows that start: the single one, or the second of two.
  // The row without centres does not get here.
  if (c.mStarted) EXPECT_EQ(Items(theCentres.back(), 1), 1);
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPEpochResearch,
                         ::testing::Values(CivCentreCase{"NoCentre", 0, true, false},
                                           CivCentreCase{"OneFinished", 1, true, true},
                                           CivCentreCase{"OneUnfinished", 1, false, false},
                                           CivCentreCase{"TwoTheFirstUnfinished", 2, false, true}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPCivilization, AnEpochGoesToTheFrontOfItsQueueAndLateTechnologiesAreNotQueued) {
  AddTech(1, 2, 0, {});
  Own(mCentreClass, 10, 10);
  AddTech(2001, 0, 0, {kTownCentre});
  R().QueueResearch(2001);
  R().QueueResearch(1);
  // 2001 was queued first and still ends up behind technology 1, so the epoch is put in front and
  // not appended. The thousands pick the queue for ordinary technologies: 2001 goes to queue 1 and
  // 1002 to queue 0.
  ASSERT_EQ(R().mEpochQueues[1], (std::vector<int32_t>{1, 2001}));
  // By the same count 15001 would belong to queue 14, which does not exist, so it must be dropped
  // before the array is indexed.
  R().QueueResearch(15001);  // no queue past epoch 13
  R().QueueResearch(2027);   // never queued
  size_t theTotal = 0;
  for (const auto& theQueue : R().mEpochQueues) theTotal += theQueue.size();
  // Adding up all queues shows that the two refused technologies did not land in some other queue
  // either.
  EXPECT_EQ(theTotal, 2u);
}

// The house is made by a citizen and not at a building, so there is no place to start a research
// item. The manager turns the technology into a building request and reports success.
TEST_F(KDCPCivilization, ACitizenMadeTechnologyRequestsItsBuilding) {
  Kind(kHouse, 2, {kCitizen});
  EXPECT_TRUE(R().TryResearchNow(1000 + kHouse));
  EXPECT_EQ(Requests(kHouse), 1);
}

TEST_F(KDCPCivilization, LoadingDropsMissingAndResearchedTechnologies) {
  AddTech(1001, 0, 0, {kTownCentre});
  KDTechTreeNode* const theDone = AddTech(1002, 0, 0, {kTownCentre});
  Own(mCentreClass, 10, 10);
  // The queue holds one open technology, one that will be researched by the time of the load, and
  // 1003, which has no node in the tree.
  R().mEpochQueues[0] = {1001, 1002, 1003};
  R().mCurrentEpochTechs = {1002, 1001};
  FSMemoryFile theFile;
  ASSERT_EQ(R().Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  // Marked after saving, so the file still lists 1002 and Restore has to check it against the tree
  // as it is now.
  theDone->mIsResearched = 1;
  FSMemoryFile theIn(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  ASSERT_EQ(R().Restore(2, 25, theIn), keseOK);
  EXPECT_EQ(R().mEpochQueues[0], (std::vector<int32_t>{1001}));
  // The second list is filtered in the same way. It was saved with the researched technology
  // first, so the survivor moves to the front.
  EXPECT_EQ(R().mCurrentEpochTechs, (std::vector<int32_t>{1001}));
}

TEST_F(KDCPCivilization, RandomResearchWaitsWhileAnEpochIsPaidFor) {
  AddTech(1010, 0, 0, {kTownCentre});
  Own(mCentreClass, 10, 10);
  R().mCurrentEpoch = 0;
  // The permission is given by hand because no spending decision has run. Both attempts below
  // share it, so the waiting flag alone makes the difference between them.
  R().mCanSpendForRandomTechResearch = 1;
  Civ().mMeetingResourceRequirements = true;
  R().AttemptRandomResearch();
  // While an epoch is being paid for, a random technology would use up the resources saved for it,
  // so nothing may be queued.
  EXPECT_TRUE(R().mEpochQueues[0].empty());
  Civ().mMeetingResourceRequirements = false;
  R().AttemptRandomResearch();
  EXPECT_EQ(R().mEpochQueues[0].size(), 1u);
}

}  // namespace
