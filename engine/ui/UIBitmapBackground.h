// A background drawn from its main texture, the picture its record names
// ("textures\<name>"), and from other textures it loads the same way:
// parts of them stretched over window rectangles, mirrored when asked.
// Interface thread and the frame, under the UI manager's lock; pixels.
#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/UITextureBackground.h"

class UIPictureDrawing;

class UIBitmapBackground : public UITextureBackground {
 public:
  using UITextureBackground::UITextureBackground;

  /// Loads the main texture: 0, or 1 when it does not load.
  int LoadBackground() override;
  int UnloadBackground() override;

  /// The main texture's size in pixels; 0 while it is not loaded.
  uint32_t GetMainWidth() const { return mMainWidth; }
  uint32_t GetMainHeight() const { return mMainHeight; }

 protected:
  /// Loads texture "textures\" + inName through the texture manager, keeps
  /// it as inName and gives its size; false when it does not load.
  virtual bool LoadTexture(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight);
  /// The part inSource (texture pixels) of the texture kept as inName over
  /// inDestination; inShareX and inShareY (0 .. 1) cut the source at its
  /// right and bottom for a cut last tile. False when none is kept.
  bool AddBitmap(UIPictureDrawing& ioDrawing, const std::string& inName, const UIRectangle& inDestination,
                 const UIRectangle& inSource, float inShareX, float inShareY, bool inMirrorHorizontal,
                 bool inMirrorVertical, float inOpacity) const;

 private:
  uint32_t mMainWidth = 0, mMainHeight = 0;
};
