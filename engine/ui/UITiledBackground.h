// A bitmap background that can repeat a texture's part in tiles over a
// rectangle, with the counts of tiles across and down its frame edges use.
// Interface thread and the frame, under the UI manager's lock; pixels.
#pragma once

#include <functional>

#include "engine/ui/UIBitmapBackground.h"

class UITiledBackground : public UIBitmapBackground {
 public:
  using UIBitmapBackground::UIBitmapBackground;

  float GetHorizontalTileCount() const { return mHorizontalTileCount; }
  float GetVerticalTileCount() const { return mVerticalTileCount; }
  /// Counts not above zero are kept at 1.
  void SetTileCounts(float inHorizontal, float inVertical);

  /// Calls inTile for each tile of inTileWidth × inTileHeight covering
  /// inDestination from its top left, the last row and column cut: the
  /// tile's rectangle and the shares of a whole tile it holds. Tiles must
  /// be above zero (the caller draws other pieces stretched).
  static void ForEachTile(const UIRectangle& inDestination, float inTileWidth, float inTileHeight,
                          const std::function<void(const UIRectangle&, float, float)>& inTile);

 protected:
  /// inDestination covered by tiles each showing the part inSource of the
  /// texture kept as inName; false when none is kept.
  bool DrawTiledBackground(UIPictureDrawing& ioDrawing, const std::string& inName, const UIRectangle& inDestination,
                           const UIRectangle& inSource, float inTileWidth, float inTileHeight, bool inMirrorHorizontal,
                           bool inMirrorVertical, float inOpacity) const;

 private:
  float mHorizontalTileCount = 1.0f, mVerticalTileCount = 1.0f;
};
