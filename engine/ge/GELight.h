// One light of a scene as the renderer takes it: a directional or point
// light with its colour, intensity and fall-off.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

struct GELight {
  static constexpr uint32_t kDirectional = 0;
  static constexpr uint32_t kPoint = 1;

  uint32_t mKind = kDirectional;
  GE3DPoint mPosition{0.0f, 0.0f, 0.0f};
  GEVector mDirection{0.0f, 1.0f, 0.0f};
  float mIntensity = 1.0f;
  float mRed = 1.0f, mGreen = 1.0f, mBlue = 1.0f;
  float mAttenuation[3] = {1.0f, 0.0f, 0.0f};
  float mRange = 0.0f;
  float mInverseRange = 0.0f;  ///< 0 when the range is 0
  float mRangeSquared = 0.0f;
};
