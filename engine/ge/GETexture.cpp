// Texture stage settings: see GETexture.h.
#include "engine/ge/GETexture.h"

#include <algorithm>
#include <atomic>

#include "engine/es/ESVerify.h"

// Stores per-stage settings and, for raw-pixel textures, a guarded pixel buffer with a revision
// number. The stage setters all go through this bounds check, so a bad stage number changes
// nothing. Pixel access goes through one mutex that is not recursive: between Lock and Unlock, the
// same thread must not call Clear, Copy, GetPixel or GetRevision. Writers raise the revision while
// they still hold the mutex, so a reader under the lock sees pixels and number that match.
GETextureStage* GETexture::Stage(uint32_t inStage) {
  return ESVerify(inStage < kStageCount) ? &mStages[inStage] : nullptr;
}

const GETextureStage& GETexture::GetStage(uint32_t inStage) const {
  // A stage number past the last falls back to stage 0, because a reference has to name something.
  return mStages[ESVerify(inStage < kStageCount) ? inStage : 0];
}

void GETexture::SetStageAlphaMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mAlphaMode = inValue;
}
void GETexture::SetStageColorMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mColorMode = inValue;
}
void GETexture::SetStageMinFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMinFilterMode = inValue;
}
void GETexture::SetStageMagFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMagFilterMode = inValue;
}
void GETexture::SetStageMipFilterMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMipFilterMode = inValue;
}
void GETexture::SetStageMipMapBias(uint32_t inStage, float inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMipMapBias = inValue;
}
void GETexture::SetStageTextureAddressingMode(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mAddressingMode = inValue;
}
void GETexture::SetStageTextureCoordIndex(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mTextureCoordIndex = inValue;
}
void GETexture::SetStageMaxAnisotropy(uint32_t inStage, uint32_t inValue) {
  if (GETextureStage* theStage = Stage(inStage)) theStage->mMaxAnisotropy = inValue;
}

void GETexture::SetStageTexture(uint32_t inStage, GETexture* inTexture) {
  // The pointer is stored without counting a reference, so the caller must keep that texture alive
  // while the stage names it.
  if (GETextureStage* theStage = Stage(inStage)) theStage->mTexture = inTexture;
}

GETexture::GETexture(const UWideString& inName, uint32_t inWidth, uint32_t inHeight)
    : mName(inName), mPixels(static_cast<size_t>(inWidth) * inHeight, 0u), mWidth(inWidth), mHeight(inHeight) {
  // One counter serves all raw-pixel textures and starts at 1, so 0 stays the mark of a file
  // texture. Relaxed order is enough, since the numbers only have to differ.
  static std::atomic<uint32_t> sNextSerial{1};
  mSerial = sNextSerial.fetch_add(1, std::memory_order_relaxed);
}

uint32_t GETexture::GetRevision() const {
  const std::lock_guard theGuard(mPixelMutex);
  return mRevision;
}

uint32_t* GETexture::Lock() {
  mPixelMutex.lock();
  // The mutex is held even when null is returned, so Unlock is due in that case too.
  return mPixels.empty() ? nullptr : mPixels.data();
}

void GETexture::Unlock(bool inChanged) {
  if (inChanged) ++mRevision;
  mPixelMutex.unlock();
}

void GETexture::Clear(uint32_t inValue) {
  const std::lock_guard theGuard(mPixelMutex);
  std::fill(mPixels.begin(), mPixels.end(), inValue);
  ++mRevision;
}

void GETexture::Copy(const uint32_t* inPixels, uint32_t inWidth, uint32_t inHeight) {
  const std::lock_guard theGuard(mPixelMutex);
  // Leaving here keeps the revision as it was, since no pixel changed.
  if (inPixels == nullptr || mPixels.empty()) return;
  const uint32_t theWidth = std::min(inWidth, mWidth), theHeight = std::min(inHeight, mHeight);
  for (uint32_t y = 0; y < theHeight; ++y) {
    // Source rows are inWidth apart and target rows mWidth apart. A 4 x 2 picture copied into a
    // texture 3 wide takes 3 pixels from offsets 0 and 4 and puts them at 0 and 3.
    std::copy_n(inPixels + static_cast<size_t>(y) * inWidth, theWidth, mPixels.begin() + static_cast<ptrdiff_t>(y) * mWidth);
  }
  ++mRevision;
}

uint32_t GETexture::GetPixel(uint32_t inX, uint32_t inY) const {
  const std::lock_guard theGuard(mPixelMutex);
  if (inX >= mWidth || inY >= mHeight) return 0;
  return mPixels[static_cast<size_t>(inY) * mWidth + inX];
}
