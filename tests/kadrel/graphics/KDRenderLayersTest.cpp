// The picture's layers on a recording rasterizer: terrain caustics and
// labels, shadow volumes, water reflections, the effect passes under the
// ring bit, the interface's fade, lock and minimap, and the unit overlays.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>
#include <unistd.h>

#include "engine/fs/FSMemoryFile.h"
#include "engine/fs/FSPath.h"
#include "engine/ge/GEModel.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETerrainMesh.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETexture.h"
#include "engine/ui/UIManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/world/KDWorld.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSTechniques.h"
#include "rts/graphics/RTSUnitTechnique.h"

namespace {

// Renders layers into a rasterizer that records its calls as text, then checks those strings, the
// drawn models and the draw counts instead of pixels. The fixture installs the settings query, the
// techniques and the shaders and makes the recorder the scene's target; a test then fills shared
// lists or batches, calls Render and filters the record. Settings, lists, terrain parameters, the
// environment and several globals are shared between tests, so they are put back in set-up, in
// tear-down or by the test itself. Many layout checks call static functions directly and need no
// scene.
KDRenderSettings gLayerSettings;
// Returns the settings by value at the time of the call, so a test can change gLayerSettings
// between two Render calls and the next query sees the change.
KDRenderSettings QueryLayerSettings() { return gLayerSettings; }

/// Reaches the frame's shared lists as the record fillers fill them.
struct KDLayerAccess : KDRenderObject {
  // The references lead to the real shared lists, which hold plain pointers. A record put in must
  // outlive the rendering, and the list must be cleared before a local record goes out of scope.
  static std::vector<KDROUnit*>& StatusBars() { return sStatusBarRecords; }
  static std::vector<KDROUnit*>& Banners() { return sBannerRecords; }
  static std::vector<KDROTree*>& MarkedTrees() { return sMarkedTreeRecords; }
  static GEViewport& SceneViewport() { return sSceneViewport; }
};

/// Writes an empty picture file of inSide × inSide pixels, "<name>.tga",
/// into inFolder.
void WriteTestPicture(const std::filesystem::path& inFolder, const std::string& inName, uint32_t inSide) {
  GESurface thePicture(inSide, inSide);
  FSMemoryFile theFile;
  // A failed ASSERT returns from this helper only, not from the test that called it, and it needs
  // the helper to return void.
  ASSERT_EQ(thePicture.SaveAsTGA(theFile), keseOK);
  FILE* theOut = std::fopen((inFolder / (inName + ".tga")).c_str(), "wb");
  ASSERT_NE(theOut, nullptr);
  std::fwrite(theFile.GetData(), 1, theFile.GetLength(), theOut);
  std::fclose(theOut);
}

// Builds one root with inChildren nodes directly beneath it, all with the same box from (-1, -1,
// 0) to (1, 1, inTop). For example, 6 children give seven nodes, part0 to part6. A failed build is
// reported as a test failure, but the model is still returned.
std::unique_ptr<GEModel> MakeLayerModel(uint32_t inChildren, float inTop) {
  auto theModel = std::make_unique<GEModel>();
  std::vector<GEModelNodeData> theNodes(1 + inChildren);
  for (uint32_t i = 0; i < theNodes.size(); ++i) {
    theNodes[i].mName = UWideString(("part" + std::to_string(i)).c_str());
    theNodes[i].mTransformations.assign(1, UMMatrix{});
    // Node 0 is the root, marked by parent -1; every later node hangs from it, so the hierarchy is
    // two levels deep at most.
    theNodes[i].mParent = i == 0 ? -1 : 0;
    theNodes[i].mBox = GEModelBox{UMVector3{-1, -1, 0}, UMVector3{1, 1, inTop}};
    theNodes[i].mVertices = {GEModelVertex{UMVector3{-1, -1, 0}, {}, {}}, GEModelVertex{UMVector3{1, 1, inTop}, {}, {}}};
  }
  EXPECT_EQ(theModel->Build(UWideString("layer model"), 1, {}, std::move(theNodes)), keseOK);
  return theModel;
}

// Gives each test a new scene drawn into its own recorder, default settings, and mRecord: a record
// with a one-node model 2 high and the normal unit technique. The record only points at the model,
// so mModel has to stay alive as long as mRecord is drawn.
class KDRenderLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLayerSettings = KDRenderSettings{};
    KDSetRenderSettingsQuery(QueryLayerSettings);
    // The technique manager is global and outlives a test, so it is filled only while empty. The
    // shaders belong to this test's own rasterizer and are registered every time.
    if (gTechniqueManager.GetTechniqueCount() == 0) RTSRegisterTechniques(gTechniqueManager);
    RTSRegisterVertexShaders(mRasterizer);
    RTSRegisterPixelShaders(mRasterizer);
    RTSSelectUnitTechniques(gTechniqueManager, &mRasterizer, 0, 25);
    // Releasing first drops whatever scene an earlier test left, so CreateScene starts afresh. The
    // target is set after the scene has been made.
    KDRenderObject::ReleaseScene();
    KDRenderObject::CreateScene();
    KDRenderObject::SetTarget(&mRasterizer, 0);
    mModel = MakeLayerModel(0, 2.0f);
    mRecord.mLook.mModel = mModel.get();
    mRecord.mTechniques = {RTSGetUnitTechnique(krtsNormalUnitTechnique)};
  }
  void TearDown() override {
    // The batch is shared while mRecord belongs to the fixture, so this runs before the record is
    // destroyed. Tests that fill the opaque batch age that one themselves.
    KDRenderObject::AgeTextureBatch(KDRenderObject::kVolumetricShadowBatch, -1);
    KDRenderObject::ReleaseScene();
    // The rasterizer is a member and dies with the fixture, so the shared target must stop
    // pointing at it here.
    KDRenderObject::SetTarget(nullptr, 0);
    KDLayerAccess::StatusBars().clear();
    KDSetRenderSettingsQuery(nullptr);
    gTerrainParameters.SetCausticTextures({});
    RTSGetCurrentEnvironment() = RTSEnvironment{};
  }
  // Keeps the recorded order. Searching backwards from position 0 can match only at the very
  // start, so a prefix in the middle of a call does not count. A short prefix gathers every
  // variant: "SetStencil" also finds "SetStencil off".
  std::vector<std::string> CallsStartingWith(const std::string& inPrefix) const {
    std::vector<std::string> theCalls;
    for (const std::string& theCall : mRasterizer.GetCalls()) {
      if (theCall.rfind(inPrefix, 0) == 0) theCalls.push_back(theCall);
    }
    return theCalls;
  }

  GERecordingRasterizer mRasterizer;
  std::unique_ptr<GEModel> mModel;
  KDROUnit mRecord;
};

// There are eighteen modes, 0 to 17, and true steps backwards. One step back from 0 gives 17 and
// one forward returns to 0; seventeen more steps reach 17 and the next wraps to 0.
TEST(KDROTerrainLabels, ModesWrapBothWays) {
  KDROTerrain theTerrain;
  theTerrain.CycleLabelMode(true);
  EXPECT_EQ(theTerrain.GetLabelMode(), 17);
  theTerrain.CycleLabelMode(false);
  EXPECT_EQ(theTerrain.GetLabelMode(), 0);
  for (int i = 0; i < 17; ++i) theTerrain.CycleLabelMode(false);
  EXPECT_EQ(theTerrain.GetLabelMode(), 17);
  theTerrain.CycleLabelMode(false);
  EXPECT_EQ(theTerrain.GetLabelMode(), 0);
}

TEST(KDROTerrainLabels, ModeFiveFallsBackAtTheFirstVertexAndShowsNothing) {
  KDROTerrain theTerrain;
  for (int i = 0; i < 5; ++i) theTerrain.CycleLabelMode(false);
  // No vertex walked: the mode stays.
  EXPECT_TRUE(theTerrain.MakeLabels({}, nullptr).empty());
  EXPECT_EQ(theTerrain.GetLabelMode(), 5);
  // The list still gets one entry for each vertex, so callers can match labels to vertices by
  // position. The mode has already dropped to 0 at the first vertex, and the second gets an empty
  // label too.
  const auto theLabels = theTerrain.MakeLabels({{1, 2}, {3, 4}}, nullptr);
  EXPECT_EQ(theLabels, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(theTerrain.GetLabelMode(), 0);
}

TEST(KDROTerrainLabels, CoordinatesAndEdgeVerticesWithoutTiles) {
  EXPECT_EQ(KDROTerrain::FormatLabel(2, 7, 9, nullptr), "(7,9)");
  // A vertex with no tile (the far edge) shows its coordinates in mode 3.
  EXPECT_EQ(KDROTerrain::FormatLabel(3, 64, 64, nullptr), "(64,64)");
  // Unlike mode 3, mode 1 does not fall back to the coordinates when there is no tile; its label
  // stays empty.
  EXPECT_EQ(KDROTerrain::FormatLabel(1, 7, 9, nullptr), "");
}

TEST_F(KDRenderLayersTest, TheTerrainDrawsCausticsOnlyWhenThereAreSome) {
  KDROTerrain theTerrain;
  theTerrain.Render();
  // Techniques 0 and 5 are drawn whether or not there are caustics. Technique 3 is the caustics
  // pass, absent while the texture list is empty and drawn once after it is filled.
  EXPECT_EQ(mRasterizer.CountCalls("DrawEngineTechnique 0"), 1u);
  EXPECT_EQ(mRasterizer.CountCalls("DrawEngineTechnique 5"), 1u);
  EXPECT_EQ(mRasterizer.CountCalls("DrawEngineTechnique 3"), 0u);
  std::vector<GETexture*> theCaustics;
  for (int i = 0; i < 32; ++i) {
    theCaustics.push_back(new GETexture(UWideString("caustic"), GETextureDescription{}, {}));
  }
  gTerrainParameters.SetCausticTextures(theCaustics);
  // Gives up the creator's references only after the parameters have received the textures; done
  // earlier, that could drop the last reference. TearDown empties the shared list again.
  for (GETexture* theTexture : theCaustics) theTexture->Dereference();
  mRasterizer.ClearCalls();
  theTerrain.Render();
  EXPECT_EQ(mRasterizer.CountCalls("DrawEngineTechnique 3"), 1u);
  // Depth range and fog come back as they were.
  EXPECT_EQ(CallsStartingWith("SetDepthRange").back(), "SetDepthRange 0 1");
}

struct BrushAreaCase {
  const char* mName;
  float mLeft, mBottom, mRight, mTop;
  int32_t mFirstColumn, mLastColumn, mFirstRow, mLastRow;  ///< tiles drawn; none when first > last
};

class KDROTerrainBrushArea : public ::testing::TestWithParam<BrushAreaCase> {};

TEST_P(KDROTerrainBrushArea, TheRoundedTilesOnTheMapAtTheTerrainsHeight) {
  const BrushAreaCase& c = GetParam();
  KDMap theMap(16, 16, 3, 0);
  // A raised vertex: the area follows the terrain, not the flat plane.
  theMap.GetTerrainMesh().SetZ(11, 3, 4.0f);
  std::vector<GEEffectVertex> theVertices;
  KDROTerrain::MakeBrushAreaTriangles(theMap, c.mLeft, c.mBottom, c.mRight, c.mTop, theVertices);
  if (c.mFirstColumn > c.mLastColumn) {
    EXPECT_TRUE(theVertices.empty());
    return;
  }
  // Columns and rows are inclusive, hence the + 1. Columns 10 to 11 and rows 2 to 4 make 2 × 3 = 6
  // tiles, and at two triangles a tile that is 36 vertices.
  const size_t theTiles = static_cast<size_t>(c.mLastColumn - c.mFirstColumn + 1) * (c.mLastRow - c.mFirstRow + 1);
  ASSERT_EQ(theVertices.size(), theTiles * 6);
  float theLow[2] = {1e9f, 1e9f}, theHigh[2] = {-1e9f, -1e9f};
  for (const GEEffectVertex& v : theVertices) {
    theLow[0] = std::min(theLow[0], v.mX), theHigh[0] = std::max(theHigh[0], v.mX);
    theLow[1] = std::min(theLow[1], v.mY), theHigh[1] = std::max(theHigh[1], v.mY);
    EXPECT_EQ(v.mColor, 0x80FFFFFFu);  // white at half opacity
    // Every vertex is compared with the mesh at its own place, so the raised point at (11, 3) must
    // show in the cases that cover it, and tile corners between vertices must follow the mesh too.
    EXPECT_FLOAT_EQ(v.mZ, theMap.GetTerrainMesh().GetMeshZ(v.mX, v.mY));
  }
  // A tile is the square round its vertex.
  EXPECT_FLOAT_EQ(theLow[0], c.mFirstColumn - 0.5f);
  EXPECT_FLOAT_EQ(theHigh[0], c.mLastColumn + 0.5f);
  EXPECT_FLOAT_EQ(theLow[1], c.mFirstRow - 0.5f);
  EXPECT_FLOAT_EQ(theHigh[1], c.mLastRow + 0.5f);
}

// Corners are put in order, rounded to the nearest tile with halves going up, and cut to 0 to 15
// on this 16 × 16 map: 10.4 becomes 10, 9.5 becomes 10, and -3 to 1 becomes 0 to 1. The range 1 to
// 0 stands for no tiles. The huge and NaN cases guard the step from float to integer, which C++
// leaves undefined for values that do not fit.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, KDROTerrainBrushArea,
    ::testing::Values(BrushAreaCase{"LeftEdgeOfTenPointFourDrawnFromTen", 10.4f, 2, 11, 4, 10, 11, 2, 4},
                      BrushAreaCase{"HalfRoundsUp", 9.5f, 2.5f, 9.5f, 2.5f, 10, 10, 3, 3},
                      BrushAreaCase{"EitherOrder", 11, 4, 10, 2, 10, 11, 2, 4},
                      BrushAreaCase{"OneTile", 7, 9, 7, 9, 7, 7, 9, 9},
                      BrushAreaCase{"CutAtTheMapsEdges", -3, 14, 1, 40, 0, 1, 14, 15},
                      BrushAreaCase{"OffTheMap", 20, 20, 25, 25, 1, 0, 1, 0},
                      BrushAreaCase{"FarBeyondAnyMap", -1e30f, -1e30f, 1e30f, 1e30f, 0, 15, 0, 15},
                      BrushAreaCase{"NotANumber", NAN, NAN, NAN, NAN, 1, 0, 1, 0}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(KDRenderLayersTest, TheEditorsBrushAreaIsDrawnOverTheTerrainOnlyWhileShownInTheEditor) {
  KDMap theMap(16, 16, 3, 0);
  gWorld.mMap = &theMap;
  KDROTerrain theTerrain;
  // Sets the area before Prepare, so the layer can take it up there, and clears the record after
  // Prepare, so the result holds only what Render drew. Every call replaces both the static area
  // and the editor flag.
  const auto theDrawn = [&](bool inShown, bool inEditor) {
    gScenarioEditorOpen = inEditor;
    KDROTerrain::SetEditorBrushArea(inShown, 7, 4, 10, 9);
    theTerrain.Prepare();
    mRasterizer.ClearCalls();
    theTerrain.Render();
    return CallsStartingWith("DrawGroundArea");
  };
  // Four columns, six rows, two triangles a tile.
  EXPECT_EQ(theDrawn(true, true), std::vector<std::string>{"DrawGroundArea 48"});
  // Copied at once, because the next use of theDrawn clears the record. The search for the depth
  // range then stops at the area's own call, so a match proves that the range was set before the
  // drawing.
  const std::vector<std::string> theCalls = mRasterizer.GetCalls();
  const auto theArea = std::find(theCalls.begin(), theCalls.end(), "DrawGroundArea 48");
  // Drawn at the near depth, blended by its alpha.
  EXPECT_NE(std::find(theCalls.begin(), theArea, "SetDepthRange 0 0"), theArea);
  EXPECT_TRUE(theDrawn(false, true).empty());
  EXPECT_TRUE(theDrawn(true, false).empty());
  // The brush area, the editor flag and the world's map are global, and the map pointer names a
  // local object, so all three are reset before the test ends.
  KDROTerrain::SetEditorBrushArea(false, 0, 0, 0, 0);
  gScenarioEditorOpen = false;
  gWorld.mMap = nullptr;
}

struct ExtrusionCase {
  float mElevation;
  float mLength;
};

class KDROVolumetricExtrusion : public ::testing::TestWithParam<ExtrusionCase> {};

// The height of 2 is divided by the sine of the elevation and 1 is added: 2 / 1 + 1 is about 3 at
// 90 degrees, and 2 / 0.5 + 1 is about 5 at 30. The expected 3.001 and 5.002 fit a height of
// 2.001.
TEST_P(KDROVolumetricExtrusion, TopOverTheSineOfTheSunPlusOne) {
  EXPECT_NEAR(KDROVolumetricShadows::ComputeExtrusion(2.0f, 1.0f, 0.0f, GetParam().mElevation), GetParam().mLength,
              2e-3f);
}

// Elevations 0, 180 and -10 have no positive sine. They must give length 0, meaning no shadow,
// instead of a division by zero or a volume pointing the wrong way.
INSTANTIATE_TEST_SUITE_P(Elevations, KDROVolumetricExtrusion,
                         ::testing::Values(ExtrusionCase{90.0f, 3.001f}, ExtrusionCase{30.0f, 5.002f},
                                           ExtrusionCase{0.0f, 0.0f}, ExtrusionCase{180.0f, 0.0f},
                                           ExtrusionCase{-10.0f, 0.0f}));

TEST_F(KDRenderLayersTest, AWallWithTwoConnectionsCastsThreeVolumes) {
  const std::unique_ptr<GEModel> theWall = MakeLayerModel(6, 3.0f);
  mRecord.mLook.mModel = theWall.get();
  mRecord.mSpecialKind = 1;
  // 0x0011 has two bits set, one for each connection. Together with the wall's own volume that
  // makes three, although the model has seven nodes, so unconnected parts must be left out. One
  // fill then serves all three volumes.
  mRecord.mConnectionMask = 0x0011;
  KDRenderObject::AddToTextureBatch(KDRenderObject::kVolumetricShadowBatch, nullptr, mRecord, 0.5f, 1);
  KDROVolumetricShadows theLayer;
  theLayer.Render();
  EXPECT_EQ(CallsStartingWith("DrawShadowVolume").size(), 3u);
  EXPECT_EQ(CallsStartingWith("DrawShadowFill").size(), 1u);
  EXPECT_TRUE(theLayer.GetDrewVolume());
  // A sun on the horizon casts none.
  mRasterizer.ClearCalls();
  RTSGetCurrentEnvironment().mSunElevation = 0.0f;
  // A second layer is used so that nothing remembered from the first rendering can affect the
  // result. The changed environment is put back by TearDown.
  KDROVolumetricShadows theFlat;
  theFlat.Render();
  EXPECT_TRUE(CallsStartingWith("DrawShadowVolume").empty());
  EXPECT_TRUE(CallsStartingWith("DrawShadowFill").empty());
}

TEST_F(KDRenderLayersTest, ReflectionsOffLeaveTheWaterUnmarked) {
  KDROWater theWater;
  // No setting has been touched yet, so this relies on reflections being off by default. The water
  // itself is drawn, but the stencil is left alone altogether.
  theWater.Render();
  EXPECT_EQ(mRasterizer.CountCalls("DrawEngineTechnique 2"), 1u);
  EXPECT_TRUE(CallsStartingWith("DrawWaterStencil").empty());
  EXPECT_TRUE(CallsStartingWith("SetStencil").empty());
  gLayerSettings.mRenderReflections = true;
  mRasterizer.ClearCalls();
  theWater.Render();
  // The mark needs both the setting and a stencil buffer; the next step takes the buffer away and
  // leaves the setting on to show it.
  EXPECT_EQ(mRasterizer.CountCalls("DrawWaterStencil 36"), 1u);
  // Without a stencil buffer there is nothing to mark.
  mRasterizer.SetStencilAvailable(false);
  mRasterizer.ClearCalls();
  theWater.Render();
  EXPECT_TRUE(CallsStartingWith("DrawWaterStencil").empty());
}

TEST_F(KDRenderLayersTest, AMirroredUnitShowsAtAThirdOfItsOpacityOverTheMark) {
  gLayerSettings.mRenderReflections = true;
  mRecord.mOpacity = 1.0f;
  // Only the reflection sorter receives the record, so all three recorded models come from
  // DrawReflections and none from an ordinary unit pass.
  KDRenderObject::GetReflectionSorter()->Insert(&mRecord, 0.5f);
  KDROWater theWater;
  theWater.DrawReflections();
  const auto theModels = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theModels.size(), 3u);  // mark, draw, clear
  EXPECT_FLOAT_EQ(theModels[1].mState.mOpacity, 0.35f);
  // A -1 on the vertical axis mirrors the model through the water. Index 1 is the visible drawing,
  // between the marking and the clearing pass.
  EXPECT_FLOAT_EQ(theModels[1].mTransformation(2, 2), -1.0f);
  const auto theStencil = CallsStartingWith("SetStencil");
  EXPECT_NE(std::find(theStencil.begin(), theStencil.end(), "SetStencil 37 127 127 4 1 1 1"), theStencil.end());
  // The record is shared with the other layers. Whatever the mirrored drawing changes for its own
  // use, the opacity and the upright transformation must read as before, or later layers would
  // draw the unit faint or upside down.
  EXPECT_FLOAT_EQ(mRecord.mOpacity, 1.0f);
  EXPECT_FLOAT_EQ(mRecord.mTransformation.GetMatrix()(2, 2), 1.0f);
}

TEST_F(KDRenderLayersTest, EffectPassesStayOffTheRingsExceptPassSeven) {
  KDROEffects theEffects;
  theEffects.Render();
  // The whole sequence is compared, so order and count matter. The four settings are alike except
  // the third, which has 8 where the others have 5; this is the pass that the test's name exempts.
  // The final "off" keeps the test from affecting whatever is drawn next.
  EXPECT_EQ(CallsStartingWith("SetStencil"),
            (std::vector<std::string>{"SetStencil 128 128 128 5 1 1 1", "SetStencil 128 128 128 5 1 1 1",
                                      "SetStencil 128 128 128 8 1 1 1", "SetStencil 128 128 128 5 1 1 1",
                                      "SetStencil off"}));
  mRasterizer.SetStencilAvailable(false);
  mRasterizer.ClearCalls();
  theEffects.Render();
  // The passes no longer set the stencil when there is none, but the closing "off" is still
  // issued.
  EXPECT_EQ(CallsStartingWith("SetStencil"), (std::vector<std::string>{"SetStencil off"}));
}

TEST_F(KDRenderLayersTest, AFadeDarkensTheSceneWithABlackQuad) {
  UIManager theManager;
  KDROUserInterface theLayer(&theManager);
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(1000);
  theLayer.Render();
  EXPECT_TRUE(CallsStartingWith("DrawFullScreenQuad").empty());
  // The view time was last 1000 and moves on to 1750. That is 750 of the fade's 1000, so the black
  // quad gets an opacity of 0.75. Before the fade, no quad is drawn at all, not even a transparent
  // one.
  KDRenderObject::Fade(kkdgFadeOut, 1000);
  KDRenderObject::StartFrame();
  KDRenderObject::UpdateView(1750);
  mRasterizer.ClearCalls();
  theLayer.Render();
  EXPECT_EQ(CallsStartingWith("DrawFullScreenQuad"), (std::vector<std::string>{"DrawFullScreenQuad 0 0 0 0.75 1e-05"}));
}

TEST(KDROUserInterfaceMinimap, ZeroWidthGivesOnePixelAndTheCameraStandsAboveTheCentre) {
  // Left and right are both 10, so the width is zero. A one-pixel rectangle at the origin takes
  // its place and mHasCamera is false, so callers have to check that before using the distances.
  const KDMinimapView theNone = KDROUserInterface::ComputeMinimapView(GERectangle{10, 10, 10, 90}, 130, 130);
  EXPECT_EQ(theNone.mRectangle, (GERectangle{0, 0, 1, 1}));
  EXPECT_FALSE(theNone.mHasCamera);
  const KDMinimapView theView = KDROUserInterface::ComputeMinimapView(GERectangle{10, 20, 110, 120}, 130, 130);
  // Right and bottom each grow by one, from 110 to 111 and from 120 to 121, while left and top
  // stay.
  EXPECT_EQ(theView.mRectangle, (GERectangle{10, 20, 111, 121}));
  EXPECT_NEAR(theView.mDistance, 1034.5f, 0.1f);
  EXPECT_FLOAT_EQ(theView.mCentre, 130.0f);
  // The clipping planes hug the map: for a distance of about 1034.5, the front lies near 1022.5
  // and the rear near 1044.5.
  EXPECT_NEAR(theView.mFront, theView.mDistance - 12.0f, 1e-3f);
  EXPECT_NEAR(theView.mRear, theView.mDistance + 10.0f, 1e-3f);
}

TEST(KDROUserInterfaceLock, AFrameWhoseSceneFailsToBeginFreesTheInterfaceLock) {
  GERecordingRasterizer theRasterizer;
  UIManager theManager;
  KDROUserInterface theLayer(&theManager);
  KDGraphics theGraphics(&theRasterizer, 0, nullptr, 0);
  theGraphics.PostAddRenderObject(&theLayer);
  // Makes BeginScene report failure, which sends the frame down the path where the scene is never
  // drawn. The lock taken for the interface must still be released there.
  theRasterizer.SetBeginSceneResult(1);
  theGraphics.PostDrawFrameNow(true, true);
  ASSERT_EQ(theGraphics.WaitForQueue(true), keseOK);
  bool theFree = false;
  // The lock is tried from a separate thread because a recursive lock would let its own holder in
  // again and hide that it was still held. If the attempt succeeds, that thread must leave it
  // again before it ends.
  std::thread([&] {
    theFree = theManager.GetCriticalSection().TryEnter();
    if (theFree) theManager.GetCriticalSection().Leave();
  }).join();
  EXPECT_TRUE(theFree);
  EXPECT_FALSE(theLayer.GetHoldsLock());
  // The layer is a local object, so it is taken off the drawing list, and the queue is waited for,
  // before drawing stops and the thread quits.
  theGraphics.PostClearRenderObjects();
  theGraphics.WaitForQueue(false);
  theGraphics.StopDrawingAndWait();
  theGraphics.Quit();
}

struct MetricsCase {
  uint32_t mWidth;
  uint32_t mHeight;
  int32_t mUnitWidth;
  float mBarHeight;
  float mRowStep;
};

class KDROUnitsMetrics : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(KDROUnitsMetrics, ScaleWithTheWindowAndNeverShrink) {
  const KDBarMetrics theMetrics = KDROUnits::ComputeBarMetrics(GetParam().mWidth, GetParam().mHeight);
  EXPECT_EQ(theMetrics.mUnitWidth, GetParam().mUnitWidth);
  EXPECT_FLOAT_EQ(theMetrics.mBarHeight, GetParam().mBarHeight);
  EXPECT_FLOAT_EQ(theMetrics.mRowStep, GetParam().mRowStep);
}

// The base window is 1024 × 768. At 1600 wide the scale is 1600 / 1024 = 1.5625, so 24 becomes
// 37.5, cut to 37, while height and step keep their fractions: 3.125 and 7.8125. At 800 × 600 the
// scale would fall below 1 and is held there.
INSTANTIATE_TEST_SUITE_P(Windows, KDROUnitsMetrics,
                         ::testing::Values(MetricsCase{1024, 768, 24, 2.0f, 5.0f},
                                           MetricsCase{1600, 1200, 37, 3.125f, 7.8125f},
                                           MetricsCase{800, 600, 24, 2.0f, 5.0f}));

// Pure green and pure red differ in the second channel, so a test for mColor[1] == 1 is enough to
// tell the filled part from the empty one.
constexpr float kFilled[3] = {0.0f, 1.0f, 0.0f};
constexpr float kEmpty[3] = {1.0f, 0.0f, 0.0f};

struct BarCase {
  float mFraction;
  uint32_t mFootprint;
  float mFilledRight;  ///< where the filled colour ends (0: none)
  float mRight;        ///< the bar's right end
};

class KDROUnitsBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(KDROUnitsBar, FilledThenEmptyAcrossTheWholeWidth) {
  const KDBarMetrics theMetrics = KDROUnits::ComputeBarMetrics(1024, 768);
  const auto theQuads = KDROUnits::LayoutStatusBar(100.0f, 50.0f, theMetrics, GetParam().mFootprint, true,
                                                   GetParam().mFraction, 0, kFilled, kEmpty);
  float theFilledRight = 0.0f, theRight = 0.0f, theLeft = 1e9f;
  for (const KDBarQuad& theQuad : theQuads) {
    EXPECT_GE(theQuad.mRight - theQuad.mLeft, 1.0f);
    EXPECT_FLOAT_EQ(theQuad.mBottom - theQuad.mTop, 2.0f);
    if (theQuad.mColor[1] == 1.0f) theFilledRight = std::max(theFilledRight, theQuad.mRight);
    theRight = std::max(theRight, theQuad.mRight);
    theLeft = std::min(theLeft, theQuad.mLeft);
  }
  // A bar is centred on the anchor at 100. A one-tile unit has a 24-pixel bar starting at 100 - 12
  // = 88; a larger footprint doubles the width for each tile, so 3 tiles start at 100 - 72 = 28.
  const float theStart = GetParam().mFootprint > 1 ? 100.0f - 12.0f * 2.0f * static_cast<float>(GetParam().mFootprint)
                                                   : 88.0f;
  EXPECT_FLOAT_EQ(theLeft, theStart);
  EXPECT_NEAR(theFilledRight, GetParam().mFilledRight == 0.0f ? 0.0f : theStart + GetParam().mFilledRight, 1e-3f);
  EXPECT_FLOAT_EQ(theRight, theStart + GetParam().mRight);
}

// The ends are measured from the bar's left side. A fraction of 0.4 fills 0.4 × 24 = 9.6 pixels,
// and a footprint of 3 gives 24 × 2 × 3 = 144. At 0.001 the filled part would be 0.024 pixels
// wide, so it is widened to stay visible.
INSTANTIATE_TEST_SUITE_P(Fractions, KDROUnitsBar,
                         ::testing::Values(BarCase{1.0f, 1, 24.0f, 24.0f}, BarCase{0.0f, 1, 0.0f, 24.0f},
                                           BarCase{0.4f, 1, 9.6f, 24.0f},
                                           BarCase{1.0f, 3, 144.0f, 144.0f},  // a 3×3 building
                                           BarCase{0.001f, 1, 1.018f, 24.0f}));  // at least one pixel

struct TreeBarCase {
  uint32_t mWidth, mHeight;
  float mFraction;
  std::vector<std::pair<float, float>> mParts;  ///< left and right, green first
  float mTop, mBarHeight;
};

class KDROUnitsTreeBar : public ::testing::TestWithParam<TreeBarCase> {};

// At 1024 × 768 the bar starts at 100.5 - 12 = 88.5; 0.4 of 24 is 9.6, so green ends at 98.1 and
// red runs on to 112.5. The anchor's fraction is kept, unlike in the banner layout, which floors
// it.
TEST_P(KDROUnitsTreeBar, GreenForWhatIsLeftThenRedToTheEndUnfloored) {
  const TreeBarCase& c = GetParam();
  const auto theQuads =
      KDROUnits::LayoutTreeBar(100.5f, 200.25f, KDROUnits::ComputeBarMetrics(c.mWidth, c.mHeight), c.mFraction);
  // A full or an empty bar must be a single quad; a second one of zero width would fail here.
  ASSERT_EQ(theQuads.size(), c.mParts.size());
  for (size_t i = 0; i < theQuads.size(); ++i) {
    EXPECT_FLOAT_EQ(theQuads[i].mLeft, c.mParts[i].first);
    EXPECT_FLOAT_EQ(theQuads[i].mRight, c.mParts[i].second);
    EXPECT_FLOAT_EQ(theQuads[i].mTop, c.mTop);
    EXPECT_FLOAT_EQ(theQuads[i].mBottom - theQuads[i].mTop, c.mBarHeight);
    // Green while something is left and this is the first part, else red.
    const bool theGreen = i == 0 && c.mFraction > 0.0f;
    EXPECT_EQ(theQuads[i].mColor[1], theGreen ? 1.0f : 0.0f);
    EXPECT_EQ(theQuads[i].mColor[0], theGreen ? 0.0f : 1.0f);
  }
}

// 24 pixels wide at 1024 × 768 (12 left of the anchor, a 5-pixel row up);
// 37 at 1600 × 1200 (18 left, 7.8125 up, 3.125 high).
INSTANTIATE_TEST_SUITE_P(
    Cases, KDROUnitsTreeBar,
    ::testing::Values(TreeBarCase{1024, 768, 0.4f, {{88.5f, 98.1f}, {98.1f, 112.5f}}, 195.25f, 2.0f},
                      TreeBarCase{1024, 768, 1.0f, {{88.5f, 112.5f}}, 195.25f, 2.0f},
                      TreeBarCase{1024, 768, 0.0f, {{88.5f, 112.5f}}, 195.25f, 2.0f},
                      TreeBarCase{1600, 1200, 0.5f, {{82.5f, 101.0f}, {101.0f, 119.5f}}, 192.4375f, 3.125f}));

TEST_F(KDRenderLayersTest, AHoveredTreeGetsAWhiteRingOfItsRingSizeOnTheGround) {
  GETextureManager theTextures(nullptr);
  KDROUnits::LoadSharedMedia(theTextures);
  mRasterizer.SetViewport(0, 0, 1024, 768);
  KDROTree theTree;
  theTree.mLook.mModel = mModel.get();
  theTree.mTransformation.Set(GE3DPoint(3.0f, 4.0f, 1.0f), 0.0f, 0.0f, 0.0f);
  theTree.mSelectionRingSize = 2.0f;
  // Replaces the shared list with a pointer to the local tree, so the list has to be emptied again
  // before the test returns.
  KDLayerAccess::MarkedTrees() = {&theTree};
  KDROUnits theUnits;
  theUnits.Render();
  const std::vector<GERecordingRasterizer::DrawnModel> theDrawn = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theDrawn.size(), 1u);
  EXPECT_EQ(theDrawn[0].mModel, KDROUnits::GetSelectionRing(0));
  EXPECT_EQ(theDrawn[0].mState.mColor, (UMVector4{1.0f, 1.0f, 1.0f, 1.0f}));
  // A tree's ring size is used as the scale unchanged, whereas ComputeGroundRingPlacement turns a
  // unit's 2.0 into 2.6. Both rings are lifted 0.06 off the ground, here from 1 to 1.06.
  EXPECT_FLOAT_EQ(theDrawn[0].mTransformation(0, 0), 2.0f);
  EXPECT_FLOAT_EQ(theDrawn[0].mTransformation(1, 1), 2.0f);
  EXPECT_FLOAT_EQ(theDrawn[0].mTransformation(2, 3), 1.06f);
  // Movie mode: neither the ring nor the bar.
  gLayerSettings.mMovieMode = true;
  mRasterizer.ClearCalls();
  // Bars show up in the draw count and not among the drawn models, so the count is taken just
  // before Render and compared afterwards.
  const uint64_t theBefore = mRasterizer.GetInterfaceDrawCount();
  theUnits.Render();
  EXPECT_TRUE(mRasterizer.GetDrawnModels().empty());
  EXPECT_EQ(mRasterizer.GetInterfaceDrawCount(), theBefore);
  KDLayerAccess::MarkedTrees().clear();
  KDROUnits::ReleaseSharedMedia();
}

TEST(KDROUnitsRows, FourRowsAndTheBannerRise) {
  KDROUnit theRecord;
  theRecord.mEnergyRatio = 0.5f;
  theRecord.mEnduranceRatio = 0.7f;
  theRecord.mBarValues = {1.0f, 0.25f};
  // Energy, endurance and each of the two bar values take one row: 1 + 1 + 2 = 4.
  EXPECT_EQ(KDROUnits::CountBarRows(theRecord), 4u);
  // The rise is made of row steps of 5 and a part of the window's height set by the kind: 768 ×
  // 0.0533333 = 40.96 for kind 1 and 768 × 0.0266667 = 20.48 for kind 2. Without the energy row,
  // the steps fall from 15 to 10.
  EXPECT_FLOAT_EQ(KDROUnits::ComputeBannerRise(theRecord, 1, 768), 15.0f + 768.0f * 0.0533333f);
  theRecord.mEnergyRatio = -1.0f;
  EXPECT_FLOAT_EQ(KDROUnits::ComputeBannerRise(theRecord, 2, 768), 10.0f + 768.0f * 0.0266667f);
}

struct BannerCase {
  uint32_t mKind;
  uint32_t mWidth, mHeight;
  float mEnergy;
  uint32_t mBarValues;
  float mTextWidth;
  float mTop, mBottom, mTextX, mTextY;
  float mCapLeft, mMiddleRight, mCapRight;
};

class KDROUnitsBanner : public ::testing::TestWithParam<BannerCase> {};

TEST_P(KDROUnitsBanner, PiecesMeetAroundTheCentredTextAboveTheBars) {
  const BannerCase& c = GetParam();
  KDROUnit theRecord;
  theRecord.mEnergyRatio = c.mEnergy;
  theRecord.mBarValues.assign(c.mBarValues, 1.0f);
  const KDBannerLayout theLayout =
      KDROUnits::LayoutBanner(500.7f, 300.2f, theRecord, c.mKind, c.mTextWidth, c.mWidth, c.mHeight);
  EXPECT_FLOAT_EQ(theLayout.mTop, c.mTop);
  EXPECT_FLOAT_EQ(theLayout.mBottom, c.mBottom);
  EXPECT_FLOAT_EQ(theLayout.mTextX, c.mTextX);
  EXPECT_FLOAT_EQ(theLayout.mTextY, c.mTextY);
  // Left cap, right cap, middle: the caps close on the middle column by column.
  EXPECT_FLOAT_EQ(theLayout.mLeft[0], c.mCapLeft);
  EXPECT_FLOAT_EQ(theLayout.mRight[0], c.mTextX - 1.0f);
  EXPECT_FLOAT_EQ(theLayout.mLeft[2], c.mTextX);
  // A right edge names the last column covered, not the one after it. Text 60 wide and centred on
  // 500 starts at 470 and ends at 470 + 60 - 1 = 529, so the right cap begins at 530 and no column
  // is drawn twice.
  EXPECT_FLOAT_EQ(theLayout.mRight[2], c.mMiddleRight);
  EXPECT_FLOAT_EQ(theLayout.mLeft[1], c.mMiddleRight + 1.0f);
  EXPECT_FLOAT_EQ(theLayout.mRight[1], c.mCapRight);
}

// The anchor (500.7, 300.2) is taken as (500, 300). Kind 1 at 1024 × 768:
// a 41-pixel band, caps of 19 pixels, 12-pixel text centred in 19.2. Kind
// 2 at 1600 × 1200 above an energy row and one bar (10 pixels): a 32-pixel
// band, caps of 16, 16-pixel text. No energy (0 counts as none) and an
// odd text width rounding the text's left edge.
INSTANTIATE_TEST_SUITE_P(
    Cases, KDROUnitsBanner,
    ::testing::Values(BannerCase{1, 1024, 768, -1.0f, 0, 60.0f, 259.0f, 300.0f, 470.0f, 263.0f, 451.0f, 529.0f, 549.0f},
                      BannerCase{2, 1600, 1200, 0.5f, 1, 40.0f, 258.0f, 290.0f, 480.0f, 266.0f, 464.0f, 519.0f, 536.0f},
                      BannerCase{2, 1024, 768, 0.0f, 0, 33.0f, 280.0f, 300.0f, 484.0f, 284.0f, 474.0f, 516.0f, 527.0f}));

TEST_F(KDRenderLayersTest, BannersDrawTheOwnKindFirstInThreePiecesAndTheirNamesUnlessOverlaysHide) {
  namespace fs = std::filesystem;
  // The process number in the folder's name keeps test runs that share the temporary folder out of
  // each other's files.
  const fs::path theRoot = fs::temp_directory_path() / ("orvane-banners-" + std::to_string(::getpid()));
  fs::create_directories(theRoot / "textures");
  WriteTestPicture(theRoot / "textures", "spbanner", 64);
  WriteTestPicture(theRoot / "textures", "UI_xplayerbanner", 32);
  auto* thePath = new FSPath();
  thePath->AddDirectory("", theRoot.string(), true);
  {
    // The inner block ends the texture manager's life before thePath is dereferenced and the
    // folder removed.
    GETextureManager theTextures(thePath);
    KDROUnits::LoadSharedMedia(theTextures);
    // Straight down on (8, 8) from 30 above.
    GEViewport& theView = KDLayerAccess::SceneViewport();
    theView.SetViewRectangle({0, 0, 1024, 768});
    theView.SetAspectRatio(1024.0f / 768.0f);
    theView.SetRearClippingDistance(100.0f);
    UMMatrix theCamera;
    theCamera(2, 2) = -1.0f;
    // The camera matrix keeps its position in the last row, while the unit placements in these
    // tests keep theirs in the last column. Mixing up the two conventions would move the view away
    // from the units.
    theCamera(3, 0) = 8.0f;
    theCamera(3, 1) = 8.0f;
    theCamera(3, 2) = 30.0f;
    theView.SetCamera(theCamera);
    mRasterizer.SetViewport(0, 0, 1024, 768);
    // Both copy mRecord, so they share its model and techniques and differ only in place, kind and
    // text.
    KDROUnit theRival = mRecord, theOwn = mRecord;
    theRival.mTransformation.Set(GE3DPoint(8.0f, 8.0f, 0.0f), 0.0f, 0.0f, 0.0f);
    theRival.mBannerKind = 2;
    theRival.mBannerText = UWideString("Rival");
    theOwn.mTransformation.Set(GE3DPoint(6.0f, 8.0f, 0.0f), 0.0f, 0.0f, 0.0f);
    theOwn.mBannerKind = 1;
    theOwn.mBannerText = UWideString("Scout");
    // The rival comes first in the list on purpose: finding the own banner first among the calls
    // then proves that the layer orders them by kind.
    KDLayerAccess::Banners() = {&theRival, &theOwn};
    KDROUnits theUnits;
    theUnits.Render();
    const std::vector<std::string> theBanners = CallsStartingWith("DrawBitmap");
    ASSERT_EQ(theBanners.size(), 6u);
    float l[6], t[6], w[6], h[6], u0[6], v0[6], u1[6], v1[6];
    char theTexture[6][64];
    for (size_t i = 0; i < 6; ++i) {
      // The width of 63 leaves room for the terminator in the 64-character buffer. A result of 9
      // means that the texture name and all eight numbers were read.
      ASSERT_EQ(std::sscanf(theBanners[i].c_str(), "DrawBitmap %63s %g %g %g %g %g %g %g %g", theTexture[i], &l[i], &t[i],
                            &w[i], &h[i], &u0[i], &v0[i], &u1[i], &v1[i]),
                9)
          << theBanners[i];
      // The own banner first, then the other player's.
      EXPECT_NE(std::string(theTexture[i]).find(i < 3 ? "spbanner" : "UI_xplayerbanner"), std::string::npos);
    }
    // The other player's pieces: the left cap, the mirrored left cap as the
    // right one, the middle; side by side on one band of 0.0267 × 768.
    EXPECT_FLOAT_EQ(u0[3], 0.0f);
    EXPECT_FLOAT_EQ(u1[3], 0.5f);
    EXPECT_FLOAT_EQ(u0[4], 0.5f);
    EXPECT_FLOAT_EQ(u1[4], 0.0f);
    EXPECT_FLOAT_EQ(u0[5], 0.5f);
    EXPECT_FLOAT_EQ(u1[5], 1.0f);
    for (size_t i = 3; i < 6; ++i) {
      EXPECT_FLOAT_EQ(v0[i], 0.0f);
      EXPECT_FLOAT_EQ(v1[i], 1.0f);
      EXPECT_FLOAT_EQ(t[i], t[3]);
      // Band heights are rounded to whole pixels: 20.48 becomes 20 here, and the own banner's
      // 40.96 becomes 41.
      EXPECT_FLOAT_EQ(h[i], 20.0f);
    }
    // Pieces are recorded as left cap, right cap, middle, so from left to right on the screen they
    // are 3, 5 and 4. Exact equality rules out both gaps and overlaps.
    EXPECT_FLOAT_EQ(l[3] + w[3], l[5]);
    EXPECT_FLOAT_EQ(l[5] + w[5], l[4]);
    EXPECT_FLOAT_EQ(w[3], 10.0f);
    // The own banner is the taller one, its middle over its anchor's column.
    EXPECT_FLOAT_EQ(h[0], 41.0f);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(KDROUnits::ComputeAnchor(theOwn, x, y));
    // One pixel of tolerance allows for the anchor being floored and the text width being rounded.
    EXPECT_NEAR(l[2] + w[2] * 0.5f, std::floor(x), 1.0f);
    // The names come after the frame: one text each.
    const uint64_t theBefore = mRasterizer.GetInterfaceDrawCount();
    theUnits.PostRender();
    EXPECT_EQ(mRasterizer.GetInterfaceDrawCount(), theBefore + 2);
    // Movie mode hides banners and names.
    gLayerSettings.mMovieMode = true;
    mRasterizer.ClearCalls();
    theUnits.Render();
    // Counted after Render, so the comparison covers PostRender alone, which draws the names.
    const uint64_t theHidden = mRasterizer.GetInterfaceDrawCount();
    theUnits.PostRender();
    EXPECT_TRUE(CallsStartingWith("DrawBitmap").empty());
    EXPECT_EQ(mRasterizer.GetInterfaceDrawCount(), theHidden);
    KDLayerAccess::Banners().clear();
    KDROUnits::ReleaseSharedMedia();
  }
  thePath->Dereference();
  fs::remove_all(theRoot);
}

TEST_F(KDRenderLayersTest, AnOwnersFiveHundredAndFirstBoxIsDropped) {
  // The box buffers are static, so anything an earlier test left is released first and slot 3
  // starts empty.
  KDROUnits::ReleaseSharedBuffers();
  KDROUnits::CreateSharedBuffers(false);
  const float theColor[3] = {1.0f, 0.0f, 0.0f};
  for (uint32_t i = 0; i < KDROUnits::kBoxesPerSlot; ++i) {
    ASSERT_TRUE(KDROUnits::AddSelectionBox(3, mModel->GetBoundingBox(), UMMatrix{}, theColor));
  }
  // The limit belongs to each slot: with 500 boxes in slot 3 the next is refused and the count
  // stays at 500, while slot 4 still accepts its first. Callers learn of the refusal only from the
  // return value.
  EXPECT_FALSE(KDROUnits::AddSelectionBox(3, mModel->GetBoundingBox(), UMMatrix{}, theColor));
  EXPECT_EQ(KDROUnits::GetBoxCount(3), 500u);
  EXPECT_TRUE(KDROUnits::AddSelectionBox(4, mModel->GetBoundingBox(), UMMatrix{}, theColor));
  KDROUnits::ReleaseSharedBuffers();
  // High detail reduction: no boxes at all.
  gLayerSettings.mDetailReduction = 60;
  KDROUnits::CreateSharedBuffers(true);
  EXPECT_FALSE(KDROUnits::GetBuffersCreated());
  // The limit itself is already too high: 60 creates no buffers and 59 does.
  gLayerSettings.mDetailReduction = 59;
  KDROUnits::CreateSharedBuffers(true);
  EXPECT_TRUE(KDROUnits::GetBuffersCreated());
  KDROUnits::ReleaseSharedBuffers();
}

struct SuppressCase {
  bool mMovieMode;
  bool mHidden;
  bool mStencil;
  bool mBars;
  bool mMarking;
};

class KDROUnitsSuppression : public KDRenderLayersTest, public ::testing::WithParamInterface<SuppressCase> {};

TEST_P(KDROUnitsSuppression, OverlaysAndBoxesFollowThePreferencesAndTheStencil) {
  gLayerSettings.mMovieMode = GetParam().mMovieMode;
  gLayerSettings.mOverlaysHidden = GetParam().mHidden;
  mRasterizer.SetStencilAvailable(GetParam().mStencil);
  mRasterizer.SetViewport(0, 0, 1024, 768);
  KDROUnits::CreateSharedBuffers(false);
  KDLayerAccess::StatusBars().push_back(&mRecord);
  KDROUnits theUnits;
  const uint64_t theBefore = mRasterizer.GetInterfaceDrawCount();
  theUnits.Render();
  // Whatever the camera sees, the bars are asked for only when shown.
  const bool theMarked = !CallsStartingWith("SetStencil 255 127 127 8 3 1 3").empty();
  EXPECT_EQ(theMarked, GetParam().mMarking);
  // The check goes one way only. Where bars are allowed, the camera may still see none, so the
  // draw count is not tested in those cases.
  if (!GetParam().mBars) EXPECT_EQ(mRasterizer.GetInterfaceDrawCount(), theBefore);
  KDROUnits::ReleaseSharedBuffers();
}

// Movie mode and hidden overlays each remove both the bars and the marking. A missing stencil
// buffer removes the marking alone, since the bars can be drawn without it.
INSTANTIATE_TEST_SUITE_P(Cases, KDROUnitsSuppression,
                         ::testing::Values(SuppressCase{false, false, true, true, true},
                                           SuppressCase{true, false, true, false, false},
                                           SuppressCase{false, true, true, false, false},
                                           SuppressCase{false, false, false, true, false}));

TEST_F(KDRenderLayersTest, AUnitWithoutAModelIsDrawnAsAMarkerBoxAndOneWithAModelIsNot) {
  KDROUnit theBare;
  theBare.mTechniques = {RTSGetUnitTechnique(krtsNormalUnitTechnique)};
  KDRenderObject::AddToTextureBatch(KDRenderObject::kOpaqueBatch, nullptr, theBare, 0.5f, 1);
  KDRenderObject::AddToTextureBatch(KDRenderObject::kOpaqueBatch, nullptr, mRecord, 0.4f, 1);
  KDROUnits theUnits;
  theUnits.Render();
  // The number is how many boxes go into the one call. Both records share the batch, so a box for
  // the modelled unit would make it 2.
  EXPECT_EQ(mRasterizer.CountCalls("DrawMarkerBoxes 1"), 1u);
  ASSERT_EQ(mRasterizer.GetDrawnModels().size(), 1u);
  EXPECT_EQ(mRasterizer.GetDrawnModels()[0].mModel, mModel.get());
  // The batch outlives the test and theBare is local, so the batch is aged before that record
  // disappears.
  KDRenderObject::AgeTextureBatch(KDRenderObject::kOpaqueBatch, -1);
}

TEST_F(KDRenderLayersTest, TheUnitProgramIsLeftBeforeTheBoxesRingsAndBars) {
  // The device back-end draws a model through the unit program while a
  // vertex program is set; the rings and bars after the units are effects.
  KDRenderObject::AddToTextureBatch(KDRenderObject::kOpaqueBatch, nullptr, mRecord, 0.4f, 1);
  KDROUnits theUnits;
  theUnits.Render();
  const std::vector<std::string> thePrograms = CallsStartingWith("SetVertexShader");
  // At least two entries are needed, one that sets the unit program and one that clears it; with a
  // single entry, front and back would be the same call.
  ASSERT_GE(thePrograms.size(), 2u);
  EXPECT_EQ(thePrograms.front(), "SetVertexShader " + std::to_string(kgeVertexUnit));
  EXPECT_EQ(thePrograms.back(), "SetVertexShader 0");
  EXPECT_EQ(mRasterizer.GetVertexShader(), 0u);
  KDRenderObject::AgeTextureBatch(KDRenderObject::kOpaqueBatch, -1);
}

struct MarkerCase {
  bool mTree;
  uint32_t mFootprint;
  float mOpacity;
  float mStealth;
  float mHalf;
  uint32_t mColor;
};

class KDROUnitsMarker : public ::testing::TestWithParam<MarkerCase> {};

TEST_P(KDROUnitsMarker, StandsOnItsFootprintInItsColour) {
  KDROUnit theRecord;
  theRecord.mLook.mTree = GetParam().mTree;
  theRecord.mFootprintSize = GetParam().mFootprint;
  theRecord.mOpacity = GetParam().mOpacity;
  theRecord.mStealthOpacity = GetParam().mStealth;
  theRecord.mTeamColor[0] = 1.0f;
  theRecord.mTeamColor[1] = 0.0f;
  theRecord.mTeamColor[2] = 0.0f;
  UMMatrix thePlace;
  thePlace(0, 3) = 10.0f;
  thePlace(1, 3) = 20.0f;
  thePlace(2, 3) = 3.0f;
  theRecord.mTransformation.SetMatrix(thePlace);
  // MakeMarkerBox fills eight corners through a bare array, so the caller must provide room for
  // all of them.
  GEEffectVertex theCorners[8];
  KDROUnits::MakeMarkerBox(theRecord, theCorners);
  const float h = GetParam().mHalf;
  EXPECT_FLOAT_EQ(theCorners[0].mX, 10.0f - h);
  EXPECT_FLOAT_EQ(theCorners[7].mX, 10.0f + h);
  EXPECT_FLOAT_EQ(theCorners[0].mY, 20.0f - h);
  EXPECT_FLOAT_EQ(theCorners[7].mY, 20.0f + h);
  // Corner 2's bit puts it on the ground; corner 0 is the top.
  EXPECT_FLOAT_EQ(theCorners[2].mZ, 3.0f);
  // The box is as tall as it is wide: it stands on the record's height of 3 and rises by twice the
  // half width, to 3.8 for a half width of 0.4.
  EXPECT_FLOAT_EQ(theCorners[0].mZ, 3.0f + 2.0f * h);
  for (const GEEffectVertex& theCorner : theCorners) EXPECT_EQ(theCorner.mColor, GetParam().mColor);
}

// The half width is 0.4 for each tile of the footprint, so 3 gives 1.2, and a footprint of 0 is
// treated as 1. Alpha is opacity times stealth opacity: 0.5 × 0.5 = 0.25, written as 0x40. A tree
// ignores the red team colour and gets a fixed one.
INSTANTIATE_TEST_SUITE_P(Records, KDROUnitsMarker,
                         ::testing::Values(MarkerCase{false, 1, 1.0f, 1.0f, 0.4f, 0xFFFF0000u},
                                           MarkerCase{false, 3, 1.0f, 0.5f, 1.2f, 0x80FF0000u},
                                           MarkerCase{false, 0, 0.5f, 0.5f, 0.4f, 0x40FF0000u},
                                           MarkerCase{true, 2, 1.0f, 1.0f, 0.8f, 0xFF1F521Au}));

TEST(KDCaptureTerrain, NoMapLeavesNothingToDraw) {
  GETerrainParameters theParameters;
  GETerrainMesh theMesh;
  ASSERT_EQ(theMesh.CreateFlatMesh(4, 4, 0.0f), keseOK);
  theParameters.CaptureTerrain(theMesh, true);
  // Confirms that a terrain was captured first, so the side of 0 after the call shows that the old
  // one was discarded and not that nothing had ever been there.
  ASSERT_EQ(theParameters.GetTerrain().mSide, 4);
  KDCaptureTerrainForDrawing(nullptr, theParameters);
  EXPECT_EQ(theParameters.GetTerrain().mSide, 0);
}

TEST(KDCaptureTerrain, TheGroundsFogIsTheLightsHazeWhereTheSkyMeetsIt) {
  RTSEnvironment& theLight = RTSGetCurrentEnvironment();
  // The environment is global, so a copy is kept and put back straight after the capture, before
  // the checks run.
  const RTSEnvironment theKept = theLight;
  theLight.mColor2 = GEColor{0.75f, 0.65f, 0.6f, 1.0f};
  theLight.mViewDistance = 200.5f;
  KDMap theMap(4, 4, 3, 0);
  GETerrainParameters theParameters;
  KDCaptureTerrainForDrawing(&theMap, theParameters);
  theLight = theKept;
  const GEFogAttributes& theFog = theParameters.mFog;
  EXPECT_TRUE(theFog.mEnabled);
  // It closes in before the view's far end, so nothing is cut off clear.
  EXPECT_FLOAT_EQ(theFog.mEnd, 200.0f);
  // The fog starts at four fifths of its end: 0.8 × 200 = 160.
  EXPECT_FLOAT_EQ(theFog.mStart, 160.0f);
  const float theHorizon[3] = {theParameters.mSkyHorizon.mRed, theParameters.mSkyHorizon.mGreen,
                               theParameters.mSkyHorizon.mBlue};
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(theFog.mColor[i], theHorizon[i]) << i;
    EXPECT_FLOAT_EQ(theFog.mColor[i], (std::array<float, 3>{0.75f, 0.65f, 0.6f})[i]) << i;
  }
}

struct CaptureSightCase {
  const char* mName;
  bool mEditor;
  uint8_t mSight;  ///< every vertex of a map nobody has seen
};

class KDCaptureTerrainSight : public ::testing::TestWithParam<CaptureSightCase> {
 protected:
  // The editor flag is global; resetting it here also covers a test that stops at a failed ASSERT.
  void TearDown() override { gScenarioEditorOpen = false; }
};

TEST_P(KDCaptureTerrainSight, TheEditorShowsTheWholeMapAndAGameOnlyWhatWasSeen) {
  const CaptureSightCase& c = GetParam();
  KDMap theMap(4, 4, 3, 0);
  gScenarioEditorOpen = c.mEditor;
  GETerrainParameters theParameters;
  KDCaptureTerrainForDrawing(&theMap, theParameters);
  const std::vector<uint8_t>& theSight = theParameters.GetTerrain().mSight;
  // all_of is true for an empty range, so without this check an empty sight list would pass.
  ASSERT_FALSE(theSight.empty());
  EXPECT_TRUE(std::all_of(theSight.begin(), theSight.end(), [&](uint8_t s) { return s == c.mSight; }));
}

// The same unseen map gives 0 at every vertex in a game and 2 in the editor, so the editor flag
// alone decides what is captured.
INSTANTIATE_TEST_SUITE_P(Modes, KDCaptureTerrainSight,
                         ::testing::Values(CaptureSightCase{"Game", false, 0}, CaptureSightCase{"Editor", true, 2}),
                         [](const auto& inInfo) { return std::string(inInfo.param.mName); });

struct RingCase {
  uint32_t mRing;
  size_t mVertices;
  float mInner;
};

class KDROUnitsRing : public ::testing::TestWithParam<RingCase> {};

TEST_P(KDROUnitsRing, AnAnnulusOfOuterRadiusOneHalf) {
  GEModel* const theRing = KDROUnits::BuildSelectionRing(GetParam().mRing);
  ASSERT_NE(theRing, nullptr);
  const GEModelNode& theNode = *theRing->GetNode(0);
  ASSERT_EQ(theNode.GetVertices().size(), GetParam().mVertices);
  // One closed band: two triangles a segment, the last closing on the first.
  EXPECT_EQ(theNode.GetTriangles().size(), GetParam().mVertices);
  // Vertices alternate: even ones lie on the outer edge at 0.5, odd ones on the inner edge. Each
  // segment adds one pair of vertices and two triangles, so both counts match: 80 vertices make 40
  // segments and 80 triangles.
  for (size_t i = 0; i < theNode.GetVertices().size(); ++i) {
    const UMVector3& p = theNode.GetVertices()[i].mPosition;
    EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y), i % 2 == 0 ? 0.5f : GetParam().mInner, 1e-5f) << i;
    EXPECT_FLOAT_EQ(p.z, 0.0f);
  }
  for (const GEModelTriangle& theTriangle : theNode.GetTriangles()) {
    for (uint32_t theCorner : theTriangle.mVertex) EXPECT_LT(theCorner, GetParam().mVertices);
  }
  // BuildSelectionRing hands over a reference that the caller has to give back.
  theRing->Dereference();
}

// Ring 3 has only 8 vertices and so 4 segments, which makes it a square, while the others have 40.
// The inner radius sets the thickness of the band: 0.5 - 0.35 = 0.15 for ring 0.
INSTANTIATE_TEST_SUITE_P(Rings, KDROUnitsRing,
                         ::testing::Values(RingCase{0, 80, 0.35f}, RingCase{2, 80, 0.45f}, RingCase{3, 8, 0.4f},
                                           RingCase{5, 80, 0.475f}));

TEST(KDROUnitsRingPlacement, ScaledByItsSizeAndRaisedOffTheGround) {
  KDROUnit theRecord;
  theRecord.mSelectionRingSize = 2.0f;
  UMMatrix thePlace;
  thePlace(0, 3) = 4.0f;
  thePlace(1, 3) = 5.0f;
  thePlace(2, 3) = 1.0f;
  theRecord.mTransformation.SetMatrix(thePlace);
  const UMMatrix theRing = KDROUnits::ComputeGroundRingPlacement(theRecord);
  // The ring is 1.3 times the record's size, so 2.0 gives 2.6. Only the two ground axes are
  // scaled; height keeps 1, and the position is taken over with 0.06 added to its height so that
  // the ring does not coincide with the ground.
  EXPECT_FLOAT_EQ(theRing(0, 0), 2.6f);
  EXPECT_FLOAT_EQ(theRing(1, 1), 2.6f);
  EXPECT_FLOAT_EQ(theRing(2, 2), 1.0f);
  EXPECT_FLOAT_EQ(theRing(0, 3), 4.0f);
  EXPECT_FLOAT_EQ(theRing(2, 3), 1.06f);
}

TEST_F(KDRenderLayersTest, ASelectedUnitsRingIsDrawnInItsColourUnderTheRingBitUnlessOverlaysHide) {
  GETextureManager theTextures(nullptr);
  KDROUnits::LoadSharedMedia(theTextures);
  ASSERT_NE(KDROUnits::GetSelectionRing(0), nullptr);
  mRasterizer.SetViewport(0, 0, 1024, 768);
  KDROUnits::CreateSharedBuffers(false);
  mRecord.mSelectionRingSize = 1.0f;
  mRecord.mTeamColor[0] = 0.0f;
  mRecord.mTeamColor[1] = 0.0f;
  mRecord.mTeamColor[2] = 1.0f;
  // The record goes into the status bar list only and into no batch, so its own model is not drawn
  // and the single recorded model must be the ring.
  KDLayerAccess::StatusBars().push_back(&mRecord);
  KDROUnits theUnits;
  theUnits.Render();
  std::vector<std::string> theCalls = mRasterizer.GetCalls();
  const auto theToggle = std::find(theCalls.begin(), theCalls.end(), "SetStencil 0 127 128 4 1 1 6");
  ASSERT_NE(theToggle, theCalls.end());
  std::vector<GERecordingRasterizer::DrawnModel> theDrawn = mRasterizer.GetDrawnModels();
  ASSERT_EQ(theDrawn.size(), 1u);
  EXPECT_EQ(theDrawn[0].mModel, KDROUnits::GetSelectionRing(0));
  EXPECT_EQ(theDrawn[0].mState.mColor.z, 1.0f);
  EXPECT_EQ(theDrawn[0].mState.mColor.x, 0.0f);
  // Movie mode: no ring at all.
  gLayerSettings.mMovieMode = true;
  mRasterizer.ClearCalls();
  theUnits.Render();
  EXPECT_TRUE(mRasterizer.GetDrawnModels().empty());
  KDROUnits::ReleaseSharedBuffers();
  KDROUnits::ReleaseSharedMedia();
  // Releasing the media also clears the shared pointer, so a later lookup finds null and not a
  // ring that has been freed.
  EXPECT_EQ(KDROUnits::GetSelectionRing(0), nullptr);
}

TEST(KDInstallRenderLayersTest, TheGameLayersComeInOrderWithTheInterfaceLast) {
  GERecordingRasterizer theRasterizer;
  UIManager theManager;
  KDGraphics theGraphics(&theRasterizer, 0, nullptr, 0);
  // Both globals are pointed at local objects for the installer to find, so the earlier values are
  // kept here and put back at the end.
  KDGraphics* const theSaved = gGraphicsThread;
  KDROUserInterface* const theSavedLayer = gUserInterfaceLayer;
  KDROUserInterface theInterface(&theManager);
  gGraphicsThread = &theGraphics;
  gUserInterfaceLayer = &theInterface;
  // Turns the current list into names in drawing order, so one comparison covers both which layers
  // are present and their sequence.
  const auto Kinds = [&] {
    std::vector<std::string> theKinds;
    for (RTSRenderObject* theLayer : theGraphics.GetRenderObjects()) {
      if (dynamic_cast<KDROTerrain*>(theLayer) != nullptr) theKinds.push_back("terrain");
      else if (dynamic_cast<KDROGroundShadows*>(theLayer) != nullptr) theKinds.push_back("ground shadows");
      else if (dynamic_cast<KDROUnits*>(theLayer) != nullptr) theKinds.push_back("units");
      else if (dynamic_cast<KDROVolumetricShadows*>(theLayer) != nullptr) theKinds.push_back("volumes");
      else if (dynamic_cast<KDROWater*>(theLayer) != nullptr) theKinds.push_back("water");
      else if (dynamic_cast<KDROEffects*>(theLayer) != nullptr) theKinds.push_back("effects");
      else if (theLayer == &theInterface) theKinds.push_back("interface");
    }
    return theKinds;
  };
  // Drawing is stopped before the layers go in, so the test only has the queue to wait for and no
  // frame is drawn with them.
  theGraphics.StopDrawingAndWait();
  KDInstallRenderLayers();
  ASSERT_EQ(theGraphics.WaitForQueue(false), keseOK);
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"terrain", "ground shadows", "units", "volumes", "water", "effects",
                                               "interface"}));
  // Twice gives the same list, not a second copy.
  KDInstallGameRenderLayers();
  ASSERT_EQ(theGraphics.WaitForQueue(false), keseOK);
  // Installing the game layers alone replaces the whole list, so the interface added by
  // KDInstallRenderLayers is gone as well.
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"terrain", "ground shadows", "units", "volumes", "water", "effects"}));
  // theInterface is local and still known to the graphics object's queue, so the list is cleared
  // and the queue waited for before the globals are restored.
  theGraphics.PostClearRenderObjects();
  theGraphics.WaitForQueue(false);
  gGraphicsThread = theSaved;
  gUserInterfaceLayer = theSavedLayer;
  theGraphics.Quit();
}

TEST(KDRenderLayerMedia, CausticFramesAreReadInOrderUpToTheFirstMissingAndTheGroundGrainBeside) {
  namespace fs = std::filesystem;
  const fs::path theRoot = fs::temp_directory_path() / ("orvane-layer-media-" + std::to_string(::getpid()));
  fs::create_directories(theRoot / "textures");
  // The gap at caustic2 is deliberate. No banner pictures are written either, so loading has to
  // carry on past missing files.
  for (const char* theName : {"caustic0", "caustic1", "caustic3", "UnitSelection", "TerrainGrain"}) {
    WriteTestPicture(theRoot / "textures", theName, 4);
  }
  auto* thePath = new FSPath();
  thePath->AddDirectory("", theRoot.string(), true);
  {
    GETextureManager theTextures(thePath);
    KDLoadRenderLayerMedia(&theTextures);
    // caustic2 is missing: caustic3 is never reached.
    EXPECT_EQ(gTerrainParameters.GetCausticTextures().size(), 2u);
    ASSERT_NE(gTerrainParameters.GetGroundTexture(), nullptr);
    // The name is stored with a backslash between folder and file, although the picture was
    // written through the platform's own path type.
    EXPECT_EQ(gTerrainParameters.GetGroundTexture()->GetName(), UWideString("textures\\TerrainGrain"));
    EXPECT_NE(KDROGroundShadows::GetShadowModel(), nullptr);
    ASSERT_NE(KDROUnits::GetSharedTexture(KDROUnits::kUnitSelection), nullptr);
    EXPECT_EQ(KDROUnits::GetSharedTexture(KDROUnits::kUnitSelection)->GetStage(0).mMipFilterMode, 1u);
    // A missing picture leaves a null entry instead of stopping the load, so users of
    // GetSharedTexture must allow for null.
    EXPECT_EQ(KDROUnits::GetSharedTexture(KDROUnits::kOwnBanner), nullptr);
    KDReleaseRenderLayerMedia();
    EXPECT_TRUE(gTerrainParameters.GetCausticTextures().empty());
    EXPECT_EQ(gTerrainParameters.GetGroundTexture(), nullptr);
    EXPECT_EQ(KDROGroundShadows::GetShadowModel(), nullptr);
    // A count of zero shows that the release gave back every reference that loading took; one left
    // over would keep its texture counted.
    EXPECT_EQ(theTextures.GetTextureCount(), 0u);
  }
  thePath->Dereference();
  fs::remove_all(theRoot);
}

}  // namespace
