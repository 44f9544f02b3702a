// Running effect events of a unit: start counts, instance removal through
// the effect service, ordered stops and the saved record.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/units/KDUnitEffectEvents.h"

namespace {

// Starts nothing and hands back no ids. Removed and ended ids go to separate lists in call order,
// so a test can check which call was made as well as its sequence.
class RecordingService : public KDUnitEffectService {
 public:
  std::vector<int32_t> StartInstances(KDUnit&, int32_t, int32_t, KDUnit*) override { return {}; }
  void RemoveInstance(int32_t inID) override { mRemoved.push_back(inID); }
  void EndInstance(int32_t inID) override { mEnded.push_back(inID); }
  std::vector<int32_t> mRemoved, mEnded;
};

// mEvents has no service argument and reaches mService through the global gUnitEffectService.
// TearDown clears that pointer because mService dies with the fixture.
class KDUnitEffectEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { gUnitEffectService = &mService; }
  void TearDown() override { gUnitEffectService = nullptr; }
  RecordingService mService;
  KDUnitEffectEvents mEvents;
};

TEST_F(KDUnitEffectEventsTest, StartedTwiceStoppedOnceKeepsRunning) {
  mEvents.AddRunningEffect({11, 12}, 35);
  mEvents.AddRunningEffect({13}, 35);  // the entry keeps its first ids
  // Two starts gave a count of 2. The first stop lowers it to 1 and answers false; the second
  // reaches 0, drops the entry and removes ids 11 and 12.
  EXPECT_FALSE(mEvents.StopRunningEffect(35));
  EXPECT_TRUE(mEvents.HasRunningEffect(35));
  EXPECT_TRUE(mService.mRemoved.empty());
  EXPECT_TRUE(mEvents.StopRunningEffect(35));
  EXPECT_FALSE(mEvents.HasRunningEffect(35));
  EXPECT_EQ(mService.mRemoved, (std::vector<int32_t>{11, 12}));
}

TEST_F(KDUnitEffectEventsTest, EmptyIdsStartNothingNewButCountARunningEvent) {
  mEvents.AddRunningEffect({}, 49);
  EXPECT_FALSE(mEvents.HasRunningEffect(49));
  mEvents.AddRunningEffect({4}, 49);
  mEvents.AddRunningEffect({}, 49);
  EXPECT_EQ(mEvents.GetEvents().at(49).mStartCount, 2);
}

TEST_F(KDUnitEffectEventsTest, StopListFromLastToFirstAndStopAll) {
  mEvents.StopRunningEffects({1, 2, 3});  // nothing runs: nothing happens
  mEvents.AddRunningEffect({1}, 10);
  mEvents.AddRunningEffect({2}, 20);
  mEvents.AddRunningEffect({3}, 30);
  // The list is walked from its end: 30 removes id 3, the unknown 99 is skipped, then 10 removes
  // id 1.
  mEvents.StopRunningEffects({10, 99, 30});
  EXPECT_EQ(mService.mRemoved, (std::vector<int32_t>{3, 1}));
  // Ending passes the ids to EndInstance but keeps the entry, unlike a stop.
  mEvents.EndRunningEffect(20);
  EXPECT_EQ(mService.mEnded, (std::vector<int32_t>{2}));
  EXPECT_TRUE(mEvents.HasRunningEffect(20));
  // This raises the count to 2, so the stop of all events has to drop the entry whatever its
  // count.
  mEvents.AddRunningEffect({}, 20);
  mEvents.StopAllRunningEffects();
  EXPECT_TRUE(mEvents.GetEvents().empty());
  EXPECT_EQ(mService.mRemoved.back(), 2);
}

TEST_F(KDUnitEffectEventsTest, RecordRoundTripAndEdges) {
  FSMemoryFile theEmpty;
  ASSERT_EQ(mEvents.SaveRunningEffects(2, 25, theEmpty), keseOK);
  EXPECT_EQ(theEmpty.GetBytes(), (std::vector<unsigned char>{0, 0, 0, 0}));

  mEvents.AddRunningEffect({7, 8}, 54);
  mEvents.AddRunningEffect({}, 54);
  mEvents.AddRunningEffect({9}, 2);
  FSMemoryFile theFile;
  ASSERT_EQ(mEvents.SaveRunningEffects(2, 25, theFile), keseOK);
  // Four bytes for the number of events, then 12 for each event's id, start count and id count,
  // and 4 for each instance id: 4 + 16 + 20 = 40.
  EXPECT_EQ(theFile.GetLength(), 4u + (12u + 4u) + (12u + 8u));  // map order: 2 before 54
  theFile.Rewind();
  KDUnitEffectEvents theCopy;
  ASSERT_EQ(theCopy.LoadRunningEffects(2, 25, theFile), keseOK);
  EXPECT_EQ(theCopy, mEvents);

  // An event read twice keeps its first entry.
  FSMemoryFile theTwice;
  for (int32_t theValue : {2, 5, 1, 1, 100, 5, 9, 1, 200}) theTwice.Write(theValue);
  theTwice.Rewind();
  KDUnitEffectEvents theDuplicate;
  ASSERT_EQ(theDuplicate.LoadRunningEffects(2, 25, theTwice), keseOK);
  EXPECT_EQ(theDuplicate.GetEvents().at(5).mInstanceIDs, (std::vector<int32_t>{100}));

  // Truncated or over-counted records fail without reading past the end.
  const std::vector<unsigned char>& theBytes = theFile.GetBytes();
  for (uint32_t theLength = 0; theLength < theBytes.size(); ++theLength) {
    FSMemoryFile theShort(theBytes.data(), theLength);
    KDUnitEffectEvents theProbe;
    EXPECT_NE(theProbe.LoadRunningEffects(2, 25, theShort), keseOK) << theLength;
  }
  FSMemoryFile theHuge;
  // The record claims 2147483647 events with no bytes behind them, which must be answered as
  // corrupt data.
  theHuge.Write(int32_t{0x7FFFFFFF});
  theHuge.Rewind();
  EXPECT_EQ(KDUnitEffectEvents().LoadRunningEffects(2, 25, theHuge), keseCorruptData);
}

}  // namespace
