// Full-screen pictures: the tile grid, the picture kinds by name and
// refused headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GESurface.h"
#include "engine/ge/GETexture.h"
#include "engine/ui/UIPictureDrawing.h"
#include "kadrel/ui/KDUIBMapBackground.h"

namespace {
/// A picture read from the test's bytes instead of the data path.
class TestPicture : public KDUIBMapBackground {
 public:
  // The rectangle is 1024 × 768 whatever the picture's size, so a picture of another size has to
  // be scaled to fill it.
  explicit TestPicture(const std::string& inName)
      : KDUIBMapBackground(Record(inName), UIRectangle{0.0f, 0.0f, 1024.0f, 768.0f}) {}
  static UIBackgroundRecord Record(const std::string& inName) {
    UIBackgroundRecord theRecord;
    theRecord.mType = kBackgroundType;
    theRecord.mPicture = inName;
    return theRecord;
  }
  // The file as the loader will see it. Left empty, it stands for a file that is missing.
  std::string mBytes;

 protected:
  ESResult ReadPicture(const std::string&, std::string& outBytes) override {
    if (mBytes.empty()) return keseFileNotFound;
    outBytes = mBytes;
    return keseOK;
  }
};

// Makes a TGA file whose pixels tell their own place: red holds the column and green the row, both
// modulo 256.
std::string TGABytes(uint32_t inWidth, uint32_t inHeight) {
  GESurface theSurface(inWidth, inHeight);
  for (uint32_t y = 0; y < inHeight; ++y) {
    for (uint32_t x = 0; x < inWidth; ++x) {
      theSurface.SetPixel(x, y, GESurface::Pixel{static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF), 7, 255});
    }
  }
  FSMemoryFile theFile;
  // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
  // returns a string.
  EXPECT_EQ(theSurface.SaveAsTGA(theFile), keseOK);
  return std::string(reinterpret_cast<const char*>(theFile.GetBytes().data()), theFile.GetBytes().size());
}
}  // namespace

// 1000 × 600 is a multiple of 256 in neither direction. Three full columns cover 768 and leave
// 232, and two full rows cover 512 and leave 88, which gives 4 × 3 tiles.
TEST(KDUIBMapBackground, PictureIsCutInto256PixelTiles) {
  TestPicture thePicture("maps\\sample.tga");
  thePicture.mBytes = TGABytes(1000, 600);
  ASSERT_EQ(thePicture.LoadBackground(), 0);
  EXPECT_EQ(thePicture.GetColumns(), 4u);
  EXPECT_EQ(thePicture.GetRows(), 3u);
  ASSERT_EQ(thePicture.GetTiles().size(), 12u);
  for (const KDUIBMapBackground::Tile& theTile : thePicture.GetTiles()) {
    EXPECT_EQ(theTile.mWidth, theTile.mColumn == 3 ? 232u : 256u);
    EXPECT_EQ(theTile.mHeight, theTile.mRow == 2 ? 88u : 256u);
    // The tile's texture holds its own part of the picture, 256 pixels square.
    ASSERT_NE(theTile.mTexture, nullptr);
    const std::vector<unsigned char>& theBytes = theTile.mTexture->GetBytes();
    GESurface theDecoded;
    ASSERT_EQ(theDecoded.LoadFromMemory(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
    ASSERT_EQ(theDecoded.GetWidth(), 256u);
    // Reads the last pixel the picture fills, which in the last column and row lies well inside
    // the square texture. A full tile ends in 255, the last column in red 231 and the last row in
    // green 87, so a part copied one pixel off would show.
    const GESurface::Pixel theCorner = theDecoded.GetPixel(theTile.mWidth - 1, theTile.mHeight - 1);
    EXPECT_EQ(theCorner.mRed, static_cast<uint8_t>((theTile.mColumn * 256 + theTile.mWidth - 1) & 0xFF));
    EXPECT_EQ(theCorner.mGreen, static_cast<uint8_t>((theTile.mRow * 256 + theTile.mHeight - 1) & 0xFF));
  }
  // Drawn as one picture drawing: each tile's texture over its part of
  // the 1024 x 768 rectangle, the last column and row scaled as the rest.
  UIDrawList theItems;
  thePicture.CopyData(theItems);
  ASSERT_EQ(theItems.size(), 1u);
  ASSERT_EQ(theItems[0].mKind, UIDrawItem::kHook);
  const auto* const theDrawing = dynamic_cast<const UIPictureDrawing*>(theItems[0].mHook.get());
  ASSERT_NE(theDrawing, nullptr);
  ASSERT_EQ(theDrawing->GetPictures().size(), 12u);
  // The pictures come in the order of the tiles, so one index serves both lists.
  for (size_t i = 0; i < 12; ++i) {
    const KDUIBMapBackground::Tile& theTile = thePicture.GetTiles()[i];
    const UIPictureDrawing::Picture& theDrawn = theDrawing->GetPictures()[i];
    ASSERT_NE(theTile.mTexture, nullptr);
    EXPECT_EQ(theDrawn.mTexture, theTile.mTexture);
    // The scales are 1024 / 1000 = 1.024 across and 768 / 600 = 1.28 down. The last column starts
    // at 768 × 1.024 = 786.432 and is 237.568 wide, which ends exactly at 1024.
    EXPECT_NEAR(theDrawn.mRectangle.mLeft, theTile.mColumn * 256.0f * 1.024f, 1e-3f);
    EXPECT_NEAR(theDrawn.mRectangle.mTop, theTile.mRow * 256.0f * 1.28f, 1e-3f);
    EXPECT_NEAR(theDrawn.mRectangle.mWidth, theTile.mWidth * 1.024f, 1e-3f);
    EXPECT_NEAR(theDrawn.mRectangle.mHeight, theTile.mHeight * 1.28f, 1e-3f);
    // Only the part of the texture the picture fills.
    EXPECT_FLOAT_EQ(theDrawn.mU1, theTile.mWidth / 256.0f);
    EXPECT_FLOAT_EQ(theDrawn.mV1, theTile.mHeight / 256.0f);
  }
  GERecordingRasterizer theRasterizer;
  theItems[0].mHook->Draw(theRasterizer, 0);
  EXPECT_EQ(theRasterizer.CountCalls("DrawVertexBuffer 16 66 2 textured"), 1u);
}

// Same size as the TGA test, so the same grid is due. Only sizes are compared, since JPEG does not
// keep pixel values exactly.
TEST(KDUIBMapBackground, JpegPictureLoadsIntoTheSameGrid) {
  GESurface theSurface(1000, 600);
  FSMemoryFile theFile;
  ASSERT_EQ(theSurface.SaveAsJPEG(theFile), keseOK);
  TestPicture thePicture("textures\\menu_valley.jpg");
  thePicture.mBytes.assign(reinterpret_cast<const char*>(theFile.GetBytes().data()), theFile.GetBytes().size());
  ASSERT_EQ(thePicture.LoadBackground(), 0);
  EXPECT_EQ(thePicture.GetKind(), KDUIBMapBackground::kKindJPEG);
  EXPECT_EQ(thePicture.GetColumns(), 4u);
  EXPECT_EQ(thePicture.GetRows(), 3u);
  EXPECT_EQ(thePicture.GetTiles().back().mWidth, 232u);
  EXPECT_EQ(thePicture.GetTiles().back().mHeight, 88u);
}

// Only a name that ends in .tga, in upper or lower case, counts as TGA, and other names are taken
// as JPEG. The dot is needed, so plain "tga" does not match, and .tga followed by more letters
// does not either.
TEST(KDUIBMapBackground, KindFollowsTheNameEndingInAnyCase) {
  const struct {
    const char* mName;
    uint32_t mKind;
  } theCases[] = {{"a.tga", KDUIBMapBackground::kKindTGA},
                  {"MAP.TGA", KDUIBMapBackground::kKindTGA},
                  {"map.Tga", KDUIBMapBackground::kKindTGA},
                  {"map.jpg", KDUIBMapBackground::kKindJPEG},
                  {"tga", KDUIBMapBackground::kKindJPEG},
                  {"map.tgax", KDUIBMapBackground::kKindJPEG}};
  for (const auto& theCase : theCases) {
    EXPECT_EQ(KDUIBMapBackground::GetImageKind(theCase.mName), theCase.mKind) << theCase.mName;
  }
}

TEST(KDUIBMapBackground, HeaderBeyondTheLimitIsRefusedBeforeAnyTile) {
  // A TGA header that claims 9000 × 10 pixels over a few bytes.
  std::string theBytes = TGABytes(2, 2);
  // A TGA header keeps the width in bytes 12 and 13, low byte first. 9000 is 0x2328, so 0x28 goes
  // first and 0x23 second. The height of 2 and the few pixel bytes stay as they were.
  theBytes[12] = static_cast<char>(9000 & 0xFF);
  theBytes[13] = static_cast<char>(9000 >> 8);
  TestPicture thePicture("big.tga");
  thePicture.mBytes = theBytes;
  EXPECT_NE(thePicture.LoadBackground(), 0);
  // A refused picture must leave no grid behind, so columns and tiles are checked as well as the
  // result.
  EXPECT_EQ(thePicture.GetColumns(), 0u);
  EXPECT_TRUE(thePicture.GetTiles().empty());
  // Bytes that are no picture and a missing file fail as well.
  thePicture.mBytes = "not a picture at all";
  EXPECT_NE(thePicture.LoadBackground(), 0);
  // Empty bytes make ReadPicture answer keseFileNotFound, and the load has to pass the failure on.
  thePicture.mBytes.clear();
  EXPECT_NE(thePicture.LoadBackground(), 0);
}
