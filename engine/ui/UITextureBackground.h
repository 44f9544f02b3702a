// The base of the backgrounds drawn from textures: it keeps the textures it
// loaded by name (one reference each, with their size in pixels) until its
// unload, and knows the window its pieces are laid out in. Interface thread
// and the frame, both under the UI manager's lock; pixels.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/ui/UIForm.h"

class GETexture;

class UITextureBackground : public UIBackground {
 public:
  /// A texture kept for drawing and its size.
  struct KeptTexture {
    GETexture* mTexture = nullptr;  ///< one reference
    uint32_t mWidth = 0, mHeight = 0;
  };

  using UIBackground::UIBackground;
  ~UITextureBackground() override;
  UITextureBackground(const UITextureBackground&) = delete;
  UITextureBackground& operator=(const UITextureBackground&) = delete;

  /// Gives back every kept texture.
  int UnloadBackground() override;

  /// The texture kept as inName; null when none (or it has no size).
  const KeptTexture* FindKeptTexture(const std::string& inName) const;
  /// The stage-0 modes of a picture drawn on the interface: smooth both
  /// ways, the nearest mipmap level shifted by inMipMapBias, clamped at
  /// its edges.
  static void SetPictureStageModes(GETexture& ioTexture, float inMipMapBias);

 protected:
  /// The window the background is laid out in: its manager's, else the
  /// 800 × 600 design.
  virtual void GetWindowSize(float& outWidth, float& outHeight) const;
  /// Keeps inTexture (taking the caller's reference) as inName, replacing
  /// and giving back what was kept under that name.
  void KeepTexture(const std::string& inName, GETexture* inTexture, uint32_t inWidth, uint32_t inHeight);
  void ReleaseTextures();

 private:
  std::map<std::string, KeptTexture> mTextures;
};
