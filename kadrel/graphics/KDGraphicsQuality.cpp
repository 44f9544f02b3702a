// The quality setting's techniques.
#include "kadrel/graphics/KDGraphicsQuality.h"

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/ge/GEEngineTechniques.h"
#include "engine/ge/GERasterizer.h"
#include "engine/ge/GETechniqueManager.h"
#include "kadrel/graphics/KDGraphics.h"
#include "kadrel/graphics/KDRenderObject.h"
#include "kadrel/graphics/KDRenderSettings.h"
#include "kadrel/scenario/KDScenarioTypes.h"
#include "rts/graphics/RTSTechniques.h"

namespace {

// Keeps the engine techniques picked for the current quality in a table of atomics, so that a
// layer can read its technique while another thread replaces it. Set-up registers the techniques
// and shaders, validates them for the screen and ends by filling the table; a later change of
// settings fills it again through the same selection. Slots are null until the first selection.
std::array<std::atomic<GETechnique*>, kgeEngineTechniqueCount> sLayerTechniques{};

}  // namespace

void KDRegisterTechniques() {
  // The registry lives for the process: a second start-up in one process
  // finds it filled.
  if (gTechniqueManager.GetTechniqueCount() == 0) RTSRegisterTechniques(gTechniqueManager);
}

void KDSetUpTechniques(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inQuality) {
  KDRegisterTechniques();
  // Cloaks show as they are in a cinematic and in movie mode.
  RTSSetCinematicViewQuery([] { return gCinematicMode != 0 || KDGetRenderSettings().mMovieMode; });
  // Without a rasterizer only the registry and the cinematic query are set, and the table stays as
  // it was.
  if (inRasterizer == nullptr) return;
  RTSRegisterVertexShaders(*inRasterizer);
  RTSRegisterPixelShaders(*inRasterizer);
  gTechniqueManager.ValidateTechniques(inRasterizer, inScreen);
  KDSelectQualityTechniques(inRasterizer, inScreen, inQuality);
}

void KDSelectQualityTechniques(GERasterizer* inRasterizer, uint32_t inScreen, uint32_t inQuality) {
  for (uint32_t theID = 0; theID < kgeEngineTechniqueCount; ++theID) {
    sLayerTechniques[theID].store(gTechniqueManager.GetTechnique(inRasterizer, inScreen, theID, inQuality));
  }
  // The null check lets the other techniques be chosen while no graphics object exists.
  if (gGraphicsThread != nullptr) gGraphicsThread->PostSetQualityLevel(inQuality);
  RTSSelectUnitTechniques(gTechniqueManager, inRasterizer, inScreen, inQuality);
}

// Only counts: the table keeps its choices until KDSelectQualityTechniques runs again.
uint32_t KDRevalidateQualityTechniques(GERasterizer* inRasterizer, uint32_t inScreen) {
  return inRasterizer != nullptr ? gTechniqueManager.ValidateTechniques(inRasterizer, inScreen) : 0;
}

// The level is clamped before the cast to unsigned, where -1 would become 4294967295; 130 selects
// as 100.
void KDRefreshGraphicsSettings(GERasterizer* inRasterizer, bool inReflections, bool inHighResolutionAnimations,
                               int32_t inQuality) {
  if (inRasterizer == nullptr) return;
  inRasterizer->SetFlags(inReflections, inHighResolutionAnimations);
  inRasterizer->SetGraphicsQuality(inQuality);
  // The techniques and the water's reflections follow the new settings.
  KDSelectQualityTechniques(inRasterizer, inRasterizer->GetSelectedScreenIndex(),
                            static_cast<uint32_t>(std::clamp(inQuality, 0, 100)));
  KDRefreshUnitRenderSettings(nullptr);
}

GETechnique* KDGetLayerTechnique(uint32_t inID) {
  return inID < kgeEngineTechniqueCount ? sLayerTechniques[inID].load() : nullptr;
}
