// The scene's one environment.
#include "rts/graphics/RTSEnvironment.h"

#include "engine/ge/GERasterizer.h"

void RTSEnvironment::ApplyFog(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  ioRasterizer.SetFogAttributes(mFog, inScreen);
}

void RTSEnvironment::ApplyFullAmbient(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  const float theWhite[3] = {1.0f, 1.0f, 1.0f};
  ioRasterizer.SetLighting(true, inScreen);
  ioRasterizer.SetAmbient(theWhite, 1.0f, inScreen);
}

void RTSEnvironment::ApplyLight(uint32_t, GERasterizer& ioRasterizer, uint32_t inScreen) const {
  ioRasterizer.SetLighting(true, inScreen);
  ioRasterizer.SetAmbient(mAmbient, 1.0f, inScreen);
  ioRasterizer.SetEffectLight(UMVector3{mShadowDirection[0], mShadowDirection[1], mShadowDirection[2]}, inScreen);
}

RTSEnvironment& RTSGetCurrentEnvironment() {
  static RTSEnvironment sEnvironment;
  return sEnvironment;
}
