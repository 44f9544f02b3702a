// Scene lighting handed to the renderer.
#include "kadrel/ui/KDUIB3DLighting.h"

#include "engine/ge/GERasterizer.h"

void KDUIB3DLighting::Apply(GERasterizer* inRasterizer, uint32_t inScreen) const {
  if (inRasterizer == nullptr) return;
  // The renderer takes lighting on and off; the lights and the ambient
  // colour stay with the scene's draw record until it takes them as well.
  inRasterizer->SetLighting(true, inScreen);
}
