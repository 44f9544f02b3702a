// The installation of the picture's layers.
#include "kadrel/graphics/KDRenderLayers.h"

#include <string>

#include "engine/ge/GETerrainParameters.h"
#include "engine/ge/GETextureManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDROUserInterface.h"
#include "rts/graphics/RTSTechniques.h"

namespace {

/// The game's layers, one of each, in drawing order; they live to the end
/// of the program, so the graphics thread's list may hold them at any time.
std::vector<RTSRenderObject*>& GameLayers() {
  static KDROTerrain& sTerrain = KDROTerrain::GetGameLayer();
  static KDROGroundShadows sGroundShadows;
  static KDROUnits sUnits;
  static KDROVolumetricShadows sVolumetricShadows;
  static KDROWater sWater;
  static KDROEffects sEffects;
  static std::vector<RTSRenderObject*> sLayers = {&sTerrain, &sGroundShadows, &sUnits,
                                                  &sVolumetricShadows, &sWater, &sEffects};
  return sLayers;
}

void InstallLayers(bool inWithInterface) {
  if (gGraphicsThread == nullptr) return;
  gGraphicsThread->PostClearRenderObjects();
  for (RTSRenderObject* theLayer : GameLayers()) gGraphicsThread->PostAddRenderObject(theLayer);
  if (inWithInterface && gUserInterfaceLayer != nullptr) gGraphicsThread->PostAddRenderObject(gUserInterfaceLayer);
}

}  // namespace

KDROTerrain& KDROTerrain::GetGameLayer() {
  static KDROTerrain sTerrain;
  return sTerrain;
}

void KDInstallRenderLayers() { InstallLayers(true); }

void KDInstallGameRenderLayers() { InstallLayers(false); }

namespace {

/// Where the caustic frames came from, so that the manager's own references
/// go when the frames do.
GETextureManager* sCausticSource = nullptr;

}  // namespace

void KDLoadRenderLayerMedia(GETextureManager* inTextures) {
  KDROGroundShadows::CreateShadowModel();
  if (inTextures == nullptr) return;
  KDROUnits::LoadSharedMedia(*inTextures);
  // Caustic frames in number order, up to the first one missing.
  std::vector<GETexture*> theCaustics;
  for (uint32_t i = 0;; ++i) {
    GETexture* const theFrame =
        inTextures->LoadTexture(UWideString(("textures\\caustic" + std::to_string(i)).c_str()), GETextureDescription{});
    if (theFrame == nullptr) break;
    theCaustics.push_back(theFrame);
  }
  gTerrainParameters.SetCausticTextures(theCaustics);
  for (GETexture* theFrame : theCaustics) theFrame->Dereference();
  // The ground's grain over the palette colours; without it the palette
  // colours show alone.
  GETexture* const theGround = inTextures->LoadTexture(UWideString("textures\\TerrainGrain"), GETextureDescription{});
  gTerrainParameters.SetGroundTexture(theGround);
  if (theGround != nullptr) theGround->Dereference();
  sCausticSource = inTextures;
}

void KDReleaseRenderLayerMedia() {
  const std::vector<GETexture*> theCaustics = gTerrainParameters.GetCausticTextures();
  for (GETexture* theFrame : theCaustics) theFrame->Reference();
  gTerrainParameters.SetCausticTextures({});
  GETexture* const theGround = gTerrainParameters.GetGroundTexture();
  std::vector<GETexture*> theLoaded = theCaustics;
  if (theGround != nullptr) {
    theGround->Reference();
    theLoaded.push_back(theGround);
  }
  gTerrainParameters.SetGroundTexture(nullptr);
  for (GETexture* theFrame : theLoaded) {
    theFrame->Dereference();
    if (sCausticSource != nullptr) sCausticSource->RemoveTexture(theFrame);
  }
  sCausticSource = nullptr;
  KDROUnits::ReleaseSharedMedia();
  KDROGroundShadows::ReleaseShadowModel();
}
