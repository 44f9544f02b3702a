// Vector, matrix and quaternion operations that are not inline. Square
// roots are the correctly rounded ones; angles go through UMFastMath, so the
// results are the same on every machine running one build.
#include "engine/um/UMTypes.h"

#include <cmath>

#include "engine/um/UMFastMath.h"

namespace {
// Builds and applies transforms for row vectors, as 4 x 4 matrices or as quaternions, and converts
// rotations between the two forms. Nothing is kept between calls; results go back by value or
// through out parameters. Builders that fill only some cells rely on a fresh UMMatrix being the
// identity, while the projection and the matrix product start from all zeros. Point and direction
// transforms both end in UMVec4Transform and differ only in the w they pass. Determinant and
// inverse share one cofactor pass, and yaw-pitch-roll chains three single-axis rotations in the
// same order in both forms.
UMMatrix UMZeroMatrix() {
  UMMatrix theM;
  for (auto& theRow : theM.m)
    for (float& theValue : theRow) theValue = 0.0f;
  return theM;
}

template <class T>
T UMScaledToUnit(const T& inV, float inLength) {
  // Testing the length first keeps a zero out of the division; the multiplication by 0 yields a
  // zero vector of whichever size T is.
  return inLength > 0.0f ? inV / inLength : inV * 0.0f;
}

// The matrix rows of a view from inEye along the unit axes.
UMMatrix UMViewFromAxes(const UMVector3& inX, const UMVector3& inY, const UMVector3& inZ, const UMVector3& inEye) {
  // The loop leaves the fourth column alone, so it keeps the identity's 0, 0, 0, 1 and w passes
  // through a view unchanged.
  UMMatrix theM;
  const UMVector3 theAxes[3] = {inX, inY, inZ};
  for (int theColumn = 0; theColumn < 3; ++theColumn) {
    // Each axis fills a column, not a row, so v * M takes the dot product of v with that axis. For
    // unit, perpendicular axes this is the inverse of the camera's own rotation.
    theM(0, theColumn) = theAxes[theColumn].x;
    theM(1, theColumn) = theAxes[theColumn].y;
    theM(2, theColumn) = theAxes[theColumn].z;
    // Moves the eye to the origin. With the eye at (0, 0, -5) and z axis (0, 0, 1) this cell is 5,
    // so the world origin lands at depth 5.
    theM(3, theColumn) = -UMVec3Dot(theAxes[theColumn], inEye);
  }
  return theM;
}

// inHandedness is 1 when the view looks down +z and -1 when it looks down -z. inNear and inFar
// must differ, and neither inAspect nor the sine of half inFovY may be 0, since all of these end
// up in divisors.
UMMatrix UMPerspective(float inFovY, float inAspect, float inNear, float inFar, float inHandedness) {
  const double theHalf = 0.5 * static_cast<double>(inFovY);
  // The cotangent of the half angle: a 90 degree inFovY gives cot 45 = 1, so a point as high as it
  // is deep lands on the screen edge.
  const float theYScale = static_cast<float>(UMCosDouble(theHalf) / UMSinDouble(theHalf));
  UMMatrix theM = UMZeroMatrix();
  theM(0, 0) = theYScale / inAspect;
  theM(1, 1) = theYScale;
  theM(2, 2) = inHandedness * inFar / (inFar - inNear);
  // Copies view z, with its sign, into w, so the later divide by w shrinks things with distance
  // and w is positive in front of the eye.
  theM(2, 3) = inHandedness;
  // Together with (2, 2) this maps depth. Left-handed with near 1 and far 5, the cells are 1.25
  // and -1.25: z = 1 gives 0 / 1 = 0, and z = 5 gives 5 / 5 = 1.
  theM(3, 2) = -inNear * inFar / (inFar - inNear);
  return theM;
}
}  // namespace

// Exact comparison per cell with no tolerance: 0 equals -0, and a matrix holding a NaN is not even
// equal to itself.
bool UMMatrix::operator==(const UMMatrix& inOther) const {
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn)
      if (m[theRow][theColumn] != inOther.m[theRow][theColumn]) return false;
  return true;
}

float UMVec2Length(const UMVector2& inV) { return std::sqrt(UMVec2LengthSq(inV)); }
UMVector2 UMVec2Normalize(const UMVector2& inV) { return UMScaledToUnit(inV, UMVec2Length(inV)); }
float UMVec3Length(const UMVector3& inV) { return std::sqrt(UMVec3LengthSq(inV)); }
UMVector3 UMVec3Normalize(const UMVector3& inV) { return UMScaledToUnit(inV, UMVec3Length(inV)); }
float UMVec4Length(const UMVector4& inV) { return std::sqrt(UMVec4Dot(inV, inV)); }
UMVector4 UMVec4Normalize(const UMVector4& inV) { return UMScaledToUnit(inV, UMVec4Length(inV)); }

UMVector4 UMVec4Transform(const UMVector4& inV, const UMMatrix& inM) {
  const float theIn[4] = {inV.x, inV.y, inV.z, inV.w};
  float theOut[4] = {0, 0, 0, 0};
  // Each result is v times one column, so the translation in row 3 is scaled by w. With a
  // translation of 10 along x, (1, 2, 3, 1) gets x = 11, while w = 0 leaves x at 1.
  for (int theColumn = 0; theColumn < 4; ++theColumn)
    for (int theRow = 0; theRow < 4; ++theRow) theOut[theColumn] += theIn[theRow] * inM(theRow, theColumn);
  return {theOut[0], theOut[1], theOut[2], theOut[3]};
}

UMVector4 UMVec3Transform(const UMVector3& inV, const UMMatrix& inM) {
  return UMVec4Transform({inV.x, inV.y, inV.z, 1.0f}, inM);
}

UMVector3 UMVec3TransformCoord(const UMVector3& inV, const UMMatrix& inM) {
  const UMVector4 theV = UMVec3Transform(inV, inM);
  const UMVector3 thePoint{theV.x, theV.y, theV.z};
  return theV.w != 0.0f ? thePoint / theV.w : thePoint;
}

UMVector3 UMVec3TransformNormal(const UMVector3& inV, const UMMatrix& inM) {
  const UMVector4 theV = UMVec4Transform({inV.x, inV.y, inV.z, 0.0f}, inM);
  return {theV.x, theV.y, theV.z};
}

// Holds only for an exact identity; a product that comes close but carries rounding error does not
// count.
bool UMMatrixIsIdentity(const UMMatrix& inM) { return inM == UMMatrix{}; }

UMMatrix UMMatrixMultiply(const UMMatrix& inFirst, const UMMatrix& inThen) {
  // The cells are accumulated with +=, so the sum has to start from zeros and not from the default
  // identity.
  UMMatrix theM = UMZeroMatrix();
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn)
      for (int theK = 0; theK < 4; ++theK) theM(theRow, theColumn) += inFirst(theRow, theK) * inThen(theK, theColumn);
  return theM;
}

UMMatrix UMMatrixTranspose(const UMMatrix& inM) {
  UMMatrix theM;
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn) theM(theRow, theColumn) = inM(theColumn, theRow);
  return theM;
}

namespace {
// Cofactor expansion in double; outCofactors[r][c] is the cofactor of (r, c).
double UMCofactors(const UMMatrix& inM, double outCofactors[4][4]) {
  double theA[4][4];
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn) theA[theRow][theColumn] = inM(theRow, theColumn);
  for (int theRow = 0; theRow < 4; ++theRow) {
    for (int theColumn = 0; theColumn < 4; ++theColumn) {
      // What remains of the matrix without theRow and theColumn; theMr and theMc advance only on
      // kept rows and columns, so the 3 x 3 is packed without gaps.
      double theMinor[3][3];
      for (int theR = 0, theMr = 0; theR < 4; ++theR) {
        if (theR == theRow) continue;
        for (int theC = 0, theMc = 0; theC < 4; ++theC) {
          if (theC == theColumn) continue;
          theMinor[theMr][theMc++] = theA[theR][theC];
        }
        ++theMr;
      }
      const double theDet3 = theMinor[0][0] * (theMinor[1][1] * theMinor[2][2] - theMinor[1][2] * theMinor[2][1]) -
                             theMinor[0][1] * (theMinor[1][0] * theMinor[2][2] - theMinor[1][2] * theMinor[2][0]) +
                             theMinor[0][2] * (theMinor[1][0] * theMinor[2][1] - theMinor[1][1] * theMinor[2][0]);
      // The signs alternate like a chessboard, with (0, 0) positive.
      outCofactors[theRow][theColumn] = ((theRow + theColumn) & 1) ? -theDet3 : theDet3;
    }
  }
  // Expanding along the first row is enough, as every row gives the same determinant up to
  // rounding.
  double theDeterminant = 0.0;
  for (int theColumn = 0; theColumn < 4; ++theColumn) theDeterminant += theA[0][theColumn] * outCofactors[0][theColumn];
  return theDeterminant;
}
}  // namespace

float UMMatrixDeterminant(const UMMatrix& inM) {
  double theCofactors[4][4];
  return static_cast<float>(UMCofactors(inM, theCofactors));
}

bool UMMatrixInverse(const UMMatrix& inM, UMMatrix& outInverse, float* outDeterminant) {
  double theCofactors[4][4];
  const double theDeterminant = UMCofactors(inM, theCofactors);
  // Written before the singular test, so the caller gets it on failure too. The test below uses
  // the double: a uniform scale of 1e-16 has determinant 1e-48, which becomes 0 as a float yet
  // still inverts.
  if (outDeterminant != nullptr) *outDeterminant = static_cast<float>(theDeterminant);
  if (theDeterminant == 0.0 || !std::isfinite(theDeterminant)) return false;
  // The indices are swapped because the inverse is the transposed cofactor matrix over the
  // determinant. inM has been read in full by now, so outInverse may be the same matrix.
  for (int theRow = 0; theRow < 4; ++theRow)
    for (int theColumn = 0; theColumn < 4; ++theColumn)
      outInverse(theRow, theColumn) = static_cast<float>(theCofactors[theColumn][theRow] / theDeterminant);
  return true;
}

UMMatrix UMMatrixTranslation(float inX, float inY, float inZ) {
  UMMatrix theM;
  theM(3, 0) = inX;
  theM(3, 1) = inY;
  theM(3, 2) = inZ;
  return theM;
}

UMMatrix UMMatrixScaling(float inX, float inY, float inZ) {
  UMMatrix theM;
  theM(0, 0) = inX;
  theM(1, 1) = inY;
  theM(2, 2) = inZ;
  return theM;
}

UMMatrix UMMatrixRotationX(float inAngle) { return UMMatrixRotationAxis({1, 0, 0}, inAngle); }
UMMatrix UMMatrixRotationY(float inAngle) { return UMMatrixRotationAxis({0, 1, 0}, inAngle); }
UMMatrix UMMatrixRotationZ(float inAngle) { return UMMatrixRotationAxis({0, 0, 1}, inAngle); }

// Rodrigues' formula laid out for row vectors: 90 degrees about z sets (0, 1) to 1 and turns +x
// into +y. The axis may have any length but zero, which would leave just the cosine on the
// diagonal.
UMMatrix UMMatrixRotationAxis(const UMVector3& inAxis, float inAngle) {
  const UMVector3 theN = UMVec3Normalize(inAxis);
  const float theCos = UMFastCosFullFunction(inAngle);
  const float theSin = UMFastSinFullFunction(inAngle);
  const float theT = 1.0f - theCos;
  UMMatrix theM;
  theM(0, 0) = theT * theN.x * theN.x + theCos;
  theM(0, 1) = theT * theN.x * theN.y + theSin * theN.z;
  theM(0, 2) = theT * theN.x * theN.z - theSin * theN.y;
  theM(1, 0) = theT * theN.x * theN.y - theSin * theN.z;
  theM(1, 1) = theT * theN.y * theN.y + theCos;
  theM(1, 2) = theT * theN.y * theN.z + theSin * theN.x;
  theM(2, 0) = theT * theN.x * theN.z + theSin * theN.y;
  theM(2, 1) = theT * theN.y * theN.z - theSin * theN.x;
  theM(2, 2) = theT * theN.z * theN.z + theCos;
  return theM;
}

// Expects a unit quaternion, since the lengths are not divided out. For 90 degrees about z, z = w
// = 0.7071 and (0, 1) becomes 2 * 0.5 = 1, matching UMMatrixRotationAxis.
UMMatrix UMMatrixRotationQuaternion(const UMQuaternion& inQ) {
  const float theX = inQ.x, theY = inQ.y, theZ = inQ.z, theW = inQ.w;
  UMMatrix theM;
  theM(0, 0) = 1.0f - 2.0f * (theY * theY + theZ * theZ);
  theM(0, 1) = 2.0f * (theX * theY + theZ * theW);
  theM(0, 2) = 2.0f * (theX * theZ - theY * theW);
  theM(1, 0) = 2.0f * (theX * theY - theZ * theW);
  theM(1, 1) = 1.0f - 2.0f * (theX * theX + theZ * theZ);
  theM(1, 2) = 2.0f * (theY * theZ + theX * theW);
  theM(2, 0) = 2.0f * (theX * theZ + theY * theW);
  theM(2, 1) = 2.0f * (theY * theZ - theX * theW);
  theM(2, 2) = 1.0f - 2.0f * (theX * theX + theY * theY);
  return theM;
}

UMMatrix UMMatrixRotationYawPitchRoll(float inYaw, float inPitch, float inRoll) {
  return UMMatrixRotationZ(inRoll) * UMMatrixRotationX(inPitch) * UMMatrixRotationY(inYaw);
}

UMMatrix UMMatrixLookAtLH(const UMVector3& inEye, const UMVector3& inAt, const UMVector3& inUp) {
  const UMVector3 theZ = UMVec3Normalize(inAt - inEye);
  // inUp need not be perpendicular to the view direction, but must not be parallel to it: the
  // cross product would be zero and x and y would vanish. The y axis needs no normalising, being
  // the cross of two perpendicular unit vectors.
  const UMVector3 theX = UMVec3Normalize(UMVec3Cross(inUp, theZ));
  return UMViewFromAxes(theX, UMVec3Cross(theZ, theX), theZ, inEye);
}

UMMatrix UMMatrixLookAtRH(const UMVector3& inEye, const UMVector3& inAt, const UMVector3& inUp) {
  // Points from the target back to the eye, so what the camera looks at has negative z in view
  // space.
  const UMVector3 theZ = UMVec3Normalize(inEye - inAt);
  const UMVector3 theX = UMVec3Normalize(UMVec3Cross(inUp, theZ));
  return UMViewFromAxes(theX, UMVec3Cross(theZ, theX), theZ, inEye);
}

UMMatrix UMMatrixPerspectiveFovLH(float inFovY, float inAspect, float inNear, float inFar) {
  return UMPerspective(inFovY, inAspect, inNear, inFar, 1.0f);
}

UMMatrix UMMatrixPerspectiveFovRH(float inFovY, float inAspect, float inNear, float inFar) {
  UMMatrix theM = UMPerspective(inFovY, inAspect, inNear, inFar, -1.0f);
  theM(3, 2) = inNear * inFar / (inNear - inFar);
  return theM;
}

float UMQuaternionLength(const UMQuaternion& inQ) { return std::sqrt(UMQuaternionDot(inQ, inQ)); }

UMQuaternion UMQuaternionNormalize(const UMQuaternion& inQ) {
  const float theLength = UMQuaternionLength(inQ);
  // Written as a negated test so that a NaN length also gives the zero quaternion.
  if (!(theLength > 0.0f)) return {0, 0, 0, 0};
  return {inQ.x / theLength, inQ.y / theLength, inQ.z / theLength, inQ.w / theLength};
}

UMQuaternion UMQuaternionInverse(const UMQuaternion& inQ) {
  const float theLengthSq = UMQuaternionDot(inQ, inQ);
  if (!(theLengthSq > 0.0f)) return {0, 0, 0, 0};
  return {-inQ.x / theLengthSq, -inQ.y / theLengthSq, -inQ.z / theLengthSq, inQ.w / theLengthSq};
}

UMQuaternion UMQuaternionMultiply(const UMQuaternion& inFirst, const UMQuaternion& inThen) {
  // The product inThen * inFirst: the rotation on the right acts first.
  const UMQuaternion& theP = inThen;
  const UMQuaternion& theQ = inFirst;
  return {theP.w * theQ.x + theP.x * theQ.w + theP.y * theQ.z - theP.z * theQ.y,
          theP.w * theQ.y - theP.x * theQ.z + theP.y * theQ.w + theP.z * theQ.x,
          theP.w * theQ.z + theP.x * theQ.y - theP.y * theQ.x + theP.z * theQ.w,
          theP.w * theQ.w - theP.x * theQ.x - theP.y * theQ.y - theP.z * theQ.z};
}

UMQuaternion UMQuaternionRotationAxis(const UMVector3& inAxis, float inAngle) {
  const UMVector3 theN = UMVec3Normalize(inAxis);
  // A quaternion holds half the angle: 90 degrees about z gives (0, 0, 0.7071, 0.7071).
  const double theHalf = 0.5 * static_cast<double>(inAngle);
  const float theSin = static_cast<float>(UMSinDouble(theHalf));
  return {theN.x * theSin, theN.y * theSin, theN.z * theSin, static_cast<float>(UMCosDouble(theHalf))};
}

UMQuaternion UMQuaternionRotationMatrix(const UMMatrix& inM) {
  const float theTrace = inM(0, 0) + inM(1, 1) + inM(2, 2);
  UMQuaternion theQ;
  // The trace is 4w² - 1, so a positive one means |w| > 0.5. Otherwise the largest diagonal cell
  // picks the largest of x, y and z, at least 0.5 in size. Either way theS is about 2 or more, and
  // the divisions stay accurate.
  if (theTrace > 0.0f) {
    const float theS = 2.0f * std::sqrt(1.0f + theTrace);  // 4w
    theQ = {(inM(1, 2) - inM(2, 1)) / theS, (inM(2, 0) - inM(0, 2)) / theS, (inM(0, 1) - inM(1, 0)) / theS,
            0.25f * theS};
  } else if (inM(0, 0) >= inM(1, 1) && inM(0, 0) >= inM(2, 2)) {
    // A half turn about x has diagonal 1, -1, -1: theS = 2 * sqrt(4) = 4, giving x = 1 and the
    // rest 0.
    const float theS = 2.0f * std::sqrt(1.0f + inM(0, 0) - inM(1, 1) - inM(2, 2));  // 4x
    theQ = {0.25f * theS, (inM(0, 1) + inM(1, 0)) / theS, (inM(2, 0) + inM(0, 2)) / theS,
            (inM(1, 2) - inM(2, 1)) / theS};
  } else if (inM(1, 1) >= inM(2, 2)) {
    const float theS = 2.0f * std::sqrt(1.0f - inM(0, 0) + inM(1, 1) - inM(2, 2));  // 4y
    theQ = {(inM(0, 1) + inM(1, 0)) / theS, 0.25f * theS, (inM(1, 2) + inM(2, 1)) / theS,
            (inM(2, 0) - inM(0, 2)) / theS};
  } else {
    const float theS = 2.0f * std::sqrt(1.0f - inM(0, 0) - inM(1, 1) + inM(2, 2));  // 4z
    theQ = {(inM(2, 0) + inM(0, 2)) / theS, (inM(1, 2) + inM(2, 1)) / theS, 0.25f * theS,
            (inM(0, 1) - inM(1, 0)) / theS};
  }
  return theQ;
}

UMQuaternion UMQuaternionRotationYawPitchRoll(float inYaw, float inPitch, float inRoll) {
  const UMQuaternion theRoll = UMQuaternionRotationAxis({0, 0, 1}, inRoll);
  const UMQuaternion thePitch = UMQuaternionRotationAxis({1, 0, 0}, inPitch);
  const UMQuaternion theYaw = UMQuaternionRotationAxis({0, 1, 0}, inYaw);
  return UMQuaternionMultiply(UMQuaternionMultiply(theRoll, thePitch), theYaw);
}

UMQuaternion UMQuaternionSlerp(const UMQuaternion& inA, const UMQuaternion& inB, float inT) {
  double theCos = UMQuaternionDot(inA, inB);
  // q and -q are the same rotation, so a negative dot product is flipped, and inB's weight with
  // it, to take the shorter way round.
  const double theSign = theCos < 0.0 ? -1.0 : 1.0;
  theCos *= theSign;
  double theWeightA = 1.0 - inT;
  double theWeightB = inT;
  // Nearly equal rotations: the straight blend is exact enough and avoids
  // dividing by a vanishing sine.
  if (theCos < 0.9999) {
    const double theAngle = UMArcCosDouble(theCos);
    const double theSin = UMSinDouble(theAngle);
    // Both weights follow the arc at constant speed: for theAngle 90 degrees and inT 0.5 each is
    // sin 45 / 1 = 0.7071, and unit inputs give a unit result.
    theWeightA = UMSinDouble((1.0 - inT) * theAngle) / theSin;
    theWeightB = UMSinDouble(inT * theAngle) / theSin;
  }
  theWeightB *= theSign;
  return {static_cast<float>(theWeightA * inA.x + theWeightB * inB.x),
          static_cast<float>(theWeightA * inA.y + theWeightB * inB.y),
          static_cast<float>(theWeightA * inA.z + theWeightB * inB.z),
          static_cast<float>(theWeightA * inA.w + theWeightB * inB.w)};
}

void UMQuaternionToAxisAngle(const UMQuaternion& inQ, UMVector3& outAxis, float& outAngle) {
  outAxis = {inQ.x, inQ.y, inQ.z};
  // w is the cosine of half the angle, so w = 0 means a half turn and w = -1 gives 2 pi.
  outAngle = static_cast<float>(2.0 * UMArcCosDouble(inQ.w));
}
