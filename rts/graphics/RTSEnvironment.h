// The light of the scene: sun, shadows, fog and ambient, as the render
// layers apply them. One environment serves every map until environment
// files and their blending are read; its values are the look of a clear
// midday. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/ge/GERenderStates.h"

class GERasterizer;

class RTSEnvironment {
 public:
  /// Fog on with the environment's colour and distances.
  void ApplyFog(GERasterizer& ioRasterizer, uint32_t inScreen) const;
  /// Lights off, lighting on with a white ambient.
  void ApplyFullAmbient(GERasterizer& ioRasterizer, uint32_t inScreen) const;
  /// Light inLight of the environment on the rasterizer (the sun here).
  void ApplyLight(uint32_t inLight, GERasterizer& ioRasterizer, uint32_t inScreen) const;

  float mShadowColor[3] = {0.0f, 0.0f, 0.05f};
  /// The direction light travels (toward the ground).
  float mShadowDirection[3] = {0.5f, 0.3f, -0.81f};
  float mShadowStrength = 0.5f;
  float mSunElevation = 55.0f;  ///< degrees above the horizon
  GEFogAttributes mFog{true, {0.7f, 0.75f, 0.8f}, 300.0f, 600.0f};
  float mAmbient[3] = {0.45f, 0.45f, 0.5f};
};

/// The environment the layers draw with.
RTSEnvironment& RTSGetCurrentEnvironment();
