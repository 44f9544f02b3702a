// Menu scene effects: the scene's own light.
#include "kadrel/graphics/KDUIB3DFXManager.h"

#include "engine/ge/GERasterizer.h"

// Sets white ambient light at full intensity before the base states. Without a rasterizer only the
// light is skipped. Naming RTSEffectInstanceManager bypasses any KDFXManager override.
void KDUIB3DFXManager::SetRenderStates(int32_t inBlendMode, int32_t inKind, GERasterizer* inRasterizer,
                                       uint32_t inScreen) {
  if (inRasterizer != nullptr) {
    const float theWhite[3] = {1.0f, 1.0f, 1.0f};
    inRasterizer->SetAmbient(theWhite, 1.0f, inScreen);
  }
  RTSEffectInstanceManager::SetRenderStates(inBlendMode, inKind, inRasterizer, inScreen);
}
