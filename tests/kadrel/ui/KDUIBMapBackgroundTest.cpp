// Full-screen pictures: the tile grid, the picture kinds by name and
// refused headers.
#include <gtest/gtest.h>

#include <string>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "kadrel/ui/KDUIBMapBackground.h"

namespace {
/// A picture read from the test's bytes instead of the data path.
class TestPicture : public KDUIBMapBackground {
 public:
  explicit TestPicture(const std::string& inName)
      : KDUIBMapBackground(Record(inName), UIRectangle{0.0f, 0.0f, 1024.0f, 768.0f}) {}
  static UIBackgroundRecord Record(const std::string& inName) {
    UIBackgroundRecord theRecord;
    theRecord.mType = kBackgroundType;
    theRecord.mPicture = inName;
    return theRecord;
  }
  std::string mBytes;

 protected:
  ESResult ReadPicture(const std::string&, std::string& outBytes) override {
    if (mBytes.empty()) return keseFileNotFound;
    outBytes = mBytes;
    return keseOK;
  }
};

std::string TGABytes(uint32_t inWidth, uint32_t inHeight) {
  GESurface theSurface(inWidth, inHeight);
  for (uint32_t y = 0; y < inHeight; ++y) {
    for (uint32_t x = 0; x < inWidth; ++x) {
      theSurface.SetPixel(x, y, GESurface::Pixel{static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF), 7, 255});
    }
  }
  FSMemoryFile theFile;
  EXPECT_EQ(theSurface.SaveAsTGA(theFile), keseOK);
  return std::string(reinterpret_cast<const char*>(theFile.GetBytes().data()), theFile.GetBytes().size());
}
}  // namespace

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
    ASSERT_EQ(theTile.mSurface.GetWidth(), 256u);
    // The tile holds its own part of the picture.
    const GESurface::Pixel theCorner = theTile.mSurface.GetPixel(theTile.mWidth - 1, theTile.mHeight - 1);
    EXPECT_EQ(theCorner.mRed, static_cast<uint8_t>((theTile.mColumn * 256 + theTile.mWidth - 1) & 0xFF));
    EXPECT_EQ(theCorner.mGreen, static_cast<uint8_t>((theTile.mRow * 256 + theTile.mHeight - 1) & 0xFF));
  }
  UIDrawList theItems;
  thePicture.CopyData(theItems);
  EXPECT_EQ(theItems.size(), 12u);
}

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
  theBytes[12] = static_cast<char>(9000 & 0xFF);
  theBytes[13] = static_cast<char>(9000 >> 8);
  TestPicture thePicture("big.tga");
  thePicture.mBytes = theBytes;
  EXPECT_NE(thePicture.LoadBackground(), 0);
  EXPECT_EQ(thePicture.GetColumns(), 0u);
  EXPECT_TRUE(thePicture.GetTiles().empty());
  // Bytes that are no picture and a missing file fail as well.
  thePicture.mBytes = "not a picture at all";
  EXPECT_NE(thePicture.LoadBackground(), 0);
  thePicture.mBytes.clear();
  EXPECT_NE(thePicture.LoadBackground(), 0);
}
