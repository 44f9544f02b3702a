// One display mode a screen can show, as its back-end reports it.
#pragma once

#include <cstdint>

struct GEDisplayMode {
  uint32_t mWidth = 0;         ///< pixels
  uint32_t mHeight = 0;        ///< pixels
  uint32_t mRefreshRate = 0;   ///< Hz
  uint32_t mBitsPerPixel = 0;  ///< 16 or 32
  uint32_t mFormat = 0;        ///< the back-end's pixel-format code; opaque to the game

  bool operator==(const GEDisplayMode& inOther) const = default;
};
