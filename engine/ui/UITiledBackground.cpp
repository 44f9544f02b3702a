// Tiled bitmap backgrounds.
#include "engine/ui/UITiledBackground.h"

#include <algorithm>

// Covers a rectangle with copies of one texture part. DrawTiledBackground hands ForEachTile a
// callback that adds one bitmap per tile, row by row from the top left. The counts set here play
// no part in that walk, which takes its tile size from the caller.
void UITiledBackground::SetTileCounts(float inHorizontal, float inVertical) {
  mHorizontalTileCount = inHorizontal > 0.0f ? inHorizontal : 1.0f;
  mVerticalTileCount = inVertical > 0.0f ? inVertical : 1.0f;
}

void UITiledBackground::ForEachTile(const UIRectangle& inDestination, float inTileWidth, float inTileHeight,
                                    const std::function<void(const UIRectangle&, float, float)>& inTile) {
  // Written as negated comparisons so that NaN is refused too; a zero step would never end the
  // loops.
  if (!(inTileWidth > 0.0f) || !(inTileHeight > 0.0f)) return;
  const UIRectangle& d = inDestination;
  for (float y = d.mTop; y < d.mTop + d.mHeight; y += inTileHeight) {
    for (float x = d.mLeft; x < d.mLeft + d.mWidth; x += inTileWidth) {
      // For a width of 100 and tiles of 40, the columns start at 0, 40 and 80; the last is 20 wide
      // with a share of 0.5.
      const float w = std::min(inTileWidth, d.mLeft + d.mWidth - x);
      const float h = std::min(inTileHeight, d.mTop + d.mHeight - y);
      inTile(UIRectangle{x, y, w, h}, w / inTileWidth, h / inTileHeight);
    }
  }
}

bool UITiledBackground::DrawTiledBackground(UIPictureDrawing& ioDrawing, const std::string& inName,
                                            const UIRectangle& inDestination, const UIRectangle& inSource,
                                            float inTileWidth, float inTileHeight, bool inMirrorHorizontal,
                                            bool inMirrorVertical, float inOpacity) const {
  if (FindKeptTexture(inName) == nullptr) return false;
  ForEachTile(inDestination, inTileWidth, inTileHeight, [&](const UIRectangle& inTile, float inShareX, float inShareY) {
    AddBitmap(ioDrawing, inName, inTile, inSource, inShareX, inShareY, inMirrorHorizontal, inMirrorVertical, inOpacity);
  });
  return true;
}
