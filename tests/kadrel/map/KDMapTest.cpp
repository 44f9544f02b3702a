// The game's map over a small terrain table: creation, water
// classification, elevation ramps, player slots, terrain changes, cliffs,
// forgetting explored tiles, texture references, the checksum window and the
// saved body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "kadrel/world/KDWorld.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/persistent/KDSaveGameTypes.h"
#include "kadrel/player/KDPlayer.h"

namespace {

// Index 0 grass (id 3), 1 a terrain whose painting is recorded (id 2),
// 2 and 3 cliff faces (id 9).
constexpr int32_t kGrass = 0;
// These constants are table slots, which the mesh bytes hold, while a tile's terrain type is the
// record's ID. Painting kRecorded puts 1 in the mesh and gives the tile type 2.
constexpr int32_t kRecorded = 1;
constexpr int32_t kCliffFirst = 2;

// Loads a four-entry terrain table and one cliff record into the global tables and resets the
// parts of gWorld that the map code touches. Both are process-wide, so SetUp releases whatever is
// loaded before loading its own, and TearDown clears up for the next test. Maps are locals of the
// test bodies and so are gone before TearDown releases the tables whose entries they hold
// references on.
class KDMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KDReleaseDatabaseTables();
    // The two cliff records share ID 9 but sit in slots 2 and 3, so a test can tell the faces
    // apart by mesh byte while their tiles have the same type.
    LoadTable(kkdttTerrain,
              "table = DBTerrain\n"
              "[record]\nBaseTexture = \"grass\"\nTextureSetSlot = 0\nID = 3\n"
              "[record]\nBaseTexture = \"mud\"\nTextureSetSlot = 1\nID = 2\n"
              "[record]\nBaseTexture = \"cliff a\"\nTextureSetSlot = 2\nID = 9\n"
              "[record]\nBaseTexture = \"cliff b\"\nTextureSetSlot = 3\nID = 9\n");
    LoadTable(kkdttCliffTerrain, "table = DBCliffTerrain\n[record]\nName = \"rock\"\nID = 0\nValues = 2 3 0\n");
    gWorld.mTileTerrainMap.clear();
    gWorld.mEditorGame = false;
    gWorld.mReloading = false;
  }
  void TearDown() override {
    // The loop variable is a reference so that the slot itself is set to null; otherwise the next
    // test would find a dangling player in gWorld.
    for (RTSPlayer*& thePlayer : gWorld.mPlayers) {
      delete thePlayer;
      thePlayer = nullptr;
    }
    gWorld.mTileTerrainMap.clear();
    KDReleaseDatabaseTables();
  }
  // A failed ASSERT leaves only this helper. In SetUp that still keeps the test body from running,
  // but a call from inside a test body goes on to the next statement.
  static void LoadTable(uint32_t inType, const std::string& inText) {
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(inText));
    ASSERT_EQ(KDLoadDatabaseTable(inType, theFile), keseOK);
  }
  // Gives one count per loaded terrain entry in slot order, so with the fixture's table the result
  // reads grass, recorded, cliff a, cliff b.
  static std::vector<int32_t> UseCounts() {
    std::vector<int32_t> theCounts;
    for (uint32_t i = 0; i < KDTerrainTable::GetCount(); ++i) theCounts.push_back(KDTerrainTable::Get(i)->GetUseCount());
    return theCounts;
  }
};

TEST_F(KDMapTest, CreationRoundsToEvenAndFillsTheDefaultTerrain) {
  KDMap theMap(47, 47, 3, kGrass);
  EXPECT_EQ(theMap.GetWidth(), 48);
  EXPECT_EQ(theMap.GetTerrainMesh().GetWidth(), 48);
  EXPECT_EQ(theMap.GetTilesPerSide(), 48);
  // A tile spans its own vertex and the next one in both directions, so 48 vertices a side give
  // tiles 0 to 46. Index 47 has no tile, although GetTilesPerSide reports 48.
  EXPECT_NE(theMap.GetTile(46, 46), nullptr);
  EXPECT_EQ(theMap.GetTile(47, 3), nullptr);
  EXPECT_EQ(theMap.GetTile(-1, 3), nullptr);
  EXPECT_EQ(theMap.GetTile(3, 48), nullptr);
  EXPECT_EQ(theMap.GetTile(5, 5)->GetTerrainType(), 3);
  EXPECT_FLOAT_EQ(theMap.GetTile(5, 5)->GetElevation(), kkdMapHeightStep);
  // This one extra terrain is why slot 1 shows a use count of 1 on an untouched map in the texture
  // reference test.
  EXPECT_EQ(theMap.GetExtraTerrain(), kRecorded);
  EXPECT_EQ(theMap.GetComplexUnitTable()->GetCellsX(), 16);
  EXPECT_EQ(theMap.GetEffectsTable()->GetCellsX(), 5);
}

// Asking for type 5 does not settle the result: the tile's elevation and its four corners decide.
// With two dry corners, -0.3 gives 10 and -0.31 gives 1, so the limit itself belongs to the higher
// side; a third dry corner turns the same -0.3 into 5.
TEST_F(KDMapTest, WaterClassification) {
  struct Case {
    float mElevation;
    int mDryCorners;
    int32_t mExpected;
  };
  const Case theCases[] = {{-0.3f, 2, 10}, {-0.31f, 2, 1}, {-0.3f, 3, 5}, {-0.3f, 0, 10}, {0.0f, 0, 5}, {0.5f, 4, 5}};
  for (const Case& theCase : theCases) {
    KDMap theMap(8, 8, 2, kGrass);
    const int32_t theCorners[4][2] = {{3, 3}, {4, 3}, {3, 4}, {4, 4}};
    for (int i = 0; i < 4; ++i) {
      // The first mDryCorners corners are put at exactly 0, which has to count as dry, and the
      // rest at -0.5. With 2, the vertices (3, 3) and (4, 3) are dry.
      theMap.GetTerrainMesh().SetZ(theCorners[i][0], theCorners[i][1], i < theCase.mDryCorners ? 0.0f : -0.5f);
    }
    RTSTile* theTile = theMap.GetTile(3, 3);
    // Set after the corners and before SetTerrainType, which classifies from both, so that the
    // case's own elevation is the one in force.
    theTile->SetElevation(theCase.mElevation);
    theTile->SetTerrainType(5, 3, 3, theMap);
    EXPECT_EQ(theTile->GetTerrainType(), theCase.mExpected)
        << theCase.mElevation << " with " << theCase.mDryCorners << " dry corners";
  }
}

TEST_F(KDMapTest, ElevationRingsFromOneRaisedTile) {
  KDMap theMap(32, 32, 2, kGrass);
  const float s = kkdMapHeightStep;
  // Height falls by the distance travelled, here 1 per tile: a straight step from 3 gives 2, and a
  // diagonal step gives 3 - 1.414, about 1.586.
  const float theDiagonal = 3.0f - std::sqrt(2.0f);
  // The four limits go in as the area and come back as the area reached: first column, last
  // column, upper row, lower row. Row numbers grow upwards here, so t is the larger row. Three
  // rings around tile 10 give 7 to 13 both ways.
  int32_t a = 10, b = 10, t = 10, d = 10;
  theMap.SetElevationInArea(a, b, t, d, 3.0f, 0.0f, 1.0f, 1.0f, true);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 13);
  EXPECT_EQ(t, 13);
  EXPECT_EQ(d, 7);
  struct Case {
    int32_t mColumn, mRow;
    float mHeight;
  };
  // Raising tile (10, 10) lifts its four vertices, columns and rows 10 to 11, so rings are counted
  // from 11 going up or right and from 10 going down or left. Going up, row 12 is at 2, row 13 at
  // 1, and row 14 would come to 0 but keeps the starting height s.
  const Case theCases[] = {
      {10, 10, 3.0f}, {11, 10, 3.0f}, {10, 11, 3.0f}, {11, 11, 3.0f},                // the tile itself
      {10, 12, 2.0f}, {11, 12, 2.0f}, {9, 12, theDiagonal}, {12, 12, theDiagonal},  // up, ring 1
      {10, 13, 1.0f}, {9, 13, theDiagonal - 1.0f}, {8, 13, s}, {10, 14, s},         // up, ring 2 and 3
      {10, 9, 2.0f}, {10, 8, 1.0f}, {9, 9, theDiagonal}, {10, 7, s},                // down
      {9, 11, 2.0f}, {9, 10, 2.0f}, {8, 11, 1.0f}, {8, 12, theDiagonal - 1.0f}, {7, 11, s},  // left
      {12, 11, 2.0f}, {13, 10, 1.0f}, {14, 11, s},                                  // right
  };
  for (const Case& theCase : theCases) {
    EXPECT_NEAR(theMap.GetVertexHeight(theCase.mColumn, theCase.mRow), theCase.mHeight, 1e-5f)
        << theCase.mColumn << ", " << theCase.mRow;
  }
  EXPECT_FLOAT_EQ(theMap.GetTile(10, 12)->GetElevation(), 2.0f);  // tiles follow their own vertex
  // Tile (10, 11) lies on the slope: its corners in row 11 are at 3 and those in row 12 at 2,
  // which gives the two raised corners counted below. Tile (2, 2) is outside the spread and still
  // flat.
  EXPECT_TRUE(theMap.IsTileSteep(10, 11));
  EXPECT_FALSE(theMap.IsTileSteep(2, 2));
  EXPECT_EQ(theMap.CountRaisedCorners(10, 11), 2u);

  // Nothing around has to change: each spread runs one ring.
  KDMap theFlat(32, 32, 2, kGrass);
  a = 5, b = 6, t = 9, d = 8;
  // The target equals the height the ground already has, yet every limit still moves out by one:
  // columns 5 to 6 become 4 to 7, and rows 8 to 9 become 7 to 10.
  theFlat.SetElevationInArea(a, b, t, d, s, 0.0f, 1.0f, 1.0f, true);
  EXPECT_EQ((std::vector<int32_t>{a, b, t, d}), (std::vector<int32_t>{4, 7, 10, 7}));
}

TEST_F(KDMapTest, LevelTestsUseOnlyExistingNeighbours) {
  KDMap theMap(8, 8, 2, kGrass);
  theMap.GetTerrainMesh().SetZ(2, 2, 5.0f);  // far from the corner block
  // Vertex (0, 0) has neighbours on two sides only, and the raised (2, 2) is not among them. It
  // does touch (1, 1), which therefore fails the same test.
  EXPECT_TRUE(theMap.IsVertexAreaLevel(0, 0, 0.0f));
  EXPECT_FALSE(theMap.IsVertexAreaLevel(1, 1, 0.0f));
  theMap.GetTerrainMesh().SetZ(1, 0, 1.0f);
  // Vertex (1, 0) at 1.0 now stands 1 - kkdMapHeightStep above its neighbour (0, 0), and the
  // limits 0.5 and 0.6 lie on either side of that gap.
  EXPECT_FALSE(theMap.IsVertexAreaWithin(0, 0, 0.5f));
  EXPECT_TRUE(theMap.IsVertexAreaWithin(0, 0, 0.6f));
}

TEST_F(KDMapTest, PlayerSlotResizeKeepsTheCountsBothSizesHave) {
  struct Case {
    uint32_t mFrom, mTo;
  };
  for (const Case& theCase : {Case{3, 8}, Case{8, 4}, Case{8, 5}, Case{1, 2}}) {
    KDMap theMap(10, 10, theCase.mFrom, kGrass);
    // The added 1 keeps every value above zero, so a lost count cannot pass for a fresh slot,
    // which must read 0. Neighbouring players differ by one, so a count moved to the wrong slot
    // shows as well: tile (2, 1) holds 18 for player 0 and 19 for player 1.
    const auto theValue = [](int32_t c, int32_t r, uint32_t p) { return static_cast<uint32_t>((c * 7 + r * 3 + p) % 4000 + 1); };
    for (int32_t r = 0; r < 9; ++r) {
      for (int32_t c = 0; c < 9; ++c) {
        for (uint32_t p = 0; p < theCase.mFrom; ++p) theMap.GetTile(c, r)->SetPlayerValue(theValue(c, r, p), p);
      }
    }
    ASSERT_EQ(theMap.SetPlayerSlots(theCase.mTo), keseOK);
    EXPECT_EQ(theMap.GetPlayerSlots(), theCase.mTo);
    for (int32_t r = 0; r < 9; ++r) {
      for (int32_t c = 0; c < 9; ++c) {
        for (uint32_t p = 0; p < theCase.mTo; ++p) {
          // Growing from 3 to 8 must keep players 0 to 2 and read 0 for 3 to 7; shrinking from 8
          // to 4 must keep the first four unchanged.
          ASSERT_EQ(theMap.GetTile(c, r)->GetPlayerValue(p), p < theCase.mFrom ? theValue(c, r, p) : 0u)
              << theCase.mFrom << "->" << theCase.mTo << " tile " << c << "," << r << " player " << p;
        }
      }
    }
  }
  KDMap theMap(10, 10, 2, kGrass);
  EXPECT_EQ(theMap.SetPlayerSlots(RTSMap::kMaxPlayerSlots + 1), keseOutOfRange);
}

TEST_F(KDMapTest, RecordedTerrainChangesCountPerChangeID) {
  KDMap theMap(10, 10, 2, kGrass);
  theMap.SetTileTerrain(4, 4, kRecorded, false, 77);
  theMap.SetTileTerrain(4, 4, kRecorded, false, 77);
  theMap.SetTileTerrain(4, 4, kRecorded, false, 5);
  const auto theFound = gWorld.mTileTerrainMap.find({4, 4});
  ASSERT_NE(theFound, gWorld.mTileTerrainMap.end());
  // The original is the slot found before the first change. The second and third calls already
  // find kRecorded on the tile and must not overwrite it.
  EXPECT_EQ(theFound->second.mOriginalTerrain, kGrass);
  // Repeats of one change ID add to its count instead of making a new entry, and IDs stay in the
  // order they first came: 77 twice, then 5 once.
  EXPECT_EQ(theFound->second.mChanges, (std::vector<std::pair<int32_t, int32_t>>{{77, 2}, {5, 1}}));
  EXPECT_EQ(theMap.GetTile(4, 4)->GetTerrainType(), 2);
  // Water tiles never record.
  theMap.GetTile(6, 6)->SetTerrainType(1, 6, 6, theMap);
  theMap.RecordTerrainChange(6, 6, 1);
  EXPECT_EQ(gWorld.mTileTerrainMap.count({6, 6}), 0u);
}

TEST_F(KDMapTest, CliffsFollowTheSlopeFacing) {
  KDMap theMap(16, 16, 2, kGrass);
  const GERectangle theArea{2, 2, 12, 12};
  // On level ground painting cliffs must change nothing, so every vertex checked keeps its grass
  // byte.
  theMap.PaintCliffs(theArea, false);
  for (int32_t r = 2; r < 12; ++r) {
    for (int32_t c = 2; c < 12; ++c) ASSERT_EQ(theMap.GetTerrainMesh().GetTerrainByte(c, r), kGrass);
  }
  // Ground rising one per row: its normal faces (0, -1, 1).
  for (int32_t r = 0; r < 16; ++r) {
    for (int32_t c = 0; c < 16; ++c) theMap.GetTerrainMesh().SetZ(c, r, static_cast<float>(r));
  }
  // Normals need a pass of their own once all heights are set, because a vertex normal depends on
  // its neighbours. Computed in the loop above, each would see a next row that had not been raised
  // yet.
  for (int32_t r = 0; r < 16; ++r) {
    for (int32_t c = 0; c < 16; ++c) theMap.GetTerrainMesh().ComputeVertexNormal(c, r);
  }
  theMap.PaintCliffs(theArea, false);
  EXPECT_EQ(theMap.GetTerrainMesh().GetTerrainByte(5, 5), kCliffFirst);
  EXPECT_EQ(theMap.GetTile(5, 5)->GetTerrainType(), 9);
  theMap.ClearCliffs(theArea);  // still steep: stays a cliff
  EXPECT_EQ(theMap.GetTerrainMesh().GetTerrainByte(5, 5), kCliffFirst);
}

TEST_F(KDMapTest, ForgetExploredTilesSkipsEmptySlots) {
  KDMap theMap(8, 8, 4, kGrass);
  gWorld.mPlayers[1] = new KDPlayer(1);
  gWorld.mPlayers[3] = new KDPlayer(3);  // slot 2 is empty
  // A value of 1 marks a tile that is explored but not in view, which is what gets forgotten; the
  // 5 on tile (3, 3) stands for one still in view. Players 0 and 2 have no object in gWorld, so
  // their values must survive.
  for (uint32_t p = 0; p < 4; ++p) theMap.GetTile(2, 2)->SetPlayerValue(1, p);
  theMap.GetTile(3, 3)->SetPlayerValue(5, 1);
  theMap.ForgetExploredTiles();
  EXPECT_EQ(theMap.GetTile(2, 2)->GetPlayerValue(0), 1u);  // nature is not asked
  EXPECT_EQ(theMap.GetTile(2, 2)->GetPlayerValue(1), 0u);
  EXPECT_EQ(theMap.GetTile(2, 2)->GetPlayerValue(2), 1u);
  EXPECT_EQ(theMap.GetTile(2, 2)->GetPlayerValue(3), 0u);
  EXPECT_EQ(theMap.GetTile(3, 3)->GetPlayerValue(1), 5u);  // in view: kept
}

TEST_F(KDMapTest, TextureReferencesAreMatchedByReleases) {
  {
    KDMap theMap(10, 10, 2, kGrass);
    // Every vertex byte holds one reference, the extra terrain one more.
    EXPECT_EQ(UseCounts(), (std::vector<int32_t>{10 * 10 * 2, 1, 0, 0}));
    // Covers columns 2 to 4 and rows 5 to 6, six vertices. Both bytes of each change, so 12
    // references move from grass to the cliff slot.
    theMap.PaintTerrainInRectangle(2, 4, 6, 5, kCliffFirst, true, 0);
    theMap.SetTileTerrain(7, 7, kCliffFirst, false, 0);  // not drawn: only the real byte moves
    // The 12 from the rectangle and one real byte at (7, 7) make 13 on slot 2. Grass drops from
    // 200 to 187.
    EXPECT_EQ(UseCounts(), (std::vector<int32_t>{200 - 12 - 1, 1, 13, 0}));
    theMap.UpdateVertexTerrain(7, 7);  // seen: the drawn byte follows
    EXPECT_EQ(UseCounts(), (std::vector<int32_t>{200 - 14, 1, 14, 0}));
  }
  // The map went out of scope above, so its destructor must have given back every vertex reference
  // and the one on the extra terrain.
  EXPECT_EQ(UseCounts(), (std::vector<int32_t>{0, 0, 0, 0}));
}

TEST_F(KDMapTest, ChecksumWindowOrderOnA160Grid) {
  KDMap theMap(160, 160, 2, kGrass);
  // The positions below are split into column and row by 160, which holds only if this is the
  // map's real row length.
  ASSERT_EQ(theMap.GetTilesPerSide(), 160);
  std::vector<std::pair<uint32_t, uint32_t>> theStarts;
  uint32_t theWindows = 0;
  for (int i = 0; i < 10; ++i) {
    const uint32_t p = theMap.GetChecksumPosition();
    theStarts.emplace_back(p % 160, p / 160);
    // The tenth round only reads the position, to show that it has wrapped to the start. Computing
    // there as well would add the first window to the sum twice.
    if (i < 9) theWindows += theMap.ComputeChecksumWindow();
  }
  const std::vector<std::pair<uint32_t, uint32_t>> theExpected = {
      {0, 0}, {64, 0}, {128, 0}, {0, 64}, {64, 64}, {128, 64}, {0, 128}, {64, 128}, {128, 128}, {0, 0}};
  EXPECT_EQ(theStarts, theExpected);
  // The nine windows cover every tile once.
  const uint32_t theTile = 3u + static_cast<uint32_t>(std::floor(kkdMapHeightStep * 1000.0f)) * 4u;
  // All tiles of a new map are alike, so one tile's value times their number is the full sum, and
  // a skipped or repeated tile would change it. The grid has 159 tiles a side because the last row
  // and column have none.
  EXPECT_EQ(theWindows, theTile * 159u * 159u);
}

// Adds a map with varied content and a saving helper, for the tests that write a map body and read
// it back whole, cut short or altered.
class KDMapBody : public KDMapTest {
 protected:
  /// A map with painted terrain, raised and sunken ground and visibility.
  static std::unique_ptr<KDMap> MakeBusyMap() {
    auto theMap = std::make_unique<KDMap>(24, 24, 3, kGrass);
    int32_t a = 5, b = 7, t = 9, d = 8;
    // Heights come before PaintCliffs, which chooses its tiles by slope; on ground still level it
    // would paint none.
    theMap->SetElevationInArea(a, b, t, d, 2.5f, 0.0f, 0.8f, 0.5f, true);
    a = 15, b = 16, t = 15, d = 14;
    theMap->SetElevationInArea(a, b, t, d, -1.2f, 0.0f, 0.8f, 1.0f, true);
    theMap->PaintTerrainInRectangle(1, 4, 20, 18, kRecorded, false, 3);
    theMap->SetTileTerrain(11, 2, kCliffFirst + 1, true, 0);
    theMap->PaintCliffs({0, 0, 23, 23}, false);
    for (int32_t r = 0; r < 23; r += 3) {
      for (int32_t c = 0; c < 23; c += 2) theMap->GetTile(c, r)->SetPlayerValue(static_cast<uint32_t>(c + r), r % 3);
    }
    theMap->SetTextureSetName("Autumn");
    theMap->SetMapFlags(1);
    theMap->SetNightBlend(0.25f);
    return theMap;
  }
  // Returns the file rewound, ready for Restore. The check is an EXPECT because a fatal assertion
  // cannot be used in a function that returns a value.
  static FSMemoryFile Save(KDMap& inMap, uint32_t inMajor = 2, uint32_t inMinor = 25) {
    FSMemoryFile theFile;
    EXPECT_EQ(inMap.Persist(inMajor, inMinor, theFile), keseOK);
    theFile.Rewind();
    return theFile;
  }
};

TEST_F(KDMapBody, SaveRestoreRoundTrip) {
  std::unique_ptr<KDMap> theMap = MakeBusyMap();
  FSMemoryFile theFile = Save(*theMap);
  auto theCopy = std::make_unique<KDMap>();
  ASSERT_EQ(theCopy->Restore(2, 25, theFile), keseOK);
  // Restore must read exactly what Persist wrote; bytes left over would be taken for the start of
  // whatever follows the map in a saved game.
  EXPECT_EQ(theFile.GetRemaining(), 0u);
  const GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  const GETerrainMesh& theCopyMesh = theCopy->GetTerrainMesh();
  for (int32_t r = 0; r < 24; ++r) {
    for (int32_t c = 0; c < 24; ++c) {
      ASSERT_EQ(theCopyMesh.GetZ(c, r), theMesh.GetZ(c, r)) << c << "," << r;
      ASSERT_EQ(theCopyMesh.GetTerrainByte(c, r, 0), theMesh.GetTerrainByte(c, r, 0)) << c << "," << r;
      ASSERT_EQ(theCopyMesh.GetTerrainByte(c, r, 1), theMesh.GetTerrainByte(c, r, 1)) << c << "," << r;
      const RTSTile* theTile = theMap->GetTile(c, r);
      const RTSTile* theCopyTile = theCopy->GetTile(c, r);
      // Whether a tile exists is compared first, since the last row and column have none and the
      // check below would follow a null pointer there.
      ASSERT_EQ(theTile == nullptr, theCopyTile == nullptr);
      if (theTile != nullptr) {
        ASSERT_EQ(theCopyTile->GetChecksumValue(3), theTile->GetChecksumValue(3)) << c << "," << r;
      }
    }
  }
  EXPECT_EQ(theCopy->ComputeChecksumWindow(), theMap->ComputeChecksumWindow());
  EXPECT_EQ(theCopy->GetTextureSetName(), UWideString("Autumn"));
  // Only "Autumn" was set on the map; the night name is that name with "_Night" added.
  EXPECT_EQ(theCopy->GetNightTextureSetName(), UWideString("Autumn_Night"));
  EXPECT_EQ(theCopy->GetMapFlags(), 1u);
  EXPECT_FLOAT_EQ(theCopy->GetNightBlend(), 0.25f);
  // Saved again, the bytes are the same; both maps hold the same references.
  FSMemoryFile theAgain = Save(*theCopy);
  EXPECT_EQ(theAgain.GetBytes(), theFile.GetBytes());
  // Counted while both maps live, then again once the copy is gone. Exactly double means that the
  // restored map took the same references as the original and that its destructor gave them all
  // back.
  const std::vector<int32_t> theTwice = UseCounts();
  theCopy.reset();
  const std::vector<int32_t> theOnce = UseCounts();
  for (size_t i = 0; i < theOnce.size(); ++i) EXPECT_EQ(theTwice[i], 2 * theOnce[i]) << "entry " << i;
}

// The sample cliffs: steep ground painted with each sample cliff type, saved
// and restored, gives every tile the type it had, its cliffs' 9 among them
// (a loaded map takes its tiles' types from the terrain painted on them).
TEST_F(KDMapBody, SampleCliffsAreCliffsAgainAfterARestore) {
  // The fixture's small tables have to go before the sample ones are loaded. TearDown releases the
  // sample tables in turn.
  KDReleaseDatabaseTables();
  LoadTable(kkdttTerrain, KDTestReadSample("dbterrain.txt"));
  LoadTable(kkdttCliffTerrain, KDTestReadSample("dbcliffterrain.txt"));
  ASSERT_GE(KDCliffTerrainTable::GetCount(), 1u);
  for (uint32_t theType = 0; theType < KDCliffTerrainTable::GetCount(); ++theType) {
    SCOPED_TRACE(testing::Message() << "cliff type " << theType);
    auto theMap = std::make_unique<KDMap>(24, 24, 2, KDTerrainTable::GetDefaultSlot());
    // The type has to be chosen before the ground is raised and the tiles are updated, so that the
    // cliffs painted there are of this type.
    theMap->SetCliffType(static_cast<int32_t>(theType));
    int32_t a = 6, b = 9, t = 12, d = 8;
    theMap->SetElevationInArea(a, b, t, d, 3.0f, 0.0f, 2.0f, 1.0f, true);
    theMap->UpdateTileModels(0, 24, 0, 24, true);
    FSMemoryFile theFile = Save(*theMap, kkdsgMajorVersion, kkdsgMinorVersion);
    KDMap theCopy;
    ASSERT_EQ(theCopy.Restore(kkdsgMajorVersion, kkdsgMinorVersion, theFile), keseOK);
    int32_t theCliffs = 0;
    for (int32_t r = 0; r < 24; ++r) {
      for (int32_t c = 0; c < 24; ++c) {
        const RTSTile* const theTile = theMap->GetTile(c, r);
        if (theTile == nullptr) continue;
        if (theTile->GetTerrainType() == kRTSTerrainCliff) ++theCliffs;
        ASSERT_EQ(theCopy.GetTile(c, r)->GetTerrainType(), theTile->GetTerrainType()) << c << "," << r;
      }
    }
    // Without this floor the comparison above would also pass on a map that had no cliff at all.
    EXPECT_GE(theCliffs, 8);
  }
}

TEST_F(KDMapBody, VersionRules) {
  std::unique_ptr<KDMap> theMap = MakeBusyMap();
  {
    FSMemoryFile theFile = Save(*theMap);
    KDMap theCopy;
    // Version 1.100 is refused while 1.101 loads below, so the limit lies between them. 0.200 is
    // refused despite its larger minor number, because the major number counts first.
    EXPECT_EQ(theCopy.Restore(1, 100, theFile), keseUnsupported);
    EXPECT_EQ(theFile.GetPosition(), 0u);  // refused before reading
    EXPECT_EQ(theCopy.Restore(0, 200, theFile), keseUnsupported);
  }
  struct Case {
    uint32_t mMajor, mMinor;
    float mBlend;
  };
  // The night blend is carried from 2.8 on. Older bodies still load and leave it at 0, although
  // the saved map had 0.25.
  for (const Case& theCase : {Case{2, 7, 0.0f}, Case{2, 8, 0.25f}, Case{1, 101, 0.0f}}) {
    FSMemoryFile theFile = Save(*theMap, theCase.mMajor, theCase.mMinor);
    KDMap theCopy;
    ASSERT_EQ(theCopy.Restore(theCase.mMajor, theCase.mMinor, theFile), keseOK);
    EXPECT_FLOAT_EQ(theCopy.GetNightBlend(), theCase.mBlend) << theCase.mMajor << "." << theCase.mMinor;
  }
}

// A loaded game checks the windows the game that saved it would have: the
// rolling position comes back from 2.34 on; an older file, or a position
// off the grid, starts at the first window.
TEST_F(KDMapBody, TheRollingChecksumPositionComesBackFrom234) {
  auto theMap = std::make_unique<KDMap>(160, 160, 2, kGrass);
  for (int i = 0; i < 4; ++i) theMap->ComputeChecksumWindow();
  const uint32_t theMoved = theMap->GetChecksumPosition();
  // Four windows cover the starts (0, 0), (64, 0), (128, 0) and (0, 64), so the fifth starts at
  // column 64 of row 64: 64 * 160 + 64 = 10304.
  ASSERT_EQ(theMoved, 64u * 160u + 64u);
  struct Case {
    uint32_t mMinor;
    uint32_t mPosition;  ///< written over the saved one when not 0
    uint32_t mLoaded;
  };
  // 160 * 160 = 25600 is the first position past the grid, and ~0u is the largest value there is.
  // Both must load as 0 without making the restore fail.
  for (const Case& theCase : {Case{33, 0, 0}, Case{34, 0, theMoved}, Case{34, 160u * 160u, 0}, Case{34, ~0u, 0}}) {
    SCOPED_TRACE(testing::Message() << "2." << theCase.mMinor << " position " << theCase.mPosition);
    FSMemoryFile theFile = Save(*theMap, 2, theCase.mMinor);
    std::vector<unsigned char> theBytes = theFile.GetBytes();
    // The position is the last field of a 2.34 body, so the final four bytes can be replaced
    // without disturbing anything else.
    if (theCase.mPosition != 0) std::memcpy(theBytes.data() + theBytes.size() - 4, &theCase.mPosition, 4);
    FSMemoryFile theRead(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
    KDMap theCopy;
    ASSERT_EQ(theCopy.Restore(2, theCase.mMinor, theRead), keseOK);
    EXPECT_EQ(theRead.GetRemaining(), 0u);
    EXPECT_EQ(theCopy.GetChecksumPosition(), theCase.mLoaded);
  }
  // Cut inside the position: the map fails.
  FSMemoryFile theFile = Save(*theMap, 2, 34);
  // Two bytes short leaves half of the four-byte position: a bad value is put right, but a missing
  // one is an error.
  FSMemoryFile theShort(theFile.GetData(), theFile.GetLength() - 2);
  KDMap theCopy;
  EXPECT_NE(theCopy.Restore(2, 34, theShort), keseOK);
}

TEST_F(KDMapBody, DamagedBodiesFailWhole) {
  std::unique_ptr<KDMap> theMap = MakeBusyMap();
  const FSMemoryFile theFile = Save(*theMap);
  const uint32_t theLength = theFile.GetLength();
  // Cut inside the size, the tiles, the mesh and the map's own fields.
  for (const uint32_t theCut : {0u, 6u, 12u, 40u, theLength / 3, theLength / 2, theLength - 30, theLength - 1}) {
    // Width, height and slots fill the first 12 bytes, so 0 and 6 cut into them and 12 leaves no
    // tile data. A tile takes 17 bytes with its flag, so 40 ends inside the second one.
    FSMemoryFile theShort(theFile.GetData(), theCut);
    KDMap theCopy;
    EXPECT_NE(theCopy.Restore(2, 25, theShort), keseOK) << "cut at " << theCut;
  }
  // A presence flag on the empty last column.
  std::vector<unsigned char> theBytes = theFile.GetBytes();
  // Field order: width, height, slots, then tiles row by row.
  const uint32_t theTileBlock = 4 + 2 * 4 + 4;  // elevation, two words, no images
  // The 23 tiles before it in row 0 take a flag byte and 16 bytes each, so the flag of column 23
  // is at 12 + 23 * 17 = 403.
  const uint32_t theLastColumnFlag = 12 + 23 * (1 + theTileBlock);
  // Confirms the computed offset. Should the layout change, the test stops here instead of
  // altering some unrelated byte.
  ASSERT_EQ(theBytes[theLastColumnFlag], 0);
  theBytes[theLastColumnFlag] = 1;
  FSMemoryFile theBad(theBytes.data(), static_cast<uint32_t>(theBytes.size()));
  KDMap theCopy;
  EXPECT_EQ(theCopy.Restore(2, 25, theBad), keseCorruptData);
  // Oversized counts are refused before anything is made.
  for (const int32_t theSize : {0, -4, GETerrainMesh::kMaxVerticesPerSide + 2}) {
    std::vector<unsigned char> theHostile = theFile.GetBytes();
    // The width is the first field, so these four bytes replace it: zero, a negative number, and
    // one above the largest mesh side.
    std::memcpy(theHostile.data(), &theSize, 4);
    FSMemoryFile theHostileFile(theHostile.data(), static_cast<uint32_t>(theHostile.size()));
    KDMap theTarget;
    EXPECT_EQ(theTarget.Restore(2, 25, theHostileFile), keseOutOfRange) << theSize;
  }
}

TEST_F(KDMapTest, OutOfSyncDumpLines) {
  KDMap theMap(4, 4, 1, kGrass);
  FSMemoryFile theFile;
  ASSERT_EQ(theMap.DumpOOSInformation(theFile), keseOK);
  const std::string theText(theFile.GetBytes().begin(), theFile.GetBytes().end());
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // dump begins with the heading.
  EXPECT_EQ(theText.rfind("OUT OF SYNCH DUMP: *", 0), 0u);
  EXPECT_NE(theText.find("Tile X(2), Y(1)\nTile Vis Count For Player 0 has a value of 0\n"
                         "Tile Terrain Type has value 3\n\n"),
            std::string::npos);
  EXPECT_EQ(theText.find("Tile X(3)"), std::string::npos);  // the last column has no tile
}

}  // namespace

#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GERasterizer.h"

namespace {

TEST(KDMapTerrainViews, EachRasterizersScreenHasOneViewThatTheMapKeeps) {
  KDMap theMap(8, 8, 1, 0);
  GERasterizer theFirst("first");
  GERasterizer theSecond("second");
  GEMeshInterface* const theView = theMap.GetOrCreateRasterizerResource(&theFirst, 0);
  ASSERT_NE(theView, nullptr);
  EXPECT_EQ(&theView->GetMesh(), &theMap.GetTerrainMesh());
  EXPECT_EQ(theMap.GetOrCreateRasterizerResource(&theFirst, 0), theView) << "made once";
  // The calls so far for the first rasterizer returned the same view twice, each adding a
  // reference the caller must give back; with the map's own that makes 3.
  EXPECT_EQ(theView->GetReferenceCount(), 3) << "the map's and one for each caller";
  GEMeshInterface* const theOther = theMap.GetOrCreateRasterizerResource(&theSecond, 0);
  EXPECT_NE(theOther, theView);
  EXPECT_EQ(theMap.GetOrCreateRasterizerResource(&theFirst, 1), nullptr) << "past the rasterizer's screens";
  theView->Dereference();
  // Drops only the map's references. The first view was at 2 after the release above and goes to
  // 1; the second had one caller and also goes from 2 to 1.
  theMap.ReleaseRasterizerResources();
  EXPECT_EQ(theView->GetReferenceCount(), 1) << "the caller's own outlives the map's";
  EXPECT_EQ(theOther->GetReferenceCount(), 1);
  // The last references are given back while theMap is still alive, since the views refer to its
  // terrain mesh.
  theView->Dereference();
  theOther->Dereference();
}

}  // namespace
