// The map analysis's backlog as a saved game keeps it: a loaded analysis that
// reads the changed tiles the saved way is the saved one and repairs alike;
// the record round trips and refuses a damaged one whole.
#include <gtest/gtest.h>

#include <random>
#include <tuple>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIAnalysisBacklog.h"
#include "kadrel/ai/KDPathManager.h"
#include "kadrel/world/KDWorld.h"
#include "tests/kadrel/ai/KDAIAreaStageFixtures.h"

namespace {

/// The ids the analysis gives every tile: sub-sector and path area.
using KDTestIdGrid = std::vector<std::tuple<uint16_t, uint16_t>>;

KDTestIdGrid IdsOfAnalysis(int32_t inSize) {
  KDTestIdGrid theIds;
  for (int32_t theX = 0; theX < inSize; ++theX) {
    for (int32_t theY = 0; theY < inSize; ++theY) {
      const KDAIPathArea* theArea = gContinentManager.GetPathAreaAtPoint(U2DPoint{theX, theY});
      theIds.emplace_back(gContinentManager.GetPathSubSectorIdAtTile(theX, theY),
                          theArea != nullptr ? theArea->GetPathAreaId() : uint16_t{0});
    }
  }
  return theIds;
}

class KDAIAnalysisBacklogTest : public KDAIAreaStageTest,
                                public ::testing::WithParamInterface<std::tuple<KDTestMapKind, uint32_t>> {
 protected:
  void TearDown() override {
    gPathManager.RestoreAnalysisPending(false, 0);
    KDAIAreaStageTest::TearDown();
  }
  /// The analysis of a loaded game: the continents, the saved reads, the
  /// areas, then the backlog, as game start runs them.
  void AnalyzeAsLoaded(const KDAIAnalysisBacklog& inBacklog) {
    gContinentManager.AnalyzeContinents(*mMap);
    gContinentManager.ReadSavedWay(*mMap, inBacklog.mSeenTiles);
    KDAIAreaStageInputs theInputs;
    theInputs.mPlayerCount = 8;
    gContinentManager.AnalyzeAreas(*mMap, theInputs);
    gContinentManager.RestoreBacklog(inBacklog);
  }
};

TEST_P(KDAIAnalysisBacklogTest, ALoadedAnalysisIsTheSavedOneAndRepairsAlike) {
  const auto [theKind, theSeed] = GetParam();
  std::mt19937 theRandom(theSeed);
  AnalyzeAll(KDTestGenerateMap(theKind, 31, theRandom));
  const int32_t theSize = mMap->GetTilesPerSide();
  // Buildings, walls and gates placed and taken away, trees felled: the
  // tiles are dirty, the analysis has not repaired them yet.
  for (int32_t theEdit = 0; theEdit < 10; ++theEdit) ApplyRandomEdit(theRandom);
  gPathManager.RestoreAnalysisPending(true, 4321);
  ASSERT_FALSE(gContinentManager.GetDirtySectors().empty());
  const KDAIAnalysisBacklog theBacklog = gContinentManager.GetBacklog();
  EXPECT_TRUE(theBacklog.mPending);
  EXPECT_EQ(theBacklog.mWakeTime, 4321u);
  // Every changed tile keeps what the analysis had read there.
  for (const auto& [theId, theTiles] : theBacklog.mDirtySectors) {
    for (const U2DPoint& theTile : theTiles) EXPECT_EQ(theBacklog.mSeenTiles.count(theTile), 1u) << theTile.mX << "," << theTile.mY;
  }
  const KDTestIdGrid theSavedIds = IdsOfAnalysis(theSize);
  const KDAIAnalysisPicture theSavedPicture = KDTestPictureOfAnalysis(theSize);

  FSMemoryFile theFile;
  ASSERT_EQ(theBacklog.Persist(theFile), keseOK);
  theFile.Rewind();
  KDAIAnalysisBacklog theRead;
  ASSERT_EQ(theRead.Restore(theFile), keseOK);
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  EXPECT_EQ(theRead, theBacklog);

  RepairAll();
  EXPECT_TRUE(gContinentManager.GetSeenTiles().empty());
  const KDTestIdGrid theRepairedIds = IdsOfAnalysis(theSize);
  const KDAIAnalysisPicture theRepairedPicture = KDTestPictureOfAnalysis(theSize);

  gPathManager.RestoreAnalysisPending(false, 0);
  AnalyzeAsLoaded(theRead);
  EXPECT_EQ(IdsOfAnalysis(theSize), theSavedIds);
  EXPECT_EQ(KDTestPictureOfAnalysis(theSize), theSavedPicture);
  EXPECT_EQ(gContinentManager.GetDirtySectors(), theBacklog.mDirtySectors);
  EXPECT_EQ(gContinentManager.GetSeenTiles(), theBacklog.mSeenTiles);
  EXPECT_TRUE(gPathManager.IsAnalysisPending());
  EXPECT_EQ(gPathManager.GetAnalysisWakeTime(), 4321u);
  // The same sectors repaired give the same analysis, ids and all.
  RepairAll();
  EXPECT_EQ(IdsOfAnalysis(theSize), theRepairedIds);
  EXPECT_EQ(KDTestPictureOfAnalysis(theSize), theRepairedPicture);
}

INSTANTIATE_TEST_SUITE_P(KindsAndSeeds, KDAIAnalysisBacklogTest,
                         ::testing::Combine(::testing::Values(KDTestMapKind::kForests, KDTestMapKind::kWallsWithGates,
                                                              KDTestMapKind::kIslands),
                                            ::testing::Values(3u, 8u)));

class KDAIAnalysisBacklogRestoreTest : public KDAIAreaStageTest {
 protected:
  void TearDown() override {
    gPathManager.RestoreAnalysisPending(false, 0);
    KDAIAreaStageTest::TearDown();
  }
};

TEST_F(KDAIAnalysisBacklogRestoreTest, EntriesTheMapDoesNotHaveAreDropped) {
  AnalyzeAll({".........", ".........", ".........", ".........", ".........", ".........", ".........",
              ".........", "........."});
  const uint16_t theSector = gContinentManager.GetPathSectorAtPoint(U2DPoint{2, 2})->GetId();
  KDAIAnalysisBacklog theBacklog;
  // A tile of the sector, one off the map, one of another sector listed
  // under it, and a sector the map does not have.
  theBacklog.mDirtySectors[theSector] = {U2DPoint{2, 2}, U2DPoint{500, 2}};
  const KDAIPathSector* theOther = gContinentManager.GetPathSectorAtPoint(U2DPoint{8, 8});
  if (theOther != nullptr && theOther->GetId() != theSector) theBacklog.mDirtySectors[theSector].push_back(U2DPoint{8, 8});
  theBacklog.mDirtySectors[60000] = {U2DPoint{1, 1}};
  theBacklog.mSeenTiles[U2DPoint{2, 2}] = {KDTestTree(1)};
  theBacklog.mSeenTiles[U2DPoint{3, 3}] = {KDTestTree(2)};  // not a changed tile
  theBacklog.mSeenTiles[U2DPoint{500, 2}] = {};
  theBacklog.mPending = true;
  theBacklog.mWakeTime = 99;
  gContinentManager.RestoreBacklog(theBacklog);
  const std::map<uint16_t, std::vector<U2DPoint>> theKept = {{theSector, {U2DPoint{2, 2}}}};
  EXPECT_EQ(gContinentManager.GetDirtySectors(), theKept);
  const KDAISeenTileObjects theSeen = {{U2DPoint{2, 2}, {KDTestTree(1)}}};
  EXPECT_EQ(gContinentManager.GetSeenTiles(), theSeen);
  // The kept entry repairs as any other.
  RepairAll();
  EXPECT_TRUE(gContinentManager.GetSeenTiles().empty());
}

TEST_F(KDAIAnalysisBacklogRestoreTest, ANewMapClearsTheAnalysisOfTheMapItReplaces) {
  const std::vector<std::string> theRows = {".......", ".AA....", ".AA....", ".......", "...T...", ".......", "......."};
  AnalyzeAll(theRows);
  ObjectsAt(4, 4).clear();
  gContinentManager.AddDirtyTiles({U2DPoint{4, 4}});
  ASSERT_FALSE(gContinentManager.GetDirtySectors().empty());
  ASSERT_FALSE(gContinentManager.GetSeenTiles().empty());
  // The world's own map, if an earlier test left one, is not this test's.
  RTSMap* const theHeld = gWorld.mMap;
  gWorld.mMap = nullptr;
  KDMap* const theFirst = mMap.release();
  gWorld.SetMap(theFirst);
  // Setting the analysed map again keeps its analysis.
  gWorld.SetMap(theFirst);
  ASSERT_EQ(gContinentManager.GetMap(), theFirst);
  ASSERT_FALSE(gContinentManager.GetDirtySectors().empty());
  // Another map (the editor's new map, a game's map) deletes the first: its
  // analysis, sectors and dirty tiles go with it.
  gWorld.SetMap(KDMakeTestMap(theRows).release());
  EXPECT_EQ(gContinentManager.GetMap(), nullptr);
  EXPECT_TRUE(gContinentManager.GetDirtySectors().empty());
  EXPECT_TRUE(gContinentManager.GetSeenTiles().empty());
  EXPECT_EQ(gContinentManager.GetPathSectorAtPoint(U2DPoint{4, 4}), nullptr);
  // Marking tiles and repairing read nothing of the deleted map.
  gContinentManager.AddDirtyTiles({U2DPoint{4, 4}, U2DPoint{1, 1}});
  EXPECT_TRUE(gContinentManager.GetDirtySectors().empty());
  EXPECT_TRUE(gContinentManager.RepairStep());
  gWorld.SetMap(nullptr);
  gWorld.mMap = theHeld;
}

/// A record with every part filled, and its bytes.
KDAIAnalysisBacklog SampleBacklog() {
  KDAIAnalysisBacklog theBacklog;
  theBacklog.mDirtySectors[2] = {U2DPoint{1, 2}, U2DPoint{3, 4}};
  theBacklog.mDirtySectors[7] = {U2DPoint{30, 31}};
  KDAITileObject theGate = KDTestGate(12, 2);
  theGate.mGateLocked = true;
  theGate.mHidden = true;
  theBacklog.mSeenTiles[U2DPoint{1, 2}] = {KDTestTree(3), KDTestBuilding(5, 1)};
  theBacklog.mSeenTiles[U2DPoint{3, 4}] = {};
  theBacklog.mSeenTiles[U2DPoint{30, 31}] = {theGate};
  theBacklog.mPending = true;
  theBacklog.mWakeTime = 0x01020304;
  return theBacklog;
}

std::vector<uint8_t> BytesOf(const KDAIAnalysisBacklog& inBacklog) {
  FSMemoryFile theFile;
  EXPECT_EQ(inBacklog.Persist(theFile), keseOK);
  return theFile.GetBytes();
}

void PutWord(std::vector<uint8_t>& ioBytes, size_t inAt, uint32_t inValue) {
  for (size_t i = 0; i < 4; ++i) ioBytes[inAt + i] = static_cast<uint8_t>(inValue >> (8 * i));
}

TEST(KDAIAnalysisBacklogRecord, ADamagedRecordIsRefusedWhole) {
  const KDAIAnalysisBacklog theSample = SampleBacklog();
  const std::vector<uint8_t> theBytes = BytesOf(theSample);
  // Offsets: sector count 0; sector 2 at 4 (id, count at 6, tiles from 10);
  // sector 7 at 26 (count at 28, tile at 32); the seen count at 40, the
  // first seen tile at 44 (its object count at 52).
  ASSERT_EQ(theBytes.size(), 4u + (2 + 4 + 16) + (2 + 4 + 8) + 4 + (12 + 2 * 25) + 12 + (12 + 25) + 1 + 4);
  const struct {
    const char* mName;
    size_t mAt;
    uint32_t mValue;
    bool mByte;
  } theCases[] = {
      {"sector count past the record", 0, 0x10000000u, false},
      {"tile count past the record", 6, 0x20000000u, false},
      {"a negative tile", 10, 0xFFFFFFFFu, false},
      {"a tile beyond any map", 14, 0x00100000u, false},
      {"sectors out of order", 26, 1, false},  // the id's two bytes: 1 after 2
      {"seen count past the record", 40, 0x08000000u, false},
      {"objects on a tile past the bound", 52, KDAIAnalysisBacklog::kMaxObjectsPerTile + 1, false},
      {"pending is no flag", theBytes.size() - 5, 2, true},
  };
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    std::vector<uint8_t> theDamaged = theBytes;
    if (theCase.mByte) {
      theDamaged[theCase.mAt] = static_cast<uint8_t>(theCase.mValue);
    } else if (theCase.mAt == 26) {
      theDamaged[26] = 1;
      theDamaged[27] = 0;
    } else {
      PutWord(theDamaged, theCase.mAt, theCase.mValue);
    }
    FSMemoryFile theFile(theDamaged.data(), static_cast<uint32_t>(theDamaged.size()));
    KDAIAnalysisBacklog theRead = theSample;
    theRead.mWakeTime = 5;
    const KDAIAnalysisBacklog theBefore = theRead;
    EXPECT_NE(theRead.Restore(theFile), keseOK);
    EXPECT_EQ(theRead, theBefore);
  }
  // Every cut fails and leaves the backlog as it was.
  for (size_t theCut = 0; theCut < theBytes.size(); ++theCut) {
    FSMemoryFile theShort(theBytes.data(), static_cast<uint32_t>(theCut));
    KDAIAnalysisBacklog theRead;
    EXPECT_NE(theRead.Restore(theShort), keseOK) << theCut;
    EXPECT_TRUE(theRead.IsEmpty()) << theCut;
  }
  // The whole record reads back what was written.
  FSMemoryFile theWhole(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDAIAnalysisBacklog theRead;
  ASSERT_EQ(theRead.Restore(theWhole), keseOK);
  EXPECT_EQ(theRead, theSample);
}

}  // namespace
