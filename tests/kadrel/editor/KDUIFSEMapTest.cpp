// The Map tab: sizes typed into the boxes, the controls each mode shows, the
// seed, the environment list, and the blank and random maps it queues.
#include "kadrel/editor/KDSEACreateRandomMap.h"
#include "kadrel/editor/KDSEMapTestSupport.h"
#include "kadrel/random_map/KDRandomMap.h"
#include "kadrel/scenario/KDScenarioManager.h"

namespace {

using KDUIFSEMapTest = KDSEMapFixture;

TEST_F(KDUIFSEMapTest, TypedSizesAreKeptWithinTheMapSides) {
  OpenEditor();
  UIEditBox& theWidth = *Tab().GetWidthBox();
  UIEditBox& theHeight = *Tab().GetHeightBox();
  // The two limits act at different times. A size above 400 is cut while it is typed, but one
  // below 15 stands in the box until the map is created, so the 7 is still there before CreateMap
  // and reads 15 after it.
  Type(theWidth, "7");
  Type(theHeight, "999");
  // The box corrects a size above 400 as it is typed.
  EXPECT_EQ(theHeight.GetText(0), "400");
  EXPECT_EQ(theWidth.GetText(0), "7");
  CreateMap();
  EXPECT_EQ(theWidth.GetText(0), "15");
  ASSERT_NE(Map(), nullptr);
  // The map rounds its sides up to even numbers.
  EXPECT_EQ(Map()->GetWidth(), 16);
  EXPECT_EQ(Map()->GetHeight(), 400);
  // An empty box reads 0 and becomes 15; a negative number counts as too large.
  Type(theWidth, "");
  Type(theHeight, "-5");
  EXPECT_EQ(theHeight.GetText(0), "400");
  CreateMap();
  EXPECT_EQ(theWidth.GetText(0), "15");
  // The map is fetched again because the second CreateMap made a new one. Its width is 15 rounded
  // up to 16, as before.
  EXPECT_EQ(Map()->GetWidth(), 16);
}

// One mode and the controls to check in it. The lists are samples: a control named in neither is
// not checked.
struct KDSEModeCase {
  const char* mName;
  uint32_t mMode;
  bool mElevationChosen;
  std::vector<uint32_t> mShown;
  std::vector<uint32_t> mHidden;
};

class KDSEMapModeTest : public KDSEMapFixture, public ::testing::WithParamInterface<KDSEModeCase> {};

TEST_P(KDSEMapModeTest, EachModeShowsItsControls) {
  const KDSEModeCase& theCase = GetParam();
  // Written in every case, even where it is not chosen, so that the cases differ in the choice and
  // not in the files present.
  WriteElevation("Ridge", "2 2", {0, 1, 2, 3});
  OpenEditor();
  if (theCase.mElevationChosen) ChooseElevation("Ridge");
  // Through another mode first, so that the switch itself does the work.
  Click(*Editor()->GetControlByID(theCase.mMode == kSEMBlank ? kSEMRandomDrawnSeed : kSEMBlank));
  Click(*Editor()->GetControlByID(theCase.mMode));
  for (uint32_t theID : theCase.mShown) EXPECT_TRUE(Editor()->GetControlByID(theID)->IsShown()) << theID;
  for (uint32_t theID : theCase.mHidden) EXPECT_FALSE(Editor()->GetControlByID(theID)->IsShown()) << theID;
}

// The controls that depend on an elevation map: they show only in the blank mode with a map
// chosen.
const std::vector<uint32_t> kSEValueControls = {kSEMWaterCutoff, kSEMWaterDepth, kSEMLandHeight, kSEMLandCutoff,
                                                kSEMWaterCutoffLabel, kSEMLandCutoffLabel};

// In the blank mode a chosen elevation map hides the height box, keeps the width box and brings in
// the water and land values. RandomDrawnSeed also has one chosen, to show that the values stay
// hidden in a random mode all the same.
INSTANTIATE_TEST_SUITE_P(
    Modes, KDSEMapModeTest,
    ::testing::Values(
        KDSEModeCase{"Blank",
                     kSEMBlank,
                     false,
                     {kSEMWidth, kSEMHeight, kSEMDimensionLabel, kSEMDefaultTerrain, kSEMElevationFile,
                      kSEMEnvironment, kSEMChangeEnvironment},
                     {kSEMMapStyle, kSEMSeed, kSEMSeedLabel, kSEMRandomMapSize, kSEMMapSeasonType, kSEMWaterCutoff,
                      kSEMLandHeight}},
        KDSEModeCase{"BlankWithElevationMap",
                     kSEMBlank,
                     true,
                     {kSEMWidth, kSEMWaterCutoff, kSEMWaterDepth, kSEMLandHeight, kSEMLandCutoff, kSEMLandCutoffLabel},
                     {kSEMHeight, kSEMDimensionLabel, kSEMMapStyle}},
        KDSEModeCase{"RandomDrawnSeed",
                     kSEMRandomDrawnSeed,
                     true,
                     {kSEMMapStyle, kSEMSeedLabel, kSEMRandomMapSize, kSEMMapSeasonType, kSEMElevationFileLabel,
                      kSEMEnvironment},
                     {kSEMSeed, kSEMWidth, kSEMHeight, kSEMElevationFile, kSEMWaterCutoff, kSEMLandCutoff,
                      kSEMDefaultTerrain}},
        KDSEModeCase{"RandomTypedSeed",
                     kSEMRandomTypedSeed,
                     false,
                     {kSEMMapStyle, kSEMSeed, kSEMRandomMapSize, kSEMMapSeasonType},
                     {kSEMSeedLabel, kSEMWidth, kSEMElevationFile, kSEMWaterDepth}}),
    [](const ::testing::TestParamInfo<KDSEModeCase>& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIFSEMapTest, ChoosingNoElevationMapAgainBringsTheHeightBack) {
  WriteElevation("Ridge", "2 2", {0, 1, 2, 3});
  OpenEditor();
  ChooseElevation("Ridge");
  EXPECT_FALSE(Tab().GetHeightBox()->IsShown());
  Tab().GetElevationBox()->SetCurrentSelection(0);
  Tab().GetElevationBox()->FireTrigger(kuitrChanged, 0);
  EXPECT_TRUE(Tab().GetHeightBox()->IsShown());
  for (uint32_t theID : kSEValueControls) EXPECT_FALSE(Editor()->GetControlByID(theID)->IsShown()) << theID;
}

TEST_F(KDUIFSEMapTest, DefaultTerrainsAreTheNamedEntriesByName) {
  OpenEditor();
  UIComboBox& theBox = *Tab().GetDefaultTerrainBox();
  ASSERT_EQ(theBox.GetLineCount(), 3u);
  // Sorted without regard to case.
  EXPECT_EQ(theBox.GetLine(0), "beach");
  EXPECT_EQ(theBox.GetLine(1), "Grass");
  EXPECT_EQ(theBox.GetLine(2), "Water");
  int32_t theLine = -1;
  // A line is chosen from the start, so a blank map always has its terrain.
  ASSERT_EQ(theBox.GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine, 0);
  theBox.SetCurrentSelection(1);
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  EXPECT_EQ(Map()->GetDefaultTerrain(), 0);
  EXPECT_EQ(Map()->GetTile(3, 3)->GetTerrainType(), 0);
  // "Water" is the table's ninth entry.
  theBox.SetCurrentSelection(2);
  CreateMap();
  EXPECT_EQ(Map()->GetDefaultTerrain(), 8);
}

TEST_F(KDUIFSEMapTest, TypedSeedReadsAsANumberAndEveryPressReplacesTheSeed) {
  OpenEditor();
  // No press can store -1: a typed text without a number gives 0 and drawn seeds start at 0. Any
  // other value afterwards shows that the press wrote the seed.
  gUserInterfaceThread->SetRandomMapSeed(-1);
  // "HE0" is no number: the seed is 0.
  Click(*Editor()->GetControlByID(kSEMRandomTypedSeed));
  EXPECT_EQ(Tab().GetSeedBox()->GetText(0), "HE0");
  CreateMap();
  EXPECT_EQ(gUserInterfaceThread->GetRandomMapSeed(), 0);
  Type(*Tab().GetSeedBox(), "4711");
  CreateMap();
  EXPECT_EQ(gUserInterfaceThread->GetRandomMapSeed(), 4711);
  // A drawn seed is shown in the label and stored.
  Click(*Editor()->GetControlByID(kSEMRandomDrawnSeed));
  CreateMap();
  const int32_t theDrawn = gUserInterfaceThread->GetRandomMapSeed();
  EXPECT_GE(theDrawn, 0);
  EXPECT_LE(theDrawn, 1000000);
  EXPECT_EQ(Tab().GetSeedLabel()->GetText(), std::to_string(theDrawn));
  // A blank map draws a new seed too.
  gUserInterfaceThread->SetRandomMapSeed(-1);
  Click(*Editor()->GetControlByID(kSEMBlank));
  CreateMap();
  EXPECT_GE(gUserInterfaceThread->GetRandomMapSeed(), 0);
}

struct KDSEEnvironmentCase {
  const char* mName;
  const char* mLine;  ///< the line chosen; "" for line 0
  const char* mResult;
};

class KDSEEnvironmentTest : public KDSEMapFixture, public ::testing::WithParamInterface<KDSEEnvironmentCase> {};

TEST_P(KDSEEnvironmentTest, TheChosenLineNamesTheEnvironment) {
  const KDSEEnvironmentCase& theCase = GetParam();
  std::filesystem::create_directories(mFolder / "data" / "environments");
  for (const char* theName : {"dusk", "noon"}) std::ofstream(mFolder / "data" / "environments" / (std::string(theName) + ".env")) << "env";
  OpenEditor();
  CreateMap();
  ASSERT_NE(Map(), nullptr);
  // A name that neither case expects. Without it the empty result could be the map's initial name
  // and not the effect of the button.
  Map()->SetTextureSetName(UWideString("old"));
  KDUIFileComboBox& theBox = *Tab().GetEnvironmentBox();
  theBox.Refresh(false);
  if (*theCase.mLine != '\0') {
    ASSERT_EQ(theBox.SelectFile(theCase.mLine), 0);
  } else {
    theBox.SetCurrentSelection(0);
  }
  Click(*Editor()->GetControlByID(kSEMChangeEnvironment));
  Settle();
  EXPECT_EQ(Map()->GetTextureSetName().ToUTF8(), theCase.mResult);
  // The tab shows the map's environment when it becomes current again.
  theBox.SetCurrentSelection(-1);
  Tab().Activate();
  int32_t theLine = -1;
  ASSERT_EQ(theBox.GetCurrentSelection(theLine), 0);
  EXPECT_EQ(theLine == 0 ? std::string() : theBox.GetLine(static_cast<uint32_t>(theLine)), theCase.mResult);
}

INSTANTIATE_TEST_SUITE_P(Lines, KDSEEnvironmentTest,
                         ::testing::Values(KDSEEnvironmentCase{"NoneIsTheEmptyName", "", ""},
                                           KDSEEnvironmentCase{"FileLine", "noon", "noon"}),
                         [](const ::testing::TestParamInfo<KDSEEnvironmentCase>& inInfo) {
                           return std::string(inInfo.param.mName);
                         });

TEST_F(KDUIFSEMapTest, TheEnvironmentListHoldsTheDataArchivesEnvironmentsAndTheLooseOnes) {
  // "dusk" only in the archive, "noon" in both, "fog" only loose; another
  // folder's file is no environment.
  UseDataArchive({"environments/dusk.env", "environments/noon.env", "other/rain.env"});
  std::filesystem::create_directories(mFolder / "data" / "environments");
  for (const char* theName : {"noon", "fog"}) std::ofstream(mFolder / "data" / "environments" / (std::string(theName) + ".env")) << "env";
  OpenEditor();
  const KDUIFileComboBox& theBox = *Tab().GetEnvironmentBox();
  std::vector<std::string> theLines;
  // Starts at 1 to leave out the line for no environment. The expected list then shows the
  // merging: "noon" appears once although both sources have it, "rain" is missing, and the names
  // are sorted across both sources.
  for (uint32_t i = 1; i < theBox.GetLineCount(); ++i) theLines.push_back(theBox.GetLine(i));
  EXPECT_EQ(theLines, (std::vector<std::string>{"dusk", "fog", "noon"}));
}

TEST_F(KDUIFSEMapTest, RandomMapWithOnlyTheBuiltInTypesLeavesTheWorld) {
  // The list of map types is shared by the whole program. It is emptied first so that only the
  // built-in types are present, and again at the end so that later tests do not find them.
  KDRandomMap::ClearTypes();
  KDRandomMap::AppendBuiltInTypes();
  OpenEditor();
  CreateMap();
  // The map and the scenario manager are compared by address afterwards, so a replacement with
  // equal contents would fail too.
  KDMap* theBefore = Map();
  ASSERT_NE(theBefore, nullptr);
  KDScenarioManager* theScenario = gWorld.GetScenarioManager();
  // Creating the blank map above may have recorded drawing calls of its own. They are dropped here
  // so that the list shows only what the refused random map did.
  mGraphics.mCalls.clear();
  Click(*Editor()->GetControlByID(kSEMRandomTypedSeed));
  Tab().GetMapStyleBox()->SetCurrentSelection(0);
  CreateMap();
  EXPECT_EQ(Map(), theBefore);
  EXPECT_EQ(gWorld.GetScenarioManager(), theScenario);
  // Refused before drawing was touched.
  EXPECT_TRUE(mGraphics.mCalls.empty());
  // The refusal is not silent: the editor's status text tells the user about it.
  EXPECT_EQ(Editor()->GetStatusText(), KDGetString(36303).ToUTF8());
  KDRandomMap::ClearTypes();
}

}  // namespace
