// Full backgrounds and tiled bitmap backgrounds: the grid of tile textures
// stretched over the rectangle and given back on unload, and tile rows
// that cover a rectangle and end.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ge/GETexture.h"
#include "engine/ui/UIBFull.h"
#include "engine/ui/UIPictureDrawing.h"
#include "engine/ui/UITiledBackground.h"

namespace {
// Checks how two kinds of background divide a rectangle into tiles. The first test gives a grid
// its textures, has it write a draw list, and reads the pictures back through FindPictures, while
// reference counts show when the grid lets a texture go. The second hands a lambda to ForEachTile
// and adds up the tiles it receives. The grid takes over the reference a new texture starts with,
// so a test that looks at a texture after the grid has dropped it must take a reference of its own
// first.
GETexture* MakeTileTexture() { return new GETexture(UWideString("tile"), GETextureDescription{}, {}); }

// Looks no further than the first hook: if that one is another kind of drawing the cast gives
// null, as does a list without hooks. The pointer belongs to the item's hook, so it may be used
// only while the list lives.
const UIPictureDrawing* FindPictures(const UIDrawList& inItems) {
  for (const UIDrawItem& theItem : inItems) {
    if (theItem.mKind == UIDrawItem::kHook) return dynamic_cast<const UIPictureDrawing*>(theItem.mHook.get());
  }
  return nullptr;
}
}  // namespace

TEST(UIBFull, TilesStretchOverTheRectangleAndGoBackOnUnload) {
  UIBackgroundRecord theRecord;
  // A 300 × 100 picture over 600 × 400 pixels: two columns, one row.
  UIBFull theFull(theRecord, UIRectangle{10.0f, 20.0f, 600.0f, 400.0f});
  theFull.SetNumberColumnsAndRows(2, 1);
  theFull.SetSourceRectangle(300, 100);
  GETexture* const theFirst = MakeTileTexture();
  GETexture* const theSecond = MakeTileTexture();
  GETexture* const theOutside = MakeTileTexture();
  theOutside->Reference();
  theFull.SetBitmapTexture(0, 0, theFirst, 256, 100);
  theFull.SetBitmapTexture(1, 0, theSecond, 44, 100);
  // A tile outside the grid is refused and its reference given back.
  theFull.SetBitmapTexture(2, 0, theOutside, 10, 10);
  EXPECT_EQ(theOutside->GetReferenceCount(), 1);
  theOutside->Dereference();
  EXPECT_EQ(theFull.GetBitmapTexture(1, 0), theSecond);
  EXPECT_EQ(theFull.GetBitmapTexture(0, 1), nullptr);
  // Keeps the texture alive past the unload, so that its count can still be read there.
  theFirst->Reference();
  {
    UIDrawList theItems;
    theFull.CopyData(theItems);
    const UIPictureDrawing* thePictures = FindPictures(theItems);
    ASSERT_NE(thePictures, nullptr);
    ASSERT_EQ(thePictures->GetPictures().size(), 2u);
    const UIPictureDrawing::Picture& theRight = thePictures->GetPictures()[1];
    // Twice as wide, four times as high; the cut tile shows its 44 columns.
    EXPECT_FLOAT_EQ(theRight.mRectangle.mLeft, 10.0f + 512.0f);
    // The scale is 600 / 300 = 2 across and 400 / 100 = 4 down, so the 44 columns become 88 pixels
    // and the 100 rows become 400.
    EXPECT_FLOAT_EQ(theRight.mRectangle.mWidth, 88.0f);
    EXPECT_FLOAT_EQ(theRight.mRectangle.mHeight, 400.0f);
    EXPECT_FLOAT_EQ(theRight.mU1, 44.0f / 256.0f);
    EXPECT_FLOAT_EQ(theRight.mV1, 100.0f / 256.0f);
  }
  theFull.UnloadBackground();
  EXPECT_EQ(theFirst->GetReferenceCount(), 1);
  EXPECT_EQ(theFull.GetColumns(), 0u);
  UIDrawList theItems;
  theFull.CopyData(theItems);
  EXPECT_TRUE(theItems.empty());
  theFirst->Dereference();
}

TEST(UITiledBackground, TilesCoverTheRectangleCutAtItsFarEdgesAndNoneOfNoSize) {
  const struct {
    float mTileWidth, mTileHeight;
    size_t mTiles;
    float mLastShareX;
  } theCases[] = {{40.0f, 30.0f, 9, 0.5f}, {100.0f, 100.0f, 1, 1.0f}, {0.0f, 30.0f, 0, 0.0f}, {-1.0f, 30.0f, 0, 0.0f}};
  for (const auto& theCase : theCases) {
    std::vector<UIRectangle> theTiles;
    float theShareX = 0.0f;
    // Tiles 40 wide cut 100 into 40, 40 and 20, and three rows of 30 fill 90: nine tiles, the last
    // showing 20 / 40 = 0.5 of its width. A width of zero or less must end without a call, which
    // leaves the share at 0.
    UITiledBackground::ForEachTile(UIRectangle{0.0f, 0.0f, 100.0f, 90.0f}, theCase.mTileWidth, theCase.mTileHeight,
                                   [&](const UIRectangle& inTile, float inShareX, float) {
                                     theTiles.push_back(inTile);
                                     theShareX = inShareX;
                                   });
    EXPECT_EQ(theTiles.size(), theCase.mTiles) << theCase.mTileWidth;
    EXPECT_FLOAT_EQ(theShareX, theCase.mLastShareX) << theCase.mTileWidth;
    float theArea = 0.0f;
    for (const UIRectangle& theTile : theTiles) theArea += theTile.mWidth * theTile.mHeight;
    // Together with the tile count, the full area of 9000 shows that the cut tiles leave no gap
    // and do not overlap.
    if (theCase.mTiles != 0) EXPECT_FLOAT_EQ(theArea, 100.0f * 90.0f) << theCase.mTileWidth;
  }
}
