// Scene lighting handed to the renderer.
#include "kadrel/ui/KDUIB3DLighting.h"

#include <cmath>

#include "engine/ge/GERasterizer.h"

void KDUIB3DLighting::Apply(GERasterizer* inRasterizer, uint32_t inScreen) const {
  if (inRasterizer == nullptr) return;
  // The renderer takes lighting on and off; the lights and the ambient
  // colour stay with the scene's draw record until it takes them as well.
  inRasterizer->SetLighting(true, inScreen);
}

UMVector3 KDUIB3DLightDirection(const KDUIB3DLighting& inLighting, const GE3DPoint& inAt) {
  if (inLighting.mLights.empty()) return UMVector3{0.0f, 0.0f, -1.0f};
  const GELight& theLight = inLighting.mLights.front();
  const UMVector3 d = theLight.mKind == GELight::kPoint
                          ? UMVector3{inAt.x - theLight.mPosition.x, inAt.y - theLight.mPosition.y, inAt.z - theLight.mPosition.z}
                          : UMVector3{theLight.mDirection.x, theLight.mDirection.y, theLight.mDirection.z};
  const float theLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // A light standing on the point (or one without a direction) has none to
  // give: the light falls from above rather than along a NaN.
  if (!(theLength > 0.0f)) return UMVector3{0.0f, 0.0f, -1.0f};
  return UMVector3{d.x / theLength, d.y / theLength, d.z / theLength};
}
