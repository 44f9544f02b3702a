// Placed models: where a line enters and leaves the turned box, the first
// triangle a line meets, the world box, the distance to a segment, and the
// view volume through a pixel rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ge/GE3DPlane.h"
#include "engine/ge/GEPhysicalModel.h"
#include "engine/ge/GEViewport.h"
#include "support/TestBoxModel.h"

namespace {

constexpr float kQuarterTurn = 1.5707963f;
constexpr float kEighthTurn = 0.7853982f;

class GEPhysicalModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 2 x 2 x 2 box standing on its base, and two small boxes at opposite
    // corners whose common box is empty in the middle.
    mBox = MakeTestBoxModel({{{-1, -1, 0}, {1, 1, 2}}});
    mCorners = MakeTestBoxModel({{{-2, -2, 0}, {-1, -1, 1}}, {{1, 1, 0}, {2, 2, 1}}});
    ASSERT_NE(mBox, nullptr);
    ASSERT_NE(mCorners, nullptr);
  }
  void TearDown() override {
    mPlaced = GEPhysicalModel();
    if (mBox != nullptr) mBox->Dereference();
    if (mCorners != nullptr) mCorners->Dereference();
  }
  GEPhysicalModel& Place(GEModel* inModel, const GE3DPoint& inAt, float inYaw, float inScale) {
    mPlaced.SetModel(inModel);
    GETransformation thePlacement;
    thePlacement.Set(inAt, inYaw, 0.0f, 0.0f);
    mPlaced.SetTransformation(thePlacement);
    mPlaced.SetScale(inScale);
    return mPlaced;
  }

  GEModel* mBox = nullptr;
  GEModel* mCorners = nullptr;
  GEPhysicalModel mPlaced;
};

struct GEBoxCase {
  const char* mName;
  float mYaw;
  float mScale;
  GE3DPoint mFrom;
  GE3DPoint mTo;
  bool mHit;
  float mEntry;
  float mExit;
};

class GEPhysicalModelBoxTest : public GEPhysicalModelTest, public ::testing::WithParamInterface<GEBoxCase> {};

TEST_P(GEPhysicalModelBoxTest, EntryAndExitFollowTheTurnedScaledBox) {
  const GEBoxCase& theCase = GetParam();
  // Placed at (10, 10, 0): scale 2 makes the box 4 wide around x = 10.
  const GEPhysicalModel& theModel = Place(mBox, {10, 10, 0}, theCase.mYaw, theCase.mScale);
  float theEntry = -1.0f, theExit = -1.0f;
  ASSERT_EQ(theModel.IntersectsBoundingBox(GELine(theCase.mFrom, theCase.mTo), theEntry, theExit), theCase.mHit);
  if (!theCase.mHit) return;
  EXPECT_NEAR(theEntry, theCase.mEntry, 1e-3f);
  EXPECT_NEAR(theExit, theCase.mExit, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, GEPhysicalModelBoxTest,
    ::testing::Values(GEBoxCase{"Straight", 0.0f, 2.0f, {0, 10, 1}, {20, 10, 1}, true, 0.4f, 0.6f},
                      GEBoxCase{"QuarterTurnIsTheSame", kQuarterTurn, 2.0f, {0, 10, 1}, {20, 10, 1}, true, 0.4f, 0.6f},
                      // Turned by 45 degrees the corner points along x: half
                      // a diagonal of 2 * sqrt(2) on either side.
                      GEBoxCase{"EighthTurnMeetsTheCorner", kEighthTurn, 2.0f, {0, 10, 1}, {20, 10, 1}, true,
                                (10.0f - 2.8284271f) / 20.0f, (10.0f + 2.8284271f) / 20.0f},
                      GEBoxCase{"ScaleOne", 0.0f, 1.0f, {0, 10, 1}, {20, 10, 1}, true, 0.45f, 0.55f},
                      GEBoxCase{"AboveTheTop", 0.0f, 2.0f, {0, 10, 4.5f}, {20, 10, 4.5f}, false, 0.0f, 0.0f},
                      GEBoxCase{"EndsBeforeTheBox", 0.0f, 2.0f, {0, 10, 1}, {7, 10, 1}, false, 0.0f, 0.0f},
                      GEBoxCase{"StartsInside", 0.0f, 2.0f, {10, 10, 1}, {20, 10, 1}, true, 0.0f, 0.2f},
                      GEBoxCase{"Vertical", 0.0f, 2.0f, {10, 10, 10}, {10, 10, -10}, true, 0.3f, 0.5f}),
    [](const auto& inInfo) { return std::string(inInfo.param.mName); });

TEST_F(GEPhysicalModelTest, AMeshHitNeedsATriangleWhereTheBoxAloneIsNotEnough) {
  const GEPhysicalModel& theModel = Place(mCorners, {0, 0, 0}, 0.0f, 1.0f);
  float theEntry = 0.0f, theExit = 0.0f, theT = 0.0f;
  const GELine theMiddle({0, 0, 10}, {0, 0, -10});
  EXPECT_TRUE(theModel.IntersectsBoundingBox(theMiddle, theEntry, theExit));
  EXPECT_FALSE(theModel.Intersects(theMiddle, 2, theT)) << "the space between the boxes is empty";

  // Straight down onto the top of a corner box at height 1.
  ASSERT_TRUE(theModel.Intersects(GELine({1.5f, 1.5f, 10}, {1.5f, 1.5f, -10}), 2, theT));
  EXPECT_NEAR(theT, 0.45f, 1e-5f);
}

TEST_F(GEPhysicalModelTest, ModeTwoAnswersTheNearestOfSeveralHits) {
  const GEPhysicalModel& theModel = Place(mCorners, {0, 0, 0}, 0.0f, 1.0f);
  // Along the diagonal through both boxes: the near one's face at x = -2,
  // then the far one's at x = 1; from the other end the order turns.
  float theT = 0.0f;
  ASSERT_TRUE(theModel.Intersects(GELine({-3, -3, 0.5f}, {3, 3, 0.5f}), 2, theT));
  EXPECT_NEAR(theT, 1.0f / 6.0f, 1e-5f);
  ASSERT_TRUE(theModel.Intersects(GELine({3, 3, 0.5f}, {-3, -3, 0.5f}), 2, theT));
  EXPECT_NEAR(theT, 1.0f / 6.0f, 1e-5f);
}

TEST_F(GEPhysicalModelTest, TheMeshFollowsThePlacementAndScale) {
  const GEPhysicalModel& theModel = Place(mBox, {5, 0, 1}, kQuarterTurn, 0.5f);
  // The box is 1 wide around x = 5 from height 1 to 2.
  float theT = 0.0f;
  ASSERT_TRUE(theModel.Intersects(GELine({5.4f, 0, 10}, {5.4f, 0, 0}), 2, theT));
  EXPECT_NEAR(theT, 0.8f, 1e-4f);
  EXPECT_FALSE(theModel.Intersects(GELine({5.6f, 0, 10}, {5.6f, 0, 0}), 2, theT));
  const GEModelBox theBox = theModel.ComputeBoundingBox();
  EXPECT_NEAR(theBox.mMin.x, 4.5f, 1e-4f);
  EXPECT_NEAR(theBox.mMax.x, 5.5f, 1e-4f);
  EXPECT_NEAR(theBox.mMin.z, 1.0f, 1e-4f);
  EXPECT_NEAR(theBox.mMax.z, 2.0f, 1e-4f);
}

TEST_F(GEPhysicalModelTest, WithoutAModelNothingIsHit) {
  GEPhysicalModel theEmpty;
  float theEntry = 0.0f, theExit = 0.0f, theT = 0.0f;
  const GELine theLine({0, 0, 10}, {0, 0, -10});
  EXPECT_FALSE(theEmpty.IntersectsBoundingBox(theLine, theEntry, theExit));
  EXPECT_FALSE(theEmpty.Intersects(theLine, 2, theT));
}

TEST_F(GEPhysicalModelTest, CopiesHoldTheirOwnReference) {
  const int32_t theBefore = mBox->GetReferenceCount();
  {
    GEPhysicalModel theFirst;
    theFirst.SetModel(mBox);
    GEPhysicalModel theSecond(theFirst);
    GEPhysicalModel theThird;
    theThird = theSecond;
    EXPECT_EQ(mBox->GetReferenceCount(), theBefore + 3);
    theThird.SetModel(nullptr);
    EXPECT_EQ(mBox->GetReferenceCount(), theBefore + 2);
  }
  EXPECT_EQ(mBox->GetReferenceCount(), theBefore);
}

TEST(GEComputeClosestDistanceToLine, MeasuresToTheSegmentNotTheLine) {
  struct Case {
    GE3DPoint mPoint;
    float mExpected;
  } const kCases[] = {
      {{5, 3, 0}, 3.0f},   // beside the middle
      {{-3, 4, 0}, 5.0f},  // before the start: to the start
      {{13, 0, 0}, 3.0f},  // past the end: to the end
      {{7, 0, 0}, 0.0f},   // on it
  };
  for (const Case& theCase : kCases) {
    EXPECT_NEAR(GEComputeClosestDistanceToLine(theCase.mPoint, {0, 0, 0}, {10, 0, 0}), theCase.mExpected, 1e-5f);
  }
  EXPECT_NEAR(GEComputeClosestDistanceToLine({3, 4, 0}, {0, 0, 0}, {0, 0, 0}), 5.0f, 1e-5f) << "a point segment";
}

TEST(GEViewportFrustum, SidePlanesKeepWhatShowsInsideTheRectangle) {
  GEViewport theViewport;
  theViewport.SetViewRectangle({0, 0, 1024, 768});
  theViewport.SetAspectRatio(1024.0f / 768.0f);
  theViewport.SetRearClippingDistance(200.0f);
  UMMatrix theCamera;
  theCamera(2, 2) = -1.0f;
  theCamera(3, 0) = 32.0f;
  theCamera(3, 1) = 32.0f;
  theCamera(3, 2) = 40.0f;
  theViewport.SetCamera(theCamera);

  // The rectangle given corner to corner the wrong way round.
  const GERectangle theRectangle{600, 500, 400, 300};
  GE3DPlane thePlanes[6];
  ASSERT_TRUE(theViewport.GetFrustrumWorldPlanes(theRectangle, thePlanes));
  for (float x = 16.0f; x <= 48.0f; x += 0.5f) {
    for (float y = 16.0f; y <= 48.0f; y += 0.5f) {
      GE2DPoint thePixel;
      ASSERT_TRUE(theViewport.ConvertWorldToPixel({x, y, 0.0f}, thePixel));
      // Keep clear of the edges, where rounding decides.
      const bool theInside = thePixel.x > 401.0f && thePixel.x < 599.0f && thePixel.y > 301.0f && thePixel.y < 499.0f;
      const bool theOutside = thePixel.x < 399.0f || thePixel.x > 601.0f || thePixel.y < 299.0f || thePixel.y > 501.0f;
      bool theKept = true;
      for (int p = 0; p < 6; ++p) theKept = theKept && thePlanes[p].GetDistance({x, y, 0.0f}) >= 0.0f;
      if (theInside) EXPECT_TRUE(theKept) << x << ", " << y;
      if (theOutside) EXPECT_FALSE(theKept) << x << ", " << y;
    }
  }
  // Behind the eye and past the rear distance.
  EXPECT_LT(thePlanes[0].GetDistance({32.0f, 32.0f, 41.0f}), 0.0f);
  EXPECT_LT(thePlanes[1].GetDistance({32.0f, 32.0f, -170.0f}), 0.0f);
}

}  // namespace
