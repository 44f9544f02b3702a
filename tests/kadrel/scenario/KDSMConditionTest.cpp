// Conditions by type, the unsigned comparison, player values by code and
// the counter.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMStrings.h"
#include "kadrel/tech_tree/KDTechTableLayout.h"
#include "rts/physics/RTSPhysics.h"
#include "tests/kadrel/scenario/KDScenarioFixture.h"
#include "tests/kadrel/tech_tree/KDTechTreeTestSupport.h"

namespace {

// A world of nature, a human (1), two computers (2, 3) and a second human (4).
class KDSMConditionTest : public KDScenarioFixture {
 protected:
  void SetUp() override {
    KDScenarioFixture::SetUp();
    MakeWorld({KDSlot::kNature, KDSlot::kHuman, KDSlot::kComputer, KDSlot::kComputer, KDSlot::kHuman});
  }
};

// The case table is built before any test's SetUp has made a world, so a case carries a function
// instead of ready data; the test body runs it once the manager and the players exist.
struct KDConditionCase {
  // Becomes the suffix of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* mName;
  std::function<void(KDSMCondition&, KDScenarioManager&)> mSetUp;
  bool mHolds;
};

class KDSMConditionTableTest : public KDSMConditionTest, public ::testing::WithParamInterface<KDConditionCase> {};

TEST_P(KDSMConditionTableTest, Holds) {
  KDSMCondition theCondition;
  GetParam().mSetUp(theCondition, *mManager);
  EXPECT_EQ(theCondition.Test(*mManager), GetParam().mHolds);
}

/// Type 2 on resource 2 (value code 5) >= 100 for selector inPlayers, with
/// player 1 holding inFirst and player 4 inSecond.
std::function<void(KDSMCondition&, KDScenarioManager&)> Food(int32_t inPlayers, int32_t inFirst, int32_t inSecond) {
  return [=](KDSMCondition& c, KDScenarioManager&) {
    c.mType = kkdsmcPlayerResource;
    c.mPlayers = inPlayers;
    c.mValueCode = 5;
    // Comparison 3 includes equality: with 150 and 100 against the threshold of 100 the all-humans
    // case holds, while 99 for player 1 and 50 for player 4 fail even the any-human selector 3.
    c.mComparison = 3;
    c.mThreshold = 100;
    gWorld.GetKDPlayer(1)->mResources[2] = inFirst;
    gWorld.GetKDPlayer(4)->mResources[2] = inSecond;
  };
}

/// Type 6: computers (all-mode) towards both humans (all-mode), stance 1;
/// computer inPlayer's stance towards inOther is 0, the rest 1.
std::function<void(KDSMCondition&, KDScenarioManager&)> Stances(uint32_t inPlayer, uint32_t inOther) {
  return [=](KDSMCondition& c, KDScenarioManager&) {
    c.mType = kkdsmcDiplomacy;
    c.mPlayers = 2;
    c.mOtherPlayers = 1;
    c.mStance = 1;
    for (uint32_t p : {2u, 3u}) {
      // With inPlayer 0 no pair matches and all four stances become 1, which is the holding case.
      // Stances(2, 4) clears just player 2's stance towards 4, and that single miss has to fail
      // the whole condition.
      for (uint32_t q : {1u, 4u}) gWorld.GetKDPlayer(p)->mStance[q] = (p == inPlayer && q == inOther) ? 0 : 1;
    }
  };
}

std::function<void(KDSMCondition&, KDScenarioManager&)> Window(float inClock) {
  return [=](KDSMCondition& c, KDScenarioManager& m) {
    c.mType = kkdsmcGame;
    c.mTestTime = 1;
    // The bounds are seconds and the clock is milliseconds, so 10 and 20 mean 10000 and 20000.
    // Both ends belong to the window: 10000 and 20000 hold, 9999 and 20001 do not.
    c.mTimeFrom = 10;
    c.mTimeTo = 20;
    m.mClock = inClock;
  };
}

std::function<void(KDSMCondition&, KDScenarioManager&)> Hour(float inTimeOfDay, uint32_t inHour) {
  return [=](KDSMCondition& c, KDScenarioManager&) {
    c.mType = kkdsmcGame;
    c.mTestHour = 1;
    c.mHour = inHour;
    // The cases fit an hour of 6 + 24 * time of day, wrapped at 24 and cut to a whole number: 0
    // gives 6, 0.75 gives 24 and so 0, and 0.999 gives 29.976, so 5 and not yet 6.
    gWorld.mTimeOfDay = inTimeOfDay;
  };
}

std::function<void(KDSMCondition&, KDScenarioManager&)> Counter(uint32_t inElapsed, bool inLabelOnly, bool inTestTime) {
  return [=](KDSMCondition& c, KDScenarioManager& m) {
    c.mType = kkdsmcGameCounter;
    c.mTestTime = inTestTime ? 1 : 0;
    // This bound counts only when mTestTime is set, and then as 7000 ms. Without it the counter's
    // own limit of 10 s decides: at 9999 ms the condition fails although 7 s have passed.
    c.mTimeTo = 7;
    m.StartCounter(UWideString("C"), 10, false, inLabelOnly);
    // Setting the elapsed time by hand hits the limit to the millisecond. It has to follow
    // StartCounter, which provides the counter written to here.
    m.mCounter->mElapsed = inElapsed;
  };
}

std::function<void(KDSMCondition&, KDScenarioManager&)> Chat(const char* inText, int32_t inPlayer, const char* inLine) {
  return [=](KDSMCondition& c, KDScenarioManager& m) {
    c.mType = kkdsmcChatMessage;
    // The search text may sit anywhere in the line and in any case: "Attack" is found in "we
    // ATTACK now", and "ÄRGER" in "viel ärger hier", so the case folding has to go beyond ASCII.
    c.mText = UWideString(inText);
    c.mPlayers = 3;  // any human
    m.AddPlayerChatLine(inPlayer, UWideString(inLine));
  };
}

std::function<void(KDSMCondition&, KDScenarioManager&)> TriggerState(uint8_t inActive, uint8_t inFired, uint8_t inTestActive,
                                                                     uint8_t inTestFired) {
  return [=](KDSMCondition& c, KDScenarioManager& m) {
    m.mTriggers.push_back(std::make_unique<KDSMTrigger>());
    m.mTriggers[0]->mActive = inActive;
    m.mTriggers[0]->mFired = inFired;
    c.mType = kkdsmcTriggerAttribute;
    c.mTrigger = 0;
    // When both tests are asked for, the active flag decides: active 1 with fired 0 holds. With
    // the fired test alone, the same trigger fails.
    c.mTestActive = inTestActive;
    c.mTestFired = inTestFired;
  };
}

INSTANTIATE_TEST_SUITE_P(
    Types, KDSMConditionTableTest,
    ::testing::Values(
        KDConditionCase{"AnyHumanOneEnough", Food(3, 150, 50), true},
        KDConditionCase{"AllHumansOneShort", Food(1, 150, 50), false},
        KDConditionCase{"AllHumansBoth", Food(1, 150, 100), true},
        KDConditionCase{"AnyHumanNone", Food(3, 99, 50), false},
        KDConditionCase{"StancesAll", Stances(0, 0), true},
        KDConditionCase{"StanceOfTwoToFourOff", Stances(2, 4), false},
        KDConditionCase{"StanceOfThreeToOneOff", Stances(3, 1), false},
        KDConditionCase{"Window9999", Window(9999.0f), false}, KDConditionCase{"Window10000", Window(10000.0f), true},
        KDConditionCase{"Window20000", Window(20000.0f), true}, KDConditionCase{"Window20001", Window(20001.0f), false},
        KDConditionCase{"HourSixAtZero", Hour(0.0f, 6), true}, KDConditionCase{"HourSevenAtZero", Hour(0.0f, 7), false},
        KDConditionCase{"MidnightAtThreeQuarters", Hour(0.75f, 1), false},
        KDConditionCase{"FiveAtLastMoment", Hour(0.999f, 5), true},
        KDConditionCase{"SixAtLastMoment", Hour(0.999f, 6), false},
        KDConditionCase{"CounterAtLimit", Counter(10000, false, false), true},
        KDConditionCase{"CounterBelowLimit", Counter(9999, false, false), false},
        KDConditionCase{"CounterLabelOnlyAtLimit", Counter(10000, true, false), false},
        KDConditionCase{"CounterSeconds", Counter(7000, false, true), true},
        KDConditionCase{"CounterSecondsShort", Counter(6999, false, true), false},
        KDConditionCase{"ChatAnyCase", Chat("Attack", 4, "we ATTACK now"), true},
        KDConditionCase{"ChatOfAComputer", Chat("Attack", 2, "attack"), false},
        KDConditionCase{"ChatOtherText", Chat("Attack", 1, "retreat"), false},
        KDConditionCase{"ChatMultiByte", Chat("ÄRGER", 1, "viel ärger hier"), true},
        KDConditionCase{"BothFlagsActiveDecides", TriggerState(1, 0, 1, 1), true},
        KDConditionCase{"FiredOnly", TriggerState(1, 0, 0, 1), false},
        KDConditionCase{"MissingTrigger",
                        [](KDSMCondition& c, KDScenarioManager&) {
                          c.mType = kkdsmcTriggerAttribute;
                          c.mTrigger = -3;
                        },
                        false},
        KDConditionCase{"NoCounter", [](KDSMCondition& c, KDScenarioManager&) { c.mType = kkdsmcGameCounter; }, false},
        KDConditionCase{"DialogBusy",
                        [](KDSMCondition& c, KDScenarioManager& m) {
                          c.mType = kkdsmcDialogShown;
                          m.mDialogBusy = 1;
                        },
                        true},
        KDConditionCase{"UnknownType", [](KDSMCondition& c, KDScenarioManager&) { c.mType = 12; }, false},
        KDConditionCase{"DefeatedHumanOut",
                        [](KDSMCondition& c, KDScenarioManager&) {
                          c.mType = kkdsmcPlayerDefeated;
                          c.mPlayers = 10;
                          gWorld.GetKDPlayer(4)->mHasLeft = 1;
                          gWorld.GetKDPlayer(4)->mGameOverState = 2;
                        },
                        true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct KDCompareCase {
  int32_t x, mOperator, y;
  bool mResult;
};

class KDSMCompareTest : public ::testing::TestWithParam<KDCompareCase> {};

TEST_P(KDSMCompareTest, ComparesUnsigned) {
  EXPECT_EQ(KDSMCompareValues(GetParam().x, GetParam().mOperator, GetParam().y), GetParam().mResult);
}

// Read as unsigned, -1 is 4294967295: greater than 5 under operator 4 and not less than 5 under
// operator 0. An operator of -1 gives false even for equal values.
INSTANTIATE_TEST_SUITE_P(Operators, KDSMCompareTest,
                         ::testing::Values(KDCompareCase{-1, 4, 5, true}, KDCompareCase{-1, 0, 5, false},
                                           KDCompareCase{5, 0, 6, true}, KDCompareCase{6, 1, 6, true},
                                           KDCompareCase{6, 2, 6, true}, KDCompareCase{6, 3, 7, false},
                                           KDCompareCase{6, 5, 6, false}, KDCompareCase{6, -1, 6, false}));

TEST_F(KDSMConditionTest, ValueCodeZeroDrawsAtEveryCallButNotForAnEmptySlot) {
  KDPlayer& thePlayer = Player(1);
  for (int32_t k = 2; k <= 6; ++k) thePlayer.mResources[static_cast<size_t>(k)] = k * 10;
  for (int32_t i = 0; i < 5; ++i) {
    // The twin is a copy of the generator, so its next draw equals the one code 0 is about to
    // take, and drawing from it leaves mRandom where it was.
    URandom theTwin = mRandom;
    const int32_t theCode = RTSPhysics::RandomIntFromDraw(theTwin.Generate(), 2, 6);
    EXPECT_EQ(KDGetPlayerValue(1, 0), KDGetPlayerValue(1, theCode));
    // One draw per round means that the call with code 0 drew once and the call with an explicit
    // code drew nothing. The count starts afresh each time it is taken.
    EXPECT_EQ(TakeDraws(), 1);
  }
  // A slot without a player has to be recognised before the draw: a needless draw would shift the
  // random sequence for whatever draws next.
  EXPECT_EQ(KDGetPlayerValue(9, 0), 0);
  EXPECT_EQ(KDGetPlayerValue(-1, 0), 0);
  EXPECT_EQ(TakeDraws(), 0);
  EXPECT_EQ(KDGetPlayerValue(1, 1), 200);  // 20 + 30 + 40 + 50 + 60
  // A value code is not a resource index: code 2 reads resource 4 and code 5 reads resource 2.
  EXPECT_EQ(KDGetPlayerValue(1, 2), 40);
  EXPECT_EQ(KDGetPlayerValue(1, 5), 20);
  thePlayer.mScenarioValues[3] = 77;
  EXPECT_EQ(KDGetPlayerValue(1, 14), 77);
  thePlayer.mScenarioCounters[1][2] = 8;
  EXPECT_EQ(KDGetPlayerValue(1, 26), 8);
  EXPECT_EQ(KDGetPlayerValue(1, 99), 0);
}

// The sample strings label each resource code with the resource it reads,
// so that the condition editor's "Food" tests the food.
TEST_F(KDSMConditionTest, SampleLabelsNameTheResourceEachCodeReads) {
  std::map<uint32_t, std::string> theStrings;
  std::ifstream theFile(std::string(ORVANE_SOURCE_DIR) + "/data/strings/Language.txt");
  ASSERT_TRUE(theFile);
  for (std::string theLine; std::getline(theFile, theLine);) {
    const size_t theEquals = theLine.find(" = ");
    // Only lines that begin with a digit and contain " = " pass, so std::stoul finds a number to
    // read. From "29675 = Food" the key is 29675, and the text starts three characters after the
    // position found.
    if (theEquals == std::string::npos || theLine.empty() || theLine[0] < '0' || theLine[0] > '9') continue;
    theStrings[static_cast<uint32_t>(std::stoul(theLine.substr(0, theEquals)))] = theLine.substr(theEquals + 3);
  }
  // The player's resources 2..6, as the scenario sources name them.
  const char* const kNames[] = {"Food", "Wood", "Stone", "Gold", "Iron"};
  KDPlayer& thePlayer = Player(1);
  for (int32_t k = 2; k <= 6; ++k) thePlayer.mResources[static_cast<size_t>(k)] = 1000 + k;
  for (int32_t theCode = 2; theCode <= 6; ++theCode) {
    const int32_t theResource = KDGetPlayerValue(1, theCode) - 1000;
    ASSERT_TRUE(theResource >= 2 && theResource <= 6) << "code " << theCode;
    // Code 5 reads the amount 1002, so resource 2, kNames[0] and string 29675, which has to be
    // "Food". A missing string number yields an empty text and fails here.
    EXPECT_EQ(theStrings[29670u + static_cast<uint32_t>(theCode)], kNames[theResource - 2]) << "code " << theCode;
  }
}

TEST_F(KDSMConditionTest, ResearchTestsTheEpochOrTheTechnologyAsIfNotYetResearched) {
  namespace O = KDTechRecordOffset;
  KDPlayer& thePlayer = Player(1);
  thePlayer.mTechTree = std::make_unique<KDTechTree>();
  std::vector<KDTestTech> theTechs(2);
  theTechs[0] = {.mID = 1001};
  theTechs[1] = {.mID = 1002, .mBytes = {{O::kFlag1, 1}}};
  ASSERT_EQ(KDLoadTestTree(*thePlayer.mTechTree, theTechs), keseOK);
  KDSMCondition theCondition;
  theCondition.mType = kkdsmcPlayerResearch;
  theCondition.mPlayers = 7;
  theCondition.mEpochOrTech = 3;
  thePlayer.mTechTree->mCurrentEpoch = 2;
  EXPECT_FALSE(theCondition.Test(*mManager));
  thePlayer.mTechTree->mCurrentEpoch = 3;
  EXPECT_TRUE(theCondition.Test(*mManager));

  KDTechTreeNode* const theNode = thePlayer.mTechTree->GetDatabaseRecord(1001);
  ASSERT_NE(theNode, nullptr);
  theCondition.mEpochOrTech = 1001;
  theNode->mIsAvailable = 1;
  EXPECT_FALSE(theCondition.Test(*mManager)) << "not researched, not repeatable";
  theNode->mIsResearched = 1;
  EXPECT_TRUE(theCondition.Test(*mManager));
  // The condition judges the technology as if it were not yet researched, so this guards against
  // the mark being left cleared afterwards.
  EXPECT_EQ(theNode->mIsResearched, 1) << "the mark comes back";
  theNode->mIsAvailable = 0;
  EXPECT_FALSE(theCondition.Test(*mManager));

  KDTechTreeNode* const theRepeatable = thePlayer.mTechTree->GetDatabaseRecord(1002);
  ASSERT_NE(theRepeatable, nullptr);
  ASSERT_TRUE(theRepeatable->HasFlag(1));
  theRepeatable->mIsAvailable = 1;
  theCondition.mEpochOrTech = 1002;
  // Available and repeatable is enough: 1002 has not been marked as researched, the state in which
  // 1001 failed.
  EXPECT_TRUE(theCondition.Test(*mManager));
  theCondition.mEpochOrTech = 1999;
  EXPECT_FALSE(theCondition.Test(*mManager)) << "no such technology";
}

TEST_F(KDSMConditionTest, ATypedLineCountsInTheNextPassOnly) {
  KDSMCondition theCondition;
  theCondition.mType = kkdsmcChatMessage;
  theCondition.mText = UWideString("Attack");
  theCondition.mPlayers = 7;
  const int32_t theIndex = AddCondition(theCondition);
  KDSMTrigger& theTrigger = AddTrigger();
  theTrigger.SetConditionWrapper(0, false, theIndex);
  theTrigger.SetEffectWrapper(0, 0, AddEffect("chat"));
  // Repeatable, so that a chat line kept for a second pass would run the effect again; a trigger
  // that fires once would hide that.
  theTrigger.mRepeatable = 1;
  mManager->AddPlayerChatLine(1, UWideString("ATTACK"));
  for (int32_t i = 0; i < 20; ++i) mManager->Update();  // passes at 0.5, 1, 1.5, 2 s
  EXPECT_EQ(mManager->mExecutedEffects.size(), 1u);
}

TEST(KDSMCounterTest, CountsToItsLimitUnlessPausedAndShowsMinutesFrom60Seconds) {
  // The source is global, so the last line of the test sets it back. The checks here are EXPECTs,
  // which do not leave the test early, so that line is reached.
  gScenarioStringSource = [](uint32_t inID) {
    return UWideString(inID == KDSMCounter::kSecondsText ? "%d s" : "%d min %d s");
  };
  KDSMCounter theCounter(UWideString("Clock"), 100, false, false);
  theCounter.Pause();
  theCounter.Advance(5000);
  EXPECT_EQ(theCounter.mElapsed, 0u);
  theCounter.Resume();
  // Seconds are cut, not rounded: 59999 ms shows 59. With 15001 more it is 75000 ms, shown as 1
  // min 15 s.
  theCounter.Advance(59999);
  EXPECT_EQ(theCounter.GetDisplayText(theCounter.mLabel).ToUTF8(), "Clock : 59 s");
  theCounter.Advance(15001);
  EXPECT_EQ(theCounter.GetDisplayText(theCounter.mLabel).ToUTF8(), "Clock : 1 min 15 s");
  // The sum, 4000075000, still fits in 32 unsigned bits, and the elapsed time is held at the limit
  // of 100 s, which is 100000 ms.
  theCounter.Advance(4000000000u);
  EXPECT_EQ(theCounter.mElapsed, 100000u);
  EXPECT_TRUE(theCounter.HasExpired());
  EXPECT_FALSE(theCounter.IsShown());
  EXPECT_TRUE(theCounter.GetDisplayText(theCounter.mLabel).IsEmpty());

  KDSMCounter theDown(UWideString("Left"), 100, true, false);
  theDown.Advance(25000);
  EXPECT_EQ(theDown.GetDisplayText(theDown.mLabel).ToUTF8(), "Left : 1 min 15 s");
  // A limit of 0 would otherwise be reached at once; a label-only counter neither expires nor
  // shows a time.
  KDSMCounter theLabel(UWideString("Only"), 0, false, true);
  theLabel.Advance(100);
  EXPECT_FALSE(theLabel.HasExpired());
  EXPECT_EQ(theLabel.GetDisplayText(theLabel.mLabel).ToUTF8(), "Only");
  gScenarioStringSource = nullptr;
}

}  // namespace
