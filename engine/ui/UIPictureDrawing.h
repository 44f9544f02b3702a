// Pictures drawn in window pixels: textures stretched over rectangles of the
// interface (the tiles of a full-screen picture), run by the graphics thread
// in their place among the interface's polygons. The quads are made once,
// by whoever owns the pictures; each drawing holds a reference to every quad
// and texture it names, so that a background unloaded before the frame is
// drawn frees nothing the frame still uses.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UITypes.h"

class GEModel;
class GETexture;

class UIPictureDrawing : public UIDrawHook {
 public:
  UIPictureDrawing(float inWindowWidth, float inWindowHeight) : mWindowWidth(inWindowWidth), mWindowHeight(inWindowHeight) {}
  ~UIPictureDrawing() override;
  UIPictureDrawing(const UIPictureDrawing&) = delete;
  UIPictureDrawing& operator=(const UIPictureDrawing&) = delete;

  /// A unit square (0 .. 1 each way) whose texture coordinates run from 0 to
  /// inRight and inBottom: the part of a texture it shows. One reference for
  /// the caller.
  static GEModel* MakeQuad(float inRight, float inBottom);

  /// inTexture's part of inQuad stretched over inRectangle; takes a
  /// reference to both.
  void Add(GEModel& inQuad, GETexture& inTexture, const UIRectangle& inRectangle, float inOpacity);
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const override;

  struct Picture {
    GEModel* mQuad = nullptr;
    GETexture* mTexture = nullptr;
    UIRectangle mRectangle;
    float mOpacity = 1.0f;
  };
  const std::vector<Picture>& GetPictures() const { return mPictures; }

 private:
  float mWindowWidth, mWindowHeight;
  std::vector<Picture> mPictures;
};
