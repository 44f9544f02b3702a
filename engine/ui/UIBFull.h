// A full background: one picture of any size held as a grid of square tile
// textures, column by column, stretched together over the background's
// rectangle. Whoever reads the picture cuts it and hands each tile over.
// Interface thread and the frame, under the UI manager's lock; pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/UITextureBackground.h"

class GETexture;

class UIBFull : public UITextureBackground {
 public:
  /// The side of a tile texture, pixels.
  static constexpr uint32_t kTileSide = 256;

  using UITextureBackground::UITextureBackground;
  ~UIBFull() override;

  /// Gives back the tiles' textures; the grid is emptied.
  int UnloadBackground() override;
  /// The tiles that have a texture, stretched over the rectangle.
  void CopyData(UIDrawList& outItems) const override;

  /// A new grid of empty tiles (what was held is given back).
  void SetNumberColumnsAndRows(uint32_t inColumns, uint32_t inRows);
  /// The picture's size: its part each tile shows and the stretch.
  void SetSourceRectangle(uint32_t inWidth, uint32_t inHeight);
  /// Tile (inColumn, inRow) shows inTexture (taking the caller's
  /// reference); the picture fills its top left inWidth × inHeight pixels.
  /// Outside the grid the texture is given back.
  void SetBitmapTexture(uint32_t inColumn, uint32_t inRow, GETexture* inTexture, uint32_t inWidth, uint32_t inHeight);

  uint32_t GetColumns() const { return mColumns; }
  uint32_t GetRows() const { return mRows; }
  uint32_t GetSourceWidth() const { return mSourceWidth; }
  uint32_t GetSourceHeight() const { return mSourceHeight; }
  /// Null when the tile has none (or lies outside the grid).
  GETexture* GetBitmapTexture(uint32_t inColumn, uint32_t inRow) const;
  /// The window rectangle the picture's pixels from (inColumn, inRow) ×
  /// kTileSide, inWidth × inHeight of them, cover.
  UIRectangle GetTileRectangle(uint32_t inColumn, uint32_t inRow, uint32_t inWidth, uint32_t inHeight) const;

 private:
  struct Cell {
    GETexture* mTexture = nullptr;  ///< one reference
    uint32_t mWidth = 0, mHeight = 0;
  };
  void ReleaseCells();

  uint32_t mColumns = 0, mRows = 0;
  uint32_t mSourceWidth = 0, mSourceHeight = 0;
  std::vector<Cell> mCells;  ///< column by column, rows inside
};
