/*
 * Checks the vector, matrix and quaternion functions against hand-worked values and against each
 * other, with rotations built in two ways having to agree. The matrix tests fix one convention:
 * vectors are rows, so in a product the left matrix acts first. Computed floats go through the
 * near-comparison helpers, while exact equality is kept for results that binary floats hold
 * exactly and for outputs that must stay untouched. The tests share only constants and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "engine/um/UMFastMath.h"
#include "engine/um/UMTypes.h"

namespace {
// An absolute tolerance, suited to components of about one. Tests with larger intermediate values
// pass a wider one.
constexpr float kumTolerance = 1e-5f;

void UMExpectNear(const UMVector3& inActual, const UMVector3& inExpected, float inTolerance = kumTolerance) {
  EXPECT_NEAR(inActual.x, inExpected.x, inTolerance);
  EXPECT_NEAR(inActual.y, inExpected.y, inTolerance);
  EXPECT_NEAR(inActual.z, inExpected.z, inTolerance);
}

// Compares element by element, so a failure names the row and column that differ.
void UMExpectNear(const UMMatrix& inActual, const UMMatrix& inExpected, float inTolerance = kumTolerance) {
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn)
      EXPECT_NEAR(inActual(theRow, theColumn), inExpected(theRow, theColumn), inTolerance)
          << "row " << theRow << " column " << theColumn;
}

// Same rotation: q and -q are one rotation.
void UMExpectSameRotation(const UMQuaternion& inA, const UMQuaternion& inB) {
  // A negative dot product means the two were written with opposite signs, so the expected one is
  // flipped before the components are compared.
  const float theSign = UMQuaternionDot(inA, inB) < 0.0f ? -1.0f : 1.0f;
  EXPECT_NEAR(inA.x, theSign * inB.x, kumTolerance);
  EXPECT_NEAR(inA.y, theSign * inB.y, kumTolerance);
  EXPECT_NEAR(inA.z, theSign * inB.z, kumTolerance);
  EXPECT_NEAR(inA.w, theSign * inB.w, kumTolerance);
}

// The axis need not have unit length: {1, 2, 3} is used as it stands, and the functions under test
// must still give a pure rotation.
struct UMRotationCase {
  UMVector3 mAxis;
  float mAngle;
};

// The angles include a negative one and one past pi. For 5.9 the quaternion's w is cos(2.95),
// about -0.98, so a conversion back from a matrix may return the other sign.
const UMRotationCase kumRotations[] = {
    {{0, 0, 1}, 0.7f}, {{1, 0, 0}, -2.1f}, {{0, 1, 0}, 3.0f}, {{1, 2, 3}, 1.3f}, {{-1, 0.5f, 0.2f}, 5.9f}};
}  // namespace

TEST(UMTypes, VectorBasics) {
  const UMVector3 theA{1, 2, 3};
  const UMVector3 theB{-4, 0.5f, 2};
  const UMVector3 theCross = UMVec3Cross(theA, theB);
  // Worked by hand: x = 2*2 - 3*0.5 = 2.5, y = 3*-4 - 1*2 = -14, z = 1*0.5 - 2*-4 = 8.5. Each step
  // is exact in binary, so plain equality holds.
  EXPECT_EQ(theCross, (UMVector3{2.5f, -14.0f, 8.5f}));
  EXPECT_FLOAT_EQ(UMVec3Dot(theCross, theA), 0.0f);
  EXPECT_FLOAT_EQ(UMVec3Dot(theCross, theB), 0.0f);
  EXPECT_FLOAT_EQ(UMVec3Length({3, 4, 12}), 13.0f);
  EXPECT_FLOAT_EQ(UMVec2Length(UMVec2Normalize({3, -4})), 1.0f);
  // A zero vector has no direction. It must come back as zero and not as the NaN that dividing by
  // its length would give.
  EXPECT_EQ(UMVec3Normalize({0, 0, 0}), (UMVector3{0, 0, 0}));
  // The two theA terms cancel and leave 2 * theB, which checks the precedence of the operators as
  // well as their results.
  EXPECT_EQ(theA + theB * 2.0f - theA / 1.0f, (UMVector3{-8, 1, 4}));
  EXPECT_EQ(UMVec3Lerp(theA, theB, 0.5f), (UMVector3{-1.5f, 1.25f, 2.5f}));
}

TEST(UMTypes, HeadingConventionOfRotationAboutZ) {
  // Heading h faces (-sin h, cos h): forward (0, 1, 0) turned by h.
  for (float theHeading : {0.0f, 0.5f, kumHalfPi, -kumHalfPi, 2.5f}) {
    // A quarter turn takes forward to (-1, 0, 0), so positive headings turn counterclockwise seen
    // from +z.
    const UMVector3 theForward = UMVec3TransformNormal({0, 1, 0}, UMMatrixRotationZ(theHeading));
    UMExpectNear(theForward, {-UMFastSinFullFunction(theHeading), UMFastCosFullFunction(theHeading), 0});
  }
}

TEST(UMTypes, TranslationAppliesToPointsNotDirections) {
  // The rotation acts first: (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 21, 30). In the
  // other order the offset would be rotated too.
  const UMMatrix theM = UMMatrixRotationZ(kumHalfPi) * UMMatrixTranslation(10, 20, 30);
  UMExpectNear(UMVec3TransformCoord({1, 0, 0}, theM), {10, 21, 30});
  UMExpectNear(UMVec3TransformNormal({1, 0, 0}, theM), {0, 1, 0});
  // A rotation with a translation leaves w at 1, so the homogeneous divide changes nothing for
  // such matrices.
  EXPECT_FLOAT_EQ(UMVec3Transform({1, 0, 0}, theM).w, 1.0f);
}

TEST(UMTypes, InverseUndoesAndSingularIsRefused) {
  // The determinant is the product of the scales, 2 * 3 * 0.5 = 3, since rotation and translation
  // each contribute a factor of 1.
  const UMMatrix theM = UMMatrixScaling(2, 3, 0.5f) * UMMatrixRotationAxis({1, 2, 3}, 1.1f) * UMMatrixTranslation(5, -6, 7);
  UMMatrix theInverse;
  float theDeterminant = 0;
  // An assertion, because the products below mean nothing without an inverse.
  ASSERT_TRUE(UMMatrixInverse(theM, theInverse, &theDeterminant));
  EXPECT_NEAR(theDeterminant, 3.0f, 1e-5f);
  // Both orders are checked, so the result is an inverse from the left and from the right.
  UMExpectNear(theM * theInverse, UMMatrixIdentity());
  UMExpectNear(theInverse * theM, UMMatrixIdentity());

  // A zero scale on y makes the determinant 0. The call must return false and leave its output as
  // it was, so a caller can keep a previous matrix.
  const UMMatrix theFlat = UMMatrixScaling(1, 0, 1);
  UMMatrix theUntouched = UMMatrixTranslation(1, 2, 3);
  EXPECT_FALSE(UMMatrixInverse(theFlat, theUntouched));
  EXPECT_EQ(theUntouched, UMMatrixTranslation(1, 2, 3));
}

TEST(UMTypes, TransposeOfRotationIsItsInverse) {
  for (const UMRotationCase& theCase : kumRotations) {
    const UMMatrix theR = UMMatrixRotationAxis(theCase.mAxis, theCase.mAngle);
    UMExpectNear(theR * UMMatrixTranspose(theR), UMMatrixIdentity());
    // A determinant of +1 rules out a reflection, which would pass the transpose check as well.
    EXPECT_NEAR(UMMatrixDeterminant(theR), 1.0f, 1e-5f);
  }
}

TEST(UMTypes, QuaternionAndMatrixRotationsAgree) {
  for (const UMRotationCase& theCase : kumRotations) {
    const UMQuaternion theQ = UMQuaternionRotationAxis(theCase.mAxis, theCase.mAngle);
    const UMMatrix theR = UMMatrixRotationAxis(theCase.mAxis, theCase.mAngle);
    EXPECT_NEAR(UMQuaternionLength(theQ), 1.0f, 1e-6f);
    // The quaternion and the matrix come from the same axis and angle by separate routes, then
    // each is converted into the other's form.
    UMExpectNear(UMMatrixRotationQuaternion(theQ), theR);
    UMExpectSameRotation(UMQuaternionRotationMatrix(theR), theQ);
  }
}

TEST(UMTypes, QuaternionProductFollowsMatrixOrder) {
  // The axes differ on purpose: turns about one axis commute, and a product taken in the wrong
  // order would go unnoticed.
  const UMQuaternion theA = UMQuaternionRotationAxis({1, 0, 0}, 0.8f);
  const UMQuaternion theB = UMQuaternionRotationAxis({0, 0, 1}, -1.9f);
  // The left quaternion acts first, as the left matrix does.
  UMExpectNear(UMMatrixRotationQuaternion(UMQuaternionMultiply(theA, theB)),
               UMMatrixRotationQuaternion(theA) * UMMatrixRotationQuaternion(theB));
  UMExpectSameRotation(UMQuaternionMultiply(theA, UMQuaternionInverse(theA)), UMQuaternionIdentity());
  // All three angles are nonzero and different, so swapping two of them or their order of
  // application shows.
  UMExpectNear(UMMatrixRotationQuaternion(UMQuaternionRotationYawPitchRoll(0.3f, -0.4f, 1.2f)),
               UMMatrixRotationYawPitchRoll(0.3f, -0.4f, 1.2f));
}

TEST(UMTypes, SlerpFollowsTheShorterArcAtConstantSpeed) {
  const UMVector3 theAxis{0, 0, 1};
  const UMQuaternion theStart = UMQuaternionRotationAxis(theAxis, 0.2f);
  const UMQuaternion theEnd = UMQuaternionRotationAxis(theAxis, 1.4f);
  UMExpectSameRotation(UMQuaternionSlerp(theStart, theEnd, 0.0f), theStart);
  UMExpectSameRotation(UMQuaternionSlerp(theStart, theEnd, 1.0f), theEnd);
  // A quarter of the way from 0.2 to 1.4 is 0.2 + 0.25 * 1.2 = 0.5. Constant speed means the angle
  // itself is interpolated linearly.
  UMExpectSameRotation(UMQuaternionSlerp(theStart, theEnd, 0.25f), UMQuaternionRotationAxis(theAxis, 0.5f));
  // The same end rotation written with the opposite sign: still the short way.
  const UMQuaternion theNegated{-theEnd.x, -theEnd.y, -theEnd.z, -theEnd.w};
  // The middle of the short arc is (0.2 + 1.4) / 2 = 0.8. Without a sign correction the path would
  // go the long way round.
  UMExpectSameRotation(UMQuaternionSlerp(theStart, theNegated, 0.5f), UMQuaternionRotationAxis(theAxis, 0.8f));
  // Nearly equal ends do not divide by zero.
  const UMQuaternion theSame = UMQuaternionSlerp(theStart, theStart, 0.5f);
  UMExpectSameRotation(theSame, theStart);

  UMVector3 theAxisOut;
  float theAngle = 0;
  UMQuaternionToAxisAngle(theEnd, theAxisOut, theAngle);
  EXPECT_NEAR(theAngle, 1.4f, 1e-6f);
  // The axis is normalized before the comparison, so only its direction is tested and not its
  // length.
  UMExpectNear(UMVec3Normalize(theAxisOut), theAxis);
}

TEST(UMTypes, LookAtPutsTheTargetOnTheViewAxis) {
  const UMVector3 theEye{3, -4, 10};
  const UMVector3 theAt{1, 2, 0};
  const float theDistance = UMVec3Length(theAt - theEye);
  // The offset (-2, 6, -10) has length sqrt(140), about 11.83. The left-handed view puts the
  // target that far along +z and the right-handed one along -z. The sums involve values of about
  // ten, hence the wider tolerance.
  UMExpectNear(UMVec3TransformCoord(theAt, UMMatrixLookAtLH(theEye, theAt, {0, 0, 1})), {0, 0, theDistance}, 1e-4f);
  UMExpectNear(UMVec3TransformCoord(theAt, UMMatrixLookAtRH(theEye, theAt, {0, 0, 1})), {0, 0, -theDistance}, 1e-4f);
  // The eye is the origin of view space.
  UMExpectNear(UMVec3TransformCoord(theEye, UMMatrixLookAtLH(theEye, theAt, {0, 0, 1})), {0, 0, 0}, 1e-5f);
}

TEST(UMTypes, PerspectiveMapsNearAndFarToZeroAndOne) {
  struct UMProjection {
    UMMatrix mMatrix;
    float mForward;  // sign of the view axis in view space
  };
  // Near is 2 and far is 100 in both projections; only the side of the viewer on which visible
  // points lie differs.
  const UMProjection theProjections[] = {{UMMatrixPerspectiveFovLH(1.0f, 1.5f, 2.0f, 100.0f), 1.0f},
                                         {UMMatrixPerspectiveFovRH(1.0f, 1.5f, 2.0f, 100.0f), -1.0f}};
  for (const UMProjection& theProjection : theProjections) {
    // The depth is read after the divide by w. At distance 100 the left-handed z comes to (100 -
    // 2) * 100 / 98 = 100, and dividing by w = 100 gives 1; at distance 2 it is 0.
    EXPECT_NEAR(UMVec3TransformCoord({0, 0, 2.0f * theProjection.mForward}, theProjection.mMatrix).z, 0.0f, 1e-6f);
    EXPECT_NEAR(UMVec3TransformCoord({0, 0, 100.0f * theProjection.mForward}, theProjection.mMatrix).z, 1.0f, 1e-6f);
  }
}
