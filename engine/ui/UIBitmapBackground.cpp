// Backgrounds drawn from their main texture.
#include "engine/ui/UIBitmapBackground.h"

#include <utility>
#include <vector>

#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"
#include "engine/ge/GETextureManager.h"
#include "engine/ui/UIPictureDrawing.h"

// Loads named textures, keeps each with its pixel size, and later turns parts of them into
// pictures with texture coordinates. A texture has to go through LoadTexture before AddBitmap can
// find it by the same name; otherwise AddBitmap adds nothing and returns false.
int UIBitmapBackground::LoadBackground() { return LoadTexture(GetPicture(), mMainWidth, mMainHeight) ? 0 : 1; }

int UIBitmapBackground::UnloadBackground() {
  mMainWidth = mMainHeight = 0;
  return UITextureBackground::UnloadBackground();
}

bool UIBitmapBackground::LoadTexture(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight) {
  if (gTextureManager == nullptr || inName.empty()) return false;
  GETexture* const theTexture = gTextureManager->LoadTexture(UWideString("textures\\" + inName), GETextureDescription{});
  if (theTexture == nullptr) return false;
  const std::vector<unsigned char>& theBytes = theTexture->GetBytes();
  // The size is read from the image file's own header bytes, and a texture whose bytes give none
  // is released instead of kept, as AddBitmap divides by that size.
  if (GESurface::GetImageFileAttributes(theBytes.data(), static_cast<uint32_t>(theBytes.size()), outWidth, outHeight) !=
      keseOK) {
    theTexture->Dereference();
    return false;
  }
  KeepTexture(inName, theTexture, outWidth, outHeight);
  return true;
}

bool UIBitmapBackground::AddBitmap(UIPictureDrawing& ioDrawing, const std::string& inName,
                                   const UIRectangle& inDestination, const UIRectangle& inSource, float inShareX,
                                   float inShareY, bool inMirrorHorizontal, bool inMirrorVertical,
                                   float inOpacity) const {
  const KeptTexture* const theKept = FindKeptTexture(inName);
  if (theKept == nullptr) return false;
  const float tw = static_cast<float>(theKept->mWidth);
  const float th = static_cast<float>(theKept->mHeight);
  UIPictureDrawing::Picture thePicture;
  thePicture.mTexture = theKept->mTexture;
  thePicture.mRectangle = inDestination;
  thePicture.mU0 = inSource.mLeft / tw;
  thePicture.mV0 = inSource.mTop / th;
  // The share shortens the source, not the destination: a part from 64, 32 wide, in a texture of
  // 128 with a share of 0.5 runs from 0.5 to (64 + 16) / 128 = 0.625.
  thePicture.mU1 = (inSource.mLeft + inSource.mWidth * inShareX) / tw;
  thePicture.mV1 = (inSource.mTop + inSource.mHeight * inShareY) / th;
  // Swapped after the share is applied, so a cut tile mirrors just the part that is left.
  if (inMirrorHorizontal) std::swap(thePicture.mU0, thePicture.mU1);
  if (inMirrorVertical) std::swap(thePicture.mV0, thePicture.mV1);
  thePicture.mColour = UIColour{1.0f, 1.0f, 1.0f, inOpacity};
  ioDrawing.Add(thePicture);
  return true;
}
