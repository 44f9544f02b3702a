// Full backgrounds: a picture as a grid of tile textures.
#include "engine/ui/UIBFull.h"

#include <memory>

#include "engine/ge/GETexture.h"
#include "engine/ui/UIPictureDrawing.h"

// Holds the picture as a column-by-column grid of cells, each owning one reference to its tile
// texture, and turns it into a single drawing stretched over the background's rectangle. The grid
// has to be sized before tiles are handed in, because a tile outside it is given back at once. The
// source size may come before or after the tiles, but CopyData adds nothing while either side is
// zero. Replacing a tile, resizing the grid, unloading and destruction all give the held
// references back.
UIBFull::~UIBFull() { ReleaseCells(); }

void UIBFull::ReleaseCells() {
  for (Cell& theCell : mCells) {
    if (theCell.mTexture != nullptr) theCell.mTexture->Dereference();
  }
  mCells.clear();
}

int UIBFull::UnloadBackground() {
  ReleaseCells();
  mColumns = mRows = mSourceWidth = mSourceHeight = 0;
  return UITextureBackground::UnloadBackground();
}

void UIBFull::SetNumberColumnsAndRows(uint32_t inColumns, uint32_t inRows) {
  ReleaseCells();
  mColumns = inColumns;
  mRows = inRows;
  mCells.resize(static_cast<size_t>(inColumns) * inRows);
}

void UIBFull::SetSourceRectangle(uint32_t inWidth, uint32_t inHeight) {
  mSourceWidth = inWidth;
  mSourceHeight = inHeight;
}

void UIBFull::SetBitmapTexture(uint32_t inColumn, uint32_t inRow, GETexture* inTexture, uint32_t inWidth,
                               uint32_t inHeight) {
  if (inColumn >= mColumns || inRow >= mRows) {
    if (inTexture != nullptr) inTexture->Dereference();
    return;
  }
  // The cells of one column lie together: with 3 columns of 2 rows, tile (2, 1) is cell 2 * 2 + 1
  // = 5, the last.
  Cell& theCell = mCells[static_cast<size_t>(inColumn) * mRows + inRow];
  if (theCell.mTexture != nullptr) theCell.mTexture->Dereference();
  theCell = Cell{inTexture, inWidth, inHeight};
}

GETexture* UIBFull::GetBitmapTexture(uint32_t inColumn, uint32_t inRow) const {
  if (inColumn >= mColumns || inRow >= mRows) return nullptr;
  return mCells[static_cast<size_t>(inColumn) * mRows + inRow].mTexture;
}

UIRectangle UIBFull::GetTileRectangle(uint32_t inColumn, uint32_t inRow, uint32_t inWidth, uint32_t inHeight) const {
  const UIRectangle& r = GetRectangle();
  if (mSourceWidth == 0 || mSourceHeight == 0) return UIRectangle{r.mLeft, r.mTop, 0.0f, 0.0f};
  // A picture 800 wide over a rectangle 1600 wide has sx = 2, so column 3 begins 768 * 2 = 1536
  // from the left, and its remaining 32 pixels cover 64.
  const float sx = r.mWidth / static_cast<float>(mSourceWidth);
  const float sy = r.mHeight / static_cast<float>(mSourceHeight);
  return UIRectangle{r.mLeft + static_cast<float>(inColumn * kTileSide) * sx,
                     r.mTop + static_cast<float>(inRow * kTileSide) * sy, static_cast<float>(inWidth) * sx,
                     static_cast<float>(inHeight) * sy};
}

void UIBFull::CopyData(UIDrawList& outItems) const {
  if (!GetShown() || mSourceWidth == 0 || mSourceHeight == 0) return;
  float theWindowWidth = 0.0f;
  float theWindowHeight = 0.0f;
  GetWindowSize(theWindowWidth, theWindowHeight);
  auto thePictures = std::make_shared<UIPictureDrawing>(theWindowWidth, theWindowHeight);
  for (uint32_t c = 0; c < mColumns; ++c) {
    for (uint32_t r = 0; r < mRows; ++r) {
      const Cell& theCell = mCells[static_cast<size_t>(c) * mRows + r];
      if (theCell.mTexture == nullptr) continue;
      // The tile's texture is kTileSide square; the picture fills its top left.
      UIPictureDrawing::Picture thePicture;
      thePicture.mTexture = theCell.mTexture;
      thePicture.mRectangle = GetTileRectangle(c, r, theCell.mWidth, theCell.mHeight);
      // A last tile only 32 pixels wide ends at 32 / 256 = 0.125, which keeps the unused rest of
      // the texture out of the picture.
      thePicture.mU1 = static_cast<float>(theCell.mWidth) / kTileSide;
      thePicture.mV1 = static_cast<float>(theCell.mHeight) / kTileSide;
      thePictures->Add(thePicture);
    }
  }
  if (!thePictures->GetPictures().empty()) outItems.push_back(UIMakeHookItem(std::move(thePictures), GetRectangle()));
}
