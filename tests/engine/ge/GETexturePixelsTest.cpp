// Raw-pixel textures: lock, unlock, clear and copy change the pixels and
// raise the revision that makes the renderer send them again; a bitmap of
// one takes its size from the pixels.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ge/GEBitmap.h"
#include "engine/ge/GETexture.h"

namespace {
TEST(GETexturePixels, EachChangeRaisesTheRevisionAndACopyIsCutToTheTexture) {
  GETexture* const theTexture = new GETexture(UWideString(), 4, 2);
  ASSERT_TRUE(theTexture->HasPixels());
  EXPECT_EQ(theTexture->GetRevision(), 0u);
  theTexture->Clear(0xFF102030u);
  EXPECT_EQ(theTexture->GetPixel(3, 1), 0xFF102030u);
  EXPECT_EQ(theTexture->GetRevision(), 1u);
  uint32_t* const thePixels = theTexture->Lock();
  ASSERT_NE(thePixels, nullptr);
  thePixels[1 * 4 + 2] = 0xFFFF0000u;
  theTexture->Unlock();
  EXPECT_EQ(theTexture->GetPixel(2, 1), 0xFFFF0000u);
  EXPECT_EQ(theTexture->GetRevision(), 2u);
  theTexture->Lock();
  theTexture->Unlock(false);  // read only
  EXPECT_EQ(theTexture->GetRevision(), 2u);
  // A 6 × 3 source: its first four columns and two rows land, the rest is cut.
  std::vector<uint32_t> theSource(18);
  for (uint32_t i = 0; i < theSource.size(); ++i) theSource[i] = i + 1;
  theTexture->Copy(theSource.data(), 6, 3);
  EXPECT_EQ(theTexture->GetPixel(0, 0), 1u);
  EXPECT_EQ(theTexture->GetPixel(3, 0), 4u);
  EXPECT_EQ(theTexture->GetPixel(0, 1), 7u);
  EXPECT_EQ(theTexture->GetPixel(3, 1), 10u);
  EXPECT_EQ(theTexture->GetPixel(4, 0), 0u);
  EXPECT_EQ(theTexture->GetRevision(), 3u);
  GEBitmap theBitmap;
  theBitmap.SetTexture(theTexture);
  EXPECT_TRUE(theBitmap.ComputeStretchedCoordsAndScale(2.0f, 0.0f, 2.0f, 1.0f));
  EXPECT_FLOAT_EQ(theBitmap.mU1, 0.5f);
  EXPECT_FLOAT_EQ(theBitmap.mV0, 0.5f);
  EXPECT_FLOAT_EQ(theBitmap.mV1, 1.0f);
  theTexture->Dereference();
}

TEST(GETexturePixels, AFileTextureHasNoPixels) {
  GETexture* const theTexture = new GETexture(UWideString(), GETextureDescription{}, {1, 2, 3});
  EXPECT_FALSE(theTexture->HasPixels());
  EXPECT_EQ(theTexture->Lock(), nullptr);
  theTexture->Unlock(false);
  theTexture->Copy(nullptr, 1, 1);
  theTexture->Dereference();
}
}  // namespace
