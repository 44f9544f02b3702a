// The lower-layer player: unit ids, the id runs of the unit list through
// registration, removal and save -> load, removal batches, the restore index
// and the checksum.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/es/ESChecksum.h"
#include "engine/es/ESVerify.h"
#include "engine/fs/FSMemoryFile.h"
#include "rts/units/RTSUnit.h"
#include "rts/world/RTSPlayer.h"

namespace {

// Drives RTSPlayer through minimal unit and player subclasses whose overrides count calls or do
// nothing. A unit id is the player number times 0x1000000 plus a 24-bit serial, and the low seven
// bits of the id choose a bucket. All units of a player form one doubly linked list in which each
// bucket's units stand together as a run. ListIDs walks that list and checks links, count and
// buckets on the way, so comparing its result also tests the structure. Removal has two steps,
// scheduling and then RemoveScheduledUnits; loading also has two, Restore and then RepairPointers.
class TestUnit : public RTSUnit {
 public:
  TestUnit() { Initialize(false); }
  void AddVisibilityHere() override { ++mVisibilityAdds; }
  void RemoveVisibilityHere() override { ++mVisibilityRemoves; }
  // Counts the calls, so that a test can see that the player's RepairPointers reached the unit
  // exactly once.
  ESResult RepairPointers(uint32_t, uint32_t) override {
    ++mRepairs;
    return keseOK;
  }
  int mVisibilityAdds = 0;
  int mVisibilityRemoves = 0;
  int mRepairs = 0;
};

/// A player whose unit records are the lower layer's part alone.
class TestPlayer : public RTSPlayer {
 public:
  using RTSPlayer::RTSPlayer;
  void RecountPopulation() override {}
  bool IsPlaying() const override { return true; }
  void ClearUnitGoals(RTSUnit*) override { ++mGoalClears; }
  // Called by the player's load for a unit record. The unit joins the list only after it has
  // loaded completely.
  ESResult RestoreUnit(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override {
    auto* theUnit = new TestUnit;
    const ESResult theResult = theUnit->Load(inMajor, inMinor, inFile);
    // A restored unit passes true, where a fresh one in Add passes false: it has to keep the id
    // read from the file.
    if (theResult == keseOK) AddUnit(theUnit, true);
    // A unit that failed to load was never added, so it is invalidated here, before its only known
    // reference is dropped.
    if (theUnit->mIsValid && theResult != keseOK) theUnit->Invalidate();
    theUnit->Dereference();  // the player holds its own reference
    return theResult;
  }
  void DropEmptyActiveGroups() override { ++mGroupDrops; }
  void ReleaseUnitFromMap(RTSUnit*) override {}
  ESResult PersistUnit(RTSUnit* inUnit, uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) override {
    return inUnit->Save(inMajor, inMinor, outFile);
  }
  int mGoalClears = 0;
  int mGroupDrops = 0;
};

/// The ids of the unit list from head to tail, checked against the links
/// and the runs on the way.
std::vector<uint32_t> ListIDs(const RTSPlayer& inPlayer) {
  std::vector<uint32_t> theIDs;
  const RTSUnit* thePrevious = nullptr;
  for (const RTSUnit* theUnit = inPlayer.GetFirstUnit(); theUnit != nullptr; theUnit = theUnit->mNextPlayerUnit) {
    // thePrevious starts as null, so the head must have no predecessor. After the loop it is the
    // last unit seen, or null for an empty list, and must equal the player's tail.
    EXPECT_EQ(theUnit->mPrevPlayerUnit, thePrevious);
    theIDs.push_back(theUnit->mUnitID);
    thePrevious = theUnit;
  }
  EXPECT_EQ(inPlayer.GetLastUnit(), thePrevious);
  EXPECT_EQ(static_cast<int32_t>(theIDs.size()), inPlayer.GetUnitCount());
  // Each bucket is one contiguous run starting at its first unit.
  for (uint32_t b = 0; b < RTSPlayer::kBucketCount; ++b) {
    const RTSPlayer::Bucket& theBucket = inPlayer.GetBucket(b);
    if (theBucket.mCount == 0) {
      EXPECT_EQ(theBucket.mFirst, nullptr);
      continue;
    }
    const RTSUnit* theUnit = theBucket.mFirst;
    for (uint32_t i = 0; i < theBucket.mCount; ++i, theUnit = theUnit->mNextPlayerUnit) {
      // ASSERT cannot be used in a function that returns a value, so the check is an EXPECT and
      // the break below keeps a wrong count from walking past the tail.
      EXPECT_NE(theUnit, nullptr);
      if (theUnit == nullptr) break;
      // The walk follows the list's own links, so a unit of another bucket inside the run fails
      // here. Serial 129 gives 129 & 0x7F = 1; the owner number lies in the top byte and does not
      // affect the bucket.
      EXPECT_EQ(theUnit->mUnitID & 0x7Fu, b);
    }
  }
  return theIDs;
}

class RTSPlayerUnits : public ::testing::Test {
 protected:
  /// Registers a new unit; the player holds the only reference.
  TestUnit* Add(RTSPlayer& ioPlayer) {
    // AddUnit takes its own reference, so the one from new can go. The returned pointer is
    // borrowed and holds good only until the player removes the unit.
    auto* theUnit = new TestUnit;
    ioPlayer.AddUnit(theUnit, false);
    theUnit->Dereference();
    return theUnit;
  }
  /// Sets the next serial so that the next unit lands in bucket inBucket.
  static void Aim(RTSPlayer& ioPlayer, uint32_t inSerial) { ioPlayer.mNextUnitSerial = inSerial; }

  // Player number 3, so the ids of its units start at 3 * 0x1000000.
  TestPlayer mPlayer{UWideString("Vela"), 3};
};

TEST_F(RTSPlayerUnits, IdsCarryTheOwnerAndTheSerialWraps) {
  TestUnit* theFirst = Add(mPlayer);
  EXPECT_EQ(theFirst->mUnitID, 3u * 0x1000000u);
  EXPECT_EQ(theFirst->mPlayer, &mPlayer);
  // The last serial that fits in 24 bits. Counting on to 0x1000000 would carry into the owner byte
  // and give an id of player 4, so the serial must return to 0.
  mPlayer.mNextUnitSerial = 0xFFFFFF;
  EXPECT_EQ(Add(mPlayer)->mUnitID, 3u * 0x1000000u + 0xFFFFFFu);
  EXPECT_EQ(mPlayer.mNextUnitSerial, 0u);
  EXPECT_EQ(Add(mPlayer)->mUnitID, 3u * 0x1000000u);  // serial 0 again, owner byte untouched

  TestPlayer theOther(UWideString("Oren"), 4);
  theOther.mNextUnitSerial = 0xFFFFFF;
  EXPECT_EQ(Add(theOther)->mUnitID, 4u * 0x1000000u + 0xFFFFFFu);
  EXPECT_EQ(theOther.FindUnitByID(3u * 0x1000000u), nullptr);
}

TEST_F(RTSPlayerUnits, RunsStayContiguousFirstNewestOldest) {
  // Serials 0, 128, 256 share bucket 0; 1 and 129 bucket 1.
  Aim(mPlayer, 0);
  TestUnit* theA = Add(mPlayer);
  Aim(mPlayer, 1);
  TestUnit* theB = Add(mPlayer);
  Aim(mPlayer, 128);
  TestUnit* theC = Add(mPlayer);
  Aim(mPlayer, 256);
  // Goes in directly behind the run's first unit and before 128: a run reads first, then newest to
  // oldest, here 0, 256, 128.
  TestUnit* theD = Add(mPlayer);
  Aim(mPlayer, 129);
  TestUnit* theE = Add(mPlayer);
  const uint32_t theBase = 3u * 0x1000000u;
  EXPECT_EQ(ListIDs(mPlayer), (std::vector<uint32_t>{theBase + 0, theBase + 256, theBase + 128, theBase + 1, theBase + 129}));
  for (TestUnit* theUnit : {theA, theB, theC, theD, theE}) EXPECT_EQ(mPlayer.FindUnitByID(theUnit->mUnitID), theUnit);
  // 384 & 0x7F is 0, so the lookup reaches a filled bucket and must reject its units by comparing
  // whole ids.
  EXPECT_EQ(mPlayer.FindUnitByID(theBase + 384), nullptr);
  EXPECT_EQ(mPlayer.GetBucket(0).mCount, 3u);
  EXPECT_EQ(mPlayer.GetBucket(1).mFirst, theB);
}

struct RemovalCase {
  // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* mName;
  std::vector<uint32_t> mRemoved;   ///< serials, in the order scheduled
  std::vector<uint32_t> mExpected;  ///< serials of the list afterwards
};

// RTSPlayerUnits already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RTSPlayerRemoval : public RTSPlayerUnits, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RTSPlayerRemoval, KeepsHeadTailAndRunsConsistent) {
  // List: 0, 256, 128 | 1, 129 | 2
  for (uint32_t theSerial : {0u, 1u, 128u, 256u, 129u, 2u}) {
    Aim(mPlayer, theSerial);
    Add(mPlayer);
  }
  const uint32_t theBase = 3u * 0x1000000u;
  for (uint32_t theSerial : GetParam().mRemoved) {
    RTSUnit* theUnit = mPlayer.FindUnitByID(theBase + theSerial);
    ASSERT_NE(theUnit, nullptr);
    mPlayer.ScheduleUnitRemoval(theUnit, false);
  }
  mPlayer.RemoveScheduledUnits();
  std::vector<uint32_t> theExpected;
  for (uint32_t theSerial : GetParam().mExpected) theExpected.push_back(theBase + theSerial);
  EXPECT_EQ(ListIDs(mPlayer), theExpected);
  EXPECT_TRUE(mPlayer.GetUnitsToRemove().empty());
  // Empty groups are dropped once for the whole batch, while goals are cleared once per removed
  // unit: "Everything" gives 1 and 6.
  EXPECT_EQ(mPlayer.mGroupDrops, 1);
  EXPECT_EQ(mPlayer.mGoalClears, static_cast<int>(GetParam().mRemoved.size()));
  for (uint32_t theSerial : GetParam().mRemoved) EXPECT_EQ(mPlayer.FindUnitByID(theBase + theSerial), nullptr);
}

// "Head" takes serial 0, which is both the list's head and the first of bucket 0, so 256 must take
// over both places. "WholeBucket" empties bucket 1, so its first pointer must become null and 128
// must link to 2. "Everything" must leave head and tail null.
INSTANTIATE_TEST_SUITE_P(
    Cases, RTSPlayerRemoval,
    ::testing::Values(RemovalCase{"Head", {0}, {256, 128, 1, 129, 2}},
                      RemovalCase{"Tail", {2}, {0, 256, 128, 1, 129}},
                      RemovalCase{"FirstOfBucket", {1}, {0, 256, 128, 129, 2}},
                      RemovalCase{"MiddleOfRun", {256}, {0, 128, 1, 129, 2}},
                      RemovalCase{"WholeBucket", {1, 129}, {0, 256, 128, 2}},
                      RemovalCase{"Everything", {2, 0, 129, 128, 1, 256}, {}}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(RTSPlayerUnits, ScheduledTwiceIsListedAndRemovedOnce) {
  TestUnit* theUnit = Add(mPlayer);
  Add(mPlayer);
  theUnit->Reference();  // watch the unit after the player lets go
  mPlayer.ScheduleUnitRemoval(theUnit, false);
  mPlayer.ScheduleUnitRemoval(theUnit, false);
  mPlayer.ScheduleUnitRemoval(theUnit, true);  // forced: still one entry
  EXPECT_EQ(mPlayer.GetUnitsToRemove().size(), 1u);
  mPlayer.RemoveScheduledUnits();
  // Two references existed before the removal, the player's and this test's. A second release for
  // the repeated scheduling would leave 0.
  EXPECT_EQ(theUnit->GetReferenceCount(), 1);  // one release only
  EXPECT_FALSE(theUnit->mIsValid);
  EXPECT_EQ(mPlayer.GetUnitCount(), 1);
  theUnit->Dereference();
}

TEST_F(RTSPlayerUnits, ForceListsAUnitMarkedButNotListed) {
  TestUnit* theUnit = Add(mPlayer);
  // The mark is set while the removal list is empty. An unforced call goes by the mark and does
  // nothing; a forced one goes by the list itself, and so adds the unit here but does not add it
  // twice in the test above.
  theUnit->mQueuedForDelete = 1;  // as restored from a file
  mPlayer.ScheduleUnitRemoval(theUnit, false);
  EXPECT_TRUE(mPlayer.GetUnitsToRemove().empty());
  mPlayer.ScheduleUnitRemoval(theUnit, true);
  EXPECT_EQ(mPlayer.GetUnitsToRemove().size(), 1u);
  mPlayer.RemoveScheduledUnits();
  EXPECT_EQ(mPlayer.GetUnitCount(), 0);
}

TEST_F(RTSPlayerUnits, AForeignUnitIsNotUnlinked) {
  Add(mPlayer);
  TestUnit theStranger;
  // The id looks like one of this player's, in bucket 77, yet the unit was never registered.
  // Removal must find that it is not in the list, report one verify failure and leave list and
  // buckets as they were.
  theStranger.mUnitID = 3u * 0x1000000u + 77u;
  // The failure count outlives a single test, so it is reset before the step that is measured.
  ESResetVerifyFailureCount();
  mPlayer.ScheduleUnitRemoval(&theStranger, false);
  mPlayer.RemoveScheduledUnits();
  EXPECT_EQ(ESGetVerifyFailureCount(), 1u);
  EXPECT_EQ(mPlayer.GetUnitCount(), 1);
  EXPECT_EQ(mPlayer.GetBucket(77).mCount, 0u);
  theStranger.Invalidate();
}

TEST_F(RTSPlayerUnits, PendingUnitsRegisterOnUpdate) {
  auto* theUnit = new TestUnit;
  mPlayer.QueuePendingUnit(theUnit);
  // The queue holds its own reference, so theUnit stays usable. After Update the count is 1 again:
  // the list's reference remains and none is left over from the queue.
  theUnit->Dereference();
  mPlayer.Update(false, true);
  EXPECT_TRUE(mPlayer.GetPendingUnits().empty());
  EXPECT_EQ(mPlayer.GetUnitCount(), 1);
  EXPECT_EQ(theUnit->GetReferenceCount(), 1);
  EXPECT_EQ(theUnit->mUnitID, 3u * 0x1000000u);
}

TEST_F(RTSPlayerUnits, SetFlagChangesSeesAllOnly) {
  mPlayer.SetColor(1.0f, 0.5f, 0.0f);
  const uint32_t thePacked = mPlayer.mPackedColor;
  mPlayer.SetFlag(1);
  EXPECT_EQ(mPlayer.mSeesAll, 1);
  EXPECT_EQ(mPlayer.mHasVision, 1);
  EXPECT_EQ(mPlayer.mPackedColor, thePacked);
  // 0.3 is 0.6 of the green 0.5 set above.
  EXPECT_FLOAT_EQ(mPlayer.mDarkColor.mGreen, 0.3f);
}

TEST_F(RTSPlayerUnits, ChecksumOfCountNumberAndSerial) {
  Add(mPlayer);
  Add(mPlayer);
  ESChecksum theChecksum;
  mPlayer.GetChecksum(theChecksum);
  const auto& theEntries = theChecksum.GetEntries();
  ASSERT_EQ(theEntries.size(), 3u);
  EXPECT_EQ(theEntries[1].mName, "RTSPlayer-HashChecksum");
  EXPECT_EQ(theEntries[1].mValue, 0u);
  EXPECT_EQ(theEntries[2].mName, "RTSPlayer");
  // Two units, the player number 3 counted ten times, and the next serial, which is 2 after
  // serials 0 and 1.
  EXPECT_EQ(theEntries[2].mValue, 2u + 30u + 2u);
  EXPECT_EQ(theEntries[0].mValue, mPlayer.mName.GetChecksumValue());
}

class RTSPlayerRecord : public RTSPlayerUnits {
 protected:
  void Fill() {
    mPlayer.SetColor(0.25f, 0.5f, 1.0f);
    mPlayer.mCommID = 2;
    mPlayer.mIsObserver = 1;
    // Runs made in bucket order: 5, 133, 261 | 6 | 7, 135
    for (uint32_t theSerial : {5u, 133u, 261u, 6u, 7u, 135u}) {
      Aim(mPlayer, theSerial);
      Add(mPlayer);
    }
    // No unit has a serial near 300, so the load can only get this value from the record, not from
    // the highest unit id.
    Aim(mPlayer, 300);
  }
  FSMemoryFile Save() {
    FSMemoryFile theFile;
    EXPECT_EQ(mPlayer.Persist(2, 25, theFile), keseOK);
    // Writing leaves the position at the end; Restore has to read from the start.
    theFile.Rewind();
    return theFile;
  }
};

TEST_F(RTSPlayerRecord, SaveLoadKeepsTheListOrderAndReleasesTheIndex) {
  Fill();
  FSMemoryFile theFile = Save();
  TestPlayer theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  // The load must use up the record exactly; a leftover would mean that saving and loading
  // disagree on the layout.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(ListIDs(theCopy), ListIDs(mPlayer));
  EXPECT_EQ(theCopy.mNumber, 3u);
  EXPECT_EQ(theCopy.mNextUnitSerial, 300u);
  EXPECT_EQ(theCopy.mCommID, 2);
  EXPECT_EQ(theCopy.mIsObserver, 1);
  EXPECT_EQ(theCopy.mName, UWideString("Vela"));
  EXPECT_EQ(theCopy.mPackedColor, mPlayer.mPackedColor);
  EXPECT_EQ(theCopy.mPackedDarkColor, mPlayer.mPackedDarkColor);

  // While the load runs the index holds one more reference per unit.
  ASSERT_NE(theCopy.GetUnitIndex(), nullptr);
  RTSUnit* theUnit = theCopy.GetFirstUnit();
  // One reference is the list's and one the index's. RepairPointers ends the load: it repairs the
  // units, then drops the index with its references.
  EXPECT_EQ(theUnit->GetReferenceCount(), 2);
  EXPECT_EQ(theCopy.RepairPointers(2, 25), keseOK);
  // The cast holds because TestPlayer::RestoreUnit creates nothing but TestUnit objects.
  EXPECT_EQ(static_cast<TestUnit*>(theUnit)->mRepairs, 1);
  EXPECT_EQ(theCopy.GetUnitIndex(), nullptr);
  EXPECT_EQ(theCopy.mUnitIndexBuilt, 0);
  EXPECT_EQ(theUnit->GetReferenceCount(), 1);

  // Save -> load -> save gives the same bytes; the checksums agree.
  FSMemoryFile theAgain;
  ASSERT_EQ(theCopy.Persist(2, 25, theAgain), keseOK);
  // Comparing bytes also covers saved fields that have no check of their own above.
  EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes());
  ESChecksum theFirst, theSecond;
  std::vector<std::string> theDifferences;
  mPlayer.GetChecksum(theFirst);
  theCopy.GetChecksum(theSecond);
  EXPECT_TRUE(theFirst.Compare(theSecond, theDifferences));
}

TEST_F(RTSPlayerRecord, RemovalThenSaveLoadKeepsOrder) {
  Fill();
  // Bucket 5 then starts with 261, followed by the older 133, so the run's first unit is no longer
  // its oldest. The load must still give 261, 133.
  mPlayer.ScheduleUnitRemoval(mPlayer.FindUnitByID(3u * 0x1000000u + 5u), false);  // head and first of its run
  mPlayer.RemoveScheduledUnits();
  FSMemoryFile theFile = Save();
  TestPlayer theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(ListIDs(theCopy), ListIDs(mPlayer));
  theCopy.RepairPointers(2, 25);
}

// A run whose bucket emptied and filled again moves to the list's end; a
// load rebuilds the runs in bucket order, and the saved run order puts them
// back.
TEST_F(RTSPlayerRecord, ARefilledRunComesBackAtTheEndOnceItsOrderIsRestored) {
  Fill();
  RTSUnit* const theSix = mPlayer.FindUnitByID(3u * 0x1000000u + 6u);
  mPlayer.ScheduleUnitRemoval(theSix, false);
  mPlayer.RemoveScheduledUnits();
  Aim(mPlayer, 134);  // bucket 6 again: its run now follows bucket 7's
  Add(mPlayer);
  // The run order names the buckets as the list meets them, each by its number: 5, 7, 6.
  const std::vector<uint8_t> theRuns = mPlayer.GetRunOrder();
  EXPECT_EQ(theRuns, (std::vector<uint8_t>{5, 7, 6}));
  FSMemoryFile theFile = Save();
  TestPlayer theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theCopy.GetRunOrder(), (std::vector<uint8_t>{5, 6, 7}));
  ASSERT_TRUE(theCopy.RestoreRunOrder(theRuns));
  EXPECT_EQ(ListIDs(theCopy), ListIDs(mPlayer));
  EXPECT_EQ(theCopy.GetLastUnit()->mUnitID, 3u * 0x1000000u + 134u);
  // Moving whole runs must leave each bucket's first pointer on the same unit.
  EXPECT_EQ(theCopy.GetBucket(7).mFirst, theCopy.FindUnitByID(3u * 0x1000000u + 7u));
  theCopy.RepairPointers(2, 25);
}

TEST_F(RTSPlayerRecord, AnOrderThatDoesNotNameEveryRunOnceIsRefused) {
  Fill();
  const std::vector<uint32_t> theBefore = ListIDs(mPlayer);
  // In turn: bucket 7 is missing, 7 is named twice, 8 has no units, 200 is no bucket number, and
  // nothing is named at all.
  const std::vector<std::vector<uint8_t>> theOrders = {
      {5, 6}, {5, 6, 7, 7}, {5, 6, 7, 8}, {5, 6, 200}, {}};
  for (const std::vector<uint8_t>& theOrder : theOrders) {
    EXPECT_FALSE(mPlayer.RestoreRunOrder(theOrder)) << theOrder.size();
    // A refused order must leave the list untouched, so it has to be checked in full before any
    // run is relinked.
    EXPECT_EQ(ListIDs(mPlayer), theBefore);
  }
  EXPECT_TRUE(mPlayer.RestoreRunOrder({7, 5, 6}));
  EXPECT_EQ(mPlayer.GetRunOrder(), (std::vector<uint8_t>{7, 5, 6}));
  EXPECT_EQ(mPlayer.GetFirstUnit()->mUnitID, 3u * 0x1000000u + 7u);
}

TEST_F(RTSPlayerRecord, ASavedColourThatIsNotANumberPacksToDefinedChannels) {
  // Red NaN, green below 0, blue infinite: each channel is held in 0..255.
  mPlayer.mColor = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::infinity(), 1.0f};
  FSMemoryFile theFile = Save();
  TestPlayer theCopy;
  ASSERT_EQ(theCopy.Restore(2, 25, theFile), keseOK);
  // Blue is the lowest byte and is held at 255; NaN and minus infinity both become 0. Darkening
  // leaves blue infinite, so the dark colour packs to the same value.
  EXPECT_EQ(theCopy.mPackedColor, 0x000000FFu);
  EXPECT_EQ(theCopy.mPackedDarkColor, 0x000000FFu);
  theCopy.SetColor(0.5f, std::numeric_limits<float>::quiet_NaN(), 1.0f);
  // Red 0.5 becomes 0x80 in the third byte, green NaN becomes 0 and blue 1.0 becomes 0xFF.
  EXPECT_EQ(theCopy.mPackedColor, 0x008000FFu);
}

TEST_F(RTSPlayerRecord, DamagedFilesFailWithoutCrashOrLeak) {
  Fill();
  const std::vector<unsigned char> theBytes = Save().GetBytes();
  // Each length is short of the full record, so every cut must fail, wherever it falls. The index
  // must be gone as well, since no RepairPointers follows a failed load.
  for (uint32_t theLength = 0; theLength < theBytes.size(); theLength += 3) {
    FSMemoryFile theShort(theBytes.data(), theLength);
    TestPlayer theCopy;
    EXPECT_NE(theCopy.Restore(2, 25, theShort), keseOK) << theLength;
    EXPECT_EQ(theCopy.GetUnitIndex(), nullptr);
  }
  // A bucket count larger than the file can hold is refused before reading.
  std::vector<unsigned char> theHuge = theBytes;
  // Counted from the end: one closing byte, six unit records of 19 bytes and 128 bucket counts of
  // 4 bytes, 627 bytes in all. That is the start of bucket 0's count, so any change to the
  // record's layout must be followed here.
  const size_t theFirstBucket = theHuge.size() - 1 - (6 * 19 + 128 * 4);
  // This is the high byte of a little-endian count. Bucket 0 is empty, so the count goes from 0 to
  // 0x7F000000.
  theHuge[theFirstBucket + 3] = 0x7F;
  FSMemoryFile theFile(theHuge.data(), static_cast<uint32_t>(theHuge.size()));
  TestPlayer theCopy;
  EXPECT_EQ(theCopy.Restore(2, 25, theFile), keseCorruptData);
  // A player number outside the world's slots.
  std::vector<unsigned char> theNumber = theBytes;
  // Byte 6 belongs to the player number, which is 3 in the saved record. theCopy has just refused
  // a load and is used again, so a failed Restore must not get in the way of the next.
  theNumber[6] = 17;
  FSMemoryFile theNumberFile(theNumber.data(), static_cast<uint32_t>(theNumber.size()));
  EXPECT_EQ(theCopy.Restore(2, 25, theNumberFile), keseCorruptData);
}

}  // namespace
