// The minimap's images in memory and their debug pictures.
#include "rts/graphics/RTSMiniMap.h"

#include <algorithm>

#include "engine/fs/FSFile.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"

// Keeps the terrain and overlay images in memory and copies each to its texture when its changed
// flag is set. The terrain starts opaque black and is guarded by a mutex; the overlay has no lock
// here, so its callers must keep writing and copying apart. CreateWorldTexture has to run before
// the overlay is of use: until then its side is 0, reads give 0 and writes are dropped.
RTSMiniMap::RTSMiniMap()
    : mTerrainTexels(static_cast<size_t>(kTerrainSide) * kTerrainSide, 0xFF000000u),
      mTerrainTexture(new GETexture(UWideString("minimap terrain"), kTerrainSide, kTerrainSide)) {}

RTSMiniMap::~RTSMiniMap() {
  mTerrainTexture->Dereference();
  if (mWorldTexture != nullptr) mWorldTexture->Dereference();
}

void RTSMiniMap::CreateWorldTexture(int32_t inWidth, int32_t inHeight) {
  const int32_t theLargest = std::max(inWidth, inHeight);
  // The side doubles from 64 until it holds the longer edge: 200 × 150 gives 256, 64 × 64 stays at
  // 64.
  int32_t theSide = 64;
  while (theSide < theLargest) theSide *= 2;
  mImageSide = theSide;
  mWorldImage.assign(static_cast<size_t>(theSide) * static_cast<size_t>(theSide), 0);
  if (mWorldTexture != nullptr) mWorldTexture->Dereference();
  mWorldTexture = new GETexture(UWideString("minimap overlay"), static_cast<uint32_t>(theSide), static_cast<uint32_t>(theSide));
  mWorldChanged = false;
}

uint32_t RTSMiniMap::GetWorldPixel(int32_t inX, int32_t inY) const {
  if (inX < 0 || inY < 0 || inX >= mImageSide || inY >= mImageSide) return 0;
  // Rows follow each other without gaps: with a side of 128, pixel (3, 2) is at 2 * 128 + 3 = 259.
  return mWorldImage[static_cast<size_t>(inY) * static_cast<size_t>(mImageSide) + static_cast<size_t>(inX)];
}

uint32_t RTSMiniMap::GetTerrainTexel(int32_t inX, int32_t inY) const {
  if (inX < 0 || inY < 0 || inX >= kTerrainSide || inY >= kTerrainSide) return 0;
  const std::lock_guard theGuard(mTerrainCriticalSection);
  return mTerrainTexels[static_cast<size_t>(inY * kTerrainSide + inX)];
}

void RTSMiniMap::ClearWorldImage() {
  std::fill(mWorldImage.begin(), mWorldImage.end(), 0u);
  mWorldChanged = true;
}

void RTSMiniMap::SetWorldPixel(int32_t inX, int32_t inY, uint32_t inValue) {
  // The image covers the area, but a pixel outside it is never written.
  if (inX < 0 || inY < 0 || inX >= mImageSide || inY >= mImageSide) return;
  uint32_t& thePixel = mWorldImage[static_cast<size_t>(inY) * static_cast<size_t>(mImageSide) + static_cast<size_t>(inX)];
  // Writing the same value again leaves the flag alone, so an unchanged overlay isn't copied
  // again.
  if (thePixel == inValue) return;
  thePixel = inValue;
  mWorldChanged = true;
}

void RTSMiniMap::CopyWorldImage() {
  if (!mWorldChanged || mWorldTexture == nullptr) return;
  mWorldTexture->Copy(mWorldImage.data(), static_cast<uint32_t>(mImageSide), static_cast<uint32_t>(mImageSide));
  mWorldChanged = false;
}

void RTSMiniMap::CopyTerrainTexels() {
  // Held through the copy and the clearing of the flag; otherwise a change made between the two
  // would lose its mark.
  const std::lock_guard theGuard(mTerrainCriticalSection);
  if (!mTerrainChanged) return;
  mTerrainTexture->Copy(mTerrainTexels.data(), kTerrainSide, kTerrainSide);
  mTerrainChanged = false;
}

namespace {
bool MiniMapSavePicture(const std::vector<uint32_t>& inPixels, int32_t inSide, const std::string& inPath) {
  // A side of 0, as before CreateWorldTexture, counts as a failed save.
  if (inSide <= 0 || inPixels.size() < static_cast<size_t>(inSide) * static_cast<size_t>(inSide)) return false;
  const auto theSide = static_cast<uint32_t>(inSide);
  GESurface theSurface(theSide, theSide);
  for (uint32_t y = 0; y < theSide; ++y) {
    for (uint32_t x = 0; x < theSide; ++x) {
      const uint32_t theValue = inPixels[static_cast<size_t>(y) * theSide + x];
      // The packed value is taken apart as red, green, blue, alpha: 0x80FF4020 gives FF, 40, 20,
      // 80.
      theSurface.SetPixel(x, y,
                          {static_cast<uint8_t>(theValue >> 16), static_cast<uint8_t>(theValue >> 8),
                           static_cast<uint8_t>(theValue), static_cast<uint8_t>(theValue >> 24)});
    }
  }
  FSFile theFile(inPath);
  if (theFile.Open(kfsOpenWrite) != keseOK) return false;
  const bool theSaved = theSurface.SaveAsTGA(theFile) == keseOK;
  theFile.Close();
  return theSaved;
}
}  // namespace

bool RTSMiniMap::SaveImages(const std::string& inTerrainPath, const std::string& inWorldPath) const {
  std::vector<uint32_t> theTerrain;
  {
    // The texels are copied under the lock and saved after it is released, so file writing doesn't
    // hold up the terrain's writers.
    const std::lock_guard theGuard(mTerrainCriticalSection);
    theTerrain = mTerrainTexels;
  }
  const bool theTerrainSaved = MiniMapSavePicture(theTerrain, kTerrainSide, inTerrainPath);
  std::vector<uint32_t> theWorld;
  if (mWorldTexture != nullptr) {
    // Read from the texture, so overlay changes not yet copied there are missing from the picture.
    const uint32_t* const thePixels = mWorldTexture->Lock();
    theWorld.assign(thePixels, thePixels + static_cast<size_t>(mImageSide) * static_cast<size_t>(mImageSide));
    mWorldTexture->Unlock(false);
  }
  // The overlay is saved first in this expression, so it is written even when the terrain failed.
  return MiniMapSavePicture(theWorld, mImageSide, inWorldPath) && theTerrainSaved;
}
