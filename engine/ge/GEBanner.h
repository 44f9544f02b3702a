// A name banner: a band of three texture pieces on the screen, the left
// cap, the right cap and the stretched middle, drawn in that order.
#pragma once

#include <cstdint>

#include "engine/ge/GEBitmap.h"

class GERasterizer;

class GEBanner {
 public:
  enum Piece : uint32_t { kLeftCap, kRightCap, kMiddle, kPieceCount };

  /// Every piece draws from inTexture (not held).
  void SetTexture(GETexture* inTexture);
  GEBitmap& GetPiece(Piece inPiece) { return mPieces[inPiece]; }
  const GEBitmap& GetPiece(Piece inPiece) const { return mPieces[inPiece]; }
  /// Draws the pieces that have an area.
  void Draw(GERasterizer& ioRasterizer, uint32_t inScreen) const;

 private:
  GEBitmap mPieces[kPieceCount];
};
