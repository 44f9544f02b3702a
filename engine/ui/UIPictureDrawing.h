// Pictures drawn in window pixels: parts of textures stretched over
// rectangles of the interface (the tiles of a full-screen picture, the
// pieces of a framed panel), run by the graphics thread in their place
// among the interface's polygons. Each drawing holds a reference to every
// texture it names, so that a background unloaded before the frame is drawn
// frees nothing the frame still uses.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UITypes.h"

struct GEEffectVertex;
class GETexture;

class UIPictureDrawing : public UIDrawHook {
 public:
  /// One picture: the part of its texture from (mU0, mV0) to (mU1, mV1)
  /// (0 .. 1 of the texture; reversed for a mirrored picture) over mRectangle.
  struct Picture {
    GETexture* mTexture = nullptr;  ///< one reference
    UIRectangle mRectangle;
    float mU0 = 0.0f, mV0 = 0.0f, mU1 = 1.0f, mV1 = 1.0f;
    UIColour mColour;  ///< multiplies the texture
  };

  UIPictureDrawing(float inWindowWidth, float inWindowHeight) : mWindowWidth(inWindowWidth), mWindowHeight(inWindowHeight) {}
  ~UIPictureDrawing() override;
  UIPictureDrawing(const UIPictureDrawing&) = delete;
  UIPictureDrawing& operator=(const UIPictureDrawing&) = delete;

  /// Takes a reference to inPicture's texture.
  void Add(const Picture& inPicture);
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const override;
  const std::vector<Picture>& GetPictures() const { return mPictures; }

  /// The two triangles of inPicture in window pixels with their texture
  /// coordinates: six vertices from outVertices.
  static void MakeVertices(const Picture& inPicture, GEEffectVertex* outVertices);

 private:
  float mWindowWidth, mWindowHeight;
  std::vector<Picture> mPictures;
};
