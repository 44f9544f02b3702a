// A colour as the game's tables and constants hold it: red, green and blue
// in 0..1.
#pragma once

#include <cstdint>

struct KDColor {
  float mRed = 1.0f;
  float mGreen = 1.0f;
  float mBlue = 1.0f;
  bool operator==(const KDColor&) const = default;
};
/// A colour packed for the engine: 0xAARRGGBB with alpha 1.
uint32_t KDPackColor(const KDColor& inColor);
