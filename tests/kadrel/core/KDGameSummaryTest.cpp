// The world's sync sum and out-of-sync dump, and the post-game summary's
// scores, which must leave the simulation untouched.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/u/URandom.h"
#include "kadrel/core/KDWorldFixture.h"

namespace {

using KDGameSummaryTest = KDWorldFixture;

// Each rubble entry with a non-zero amount adds amount x 11 plus its key, and each gather entry
// adds count x 13 plus its key even at count 0. The flags select the part: 2 and 6 include it, 1
// alone leaves it out.
TEST_F(KDGameSummaryTest, SyncSumCountsNonZeroRubbleAndEveryGatherEntry) {
  struct Case {
    std::map<uint32_t, int32_t> mRubble;
    std::map<uint32_t, int32_t> mGather;
    uint32_t mFlags;
    uint32_t mSum;
  };
  // The last row checks negative amounts and 32-bit wrap-around: 1 - 11 from the rubble and 13 - 1
  // from the gather entry, whose key 0xFFFFFFFF acts as -1, give 2.
  for (const Case& theCase : {Case{{{100, 3}}, {}, 2, 3 * 11 + 100}, Case{{{100, 0}}, {}, 2, 0},
                              Case{{}, {{7, 0}}, 2, 7}, Case{{}, {{7, 2}}, 6, 2 * 13 + 7},
                              Case{{{100, 3}}, {{7, 2}}, 1, 0}, Case{{{1, -1}}, {{0xFFFFFFFF, 1}}, 2, 1u - 11u + 13u - 1u}}) {
    gWorld.mRubbleAmounts = theCase.mRubble;
    gWorld.mGatherCounts = theCase.mGather;
    EXPECT_EQ(gWorld.GetSyncChecksum(theCase.mFlags), theCase.mSum);
  }
}

TEST_F(KDGameSummaryTest, DumpMatchesTheGoldenText) {
  // Both maps hold a zero entry, so the golden text fixes how the dump treats those too. The maps
  // sort by key, whatever order the entries are written in here.
  gWorld.mRubbleAmounts = {{0x01000001, 40}, {0x01000009, 0}, {0x02000003, 7}};
  gWorld.mGatherCounts = {{0x02000001, 1}, {0x01000003, 3}, {0x01000002, 0}};
  FSMemoryFile theFile;
  ASSERT_EQ(gWorld.DumpOOSInformation(theFile, 0), keseOK);
  const std::string theText(theFile.GetBytes().begin(), theFile.GetBytes().end());
  // Opened as binary so that line endings are compared byte for byte.
  std::ifstream theGolden(std::string(ORVANE_SOURCE_DIR) + "/tests/data/world/oos_dump.txt", std::ios::binary);
  ASSERT_TRUE(theGolden.good());
  std::stringstream theExpected;
  theExpected << theGolden.rdbuf();
  EXPECT_EQ(theText, theExpected.str());
}

struct ScoreCase {
  const char* mName;
  bool mHuman;
  bool mScenario;
  std::vector<std::pair<uint32_t, uint32_t>> mMaxima;  ///< (statistic, maximum)
  // (value, game time) pairs for statistic 12; when empty, the samples from the set-up stay.
  std::vector<KDPlayerStatistic::Sample> mEpochSamples;
  int32_t mResource2;
  // In every row the total is the sum of the other four.
  std::array<int32_t, 5> mScores;  ///< total, economy, progress, military, technology
  // What the summary's copy of resource 2 should hold, which can be less than the player's own
  // amount.
  int32_t mEndResource2;
};

class KDScoreTable : public KDWorldFixture, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(KDScoreTable, ScoresOfOnePlayer) {
  const ScoreCase& theCase = GetParam();
  MakePlayers(2, {false, theCase.mHuman});
  mOptions.mFlagC = theCase.mScenario ? 1 : 0;
  gSimulationSeam.mGameTime = 2000;
  for (const auto& [theIndex, theMaximum] : theCase.mMaxima) P(1).mStatistics.mStats[theIndex].mMaximum = theMaximum;
  if (!theCase.mEpochSamples.empty()) P(1).mStatistics.mStats[12].mSamples = theCase.mEpochSamples;
  P(1).mResources[2] = theCase.mResource2;
  gWorld.BuildGameSummary();
  ASSERT_EQ(gWorld.mGameSummary.mEntries.size(), 2u);
  const KDPlayerStatisticsEntry& theEntry = gWorld.mGameSummary.mEntries[1];  // nature first
  EXPECT_EQ(theEntry.mScores, theCase.mScores);
  // The entry's resource 0 is the player's resource 2. A computer player's 1300 becomes 500 here,
  // while the player itself still holds 1300.
  EXPECT_EQ(theEntry.mResources[0], theCase.mEndResource2);
  EXPECT_EQ(P(1).mResources[2], theCase.mResource2);  // the player keeps what it had
}

// Rows without military statistics still expect 10 military points, which is why 10 recurs in the
// totals.
INSTANTIATE_TEST_SUITE_P(
    Scores, KDScoreTable,
    ::testing::Values(
        ScoreCase{"NoLossesDividesByOne", true, false, {{3, 4}}, {}, 0, {170, 0, 0, 170, 0}, 0},
        ScoreCase{"MilitaryInputs", true, false, {{2, 2}, {3, 6}, {4, 3}, {5, 1}, {13, 2}}, {},
                  0, {197, 0, 0, 197, 0}, 0},
        ScoreCase{"ComputerResourcesAreCutOnTheCopy", false, false, {}, {}, 1300, {10, 0, 0, 10, 0}, 500},
        ScoreCase{"Gathering", true, false, {{7, 100}, {9, 80}, {18, 20}}, {}, 0, {10 + 20 + 50, 20 + 50, 0, 10, 0}, 0},
        ScoreCase{"ScenarioKeepsWhatIsLeft", true, true, {}, {}, 500, {510, 500, 0, 10, 0}, 500},
        ScoreCase{"Technology", true, false, {{14, 3}, {16, 1}, {19, 5}}, {}, 0, {10 + 30 + 500 + 10, 0, 0, 10, 540}, 0},
        // The history prepared for the summary starts at (0, 0): the base is
        // the first real sample, 1; 2000 / 1000 x 1 + 2000 / 2000 x 3.
        ScoreCase{"ProgressWeighsBySampleTime", true, false, {}, {{1, 0}, {2, 999}, {4, 1999}}, 0,
                  {510, 0, 500, 10, 0}, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDGameSummaryTest, BuildingLeavesTheSimulationUntouched) {
  MakePlayers(4, {false, true, false, false});
  // The simulation's generator must not advance, since the summary's draws would otherwise change
  // later synchronized play. An equal generator is compared with it after the first build.
  URandom theRandom(214013, 0x80000000u, 2531011, 77);
  gSimulationSeam.mSynchronizedRandom = &theRandom;
  gSimulationSeam.mGameTime = 2000;
  gWorld.mLocalPlayerIndex = 1;
  P(1).mStatistics.mStats[24].mMaximum = 1000;
  P(2).mGameOverState = 1;
  P(3).mResources[3] = 900;
  P(2).mStatistics.mStats[3].mMaximum = 10;  // puts player 2 first after nature
  const size_t theSamples13 = P(2).mStatistics.mStats[13].mSamples.size();
  gWorld.BuildGameSummary();
  // A copy, because the second build replaces the entries.
  const auto theFirst = gWorld.mGameSummary.mEntries;
  EXPECT_EQ(theRandom, URandom(214013, 0x80000000u, 2531011, 77));
  EXPECT_EQ(P(3).mResources[3], 900);
  EXPECT_EQ(P(2).mStatistics.mStats[13].mSamples.size(), theSamples13);
  // Built again (as the world does after the statistics report): the same.
  gWorld.BuildGameSummary();
  ASSERT_EQ(gWorld.mGameSummary.mEntries.size(), theFirst.size());
  // Replays the summary's draws from the same starting state, so the second build must begin there
  // again and not continue after the first.
  URandom theExpected(214013, 0x80000000u, 2531011, 77);
  std::vector<uint32_t> theOrder;
  for (size_t i = 0; i < theFirst.size(); ++i) {
    const KDPlayerStatisticsEntry& theEntry = gWorld.mGameSummary.mEntries[i];
    EXPECT_EQ(theEntry.GetStatMaximum(24), theFirst[i].GetStatMaximum(24));
    EXPECT_EQ(theEntry.mScores, theFirst[i].mScores);
    theOrder.push_back(theEntry.mPlayerID);
    // Human entries take no draw; drawing for one here would shift the values of all computer
    // entries after it. Nature counts as a computer and draws first.
    if (theEntry.mIsHuman != 0) continue;
    const float theDraw = theExpected.Generate();
    // The factor scales player 1's maximum of 1000. A draw of 0.5 gives 825 for player 2, whose
    // state is 1, and 750 for the others.
    const double theFactor = theEntry.mGameOverState == 1 ? theDraw * 0.15 + 0.75 : theDraw * 0.3 + 0.6;
    EXPECT_EQ(theEntry.GetStat(24), static_cast<int32_t>(std::floor(theFactor * 1000.0 + 0.5))) << i;
  }
  EXPECT_EQ(theOrder, (std::vector<uint32_t>{10, 12, 11, 13}));
  // Player 1 is local but sorts behind player 2, so the index refers to the sorted entries, not to
  // the players.
  EXPECT_EQ(gWorld.mGameSummary.mLocalEntryIndex, 2u);
  EXPECT_EQ(gWorld.mGameSummary.mEntries[2].mIsLocal, 1);
}

TEST_F(KDGameSummaryTest, ALocalPlayerWhoLeftIsReplacedByTheFirstOtherEntry) {
  MakePlayers(3, {false, true, true});
  gWorld.mLocalPlayerIndex = 2;
  // Having left, player 2 gets no entry, so the local mark needs another holder: the first entry,
  // even though that is nature and the other is human.
  P(2).mHasLeft = 1;
  gWorld.BuildGameSummary();
  ASSERT_EQ(gWorld.mGameSummary.mEntries.size(), 2u);
  EXPECT_EQ(gWorld.mGameSummary.mEntries[0].mIsLocal, 1);  // nature comes first
  EXPECT_EQ(gWorld.mGameSummary.mEntries[1].mIsLocal, 0);
}

}  // namespace
