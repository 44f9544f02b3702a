// The saved game's helper sections: bodies round trip and hostile counts.
#include <array>
#include <cmath>
#include <cstring>

#include "KDSaveGameFixtures.h"
#include "kadrel/persistent/KDPCalamityHelper.h"
#include "kadrel/persistent/KDPChecksum.h"
#include "kadrel/persistent/KDPMultiplayerHelper.h"
#include "kadrel/persistent/KDPWorldHelper.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/physics/KDPhysics.h"
#include "rts/physics/RTSWindSystem.h"

namespace {

TEST(KDPChecksum, RoundTripKeepsEntriesInOrderAndTheTotal) {
  KDPChecksum theSaved(false);
  theSaved.AddChecksum("map", 5);
  theSaved.AddChecksum("player", 0xFFFFFFF0u);
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  theFile.Rewind();
  // Verbose mode starts on and must be off after the read, which shows that the flag is taken from
  // the file. The stale entry added next must vanish in the same way.
  KDPChecksum theRead(true);
  theRead.AddChecksum("stale", 1);
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.GetEntries(), theSaved.GetEntries());
  EXPECT_EQ(theRead.GetTotalChecksum(), theSaved.GetTotalChecksum());
  EXPECT_FALSE(theRead.GetIsVerboseMode());
  ESChecksum theOuter;
  // Seen from outside, the helper enters itself into another checksum under its own name.
  theRead.GetChecksum(theOuter);
  EXPECT_EQ(theOuter.GetEntries().at(0).mName, "KDPChecksum");
}

TEST(KDPChecksum, ACountBeyondTheChunkIsRefusedAndChangesNothing) {
  FSMemoryFile theFile;
  theFile.Write(static_cast<uint8_t>(1));
  // The body is a flag byte and an entry count. This count claims 268435456 entries with no byte
  // behind it, so it has to be refused before room is made for them.
  theFile.Write(static_cast<uint32_t>(0x10000000));
  theFile.Rewind();
  KDPChecksum theRead(true);
  theRead.AddChecksum("kept", 3);
  EXPECT_EQ(theRead.Restore(2, 25, theFile), kkdsgDamaged);
  // The entry present before the failed read is still there, so a refused body does not empty the
  // helper first.
  EXPECT_EQ(theRead.GetEntries().size(), 1u);
}

/// Writes the values as a world section of version 2.inMinor and reads the
/// whole body back into outRead.
void RoundTrip(const KDPWorldValues& inValues, uint32_t inMinor, KDPWorldHelper& outRead) {
  KDPWorldHelper theSaved(inValues);
  theSaved.SetTerrainEffects(nullptr);  // written from 2.50
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, inMinor, theFile), keseOK);
  theFile.Rewind();
  ASSERT_EQ(outRead.Restore(2, inMinor, theFile), keseOK);
  // Values alone would not reveal a record that was written but not read. An empty remainder
  // proves that writer and reader agree on which records this version has.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
}

TEST(KDPWorldHelper, RoundTripKeepsEveryValue) {
  KDPWorldValues theValues;
  // Teams are built in both ways, from two players and from a list, since the count of members
  // must survive as well.
  theValues.mTeams = {KDTeam(1, 2), KDTeam(std::vector<uint32_t>{3, 4, 5})};
  theValues.mWondersRequired = 3;
  theValues.mTimeOfDay = 0.75f;
  theValues.mUnitLimit = 200;
  theValues.mCounter2 = -4;
  theValues.mChatLog.push_back({10, "A", GEColor{1, 0, 0, 1}, "hello", 2});
  theValues.mRubbleAmounts = {{0x01000005u, 40}, {0x02000001u, 7}};
  theValues.mTileTerrainMap[{3, 4}] = KDTileTerrainRecord{9, {{1, 2}, {5, 1}}};
  theValues.mNightFall = 0.5f;
  theValues.mInterfaceFlag2 = 1;
  KDPWorldHelper theRead;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, 25, theRead));
  const KDPWorldValues& r = theRead.GetValues();
  ASSERT_EQ(r.mTeams.size(), 2u);
  EXPECT_EQ(r.mTeams[1].GetPlayers(), (std::vector<uint32_t>{3, 4, 5}));
  EXPECT_EQ(r.mWondersRequired, 3);
  // Exact comparison is fine for the floats here: 0.75 and 0.5 have exact binary forms and no
  // arithmetic is done on them.
  EXPECT_EQ(r.mTimeOfDay, 0.75f);
  EXPECT_EQ(r.mUnitLimit, 200);
  EXPECT_EQ(r.mCounter2, -4);
  EXPECT_EQ(r.mChatLog, theValues.mChatLog);
  EXPECT_EQ(r.mRubbleAmounts, theValues.mRubbleAmounts);
  // The map must have an entry before its first one is accessed.
  ASSERT_EQ(r.mTileTerrainMap.size(), 1u);
  EXPECT_EQ(r.mTileTerrainMap.begin()->second.mChanges, theValues.mTileTerrainMap.begin()->second.mChanges);
  EXPECT_EQ(r.mNightFall, 0.5f);
  EXPECT_EQ(r.mInterfaceFlag2, 1);
}

TEST(KDPWorldHelper, A2_17BodyHasNoCampaignFlag) {
  KDPWorldHelper theSaved{KDPWorldValues()};
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  std::vector<unsigned char> theBytes = theFile.GetBytes();
  // The flag is the last byte of a 2.25 body in which no unit order was saved, so dropping one
  // byte yields the older form.
  theBytes.pop_back();  // the campaign flag
  FSMemoryFile theOld(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDPWorldHelper theRead;
  EXPECT_EQ(theRead.Restore(2, 17, theOld), keseOK);
  EXPECT_EQ(theOld.GetRemaining(), 0u);
  // The same bytes are read as 2.25, which expects the flag and runs out of data. A new stream is
  // needed because the first one has been read to its end.
  FSMemoryFile theShort(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  EXPECT_NE(theRead.Restore(2, 25, theShort), keseOK);
}

// The order of the tick's units follows the section's other values; a body
// without it is a file written before it was kept.
struct KDPActiveOrderCase {
  const char* mName;
  KDActiveUnitOrder mOrder;
  bool mWritten;  ///< false: the body ends after the campaign flag
};

class KDPWorldHelperActiveOrder : public ::testing::TestWithParam<KDPActiveOrderCase> {};

TEST_P(KDPWorldHelperActiveOrder, RoundTripKeepsTheOrderOrItsAbsence) {
  const KDPActiveOrderCase& theCase = GetParam();
  KDPWorldValues theValues;
  theValues.mRubbleAmounts = {{0x01000005u, 40}};
  theValues.mActiveUnitOrder = theCase.mOrder;
  KDPWorldHelper theRead;
  ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, 26, theRead));
  const KDActiveUnitOrder& r = theRead.GetValues().mActiveUnitOrder;
  // An order that was not saved must come back as absent, which is different from one that was
  // saved with empty lists.
  EXPECT_EQ(r.mSaved, theCase.mWritten);
  // In the case without a saved order the list holds an id that is never written, so there is
  // nothing to compare.
  if (theCase.mWritten) EXPECT_EQ(r, theCase.mOrder);
  // The rubble amounts are read before the order, and its absence must not disturb them.
  EXPECT_EQ(theRead.GetValues().mRubbleAmounts, theValues.mRubbleAmounts);
}

// The first case lists its ids in falling order, so a reader or writer that sorted them would
// fail. The case names become part of the test names and may hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Orders, KDPWorldHelperActiveOrder,
    ::testing::Values(
        KDPActiveOrderCase{"NotActivationOrderByID",
                           {{0x02000004u, 0x01000009u, 0x01000002u}, {0x0100000Cu}, {0x01000002u}, true},
                           true},
        KDPActiveOrderCase{"AnEmptySet", {{}, {}, {}, true}, true},
        KDPActiveOrderCase{"AFileFromBeforeTheOrder", {{0x01000001u}, {}, {}, false}, false}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

// The map analysis's backlog follows the unit order from 2.30; an older
// version, or a body without the order, has no place for it.
KDAIAnalysisBacklog SampleBacklog() {
  KDAIAnalysisBacklog theBacklog;
  // Two sectors with lists of different length show that each list keeps its own count.
  theBacklog.mDirtySectors[3] = {U2DPoint{4, 5}, U2DPoint{4, 6}};
  theBacklog.mDirtySectors[9] = {U2DPoint{20, 1}};
  KDAITileObject theTree;
  theTree.mUnitId = 77;
  theTree.mTreeVariety = 2;
  theTree.mResourceAmount = 40;
  theTree.mResourceFlag = true;
  theBacklog.mSeenTiles[U2DPoint{4, 5}] = {theTree};
  // A tile that was seen and had nothing on it must stay in the map. Dropping it would make it
  // look as if it had never been seen.
  theBacklog.mSeenTiles[U2DPoint{4, 6}] = {};
  theBacklog.mPending = true;
  theBacklog.mWakeTime = 123456;
  return theBacklog;
}

TEST(KDPWorldHelper, TheAnalysisBacklogFollowsTheOrderFrom30) {
  const struct {
    uint32_t mMinor;
    bool mOrderSaved;
    bool mBacklogRead;
  } theCases[] = {{29, true, false}, {30, true, true}, {30, false, false}, {31, true, true}};
  // Each case is given the full backlog marked as saved, so when it is missing after the read, the
  // version or the absent order is the cause. At 2.30 without the order nothing of it may be
  // written either, or the round trip would leave a remainder.
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(testing::Message() << theCase.mMinor << (theCase.mOrderSaved ? " with" : " without") << " the order");
    KDPWorldValues theValues;
    theValues.mActiveUnitOrder = {{0x01000002u}, {}, {}, theCase.mOrderSaved};
    theValues.mAnalysisBacklog = SampleBacklog();
    theValues.mAnalysisBacklogSaved = true;
    KDPWorldHelper theRead;
    ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, theCase.mMinor, theRead));
    EXPECT_EQ(theRead.GetValues().mAnalysisBacklogSaved, theCase.mBacklogRead);
    if (theCase.mBacklogRead) {
      EXPECT_EQ(theRead.GetValues().mAnalysisBacklog, theValues.mAnalysisBacklog);
    } else {
      EXPECT_TRUE(theRead.GetValues().mAnalysisBacklog.IsEmpty());
    }
  }
}

TEST(KDPWorldHelper, ADamagedBacklogFailsTheSection) {
  KDPWorldValues theValues;
  theValues.mActiveUnitOrder = {{0x01000002u}, {}, {}, true};
  theValues.mAnalysisBacklog = SampleBacklog();
  theValues.mAnalysisBacklogSaved = true;
  KDPWorldHelper theSaved(theValues);
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 30, theFile), keseOK);
  // The pending byte is the fifth from the end: 2 is no flag.
  std::vector<unsigned char> theBytes = theFile.GetBytes();
  // The wake time takes the last 4 bytes, and the flag stands right before it. A value other than
  // 0 or 1 must be refused and not be taken as true.
  theBytes[theBytes.size() - 5] = 2;
  FSMemoryFile theDamaged(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDPWorldHelper theRead;
  EXPECT_EQ(theRead.Restore(2, 30, theDamaged), kkdsgDamaged);
  EXPECT_FALSE(theRead.GetValues().mAnalysisBacklogSaved);
}

// The unit list's order follows the backlog from 2.65, and the path
// manager's watch follows the order from 2.66.
TEST(KDPWorldHelper, TheUnitListOrderFollowsTheBacklogFrom65AndThePathWatchFollowsItFrom66) {
  KDUnitListOrder theOrder;
  theOrder.mWorld = {0x02000006u, 0x01000001u, 0x02000002u};
  // The runs of the three slots have 1, 3 and 0 entries, so an empty run in the list has to keep
  // its place.
  theOrder.mPlayerRuns = {{0}, {1, 3, 2}, {}};
  theOrder.mSectors = {{4, {0x01000001u, 0x02000006u}}};
  // The ids are in no sorted order, here as in the world list, because the order itself is the
  // saved information.
  theOrder.mTiles = {{130, {0x02000002u, 0x01000001u}}, {4095, {0x02000006u, 0x02000002u, 0x01000001u}}};
  theOrder.mSaved = true;
  // From 2.66 the path manager's watch follows the order.
  KDPathWatch theWatch;
  theWatch.mRepeatedRequests[0x01000001u][U2DPoint{7, 9}] = 3;
  theWatch.mRecentRequests.push_back({7, 9, 0x01000001u, 4200});
  theWatch.mNextRequestAnalysisTime = 5000;
  theWatch.mNextRepeatCheckTime = 6000;
  // 2.64 has neither record, 2.65 the order alone and 2.66 both.
  for (const uint32_t theMinor : {64u, 65u, 66u}) {
    SCOPED_TRACE(theMinor);
    KDPWorldValues theValues;
    // The order and the backlog are marked as saved because the records tested here stand behind
    // them in the section.
    theValues.mActiveUnitOrder = {{0x01000001u}, {}, {}, true};
    theValues.mAnalysisBacklogSaved = true;
    theValues.mUnitListOrder = theOrder;
    theValues.mPathWatch = theWatch;
    theValues.mPathWatchSaved = true;
    KDPWorldHelper theRead;
    ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, theMinor, theRead));
    if (theMinor >= 65) {
      EXPECT_EQ(theRead.GetValues().mUnitListOrder, theOrder);
    } else {
      EXPECT_FALSE(theRead.GetValues().mUnitListOrder.mSaved);
    }
    EXPECT_EQ(theRead.GetValues().mPathWatchSaved, theMinor >= 66);
    if (theMinor >= 66) EXPECT_EQ(theRead.GetValues().mPathWatch, theWatch);
  }
}

/// A world section's values up to the path watch, with a wind that has blown
/// a while.
KDPWorldValues ValuesWithWind() {
  KDPWorldValues theValues;
  // The records before the wind are marked as present but mostly left empty, so that the wind has
  // its place behind them.
  theValues.mActiveUnitOrder = {{0x01000001u}, {}, {}, true};
  theValues.mAnalysisBacklogSaved = true;
  theValues.mUnitListOrder.mSaved = true;
  theValues.mPathWatchSaved = true;
  RTSWindSettings theSettings;
  theSettings.mSeed = 17;
  RTSWindSystem theWind(64, 64, RTSWindSystem::kWorldCellSize, theSettings);
  // 40 steps of 0.025 make 1.0 in all. The state has then moved on from its seed, and a wind
  // started afresh could not be mistaken for the saved one.
  for (int32_t i = 0; i < 40; ++i) theWind.Update(0.025f);
  theValues.mWind = theWind.GetState();
  theValues.mWindSaved = true;
  return theValues;
}

// The wind follows the path watch from 2.76; an older section has none and
// its game keeps a fresh wind.
TEST(KDPWorldHelper, TheWindFollowsThePathWatchFrom76) {
  const KDPWorldValues theValues = ValuesWithWind();
  // The last version without the wind and the first with it. The values passed in are the same, so
  // the version alone decides.
  for (const uint32_t theMinor : {75u, 76u}) {
    SCOPED_TRACE(theMinor);
    KDPWorldHelper theRead;
    ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, theMinor, theRead));
    EXPECT_EQ(theRead.GetValues().mWindSaved, theMinor >= 76);
    if (theMinor >= 76) EXPECT_EQ(theRead.GetValues().mWind, theValues.mWind);
  }
}

// The wind is the section's last record: each damaged cell, a count the world
// never makes, or a cut record fails the section.
TEST(KDPWorldHelper, ADamagedWindFailsTheSection) {
  KDPWorldHelper theSaved(ValuesWithWind());
  theSaved.SetTerrainEffects(nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 76, theFile), keseOK);
  const std::vector<unsigned char> theBytes = theFile.GetBytes();
  // From the end: 6 cells of 6 floats, the count, the direction, the
  // generator's 4 words.
  const size_t theCells = theBytes.size() - 6 * 24;
  // In a section of 1000 bytes the cells take the last 144 and start at 856, the count is at 852
  // and the direction at 848. A record written behind the wind at this version would move them
  // all.
  const size_t theCount = theCells - 4;
  const size_t theDirection = theCount - 4;
  // Gives the bytes of a 4-byte value exactly as the file holds them. Wider types do not compile,
  // as they would overwrite the neighbouring field.
  const auto Raw = [](auto inValue) {
    static_assert(sizeof(inValue) == 4);
    std::array<unsigned char, 4> theRaw{};
    std::memcpy(theRaw.data(), &inValue, 4);
    return theRaw;
  };
  // Each case changes one word and leaves the length alone, so five cells are refused although the
  // bytes for six are there. The radius is a cell's sixth float, at offset 20, and the two radius
  // cases take the first and the last cell to show that the check covers both ends.
  const struct {
    const char* mName;
    size_t mAt;
    std::array<unsigned char, 4> mValue;
  } theCases[] = {
      {"a direction that is not a number", theDirection, Raw(std::nanf(""))},
      {"five cells", theCount, Raw(5u)},
      {"seven cells", theCount, Raw(7u)},
      {"an endless place", theCells, Raw(INFINITY)},
      {"a radius of 0", theCells + 20, Raw(0.0f)},
      {"a negative radius", theCells + 5 * 24 + 20, Raw(-3.0f)},
  };
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    // Each case starts from the intact bytes, so one damage cannot hide another.
    std::vector<unsigned char> theDamaged = theBytes;
    std::copy(theCase.mValue.begin(), theCase.mValue.end(), theDamaged.begin() + static_cast<std::ptrdiff_t>(theCase.mAt));
    FSMemoryFile theRead(theDamaged.data(), static_cast<uint32_t>(theDamaged.size()));
    KDPWorldHelper theHelper;
    EXPECT_EQ(theHelper.Restore(2, 76, theRead), kkdsgDamaged);
    // A refused wind must not be marked as present, or the game could take over a half-read state.
    EXPECT_FALSE(theHelper.GetValues().mWindSaved);
  }
  // The last float loses 3 of its 4 bytes. Any error will do here, while the damaged values above
  // must give the specific one.
  FSMemoryFile theCut(theBytes.data(), static_cast<uint32_t>(theBytes.size() - 3));
  KDPWorldHelper theHelper;
  EXPECT_NE(theHelper.Restore(2, 76, theCut), keseOK);
}

// The computer players' round follows the wind from 2.77: an older section
// has none, and its game starts the round again at the first player; a cut
// record fails the read.
TEST(KDPWorldHelper, TheComputerPlayersRoundFollowsTheWindFrom77) {
  KDPWorldValues theValues = ValuesWithWind();
  theValues.mAISchedule = {123450u, 2u};
  theValues.mAIScheduleSaved = true;
  for (const uint32_t theMinor : {76u, 77u}) {
    SCOPED_TRACE(theMinor);
    KDPWorldHelper theRead;
    ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, theMinor, theRead));
    // The wind stands before the round and is present in both versions, so it must not be lost
    // when the round is missing.
    EXPECT_EQ(theRead.GetValues().mWindSaved, true);
    EXPECT_EQ(theRead.GetValues().mAIScheduleSaved, theMinor >= 77);
    if (theMinor >= 77) EXPECT_EQ(theRead.GetValues().mAISchedule, theValues.mAISchedule);
  }
  KDPWorldHelper theSaved(theValues);
  theSaved.SetTerrainEffects(nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 77, theFile), keseOK);
  const std::vector<unsigned char> theBytes = theFile.GetBytes();
  // The cuts end the record at different depths, and none of them may pass for a section without
  // the round: the version says that it has to be there.
  for (const uint32_t theCut : {1u, 4u, 7u}) {
    SCOPED_TRACE(theCut);
    FSMemoryFile theRead(theBytes.data(), static_cast<uint32_t>(theBytes.size() - theCut));
    KDPWorldHelper theHelper;
    EXPECT_NE(theHelper.Restore(2, 77, theRead), keseOK);
    EXPECT_FALSE(theHelper.GetValues().mAIScheduleSaved);
  }
}

// The world's gather counts follow the computer players' round from 2.80:
// an older section holds none; a cut record, a count the section cannot
// hold, a unit given twice or a count below one fails the section.
TEST(KDPWorldHelper, TheGatherCountsFollowTheRoundFrom80) {
  KDPWorldValues theValues = ValuesWithWind();
  theValues.mAISchedule = {123450u, 1u};
  theValues.mAIScheduleSaved = true;
  // The ids include 0, which is a valid key here. Three entries of 8 bytes and the entry count
  // make a record of 28 bytes.
  theValues.mGatherCounts = {{0u, 2u}, {0x01000003u, 1}, {0x02000010u, 5}};
  theValues.mGatherCountsSaved = true;
  for (const uint32_t theMinor : {79u, 80u}) {
    SCOPED_TRACE(theMinor);
    KDPWorldHelper theRead;
    ASSERT_NO_FATAL_FAILURE(RoundTrip(theValues, theMinor, theRead));
    EXPECT_TRUE(theRead.GetValues().mAIScheduleSaved);
    EXPECT_EQ(theRead.GetValues().mGatherCountsSaved, theMinor >= 80);
    // Below 2.80 the counts must be empty as well as unmarked, so nothing of the values passed in
    // gets through.
    EXPECT_EQ(theRead.GetValues().mGatherCounts.size(), theMinor >= 80 ? 3u : 0u);
    if (theMinor >= 80) EXPECT_EQ(theRead.GetValues().mGatherCounts, theValues.mGatherCounts);
  }
  KDPWorldHelper theSaved(theValues);
  theSaved.SetTerrainEffects(nullptr);
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 80, theFile), keseOK);
  const std::vector<unsigned char> theBytes = theFile.GetBytes();
  // The entry count still says 3 in the first four cuts. 1 splits the last number, 4 removes it
  // and leaves its id, 8 removes the whole last entry, and 24 leaves the entry count alone. 27
  // leaves a single byte of the entry count itself.
  for (const uint32_t theCut : {1u, 4u, 8u, 24u, 27u}) {
    SCOPED_TRACE(theCut);
    FSMemoryFile theRead(theBytes.data(), static_cast<uint32_t>(theBytes.size() - theCut));
    KDPWorldHelper theHelper;
    EXPECT_NE(theHelper.Restore(2, 80, theRead), keseOK);
    EXPECT_FALSE(theHelper.GetValues().mGatherCountsSaved);
  }
  // The record's last 28 bytes: the entry count, then three (id, count).
  const size_t theRecord = theBytes.size() - 28;
  // Overwrites 4 bytes of a fresh copy, so each damaged section has exactly one wrong word and
  // keeps its length.
  const auto Patched = [&](size_t inAt, uint32_t inValue) {
    std::vector<unsigned char> theCopy = theBytes;
    std::memcpy(theCopy.data() + inAt, &inValue, sizeof(inValue));
    return theCopy;
  };
  // Within the record the ids are at 4, 12 and 20 and the counts at 8, 16 and 24. Writing 0 at 12
  // repeats the first entry's id, and 0xFFFFFFFF at 16 reads as -1. An entry count of 4 needs 32
  // bytes where 24 follow.
  const struct {
    const char* mName;
    std::vector<unsigned char> mBytes;
  } kDamaged[] = {
      {"a count the section cannot hold", Patched(theRecord, 4u)},
      {"a count far past the section", Patched(theRecord, 0x10000000u)},
      {"a unit given twice", Patched(theRecord + 12, 0u)},
      {"no workers", Patched(theRecord + 8, 0u)},
      {"fewer than none", Patched(theRecord + 16, 0xFFFFFFFFu)},
  };
  for (const auto& theCase : kDamaged) {
    SCOPED_TRACE(theCase.mName);
    FSMemoryFile theRead(theCase.mBytes.data(), static_cast<uint32_t>(theCase.mBytes.size()));
    KDPWorldHelper theHelper;
    EXPECT_EQ(theHelper.Restore(2, 80, theRead), kkdsgDamaged);
    // Entries read before the damaged one must not remain, so the map is empty and not partly
    // filled.
    EXPECT_TRUE(theHelper.GetValues().mGatherCounts.empty());
  }
}

TEST(KDPWorldHelper, AUnitListOrderBeyondItsBoundsFailsTheSection) {
  // After the world ids (none): the slot count, then one slot's run count
  // (with no slot: the sectors' count).
  const std::vector<std::pair<uint32_t, uint32_t>> theCases = {{18, 0}, {1, 129}, {1, 5}, {0, 0x10000000}};
  for (const auto& [theSlots, theRuns] : theCases) {
    SCOPED_TRACE(testing::Message() << theSlots << " slots, " << theRuns << " runs");
    KDPWorldValues theValues;
    theValues.mActiveUnitOrder = {{}, {}, {}, true};
    theValues.mAnalysisBacklogSaved = true;
    KDPWorldHelper theSaved(theValues);
    theSaved.SetTerrainEffects(nullptr);
    FSMemoryFile theFile;
    // A 2.64 body ends where the unit list order would begin. The words appended by hand are
    // therefore read as that order when the section is restored as 2.65.
    ASSERT_EQ(theSaved.Persist(2, 64, theFile), keseOK);
    theFile.Write(static_cast<uint32_t>(0));
    theFile.Write(theSlots);
    theFile.Write(theRuns);
    // The 5 runs of the third case cannot fit into the one byte that is left, so a count is also
    // checked against the data that remains.
    theFile.Write(static_cast<uint8_t>(1));  // one byte only
    theFile.Rewind();
    KDPWorldHelper theRead;
    EXPECT_EQ(theRead.Restore(2, 65, theFile), kkdsgDamaged);
  }
}

TEST(KDPWorldHelper, AnActiveUnitCountBeyondTheChunkIsRefused) {
  KDPWorldHelper theSaved{KDPWorldValues()};
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 26, theFile), keseOK);
  // Without a saved order the 2.26 body ends before it, and this word is then read as the first
  // list's count. It claims 268435456 units, and no data follows.
  theFile.Write(static_cast<uint32_t>(0x10000000));
  theFile.Rewind();
  KDPWorldHelper theRead;
  EXPECT_EQ(theRead.Restore(2, 26, theFile), kkdsgDamaged);
}

TEST(KDPWorldHelper, EveryTruncationFailsWithoutACrash) {
  KDPWorldValues theValues;
  // One chat line and one tile with a change bring texts and nested lists into the body, so the
  // cuts also fall inside those.
  theValues.mChatLog.push_back({1, "x", GEColor{}, "y", 0});
  theValues.mTileTerrainMap[{1, 1}] = KDTileTerrainRecord{2, {{1, 1}}};
  KDPWorldHelper theSaved(theValues);
  FSMemoryFile theFile;
  // 2.25 is used because a body of that version has no optional end. From 2.26 on, a cut right
  // before the unit order would be accepted as a file from before the order was kept.
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  const std::vector<unsigned char>& theBytes = theFile.GetBytes();
  // Runs from an empty body to one that lacks its last byte. The complete length is left out, as
  // it would be read without an error.
  for (uint32_t theCut = 0; theCut < theBytes.size(); ++theCut) {
    FSMemoryFile theShort(theBytes.data(), theCut);
    KDPWorldHelper theRead;
    EXPECT_NE(theRead.Restore(2, 25, theShort), keseOK) << theCut;
  }
}

TEST(KDPCalamityHelper, WithoutActiveCalamitiesTheBodyIsReadable) {
  KDPCalamityHelper theSaved;
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  theFile.Rewind();
  KDPCalamityHelper theRead;
  EXPECT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  // The reader must use up the whole body even when it holds no calamity, since a remainder would
  // mean that the two sides disagree on its form.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
}

TEST(KDPMultiplayerHelper, RoundTripCarriesTheSimulationBlockAndTheEightValues) {
  KDPhysics theSavedSimulation(nullptr, nullptr, false);
  theSavedSimulation.SeedRandom(987654);
  theSavedSimulation.mTicksExecuted = 4321;
  KDPMultiplayerHelper theSaved(&theSavedSimulation);
  // A different number in each place reveals values that are swapped or shifted.
  for (uint32_t i = 0; i < KDPMultiplayerHelper::kValueCount; ++i) theSaved.mValues[i] = i * 11;
  FSMemoryFile theFile;
  ASSERT_EQ(theSaved.Persist(2, 25, theFile), keseOK);
  FSMemoryFile theBlock;
  ASSERT_EQ(theSavedSimulation.Persist(theBlock), keseOK);
  // The simulation is written by itself to learn its length. The section must be exactly 36 bytes
  // longer, so a field added to the helper shows up here even if it is read back correctly.
  EXPECT_EQ(theFile.GetLength(), theBlock.GetLength() + 36u);
  theFile.Rewind();
  // A second simulation receives the read, so its seed and tick count can only have come from the
  // file.
  KDPhysics theLoadedSimulation(nullptr, nullptr, false);
  KDPMultiplayerHelper theRead(&theLoadedSimulation);
  ASSERT_EQ(theRead.Restore(2, 25, theFile), keseOK);
  EXPECT_EQ(theRead.mValues, theSaved.mValues);
  EXPECT_EQ(theLoadedSimulation.GetRandomSeed(), 987654u);
  EXPECT_EQ(theLoadedSimulation.mTicksExecuted, 4321u);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
}

TEST(KDPMultiplayerHelper, WithoutASimulationTheSectionIsNeitherWrittenNorRead) {
  // A helper built without a simulation depends on this global, so a simulation left behind by
  // another test would make the checks below meaningless.
  ASSERT_EQ(gPhysicsThread, nullptr);
  KDPMultiplayerHelper theHelper;
  FSMemoryFile theFile;
  EXPECT_EQ(theHelper.Persist(2, 25, theFile), keseNotInitialized);
  // The refusal comes before the first byte, so no half-written section is left in the file.
  EXPECT_EQ(theFile.GetLength(), 0u);
  // There is data to read this time, so the error is due to the absent simulation and not to an
  // empty file.
  theFile.Write(uint32_t{7});
  theFile.Rewind();
  EXPECT_EQ(theHelper.Restore(2, 25, theFile), keseNotInitialized);
}

}  // namespace
