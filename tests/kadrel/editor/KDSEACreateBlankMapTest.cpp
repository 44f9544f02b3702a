// Blank maps: the elevation-map pair and its refusals, the shaped heights,
// the scenario kept or replaced, and the lock hand-over around drawing.
#include <cmath>

#include "kadrel/editor/KDSEACreateBlankMap.h"
#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/editor/KDSENewMapSteps.h"
#include "kadrel/graphics/KDCameraControl.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

using KDSEACreateBlankMapTest = KDSEMapFixture;

/// Types the four scaling values in the order water cutoff, water depth,
/// land height, land cutoff.
void TypeValues(KDSEMapFixture& inFixture, KDUIFSEMap& inTab, const std::array<const char*, 4>& inValues) {
  const std::array<uint32_t, 4> theBoxes = {kSEMWaterCutoff, kSEMWaterDepth, kSEMLandHeight, kSEMLandCutoff};
  for (size_t i = 0; i < 4; ++i) {
    KDSEMapFixture::Type(*inFixture.Editor()->GetControl<UIEditBox>(theBoxes[i]), inValues[i]);
  }
  (void)inTab;
}

TEST_F(KDSEACreateBlankMapTest, ElevationMapShapesTheHeights) {
  // Columns 0..2, rows 0..1: water, sea level and land of several heights.
  WriteElevation("Ridge", "3 2 trailing text", {-100, 0, 50, 300, -2, 100});
  OpenEditor();
  ChooseElevation("Ridge");
  Type(*Tab().GetWidthBox(), "30");
  // Water: 100 samples reach 4 deep; land: 100 samples reach 10 high, capped at 20.
  TypeValues(*this, Tab(), {"100", "4", "20", "100"});
  CreateMap();
  KDMap* theMap = Map();
  ASSERT_NE(theMap, nullptr);
  // 30 wide keeps the image's 3 : 2, so 20 high.
  EXPECT_EQ(theMap->GetWidth(), 30);
  EXPECT_EQ(theMap->GetHeight(), 20);
  const GETerrainMesh& theMesh = theMap->GetTerrainMesh();
  // Vertex columns 0..29 spread over image columns 0..2, rows 0..19 over 0..1.
  struct Probe {
    int32_t mColumn, mRow;
    float mHeight;
  };
  // Land scales by 20 / 100 up to 20; water by 4 / 100 down to -4; -0.08 is
  // too shallow to count as water.
  for (const Probe& theProbe : {Probe{0, 0, -4.0f}, Probe{14, 0, 0.0f}, Probe{29, 0, 10.0f}, Probe{0, 19, 20.0f},
                                Probe{7, 19, 20.0f}, Probe{15, 19, 0.0f}, Probe{29, 19, 20.0f},
                                Probe{29, 10, 20.0f}, Probe{29, 9, 10.0f}}) {
    EXPECT_NEAR(theMesh.GetZ(theProbe.mColumn, theProbe.mRow), theProbe.mHeight, 1e-5f)
        << theProbe.mColumn << ", " << theProbe.mRow;
  }
  // Tiles take their vertex's height; tiles under water are water terrain.
  EXPECT_NEAR(theMap->GetTile(0, 0)->GetElevation(), -4.0f, 1e-5f);
  EXPECT_EQ(theMesh.GetTerrainByte(0, 0), kSEUnderwaterTerrain);
  EXPECT_NE(theMesh.GetTerrainByte(14, 12), kSEUnderwaterTerrain);
  EXPECT_NE(theMesh.GetTerrainByte(28, 18), kSEUnderwaterTerrain);
  EXPECT_TRUE(Editor()->GetStatusText().empty());
}

TEST_F(KDSEACreateBlankMapTest, ZeroCutoffsLeaveTheMapAtSeaLevel) {
  WriteElevation("Ridge", "2 2", {-300, 20, 300, -1});
  OpenEditor();
  ChooseElevation("Ridge");
  Type(*Tab().GetWidthBox(), "20");
  TypeValues(*this, Tab(), {"0", "9", "9", "0"});
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  const GETerrainMesh& theMesh = Map()->GetTerrainMesh();
  for (int32_t theRow = 0; theRow < Map()->GetHeight(); ++theRow) {
    for (int32_t theColumn = 0; theColumn < Map()->GetWidth(); ++theColumn) {
      ASSERT_EQ(theMesh.GetZ(theColumn, theRow), 0.0f) << theColumn << ", " << theRow;
      ASSERT_NE(theMesh.GetTerrainByte(theColumn, theRow), kSEUnderwaterTerrain);
    }
  }
}

TEST_F(KDSEACreateBlankMapTest, TheImageFixesTheHeightWhateverWasTyped) {
  std::vector<int16_t> theSamples(100 * 50, 7);
  WriteElevation("Wide", "100 50", theSamples);
  OpenEditor();
  Type(*Tab().GetHeightBox(), "37");
  ChooseElevation("Wide");
  Type(*Tab().GetWidthBox(), "200");
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->GetWidth(), 200);
  EXPECT_EQ(Map()->GetHeight(), 100);
  // Sides the header cannot give stay within the map's.
  KDSEElevationMap theTall;
  theTall.mColumns = 2;
  theTall.mRows = 4096;
  EXPECT_EQ(KDSEElevationMapHeight(400, theTall), kSEMapMaxSide);
  theTall.mColumns = 4096;
  theTall.mRows = 2;
  EXPECT_EQ(KDSEElevationMapHeight(15, theTall), kSEMapMinSide);
}

struct KDSEBadPairCase {
  const char* mName;
  const char* mHeader;
  size_t mSamples;
  size_t mDropBytes;
  KDSEElevationResult mResult;
};

class KDSEBadPairTest : public KDSEMapFixture, public ::testing::WithParamInterface<KDSEBadPairCase> {};

TEST_P(KDSEBadPairTest, AnUnusablePairGivesAFlatMapAndSaysSo) {
  const KDSEBadPairCase& theCase = GetParam();
  WriteElevation("Broken", theCase.mHeader, std::vector<int16_t>(theCase.mSamples, 250), theCase.mDropBytes);
  KDSEElevationMap theImage;
  EXPECT_EQ(KDSEReadElevationMap(KDSEElevationFolder(), "Broken", theImage), theCase.mResult);
  EXPECT_TRUE(theImage.mSamples.empty());
  OpenEditor();
  ChooseElevation("Broken");
  Type(*Tab().GetWidthBox(), "20");
  Type(*Tab().GetHeightBox(), "30");
  TypeValues(*this, Tab(), {"1", "1", "100", "1"});
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  // The typed height stands; every vertex keeps the flat map's height.
  EXPECT_EQ(Map()->GetHeight(), 30);
  const GETerrainMesh& theMesh = Map()->GetTerrainMesh();
  const float theFlat = theMesh.GetZ(0, 0);
  for (int32_t theRow = 0; theRow < Map()->GetHeight(); ++theRow) {
    for (int32_t theColumn = 0; theColumn < Map()->GetWidth(); ++theColumn) {
      ASSERT_EQ(theMesh.GetZ(theColumn, theRow), theFlat);
    }
  }
  EXPECT_EQ(Editor()->GetStatusText(), "unusable Broken");
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, KDSEBadPairTest,
    ::testing::Values(KDSEBadPairCase{"ZeroSides", "0 0", 4, 0, kSEElevationBadHeader},
                      KDSEBadPairCase{"NegativeSides", "-3 -4", 12, 0, kSEElevationBadHeader},
                      KDSEBadPairCase{"HugeSides", "65536 65536", 4, 0, kSEElevationBadHeader},
                      KDSEBadPairCase{"OneNumber", "1", 4, 0, kSEElevationBadHeader},
                      KDSEBadPairCase{"NoNumbers", "wide high", 4, 0, kSEElevationBadHeader},
                      KDSEBadPairCase{"ShortSamples", "4 4", 16, 1, kSEElevationShortData}),
    [](const ::testing::TestParamInfo<KDSEBadPairCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDSEACreateBlankMapTest, AMissingFileIsNamed) {
  const std::filesystem::path theFolder = mFolder / "data" / "Scenarios" / "Elevation Maps";
  std::filesystem::create_directories(theFolder);
  std::ofstream(theFolder / "Lonely.dat") << "abcd";
  OpenEditor();
  ChooseElevation("Lonely");
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Editor()->GetStatusText(), "unusable Lonely");
}

struct KDSEKeepCase {
  const char* mName;
  bool mKeep;
};

class KDSEKeepTest : public KDSEMapFixture, public ::testing::WithParamInterface<KDSEKeepCase> {};

TEST_P(KDSEKeepTest, TheDescriptionSurvivesAndTheRestOnlyWhenKept) {
  mManager->mDescription.mScenarioName = UWideString("Coast");
  mManager->mDescription.mInstructions = UWideString("Hold the bay.");
  mManager->mTextFilePath = UWideString("coast.lcl");
  OpenEditor();
  Tab().GetKeepScenarioBox()->SetChecked(GetParam().mKeep);
  CreateMap();
  KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  ASSERT_NE(theScenario, nullptr);
  EXPECT_EQ(theScenario == mManager, GetParam().mKeep);
  EXPECT_EQ(theScenario->mTextFilePath.ToUTF8(), GetParam().mKeep ? "coast.lcl" : "");
  EXPECT_EQ(theScenario->mDescription.mScenarioName.ToUTF8(), "Coast");
  EXPECT_EQ(theScenario->mDescription.mInstructions.ToUTF8(), "Hold the bay.");
  // The fixture releases the manager it made; a new one belongs to the world.
  if (theScenario != mManager) mManager = theScenario;
}

INSTANTIATE_TEST_SUITE_P(Keep, KDSEKeepTest,
                         ::testing::Values(KDSEKeepCase{"Kept", true}, KDSEKeepCase{"Replaced", false}),
                         [](const ::testing::TestParamInfo<KDSEKeepCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDSEACreateBlankMapTest, LocksAreGivenUpWhileDrawingStops) {
  OpenEditor();
  mGraphics.mCalls.clear();
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(mGraphics.mCalls, (std::vector<std::string>{"stop", "wait", "start"}));
  EXPECT_FALSE(mGraphics.mHeldWorldLock);
  EXPECT_FALSE(mGraphics.mHeldUILock);
  // The runner's locks came back: a second action runs as usual.
  CreateMap();
  EXPECT_EQ(mGraphics.mCalls.size(), 6u);
}

TEST_F(KDSEACreateBlankMapTest, DrawingThatNeverStopsLeavesTheWorldAlone) {
  OpenEditor();
  CreateMap();
  KDMap* theBefore = Map();
  ASSERT_NE(theBefore, nullptr);
  KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  mGraphics.mStops = false;
  mGraphics.mCalls.clear();
  Type(*Tab().GetWidthBox(), "40");
  CreateMap();
  EXPECT_EQ(Map(), theBefore);
  EXPECT_EQ(Map()->GetWidth(), 100);
  EXPECT_EQ(gWorld.GetScenarioManager(), theScenario);
  EXPECT_EQ(mGraphics.mCalls, (std::vector<std::string>{"stop", "wait", "start"}));
  EXPECT_FALSE(mGraphics.mHeldWorldLock);
  EXPECT_EQ(Editor()->GetStatusText(), "drawing went on");
  // The locks were taken back: the runner goes on with the next action.
  mGraphics.mStops = true;
  CreateMap();
  EXPECT_EQ(Map()->GetWidth(), 40);
}

TEST_F(KDSEACreateBlankMapTest, TheViewLooksAtTheMiddleOfAMapWiderThanHigh) {
  struct Case {
    const char* mWidth;
    const char* mHeight;
    float mX, mY;
  };
  OpenEditor();
  for (const Case& theCase : {Case{"64", "32", 32.0f, 16.0f}, Case{"30", "90", 15.0f, 45.0f},
                              Case{"40", "40", 20.0f, 20.0f}}) {
    Type(*Tab().GetWidthBox(), theCase.mWidth);
    Type(*Tab().GetHeightBox(), theCase.mHeight);
    CreateMap();
    ASSERT_NE(Map(), nullptr);
    // A map wider than high fills only the first rows of its square grid.
    // The camera keeps an offset of its own (a tile or two, by its angle)
    // from the point it was given; the grid's middle lies 16 tiles or more
    // off the map's in the first two cases.
    const GE3DPoint& theLook = gCameraControl.GetLookAt();
    EXPECT_NEAR(theLook.x, theCase.mX, 2.5f) << theCase.mWidth << " x " << theCase.mHeight;
    EXPECT_NEAR(theLook.y, theCase.mY, 2.5f) << theCase.mWidth << " x " << theCase.mHeight;
    EXPECT_NE(Map()->GetTile(static_cast<int32_t>(theLook.x), static_cast<int32_t>(theLook.y)), nullptr);
  }
}

TEST_F(KDSEACreateBlankMapTest, TheNewMapsLineTellsItsGroundAndTellsMapsApart) {
  // Image row 0 is sea (4 deep), row 1 land (20 high): the vertex rows 0..9
  // of a 20 x 20 map take row 0, so 10 rows of its 19 x 19 tiles are sea.
  WriteElevation("South", "2 2", {-100, -100, 100, 100});
  WriteElevation("North", "2 2", {100, 100, -100, -100});
  OpenEditor();
  const auto Make = [&](const std::string& inName) {
    ChooseElevation(inName);
    Type(*Tab().GetWidthBox(), "20");
    TypeValues(*this, Tab(), {"100", "4", "20", "100"});
    CreateMap();
    return Map() != nullptr ? KDSEDescribeNewMap(*Map()) : std::string();
  };
  const std::string theSouth = Make("South");
  ASSERT_GT(theSouth.size(), 8u);
  const std::string thePrefix = "a new map 20 x 20, ground -4.00 to 20.00, ";
  EXPECT_EQ(theSouth.substr(0, theSouth.size() - 8), thePrefix + "190 tiles under water, checksum ");
  EXPECT_EQ(Make("South"), theSouth);
  // Turned round, the sea covers vertex rows 10..19: the last vertex row
  // closes tile row 18, so 9 rows of tiles, and the checksum differs.
  const std::string theNorth = Make("North");
  ASSERT_GT(theNorth.size(), 8u);
  EXPECT_EQ(theNorth.substr(0, theNorth.size() - 8), thePrefix + "171 tiles under water, checksum ");
  EXPECT_NE(theNorth, theSouth);
}

}  // namespace
