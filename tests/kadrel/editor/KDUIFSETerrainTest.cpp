// The Terrain tab: the offered terrains, the tools, terrain painting with
// its decoration scatter, the remove tool and the terrain media held while
// the tab is current.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <numeric>
#include <thread>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIPictureDrawing.h"
#include "engine/u/URandom.h"
#include "kadrel/database/KDDatabaseLayouts.h"
#include "kadrel/database/KDDatabaseTables.h"
#include "kadrel/database/KDDatabaseTestSupport.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/editor/KDSEADeleteUnit.h"
#include "kadrel/editor/KDSEAPaintMoutains.h"
#include "kadrel/editor/KDSEAPaintTerrain.h"
#include "kadrel/editor/KDSEBrushBar.h"
#include "kadrel/editor/KDUIFSEElevation.h"
#include "kadrel/editor/KDUIFSETerrain.h"
#include "kadrel/graphics/KDMiniMap.h"
#include "kadrel/map/KDTile.h"
#include "tests/kadrel/editor/KDSEMapTestSupport.h"
#include "tests/kadrel/editor/KDSEUnitFixture.h"

namespace {

constexpr int32_t kBush = 70, kStone = 71;

/// Screen pixels are tile units here.
bool TerrainFlatPick(const GE2DPoint& inPoint, GE3DPoint& outGround) {
  outGround = GE3DPoint(inPoint.x, inPoint.y, 0.0f);
  return inPoint.x >= 0.0f && inPoint.y >= 0.0f;
}

/// The terrain media the tab asked the loader thread for, as "+place" and
/// "-place".
class KDSETerrainMediaLog : public KDSERecordingLoadServices {
 public:
  bool AcquireTerrainType(int32_t inTerrainType, bool inAcquire, std::string&) override {
    std::lock_guard theGuard(mMediaLock);
    mMedia.push_back((inAcquire ? "+" : "-") + std::to_string(inTerrainType));
    return false;
  }
  std::vector<std::string> Media() {
    std::lock_guard theGuard(mMediaLock);
    return mMedia;
  }
  /// Waits (a minute of clock at most: a loaded machine holds the thread
  /// back) for the thread to have handled inCount posts.
  std::vector<std::string> WaitForMedia(size_t inCount) {
    const auto theDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Media().size() < inCount && std::chrono::steady_clock::now() < theDeadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Media();
  }

 private:
  std::mutex mMediaLock;
  std::vector<std::string> mMedia;
};

/// Table places: 0 grass (no decorations), 1 forest (dense), 2 woods
/// (decorations only), 3 deep water (not offered), 4 meadow (a few).
class KDSETerrainFixture : public KDSEUnitFixture {
 protected:
  enum : int32_t { kGrass = 0, kForest, kWoods, kDeep, kMeadow };

  void SetUp() override {
    // The tab reads the terrain table when the editor's form is made.
    KDReleaseDatabaseTables();
    const std::string theTerrains =
        "table = DBTerrain\n"
        "[record]\nBaseTexture = \"grass\"\nTextureSetSlot = 0\nNameStringID = 500\nShowInEditor = 1\nID = 0\n"
        "[record]\nBaseTexture = \"forest\"\nTextureSetSlot = 1\nNameStringID = 501\nShowInEditor = 1\nID = 5\n"
        "RangeStarts = 70 0 0\nRangeEnds = 71 0 0\nWholeValue = 100.0\n"
        "[record]\nBaseTexture = \"woods\"\nTextureSetSlot = 2\nNameStringID = 502\nShowInEditor = 1\nID = 6\n"
        "DecorationOnly = 1\nRangeStarts = 70 0 0\nRangeEnds = 70 0 0\nWholeValue = 100.0\n"
        "[record]\nBaseTexture = \"deep\"\nTextureSetSlot = 3\nNameStringID = 503\nID = 1\n"
        "[record]\nBaseTexture = \"meadow\"\nTextureSetSlot = 4\nNameStringID = 504\nShowInEditor = 1\nID = 7\n"
        "RangeStarts = 70 0 0\nRangeEnds = 70 0 0\nWholeValue = 30.0\n";
    FSMemoryFile theFile = KDTestMemoryFile(KDTestCompile(theTerrains));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttTerrain, theFile), keseOK);
    // Two cliffs offered (their grounds grass and meadow) around one that is not.
    FSMemoryFile theCliffs = KDTestMemoryFile(KDTestCompile(
        "table = DBCliffTerrain\n[record]\nName = \"grey\"\nID = 0\nValues = 1 2 0\nFlag = 1\n"
        "[record]\nName = \"hidden\"\nID = 1\nValues = 1 2 5\n"
        "[record]\nName = \"red\"\nID = 2\nValues = 1 2 7\nFlag = 1\n"));
    ASSERT_EQ(KDLoadDatabaseTable(kkdttCliffTerrain, theCliffs), keseOK);
    const std::map<uint32_t, std::string> theNames = {
        {500, "Grass"}, {501, "forest"}, {502, "Woods"}, {503, "Deep water"}, {504, "Meadow"}};
    for (const auto& [theID, theName] : theNames) mDBStrings.SetString(theID, UWideString(theName));
    mOldDBStrings = gDBResource;
    gDBResource = &mDBStrings;
    // A minimap another suite left behind would draw that suite's map.
    mOldMiniMap = gMiniMap;
    gMiniMap = nullptr;
    KDSEUnitFixture::SetUp();
    if (HasFatalFailure()) return;
    KDSELoadThread::SetServices(&mMedia);
    AddClass(kBush, 0, "Bush");
    AddClass(kStone, 0, "Stone");
    mSoldier = AddClass(607, 5, "Soldier");
    mSoldier->mPassengerSize = 1;
    mCart = AddClass(606, 16, "Cart");
    mCart->mContainerValues.mPassengerCapacity = 4;
    mCamera = AddClass(kSECameraClass, 5, "Camera");
    KDUIFSEPaint::SetPickFunction(&TerrainFlatPick);
    KDSETerrainPaintRandom().SetSeed(11);
    OpenEditor();
    ClickTab(kSETabTerrain);
  }
  void TearDown() override {
    KDUIFSEPaint::SetPickFunction(nullptr);
    KDSEUnitFixture::TearDown();
    gMiniMap = mOldMiniMap;
    gDBResource = mOldDBStrings;
    KDReleaseDatabaseTables();
  }

  KDUIFSETerrain& Terrain() { return *dynamic_cast<KDUIFSETerrain*>(Editor()->GetTabGroup(kSETabTerrain)); }
  int32_t TileType(int32_t inColumn, int32_t inRow) { return mMap->GetTile(inColumn, inRow)->GetTerrainType(); }
  /// Units standing on the tile.
  int32_t UnitsOn(int32_t inColumn, int32_t inRow) {
    int32_t theCount = 0;
    for (RTSTUnitList* theNode = mMap->GetTile(inColumn, inRow)->GetUnitList(); theNode != nullptr;
         theNode = theNode->mNext) {
      ++theCount;
    }
    return theCount;
  }
  /// Paints the terrain at table place inTerrain over one rectangle, as a stroke's runner does.
  void Paint(int32_t inTerrain, int32_t inX0, int32_t inTop, int32_t inX1, int32_t inBottom) {
    auto* theAction = new KDSEAPaintTerrain(inTerrain);
    EXPECT_TRUE(theAction->Prepare(inX0, inTop, inX1, inBottom));
    theAction->Perform();
    EXPECT_EQ(theAction->GetPendingCount(), 0u);
    theAction->Dereference();
    RegisterMadeUnits();
  }
  void Remove(int32_t inX0, int32_t inTop, int32_t inX1, int32_t inBottom) {
    auto* theAction = new KDSEAPaintMoutains();
    EXPECT_TRUE(theAction->Prepare(inX0, inTop, inX1, inBottom));
    theAction->Perform();
    theAction->Dereference();
    RegisterMadeUnits();
  }
  /// A cart of player 1 at (x, y) carrying two soldiers.
  KDComplexUnit* LoadedCart(float inX, float inY) {
    KDComplexUnit* theCart = MakeUnit(mCart, inX, inY, 1);
    theCart->mFreePassengerCapacity = 4;
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(theCart->LoadPassenger(MakeUnit(mSoldier, inX, inY, 1), true, false), 0);
    return theCart;
  }

  UResourceFile mDBStrings;
  UResourceFile* mOldDBStrings = nullptr;
  KDMiniMap* mOldMiniMap = nullptr;
  KDSETerrainMediaLog mMedia;
  KDUnitClass* mSoldier = nullptr;
  KDUnitClass* mCart = nullptr;
  KDUnitClass* mCamera = nullptr;
};

using KDUIFSETerrainTest = KDSETerrainFixture;

TEST_F(KDUIFSETerrainTest, TheListOffersTheShownTerrainsByNameAndTheToolsShowIt) {
  KDUIFSETerrain& theTab = Terrain();
  std::vector<std::string> theLines;
  for (uint32_t i = 0; i < theTab.GetTerrainList()->GetLineCount(); ++i) theLines.push_back(theTab.GetTerrainList()->GetLine(i));
  EXPECT_EQ(theLines, (std::vector<std::string>{"forest", "Grass", "Meadow", "Woods"}));
  int32_t theLine = -1;
  EXPECT_EQ(theTab.GetTerrainList()->GetSelection(theLine), 0);
  EXPECT_EQ(theLine, 0);
  EXPECT_TRUE(theTab.GetPaintTool()->GetChecked());
  EXPECT_EQ(theTab.GetPreview()->GetPicture(), "forest");
  Click(*theTab.GetRemoveToolButton());
  EXPECT_TRUE(theTab.GetRemoveTool());
  EXPECT_FALSE(theTab.GetPaintTool()->GetChecked());
  EXPECT_FALSE(theTab.GetTerrainList()->IsShown());
  EXPECT_FALSE(theTab.GetPreview()->IsShown());
  Click(*theTab.GetPaintTool());
  EXPECT_TRUE(theTab.GetTerrainList()->IsShown());
  EXPECT_TRUE(theTab.GetPreview()->IsShown());
}

TEST_F(KDUIFSETerrainTest, ALongListBringsTheNextLineIntoViewAtItsEdges) {
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  ASSERT_EQ(theList.GetLineCount(), 4u);
  // A box three lines high over the four terrains: the smallest height that
  // shows one line is the height of a line.
  UIRectangle thePlace = theList.GetRectangle();
  float theLine = 1.0f;
  for (; theLine < 200.0f; theLine += 1.0f) {
    thePlace.mHeight = theLine;
    theList.SetRectangle(thePlace);
    if (theList.GetShownLineCount() == 1) break;
  }
  thePlace.mHeight = theLine * 3.5f;
  theList.SetRectangle(thePlace);
  ASSERT_EQ(theList.GetShownLineCount(), 3u);
  const auto ClickRow = [&](int32_t inRow) {
    const UIPoint thePoint{thePlace.mLeft + thePlace.mWidth / 2, thePlace.mTop + (static_cast<float>(inRow) + 0.5f) * theLine};
    Editor()->MouseDown(thePoint, 0);
    Editor()->MouseUp(thePoint, 0);
    Settle();
  };
  // Lines: forest, Grass, Meadow, Woods. Each step clicks a shown row.
  struct Step {
    int32_t mRow;
    int32_t mChosen;
    uint32_t mTop;
    const char* mPreview;
  };
  for (const Step& theStep : {Step{1, 1, 0, "grass"}, Step{2, 2, 1, "meadow"}, Step{2, 3, 1, "woods"},
                              Step{1, 2, 1, "meadow"}, Step{0, 1, 0, "grass"}, Step{0, 0, 0, "forest"}}) {
    ClickRow(theStep.mRow);
    int32_t theChosen = -1;
    EXPECT_EQ(theList.GetSelection(theChosen), 0);
    EXPECT_EQ(theChosen, theStep.mChosen) << "row " << theStep.mRow;
    EXPECT_EQ(theList.GetTopLine(), theStep.mTop) << "line " << theStep.mChosen;
    EXPECT_EQ(Terrain().GetPreview()->GetPicture(), theStep.mPreview);
  }
  // The half line below the third shows no line: a click there keeps the choice.
  ClickRow(3);
  int32_t theKept = -1;
  EXPECT_EQ(theList.GetSelection(theKept), 0);
  EXPECT_EQ(theKept, 0);
  EXPECT_EQ(theList.GetTopLine(), 0u);
  // Drawn from the top line on: the shown names are the scrolled ones.
  ClickRow(2);
  ClickRow(2);
  EXPECT_EQ(theList.GetTopLine(), 1u);
  UIDrawList theItems;
  theList.CopyData(theItems);
  std::vector<std::string> theTexts;
  for (const UIDrawItem& theItem : theItems) {
    if (!theItem.mText.empty()) theTexts.push_back(theItem.mText);
  }
  EXPECT_EQ(theTexts, (std::vector<std::string>{"Grass", "Meadow", "Woods"}));
}

struct ScatterCase {
  const char* mName;
  int32_t mTerrain;
  int32_t mDecorated;  ///< tiles of the 5 x 5 rectangle that got a decoration
  int32_t mTileType;   ///< the painted tiles' type afterwards
};

class KDSEScatterTest : public KDSETerrainFixture, public ::testing::WithParamInterface<ScatterCase> {};

TEST_P(KDSEScatterTest, DecorationsFillTheFreeTilesByDensity) {
  const ScatterCase& theCase = GetParam();
  // One tile of the rectangle is taken already; nothing is added to it.
  KDComplexUnit* theSoldier = MakeUnit(mSoldier, 12.0f, 12.0f, 1);
  ASSERT_EQ(UnitsOn(12, 12), 1);
  Paint(theCase.mTerrain, 10, 14, 14, 10);
  int32_t theDecorated = 0;
  for (int32_t y = 10; y <= 14; ++y) {
    for (int32_t x = 10; x <= 14; ++x) {
      EXPECT_EQ(TileType(x, y), theCase.mTileType) << x << ", " << y;
      if (x == 12 && y == 12) {
        EXPECT_EQ(UnitsOn(x, y), 1);
        continue;
      }
      EXPECT_LE(UnitsOn(x, y), 1) << x << ", " << y;
      theDecorated += UnitsOn(x, y);
    }
  }
  EXPECT_EQ(theDecorated, theCase.mDecorated);
  EXPECT_EQ(UnitsOf(0, kBush).size() + UnitsOf(0, kStone).size(), static_cast<size_t>(theCase.mDecorated));
  // Outside the rectangle the ground is as it was.
  EXPECT_EQ(TileType(9, 12), 0);
  EXPECT_EQ(UnitsOn(15, 12), 0);
  EXPECT_TRUE(Alive(theSoldier));
}

INSTANTIATE_TEST_SUITE_P(Densities, KDSEScatterTest,
                         ::testing::Values(ScatterCase{"NoDensity", 0, 0, 0}, ScatterCase{"Full", 1, 24, 5},
                                           ScatterCase{"DecorationOnlyKeepsTheTerrain", 2, 24, 0}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDUIFSETerrainTest, ASecondStrokeNeverStacksDecorations) {
  // Inside the map's edge, where every tile is placeable.
  Paint(kMeadow, 1, 21, 21, 1);
  const size_t theFirst = UnitsOf(0, kBush).size();
  // 30 percent of 441 tiles: far from none and far from all.
  EXPECT_GT(theFirst, 60u);
  EXPECT_LT(theFirst, 200u);
  Paint(kForest, 1, 21, 21, 1);
  // The full density filled the free tiles (the placement rules may refuse
  // one beside a decoration) and put nothing on a taken one.
  for (int32_t y = 1; y <= 21; ++y) {
    for (int32_t x = 1; x <= 21; ++x) EXPECT_LE(UnitsOn(x, y), 1) << x << ", " << y;
  }
  EXPECT_GT(UnitsOf(0, kBush).size() + UnitsOf(0, kStone).size(), 430u);
}

TEST_F(KDUIFSETerrainTest, RectanglesOffTheMapQueueNothingForPaintButDoForRemove) {
  KDSEAPaintTerrain thePaint(kForest);
  EXPECT_FALSE(thePaint.Prepare(70, 80, 75, 78));
  EXPECT_FALSE(thePaint.Prepare(-9, -2, -3, -5));
  EXPECT_FALSE(thePaint.Prepare(3, 2, 5, 4));  // top below bottom
  EXPECT_EQ(thePaint.GetPendingCount(), 0u);
  // Partly on the map: the tiles on it are painted, nothing else is touched.
  Paint(kForest, -3, 1, 1, -3);
  EXPECT_EQ(TileType(0, 0), 5);
  EXPECT_EQ(TileType(1, 1), 5);
  EXPECT_EQ(TileType(2, 1), 0);
  KDComplexUnit* theSoldier = MakeUnit(mSoldier, 30.0f, 30.0f, 1);
  Remove(70, 80, 75, 78);
  EXPECT_TRUE(Alive(theSoldier));
}

TEST_F(KDUIFSETerrainTest, AStrokeThroughTheSurfacePaintsTheBrushAndNoSelectionPaintsNothing) {
  KDUIFSETerrain& theTab = Terrain();
  Editor()->GetBrushBar()->GetBrush(1)->Check();  // 3 x 3
  // Line 1 is grass; line 0, the forest, is the one to paint.
  KDUIFSEPaint& theSurface = *theTab.GetPaint();
  theSurface.MouseDown(UIPoint{20, 30}, 0);
  theSurface.MouseUp(UIPoint{20, 30}, 0, true);
  Run();
  for (int32_t y = 29; y <= 31; ++y) {
    for (int32_t x = 19; x <= 21; ++x) {
      EXPECT_EQ(TileType(x, y), 5) << x << ", " << y;
      EXPECT_EQ(UnitsOn(x, y), 1) << x << ", " << y;
    }
  }
  EXPECT_EQ(TileType(22, 30), 0);
  // Without a selected terrain no stroke starts.
  theTab.GetTerrainList()->SetCurrentSelection(99);
  theSurface.MouseDown(UIPoint{40, 40}, 0);
  EXPECT_EQ(theSurface.GetStrokeAction(), nullptr);
  theSurface.MouseUp(UIPoint{40, 40}, 0, true);
  Run();
  EXPECT_EQ(TileType(40, 40), 0);
  EXPECT_EQ(UnitsOn(40, 40), 0);
}

TEST_F(KDUIFSETerrainTest, TheRemoveToolTakesSelectedUnitsAndLoadedTransportsWhole) {
  KDComplexUnit* theSelected = MakeUnit(mSoldier, 10.0f, 10.0f, 1);
  KDComplexUnit* theCart = LoadedCart(11.0f, 10.0f);
  const std::vector<KDComplexUnit*> theRiders = theCart->mPassengers;
  KDComplexUnit* theCamera = MakeUnit(mCamera, 10.0f, 11.0f, 1);
  KDComplexUnit* theOutside = MakeUnit(mSoldier, 20.0f, 10.0f, 2);
  Editor()->AddToSelection(theSelected);
  Editor()->AddToSelection(theRiders[0]);
  Editor()->AddToSelection(theOutside);
  // The remove brush stroked through the surface, as the designer does.
  Click(*Terrain().GetRemoveToolButton());
  Editor()->GetBrushBar()->GetBrush(1)->Check();  // 3 x 3 around (10, 10)
  Terrain().GetPaint()->MouseDown(UIPoint{10, 10}, 0);
  Terrain().GetPaint()->MouseUp(UIPoint{10, 10}, 0, true);
  Run();
  EXPECT_FALSE(Alive(theSelected));
  EXPECT_FALSE(Alive(theCart));
  for (KDComplexUnit* theRider : theRiders) EXPECT_FALSE(Alive(theRider));
  EXPECT_TRUE(Alive(theCamera));
  EXPECT_TRUE(Alive(theOutside));
  // No tick runs in the editor: the removed units are off their tiles at once.
  EXPECT_EQ(UnitsOn(10, 10), 0);
  EXPECT_EQ(UnitsOn(11, 10), 0);
  EXPECT_EQ(UnitsOn(10, 11), 1);
  // Only the unit left alive stays selected.
  EXPECT_EQ(SelectedIDs(), std::vector<uint32_t>{theOutside->mUnitID});
}

TEST_F(KDUIFSETerrainTest, TheChosenTerrainsMediaAreHeldOnlyWhileTheTabIsCurrent) {
  // The tab became current with line 0, the forest (table place 1).
  EXPECT_EQ(mMedia.WaitForMedia(1), std::vector<std::string>{"+1"});
  EXPECT_EQ(Terrain().GetHeldTerrain(), 0);
  // Choosing Meadow (line 2, place 4) gives the forest back first.
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  theList.SetCurrentSelection(2);
  theList.FireTrigger(kuitrChanged, 2);
  EXPECT_EQ(Terrain().GetPreview()->GetPicture(), "meadow");
  // Away and back: released and taken again once each.
  ClickTab(kSETabUnits);
  ClickTab(kSETabTerrain);
  EXPECT_EQ(mMedia.WaitForMedia(5), (std::vector<std::string>{"+1", "-1", "+4", "-4", "+4"}));
  // A list emptied of its selection holds nothing: leaving and coming back
  // give nothing back and take nothing, until a line is chosen again.
  theList.SetCurrentSelection(99);
  theList.FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(Terrain().GetHeldTerrain(), -1);
  ClickTab(kSETabUnits);
  ClickTab(kSETabTerrain);
  theList.SetCurrentSelection(1);
  theList.FireTrigger(kuitrChanged, 1);
  EXPECT_EQ(mMedia.WaitForMedia(7), (std::vector<std::string>{"+1", "-1", "+4", "-4", "+4", "-4", "+0"}));
}

TEST_F(KDUIFSETerrainTest, AQuickLoadKeepsTheHeldDecorationsMediaLoaded) {
  // The forest is held; its two decoration classes are in use by nature.
  KDUnitClassUpgrade& theBush = *mPlayers[0]->mUnitClassUpgrades[kBush];
  KDUnitClassUpgrade& theStone = *mPlayers[0]->mUnitClassUpgrades[kStone];
  mPlayers[0]->PreloadUnitClass(kBush);
  mPlayers[0]->PreloadUnitClass(kStone);
  ASSERT_EQ(theBush.GetMediaUseCount(), 1);
  Editor()->BeforeQuickLoadCurrentTab();
  EXPECT_EQ(theBush.GetMediaUseCount(), 0);
  EXPECT_EQ(theStone.GetMediaUseCount(), 0);
  Editor()->AfterQuickLoadCurrentTab();
  EXPECT_EQ(theBush.GetMediaUseCount(), 1);
  EXPECT_EQ(theStone.GetMediaUseCount(), 1);
  // The meadow decorates with bushes only; grass with nothing.
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  for (const int32_t theLine : {2, 1}) {
    theList.SetCurrentSelection(theLine);
    theList.FireTrigger(kuitrChanged, static_cast<uintptr_t>(theLine));
    Editor()->BeforeQuickLoadCurrentTab();
    EXPECT_EQ(theBush.GetMediaUseCount(), theLine == 2 ? 0 : 1);
    EXPECT_EQ(theStone.GetMediaUseCount(), 1);
    Editor()->AfterQuickLoadCurrentTab();
    EXPECT_EQ(theBush.GetMediaUseCount(), 1);
  }
  mPlayers[0]->ReleaseUnitClass(kBush);
  mPlayers[0]->ReleaseUnitClass(kStone);
}

TEST_F(KDUIFSETerrainTest, TheCliffListGivesBackOnlyWhatItTook) {
  // The Terrain tab held the forest (place 1) and gives it back on leaving.
  ClickTab(kSETabElevation);
  auto& theElevation = *dynamic_cast<KDUIFSEElevation*>(Editor()->GetTabGroup(kSETabElevation));
  KDSEUITerrainTypeLB& theList = *theElevation.GetCliffList();
  ASSERT_EQ(theList.GetLineCount(), 2u);
  EXPECT_EQ(theList.GetLine(0), "grey");
  EXPECT_EQ(theList.GetLine(1), "red");
  // Shown without a selection: nothing is held, so the first choice gives nothing back.
  EXPECT_EQ(theElevation.GetHeldCliff(), -1);
  theList.SetCurrentSelection(1);
  theList.FireTrigger(kuitrChanged, 1);
  EXPECT_EQ(mMap->GetCliffType(), 2);
  theList.SetCurrentSelection(0);
  theList.FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(mMap->GetCliffType(), 0);
  // Away and back: the grey cliff's grass is given back and taken again.
  ClickTab(kSETabUnits);
  ClickTab(kSETabElevation);
  EXPECT_EQ(mMedia.WaitForMedia(7), (std::vector<std::string>{"+1", "-1", "+4", "-4", "+0", "-0", "+0"}));
  EXPECT_EQ(theElevation.GetHeldCliff(), 0);
}

/// The designer's way to a fresh map: the Map tab's blank map, whose
/// default terrain scatters its own decorations, then the Terrain tab's
/// strokes on it.
class KDSEBlankMapScatterTest : public KDSETerrainFixture {
 protected:
  void SetUp() override {
    KDSESetMapGraphics(&mGraphics);
    KDSETerrainFixture::SetUp();
  }
  void TearDown() override {
    KDSETerrainFixture::TearDown();
    KDSESetMapGraphics(nullptr);
  }
  /// A blank map inSide tiles a side of the Map tab's default terrain named
  /// inTerrain, made with the tab's button.
  void CreateBlankMap(int32_t inSide, const std::string& inTerrain) {
    ClickTab(kSETabMap);
    auto& theTab = *dynamic_cast<KDUIFSEMap*>(Editor()->GetTabGroup(kSETabMap));
    KDSEMapFixture::Type(*theTab.GetWidthBox(), std::to_string(inSide));
    KDSEMapFixture::Type(*theTab.GetHeightBox(), std::to_string(inSide));
    UIComboBox& theBox = *theTab.GetDefaultTerrainBox();
    for (uint32_t i = 0; i < theBox.GetLineCount(); ++i) {
      if (theBox.GetLine(i) == inTerrain) theBox.SetCurrentSelection(static_cast<int32_t>(i));
    }
    // The world deletes the old map when it clears for the new one, and the
    // new one is the fixture's to delete.
    (void)mMap.release();
    Click(*Editor()->GetControlByID(kSEMCreateMap));
    Run();
    Run();
    mMap.reset(dynamic_cast<KDMap*>(gWorld.mMap));
  }
  /// Units on every tile of the map's 100 x 100 square, by tile (0 where no tile is).
  std::vector<int32_t> UnitsPerTile() {
    std::vector<int32_t> theCounts;
    for (int32_t y = 0; y < 100; ++y) {
      for (int32_t x = 0; x < 100; ++x) theCounts.push_back(mMap->GetTile(x, y) != nullptr ? UnitsOn(x, y) : 0);
    }
    return theCounts;
  }
  KDSERecordingMapGraphics mGraphics;
};

TEST_F(KDSEBlankMapScatterTest, ABlankMapScattersItsTerrainAndTheTerrainTabPaintsOnTheNewMap) {
  // Larger than the 64 x 64 map the editor opened on.
  CreateBlankMap(100, "Meadow");
  ASSERT_NE(mMap, nullptr);
  ASSERT_EQ(mMap->GetWidth(), 100);
  ASSERT_EQ(mMap->GetHeight(), 100);
  EXPECT_EQ(TileType(90, 90), 7) << "the meadow's id";
  // The meadow's 30 percent of bushes over the whole new map, one a tile at most.
  const std::vector<int32_t> theBefore = UnitsPerTile();
  const auto theBushes = static_cast<int32_t>(UnitsOf(0, kBush).size());
  EXPECT_EQ(std::accumulate(theBefore.begin(), theBefore.end(), 0), theBushes);
  EXPECT_EQ(*std::max_element(theBefore.begin(), theBefore.end()), 1);
  EXPECT_GT(theBushes, 2000);
  EXPECT_LT(theBushes, 4000);
  EXPECT_TRUE(UnitsOf(0, kStone).empty()) << "the meadow scatters bushes only";
  int32_t theFarBushes = 0;
  for (int32_t y = 64; y < 100; ++y) {
    for (int32_t x = 64; x < 100; ++x) theFarBushes += theBefore[static_cast<size_t>(y * 100 + x)];
  }
  EXPECT_GT(theFarBushes, 200) << "beyond where the old map ended";

  // The forest (line 0) stroked through the surface with the 3 x 3 brush,
  // where only the new map has ground.
  ClickTab(kSETabTerrain);
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  theList.SetCurrentSelection(0);
  theList.FireTrigger(kuitrChanged, 0);
  Editor()->GetBrushBar()->GetBrush(1)->Check();
  Terrain().GetPaint()->MouseDown(UIPoint{80, 85}, 0);
  Terrain().GetPaint()->MouseUp(UIPoint{80, 85}, 0, true);
  Run();
  int32_t theAdded = 0;
  for (int32_t y = 84; y <= 86; ++y) {
    for (int32_t x = 79; x <= 81; ++x) {
      EXPECT_EQ(TileType(x, y), 5) << x << ", " << y;
      // A bush already there stays alone; every free tile got one decoration.
      EXPECT_EQ(UnitsOn(x, y), 1) << x << ", " << y;
      theAdded += 1 - theBefore[static_cast<size_t>(y * 100 + x)];
    }
  }
  EXPECT_GT(theAdded, 0);
  EXPECT_EQ(TileType(82, 85), 7);
  EXPECT_EQ(TileType(80, 87), 7);
  // Nothing changed outside the stroke.
  const std::vector<int32_t> theAfter = UnitsPerTile();
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      if (x >= 79 && x <= 81 && y >= 84 && y <= 86) continue;
      ASSERT_EQ(theAfter[static_cast<size_t>(y * 100 + x)], theBefore[static_cast<size_t>(y * 100 + x)]) << x << ", " << y;
    }
  }
  EXPECT_EQ(UnitsOf(0, kBush).size() + UnitsOf(0, kStone).size(), static_cast<size_t>(theBushes + theAdded));
}

/// Terrain pictures in a media folder of their own: the forest has one,
/// the others show the stand-in.
class KDSETerrainPreviewTest : public KDSETerrainFixture {
 protected:
  void SetUp() override {
    mMediaFolder = std::filesystem::temp_directory_path() /
                   ("orvane_terrain_previews_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(mMediaFolder / "textures");
    std::ofstream(mMediaFolder / "forest.png") << "data";
    std::ofstream(mMediaFolder / "textures" / "StandinSmile.png") << "data";
    mMediaPath = new FSPath("", mMediaFolder.string() + "/");
    gTextureManager = new GETextureManager(mMediaPath);
    KDSETerrainFixture::SetUp();
  }
  void TearDown() override {
    KDSETerrainFixture::TearDown();
    delete gTextureManager;
    gTextureManager = nullptr;
    mMediaPath->Dereference();
    std::filesystem::remove_all(mMediaFolder);
  }
  /// The texture the preview square draws, or null.
  GETexture* PreviewTexture() {
    const auto* theDrawing = dynamic_cast<const UIPictureDrawing*>(Terrain().GetPreview()->GetDrawing().get());
    if (theDrawing == nullptr || theDrawing->GetPictures().size() != 1) return nullptr;
    EXPECT_EQ(theDrawing->GetPictures()[0].mRectangle, Terrain().GetPreview()->GetRectangle());
    return theDrawing->GetPictures()[0].mTexture;
  }
  std::filesystem::path mMediaFolder;
  FSPath* mMediaPath = nullptr;
};

TEST_F(KDSETerrainPreviewTest, ThePreviewShowsTheChosenTerrainsPictureOrTheStandIn) {
  // Line 0, the forest, is chosen when the tab becomes current.
  GETexture* theForest = KDTerrainTable::Get(kForest)->GetPreviewTexture();
  ASSERT_NE(theForest, nullptr);
  EXPECT_EQ(theForest->GetName().ToUTF8(), "forest");
  EXPECT_EQ(PreviewTexture(), theForest);
  // The meadow (line 2) has no picture of its own.
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  theList.SetCurrentSelection(2);
  theList.FireTrigger(kuitrChanged, 2);
  GETexture* theStandIn = PreviewTexture();
  ASSERT_NE(theStandIn, nullptr);
  EXPECT_EQ(theStandIn->GetName().ToUTF8(), "textures\\StandinSmile");
  EXPECT_EQ(KDTerrainTable::Get(kGrass)->GetPreviewTexture(), theStandIn) << "one stand-in for all";
  // Away and back: the chosen line's picture again.
  ClickTab(kSETabUnits);
  ClickTab(kSETabTerrain);
  EXPECT_EQ(PreviewTexture(), theStandIn);
  theList.SetCurrentSelection(0);
  theList.FireTrigger(kuitrChanged, 0);
  EXPECT_EQ(PreviewTexture(), theForest);
}

TEST_F(KDSETerrainPreviewTest, EachLineShowsItsPictureInFrontOfItsNameWhileTheTabIsCurrent) {
  KDSEUITerrainTypeLB& theList = *Terrain().GetTerrainList();
  // forest, Grass, Meadow, Woods: only the forest has a picture of its own.
  GETexture* theForest = KDTerrainTable::Get(kForest)->GetPreviewTexture();
  GETexture* theStandIn = KDTerrainTable::Get(kGrass)->GetPreviewTexture();
  ASSERT_NE(theForest, theStandIn);
  EXPECT_EQ(theList.GetLineTexture(0), theForest);
  for (uint32_t theLine : {1u, 2u, 3u}) EXPECT_EQ(theList.GetLineTexture(theLine), theStandIn) << theLine;
  UIDrawList theItems;
  theList.CopyData(theItems);
  const UIRectangle& theBox = theList.GetRectangle();
  std::vector<const UIPictureDrawing*> theDrawings;
  std::vector<float> theTextLefts;
  for (const UIDrawItem& theItem : theItems) {
    if (theItem.mKind == UIDrawItem::kHook) theDrawings.push_back(dynamic_cast<const UIPictureDrawing*>(theItem.mHook.get()));
    if (theItem.mKind == UIDrawItem::kText) theTextLefts.push_back(theItem.mRectangle.mLeft);
  }
  ASSERT_EQ(theDrawings.size(), 1u);
  ASSERT_NE(theDrawings[0], nullptr);
  const auto& thePictures = theDrawings[0]->GetPictures();
  ASSERT_FALSE(thePictures.empty());
  EXPECT_EQ(thePictures[0].mTexture, theForest);
  // One square a visible line, at the list's left edge, a line apart.
  for (size_t i = 0; i < thePictures.size(); ++i) {
    EXPECT_EQ(thePictures[i].mRectangle.mLeft, theBox.mLeft) << i;
    EXPECT_EQ(thePictures[i].mRectangle.mWidth, thePictures[i].mRectangle.mHeight) << i;
    EXPECT_LE(thePictures[i].mRectangle.mWidth, 16.0f) << i;
    if (i > 0) EXPECT_GT(thePictures[i].mRectangle.mTop, thePictures[i - 1].mRectangle.mTop) << i;
  }
  // The names start after the squares.
  ASSERT_FALSE(theTextLefts.empty());
  for (float theLeft : theTextLefts) EXPECT_GE(theLeft, theBox.mLeft + 16.0f);
  // Leaving the tab gives every line's picture back.
  ClickTab(kSETabUnits);
  for (uint32_t theLine = 0; theLine < theList.GetLineCount(); ++theLine) EXPECT_EQ(theList.GetLineTexture(theLine), nullptr);
  UIDrawList theHidden;
  theList.CopyData(theHidden);
  for (const UIDrawItem& theItem : theHidden) EXPECT_NE(theItem.mKind, UIDrawItem::kHook);
}

}  // namespace
