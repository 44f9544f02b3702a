// The cache of loaded textures: a texture file is read once per description
// and shared by reference; the manager keeps one reference of its own until
// RemoveTexture finds no other holder. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "engine/es/ESResult.h"
#include "engine/ge/GETexture.h"
#include "engine/u/UWideString.h"

class FSPath;
class GESurface;

class GETextureManager {
 public:
  /// Extensions tried in this order after the texture name; JPEG last, for
  /// the large photographic pictures (the loading screen's bands).
  static constexpr const char* kExtensions[] = {".png", ".tga", ".bmp", ".dds", ".jpg"};

  /// Keeps one reference to inRootPath (may be null: nothing is found).
  explicit GETextureManager(FSPath* inRootPath);
  ~GETextureManager();
  GETextureManager(const GETextureManager&) = delete;
  GETextureManager& operator=(const GETextureManager&) = delete;

  /// The texture named inName ("textures\tank", without extension) with one
  /// reference for the caller, or null (no file, or a name that would leave
  /// the data folders).
  GETexture* LoadTexture(const UWideString& inName, const GETextureDescription& inDescription,
                         bool inLoadFlag = true);
  /// A texture of a picture made in memory (a tile of a large picture),
  /// outside the cache, with one reference for the caller; null for an
  /// empty surface. Each one made is told apart from every other by its
  /// name, so that the renderer never takes one for an earlier one.
  static GETexture* MakeTexture(const UWideString& inName, const GETextureDescription& inDescription,
                                const GESurface& inSurface);
  /// keseOK when the manager's reference was dropped; keseFailed while
  /// others hold it; keseNotFound when not cached.
  ESResult RemoveTexture(GETexture* inTexture);
  /// Brings a cached texture back after the display device was lost. The
  /// bytes stay in memory here, so the renderer re-creates its copy from
  /// them: keseOK for a texture of this cache, keseNotFound otherwise.
  ESResult ReloadTexture(GETexture* inTexture);
  void Clear();

  uint32_t GetTextureCount() const;
  uint32_t GetFileLoadCount() const;
  void DumpAllLoadedMedia(std::string& outReport) const;
  void SetAssertOnThreadID(bool) {}

  /// What the active rasterizer answers to a capability query; the renderer
  /// sets these when it starts (capability 0: a third texture stage for
  /// bump maps). Unknown capabilities answer false.
  void SetRasterizerCapability(uint32_t inCapability, bool inPresent);
  bool GetRasterizerCapability(uint32_t inCapability) const;

 private:
  mutable std::mutex mLock;
  FSPath* mRootPath;
  std::map<std::pair<std::string, GETextureDescription>, GETexture*> mTextures;
  std::map<uint32_t, bool> mCapabilities;
  uint32_t mFileLoads = 0;
};

/// The cache the game makes at start-up on its data path (null before and after).
extern GETextureManager* gTextureManager;
