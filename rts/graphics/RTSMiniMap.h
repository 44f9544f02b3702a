// The minimap's two images: the 128 × 128 terrain texture and the world
// overlay (one pixel per screen pixel of the minimap's area), both packed
// ARGB, with the view frame in terrain texels. Both are written in memory
// and copied into their textures (raw pixels the renderer sends again when
// they change) when the minimap is drawn and something changed.
// Presentation only; the game's minimap fills them under the world lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/ge/GETypes.h"

class GETexture;

class RTSMiniMap {
 public:
  static constexpr int32_t kTerrainSide = 128;

  RTSMiniMap();
  virtual ~RTSMiniMap();
  RTSMiniMap(const RTSMiniMap&) = delete;
  RTSMiniMap& operator=(const RTSMiniMap&) = delete;

  /// Makes the overlay image and texture for an area of inWidth × inHeight
  /// pixels: square, 64, 128 or 256 on a side, or larger for an area that
  /// does not fit 256, so that every pixel of the area lies in the image.
  void CreateWorldTexture(int32_t inWidth, int32_t inHeight);
  int32_t GetImageSide() const { return mImageSide; }
  /// The overlay image's pixel; 0 outside it.
  uint32_t GetWorldPixel(int32_t inX, int32_t inY) const;
  /// The overlay's and the terrain's textures (held by the minimap; a
  /// drawing that outlives a call holds its own reference). The overlay's
  /// is made again when the area changes.
  GETexture* GetWorldTexture() const { return mWorldTexture; }
  GETexture* GetTerrainTexture() const { return mTerrainTexture; }
  uint32_t GetTerrainTexel(int32_t inX, int32_t inY) const;
  /// Writes the terrain texture and the overlay texture as TGA pictures
  /// (the debug view of the minimap until the game form draws it).
  bool SaveImages(const std::string& inTerrainPath, const std::string& inWorldPath) const;

  /// Near left, near right, far left, far right, in terrain texels.
  GE2DPoint mViewFrame[4];

 protected:
  /// Clears the overlay image to transparent black.
  void ClearWorldImage();
  void SetWorldPixel(int32_t inX, int32_t inY, uint32_t inValue);
  /// Copies the overlay image and the terrain texels into their textures
  /// when they changed since the last copy.
  void CopyWorldImage();
  void CopyTerrainTexels();

  mutable std::mutex mTerrainCriticalSection;  ///< guards the terrain texels
  std::vector<uint32_t> mTerrainTexels;
  std::vector<uint32_t> mWorldImage;
  bool mTerrainChanged = true;  ///< under mTerrainCriticalSection
  bool mWorldChanged = true;
  GETexture* mTerrainTexture = nullptr;
  GETexture* mWorldTexture = nullptr;
  int32_t mImageSide = 0;
};
