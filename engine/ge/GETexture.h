// A texture as data: the file's bytes, the description it was loaded with
// and the per-stage settings callers give it. Decoding and drawing are the
// renderer's. Shared by reference through GETextureManager.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"

/// How a texture is to be loaded: three words and four bytes as callers fill
/// them in (format, bit depth, quality level; four switches). Compared
/// whole: the same file loaded with another description is another texture.
struct GETextureDescription {
  uint32_t mFormat = 1;
  uint32_t mBitDepth = 32;
  uint32_t mQualityLevel = 0;  ///< 0 lowest .. 2 full size
  uint8_t mSwitches[4] = {0, 1, 1, 0};
  uint32_t mReserved = 0;
  bool operator==(const GETextureDescription&) const = default;
  auto operator<=>(const GETextureDescription&) const = default;
};

class GETexture;

/// Settings of one texture stage (values as the renderer numbers them).
struct GETextureStage {
  uint32_t mAlphaMode = 0;
  uint32_t mColorMode = 0;
  uint32_t mMinFilterMode = 0;
  uint32_t mMagFilterMode = 0;
  uint32_t mMipFilterMode = 0;
  float mMipMapBias = 0.0f;
  uint32_t mAddressingMode = 0;
  uint32_t mTextureCoordIndex = 0;
  uint32_t mMaxAnisotropy = 1;
  /// The texture the stage samples (not held; none: the texture itself on
  /// stage 0, nothing on the others).
  GETexture* mTexture = nullptr;
  bool operator==(const GETextureStage&) const = default;
};

class GETexture : public UReferenceCounter {
 public:
  static constexpr uint32_t kStageCount = 8;
  /// The colour mode that disables a stage and every later one.
  static constexpr uint32_t kStageEnd = 999;
  /// Packs a stage operation with its two arguments.
  static constexpr uint32_t PackStageMode(uint32_t inOperation, uint32_t inFirst, uint32_t inSecond) {
    return inOperation | (inFirst << 8) | (inSecond << 16);
  }

  GETexture(const UWideString& inName, const GETextureDescription& inDescription, std::vector<unsigned char> inBytes)
      : mName(inName), mDescription(inDescription), mBytes(std::move(inBytes)) {}

  const UWideString& GetName() const { return mName; }
  const GETextureDescription& GetDescription() const { return mDescription; }
  const std::vector<unsigned char>& GetBytes() const { return mBytes; }

  /// A texture of raw pixels (packed ARGB, rows top first) that its owner
  /// rewrites while it is drawn: the minimap's images. Each change raises
  /// the revision, which tells the renderer to send the pixels again.
  GETexture(const UWideString& inName, uint32_t inWidth, uint32_t inHeight);
  bool HasPixels() const { return mWidth > 0 && mHeight > 0; }
  uint32_t GetWidth() const { return mWidth; }
  uint32_t GetHeight() const { return mHeight; }
  uint32_t GetRevision() const;
  /// Tells raw-pixel textures apart for the renderer's copies, even one
  /// made where a deleted one lay.
  uint32_t GetSerial() const { return mSerial; }
  /// The revision while the caller holds the pixels locked.
  uint32_t GetRevisionLocked() const { return mRevision; }
  /// The pixels for writing or reading (null for a file texture); every
  /// Lock is paired with an Unlock, which counts a change when inChanged.
  uint32_t* Lock();
  void Unlock(bool inChanged = true);
  /// Fills every pixel with inValue.
  void Clear(uint32_t inValue);
  /// Copies inWidth × inHeight pixels (rows top first) into the top-left
  /// corner; what lies outside the texture is cut off.
  void Copy(const uint32_t* inPixels, uint32_t inWidth, uint32_t inHeight);
  /// One pixel, 0 outside (tests and debug views).
  uint32_t GetPixel(uint32_t inX, uint32_t inY) const;

  /// Stage settings; a stage past the last is verified and ignored.
  const GETextureStage& GetStage(uint32_t inStage) const;
  void SetStageAlphaMode(uint32_t inStage, uint32_t inValue);
  void SetStageColorMode(uint32_t inStage, uint32_t inValue);
  void SetStageMinFilterMode(uint32_t inStage, uint32_t inValue);
  void SetStageMagFilterMode(uint32_t inStage, uint32_t inValue);
  void SetStageMipFilterMode(uint32_t inStage, uint32_t inValue);
  void SetStageMipMapBias(uint32_t inStage, float inValue);
  void SetStageTextureAddressingMode(uint32_t inStage, uint32_t inValue);
  void SetStageTextureCoordIndex(uint32_t inStage, uint32_t inValue);
  void SetStageMaxAnisotropy(uint32_t inStage, uint32_t inValue);
  void SetStageTexture(uint32_t inStage, GETexture* inTexture);

  /// The index of the texture's entry in each of the game's draw batches,
  /// -1 where it has none (graphics thread only).
  static constexpr uint32_t kBatchSlots = 6;
  int32_t mBatchIndexes[kBatchSlots] = {-1, -1, -1, -1, -1, -1};

 private:
  GETextureStage* Stage(uint32_t inStage);

  UWideString mName;
  GETextureDescription mDescription;
  std::vector<unsigned char> mBytes;
  GETextureStage mStages[kStageCount];
  /// Raw pixels, guarded: the game writes them, the graphics thread reads.
  mutable std::mutex mPixelMutex;
  std::vector<uint32_t> mPixels;
  uint32_t mWidth = 0, mHeight = 0;
  uint32_t mRevision = 0;
  uint32_t mSerial = 0;
};
