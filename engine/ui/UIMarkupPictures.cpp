// The kept textures of markup pictures.
#include "engine/ui/UIMarkupPictures.h"

#include <vector>

#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"

// Find answers from a map of names under the lock and asks the texture manager only for a name the
// map does not hold. The map owns one reference to each texture in it, and a successful Find adds
// another that the caller must give back. ClearLocked takes no lock itself, so Find and Clear call
// it with mLock already held.
UIMarkupPictures& UIMarkupPictures::Shared() {
  static UIMarkupPictures sShared;
  return sShared;
}

bool UIMarkupPictures::Find(const std::string& inName, Picture& outPicture) {
  const std::lock_guard theGuard(mLock);
  if (mSource != gTextureManager) {
    ClearLocked();
    mSource = gTextureManager;
  }
  if (mSource == nullptr || inName.empty()) return false;
  auto theFound = mPictures.find(inName);
  if (theFound == mPictures.end()) {
    Picture thePicture;
    thePicture.mTexture = mSource->LoadTexture(UWideString(inName), GETextureDescription{});
    if (thePicture.mTexture != nullptr) {
      const std::vector<unsigned char>& theBytes = thePicture.mTexture->GetBytes();
      if (GESurface::GetImageFileAttributes(theBytes.data(), static_cast<uint32_t>(theBytes.size()), thePicture.mWidth,
                                            thePicture.mHeight) != keseOK ||
          thePicture.mWidth == 0 || thePicture.mHeight == 0) {
        // Bytes that are no picture draw as if the file were missing.
        thePicture.mTexture->Dereference();
        thePicture = Picture{};
      }
    }
    // A failed load is entered too, with a null texture, so the next Find of that name stops at
    // the check below without loading.
    theFound = mPictures.emplace(inName, thePicture).first;
  }
  if (theFound->second.mTexture == nullptr) return false;
  outPicture = theFound->second;
  // Taken before the lock is released, or a Clear on another thread could drop the map's reference
  // first.
  outPicture.mTexture->Reference();
  return true;
}

void UIMarkupPictures::Clear() {
  const std::lock_guard theGuard(mLock);
  ClearLocked();
  mSource = nullptr;
}

void UIMarkupPictures::ClearLocked() {
  for (auto& [theName, thePicture] : mPictures) {
    if (thePicture.mTexture != nullptr) thePicture.mTexture->Dereference();
  }
  mPictures.clear();
}
