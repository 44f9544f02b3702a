// The terrain layer: terrain, sky and water caustics through their
// techniques, the ground effects, the scenario editor's brush area, and the
// debug labels of the vertices.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "engine/es/ESDebugOut.h"
#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GEMeshInterface.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETechniqueManager.h"
#include "engine/ge/GETerrainParameters.h"
#include "engine/ts/TSReadWriteLock.h"
#include "kadrel/database/KDTerrainTables.h"
#include "kadrel/graphics/KDFXManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderLayers.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "kadrel/world/KDWorld.h"
#include "engine/ge/GEModelManager.h"
#include "engine/ge/GETextureManager.h"
#include "rts/graphics/RTSEnvironment.h"
#include "rts/graphics/RTSEnvironmentManager.h"
#include "rts/graphics/RTSPrepareSteps.h"
#include "rts/graphics/RTSTechniques.h"

namespace {

/// The engine technique of inID for the quality setting, or null.
GEEngineTechnique* EngineTechnique(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inID) {
  return static_cast<GEEngineTechnique*>(
      gTechniqueManager.GetTechnique(&ioRasterizer, inScreen, inID, KDGetRenderSettings().mGraphicsQuality));
}

void DrawEngine(GERasterizer& ioRasterizer, uint32_t inScreen, uint32_t inID) {
  if (GEEngineTechnique* const theTechnique = EngineTechnique(ioRasterizer, inScreen, inID)) {
    theTechnique->Draw(gTerrainParameters, ioRasterizer, inScreen);
  }
}

uint32_t FrameStartTime() { return gGraphicsThread != nullptr ? gGraphicsThread->GetFrameStartTime() : 0; }

/// The editor's brush area as the interface thread last set it, in map
/// units (presentation; written by the interface thread, read by the
/// graphics thread's preparation).
struct KDROTBrushArea {
  bool mShown = false;
  float mLeft = 0.0f, mBottom = 0.0f, mRight = 0.0f, mTop = 0.0f;
};
std::mutex sBrushAreaLock;
KDROTBrushArea sBrushArea;

/// The brush colour, white, at opacity 0.5 (alpha, red, green, blue bytes).
constexpr uint32_t kBrushAreaColor = 0x80FFFFFFu;
/// The most tiles a side of the drawn area spans: a map's side at most.
constexpr int32_t kBrushAreaMaxSide = 1024;

/// The terrain palette: each texture set (registered in terrain-table
/// order) drawn in its terrain's colour.
void FillSetColors(GETerrainParameters& ioParameters) {
  const uint32_t theCount = KDTerrainTable::GetCount();
  ioParameters.mSetColors.resize(theCount);
  for (uint32_t i = 0; i < theCount; ++i) {
    const KDTerrainEntry* const theEntry = KDTerrainTable::Get(i);
    const std::array<float, 3> theColor =
        theEntry != nullptr ? theEntry->GetColor() : std::array<float, 3>{0.5f, 0.5f, 0.5f};
    ioParameters.mSetColors[i] = GEColor{theColor[0], theColor[1], theColor[2], 1.0f};
  }
}

}  // namespace

void KDCaptureTerrainForDrawing(const KDMap* inMap, GETerrainParameters& ioParameters) {
  if (inMap == nullptr) {
    ioParameters.ClearTerrain();
    return;
  }
  FillSetColors(ioParameters);
  const GETerrainMesh& theMesh = inMap->GetTerrainMesh();
  // The editor shows the whole map, as its minimap does: no player's sight
  // counts there.
  const bool theAllShown = theMesh.GetLayerSelector() == 1 || gScenarioEditorOpen || KDGetRenderSettings().mFogOfWarOff;
  ioParameters.CaptureTerrain(theMesh, theAllShown);
  const RTSEnvironment& theEnvironment = RTSGetCurrentEnvironment();
  // The sky fades into the fog at the horizon and deepens overhead.
  const GEColor& theHaze = theEnvironment.mColor2;
  ioParameters.mSkyHorizon = GEColor{theHaze.mRed, theHaze.mGreen, theHaze.mBlue, 1.0f};
  ioParameters.mSkyZenith = GEColor{theHaze.mRed * 0.55f, theHaze.mGreen * 0.7f, theHaze.mBlue, 1.0f};
  // The far ground fades into the same haze, so it meets the sky without a seam.
  ioParameters.mFog = theEnvironment.GetFog();
  const float* const theSun = theEnvironment.mShadowDirection;
  if (theSun[0] != 0.0f || theSun[1] != 0.0f || theSun[2] != 0.0f) {
    std::copy(theSun, theSun + 3, ioParameters.mSunDirection);
  }
}

namespace {

/// The scene's camera for the passes that draw in world space: the view's
/// matrices act on row vectors, the rasterizer's on column vectors.
void ApplySceneCamera(GERasterizer& ioRasterizer, const GEViewport& inView, uint32_t inScreen) {
  ioRasterizer.SetEffectCamera(UMMatrixTranspose(inView.GetWorldToCamera()), UMMatrixTranspose(inView.GetProjection()),
                               inScreen);
}

}  // namespace

void KDROTerrain::Prepare() {
  BlendEnvironments();
  UpdateView(FrameStartTime());
  // The world's effects once a frame, under the frame's world lock: their
  // batches for every effect pass, and the camera shake they add up to.
  if (gFXManager != nullptr) {
    gFXManager->PrepareDraw();
    ShakeSceneCamera(gFXManager->mCameraShake);
  }
  mLastPrepareTime = FrameStartTime();
  mPrepared = true;
  // Under the frame's locks: the drawing later reads this copy only.
  const auto* const theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  KDCaptureTerrainForDrawing(theMap, gTerrainParameters);
  KDROTBrushArea theArea;
  {
    std::lock_guard theGuard(sBrushAreaLock);
    theArea = sBrushArea;
  }
  mBrushArea.clear();
  if (theArea.mShown && gScenarioEditorOpen && theMap != nullptr) {
    MakeBrushAreaTriangles(*theMap, theArea.mLeft, theArea.mBottom, theArea.mRight, theArea.mTop, mBrushArea);
  }
}

void KDROTerrain::SetEditorBrushArea(bool inShown, float inLeft, float inBottom, float inRight, float inTop) {
  std::lock_guard theGuard(sBrushAreaLock);
  sBrushArea = KDROTBrushArea{inShown, inLeft, inBottom, inRight, inTop};
}

void KDROTerrain::MakeBrushAreaTriangles(const KDMap& inMap, float inLeft, float inBottom, float inRight,
                                         float inTop, std::vector<GEEffectVertex>& outVertices) {
  outVertices.clear();
  const auto theTile = [](float inValue) {
    const float theRounded = std::floor(inValue + 0.5f);
    // Far beyond any map (or not a number): clamped below, never converted
    // out of range.
    if (!(theRounded > -1.0f)) return -1;
    return theRounded >= static_cast<float>(kBrushAreaMaxSide) ? kBrushAreaMaxSide : static_cast<int32_t>(theRounded);
  };
  const int32_t theLeft = std::max(std::min(theTile(inLeft), theTile(inRight)), 0);
  const int32_t theRight = std::min(std::max(theTile(inLeft), theTile(inRight)), inMap.GetWidth() - 1);
  const int32_t theBottom = std::max(std::min(theTile(inBottom), theTile(inTop)), 0);
  const int32_t theTop = std::min(std::max(theTile(inBottom), theTile(inTop)), inMap.GetHeight() - 1);
  if (theLeft > theRight || theBottom > theTop) return;
  const GETerrainMesh& theMesh = inMap.GetTerrainMesh();
  const auto theCorner = [&theMesh](float inX, float inY) {
    GEEffectVertex theVertex;
    theVertex.mX = inX;
    theVertex.mY = inY;
    theVertex.mZ = theMesh.GetMeshZ(inX, inY);
    theVertex.mColor = kBrushAreaColor;
    return theVertex;
  };
  outVertices.reserve(static_cast<size_t>(theRight - theLeft + 1) * static_cast<size_t>(theTop - theBottom + 1) * 6);
  for (int32_t theRow = theBottom; theRow <= theTop; ++theRow) {
    for (int32_t theColumn = theLeft; theColumn <= theRight; ++theColumn) {
      const float x0 = static_cast<float>(theColumn) - 0.5f, x1 = x0 + 1.0f;
      const float y0 = static_cast<float>(theRow) - 0.5f, y1 = y0 + 1.0f;
      const GEEffectVertex a = theCorner(x0, y0), b = theCorner(x1, y0), c = theCorner(x1, y1), d = theCorner(x0, y1);
      outVertices.insert(outVertices.end(), {a, b, c, a, c, d});
    }
  }
}

void KDROTerrain::BlendEnvironments() {
  if (gEnvironmentManager == nullptr) return;
  const auto* const theMap = dynamic_cast<const KDMap*>(gWorld.mMap);
  if (theMap == nullptr) return;
  GERasterizer* const theRasterizer = GetRasterizer();
  const uint32_t theScreen = GetScreen();
  for (uint32_t theSlot = 1; theSlot <= 2; ++theSlot) {
    gEnvironmentManager->SetEnvironment(theSlot, theMap->GetEnvironmentName(theSlot), theRasterizer, gModelManager,
                                        gTextureManager, theScreen);
  }
  gEnvironmentManager->SetBlendFactor(theMap->GetNightBlend());
  RTSEnvironment& theWorking = gEnvironmentManager->GetWorkingEnvironment();
  theWorking.mViewDistance = GetSceneViewport().GetRearClippingDistance();
  if (gEnvironmentManager->Blend()) theWorking.LoadResources(theRasterizer, gModelManager, gTextureManager, theScreen);
  // The game's log of the light the world is drawn in, when it changes.
  const GEFogAttributes theFog = theWorking.GetFog();
  char theLight[256];
  std::snprintf(theLight, sizeof theLight, "\"%s\" and \"%s\" at %.2f: fog %.3f %.3f %.3f",
                theMap->GetEnvironmentName(1).c_str(), theMap->GetEnvironmentName(2).c_str(),
                static_cast<double>(theMap->GetNightBlend()), static_cast<double>(theFog.mColor[0]),
                static_cast<double>(theFog.mColor[1]), static_cast<double>(theFog.mColor[2]));
  if (mLoggedLight == theLight) return;
  mLoggedLight = theLight;
  ESDebugOut("KDROTerrain: the world is lit by %s\n", theLight);
}

void KDROTerrain::Render() {
  GERasterizer* const theRasterizer = GetRasterizer();
  if (theRasterizer == nullptr) return;
  GERasterizer& r = *theRasterizer;
  const uint32_t theScreen = GetScreen();
  const GEFogAttributes theFog = r.GetFogAttributes();
  const uint32_t theSource = r.GetBlendSource(), theDestination = r.GetBlendDestination();
  ApplySceneCamera(r, GetSceneViewport(), theScreen);
  gTerrainParameters.mTime = FrameStartTime();
  DrawEngine(r, theScreen, kgeTerrainTechnique);
  DrawEngine(r, theScreen, kgeSkyTechnique);
  // The caustic picture changes every 38 ms; without caustic pictures the
  // water has none to show.
  const size_t theCaustics = gTerrainParameters.GetCausticTextures().size();
  if (theCaustics > 0) {
    gTerrainParameters.mCausticIndex = RTSCausticFrame(FrameStartTime(), static_cast<uint32_t>(theCaustics));
    DrawEngine(r, theScreen, kgeWaterCausticTechnique);
  }
  r.SetBlendFactors(kgeBlendOne, kgeBlendOne, theScreen);
  RTSGetCurrentEnvironment().ApplyNeutralAmbient(r, theScreen);
  r.SetBrightnessFactor(1.0f, theScreen);
  // The ground effects: their manager is replaced at game start under the
  // world lock, so it is drawn under that lock.
  const bool theLocked = gGraphicsThread != nullptr && gGraphicsThread->LockWorldForDraw();
  if (gFXManager != nullptr) gFXManager->DrawLayer(&r, GETransformation{}, 0, theScreen);
  if (theLocked) gGraphicsThread->UnlockWorldAfterDraw();
  r.SetBrightnessFactor(KDGetRenderSettings().mBrightnessFactor, theScreen);
  r.SetDepthRange(0.0f, 0.0f, theScreen);
  r.SetLighting(false, theScreen);
  r.SetFogAttributes(GEFogAttributes{}, theScreen);
  r.SetBlendFactors(kgeBlendSourceAlpha, kgeBlendInverseSourceAlpha, theScreen);
  // The editor's brush area (or the dragged area) over the terrain.
  if (!mBrushArea.empty()) {
    r.DrawGroundArea(mBrushArea.data(), static_cast<uint32_t>(mBrushArea.size() / 3), theScreen);
  }
  r.SetBlendFactors(kgeBlendOne, kgeBlendZero, theScreen);
  r.SetDepthRange(0.0f, 1.0f, theScreen);
  r.SetFogAttributes(theFog, theScreen);
  r.SetBlendFactors(theSource, theDestination, theScreen);
}

void KDROTerrain::PostRender() {
  GERasterizer* const theRasterizer = GetRasterizer();
  const GEMeshInterface* const theVisible = GetVisibleTerrain();
  if (theRasterizer == nullptr || theVisible == nullptr || mLabelMode < 2) return;
  const KDMap* const theMap = static_cast<const KDMap*>(gWorld.mMap);
  std::vector<std::pair<int32_t, int32_t>> theVertices;
  for (const GEVisibleRow& theRow : theVisible->GetVisibleRows()) {
    for (int32_t x = theRow.mFirst; x <= theRow.mLast; ++x) theVertices.emplace_back(x, theRow.mRow);
  }
  std::vector<std::string> theLabels;
  if (TSReadWriteLock* const theLock = gWorld.GetLock()) {
    TSReadLockGuard theGuard(*theLock);
    theLabels = MakeLabels(theVertices, theMap);
  } else {
    theLabels = MakeLabels(theVertices, theMap);
  }
  const float theWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  for (size_t i = 0; i < theLabels.size(); ++i) {
    if (theLabels[i].empty() || theMap == nullptr) continue;
    const auto [x, y] = theVertices[i];
    const GE3DPoint theVertex(static_cast<float>(x), static_cast<float>(y), theMap->GetVertexHeight(x, y));
    GE2DPoint thePixel;
    if (!GetSceneViewport().ConvertWorldToPixel(theVertex, thePixel)) continue;
    theRasterizer->DrawText(theLabels[i], "DejaVu Sans", 12, thePixel.x, thePixel.y, theWhite);
  }
}

void KDROTerrain::CycleLabelMode(bool inBackwards) {
  const int32_t theMode = mLabelMode;
  mLabelMode = inBackwards ? (theMode + kLabelModes - 1) % kLabelModes : (theMode + 1) % kLabelModes;
}

std::string KDROTerrain::FormatLabel(int32_t inMode, int32_t inX, int32_t inY, const KDMap* inMap) {
  char theText[96] = {};
  const RTSTile* const theTile = inMap != nullptr && inMode == 3 ? inMap->GetTile(inX, inY) : nullptr;
  if (inMode == 2 || (inMode == 3 && theTile == nullptr)) {
    // Vertices of the far edge have no tile of their own: coordinates only.
    std::snprintf(theText, sizeof(theText), "(%d,%d)", inX, inY);
  } else if (inMode == 3) {
    const float theHalfStep = inMap->GetHeightStep() * 0.5f;
    const float theHeight = theTile->GetElevation();
    const int32_t theSteps = theHalfStep > 0.0f ? static_cast<int32_t>(std::floor(theHeight / theHalfStep + 0.00001f)) : 0;
    const int32_t theType = theTile->GetTerrainType();
    const uint32_t theSeen = inMap->GetPlayerSlots() > 0 ? theTile->GetPlayerValue(0) & 0xFFu : 0;
    std::snprintf(theText, sizeof(theText), "(%d,%.2f,%d,%d)", theSteps, static_cast<double>(theHeight),
                  theType == 1 ? 2 : theType == 10 ? 1 : 0, static_cast<int32_t>(theSeen));
  }
  return theText;
}

std::vector<std::string> KDROTerrain::MakeLabels(const std::vector<std::pair<int32_t, int32_t>>& inVertices,
                                                 const KDMap* inMap) {
  std::vector<std::string> theLabels;
  for (const auto& [x, y] : inVertices) {
    // Modes past the labelled ones fall back to off at the first vertex.
    if (mLabelMode >= 4) mLabelMode = 0;
    theLabels.push_back(FormatLabel(mLabelMode.load(), x, y, inMap));
  }
  return theLabels;
}
