// Name banners.
#include "engine/ge/GEBanner.h"

#include "engine/ge/GERasterizer.h"

// Gives all pieces one texture and draws them in array order, skipping those without a positive
// width and height.
void GEBanner::SetTexture(GETexture* inTexture) {
  for (GEBitmap& thePiece : mPieces) thePiece.SetTexture(inTexture);
}

void GEBanner::Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const {
  for (const GEBitmap& thePiece : mPieces) {
    if (thePiece.mWidth > 0.0f && thePiece.mHeight > 0.0f) ioRasterizer.DrawBitmap(thePiece, inScreen);
  }
}
