// Flat texture pieces.
#include "engine/ge/GEBitmap.h"

#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"

// Turns texel edges into texture coordinates by dividing by the texture's size. That size comes
// from the texture when it has pixels, otherwise from the image attributes of its stored bytes;
// failing both, the whole texture is selected.
bool GEBitmap::ComputeStretchedCoordsAndScale(float inBottom, float inLeft, float inRight, float inTop) {
  uint32_t theWidth = 0, theHeight = 0;
  if (mTexture != nullptr && mTexture->HasPixels()) {
    ComputeCoords(mTexture->GetWidth(), mTexture->GetHeight(), inBottom, inLeft, inRight, inTop);
    return true;
  }
  const bool theKnown =
      mTexture != nullptr && !mTexture->GetBytes().empty() &&
      GESurface::GetImageFileAttributes(mTexture->GetBytes().data(), static_cast<uint32_t>(mTexture->GetBytes().size()),
                                        theWidth, theHeight) == keseOK;
  if (!theKnown) {
    mU0 = mV0 = 0.0f;
    mU1 = mV1 = 1.0f;
    return false;
  }
  ComputeCoords(theWidth, theHeight, inBottom, inLeft, inRight, inTop);
  return true;
}

void GEBitmap::ComputeCoords(uint32_t inWidth, uint32_t inHeight, float inBottom, float inLeft, float inRight,
                             float inTop) {
  // A zero size divides by 1 instead, which keeps the coordinates finite.
  const float w = inWidth > 0 ? static_cast<float>(inWidth) : 1.0f;
  const float h = inHeight > 0 ? static_cast<float>(inHeight) : 1.0f;
  // A mirrored piece names its first and last column: its edges lie one
  // column further right.
  const float theShift = inRight < inLeft ? 1.0f : 0.0f;
  // With width 16, inLeft 9 and inRight 4, the shift gives 10 / 16 = 0.625 and 5 / 16 = 0.3125,
  // covering columns 9 down to 5.
  mU0 = (inLeft + theShift) / w;
  mU1 = (inRight + theShift) / w;
  mV0 = inTop / h;
  mV1 = inBottom / h;
}

void GEBitmap::SetRectangle(float inLeft, float inTop, float inWidth, float inHeight) {
  mLeft = inLeft;
  mTop = inTop;
  mWidth = inWidth;
  mHeight = inHeight;
}
