#include "rts/physics/RTSWindSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

RTSWindSettings Settings(uint32_t inSeed) {
  RTSWindSettings theSettings;
  theSettings.mSeed = inSeed;
  return theSettings;
}

TEST(RTSWindSystemTest, SameSeedSameWindAfterManyTicks) {
  RTSWindSystem a(128, 128, RTSWindSystem::kWorldCellSize, Settings(99));
  RTSWindSystem b(128, 128, RTSWindSystem::kWorldCellSize, Settings(99));
  RTSWindSystem c(128, 128, RTSWindSystem::kWorldCellSize, Settings(100));
  bool theDiffers = false;
  float theStrongest = 0.0f;
  for (int32_t theTick = 0; theTick < 300; ++theTick) {
    a.Update(0.25f);
    b.Update(0.25f);
    c.Update(0.25f);
  }
  for (float y = 0.5f; y < 128.0f; y += 4.5f) {
    for (float x = 0.5f; x < 128.0f; x += 4.5f) {
      float ax, ay, bx, by, cx, cy;
      a.GetWindAt(x, y, ax, ay);
      b.GetWindAt(x, y, bx, by);
      c.GetWindAt(x, y, cx, cy);
      ASSERT_EQ(ax, bx);
      ASSERT_EQ(ay, by);
      theDiffers = theDiffers || ax != cx || ay != cy;
      theStrongest = std::max(theStrongest, std::fabs(ax) + std::fabs(ay));
    }
  }
  EXPECT_TRUE(theDiffers);
  EXPECT_GT(theStrongest, 0.0f);
  EXPECT_EQ(a.mGlobalDirection, b.mGlobalDirection);
  EXPECT_NEAR(a.mGlobalWind[0] * a.mGlobalWind[0] + a.mGlobalWind[1] * a.mGlobalWind[1], 1.0f, 1e-5f);
}

TEST(RTSWindSystemTest, PointsOutsideTheGridHaveNoWind) {
  RTSWindSystem theWind(64, 64, RTSWindSystem::kWorldCellSize, Settings(5));
  theWind.Update(1.0f);
  EXPECT_EQ(theWind.GetGridWidth(), 15u);  // 64 / 4.5 rounded up
  for (const auto& [x, y] : {std::pair{-0.1f, 10.0f}, {10.0f, -3.0f}, {67.5f, 1.0f}, {1.0f, 200.0f}}) {
    float wx = 1.0f, wy = 1.0f;
    theWind.GetWindAt(x, y, wx, wy);
    EXPECT_EQ(wx, 0.0f);
    EXPECT_EQ(wy, 0.0f);
  }
}

TEST(RTSWindSystemTest, ACellThatLeavesTheMapIsSpawnedAnewInTheSameUpdate) {
  RTSWindSystem theWind(64, 64, RTSWindSystem::kWorldCellSize, Settings(11));
  // A long step carries every cell off the map at its drift speed (at least
  // 0.2 a second): each comes back inside it, at a new place.
  theWind.Update(1000.0f);
  for (const RTSWindCell& theCell : theWind.GetCells()) {
    EXPECT_GE(theCell.mX, 0.0f);
    EXPECT_LT(theCell.mX, 64.0f);
    EXPECT_GE(theCell.mY, 0.0f);
    EXPECT_LT(theCell.mY, 64.0f);
    EXPECT_GE(theCell.mRadius, 8.0f);
    EXPECT_LE(theCell.mRadius, 20.0f);
  }
}

}  // namespace
