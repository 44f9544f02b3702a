// The computer player's map places: adjacency, the area off the analysed
// map, the 20-byte record and its relink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/ai/KDAIArea.h"
#include "kadrel/ai/KDAIContinent.h"
#include "kadrel/ai/KDAIContinentManager.h"
#include "kadrel/ai/KDCPILocation.h"
#include "tests/kadrel/computer_player/KDCPCombatFixture.h"

namespace {

// A location holds a tile, an area id with its type, and a player index, and this helper fills in
// the five numbers. The first tests need no map: they check adjacency, the area refresh off the
// map, copying and the byte layout. The relink tests analyse a real map first, because
// RepairPointers looks up the area at the tile in the global continent manager. A load is Restore
// followed by RepairPointers, since an area id from an earlier analysis may no longer fit.
KDCPILocation Place(int32_t inX, int32_t inY, int32_t inID, int32_t inType, int32_t inPlayer) {
  KDCPILocation theLocation(U2DPoint{inX, inY});
  theLocation.mAreaID = inID;
  theLocation.mAreaType = inType;
  theLocation.mPlayerIndex = inPlayer;
  return theLocation;
}

struct LocationAdjacencyCase {
  const char* mName;
  int32_t mDX;
  int32_t mDY;
  bool mAdjacent;
};
class KDCPILocationAdjacency : public ::testing::TestWithParam<LocationAdjacencyCase> {};
// The question is asked from both sides, so the answer must not depend on which location is
// compared with which.
TEST_P(KDCPILocationAdjacency, NeighboursLieWithinOneTileOnBothAxes) {
  const KDCPILocation a = Place(10, 10, 0, 0, 0);
  const KDCPILocation b = Place(10 + GetParam().mDX, 10 + GetParam().mDY, 0, 0, 0);
  EXPECT_EQ(a.IsAdjacentTo(b), GetParam().mAdjacent);
  EXPECT_EQ(b.IsAdjacentTo(a), GetParam().mAdjacent);
}
// Both axes must be within one tile. The step (-1, 1) passes, while (1, -2) fails on its second
// axis alone.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPILocationAdjacency,
                         ::testing::Values(LocationAdjacencyCase{"Same", 0, 0, true},
                                           LocationAdjacencyCase{"Diagonal", -1, 1, true},
                                           LocationAdjacencyCase{"TwoAcross", 2, 0, false},
                                           LocationAdjacencyCase{"TwoDown", 1, -2, false}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct LocationOffMapCase {
  const char* mName;
  int32_t mX;
  int32_t mY;
  int32_t mType;
};
class KDCPILocationOffMap : public ::testing::TestWithParam<LocationOffMapCase> {};
// Only the type is given up. The id 77 and the player 2 stay, so after a refresh off the map a
// leftover id does not mean that an area is named.
TEST_P(KDCPILocationOffMap, OffTheAnalysedMapTheTypeFallsToNoneAndTheIdStays) {
  KDCPILocation theLocation = Place(GetParam().mX, GetParam().mY, 77, GetParam().mType, 2);
  theLocation.RefreshArea();
  EXPECT_EQ(theLocation.mAreaType, KDCPILocation::kNone);
  EXPECT_EQ(theLocation.mAreaID, 77);
  EXPECT_EQ(theLocation.mPlayerIndex, 2);
}
// Each row starts from a different type, so the fall to none does not hang on one kind of area.
// The tiles lie before the first column, before the first row and far past the edge.
INSTANTIATE_TEST_SUITE_P(Cases, KDCPILocationOffMap,
                         ::testing::Values(LocationOffMapCase{"NegativeX", -1, 5, KDCPILocation::kContinent},
                                           LocationOffMapCase{"NegativeY", 5, -1, KDCPILocation::kArmy},
                                           LocationOffMapCase{"TownPastTheEdge", 100000, 5, KDCPILocation::kTown}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST(KDCPILocation, CopiesCarryEveryMemberAndResetClearsThem) {
  const KDCPILocation a = Place(3, -4, 12, KDCPILocation::kTown, 6);
  // The values go through assignment and then through the copy constructor, so a member lost by
  // either one shows up in the last copy.
  KDCPILocation b;
  b = a;
  const KDCPILocation c(b);
  EXPECT_EQ(c.mPoint, (U2DPoint{3, -4}));
  EXPECT_EQ(c.mAreaID, 12);
  EXPECT_EQ(c.mAreaType, KDCPILocation::kTown);
  EXPECT_EQ(c.mPlayerIndex, 6);
  b.Reset();
  EXPECT_EQ(b.mPoint, (U2DPoint{0, 0}));
  EXPECT_EQ(b.mAreaID + b.mAreaType + b.mPlayerIndex, 0);
  // Without an area id the point is not moved.
  b.mPoint = {9, 9};
  b.MovePointToArea();
  EXPECT_EQ(b.mPoint, (U2DPoint{9, 9}));
}

TEST(KDCPILocation, TheRecordIsTwentyBytesInOrderAndAShortPointLeavesTheOrigin) {
  const KDCPILocation a = Place(-2, 300, 41, KDCPILocation::kHill, 5);
  FSMemoryFile theFile;
  ASSERT_EQ(a.Persist(2, 25, theFile), keseOK);
  const std::vector<uint8_t> theBytes = theFile.GetBytes();
  // Five little-endian 32-bit numbers: x, y, area id, type and player. The x of -2 is FE FF FF FF,
  // and the y of 300 is 0x012C, stored as 2C 01 00 00.
  const std::vector<uint8_t> theExpected = {0xFE, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0, 41, 0, 0, 0,
                                            7,    0,    0,    0,    5,    0,    0, 0};
  EXPECT_EQ(theBytes, theExpected);
  KDCPILocation b;
  FSMemoryFile theIn(theBytes.data(), KDCPILocation::kRecordSize);
  ASSERT_EQ(b.Restore(2, 25, theIn), keseOK);
  EXPECT_EQ(b.mPoint, a.mPoint);
  EXPECT_EQ(b.mAreaID, 41);
  EXPECT_EQ(b.mAreaType, KDCPILocation::kHill);
  EXPECT_EQ(b.mPlayerIndex, 5);
  KDCPILocation c = Place(8, 8, 0, 0, 0);
  // Six bytes hold the whole x but only half of y. The point must end at the origin, neither
  // keeping its old (8, 8) nor taking the -2 that could be read.
  FSMemoryFile theShort(theBytes.data(), 6);
  EXPECT_NE(c.Restore(2, 25, theShort), keseOK);
  EXPECT_EQ(c.mPoint, (U2DPoint{0, 0}));
}

/// The fixture's map analysed as a game start does.
class KDCPILocationRelinkTest : public KDCPCombatFixture {
 protected:
  void SetUp() override {
    KDCPCombatFixture::SetUp();
    // The analysis reads the map that the base SetUp has made, so it has to come second.
    gContinentManager.AnalyzeContinents(*mMap);
  }
  void TearDown() override {
    // The continent manager is global, so its areas are cleared before the base fixture takes the
    // map down.
    gContinentManager.ClearAll();
    KDCPCombatFixture::TearDown();
  }
  /// inLocation saved, read into a fresh location and relinked.
  static KDCPILocation Loaded(const KDCPILocation& inLocation) {
    FSMemoryFile theFile;
    EXPECT_EQ(inLocation.Persist(2, 25, theFile), keseOK);
    // Writing leaves the file positioned at its end, so it is rewound before the same file is
    // read.
    theFile.Rewind();
    KDCPILocation theLoaded;
    EXPECT_EQ(theLoaded.Restore(2, 25, theFile), keseOK);
    EXPECT_EQ(theLoaded.RepairPointers(2, 25), keseOK);
    return theLoaded;
  }
};

// A loaded location names the area it named when saved, by the id the new
// analysis gives it; one that named no area (a unit's tile) still names
// none, as in the game that was saved.
TEST_F(KDCPILocationRelinkTest, ALoadedLocationNamesTheAreaItNamedAndNoOther) {
  const KDAIArea* const theContinent = gContinentManager.GetContinentAtTile(5, 5);
  // The test stops here without a continent, because its serial is read at the end.
  ASSERT_NE(theContinent, nullptr);
  // Built from a point alone, this location names no area. The tile does lie on a continent, yet
  // the relink must not fill that in.
  const KDCPILocation theNone(U2DPoint{5, 5});
  const KDCPILocation theLoadedNone = Loaded(theNone);
  EXPECT_EQ(theLoadedNone.mAreaType, KDCPILocation::kNone);
  EXPECT_EQ(theLoadedNone.mAreaID, 0);
  // The leading colons pick this file's helper over a fixture member of the same name. The id 999
  // plays the stale one: the type is kept, and the id becomes the serial of the continent at (5,
  // 5).
  const KDCPILocation theNamed = ::Place(5, 5, 999, KDCPILocation::kContinent, 0);
  const KDCPILocation theLoadedNamed = Loaded(theNamed);
  EXPECT_EQ(theLoadedNamed.mAreaType, KDCPILocation::kContinent);
  EXPECT_EQ(theLoadedNamed.mAreaID, theContinent->GetSerial());
}

}  // namespace
