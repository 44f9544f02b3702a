// Computer-player effects on a world of nature, a human and two computer
// players: targets into the combat manager's task list, requirement numbers
// with the stop mark, part switches, the setting forms with wide and
// saturated arithmetic, the recording of the group-kind pairs and their
// replay, and the favourite unit types.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDAIRectangleArea.h"
#include "kadrel/ai/KDCPCombatManager.h"
#include "kadrel/ai/KDCPUnitRequirement.h"
#include "kadrel/scenario/KDSMArea.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace kdsmeffectcomputertest {

/// Selector codes: every computer player; player p is p + 6.
constexpr int32_t kAnyComputer = 4;

// Effects go through the manager's ExecuteEffect() as a trigger would send them, and the results
// are read from the computer players C(2) and C(3) or from their combat managers. The helpers that
// add objects and areas return list indices, because effects name both by index.
class KDSMEffectComputerTest : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    // The letters seat the players in order from 0: nature, the human as player 1, then the
    // computer players 2 and 3.
    Seat("phcc");
    mManager = std::make_unique<KDScenarioManager>();
    // With the flag down an effect counts as newly run, so the group-kind settings get recorded.
    // The replay tests raise it themselves.
    mManager->mReplaying = 0;
  }
  void TearDown() override {
    // The continent manager is global and its list holds plain pointers. The rectangles are
    // deleted through mRectangles, and the list is emptied so that the next test does not meet
    // dead ones.
    std::vector<KDAIRectangleArea*>& theAreas = gContinentManager.GetRectangleAreas();
    for (KDAIRectangleArea* theArea : mRectangles) delete theArea;
    theAreas.clear();
    mManager.reset();
    KDComputerPlayerFixture::TearDown();
  }
  // Gives an effect aimed at every computer player. The caller fills in the fields its subtype
  // reads and may narrow mTargetPlayers before Run().
  KDSMEffect Effect(int32_t inSubtype) {
    KDSMEffect theEffect(UWideString("e"), kkdsmeComputerPlayer);
    theEffect.mAISubtype = inSubtype;
    theEffect.mTargetPlayers = kAnyComputer;
    return theEffect;
  }
  void Run(KDSMEffect& ioEffect) { mManager->ExecuteEffect(ioEffect, 0); }
  // The counts are given as texts, as the scenario object stores them. Without inUnits the object
  // names no particular unit, which the target tests use to mean "no unit".
  int32_t AddObject(const char* inMinimum, const char* inMaximum, int32_t inCategory,
                    const std::vector<uint32_t>& inUnits = {}) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("o"));
    theObject->mMinimumCount = UWideString(inMinimum);
    theObject->mMaximumCount = UWideString(inMaximum);
    theObject->mCategory = inCategory;
    theObject->mUnitIds = inUnits;
    mManager->mObjects.push_back(std::move(theObject));
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  /// A scenario area at (5, 5) with rectangle areas made from it.
  int32_t AddArea(const std::vector<uint16_t>& inRectangleIds) {
    mManager->mAreas.push_back(std::make_unique<KDSMArea>(UWideString("a"), 5, 5));
    const auto theIndex = static_cast<int32_t>(mManager->mAreas.size()) - 1;
    for (const uint16_t theId : inRectangleIds) {
      auto* theRectangle = new KDAIRectangleArea();
      theRectangle->SetRectangleId(theId);
      // Serials apart from the ids: the target is the area's serial.
      theRectangle->SetSerial(100 + theId);
      // The source value is the index of the scenario area. It is the link by which an effect that
      // names the scenario area finds the rectangles made from it.
      theRectangle->SetSourceValue(theIndex);
      mRectangles.push_back(theRectangle);
      gContinentManager.GetRectangleAreas().push_back(theRectangle);
    }
    return theIndex;
  }
  std::unique_ptr<KDScenarioManager> mManager;
  // Owns the rectangles for the length of a test; the continent manager's list holds the same
  // pointers.
  std::vector<KDAIRectangleArea*> mRectangles;
};

// mValidate, mOffensive and mWithUnit are what goes into the effect. The kind, the presence of an
// area and the priority are the task expected from them.
struct TargetCase {
  const char* mName;
  uint8_t mValidate;
  uint8_t mOffensive;
  bool mWithUnit;
  int32_t mKind;
  bool mWithArea;
  int32_t mPriority;
};

class KDSMTargetTest : public KDSMEffectComputerTest, public ::testing::WithParamInterface<TargetCase> {};

TEST_P(KDSMTargetTest, ValidationOffenceAndUnitChooseTheTask) {
  const TargetCase& c = GetParam();
  // The later of two areas made from the scenario area is the target.
  const int32_t theArea = AddArea({4, 9});
  // The ids 4 and 9 gave the serials 104 and 109, so the 109 expected below proves two things: the
  // later rectangle wins, and its serial is used rather than its id.
  KDSMEffect e = Effect(0);
  e.mTargetArea = theArea;
  // The test makes no unit with the id 777. That the object lists an id is enough to turn the task
  // into one on a unit.
  e.mAIObject = c.mWithUnit ? AddObject("1", "1", 0, {777u}) : AddObject("1", "1", 0);
  e.mValidateFirst = c.mValidate;
  e.mOffensive = c.mOffensive;
  Run(e);
  // Each computer player gets a task of its own, in its own combat manager.
  for (uint32_t p : {2u, 3u}) {
    const std::vector<KDCPAGTask>& theTasks = C(p).mCombatManager->mLandTasks;
    ASSERT_EQ(theTasks.size(), 1u) << c.mName;
    EXPECT_EQ(theTasks[0].mKind, c.mKind) << c.mName;
    EXPECT_EQ(theTasks[0].mLocation.mAreaID, c.mWithArea ? 109 : 0) << c.mName;
    EXPECT_EQ(theTasks[0].mPriority, c.mPriority) << c.mName;
  }
}

// Without validation a named unit displaces the area: the task has kind 7 or 11 and area 0. With
// validation the area stays beside the unit, and the priority is 1 throughout. For an area alone,
// offence matters only when validated: kind 2 for the attack, kind 1 for the defence, while both
// unvalidated forms give kind 1 with priority 0.
INSTANTIATE_TEST_SUITE_P(
    Forms, KDSMTargetTest,
    ::testing::Values(TargetCase{"area only", 0, 1, false, 1, true, 0},
                      TargetCase{"attack unit", 0, 1, true, 7, false, 1},
                      TargetCase{"defend unit", 0, 0, true, 11, false, 1},
                      TargetCase{"area only, defensive", 0, 0, false, 1, true, 0},
                      TargetCase{"validated attack on an area", 1, 1, false, 2, true, 1},
                      TargetCase{"validated defence of an area", 1, 0, false, 1, true, 1},
                      TargetCase{"validated attack on unit and area", 1, 1, true, 7, true, 1},
                      TargetCase{"validated defence of unit and area", 1, 0, true, 11, true, 1}),
    [](const auto& inInfo) {
      std::string theName = inInfo.param.mName;
      // Test names may not hold spaces or commas, so "area only, defensive" becomes
      // "area_only__defensive". The cast is needed because std::isalnum() is undefined for
      // negative char values.
      for (char& ch : theName) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return theName;
    });

// Without validation the task is still added, only with area 0. With validation the same empty
// target adds nothing, so the list keeps its one entry.
TEST_F(KDSMEffectComputerTest, AnAreaWithoutLocationOrAnalysisGivesNoTargetArea) {
  mManager->mAreas.push_back(std::make_unique<KDSMArea>(UWideString("b"), KDSMArea::kNoLocation, 0));
  KDSMEffect e = Effect(0);
  e.mTargetArea = 0;
  e.mAIObject = AddObject("1", "1", 0);
  e.mValidateFirst = 0;
  Run(e);
  ASSERT_EQ(C(2).mCombatManager->mLandTasks.size(), 1u);
  EXPECT_EQ(C(2).mCombatManager->mLandTasks[0].mLocation.mAreaID, 0);
  // A validated target with nothing to act on is refused.
  KDSMEffect v = e;
  v.mValidateFirst = 1;
  v.mOffensive = 1;
  Run(v);
  EXPECT_EQ(C(2).mCombatManager->mLandTasks.size(), 1u);
}

// theNumbers is carried from call to call and holds both the running sums and the stop mark, so
// the order of the calls matters. The wanted counts 3 and 4 give 7.
TEST_F(KDSMEffectComputerTest, RequirementNumbersAddUpAndTheStopMarkStays) {
  std::vector<KDCPUnitRequirement> theRequirements;
  KDSMRequirementNumbers theNumbers;
  ASSERT_TRUE(KDSMAddUnitRequirement(*mManager->mObjects[static_cast<size_t>(AddObject("3", "3", 20))], C(2), theNumbers,
                                     theRequirements));
  ASSERT_TRUE(KDSMAddUnitRequirement(*mManager->mObjects[static_cast<size_t>(AddObject("4", "4", 100))], C(2),
                                     theNumbers, theRequirements));
  EXPECT_EQ(theNumbers.mWanted, 7);
  EXPECT_EQ(theNumbers.mUpper, 11);
  ASSERT_EQ(theRequirements.size(), 2u);
  // Category 20 becomes auxiliary category 6, that is 20 - 14, and category 100 becomes unit group
  // 6, that is 100 - 94. The same 6 thus stands in two different fields, depending on the range
  // the category lies in.
  EXPECT_EQ(theRequirements[0].mAuxCategory, 6);
  EXPECT_EQ(theRequirements[0].mMaximumCount, 3);
  EXPECT_EQ(theRequirements[1].mUnitGroup, 6);
  EXPECT_EQ(theRequirements[1].mKind, 3);
  // A negative minimum zeroes the numbers, and nothing adds to them again.
  KDSMAddUnitRequirement(*mManager->mObjects[static_cast<size_t>(AddObject("-1", "2", 20))], C(2), theNumbers,
                         theRequirements);
  // The mark outlives the call that set it: the valid object with a count of 5 that follows leaves
  // both sums at 0.
  EXPECT_TRUE(theNumbers.mStopped);
  KDSMAddUnitRequirement(*mManager->mObjects[static_cast<size_t>(AddObject("5", "5", 20))], C(2), theNumbers,
                         theRequirements);
  EXPECT_EQ(theNumbers.mWanted, 0);
  EXPECT_EQ(theNumbers.mUpper, 0);
}

// One category and the selector it should give. mAux and mGroup are read only when mNamed is true.
struct CategoryCase {
  int32_t mCategory;
  bool mNamed;
  int32_t mAux;
  int32_t mGroup;
};

class KDSMRequirementCategoryTest : public KDSMEffectComputerTest, public ::testing::WithParamInterface<CategoryCase> {};

TEST_P(KDSMRequirementCategoryTest, CategoryFilterSelectsTheSelector) {
  const CategoryCase& c = GetParam();
  std::vector<KDCPUnitRequirement> theRequirements;
  KDSMRequirementNumbers theNumbers;
  const bool theNamed = KDSMAddUnitRequirement(*mManager->mObjects[static_cast<size_t>(AddObject("2", "2", c.mCategory))],
                                               C(2), theNumbers, theRequirements);
  EXPECT_EQ(theNamed, c.mNamed);
  // A category that names nothing adds no requirement the test could look at, so the list must not
  // be indexed in that case.
  if (!theNamed) return;
  EXPECT_EQ(theRequirements[0].mAuxCategory, c.mAux);
  EXPECT_EQ(theRequirements[0].mUnitGroup, c.mGroup);
}

// The cases sit on both sides of each border. From 15 to 94 the auxiliary category is the category
// less 14, giving 1 to 80. From 95 to 136 the unit group is the category less 94, giving 1 to 42.
// The 23 appears wherever no auxiliary category is chosen, and 137 is the first category past the
// end.
INSTANTIATE_TEST_SUITE_P(Bounds, KDSMRequirementCategoryTest,
                         ::testing::Values(CategoryCase{14, true, 23, 0}, CategoryCase{15, true, 1, 0},
                                           CategoryCase{94, true, 80, 0}, CategoryCase{95, true, 23, 1},
                                           CategoryCase{136, true, 23, 42}, CategoryCase{137, false, 0, 0}));

struct SwitchCase {
  int32_t mPart;
  // A pointer to a member lets one test body read and write whichever flag belongs to the part.
  uint8_t KDComputerPlayer::*mMember;
};

class KDSMSwitchTest : public KDSMEffectComputerTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(KDSMSwitchTest, EachPartSwitchesItsOwnFlagOnComputerPlayersOnly) {
  const SwitchCase& c = GetParam();
  // The flags start at 1 so that switching to 0 can be seen, and so that a skipped player can be
  // told from a switched one.
  for (uint32_t p : {2u, 3u}) C(p).*c.mMember = 1;
  KDSMEffect e = Effect(4);
  e.mAIPart = c.mPart;
  e.mSwitch = 0;
  e.mTargetPlayers = 1 + 6;  // the human: skipped
  Run(e);
  EXPECT_EQ(C(2).*c.mMember, 1);
  e.mTargetPlayers = kAnyComputer;
  Run(e);
  EXPECT_EQ(C(2).*c.mMember, 0);
  EXPECT_EQ(C(3).*c.mMember, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, KDSMSwitchTest,
    ::testing::Values(SwitchCase{0, &KDComputerPlayer::mActiveComputerPlayer},
                      SwitchCase{1, &KDComputerPlayer::mFavorFishingOverFarming},
                      SwitchCase{3, &KDComputerPlayer::mBuildRepairEnabled},
                      SwitchCase{7, &KDComputerPlayer::mDefenseEnabled}));

// Part 8 is one above the highest part in the cases before, and it must not fall through to
// another part's flag.
TEST_F(KDSMEffectComputerTest, AnUnknownPartChangesNoSwitch) {
  C(2).mDefenseEnabled = 1;
  C(2).mFavorFishingOverFarming = 1;
  KDSMEffect e = Effect(4);
  e.mAIPart = 8;
  Run(e);
  EXPECT_EQ(C(2).mDefenseEnabled, 1);
  EXPECT_EQ(C(2).mFavorFishingOverFarming, 1);
}

// A code with its three parameters, and a reader for the settings it should change. The reader
// returns doubles so that integer and float settings share one comparison; a double holds every
// int32_t exactly, INT32_MAX included.
struct AttributeCase {
  const char* mName;
  int32_t mCode;
  int32_t mP1;
  int32_t mP2;
  float mV;
  std::function<std::vector<double>(const KDComputerPlayer&)> mRead;
  std::vector<double> mExpected;
};

class KDSMAttributeTest : public KDSMEffectComputerTest, public ::testing::WithParamInterface<AttributeCase> {};

TEST_P(KDSMAttributeTest, EachFormWritesItsSetting) {
  const AttributeCase& c = GetParam();
  KDSMEffect e = Effect(5);
  e.mAIAttribute = c.mCode;
  e.mParam1 = c.mP1;
  e.mParam2 = c.mP2;
  e.mValue = c.mV;
  Run(e);
  const std::vector<double> theValues = c.mRead(C(3));
  // The sizes must agree before the loop, which indexes both lists. The tolerance of 1e-6 is for
  // the percent cases, since a float cannot hold 0.3 exactly.
  ASSERT_EQ(theValues.size(), c.mExpected.size());
  for (size_t i = 0; i < theValues.size(); ++i) EXPECT_NEAR(theValues[i], c.mExpected[i], 1e-6) << c.mName << " " << i;
}

// Converting NaN to an integer with a plain cast is undefined in C++, so the setting forms have to
// catch it. The expected result is 0.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Forms, KDSMAttributeTest,
    ::testing::Values(
        AttributeCase{"range sorted", 1, 10, 3, 0.0f,
                      [](const KDComputerPlayer& P) {
                        // The parameters come in as 10 and 3 and are stored in order, so the
                        // minimum is 3 and the maximum 10.
                        return std::vector<double>{double(P.mAttackDelayStartingMinimum), double(P.mAttackDelayStartingMaximum)};
                      },
                      {3, 10}},
        AttributeCase{"single p1", 118, 42, 0, 0.0f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mNavalMaintenanceTimer)}; }, {42}},
        AttributeCase{"pair", 7, 4, 9, 0.0f,
                      [](const KDComputerPlayer& P) {
                        return std::vector<double>{double(P.mAttackFrequencyLevelOfDifficultyEasyModifier),
                                                   double(P.mAttackFrequencyLevelOfDifficultyHardModifier)};
                      },
                      {4, 9}},
        AttributeCase{"group kind rounds half up", 36, 2, 0, 2.5f,
                      [](const KDComputerPlayer& P) {
                        // The target count comes from the first parameter and the maximum from the
                        // rounded value: 2.5 + 0.5 rounded down is 3. By the same rule -0.5 gives
                        // 0 in the next case, not -1.
                        return std::vector<double>{double(P.mTargetAirportCount), double(P.mMaximumAirportCount)};
                      },
                      {2, 3}},
        AttributeCase{"group kind below one half", 36, 1, 0, -0.5f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mMaximumAirportCount)}; }, {0}},
        AttributeCase{"minutes saturate and NaN gives 0", 4, 100000, 0, kNaN,
                      [](const KDComputerPlayer& P) {
                        // 100000 minutes are 6,000,000,000 milliseconds, more than an int32_t
                        // holds, so the result stops at INT32_MAX instead of wrapping. The easy
                        // and the medium timer both take the first parameter here, as the second
                        // is 0.
                        return std::vector<double>{double(P.mAllyTimerEasy), double(P.mAllyTimerMedium), double(P.mAllyTimerHard)};
                      },
                      {INT32_MAX, INT32_MAX, 0}},
        AttributeCase{"minutes of v", 4, 2, 0, 1.5f,
                      [](const KDComputerPlayer& P) {
                        // 2 minutes are 120000 milliseconds. The float keeps its fraction until
                        // after the multiplication, so 1.5 minutes give 90000.
                        return std::vector<double>{double(P.mAllyTimerEasy), double(P.mAllyTimerHard)};
                      },
                      {120000, 90000}},
        AttributeCase{"current value saturates", 5, 1, 2, 1e20f,
                      [](const KDComputerPlayer& P) {
                        // Only the third value is a float. 1e20 lies far outside the int32_t range
                        // and is held at INT32_MAX, while 1 and 2 pass through unchanged.
                        return std::vector<double>{double(P.mShipsToMaintainEasy), double(P.mShipsToMaintainMedium),
                                                   double(P.mShipsToMaintainHard)};
                      },
                      {1, 2, INT32_MAX}},
        AttributeCase{"third value rounded", 97, 1, 2, 2.5f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mExpansionIntervalHard)}; }, {3}},
        AttributeCase{"v percent", 67, 0, 0, 50.0f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mAICostPercentage)}; }, {0.5}},
        AttributeCase{"p1 percent", 105, 30, 0, 0.0f,
                      [](const KDComputerPlayer& P) {
                        return std::vector<double>{double(P.mDeathMatchAttackForceSizeBonusMultiplier)};
                      },
                      {0.3}},
        AttributeCase{"two percents end with p2", 12, 20, 40, 0.0f,
                      [](const KDComputerPlayer& P) {
                        return std::vector<double>{double(P.mStrengthFormulaSoldiers), double(P.mStrengthFormulaCitizens)};
                      },
                      {0.4, 0.4}},
        AttributeCase{"setter of p1", 132, 6, 0, 0.0f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mBoobyTrapRangeEasy)}; }, {6}},
        AttributeCase{"v setting", 20, 0, 0, 0.75f,
                      [](const KDComputerPlayer& P) { return std::vector<double>{double(P.mMaxMilitaryUnitsOnDefensePercent)}; },
                      {0.75}}),
    [](const auto& inInfo) {
      std::string theName = inInfo.param.mName;
      for (char& ch : theName) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return theName;
    });

TEST_F(KDSMEffectComputerTest, CodesThatSetNothingLeaveTheSettingsAlone) {
  // The marker 0.25 is exact in a float, so the plain comparison below is sound. Both parameters
  // are 99 so that a stray write would show.
  C(3).mCitizenTargetCountPopLimitPercentage = 0.25f;
  for (const int32_t theCode : {3, 0, 143, -5}) {
    KDSMEffect e = Effect(5);
    e.mAIAttribute = theCode;
    e.mParam1 = 99;
    e.mValue = 99.0f;
    Run(e);
  }
  EXPECT_EQ(C(3).mCitizenTargetCountPopLimitPercentage, 0.25f);
  EXPECT_TRUE(mManager->mAppliedEffects.empty());
}

TEST_F(KDSMEffectComputerTest, GroupKindPairsAreRecordedPerPlayerAndReplayedOnLoading) {
  // The first parameter becomes the target count and the value 6.4 is rounded to a maximum of 6.
  // The 5 in the second parameter should turn up in neither count.
  for (const int32_t theCode : {30, 95, 1}) {
    KDSMEffect e = Effect(5);
    e.mAIAttribute = theCode;
    e.mParam1 = 4;
    e.mParam2 = 5;
    e.mValue = 6.4f;
    Run(e);
  }
  // Codes 30 and 95 record themselves once per computer player; code 1 not.
  ASSERT_EQ(mManager->mAppliedEffects.size(), 4u);
  // The effect was aimed at every computer player, but each record names a single one, so a replay
  // writes each player's pair once.
  EXPECT_EQ(mManager->mAppliedEffects[0]->mTargetPlayers, 2 + 6);
  EXPECT_EQ(mManager->mAppliedEffects[1]->mTargetPlayers, 3 + 6);
  EXPECT_EQ(C(2).mTargetBarracksCount, 4);
  EXPECT_EQ(C(2).mMaximumBarracksCount, 6);
  EXPECT_EQ(C(3).mTargetTowerCount, 4);
  EXPECT_EQ(C(3).mMaximumTowerCount, 6);
  // The combat manager keeps the pair in two tables under a group kind: the numbers hold the first
  // parameter, the values the rounded third.
  EXPECT_EQ(C(3).mCombatManager->mGroupKindNumbers.at(6), 4);
  EXPECT_EQ(C(3).mCombatManager->mGroupKindValues.at(16), 6);
  // As after loading: the manager's tables are not saved, and the replay
  // of the recorded effects writes them again without recording anew.
  for (uint32_t p : {2u, 3u}) {
    C(p).mCombatManager->mGroupKindNumbers.clear();
    C(p).mCombatManager->mGroupKindValues.clear();
    C(p).mTargetBarracksCount = 0;
  }
  // The flag has to be up before the replay. Otherwise the replayed settings would be recorded
  // again and the list would grow past its 4 entries.
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(mManager->mAppliedEffects.size(), 4u);
  EXPECT_EQ(C(2).mTargetBarracksCount, 4);
  EXPECT_EQ(C(3).mCombatManager->mGroupKindNumbers.at(6), 4);
  EXPECT_EQ(C(2).mCombatManager->mGroupKindValues.at(16), 6);
}

TEST_F(KDSMEffectComputerTest, OnLoadingOnlySettingsAreAppliedAgain) {
  KDSMEffect e = Effect(4);
  e.mAIPart = 7;
  e.mSwitch = 0;
  C(2).mDefenseEnabled = 1;
  // The switch is put into the list by hand, as a copy, so that e itself can still be run directly
  // below. The replay must pass over it, because it is not a setting.
  mManager->mAppliedEffects.emplace_back(e.Copy());
  mManager->mReplaying = 1;
  mManager->ReplayAppliedEffects();
  EXPECT_EQ(C(2).mDefenseEnabled, 1);
  // A new game's start triggers run before the replay ends, and act.
  mManager->mReplaying = 1;
  Run(e);
  EXPECT_EQ(C(2).mDefenseEnabled, 0);
}

// The parameter is a band, not the level of the slider: band 2 puts the slider at 9 and the
// difficulty level at 2. The second run shows that a later effect replaces the level, here with 1.
TEST_F(KDSMEffectComputerTest, DifficultyBandSetsTheLevel) {
  KDSMEffect e = Effect(5);
  e.mAIAttribute = 2;
  e.mParam1 = 2;
  Run(e);
  EXPECT_EQ(C(2).mDifficultySlider, 9);
  EXPECT_EQ(C(2).mDifficultyLevel, 2);
  e.mParam1 = 1;
  Run(e);
  EXPECT_EQ(C(3).mDifficultyLevel, 1);
}

}  // namespace kdsmeffectcomputertest
