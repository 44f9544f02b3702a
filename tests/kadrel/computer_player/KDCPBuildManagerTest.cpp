// The build manager: its queues and requests, bad build locations, the
// timers of its turn, the ring test that keeps passages open, and its
// record, checksum and dump.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDCPBuildManager.h"
#include "kadrel/ai/KDCPTrainingManager.h"
#include "kadrel/ai/KDComputerPlayer.h"
#include "kadrel/database/KDTableText.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/units/KDLoadUnitClasses.h"
#include "kadrel/units/KDUnitClass.h"
#include "tests/kadrel/computer_player/KDComputerPlayerFixture.h"

namespace {

// Shared ground for all the tests below. SetUp seats a player, and the tests reach its build
// manager through B(). Register and MakeWalkableMap put classes and a map into process-wide
// globals, so TearDown has to take them out again before the next test runs.
class KDCPBuildManagerTest : public KDComputerPlayerFixture {
 protected:
  void SetUp() override {
    KDComputerPlayerFixture::SetUp();
    Seat("pc");
  }
  void TearDown() override {
    // The table slots are cleared before the references are dropped, so gUnitClasses never points
    // at a released class. The map follows the same order: gWorld.mMap is a plain pointer to what
    // mMap owns, so it is nulled before the reset.
    for (int32_t theID : mRegistered) gUnitClasses[static_cast<size_t>(theID)] = nullptr;
    for (KDUnitClass* theClass : mClasses) theClass->Dereference();
    gWorld.mMap = nullptr;
    mMap.reset();
    KDComputerPlayerFixture::TearDown();
  }
  /// A building class of the id whose technology id is inTech.
  KDUnitClass* Register(int32_t inID, int32_t inTech, int32_t inFootprint = 1) {
    // The class is built from a small parsed table text, and the two fields the build manager
    // tests depend on, technology and footprint, are then set by hand. The id goes into the text
    // and also selects the slot in gUnitClasses, so both must agree.
    KDParsedTable theTable;
    std::string theError;
    EXPECT_EQ(KDParseTable("table = DBUnits\n[record]\nName = \"probe\"\nClassID = " + std::to_string(inID) +
                               "\nIsEnabled = 1\nKind = 4\nBaseHitPoints = 100\n",
                           theTable, theError),
              keseOK)
        << theError;
    KDUnitClass* const theClass = KDMakeUnitClass(4, theTable.mRecords.at(0));
    theClass->mTechTreeID = inTech;
    theClass->mFootprintSize = inFootprint;
    // Kept apart from the table slot, so TearDown can still release the class if a later Register
    // reuses the id.
    mClasses.push_back(theClass);
    gUnitClasses[static_cast<size_t>(inID)] = theClass;
    mRegistered.push_back(inID);
    return theClass;
  }
  KDCPBuildManager& B() { return C(1).GetBuildManager(); }
  /// A 16×16 map whose terrain the citizen class (define 0) walks on;
  /// returns a terrain it does not.
  int32_t MakeWalkableMap() {
    mMap = std::make_unique<KDMap>(16, 16, 3, 0);
    gWorld.mMap = mMap.get();
    const int32_t theGround = mMap->GetTile(0, 0)->GetTerrainType();
    KDUnitClass* const theWalker = Register(C(1).GetCivSpecificUnitClassID(0), 0);
    // Everything is made impassable first, then only the terrain found at (0, 0) is opened. Any
    // other terrain a test paints on a tile therefore blocks the walker.
    theWalker->mTerrainPassable.fill(0);
    theWalker->mTerrainPassable[static_cast<size_t>(theGround)] = 1;
    // The result must differ from the ground: 5 normally, 6 when the ground is itself 5.
    return theGround == 5 ? 6 : 5;
  }
  static std::vector<uint8_t> Save(const KDCPBuildManager& inManager, uint32_t inMinor = 25) {
    FSMemoryFile theFile;
    EXPECT_EQ(inManager.Persist(2, inMinor, theFile), keseOK);
    return theFile.GetBytes();
  }
  static ESResult Load(KDCPBuildManager& ioManager, const std::vector<uint8_t>& inBytes, uint32_t inMinor = 25) {
    FSMemoryFile theFile(inBytes.data(), static_cast<uint32_t>(inBytes.size()));
    const ESResult r = ioManager.Restore(2, inMinor, theFile);
    // The repair step runs only after a successful Restore; a failed read hands back its own
    // error, which the corrupt-record tests compare against.
    return r == keseOK ? ioManager.RepairAfterLoad() : r;
  }
  static std::string Dump(const KDCPBuildManager& inManager) {
    std::string theText;
    inManager.DumpOutOfSynch(theText);
    return theText;
  }
  /// A manager in the middle of a game.
  void Fill() {
    // Technology 2 puts class 300 in queue 2, and 5000 puts class 301 in queue 4. The golden dump
    // and the byte offsets further down depend on exactly this layout.
    Register(300, 2);
    Register(301, 5000);
    // The clock must be set before the bad location is added, because its clearing time is taken
    // from it: 20000 + 600000 = 620000.
    gSimulationSeam.mGameTime = 20000;
    B().RequestBuilding(300, false, false);
    B().RequestBuildingAt(301, 12, 14);
    B().SetStartingPosition(40, 41);
    B().AddBadBuildLocation({7, 8}, true);
    // Chosen as 3000 and 30000 past the clock, the distances the save and load tests expect to
    // find again.
    B().mNextTimeToCheckBuildQueue = 23000;
    B().mNextTimeToClearStuckBuilders = 50000;
  }

  std::vector<KDUnitClass*> mClasses;
  std::vector<int32_t> mRegistered;
  std::unique_ptr<KDMap> mMap;
};

struct QueueCase {
  const char* mName;
  int32_t mTech;
  // The expected queue, or -1 when the request must be refused.
  int32_t mQueue;
};
class KDCPBuildQueueIndex : public KDCPBuildManagerTest, public ::testing::WithParamInterface<QueueCase> {};
TEST_P(KDCPBuildQueueIndex, TheTechnologyNamesTheQueueAndAQueueOutsideTheFourteenIsRefused) {
  Register(400, GetParam().mTech);
  // Technologies 0 to 13 are the queue number themselves. From 1000 on, the expected queue is the
  // thousands less one: 5001 gives 5 - 1 = 4, 14000 gives 13, and 15000 would give 14, which is
  // past the last queue.
  EXPECT_EQ(KDCPBuildManager::GetQueueIndex(400), GetParam().mQueue);
  B().RequestBuilding(400, false, false);
  EXPECT_EQ(B().HasRequestForClass(400), GetParam().mQueue >= 0);
  // Guarded because a refused case has -1 here, which would become a huge index after the cast.
  if (GetParam().mQueue >= 0) EXPECT_EQ(B().mBuildQueues[static_cast<size_t>(GetParam().mQueue)].size(), 1u);
}
INSTANTIATE_TEST_SUITE_P(Cases, KDCPBuildQueueIndex,
                         ::testing::Values(QueueCase{"EpochZero", 0, 0}, QueueCase{"EpochThirteen", 13, 13},
                                           QueueCase{"Thousands", 5001, 4}, QueueCase{"LastThousands", 14000, 13},
                                           QueueCase{"PastTheLast", 15000, -1}, QueueCase{"BelowAThousand", 999, -1},
                                           QueueCase{"Negative", -3, -1}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPBuildManagerTest, AMissingClassIsNeverQueued) {
  // No class is registered under 777, so neither the forced request nor the one with a place may
  // get in.
  B().RequestBuilding(777, true, false);
  B().RequestBuildingAt(777, 3, 3);
  EXPECT_FALSE(B().HasRequestForClass(777));
}

TEST_F(KDCPBuildManagerTest, DuplicatesAreKeptOnlyWhenForcedOrAtAnotherPlace) {
  Register(300, 3);
  B().RequestBuilding(300, false, false);
  B().RequestBuilding(300, false, false);
  EXPECT_EQ(B().mBuildQueues[3].size(), 1u);
  B().RequestBuilding(300, true, false);
  B().RequestBuilding(300, true, false);
  EXPECT_EQ(B().mBuildQueues[3].size(), 3u);
  // The place is part of what makes a duplicate: (5, 6) is added once, its repeat is dropped and
  // (5, 7) is added, so the size goes from 3 to 5.
  B().RequestBuildingAt(300, 5, 6);
  B().RequestBuildingAt(300, 5, 6);
  B().RequestBuildingAt(300, 5, 7);
  EXPECT_EQ(B().mBuildQueues[3].size(), 5u);
  // At the front without force, only while none is queued.
  Register(301, 3);
  B().RequestBuilding(301, false, true);
  EXPECT_EQ(B().mBuildQueues[3].front().mType, 301);
}

TEST_F(KDCPBuildManagerTest, ABadLocationCoversSquaredDistanceTenAndNoMore) {
  gSimulationSeam.mGameTime = 5000;
  B().AddBadBuildLocation({10, 10}, false);
  // The same tile with the other flag value still leaves a single entry.
  B().AddBadBuildLocation({10, 10}, true);
  EXPECT_EQ(B().mBadBuildLocations.size(), 1u);
  EXPECT_EQ(B().mNextTimeToClearBadBuildLocations, 605000u);
  EXPECT_TRUE(B().IsNearBadBuildLocation({13, 11}));   // 9 + 1
  EXPECT_TRUE(B().IsNearBadBuildLocation({11, 13}));   // 1 + 9
  EXPECT_FALSE(B().IsNearBadBuildLocation({13, 12}));  // 9 + 4
  EXPECT_FALSE(B().IsNearBadBuildLocation({10, 14}));  // 16
}

TEST_F(KDCPBuildManagerTest, WithoutBuildRepairNothingMovesNotEvenATimer) {
  Fill();
  C(1).mBuildRepairEnabled = 0;
  const std::string theBefore = Dump(B());
  const uint32_t theSum = B().GetChecksum();
  // The time lies past every timer Fill set, the latest being 620000, so any work that slipped
  // through would change the dump or the checksum.
  B().Update(900000);
  EXPECT_EQ(Dump(B()), theBefore);
  EXPECT_EQ(B().GetChecksum(), theSum);
}

TEST_F(KDCPBuildManagerTest, TheFirstUpdateOnlyArmsTheCleanUps) {
  C(1).mBuildRepairEnabled = 1;
  B().AddBadBuildLocation({4, 4}, false);
  // Each timer is set to the update time plus its own period: 3000 for the queue, 600000 for bad
  // locations, 30000 for stuck builders and 120000 for unfinished buildings. The bad location
  // survives because its timer had not been armed yet.
  B().Update(1000);
  EXPECT_EQ(B().mNextTimeToCheckBuildQueue, 4000u);
  EXPECT_EQ(B().mNextTimeToClearBadBuildLocations, 601000u);
  EXPECT_EQ(B().mNextTimeToClearStuckBuilders, 31000u);
  EXPECT_EQ(B().mNextTimeToCheckUnfinishedBuildings, 121000u);
  EXPECT_EQ(B().mBadBuildLocations.size(), 1u);
  // Not before the queue timer has passed; then one full period later.
  B().Update(4000);
  EXPECT_EQ(B().mNextTimeToCheckBuildQueue, 4000u);
  // One past 601000, so the list is emptied. The next time counts from this update and not from
  // the missed deadline: 601001 + 600000 = 1201001.
  B().Update(601001);
  EXPECT_TRUE(B().mBadBuildLocations.empty());
  EXPECT_EQ(B().mNextTimeToClearBadBuildLocations, 1201001u);
}

TEST_F(KDCPBuildManagerTest, ARequestWhoseTechnologyIsMissingIsDropped) {
  C(1).mBuildRepairEnabled = 1;
  // Technology 0 is a valid queue number, so the request is accepted at first and only the queue
  // check inside Update removes it.
  Register(300, 0);
  B().RequestBuilding(300, false, false);
  B().Update(1000);
  EXPECT_FALSE(B().HasRequestForClass(300));
}

TEST_F(KDCPBuildManagerTest, RequestsAboveTheCurrentEpochWait) {
  Register(300, 6);
  EXPECT_FALSE(B().HasRequestsAboveCurrentEpoch());
  B().RequestBuilding(300, false, false);
  EXPECT_TRUE(B().HasRequestsAboveCurrentEpoch());
  C(1).mBuildRepairEnabled = 1;
  // The same update that drops a request with a missing technology must leave this one in queue 6.
  B().Update(1000);
  EXPECT_TRUE(B().HasRequestForClass(300));
}

TEST_F(KDCPBuildManagerTest, ResetEmptiesTheQueuesAndUnsetsHome) {
  Fill();
  B().ResetRequestPositions();
  EXPECT_FALSE(B().HasRequestForClass(300));
  EXPECT_FALSE(B().HasStartingPosition());
  EXPECT_EQ(B().mNextTimeToCheckBuildQueue, 0u);
}

// ------------------------------------------------------------ record
TEST_F(KDCPBuildManagerTest, RoundTripKeepsBytesChecksumAndDumpWithTimesRelativeToTheClock) {
  Fill();
  const std::vector<uint8_t> theBytes = Save(B());
  const std::string theDump = Dump(B());
  KDCPBuildManager theCopy(C(1).mCivilizationManager.get());
  ASSERT_EQ(Load(theCopy, theBytes), keseOK);
  // Saving the copy again must give identical bytes, which also shows that the relative times
  // survive a load at an unchanged clock.
  EXPECT_EQ(Save(theCopy), theBytes);
  // The unfinished-building timer is not saved and starts again from 0.
  theCopy.mNextTimeToCheckUnfinishedBuildings = B().mNextTimeToCheckUnfinishedBuildings;
  EXPECT_EQ(Dump(theCopy), theDump);
  EXPECT_EQ(theCopy.GetChecksum(), B().GetChecksum());
  // Loaded later, the timers keep their distance from the clock.
  gSimulationSeam.mGameTime = 70000;
  KDCPBuildManager theLater(C(1).mCivilizationManager.get());
  ASSERT_EQ(Load(theLater, theBytes), keseOK);
  // The record holds 23000 - 20000 = 3000 and 50000 - 20000 = 30000; the load adds them to the new
  // clock of 70000.
  EXPECT_EQ(theLater.mNextTimeToCheckBuildQueue, 73000u);
  EXPECT_EQ(theLater.mNextTimeToClearStuckBuilders, 100000u);
}

TEST_F(KDCPBuildManagerTest, AnOldSaveLeavesTheStuckBuilderTimerAtItsValueBeforeTheClock) {
  Fill();
  std::vector<uint8_t> theBytes = Save(B());
  theBytes.resize(theBytes.size() - 4);  // 2.19 and older end at the shore flag
  KDCPBuildManager theCopy(C(1).mCivilizationManager.get());
  // The old record has no value for this timer, yet the load still adds the clock to whatever the
  // manager held: 0 + 20000 = 20000.
  theCopy.mNextTimeToClearStuckBuilders = 0;
  ASSERT_EQ(Load(theCopy, theBytes, 19), keseOK);
  EXPECT_EQ(theCopy.mNextTimeToClearStuckBuilders, 20000u);
  EXPECT_EQ(theCopy.mStartingPosition, (U2DPoint{40, 41}));
  KDCPBuildManager theNewer(C(1).mCivilizationManager.get());
  // From minor 20 on the timer is expected, so the same shortened bytes run out and the load
  // fails.
  EXPECT_NE(Load(theNewer, theBytes, 20), keseOK);
}

TEST_F(KDCPBuildManagerTest, TheTurnAmongTheResourceCentresIsKeptFrom288AndStartsAtTheFirstBefore) {
  Fill();
  B().mResourceCenterIndex = 2;
  struct IndexCase {
    uint32_t mMinor;
    size_t mExtraBytes;
    int32_t mLoaded;
  };
  const std::vector<uint8_t> theOld = Save(B(), 85);
  for (const IndexCase& theCase : {IndexCase{85, 0, 0}, IndexCase{88, 4, 2}}) {
    SCOPED_TRACE(theCase.mMinor);
    const std::vector<uint8_t> theBytes = Save(B(), theCase.mMinor);
    ASSERT_EQ(theBytes.size(), theOld.size() + theCase.mExtraBytes);
    KDCPBuildManager theCopy(C(1).mCivilizationManager.get());
    // Set to a value neither case expects, so a load that left the index alone would be noticed.
    // Minor 85 must reset it to 0, and minor 88 must read back 2.
    theCopy.mResourceCenterIndex = 5;
    ASSERT_EQ(Load(theCopy, theBytes, theCase.mMinor), keseOK);
    EXPECT_EQ(theCopy.mResourceCenterIndex, theCase.mLoaded);
    // Without the index in the record the copy holds 0 where the source holds 2, so the
    // comparisons below apply only to the newer format.
    if (theCase.mExtraBytes == 0) continue;
    EXPECT_EQ(Save(theCopy, theCase.mMinor), theBytes);
    EXPECT_EQ(theCopy.GetChecksum(), B().GetChecksum());
    // A record cut inside the index fails.
    std::vector<uint8_t> theCut(theBytes.begin(), theBytes.end() - 2);
    KDCPBuildManager theShort(C(1).mCivilizationManager.get());
    EXPECT_NE(Load(theShort, theCut, theCase.mMinor), keseOK);
  }
}

TEST_F(KDCPBuildManagerTest, TheGoldenDumpNamesEveryField) {
  Fill();
  EXPECT_EQ(Dump(B()),
            "OUT OF SYNCH DUMP:  Build Queue Loop 2 Inner Loop, Object Type 300:    x: 0, y:0\n"
            "OUT OF SYNCH DUMP:  Build Queue Loop 4 Inner Loop, Object Type 301:    x: 12, y:14\n"
            "OUT OF SYNCH DUMP:  Bad Build Location Loop 0 X: 7 Y: 8\n"
            "OUT OF SYNCH DUMP:  Starting Position X: 40 Y: 41\n"
            "OUT OF SYNCH DUMP:  Resource Center Index: 0\n"
            "OUT OF SYNCH DUMP:  NextTimeToCheckUnfinishedBuildings: 0\n"
            "OUT OF SYNCH DUMP:  NextTimeToCheckBuildQueue: 23000\n"
            "OUT OF SYNCH DUMP:  NextTimeToClearBadBuildLocations: 620000\n"
            "OUT OF SYNCH DUMP:  NextTimeToClearStuckBuilders: 50000\n"
            "OUT OF SYNCH DUMP:  ShoreTilesCreated: 0\n");
  // 300 + 301 + 12 + 14, 7 + 8, the timers, home y and x.
  EXPECT_EQ(B().GetChecksum(), 300u + 301u + 26u + 15u + 50000u + 620000u + 23000u + 41u + 40u);
}

struct HostileCase {
  const char* mName;
  size_t mOffset;  ///< of the count word in the record of Fill()
};
class KDCPBuildHostile : public KDCPBuildManagerTest, public ::testing::WithParamInterface<HostileCase> {};
TEST_P(KDCPBuildHostile, ACountTheFileCannotHoldFailsBeforeAnythingChanges) {
  Fill();
  std::vector<uint8_t> theBytes = Save(B());
  // Words are stored low byte first, so this sets the top byte of the count and makes it at least
  // 0x0F000000 entries, far more than the file has bytes for.
  theBytes[GetParam().mOffset + 3] = 0x0F;
  KDCPBuildManager theCopy(C(1).mCivilizationManager.get());
  theCopy.SetStartingPosition(1, 2);
  EXPECT_EQ(Load(theCopy, theBytes), keseCorruptData);
  // In the bad location case the queues and home come earlier in the record, so the old home
  // surviving shows that nothing is assigned until the counts have been checked.
  EXPECT_EQ(theCopy.mStartingPosition, (U2DPoint{1, 2}));
  EXPECT_FALSE(theCopy.HasRequestForClass(300));
}
// Queue 0 is first; queue 2 holds one request (4 + 12 after queue 1); the bad
// locations follow the 14 queues (14·4 + 2·12), home and two times.
INSTANTIATE_TEST_SUITE_P(Counts, KDCPBuildHostile,
                         ::testing::Values(HostileCase{"FirstQueue", 0}, HostileCase{"FilledQueue", 8},
                                           HostileCase{"BadLocations", 14 * 4 + 2 * 12 + 16}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPBuildManagerTest, AQueuedTypePastTheClassTableIsDropped) {
  Fill();
  std::vector<uint8_t> theBytes = Save(B());
  // The request of queue 2 (after the counts of queues 0 and 1) names 3000.
  const size_t theType = 3 * 4;
  // 0x0BB8 is 3000, low byte first. Both bytes of the old 300 (0x012C) are replaced, and the upper
  // two are already zero.
  theBytes[theType] = 0xB8;
  theBytes[theType + 1] = 0x0B;
  KDCPBuildManager theCopy(C(1).mCivilizationManager.get());
  ASSERT_EQ(Load(theCopy, theBytes), keseOK);
  EXPECT_TRUE(theCopy.mBuildQueues[2].empty());
  // Only the unknown type is lost; the load succeeds and the request in queue 4 is kept.
  EXPECT_TRUE(theCopy.HasRequestForClass(301));
}

// ------------------------------------------------------------ ring test
struct RingCase {
  const char* mName;
  std::vector<U2DPoint> mBlocked;
  bool mPasses;
};
class KDCPRingTest : public KDCPBuildManagerTest, public ::testing::WithParamInterface<RingCase> {};
TEST_P(KDCPRingTest, OneBlockedRunPassesTwoFail) {
  // The footprint of 2 makes the ring 12 tiles long. A single unbroken blocked run leaves the open
  // tiles connected, while two runs split them and could close a passage.
  Register(300, 1, 2);
  const int32_t theBlocked = MakeWalkableMap();
  for (const U2DPoint& p : GetParam().mBlocked) mMap->GetTile(p.mX, p.mY)->SetTerrainType(theBlocked, p.mX, p.mY, *mMap);
  // A 2×2 footprint at (5, 5): its ring runs from (4, 4) to (7, 7).
  EXPECT_EQ(B().PassesRingTest(300, {5, 5}, 2), GetParam().mPasses);
}
// The ring is closed, so a run crossing the tile where the walk starts counts once. Tiles (4, 4)
// and (4, 6) are two runs because (4, 5) between them is open, and a fully blocked ring is one run
// and passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDCPRingTest,
    ::testing::Values(RingCase{"Open", {}, true}, RingCase{"OneRun", {{4, 4}, {4, 5}, {4, 6}}, true},
                      RingCase{"RunAcrossTheStart", {{5, 4}, {4, 4}, {4, 5}}, true},
                      RingCase{"TwoRuns", {{4, 5}, {7, 5}}, false},
                      RingCase{"TwoRunsOnOneSide", {{4, 4}, {4, 6}}, false},
                      RingCase{"AllBlocked",
                               {{4, 4}, {4, 5}, {4, 6}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {7, 6}, {7, 5}, {7, 4}, {6, 4}, {5, 4}},
                               true}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDCPBuildManagerTest, OffTheMapCountsAsBlocked) {
  Register(300, 1, 2);
  const int32_t theBlocked = MakeWalkableMap();
  // At the map's corner the ring's left and bottom sides are one run.
  EXPECT_TRUE(B().PassesRingTest(300, {0, 0}, 2));
  // A blocked tile on the ring's right side makes a second run.
  mMap->GetTile(2, 1)->SetTerrainType(theBlocked, 2, 1, *mMap);
  EXPECT_FALSE(B().PassesRingTest(300, {0, 0}, 2));
}

}  // namespace
