// Player statistics: history kept or not, refusals, compaction and the
// saved record with its bounds.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/world/KDSimulationSeam.h"
#include "kadrel/player/KDPlayerPresentation.h"
#include "kadrel/player/KDPlayerStatistics.h"

namespace {

// Each test gets a fresh mStats, because gtest builds a new fixture object per test, but gWorld
// and gSimulationSeam are globals that outlive it. Tests set flags and the clock there directly,
// so the fixture has to put them back.
class KDPlayerStatisticsFixture : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early, so a flag such as mLoadingSavedGame can't stay
  // set and silence recording in the next test.
  void TearDown() override {
    gWorld.mLoadingSavedGame = false;
    gWorld.mUIManagerActive = false;
    gWorld.mGameInProgress = false;
    gWorld.mPointRule = false;
    gWorld.mPopulationAllowance = 0;
    gSimulationSeam = KDSimulationSeam{};
  }
  // SetStat takes no time argument; the sample's time comes from the seam, so the clock must be
  // set first. SetAt(12, 1, 2000) ends as the sample {1, 2000}.
  void SetAt(uint32_t inIndex, uint32_t inValue, uint32_t inTime) {
    gSimulationSeam.mGameTime = inTime;
    mStats.SetStat(inIndex, inValue);
  }
  KDPlayerStatistics mStats;
};

struct HistoryCase {
  uint32_t mIndex;
  // Includes the one sample a statistic holds before the first add: 1 + 3 = 4 with history, and
  // still 1 without.
  size_t mSamplesAfterThreeAdds;
};

class KDPlayerStatisticsHistory : public KDPlayerStatisticsFixture,
                                  public ::testing::WithParamInterface<HistoryCase> {};

TEST_P(KDPlayerStatisticsHistory, ThreeAddsKeepSamplesOnlyWithHistory) {
  const HistoryCase& theCase = GetParam();
  for (uint32_t i = 1; i <= 3; ++i) {
    // The clock moves to 100, 200 and 300, so no two adds share a time.
    gSimulationSeam.mGameTime = i * 100;
    mStats.AddToStat(theCase.mIndex, 1);
  }
  EXPECT_EQ(mStats.GetStat(theCase.mIndex), 3);
  EXPECT_EQ(mStats.GetStatMaximum(theCase.mIndex), 3u);
  EXPECT_EQ(mStats.GetStatistic(theCase.mIndex)->mSamples.size(), theCase.mSamplesAfterThreeAdds);
  // An increase lies between two neighbouring samples: 0, 1, 2, 3 gives three, and a lone sample
  // gives none even though the value has risen to 3.
  EXPECT_EQ(mStats.CountIncreases(theCase.mIndex), theCase.mSamplesAfterThreeAdds - 1);
}

// Indexes 12, 16 and 27 keep a history; 3, 24 and 28 keep just the current sample. The neighbours
// 27 and 28 fall on different sides.
INSTANTIATE_TEST_SUITE_P(Indexes, KDPlayerStatisticsHistory,
                         ::testing::Values(HistoryCase{3, 1}, HistoryCase{24, 1}, HistoryCase{12, 4},
                                           HistoryCase{16, 4}, HistoryCase{27, 4}, HistoryCase{28, 1}));

TEST_F(KDPlayerStatisticsFixture, SubtractionBelowZeroIsRefused) {
  mStats.SubtractFromStat(24, 1);
  EXPECT_EQ(mStats.GetStat(24), 0);
  mStats.AddToStat(24, 2);
  // Taking 3 from 2 is refused whole: the value stays 2 and is not clamped to 0. Taking exactly 2
  // is allowed, and the maximum then remembers the 2.
  mStats.SubtractFromStat(24, 3);
  EXPECT_EQ(mStats.GetStat(24), 2);
  mStats.SubtractFromStat(24, 2);
  EXPECT_EQ(mStats.GetStat(24), 0);
  EXPECT_EQ(mStats.GetStatMaximum(24), 2u);
}

TEST_F(KDPlayerStatisticsFixture, IndexesOutsideTheTableChangeNothing) {
  // 31 is the nearest index outside the table, and 0xFFFFFFFF is what -1 becomes as an unsigned
  // index. Reads answer 0 or null for them.
  for (uint32_t theIndex : {31u, 32u, 1000u, 0xFFFFFFFFu}) {
    mStats.AddToStat(theIndex, 5);
    mStats.SetStat(theIndex, 5);
    mStats.SubtractFromStat(theIndex, 1);
    EXPECT_EQ(mStats.GetStat(theIndex), 0);
    EXPECT_EQ(mStats.GetStatMaximum(theIndex), 0u);
    EXPECT_EQ(mStats.GetStatistic(theIndex), nullptr);
  }
}

TEST_F(KDPlayerStatisticsFixture, NothingIsRecordedWhileLoadingAndTheEditorKeepsSix) {
  gWorld.mLoadingSavedGame = true;
  mStats.AddToStat(3, 1);
  EXPECT_EQ(mStats.GetStat(3), 0);
  // Cleared before the second flag is set, so that the next refusal for index 3 can come only from
  // mUIManagerActive.
  gWorld.mLoadingSavedGame = false;
  gWorld.mUIManagerActive = true;
  mStats.AddToStat(3, 1);
  mStats.AddToStat(19, 1);
  EXPECT_EQ(mStats.GetStat(3), 0);
  EXPECT_EQ(mStats.GetStat(19), 1);
}

TEST_F(KDPlayerStatisticsFixture, EpochCompactionKeepsTheLastOfEachValue) {
  const uint32_t theValues[] = {1, 1, 2, 2, 2, 3};
  for (uint32_t i = 0; i < 6; ++i) SetAt(12, theValues[i], 1000 * (i + 1));
  // Six calls plus the initial sample make seven: setting a value equal to the current one still
  // adds a sample.
  ASSERT_EQ(mStats.GetStatistic(12)->mSamples.size(), 7u);
  mStats.CompactEpochHistory();
  // Value 1 was set at 1000 and 2000, value 2 at 3000, 4000 and 5000, value 3 at 6000. The latest
  // time of each run survives, and so does the initial {0, 0}.
  const std::vector<KDPlayerStatistic::Sample> theExpected{{0, 0}, {1, 2000}, {2, 5000}, {3, 6000}};
  EXPECT_EQ(mStats.GetStatistic(12)->mSamples, theExpected);
  EXPECT_EQ(mStats.GetStatMaximum(12), 3u);
}

TEST_F(KDPlayerStatisticsFixture, CompactionOfASingleSampleChangesNothing) {
  mStats.CompactEpochHistory();
  EXPECT_EQ(mStats.GetStatistic(12)->mSamples.size(), 1u);
}

TEST_F(KDPlayerStatisticsFixture, RecordRoundTripsAndIsBounded) {
  mStats.mName = "west";
  mStats.mLeaveTime = 77;
  SetAt(12, 2, 500);
  SetAt(3, 9, 600);
  FSMemoryFile theFile;
  ASSERT_EQ(mStats.Persist(2, 25, theFile), keseOK);
  const uint32_t theLength = theFile.GetLength();
  // Writing leaves the position at the end, so the file is rewound before it is read.
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDPlayerStatistics theRead;
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.mName, mStats.mName);
  EXPECT_EQ(theRead.mLeaveTime, 77);
  for (uint32_t i = 0; i < KDPlayerStatistics::kCount; ++i) {
    EXPECT_EQ(theRead.GetStatistic(i)->mSamples, mStats.GetStatistic(i)->mSamples) << i;
    EXPECT_EQ(theRead.GetStatMaximum(i), mStats.GetStatMaximum(i)) << i;
  }

  // Every truncation is an error and leaves the object as it was.
  for (uint32_t theCut = 0; theCut < theLength; theCut += 7) {
    std::vector<uint8_t> theBytes(theLength);
    ASSERT_EQ(theFile.SetPosition(0), keseOK);
    ASSERT_EQ(theFile.Read(theBytes.data(), theLength), keseOK);
    // The cuts go 0, 7, 14 and so on below the full length. A new target for each cut keeps one
    // failed read from hiding behind another.
    FSMemoryFile theShort(theBytes.data(), theCut);
    KDPlayerStatistics theTarget;
    EXPECT_NE(theTarget.Restore(2, 25, theShort), keseOK) << theCut;
    // The record holds 9 for statistic 3, so a 0 here shows that nothing read before the failure
    // reached the target.
    EXPECT_EQ(theTarget.GetStat(3), 0);
  }
}

TEST_F(KDPlayerStatisticsFixture, RestoreRefusesMoreStatisticsThanThePlayerKeeps) {
  // The record is written by hand in the order Restore reads it: an empty name, an int32, the
  // number of statistics, then five fields for each one, the third being its sample count. A count
  // above kCount must be refused although all its bytes are present.
  for (uint32_t theCount : {31u, 32u}) {
    FSMemoryFile theFile;
    ASSERT_EQ(UWideString().Save(theFile), keseOK);
    ASSERT_EQ(theFile.Write(int32_t{0}), keseOK);
    ASSERT_EQ(theFile.Write(theCount), keseOK);
    for (uint32_t i = 0; i < theCount; ++i) {
      ASSERT_EQ(theFile.Write(uint32_t{4}), keseOK);
      ASSERT_EQ(theFile.Write(uint8_t{0}), keseOK);
      ASSERT_EQ(theFile.Write(uint32_t{1}), keseOK);
      ASSERT_EQ(theFile.Write(uint32_t{4}), keseOK);
      ASSERT_EQ(theFile.Write(int32_t{10}), keseOK);
    }
    ASSERT_EQ(theFile.SetPosition(0), keseOK);
    KDPlayerStatistics theRead;
    const ESResult theResult = theRead.Restore(2, 25, theFile);
    EXPECT_EQ(theResult, theCount <= KDPlayerStatistics::kCount ? keseOK : keseOutOfRange) << theCount;
  }
}

TEST_F(KDPlayerStatisticsFixture, RestoreRefusesASampleCountTheFileCannotHold) {
  FSMemoryFile theFile;
  ASSERT_EQ(UWideString().Save(theFile), keseOK);
  ASSERT_EQ(theFile.Write(int32_t{0}), keseOK);
  ASSERT_EQ(theFile.Write(uint32_t{1}), keseOK);
  ASSERT_EQ(theFile.Write(uint32_t{0}), keseOK);
  ASSERT_EQ(theFile.Write(uint8_t{0}), keseOK);
  // The count promises over two thousand million samples and the file ends right after it. Restore
  // has to answer keseOutOfRange, which tells this apart from a plain read error.
  ASSERT_EQ(theFile.Write(uint32_t{0x7FFFFFFF}), keseOK);
  ASSERT_EQ(theFile.SetPosition(0), keseOK);
  KDPlayerStatistics theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theFile), keseOutOfRange);
}

}  // namespace
