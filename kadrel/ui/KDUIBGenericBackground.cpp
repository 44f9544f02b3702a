// Framed panels: loading the pieces and laying them out.
#include "kadrel/ui/KDUIBGenericBackground.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/ui/UIManager.h"
#include "engine/ui/UIPictureDrawing.h"

namespace {
/// Tiles drawn per piece at most: a piece needing more is drawn stretched.
constexpr float kFramedMaxTiles = 4096.0f;
constexpr UIColour kFramedPieceColour{0.85f, 0.7f, 0.35f, 1.0f};

uint32_t ScaleCorner(uint32_t inSize, float inScale) {
  if (inSize == 0) return 0;
  return std::max<uint32_t>(1, static_cast<uint32_t>(std::floor(static_cast<float>(inSize) * inScale)));
}

// The comparisons are strict, so rectangles that merely touch do not meet: one spanning 0 to 10
// and one spanning 10 to 20 give false.
bool Meets(const UIRectangle& inFirst, const UIRectangle& inSecond) {
  return inFirst.mLeft < inSecond.mLeft + inSecond.mWidth && inSecond.mLeft < inFirst.mLeft + inFirst.mWidth &&
         inFirst.mTop < inSecond.mTop + inSecond.mHeight && inSecond.mTop < inFirst.mTop + inFirst.mHeight;
}
}  // namespace

KDUIBGenericBackground::KDUIBGenericBackground(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle)
    : UIStretchedTiledBackground(inRecord, inRectangle),
      mName(inRecord.mPicture),
      mCentreName(inRecord.mSecondName),
      mCentreSource(inRecord.mCentreSource),
      mFillColour(inRecord.mColour),
      mFillOpacity(inRecord.mFillOpacity),
      mCornerWidth(inRecord.mCornerWidth),
      mCornerHeight(inRecord.mCornerHeight),
      mScaledCornerWidth(inRecord.mCornerWidth),
      mScaledCornerHeight(inRecord.mCornerHeight) {
  // Only a value of exactly 1 sets a frame flag. The low four bits of the tiling value then move
  // up to bits 4 to 7, so a tiling value of 2 becomes 0x20.
  if (inRecord.mFrameFlags[0] == 1) mFlags |= kFrame;
  if (inRecord.mFrameFlags[1] == 1) mFlags |= kCornerPieces;
  if (inRecord.mFrameFlags[2] == 1) mFlags |= kSidePieces;
  mFlags |= (inRecord.mTiling & 0xF) << 4;
}

// Takes the scales from the real window against the design size. The unscaled corner sizes are
// kept beside the scaled ones because DrawBackground needs both: unscaled to cut the texture,
// scaled to place the result.
void KDUIBGenericBackground::Open() {
  float theWidth = 0.0f;
  float theHeight = 0.0f;
  GetWindowSize(theWidth, theHeight);
  mHorizontalScale = theWidth / kuiDesignWidth;
  mVerticalScale = theHeight / kuiDesignHeight;
  mScaledCornerWidth = ScaleCorner(mCornerWidth, mHorizontalScale);
  mScaledCornerHeight = ScaleCorner(mCornerHeight, mVerticalScale);
}

KDUIBGenericBackground::~KDUIBGenericBackground() { UnloadBackground(); }

bool KDUIBGenericBackground::LoadNamed(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight) {
  // The name is listed before the load is tried, so a texture that fails to load is listed as
  // well.
  mLoadedTextures.push_back(inName);
  outWidth = outHeight = 0;
  return LoadTexture(inName, outWidth, outHeight);
}

// Loads the optional corner and side pieces, then the main picture, then the centre's own picture
// if it is needed. The result is the main picture's alone; a missing optional piece does not show
// in it.
int KDUIBGenericBackground::LoadBackground() {
  // A missing piece clears its flag until the background is made again.
  if ((mFlags & kCornerPieces) != 0 && !LoadNamed(mName + "_corner", mCornerPieceWidth, mCornerPieceHeight)) {
    mFlags &= ~kCornerPieces;
  }
  if ((mFlags & kSidePieces) != 0 && !LoadNamed(mName + "_side", mSidePieceWidth, mSidePieceHeight)) {
    // Clearing this flag also removes the side inset in DrawBackground, so the frame moves out to
    // the rectangle's edges.
    mFlags &= ~kSidePieces;
  }
  // The pieces are drawn smooth and clamped, a mipmap level sharper when shrunk.
  for (const char* const theSuffix : {"_corner", "_side"}) {
    // This must follow the loads, since it looks the textures up by name; a piece that was not
    // kept is passed over.
    if (const KeptTexture* theKept = FindKeptTexture(mName + theSuffix)) SetPictureStageModes(*theKept->mTexture, -1.0f);
  }
  // The main texture, the background's own picture.
  const int theMain = UIStretchedTiledBackground::LoadBackground();
  // A plain centre never needs its picture.
  if (mFillOpacity == 0.0f && !mCentreName.empty()) {
    // The picture's size is not used afterwards, because the centre is cut by mCentreSource.
    uint32_t theWidth = 0;
    uint32_t theHeight = 0;
    mCentreLoaded = LoadNamed(mCentreName, theWidth, theHeight);
  }
  return theMain;
}

int KDUIBGenericBackground::UnloadBackground() {
  mCentreLoaded = false;
  // The laid-out pieces go too, so CopyData has nothing to show until DrawBackground runs again.
  mPieces.clear();
  return UIStretchedTiledBackground::UnloadBackground();
}

// Adds one side of the frame, running along its height when inVertical is set and along its width
// otherwise. inSource is the strip between two corners of the main picture, and inCount is used
// only when tiling by count.
void KDUIBGenericBackground::AddEdge(const UIRectangle& inDestination, const UIRectangle& inSource, bool inVertical,
                                     float inCount) {
  Piece thePiece;
  thePiece.mKind = Piece::kEdge;
  thePiece.mTexture = mName;
  thePiece.mDestination = inDestination;
  thePiece.mSource = inSource;
  const float theDestinationLength = inVertical ? inDestination.mHeight : inDestination.mWidth;
  // This is a reference into the piece, so shortening it below changes what is drawn. The full
  // strip length is copied first because the tiling test and tile size need it. A 64-pixel strip
  // on a 40-pixel edge uses its first 40 pixels and is not tiled.
  float& theSourceLength = inVertical ? thePiece.mSource.mHeight : thePiece.mSource.mWidth;
  const float theStripLength = theSourceLength;
  // A destination shorter than the strip uses only the strip's beginning.
  if (theDestinationLength < theSourceLength) theSourceLength = theDestinationLength;
  if ((mFlags & (kTileEdgesByPiece | kTileEdgesByCount)) != 0 && theDestinationLength >= theStripLength) {
    // Tiling by piece wins if both flags are set. A 64-pixel strip then gives tiles of 63; by
    // count, a 300-pixel edge with a count of 3 gives tiles of 101.
    const float theTile = (mFlags & kTileEdgesByPiece) != 0 ? theStripLength - 1.0f
                                                           : theDestinationLength * (1.0f / inCount) + 1.0f;
    // A tile not above zero (a one-pixel strip) would never end the row:
    // such an edge is drawn stretched.
    if (theTile > 0.0f && theDestinationLength / theTile <= kFramedMaxTiles) {
      // Across the edge the tile takes the full thickness, so the tiles form a single row or
      // column.
      thePiece.mTiled = true;
      (inVertical ? thePiece.mTileHeight : thePiece.mTileWidth) = theTile;
      (inVertical ? thePiece.mTileWidth : thePiece.mTileHeight) = inVertical ? inDestination.mWidth : inDestination.mHeight;
    }
  }
  mPieces.push_back(thePiece);
}

// Lays the panel out afresh into mPieces without drawing anything; CopyData turns the list into
// draw items. The pieces are added back to front: centre, edges, corners, corner pieces, side
// pieces. Changing that order changes what covers what.
int KDUIBGenericBackground::DrawBackground(const UIRectangle& inClip) {
  mPieces.clear();
  const UIRectangle& r = GetRectangle();
  // The frame is inset on the left and right by the width of a side piece, which leaves the side
  // pieces room at the rectangle's outer edges. Without side pieces the inset is 0.
  const float s = (mFlags & kSidePieces) != 0 ? std::floor(static_cast<float>(mSidePieceWidth) * mHorizontalScale) : 0.0f;
  const float cw = static_cast<float>(mScaledCornerWidth);
  const float ch = static_cast<float>(mScaledCornerHeight);
  const float theRight = r.mLeft + r.mWidth;
  const float theBottom = r.mTop + r.mHeight;
  // A 200 by 100 rectangle with an inset of 10 and corners of 20 by 16 leaves a centre of 140 by
  // 68. In a small rectangle these sizes can turn negative, hence the test before the centre is
  // added.
  const UIRectangle theInner{r.mLeft + s + cw, r.mTop + ch, r.mWidth - 2.0f * (s + cw), r.mHeight - 2.0f * ch};
  // The centre.
  if (theInner.mWidth > 0.0f && theInner.mHeight > 0.0f && Meets(theInner, inClip)) {
    Piece theCentre;
    theCentre.mDestination = theInner;
    if (mFillOpacity != 0.0f) {
      theCentre.mKind = Piece::kFill;
      theCentre.mOpacity = mFillOpacity;
      // The fill reaches one pixel further right and down, under the frame edges that are added
      // after it.
      theCentre.mDestination.mWidth += 1.0f;
      theCentre.mDestination.mHeight += 1.0f;
    } else {
      // A tiled centre is cut from the main picture; otherwise it comes from the centre's own
      // picture. The source rectangle is the same in both cases.
      theCentre.mTexture = (mFlags & (kTileCentreByFraction | kTileCentreBySource)) != 0 ? mName : mCentreName;
      theCentre.mSource = mCentreSource;
      float theTileWidth = 0.0f;
      float theTileHeight = 0.0f;
      if ((mFlags & kTileCentreByFraction) != 0) {
        // With a count of 3, a centre 300 wide gets tiles 100 wide, stretched or shrunk from the
        // source to fit.
        theTileWidth = theInner.mWidth / GetHorizontalTileCount();
        theTileHeight = theInner.mHeight / GetVerticalTileCount();
      } else if ((mFlags & kTileCentreBySource) != 0) {
        // A source 33 pixels wide gives tiles of 32. If neither tiling flag is set the tile sizes
        // stay 0 and the centre is stretched.
        theTileWidth = mCentreSource.mWidth - 1.0f;
        theTileHeight = mCentreSource.mHeight - 1.0f;
      }
      // Tiles not above zero (a one-pixel source) would never end the rows:
      // the centre is stretched instead.
      if (theTileWidth > 0.0f && theTileHeight > 0.0f &&
          (theInner.mWidth / theTileWidth) * (theInner.mHeight / theTileHeight) <= kFramedMaxTiles) {
        theCentre.mTiled = true;
        theCentre.mTileWidth = theTileWidth;
        theCentre.mTileHeight = theTileHeight;
      }
    }
    mPieces.push_back(theCentre);
  }
  // These four are in texture pixels and serve only the source rectangles; cw and ch are their
  // scaled partners for the destinations.
  const float W = static_cast<float>(mCornerWidth);
  const float H = static_cast<float>(mCornerHeight);
  const float tw = static_cast<float>(GetMainWidth());
  const float th = static_cast<float>(GetMainHeight());
  // The source rectangles are measured from the main picture's far edges, so without its width
  // they would start at negative positions.
  if ((mFlags & kFrame) != 0 && GetMainWidth() != 0) {
    // When the corners use up the whole height there is no room for the vertical edges, and they
    // are left out; the corners are still added.
    if (r.mHeight - 2.0f * ch > 0.0f) {
      const float theLength = r.mHeight - 2.0f * ch;
      // With a picture 128 high and corners 32 high, the strip starts at 32 and is 64 long.
      AddEdge(UIRectangle{r.mLeft + s, r.mTop + ch, cw, theLength}, UIRectangle{0.0f, H, W, th - 2.0f * H}, true,
              GetVerticalTileCount());
      AddEdge(UIRectangle{theRight - s - cw, r.mTop + ch, cw, theLength}, UIRectangle{tw - W, H, W, th - 2.0f * H},
              true, GetVerticalTileCount());
    }
    if (r.mWidth - 2.0f * s - 2.0f * cw > 0.0f) {
      const float theLength = r.mWidth - 2.0f * s - 2.0f * cw;
      AddEdge(UIRectangle{r.mLeft + s + cw, r.mTop, theLength, ch}, UIRectangle{W, 0.0f, tw - 2.0f * W, H}, false,
              GetHorizontalTileCount());
      AddEdge(UIRectangle{r.mLeft + s + cw, theBottom - ch, theLength, ch}, UIRectangle{W, th - H, tw - 2.0f * W, H},
              false, GetHorizontalTileCount());
    }
    // Each row pairs a destination with its source: top left, top right, bottom left, bottom
    // right.
    const UIRectangle theCorners[4][2] = {
        {{r.mLeft + s, r.mTop, cw, ch}, {0.0f, 0.0f, W, H}},
        {{theRight - s - cw, r.mTop, cw, ch}, {tw - W, 0.0f, W, H}},
        {{r.mLeft + s, theBottom - ch, cw, ch}, {0.0f, th - H, W, H}},
        {{theRight - s - cw, theBottom - ch, cw, ch}, {tw - W, th - H, W, H}}};
    for (const auto& theCorner : theCorners) {
      Piece thePiece;
      thePiece.mKind = Piece::kCorner;
      thePiece.mTexture = mName;
      thePiece.mDestination = theCorner[0];
      thePiece.mSource = theCorner[1];
      mPieces.push_back(thePiece);
    }
  }
  if ((mFlags & kCornerPieces) != 0) {
    const float pw = std::floor(static_cast<float>(mCornerPieceWidth) * mHorizontalScale);
    const float ph = std::floor(static_cast<float>(mCornerPieceHeight) * mVerticalScale);
    // One corner texture serves all four places. It is drawn as it is at the top left and mirrored
    // across, down or both ways elsewhere, so the flags must stay matched to their positions.
    const struct {
      float mLeft, mTop;
      bool mHorizontal, mVertical;
    } thePlaces[4] = {{r.mLeft + s, r.mTop, false, false},
                      {r.mLeft + s, theBottom - ph, false, true},
                      {theRight - s - pw, theBottom - ph, true, true},
                      {theRight - s - pw, r.mTop, true, false}};
    for (const auto& thePlace : thePlaces) {
      Piece thePiece;
      thePiece.mKind = Piece::kCornerPiece;
      thePiece.mTexture = mName + "_corner";
      thePiece.mDestination = UIRectangle{thePlace.mLeft, thePlace.mTop, pw, ph};
      thePiece.mSource = UIRectangle{0.0f, 0.0f, static_cast<float>(mCornerPieceWidth), static_cast<float>(mCornerPieceHeight)};
      thePiece.mMirrorHorizontal = thePlace.mHorizontal;
      thePiece.mMirrorVertical = thePlace.mVertical;
      mPieces.push_back(thePiece);
    }
  }
  if ((mFlags & kSidePieces) != 0) {
    const float pw = std::floor(static_cast<float>(mSidePieceWidth) * mHorizontalScale);
    const float ph = std::floor(static_cast<float>(mSidePieceHeight) * mVerticalScale);
    // Centres the piece vertically on a whole pixel: in a rectangle at top 0 and 101 high, a piece
    // 20 high comes to 40.5 and is placed at 41.
    const float theTop = std::round(r.mTop + r.mHeight * 0.5f - ph * 0.5f);
    for (int i = 0; i < 2; ++i) {
      Piece thePiece;
      thePiece.mKind = Piece::kSidePiece;
      thePiece.mTexture = mName + "_side";
      thePiece.mDestination = UIRectangle{i == 0 ? r.mLeft : theRight - pw, theTop, pw, ph};
      thePiece.mSource = UIRectangle{0.0f, 0.0f, static_cast<float>(mSidePieceWidth), static_cast<float>(mSidePieceHeight)};
      // The right piece is mirrored both ways, which amounts to the left one turned by 180
      // degrees.
      thePiece.mMirrorHorizontal = thePiece.mMirrorVertical = i == 1;
      mPieces.push_back(thePiece);
    }
  }
  // Only pieces that meet the clip are drawn.
  std::erase_if(mPieces, [&](const Piece& inPiece) { return !Meets(inPiece.mDestination, inClip); });
  return 0;
}

// Turns the pieces from the last DrawBackground into draw items. Fills go straight to the output,
// textured pieces gather in one picture drawing, and untextured ones wait in their own list, so
// the output order is fills, pictures, untextured pieces.
void KDUIBGenericBackground::CopyData(UIDrawList& outItems) const {
  if (!GetShown()) return;
  float theWindowWidth = 0.0f;
  float theWindowHeight = 0.0f;
  GetWindowSize(theWindowWidth, theWindowHeight);
  auto thePictures = std::make_shared<UIPictureDrawing>(theWindowWidth, theWindowHeight);
  UIDrawList theUntextured;
  for (const Piece& thePiece : mPieces) {
    UIDrawItem theItem;
    if (thePiece.mKind == Piece::kFill) {
      theItem.mKind = UIDrawItem::kRectangle;
      // The opacity comes from the piece, and so from mFillOpacity; any opacity in the fill colour
      // itself is ignored.
      theItem.mColour = UIColour{mFillColour.mRed, mFillColour.mGreen, mFillColour.mBlue, thePiece.mOpacity};
      theItem.mRectangle = thePiece.mDestination;
      outItems.push_back(theItem);
      continue;
    }
    const bool theTextured = FindKeptTexture(thePiece.mTexture) != nullptr;
    if (theTextured && thePiece.mTiled) {
      DrawTiledBackground(*thePictures, thePiece.mTexture, thePiece.mDestination, thePiece.mSource,
                          thePiece.mTileWidth, thePiece.mTileHeight, thePiece.mMirrorHorizontal,
                          thePiece.mMirrorVertical, thePiece.mOpacity);
      continue;
    }
    if (theTextured) {
      DrawStretchedBackground(*thePictures, thePiece.mTexture, thePiece.mDestination, thePiece.mSource,
                              thePiece.mMirrorHorizontal, thePiece.mMirrorVertical, thePiece.mOpacity);
      continue;
    }
    // Without its texture a piece shows as a colour, tile by tile: the
    // frame's pieces in the frame colour, the centre in the panel's.
    theItem.mKind = UIDrawItem::kPicture;
    theItem.mPicture = thePiece.mTexture;
    theItem.mColour = thePiece.mKind == Piece::kCentre ? mFillColour : kFramedPieceColour;
    // Each call changes the shared item's rectangle and stores a copy. The two unnamed numbers are
    // there to fit ForEachTile, which is why the untiled call can pass 1 for both.
    const auto theAdd = [&](const UIRectangle& inDestination, float, float) {
      theItem.mRectangle = inDestination;
      theUntextured.push_back(theItem);
    };
    if (thePiece.mTiled) {
      ForEachTile(thePiece.mDestination, thePiece.mTileWidth, thePiece.mTileHeight, theAdd);
    } else {
      theAdd(thePiece.mDestination, 1.0f, 1.0f);
    }
  }
  // With no textured piece gathered, no hook item is added. The item takes over the shared
  // drawing, so thePictures must not be used after the move.
  if (!thePictures->GetPictures().empty()) {
    outItems.push_back(UIMakeHookItem(std::move(thePictures), GetRectangle()));
  }
  outItems.insert(outItems.end(), theUntextured.begin(), theUntextured.end());
}
