// Pictures decoded into surfaces and written as TGA.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"

// Writes small surfaces to memory files as TGA or JPEG and loads them again. TGA must return each
// pixel exactly, JPEG only the size and nearly the same colours. Damaged input must be refused
// with the target surface left as it was.
TEST(GESurface, TgaRoundTripKeepsEveryPixelAndRowOrder) {
  GESurface theSurface(3, 2);
  // The two coloured pixels sit in opposite corners with different values, so a flipped row or
  // column order shows up. The alpha of 128 checks that transparency survives as well.
  theSurface.SetPixel(0, 0, {255, 0, 0, 255});
  theSurface.SetPixel(2, 1, {1, 2, 3, 128});
  FSMemoryFile theFile;
  ASSERT_EQ(theSurface.SaveAsTGA(theFile), keseOK);
  // Saving leaves the position at the end of the file, so loading must start with a rewind.
  theFile.Rewind();
  GESurface theLoaded;
  ASSERT_EQ(theLoaded.Load(theFile), keseOK);
  ASSERT_EQ(theLoaded.GetWidth(), 3u);
  ASSERT_EQ(theLoaded.GetHeight(), 2u);
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 3; ++x) EXPECT_EQ(theLoaded.GetPixel(x, y), theSurface.GetPixel(x, y)) << x << "," << y;
}

TEST(GESurface, DamagedOrHugePicturesAreRefusedAndLeaveTheSurface) {
  GESurface theSurface(1, 1);
  theSurface.SetPixel(0, 0, {9, 9, 9, 255});
  FSMemoryFile theEncoded;
  ASSERT_EQ(theSurface.SaveAsTGA(theEncoded), keseOK);
  std::vector<unsigned char> theBytes = theEncoded.GetBytes();

  std::vector<unsigned char> theHuge = theBytes;  // claims 65535 × 65535 pixels
  // Bytes 12 to 15 of a TGA header hold width and height, two bytes each with the low one first.
  theHuge[12] = theHuge[13] = theHuge[14] = theHuge[15] = 0xFF;
  // Ten bytes end inside the 18-byte TGA header, before the size fields.
  std::vector<unsigned char> theCut(theBytes.begin(), theBytes.begin() + 10);
  // Within the side limit, but 6168 × 6168 pixels from a file of 100 bytes:
  // decoding it would take 150 MB and seconds for nothing.
  std::vector<unsigned char> theBomb = theBytes;
  // Padding to 100 bytes keeps the header whole, so the refusal must come from weighing the
  // claimed size against the data. Both sides read 0x1818 = 6168.
  theBomb.resize(100, 0x18);
  theBomb[12] = theBomb[14] = 0x18;
  theBomb[13] = theBomb[15] = 0x18;
  for (const auto& theCase : {theHuge, theCut, theBomb}) {
    GESurface theTarget(1, 1);
    theTarget.SetPixel(0, 0, {7, 7, 7, 255});
    EXPECT_EQ(theTarget.LoadFromMemory(theCase.data(), static_cast<uint32_t>(theCase.size())), keseCorruptData);
    // The old pixel must survive, so a load may replace the contents only once it has succeeded.
    EXPECT_EQ(theTarget.GetPixel(0, 0), (GESurface::Pixel{7, 7, 7, 255}));
  }
}

TEST(GESurface, JpegWrittenIsReadBackAtItsSizeWithCloseColours) {
  // Two flat halves: JPEG keeps flat areas within a few levels.
  GESurface theSurface(40, 24);
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 40; ++x) theSurface.SetPixel(x, y, x < 24 ? GESurface::Pixel{200, 40, 30, 255} : GESurface::Pixel{20, 60, 220, 255});
  FSMemoryFile theFile;
  ASSERT_EQ(theSurface.SaveAsJPEG(theFile, 95), keseOK);
  const std::vector<unsigned char> theBytes = theFile.GetBytes();
  ASSERT_GE(theBytes.size(), 4u);
  EXPECT_EQ(theBytes[0], 0xFF);
  EXPECT_EQ(theBytes[1], 0xD8);  // start of image
  uint32_t theWidth = 0, theHeight = 0;
  ASSERT_EQ(GESurface::GetImageFileAttributes(theBytes.data(), static_cast<uint32_t>(theBytes.size()), theWidth, theHeight),
            keseOK);
  EXPECT_EQ(theWidth, 40u);
  EXPECT_EQ(theHeight, 24u);
  GESurface theLoaded;
  ASSERT_EQ(theLoaded.LoadFromMemory(theBytes.data(), static_cast<uint32_t>(theBytes.size())), keseOK);
  // Alpha is left out because JPEG does not store it.
  const auto Near = [](const GESurface::Pixel& a, const GESurface::Pixel& b) {
    return std::abs(a.mRed - b.mRed) <= 8 && std::abs(a.mGreen - b.mGreen) <= 8 && std::abs(a.mBlue - b.mBlue) <= 8;
  };
  // The samples at x 4 and 36 lie well away from the colour edge at x 24, where compression can
  // mix the two halves.
  EXPECT_TRUE(Near(theLoaded.GetPixel(4, 4), theSurface.GetPixel(4, 4)));
  EXPECT_TRUE(Near(theLoaded.GetPixel(36, 20), theSurface.GetPixel(36, 20)));
  // A surface without pixels cannot be written.
  EXPECT_EQ(GESurface().SaveAsJPEG(theFile), keseOutOfRange);
}
