// The textures of the pictures that text markup names ("/t[name]" inline,
// "/tb[name]" under a line): each name is looked up once through the
// texture cache and kept with its size in pixels until Clear, and a name
// without a file is remembered as none, so that drawing a frame never
// searches the data folders again. One set serves every form (Shared); it
// starts afresh when the game's texture cache is another one. Safe from
// any thread (its own lock).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

class GETexture;
class GETextureManager;

class UIMarkupPictures {
 public:
  struct Picture {
    GETexture* mTexture = nullptr;
    uint32_t mWidth = 0, mHeight = 0;  ///< pixels
  };

  /// The set the interface's controls draw their markup pictures from.
  static UIMarkupPictures& Shared();

  UIMarkupPictures() = default;
  ~UIMarkupPictures() { Clear(); }
  UIMarkupPictures(const UIMarkupPictures&) = delete;
  UIMarkupPictures& operator=(const UIMarkupPictures&) = delete;

  /// The picture named inName ("textures\name", without extension) with one
  /// reference to its texture for the caller; false (and no reference) when
  /// there is no texture cache, no such file or a file of no size.
  bool Find(const std::string& inName, Picture& outPicture);
  /// Gives back every kept texture and forgets the names not found.
  void Clear();

 private:
  void ClearLocked();

  std::mutex mLock;
  /// The texture cache the pictures came from: another one (the game's
  /// data set again after a restart) starts the set afresh.
  GETextureManager* mSource = nullptr;
  std::map<std::string, Picture> mPictures;  ///< one reference each; none kept for a name not found
};
