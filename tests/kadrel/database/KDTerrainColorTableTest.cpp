// The terrain colour palette read from a picture.
#include <gtest/gtest.h>

#include "engine/fs/FSMemoryFile.h"
#include "engine/ge/GESurface.h"
#include "kadrel/database/KDTerrainColorTable.h"

namespace {

FSMemoryFile EncodePalette(uint32_t inWidth, uint32_t inHeight) {
  GESurface theSurface(inWidth, inHeight);
  for (uint32_t y = 0; y < inHeight; ++y)
    for (uint32_t x = 0; x < inWidth; ++x)
      theSurface.SetPixel(x, y, GESurface::Pixel{static_cast<uint8_t>(x * 17), static_cast<uint8_t>(y), 255, 255});
  FSMemoryFile theFile;
  EXPECT_EQ(theSurface.SaveAsTGA(theFile), keseOK);
  theFile.Rewind();
  return theFile;
}

class KDTerrainColorTableTest : public ::testing::Test {
 protected:
  void TearDown() override { KDTerrainColorTable::Release(); }
};

TEST_F(KDTerrainColorTableTest, OneEntryPerPixelInRowsOfSixteen) {
  FSMemoryFile theFile = EncodePalette(16, 2);
  ASSERT_EQ(KDTerrainColorTable::Load(theFile), keseOK);
  ASSERT_EQ(KDTerrainColorTable::GetCount(), 32u);
  // Entry 17 is row 1, column 1: red 17, green 1, blue 255.
  const KDColor theEntry = KDTerrainColorTable::Get(17);
  EXPECT_FLOAT_EQ(theEntry.mRed, 17.0f / 255.0f);
  EXPECT_FLOAT_EQ(theEntry.mGreen, 1.0f / 255.0f);
  EXPECT_FLOAT_EQ(theEntry.mBlue, 1.0f);
  // Entry 0: red 0 gives 0.0.
  EXPECT_FLOAT_EQ(KDTerrainColorTable::Get(0).mRed, 0.0f);
  EXPECT_EQ(KDTerrainColorTable::Get(32), KDColor{});
  EXPECT_EQ(KDTerrainColorTable::Get(-1), KDColor{});
}

TEST_F(KDTerrainColorTableTest, NarrowPictureNeverReadsOutsideIt) {
  // Eight wide, four high: 32 entries, of which only those in columns 0..7
  // of rows 0..3 lie in the picture; the others stay white.
  FSMemoryFile theFile = EncodePalette(8, 4);
  ASSERT_EQ(KDTerrainColorTable::Load(theFile), keseOK);
  ASSERT_EQ(KDTerrainColorTable::GetCount(), 32u);
  EXPECT_FLOAT_EQ(KDTerrainColorTable::Get(7).mRed, 7.0f * 17.0f / 255.0f);
  EXPECT_EQ(KDTerrainColorTable::Get(8), KDColor{});   // row 0, column 8: outside
  EXPECT_FLOAT_EQ(KDTerrainColorTable::Get(16).mGreen, 1.0f / 255.0f);
}

TEST_F(KDTerrainColorTableTest, DamagedPictureMakesNoEntries) {
  FSMemoryFile theGood = EncodePalette(16, 1);
  ASSERT_EQ(KDTerrainColorTable::Load(theGood), keseOK);
  const unsigned char theJunk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  FSMemoryFile theBad(theJunk, sizeof(theJunk));
  EXPECT_NE(KDTerrainColorTable::Load(theBad), keseOK);
  EXPECT_EQ(KDTerrainColorTable::GetCount(), 0u);
}

}  // namespace
