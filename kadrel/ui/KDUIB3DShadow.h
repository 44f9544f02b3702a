// The shadow a menu scene's model casts: its direction, colour, strength and
// size. Owned by its model.
#pragma once

#include <cstdint>

#include "engine/ge/GETypes.h"

class KDUIB3DShadow {
 public:
  virtual ~KDUIB3DShadow() = default;

  GEVector mDirection{0.0f, 0.0f, -1.0f};
  float mColour[3] = {0.0f, 0.0f, 0.0f};
  float mIntensity = 0.5f;
  float mScale = 5.0f;
  uint8_t mCache = 0;
};
