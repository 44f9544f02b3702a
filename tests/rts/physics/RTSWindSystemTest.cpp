/*
 * Steps seeded wind fields side by side and compares what they give at points of the map. Two
 * fields built alike and stepped alike must agree to the last bit, so the comparisons between them
 * are exact. Field gathers the wind of a whole grid into one vector, and the state tests use it
 * next to GetState: a state that compares equal but blows differently would still fail.
 */
#include "rts/physics/RTSWindSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <vector>
#include <utility>

namespace {

// The other settings keep their defaults, so winds in one test that differ in this call differ by
// seed alone.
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
  // The stride equals the cell size and the start lies inside the first cell, so each of the 29
  // columns and rows is sampled once: 0.5, 5.0 and so on to 126.5.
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
  // Two fields that stay still would pass the equality checks too. The sum of absolute values is
  // zero just when both parts are, so one moving point is enough here.
  EXPECT_GT(theStrongest, 0.0f);
  EXPECT_EQ(a.mGlobalDirection, b.mGlobalDirection);
  EXPECT_NEAR(a.mGlobalWind[0] * a.mGlobalWind[0] + a.mGlobalWind[1] * a.mGlobalWind[1], 1.0f, 1e-5f);
}

TEST(RTSWindSystemTest, PointsOutsideTheGridHaveNoWind) {
  RTSWindSystem theWind(64, 64, RTSWindSystem::kWorldCellSize, Settings(5));
  theWind.Update(1.0f);
  EXPECT_EQ(theWind.GetGridWidth(), 15u);  // 64 / 4.5 rounded up
  // The 15 columns reach to 15 * 4.5 = 67.5, and that edge already counts as outside. The limit is
  // the grid's, which goes a little past the map's 64.
  for (const auto& [x, y] : {std::pair{-0.1f, 10.0f}, {10.0f, -3.0f}, {67.5f, 1.0f}, {1.0f, 200.0f}}) {
    // Starting at 1 makes the call write the zeros itself; outputs left untouched would fail.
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
  // At the lowest speed given above the step covers 200, while the diagonal of the map is about
  // 90.5, so no starting place keeps a cell inside.
  for (const RTSWindCell& theCell : theWind.GetCells()) {
    EXPECT_GE(theCell.mX, 0.0f);
    EXPECT_LT(theCell.mX, 64.0f);
    EXPECT_GE(theCell.mY, 0.0f);
    EXPECT_LT(theCell.mY, 64.0f);
    EXPECT_GE(theCell.mRadius, 8.0f);
    EXPECT_LE(theCell.mRadius, 20.0f);
  }
}

/// The whole field: the wind of every grid cell, then the global vector.
std::vector<float> Field(const RTSWindSystem& inWind) {
  std::vector<float> theField;
  for (uint32_t j = 0; j < inWind.GetGridHeight(); ++j) {
    for (uint32_t i = 0; i < inWind.GetGridWidth(); ++i) {
      float x = 0.0f, y = 0.0f;
      // Half a cell is added to sample at the centre, 2.25 for cell 0, well away from the edges
      // where rounding could pick a neighbour.
      inWind.GetWindAt((static_cast<float>(i) + 0.5f) * RTSWindSystem::kWorldCellSize,
                       (static_cast<float>(j) + 0.5f) * RTSWindSystem::kWorldCellSize, x, y);
      theField.push_back(x);
      theField.push_back(y);
    }
  }
  theField.insert(theField.end(), std::begin(inWind.mGlobalWind), std::end(inWind.mGlobalWind));
  return theField;
}

// A wind that takes another's state blows as it does at once and after any
// number of steps, cells that drift off and are spawned anew included; a
// fresh wind of the same seed does not.
TEST(RTSWindSystemTest, AWindGivenAnothersStateBlowsOnAlike) {
  RTSWindSystem theBlowing(64, 64, RTSWindSystem::kWorldCellSize, Settings(23));
  for (int32_t i = 0; i < 200; ++i) theBlowing.Update(0.025f);
  RTSWindSystem theTaken(64, 64, RTSWindSystem::kWorldCellSize, Settings(23));
  // The control: it has the same seed and gets the same later steps, but lacks the first 200, so a
  // match by seed alone would show up.
  RTSWindSystem theFresh(64, 64, RTSWindSystem::kWorldCellSize, Settings(23));
  ASSERT_TRUE(theTaken.SetState(theBlowing.GetState()));
  EXPECT_EQ(theTaken.GetState(), theBlowing.GetState());
  EXPECT_EQ(Field(theTaken), Field(theBlowing));
  // The long steps are 49, 99 and so on to 399, eight in all. The last step is one of them, so the
  // final comparison comes straight after cells were carried far.
  for (int32_t i = 0; i < 400; ++i) {
    // Long steps now and then carry cells off the map.
    const float theStep = i % 50 == 49 ? 60.0f : 0.025f;
    theBlowing.Update(theStep);
    theTaken.Update(theStep);
    theFresh.Update(theStep);
  }
  EXPECT_EQ(theTaken.GetState(), theBlowing.GetState());
  EXPECT_EQ(Field(theTaken), Field(theBlowing));
  EXPECT_NE(Field(theFresh), Field(theBlowing));
}

TEST(RTSWindSystemTest, AStateThatDoesNotFitIsRefusedAndTheWindStaysAsItWas) {
  // The source has another seed than the winds that are offered its state, so a state taken over
  // in part would change what they answer.
  RTSWindSystem theSource(64, 64, RTSWindSystem::kWorldCellSize, Settings(3));
  theSource.Update(1.0f);
  const RTSWindState theGood = theSource.GetState();
  const struct {
    const char* mName;
    std::function<void(RTSWindState&)> mDamage;
  } theCases[] = {
      {"a cell too few", [](RTSWindState& s) { s.mCells.pop_back(); }},
      {"a cell too many", [](RTSWindState& s) { s.mCells.push_back(s.mCells.back()); }},
      {"a direction that is not a number", [](RTSWindState& s) { s.mGlobalDirection = std::nanf(""); }},
      {"an endless drift", [](RTSWindState& s) { s.mCells[2].mVelocityY = INFINITY; }},
      {"a radius of 0", [](RTSWindState& s) { s.mCells[0].mRadius = 0.0f; }},
  };
  for (const auto& theCase : theCases) {
    SCOPED_TRACE(theCase.mName);
    RTSWindSystem theWind(64, 64, RTSWindSystem::kWorldCellSize, Settings(9));
    theWind.Update(0.5f);
    const RTSWindState theBefore = theWind.GetState();
    const std::vector<float> theField = Field(theWind);
    // A new copy for each case keeps the damages apart: each state has one fault, and the refusal
    // can come from nothing else.
    RTSWindState theBad = theGood;
    theCase.mDamage(theBad);
    EXPECT_FALSE(theWind.SetState(theBad));
    EXPECT_EQ(theWind.GetState(), theBefore);
    EXPECT_EQ(Field(theWind), theField);
  }
}

}  // namespace
