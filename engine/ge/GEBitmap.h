// A piece of a texture drawn flat on the screen: which part of the texture
// (in texture coordinates, mirrored when the right edge lies left of the
// left one) and where it goes in window pixels.
#pragma once

#include <cstdint>

class GETexture;

class GEBitmap {
 public:
  /// The texture is not held: its owner keeps it while the bitmap draws.
  void SetTexture(GETexture* inTexture) { mTexture = inTexture; }
  GETexture* GetTexture() const { return mTexture; }

  /// Takes the texels from inLeft to inRight and from inTop to inBottom of
  /// the texture (pixel edges; with inRight < inLeft the columns inLeft down
  /// to inRight + 1, mirrored). False, and the whole texture, when the
  /// texture or its size is unknown.
  bool ComputeStretchedCoordsAndScale(float inBottom, float inLeft, float inRight, float inTop);
  /// The same with a texture of inWidth × inHeight pixels.
  void ComputeCoords(uint32_t inWidth, uint32_t inHeight, float inBottom, float inLeft, float inRight, float inTop);

  /// The window rectangle the piece fills.
  void SetRectangle(float inLeft, float inTop, float inWidth, float inHeight);

  float mLeft = 0.0f, mTop = 0.0f, mWidth = 0.0f, mHeight = 0.0f;
  /// Texture coordinates of the top-left and the bottom-right corner.
  float mU0 = 0.0f, mV0 = 0.0f, mU1 = 1.0f, mV1 = 1.0f;

 private:
  GETexture* mTexture = nullptr;
};
