// The auto battle judge on two armies of a small map: who won and by how
// much, the armies' new sizes, the triggers it fires and both log files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/u/URandom.h"
#include "kadrel/scenario/KDSMCounter.h"
#include "kadrel/scenario/KDSMEffect.h"
#include "kadrel/scenario/KDSMObject.h"
#include "kadrel/scenario/KDSMTrigger.h"
#include "kadrel/scenario/KDScenarioManager.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitMapFixture.h"
#include "kadrel/world/KDWorld.h"

namespace {

constexpr int32_t kArmyAClass = 40;
constexpr int32_t kArmyBClass = 41;

// A test leaves units on the map as the outcome of a battle, calls Judge() once and reads the
// result from four places: the objects' count texts, the triggers' active bytes, player 1's
// settings and the log files. The settings hold the state of the series between two calls, so a
// test starts in the middle of one by writing them first.
class KDSMAutoBattleTest : public KDUnitMapFixture {
 protected:
  // Player 1's settings, in order.
  enum Setting : size_t { kMaximum = 0, kNumber, kThreshold, kObjectA, kObjectB, kNext, kEnd, kFirstRun };

  void SetUp() override {
    KDUnitMapFixture::SetUp();
    MakeMap(16);
    // gWorld outlives the fixture, so its player count is kept here and put back in TearDown().
    mSavedPlayers = gWorld.mNumberOfPlayers;
    gWorld.mNumberOfPlayers = 3;
    mRandom.SetSeed(7);
    gSimulationSeam.mSynchronizedRandom = &mRandom;
    mManager = new KDScenarioManager();
    // The world's slot owns the manager from here on. mManager is only a plain pointer to it and
    // dangles once TearDown() resets the slot.
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset(mManager);
    mClassA = MakeClass(kArmyAClass, 5);
    mClassB = MakeClass(kArmyBClass, 5);
    KDRegisterUnitClass(mClassA);
    KDRegisterUnitClass(mClassB);
    // One folder per test name keeps the logs of different tests apart, and what an earlier run
    // left there is removed before the first line is written.
    mFolder = std::filesystem::path(::testing::TempDir()) /
              (std::string("autobattle_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(mFolder);
    std::filesystem::create_directories(mFolder);
    gAutoBattleLogFolder = mFolder.string() + "/";
    // Both armies start at 10 units. With the 100 hit points Survivors() gives a unit, full
    // strength is 1000, the base of the percentages in the tests.
    mObjectA = AddArmy(kArmyAClass, 7, "10");
    mObjectB = AddArmy(kArmyBClass, 8, "10");
    for (int32_t i = 0; i < 3; ++i) mManager->mTriggers.push_back(std::make_unique<KDSMTrigger>());
    // All triggers start inactive, so a 1 after Judge() means that the judge fired that trigger.
    for (auto& theTrigger : mManager->mTriggers) theTrigger->mActive = 0;
    // These values describe a series at its start: battle 0 of 15, a threshold of 10 percent,
    // trigger 1 for the next battle and trigger 2 for the end. Trigger 0 is named by neither
    // setting.
    auto& s = mOwner->mScenarioValues;
    s[kMaximum] = 15;
    s[kNumber] = 0;
    s[kThreshold] = 10;
    s[kObjectA] = mObjectA;
    s[kObjectB] = mObjectB;
    s[kNext] = 1;
    s[kEnd] = 2;
    s[kFirstRun] = 0;
  }
  void TearDown() override {
    // Units are only scheduled during the walk and removed after it, so that mNextPlayerUnit stays
    // valid at each step. This comes before the classes are released, because the units were made
    // from them.
    for (KDPlayer* thePlayer : {mOwner, mEnemy}) {
      for (RTSUnit* theUnit = thePlayer->GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
        thePlayer->ScheduleUnitRemoval(theUnit, true);
      }
      thePlayer->RemoveScheduledUnits();
    }
    gWorld.mPerGameObjects[kkdpgScenarioManager].reset();
    KDReleaseUnitClass(kArmyAClass);
    KDReleaseUnitClass(kArmyBClass);
    // The seam points at mRandom, a member of this fixture, and must not keep that address after
    // the test.
    gSimulationSeam.mSynchronizedRandom = nullptr;
    gWorld.mNumberOfPlayers = mSavedPlayers;
    gAutoBattleLogFolder.clear();
    std::filesystem::remove_all(mFolder);
    KDUnitMapFixture::TearDown();
  }
  // Returns the index of the new object, which is the form in which the settings name an army. The
  // counts are texts, not numbers, and both bounds start with the same one.
  int32_t AddArmy(int32_t inClass, int32_t inPlayers, const char* inSize) {
    auto theObject = std::make_unique<KDSMObject>(UWideString("army"));
    theObject->mExplicit = 0;
    theObject->mClassID = inClass;
    theObject->mOwnerSelector = inPlayers;
    theObject->mMinimumCount = UWideString(inSize);
    theObject->mMaximumCount = UWideString(inSize);
    mManager->mObjects.push_back(std::move(theObject));
    return static_cast<int32_t>(mManager->mObjects.size()) - 1;
  }
  /// inCount units of 100 hit points for the player, the last with inLastHitPoints.
  void Survivors(KDUnitClass* inClass, KDPlayer* inOwner, int32_t inCount, int32_t inLastHitPoints = 100) {
    // Units fill rows of ten from tile (2, 2). The fifteenth, with i = 14, stands at (6, 3), still
    // well inside the map of 16.
    for (int32_t i = 0; i < inCount; ++i) {
      KDComplexUnit* const theUnit = MakeUnit(inClass, static_cast<float>(2 + i % 10), static_cast<float>(2 + i / 10), inOwner);
      inOwner->AddUnit(theUnit, false);
      theUnit->mHitPoints = i + 1 == inCount ? inLastHitPoints : 100;
    }
  }
  void Judge() {
    KDSMEffect theEffect(UWideString("judge"), kkdsmeNone);
    theEffect.mAlternateMode = 1;
    mManager->ExecuteEffect(theEffect, 0);
  }
  // A file that is missing or cannot be opened gives an empty text, so a comparison with "" does
  // not tell an absent log from an empty one.
  std::string Log(const char* inName) const {
    std::ifstream theFile(mFolder / inName);
    std::stringstream theText;
    theText << theFile.rdbuf();
    return theText.str();
  }
  KDSMObject& Object(int32_t inIndex) { return *mManager->mObjects[static_cast<size_t>(inIndex)]; }
  int32_t Setting(size_t inIndex) const { return mOwner->mScenarioValues[inIndex]; }
  uint8_t Active(size_t inTrigger) const { return mManager->mTriggers[inTrigger]->mActive; }

  URandom mRandom;
  uint32_t mSavedPlayers = 0;
  KDScenarioManager* mManager = nullptr;
  KDUnitClass* mClassA = nullptr;
  KDUnitClass* mClassB = nullptr;
  std::filesystem::path mFolder;
  int32_t mObjectA = 0;
  int32_t mObjectB = 0;
};

// 30 percent left is above the threshold of 10, so the series continues: the loser grows from 10
// to 11, trigger 1 fires and the battle number goes from 0 to 1.
TEST_F(KDSMAutoBattleTest, AWinnerFarAboveTheThresholdGrowsTheLoserAndGoesOn) {
  Survivors(mClassA, mOwner, 3);  // 300 of 1000 hit points: 30 %
  Judge();
  // Units without a technology cost 0: no cost ratio, the loser still
  // grows by one.
  EXPECT_EQ(Object(mObjectB).mMaximumCount.ToUTF8(), "11");
  EXPECT_EQ(Object(mObjectB).mMinimumCount.ToUTF8(), "11");
  EXPECT_EQ(Object(mObjectA).mMaximumCount.ToUTF8(), "10");
  EXPECT_EQ(Active(1), 1);
  EXPECT_EQ(Active(2), 0);
  EXPECT_EQ(Setting(kNumber), 1);
  const std::string theDetailed = Log("AutoBattleGeneratorDetailed.txt");
  EXPECT_NE(theDetailed.find("took 0 seconds with 30.0000"), std::string::npos) << theDetailed;
  EXPECT_EQ(Log("AutoBattleGeneratorSimple.txt"), "");
}

// 5 percent is below the threshold of 10, so the match counts as balanced. The end trigger fires,
// and the battle number returns from 4 to 0 for the next series.
TEST_F(KDSMAutoBattleTest, ABalancedResultIsSummedUpAndEndsTheSeries) {
  mOwner->mScenarioValues[kNumber] = 4;
  Survivors(mClassB, mEnemy, 1, 50);  // side B keeps 50 of 1000: 5 %
  Judge();
  EXPECT_EQ(Active(1), 0);
  EXPECT_EQ(Active(2), 1);
  EXPECT_EQ(Setting(kNumber), 0);
  const std::string theSimple = Log("AutoBattleGeneratorSimple.txt");
  EXPECT_NE(theSimple.find(": 0.000000 (0 sec)\n"), std::string::npos) << theSimple;  // costs of 0 give ratio 0
  EXPECT_EQ(Object(mObjectA).mMaximumCount.ToUTF8(), "10");
}

TEST_F(KDSMAutoBattleTest, LargeArmiesAreHalvedForTheNextBattle) {
  // Only the maximum is raised and the minimum stays "10". The "51" expected there later therefore
  // comes from the grown maximum.
  Object(mObjectA).mMaximumCount = UWideString("50");
  Object(mObjectB).mMaximumCount = UWideString("50");
  Survivors(mClassA, mOwner, 15);  // 1500 of 5000: 30 %, B grows to 51
  Judge();
  // Halving drops the fraction, so 50 and 51 both become 25. It rewrites the maximum alone, which
  // is why side B's minimum still reads 51.
  EXPECT_EQ(Object(mObjectA).mMaximumCount.ToUTF8(), "25");
  EXPECT_EQ(Object(mObjectB).mMaximumCount.ToUTF8(), "25");
  EXPECT_EQ(Object(mObjectB).mMinimumCount.ToUTF8(), "51");
}

TEST_F(KDSMAutoBattleTest, TheLastBattleEndsTheSeriesWithTheMaximumLine) {
  // The judged battle raises 14 to 15, the maximum. The 30 percent left would otherwise continue
  // the series, as in the first test.
  mOwner->mScenarioValues[kNumber] = 14;
  Survivors(mClassA, mOwner, 3);
  Judge();
  EXPECT_NE(Log("AutoBattleGeneratorDetailed.txt").find("Max Battles for this match exceeded (15)\n"),
            std::string::npos);
  EXPECT_EQ(Active(1), 0);
  EXPECT_EQ(Active(2), 1);
  EXPECT_EQ(Setting(kNumber), 0);
}

TEST_F(KDSMAutoBattleTest, ADrawOfOneTypeEndsTheSeriesAndStopsTheCounter) {
  // Both sides now have the same class and neither has a unit left. The counter is set to its
  // limit of 90 seconds, the number the log line repeats.
  Object(mObjectB).mClassID = kArmyAClass;
  mManager->StartCounter(UWideString("Battle Timer"), 90, false, false);
  mManager->mCounter->mElapsed = mManager->mCounter->mLimit;
  Judge();
  EXPECT_NE(Log("AutoBattleGeneratorDetailed.txt").find("ran over 90 seconds - draw\n"), std::string::npos);
  EXPECT_EQ(Active(2), 1);
  EXPECT_EQ(mManager->mCounter, nullptr);
}

TEST_F(KDSMAutoBattleTest, AFirstRunEmptiesBothLogsAndLaterRunsAppend) {
  std::ofstream(mFolder / "AutoBattleGeneratorDetailed.txt") << "old detail\n";
  std::ofstream(mFolder / "AutoBattleGeneratorSimple.txt") << "old summary\n";
  mOwner->mScenarioValues[kFirstRun] = 1;
  Survivors(mClassA, mOwner, 3);
  Judge();
  EXPECT_EQ(Setting(kFirstRun), 0);
  const std::string theDetailed = Log("AutoBattleGeneratorDetailed.txt");
  // rfind() with position 0 can match only at the start of the text, so the result 0 means that
  // the log begins with this heading.
  EXPECT_EQ(theDetailed.rfind("Auto Battle Generator Detailed Results - Build # ", 0), 0u) << theDetailed;
  EXPECT_EQ(theDetailed.find("old detail"), std::string::npos);
  EXPECT_EQ(Log("AutoBattleGeneratorSimple.txt").rfind("Auto Battle Generator Simple Results - Build # ", 0), 0u);
  // The first call cleared the first-run setting, so this one must leave the existing text in
  // place and add to its end.
  Judge();
  const std::string theLater = Log("AutoBattleGeneratorDetailed.txt");
  EXPECT_EQ(theLater.rfind(theDetailed, 0), 0u);  // kept, then appended to
  EXPECT_GT(theLater.size(), theDetailed.size());
}

TEST_F(KDSMAutoBattleTest, ALogThatCannotOpenTakesNoLinesAndTheSeriesGoesOn) {
  // Two folder levels are missing, and the judge must create neither of them.
  gAutoBattleLogFolder = (mFolder / "missing" / "folder").string() + "/";
  Survivors(mClassA, mOwner, 3);
  Judge();
  EXPECT_FALSE(std::filesystem::exists(mFolder / "missing"));
  EXPECT_EQ(Active(1), 1);
}

TEST_F(KDSMAutoBattleTest, ArmiesOrTriggersOutsideTheirListsEndTheSeriesWithoutFiring) {
  // Only indices 0 and 1 exist in the object list. The battle number starts at 3 to show that even
  // a refused match resets the series.
  mOwner->mScenarioValues[kObjectB] = 99;
  mOwner->mScenarioValues[kNumber] = 3;
  Judge();
  EXPECT_EQ(Active(1), 0);
  EXPECT_EQ(Active(2), 0);
  EXPECT_EQ(Setting(kNumber), 0);
  mOwner->mScenarioValues[kObjectB] = mObjectB;
  // The armies are valid again and the outcome asks for another battle, so the trigger index of -1
  // is the only thing that stops it.
  mOwner->mScenarioValues[kNext] = -1;
  Survivors(mClassA, mOwner, 3);
  Judge();
  EXPECT_EQ(Active(1), 0);
  EXPECT_EQ(Setting(kNumber), 0);
}

}  // namespace
