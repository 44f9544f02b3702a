// Framed panels: corner scaling, which pieces are drawn, tiles that end, a
// plain centre that never loads its picture, and missing corner pieces.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/ge/GETexture.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/ui/KDUIBGenericBackground.h"

namespace {
using Piece = KDUIBGenericBackground::Piece;

/// A panel over textures of the test's sizes in a window of the test's size.
class TestPanel : public KDUIBGenericBackground {
 public:
  // The window size is kept apart from the panel's rectangle because corners scale with the
  // window, not with the panel.
  TestPanel(const UIBackgroundRecord& inRecord, const UIRectangle& inRectangle, float inWidth, float inHeight)
      : KDUIBGenericBackground(inRecord, inRectangle), mWidth(inWidth), mHeight(inHeight) {}
  // Picture name to width and height. A name left out of the map stands for a picture that does
  // not exist, which is how the tests take a piece away.
  std::map<std::string, std::pair<uint32_t, uint32_t>> mSizes;
  /// Whether the textures are kept for drawing (else the pieces show as colours).
  bool mTextured = false;

 protected:
  bool LoadTexture(const std::string& inName, uint32_t& outWidth, uint32_t& outHeight) override {
    const auto theFound = mSizes.find(inName);
    // Failing here leaves both sizes untouched, so the panel has to go by the result and not by
    // the numbers.
    if (theFound == mSizes.end()) return false;
    outWidth = theFound->second.first;
    outHeight = theFound->second.second;
    // The texture is made without any bytes. The sizes handed over with it are what the texture
    // coordinates are worked out from, so they must agree with mSizes.
    if (mTextured) KeepTexture(inName, new GETexture(UWideString(inName), GETextureDescription{}, {}), outWidth, outHeight);
    return true;
  }
  // Replaces the real window, so that a test can pick the scale: 1024 × 768 gives 1.28 over the
  // 800 × 600 design size.
  void GetWindowSize(float& outWidth, float& outHeight) const override {
    outWidth = mWidth;
    outHeight = mHeight;
  }

 private:
  float mWidth, mHeight;
};

// Builds the record the tests start from: a frame with square corners and a 32 × 32 centre source.
// Corner sizes are in design pixels, before any scaling. In inTiling, bit 0x1 tiles the edges and
// bit 0x8 tiles the centre.
UIBackgroundRecord PanelRecord(uint32_t inCorner, uint32_t inTiling = 0) {
  UIBackgroundRecord theRecord;
  theRecord.mType = KDUIBGenericBackground::kBackgroundType;
  // The record holds no names for the extra pieces. They are looked up as this name with an
  // ending, panel_side and panel_corner, so the keys in mSizes must follow it.
  theRecord.mPicture = "panel";
  theRecord.mSecondName = "panel_centre";
  // The first flag alone gives the edges and corners. The second adds the corner pieces and the
  // third the side pieces, each from a picture of its own.
  theRecord.mFrameFlags = {1, 0, 0};
  theRecord.mTiling = inTiling;
  theRecord.mCornerWidth = inCorner;
  theRecord.mCornerHeight = inCorner;
  theRecord.mCentreSource = UIRectangle{0.0f, 0.0f, 32.0f, 32.0f};
  return theRecord;
}

// Counts the pieces of one kind in the list the last draw left behind, so it means something only
// after OpenAndDraw.
size_t CountKind(const TestPanel& inPanel, Piece::Kind inKind) {
  size_t theCount = 0;
  for (const Piece& thePiece : inPanel.GetPieces()) theCount += thePiece.mKind == inKind ? 1 : 0;
  return theCount;
}

// Runs a panel through loading, opening and drawing in that order. The tests look at GetPieces or
// call CopyData after this, since the draw is what lays out the pieces.
void OpenAndDraw(TestPanel& ioPanel) {
  ioPanel.LoadBackground();
  ioPanel.Open();
  ioPanel.DrawBackground(ioPanel.GetRectangle());
}
}  // namespace

// The scaled size is cut down to a whole number: 10 × 1024 / 800 is 12.8 and becomes 12. A corner
// of 1 at 640 would be 0.8 and is held at 1, while a corner of 0 stays 0 because there was nothing
// to keep.
TEST(KDUIBGenericBackground, CornersScaleWithTheWindowAndNeverVanish) {
  const struct {
    uint32_t mCorner;
    float mWidth, mHeight;
    uint32_t mScaledWidth, mScaledHeight;
  } theCases[] = {{10, 1024.0f, 768.0f, 12, 12}, {10, 800.0f, 600.0f, 10, 10}, {1, 640.0f, 480.0f, 1, 1},
                  {0, 640.0f, 480.0f, 0, 0},     {10, 1600.0f, 1200.0f, 20, 20}};
  for (const auto& theCase : theCases) {
    TestPanel thePanel(PanelRecord(theCase.mCorner), UIRectangle{0.0f, 0.0f, 200.0f, 100.0f}, theCase.mWidth,
                       theCase.mHeight);
    // No picture sizes are given and nothing is loaded: opening the panel is enough to set the
    // scaled corners.
    thePanel.Open();
    EXPECT_EQ(thePanel.GetScaledCornerWidth(), theCase.mScaledWidth) << theCase.mCorner << " at " << theCase.mWidth;
    EXPECT_EQ(thePanel.GetScaledCornerHeight(), theCase.mScaledHeight) << theCase.mCorner << " at " << theCase.mWidth;
  }
}

// At 1024 × 768 the 10-pixel corners become 12 on screen, and the edges and the centre take up
// what the corners leave over.
TEST(KDUIBGenericBackground, FrameHasFourEdgesAndFourCornersOfTheScaledSize) {
  TestPanel thePanel(PanelRecord(10), UIRectangle{100.0f, 50.0f, 300.0f, 200.0f}, 1024.0f, 768.0f);
  thePanel.mSizes = {{"panel", {64, 64}}, {"panel_centre", {32, 32}}};
  OpenAndDraw(thePanel);
  EXPECT_EQ(CountKind(thePanel, Piece::kEdge), 4u);
  EXPECT_EQ(CountKind(thePanel, Piece::kCorner), 4u);
  ASSERT_EQ(CountKind(thePanel, Piece::kCentre), 1u);
  for (const Piece& thePiece : thePanel.GetPieces()) {
    if (thePiece.mKind == Piece::kCorner) {
      EXPECT_FLOAT_EQ(thePiece.mDestination.mWidth, 12.0f);
      EXPECT_FLOAT_EQ(thePiece.mDestination.mHeight, 12.0f);
      // Only the destination scales. The source stays at 10 because it counts texture pixels.
      EXPECT_FLOAT_EQ(thePiece.mSource.mWidth, 10.0f);
    }
    if (thePiece.mKind == Piece::kCentre) {
      EXPECT_EQ(thePiece.mTexture, "panel_centre");
      EXPECT_FALSE(thePiece.mTiled);
      // The centre starts one scaled corner in from the panel, 100 + 12, and loses a corner on
      // both sides, 300 - 24 = 276.
      EXPECT_FLOAT_EQ(thePiece.mDestination.mLeft, 112.0f);
      EXPECT_FLOAT_EQ(thePiece.mDestination.mWidth, 276.0f);
    }
  }
}

// The panel is 24 high and the scaled corners are 12 each, so no height is left between them. The
// side edges and the centre would be empty and must be left out, not listed with a height of zero.
TEST(KDUIBGenericBackground, HeightOfTwoCornersDrawsNoSideEdges) {
  TestPanel thePanel(PanelRecord(10), UIRectangle{0.0f, 0.0f, 300.0f, 24.0f}, 1024.0f, 768.0f);
  thePanel.mSizes = {{"panel", {64, 64}}, {"panel_centre", {32, 32}}};
  OpenAndDraw(thePanel);
  // Only the top and bottom edges: both horizontal strips.
  ASSERT_EQ(CountKind(thePanel, Piece::kEdge), 2u);
  for (const Piece& thePiece : thePanel.GetPieces()) {
    if (thePiece.mKind == Piece::kEdge) EXPECT_FLOAT_EQ(thePiece.mDestination.mHeight, 12.0f);
  }
  EXPECT_EQ(CountKind(thePanel, Piece::kCentre), 0u);
}

// Both extra kinds are asked for, but only the side picture exists. The missing one must drop out
// alone, without taking the sides or the frame with it.
TEST(KDUIBGenericBackground, MissingCornerPieceClearsItsFlag) {
  UIBackgroundRecord theRecord = PanelRecord(10);
  theRecord.mFrameFlags = {1, 1, 1};
  TestPanel thePanel(theRecord, UIRectangle{0.0f, 0.0f, 300.0f, 200.0f}, 800.0f, 600.0f);
  thePanel.mSizes = {{"panel", {64, 64}}, {"panel_side", {8, 40}}, {"panel_centre", {32, 32}}};
  OpenAndDraw(thePanel);
  EXPECT_EQ(thePanel.GetFlags() & KDUIBGenericBackground::kCornerPieces, 0u);
  EXPECT_NE(thePanel.GetFlags() & KDUIBGenericBackground::kSidePieces, 0u);
  EXPECT_EQ(CountKind(thePanel, Piece::kCornerPiece), 0u);
  ASSERT_EQ(CountKind(thePanel, Piece::kSidePiece), 2u);
  // The sides sit centred on the height; the right one mirrored both ways.
  for (const Piece& thePiece : thePanel.GetPieces()) {
    if (thePiece.mKind != Piece::kSidePiece) continue;
    // The window has the design size, so the side piece keeps its 40 pixels and sits at (200 - 40)
    // / 2 = 80.
    EXPECT_FLOAT_EQ(thePiece.mDestination.mTop, 80.0f);
    // A left position above zero tells the right piece from the left one, which starts at the
    // panel's own edge at 0.
    EXPECT_EQ(thePiece.mMirrorHorizontal, thePiece.mDestination.mLeft > 0.0f);
  }
  // Once missing, it is not asked for again on the next load.
  thePanel.mSizes["panel_corner"] = {16, 16};
  // The picture can be found now, yet the cleared flag must keep the corner pieces away.
  thePanel.LoadBackground();
  thePanel.DrawBackground(thePanel.GetRectangle());
  EXPECT_EQ(CountKind(thePanel, Piece::kCornerPiece), 0u);
}

TEST(KDUIBGenericBackground, PlainCentreNeverLoadsItsPicture) {
  UIBackgroundRecord theRecord = PanelRecord(10);
  // A fill opacity makes the centre a plain colour. The colour's own alpha is 1, so the 0.5 read
  // back below can only come from this value.
  theRecord.mFillOpacity = 0.5f;
  theRecord.mColour = UIColour{0.2f, 0.4f, 0.6f, 1.0f};
  TestPanel thePanel(theRecord, UIRectangle{0.0f, 0.0f, 300.0f, 200.0f}, 800.0f, 600.0f);
  thePanel.mSizes = {{"panel", {64, 64}}, {"panel_centre", {32, 32}}};
  OpenAndDraw(thePanel);
  // The centre picture is there to be found, so its absence from the list shows that it was not
  // asked for.
  for (const std::string& theName : thePanel.GetLoadedTextures()) EXPECT_NE(theName, "panel_centre");
  UIDrawList theItems;
  thePanel.CopyData(theItems);
  ASSERT_FALSE(theItems.empty());
  // The fill comes first in the list, so that the frame is drawn over it.
  EXPECT_EQ(theItems[0].mKind, UIDrawItem::kRectangle);
  EXPECT_FLOAT_EQ(theItems[0].mColour.mAlpha, 0.5f);
  EXPECT_FLOAT_EQ(theItems[0].mColour.mBlue, 0.6f);
  // The fill reaches one pixel further right and down.
  EXPECT_FLOAT_EQ(theItems[0].mRectangle.mWidth, 281.0f);
}

// An edge tile is the strip between the corners less one pixel. With corners of 1, a texture of 3
// leaves a strip of 1 and a tile of 0, which must be stretched instead. A texture of 64 leaves a
// strip of 62 and tiles of 61. A centre source of one pixel is stretched as well, and one of 17 is
// tiled.
TEST(KDUIBGenericBackground, TilesNotAboveZeroAreDrawnStretched) {
  const struct {
    const char* mName;
    uint32_t mTiling;
    uint32_t mTextureSide;
    float mCentreSide;
    Piece::Kind mKind;
    bool mTiled;
  } theCases[] = {
      {"EdgeStripOfOnePixel", 0x1, 3, 32.0f, Piece::kEdge, false},
      {"EdgeStripOfMany", 0x1, 64, 32.0f, Piece::kEdge, true},
      {"CentreSourceOfOnePixel", 0x8, 64, 1.0f, Piece::kCentre, false},
      {"CentreSourceOfMany", 0x8, 64, 17.0f, Piece::kCentre, true},
  };
  for (const auto& theCase : theCases) {
    UIBackgroundRecord theRecord = PanelRecord(1, theCase.mTiling);
    theRecord.mCentreSource = UIRectangle{0.0f, 0.0f, theCase.mCentreSide, theCase.mCentreSide};
    TestPanel thePanel(theRecord, UIRectangle{0.0f, 0.0f, 300.0f, 200.0f}, 800.0f, 600.0f);
    thePanel.mSizes = {{"panel", {theCase.mTextureSide, theCase.mTextureSide}}, {"panel_centre", {32, 32}}};
    OpenAndDraw(thePanel);
    // Without this flag a panel that lists no piece of the wanted kind would pass, as the checks
    // in the loop would not run.
    bool theFound = false;
    for (const Piece& thePiece : thePanel.GetPieces()) {
      if (thePiece.mKind != theCase.mKind) continue;
      theFound = true;
      EXPECT_EQ(thePiece.mTiled, theCase.mTiled) << theCase.mName;
      // A tile with no area would give the copying no step to move forward by.
      if (thePiece.mTiled) EXPECT_GT(thePiece.mTileWidth * thePiece.mTileHeight, 0.0f) << theCase.mName;
    }
    EXPECT_TRUE(theFound) << theCase.mName;
    // Copying ends and draws every piece.
    UIDrawList theItems;
    thePanel.CopyData(theItems);
    // A tiled piece can turn into several items, so the number of pieces is a lower bound.
    EXPECT_GE(theItems.size(), thePanel.GetPieces().size()) << theCase.mName;
  }
}

// Follows kept textures through to the pictures that are drawn, checking both where they land and
// which part of the texture they show.
TEST(KDUIBGenericBackground, KeptTexturesDrawThePiecesSourcePartsMirroredAndCut) {
  // A 24-pixel main texture with 10-pixel corners, edges tiled by piece
  // (strip length - 1 = 3 pixels), at the design size: corners stay 10.
  UIBackgroundRecord theRecord = PanelRecord(10, 0x1);
  theRecord.mFrameFlags = {1, 1, 0};
  TestPanel thePanel(theRecord, UIRectangle{0.0f, 0.0f, 30.0f, 40.0f}, 800.0f, 600.0f);
  thePanel.mSizes["panel"] = {24, 24};
  thePanel.mSizes["panel_corner"] = {6, 6};
  thePanel.mSizes["panel_centre"] = {32, 32};
  thePanel.mTextured = true;
  OpenAndDraw(thePanel);
  // The corner piece is sampled smooth and clamped, a mipmap level sharper.
  const UITextureBackground::KeptTexture* const theCorner = thePanel.FindKeptTexture("panel_corner");
  ASSERT_NE(theCorner, nullptr);
  const GETextureStage& theStage = theCorner->mTexture->GetStage(0);
  EXPECT_EQ(theStage.mMinFilterMode, 2u);
  EXPECT_EQ(theStage.mMipFilterMode, 1u);
  EXPECT_FLOAT_EQ(theStage.mMipMapBias, -1.0f);
  EXPECT_EQ(theStage.mAddressingMode, 0u);
  UIDrawList theItems;
  thePanel.CopyData(theItems);
  // With kept textures the whole panel goes out as a single hook item, and the pieces are found
  // inside its drawing.
  ASSERT_EQ(theItems.size(), 1u);
  const auto* const theDrawing = dynamic_cast<const UIPictureDrawing*>(theItems[0].mHook.get());
  ASSERT_NE(theDrawing, nullptr);
  // Groups the pictures by their top-left point, in drawing order. Exact float keys work here
  // because the positions looked up are whole numbers.
  std::map<std::pair<float, float>, std::vector<UIPictureDrawing::Picture>> theAt;
  for (const UIPictureDrawing::Picture& thePicture : theDrawing->GetPictures()) {
    theAt[{thePicture.mRectangle.mLeft, thePicture.mRectangle.mTop}].push_back(thePicture);
  }
  // The top-left corner: the main texture's first 10 × 10, then the corner
  // piece over it; the bottom-right corner piece mirrored both ways.
  const std::vector<UIPictureDrawing::Picture>& theTopLeft = theAt[{0.0f, 0.0f}];
  ASSERT_EQ(theTopLeft.size(), 2u);
  EXPECT_FLOAT_EQ(theTopLeft[0].mU1, 10.0f / 24.0f);
  EXPECT_FLOAT_EQ(theTopLeft[0].mV1, 10.0f / 24.0f);
  EXPECT_FLOAT_EQ(theTopLeft[1].mU0, 0.0f);
  EXPECT_FLOAT_EQ(theTopLeft[1].mU1, 1.0f);
  // The 6-pixel piece ends at the panel's corner, so it starts at 30 - 6 and 40 - 6. The main
  // texture's corner there starts at 20, 30 and falls under another key.
  const std::vector<UIPictureDrawing::Picture>& theBottomRight = theAt[{24.0f, 34.0f}];
  ASSERT_EQ(theBottomRight.size(), 1u);
  // Mirroring shows as swapped coordinates: U and V run from 1 to 0 while the rectangle itself
  // keeps a positive size.
  EXPECT_FLOAT_EQ(theBottomRight[0].mU0, 1.0f);
  EXPECT_FLOAT_EQ(theBottomRight[0].mU1, 0.0f);
  EXPECT_FLOAT_EQ(theBottomRight[0].mV0, 1.0f);
  EXPECT_FLOAT_EQ(theBottomRight[0].mV1, 0.0f);
  // The left edge: 20 pixels from y 10 in tiles of 3 (the strip 10 .. 14
  // less one); the last tile holds 2 of 3 and shows two thirds of the strip.
  std::vector<UIPictureDrawing::Picture> theLeft;
  for (const UIPictureDrawing::Picture& thePicture : theDrawing->GetPictures()) {
    // The bounds leave out the corners on the same side, which start at y 0 and y 30, and the
    // corner piece at y 34.
    if (thePicture.mRectangle.mLeft == 0.0f && thePicture.mRectangle.mTop >= 10.0f && thePicture.mRectangle.mTop < 30.0f) {
      theLeft.push_back(thePicture);
    }
  }
  // Six tiles of 3 cover 18 of the 20 pixels, and a seventh starts at y 28 for the last 2.
  ASSERT_EQ(theLeft.size(), 7u);
  EXPECT_FLOAT_EQ(theLeft.back().mRectangle.mHeight, 2.0f);
  EXPECT_FLOAT_EQ(theLeft[0].mV0, 10.0f / 24.0f);
  // A full tile shows the whole 4-pixel strip, 10 to 14, although it is only 3 pixels high on
  // screen.
  EXPECT_FLOAT_EQ(theLeft[0].mV1, 14.0f / 24.0f);
  EXPECT_NEAR(theLeft.back().mV1, (10.0f + 4.0f * 2.0f / 3.0f) / 24.0f, 1e-6f);
}
