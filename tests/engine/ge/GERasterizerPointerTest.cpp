// The rasterizer's pointer: registered shapes scaled, shown and hidden,
// movement lock and the pointer area, placement.
#include <gtest/gtest.h>

#include "engine/ge/GERecordingRasterizer.h"
#include "engine/ge/GESurface.h"

namespace {

// Drives the mouse pointer calls on a recording rasterizer and reads the outcome back through
// GetPointerState. A shape has to be registered under its number before it can be set, and the
// picture's size is scaled at registration.
TEST(GERasterizerPointer, AShapeIsRegisteredScaledAndShown) {
  GERecordingRasterizer theRasterizer;
  const GESurface thePicture(16, 8);
  EXPECT_EQ(theRasterizer.SetMousePointer(3), keseNotFound);
  ASSERT_EQ(theRasterizer.RegisterMousePointer(3, thePicture, 1, 1, 1.5f), keseOK);
  // An empty picture and a scale of 0 are both refused.
  EXPECT_EQ(theRasterizer.RegisterMousePointer(4, GESurface(), 0, 0, 1.0f), keseOutOfRange);
  EXPECT_EQ(theRasterizer.RegisterMousePointer(4, thePicture, 0, 0, 0.0f), keseOutOfRange);
  ASSERT_EQ(theRasterizer.SetMousePointer(3), keseOK);
  // This is a copy taken now; the checks after ShowMousePointer fetch the state again to see the
  // change.
  GEPointerState theState = theRasterizer.GetPointerState();
  EXPECT_EQ(theState.mShape, 3u);
  // 16 × 1.5 = 24 and 8 × 1.5 = 12.
  EXPECT_EQ(theState.mRegistered.at(3), (std::pair<uint32_t, uint32_t>{24, 12}));
  theRasterizer.ShowMousePointer(false);
  EXPECT_FALSE(theRasterizer.GetPointerState().mShown);
  theRasterizer.ShowMousePointer(true);
  EXPECT_TRUE(theRasterizer.GetPointerState().mShown);
}

TEST(GERasterizerPointer, LockConfinementAndPlacement) {
  GERecordingRasterizer theRasterizer;
  theRasterizer.SetMouseLock(true);
  EXPECT_TRUE(theRasterizer.GetPointerState().mLocked);
  theRasterizer.SetMouseLock(false);
  EXPECT_FALSE(theRasterizer.GetPointerState().mLocked);
  theRasterizer.SetPointerArea(true);
  EXPECT_TRUE(theRasterizer.GetPointerState().mConfined);
  theRasterizer.SetPointerArea(false);
  EXPECT_FALSE(theRasterizer.GetPointerState().mConfined);
  // Positions are fractions of the area, held to 0..1: 1.5 becomes 1 and -0.5 becomes 0.
  theRasterizer.PlaceMousePointer(1.5f, -0.5f);
  EXPECT_EQ(theRasterizer.GetPointerState().mPlacedX, 1.0f);
  EXPECT_EQ(theRasterizer.GetPointerState().mPlacedY, 0.0f);
  theRasterizer.CentreMousePointer();
  EXPECT_EQ(theRasterizer.GetPointerState().mPlacedX, 0.5f);
  theRasterizer.UpdateMousePointer();
  // Placing and centring do not count as updates, so the one explicit call gives 1.
  EXPECT_EQ(theRasterizer.GetPointerState().mUpdates, 1u);
}

}  // namespace
