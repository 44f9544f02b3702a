// Viewer orientations: angles to a rotation and back, through quaternions,
// and the easing between two of them.
#include <gtest/gtest.h>

#include "engine/ge/GE3DPlane.h"
#include "engine/ge/GEQuaternion.h"
#include "engine/ge/GETransformation.h"
#include "engine/um/UMFastMath.h"

namespace {
// Checks rotations made from yaw, pitch and roll in radians: the angles go into a matrix and are
// read back, then the matrix passes through a quaternion and must come out unchanged. Fixed
// vectors pin the axis directions, one test checks the midpoint between two rotations, and the
// last finds where a line crosses a plane.
struct GEAngles {
  float mYaw, mPitch, mRoll;
};
// Only the upper 3 × 3 part is compared, so a translation would go unnoticed. Comparing matrices
// also avoids the sign question: q and -q are the same rotation.
void ExpectSameRotation(const GETransformation& inA, const GETransformation& inB) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(inA.GetMatrix()(r, c), inB.GetMatrix()(r, c), 1e-4f) << r << "," << c;
  }
}
}  // namespace

class GEOrientationAngles : public ::testing::TestWithParam<GEAngles> {};

TEST_P(GEOrientationAngles, AnglesAndQuaternionsGiveTheSameRotationBack) {
  const GEAngles& theAngles = GetParam();
  GETransformation theT;
  theT.SetOrientationYPR(theAngles.mYaw, theAngles.mPitch, theAngles.mRoll);
  float theYaw = 0, thePitch = 0, theRoll = 0;
  theT.ConvertToOrientation(theYaw, thePitch, theRoll);
  EXPECT_NEAR(theYaw, theAngles.mYaw, 1e-4f);
  EXPECT_NEAR(thePitch, theAngles.mPitch, 1e-4f);
  EXPECT_NEAR(theRoll, theAngles.mRoll, 1e-4f);

  GEQuaternion theQ;
  theQ.ConvertFrom(theT);
  GETransformation theBack;
  theQ.ConvertTo(theBack);
  ExpectSameRotation(theBack, theT);
}
// Several angle triples can describe one rotation, so comparing angles directly needs values in
// the range the conversion returns. Pitch stays inside ±π/2 here, yaw and roll inside ±π.
INSTANTIATE_TEST_SUITE_P(Angles, GEOrientationAngles,
                         ::testing::Values(GEAngles{0, 0, 0}, GEAngles{0.7853982f, -0.6981317f, 0},
                                           GEAngles{-2.5f, 0.3f, 0.2f}, GEAngles{3.0f, -1.4f, -0.5f},
                                           GEAngles{1.0f, 1.2f, 2.9f}));

TEST(GEOrientation, ForwardIsTheLocalYAxisAndPitchLooksDown) {
  GETransformation theT;
  theT.SetOrientationYPR(0.0f, -kumHalfPi * 0.5f, 0.0f);
  const GEVector theForward = theT.Rotate(GEVector(0, 1, 0));
  EXPECT_NEAR(theForward.y, 0.70710677f, 1e-5f);
  EXPECT_NEAR(theForward.z, -0.70710677f, 1e-5f);
  // A yaw of 90 degrees turns forward from +y to -x.
  theT.SetOrientationYPR(kumHalfPi, 0.0f, 0.0f);
  EXPECT_NEAR(theT.Rotate(GEVector(0, 1, 0)).x, -1.0f, 1e-5f);
}

TEST(GEQuaternion, SlerpHalfwayTurnsHalfTheAngle) {
  GETransformation theFrom, theTo, theHalf;
  theFrom.SetOrientationYPR(0.2f, 0, 0);
  theTo.SetOrientationYPR(1.4f, 0, 0);
  GEQuaternion a, b;
  a.ConvertFrom(theFrom);
  b.ConvertFrom(theTo);
  GEQuaternion::Slerp(a, b, 0.5f).ConvertTo(theHalf);
  GETransformation theExpected;
  // Both turns share one axis, so halfway is 0.2 + 0.5 × (1.4 - 0.2) = 0.8.
  theExpected.SetOrientationYPR(0.8f, 0, 0);
  ExpectSameRotation(theHalf, theExpected);
}

TEST(GE3DPlane, ALineMeetsThePlaneAtItsParameter) {
  const GE3DPlane thePlane({2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
  float t = 0.0f;
  // x runs from 6 to -2 and the plane stands at x = 2: t = (2 - 6) / (-2 - 6) = 0.5.
  ASSERT_TRUE(thePlane.Intersects(GELine({6.0f, 1.0f, 0.0f}, {-2.0f, 3.0f, 0.0f}), t));
  EXPECT_FLOAT_EQ(t, 0.5f);
  // x stays at 6, parallel to the plane, so nothing is crossed.
  EXPECT_FALSE(thePlane.Intersects(GELine({6.0f, 1.0f, 0.0f}, {6.0f, 3.0f, 0.0f}), t));
  EXPECT_TRUE(thePlane.IsPointOnOrBelowPlane({2.0f, 5.0f, 0.0f}));
  EXPECT_FALSE(thePlane.IsPointOnOrBelowPlane({2.1f, 5.0f, 0.0f}));
}
