// Placements: the matrix of a yaw-pitch-roll rotation and a move.
#include "engine/ge/GETransformation.h"

#include <algorithm>
#include <cmath>

#include "engine/um/UMFastMath.h"

// Builds and combines placements held as a matrix whose first three columns are the turned axes
// and whose fourth is the position. Set and SetOrientationYPR fill the rotation in different axis
// orders, so the same three angles give different turns in each, and ConvertToOrientation undoes
// only the second. Points get the rotation and the move, vectors the rotation alone.
void GETransformation::Set(const GE3DPoint& inPosition, float inYaw, float inPitch, float inRoll) {
  const float cy = UMFastCosFullFunction(inYaw), sy = UMFastSinFullFunction(inYaw);
  const float cp = UMFastCosFullFunction(inPitch), sp = UMFastSinFullFunction(inPitch);
  const float cr = UMFastCosFullFunction(inRoll), sr = UMFastSinFullFunction(inRoll);
  // Rz(yaw) * Ry(pitch) * Rx(roll)
  mMatrix = UMMatrix{};
  mMatrix(0, 0) = cy * cp;
  mMatrix(0, 1) = cy * sp * sr - sy * cr;
  mMatrix(0, 2) = cy * sp * cr + sy * sr;
  mMatrix(1, 0) = sy * cp;
  mMatrix(1, 1) = sy * sp * sr + cy * cr;
  mMatrix(1, 2) = sy * sp * cr - cy * sr;
  mMatrix(2, 0) = -sp;
  mMatrix(2, 1) = cp * sr;
  mMatrix(2, 2) = cp * cr;
  SetPosition(inPosition);
}

void GETransformation::SetPosition(const GE3DPoint& inPosition) {
  mMatrix(0, 3) = inPosition.x;
  mMatrix(1, 3) = inPosition.y;
  mMatrix(2, 3) = inPosition.z;
}

GE3DPoint GETransformation::Apply(const GE3DPoint& inPoint) const {
  GE3DPoint theResult;
  theResult.x = mMatrix(0, 0) * inPoint.x + mMatrix(0, 1) * inPoint.y + mMatrix(0, 2) * inPoint.z + mMatrix(0, 3);
  theResult.y = mMatrix(1, 0) * inPoint.x + mMatrix(1, 1) * inPoint.y + mMatrix(1, 2) * inPoint.z + mMatrix(1, 3);
  theResult.z = mMatrix(2, 0) * inPoint.x + mMatrix(2, 1) * inPoint.y + mMatrix(2, 2) * inPoint.z + mMatrix(2, 3);
  return theResult;
}

void GETransformation::ApplyRoll(float inRoll) {
  const float theCos = UMFastCosFullFunction(inRoll), theSin = UMFastSinFullFunction(inRoll);
  for (int theRow = 0; theRow < 3; ++theRow) {
    // Both old values are read before either is overwritten. Mixing columns 0 and 2 multiplies by
    // a y rotation on the right, which makes the turn local; the y axis and the position stay
    // untouched.
    const float theX = mMatrix(theRow, 0), theZ = mMatrix(theRow, 2);
    mMatrix(theRow, 0) = theX * theCos - theZ * theSin;
    mMatrix(theRow, 2) = theX * theSin + theZ * theCos;
  }
}

GEVector GETransformation::Rotate(const GEVector& inVector) const {
  return GEVector(mMatrix(0, 0) * inVector.x + mMatrix(0, 1) * inVector.y + mMatrix(0, 2) * inVector.z,
                  mMatrix(1, 0) * inVector.x + mMatrix(1, 1) * inVector.y + mMatrix(1, 2) * inVector.z,
                  mMatrix(2, 0) * inVector.x + mMatrix(2, 1) * inVector.y + mMatrix(2, 2) * inVector.z);
}

// Writes the nine rotation elements only, so the position survives, unlike in Set. A yaw of a
// quarter turn alone gives the forward column (-1, 0, 0).
void GETransformation::SetOrientationYPR(float inYaw, float inPitch, float inRoll) {
  const float cy = UMFastCosFullFunction(inYaw), sy = UMFastSinFullFunction(inYaw);
  const float cp = UMFastCosFullFunction(inPitch), sp = UMFastSinFullFunction(inPitch);
  const float cr = UMFastCosFullFunction(inRoll), sr = UMFastSinFullFunction(inRoll);
  // Rz(yaw) * Rx(pitch) * Ry(roll): the columns are the turned axes.
  mMatrix(0, 0) = cy * cr - sy * sp * sr;
  mMatrix(1, 0) = sy * cr + cy * sp * sr;
  mMatrix(2, 0) = -cp * sr;
  mMatrix(0, 1) = -sy * cp;
  mMatrix(1, 1) = cy * cp;
  mMatrix(2, 1) = sp;
  mMatrix(0, 2) = cy * sr + sy * sp * cr;
  mMatrix(1, 2) = sy * sr - cy * sp * cr;
  mMatrix(2, 2) = cp * cr;
}

void GETransformation::Rotate(float inYaw, float inPitch, float inRoll) {
  GETransformation theTurn;
  theTurn.SetOrientationYPR(inYaw, inPitch, inRoll);
  // Copied before the assignment below and put back after it, so the position stays exact whatever
  // the product's fourth column holds.
  const GE3DPoint thePosition = GetPosition();
  *this = *this * theTurn;
  SetPosition(thePosition);
}

void GETransformation::ConvertToOrientation(float& outYaw, float& outPitch, float& outRoll) const {
  const GEVector theForward = GetAxis(1);
  outYaw = UMArcTan2(-theForward.x, theForward.y);
  // Rounding can push the component just past 1, where the arc cosine is undefined, hence the
  // clamp. For a pitch of -0.5 the forward z is -0.479, its negative has the arc cosine 1.071, and
  // less half pi that is -0.5.
  outPitch = UMArcCos(std::clamp(-theForward.z, -1.0f, 1.0f)) - kumHalfPi;
  // The roll tips the x axis out of the level plane.
  const GEVector theRight = GetAxis(0);
  const GEVector theUp = GetAxis(2);
  // Both arguments carry the cosine of the pitch, which cancels while it is positive. Looking
  // straight up or down it is zero, and yaw and roll can no longer be told apart.
  outRoll = UMArcTan2(-theRight.z, theUp.z);
}

GETransformation GETransformation::operator*(const GETransformation& inFirst) const {
  GETransformation theResult;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The fourth column starts from this placement's own position, so applying the product to a
      // point equals applying inFirst and then this, up to rounding.
      float theSum = c == 3 ? mMatrix(r, 3) : 0.0f;
      for (int k = 0; k < 3; ++k) theSum += mMatrix(r, k) * inFirst.mMatrix(k, c);
      theResult.mMatrix(r, c) = theSum;
    }
  }
  return theResult;
}
