// Quaternions to and from rotation matrices, and their easing.
#include "engine/ge/GEQuaternion.h"

#include <cmath>

#include "engine/ge/GETransformation.h"

// Turns the rotation part of a matrix into a unit quaternion and back, using the same
// column-vector layout both ways, so the signs of the paired differences here must match those in
// ConvertTo. Slerp blends two such quaternions.
void GEQuaternion::ConvertFrom(const GETransformation& inTransformation) {
  const UMMatrix& m = inTransformation.GetMatrix();
  const float theTrace = m(0, 0) + m(1, 1) + m(2, 2);
  // The largest of w, x, y, z is found first so that no division is by a
  // small number.
  if (theTrace > 0.0f) {
    // The trace is 4w² - 1, so s is 4w, and m(2, 1) - m(1, 2), which is 4xw, divided by s leaves
    // x. The identity has trace 3, giving s = 4 and w = 1.
    const float s = std::sqrt(theTrace + 1.0f) * 2.0f;
    w = 0.25f * s;
    x = (m(2, 1) - m(1, 2)) / s;
    y = (m(0, 2) - m(2, 0)) / s;
    z = (m(1, 0) - m(0, 1)) / s;
  } else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2)) {
    // Here s is 4x. A half turn about x has the diagonal 1, -1, -1, so s = 4, x = 1 and the rest
    // are 0.
    const float s = std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2)) * 2.0f;
    w = (m(2, 1) - m(1, 2)) / s;
    x = 0.25f * s;
    y = (m(0, 1) + m(1, 0)) / s;
    z = (m(0, 2) + m(2, 0)) / s;
  } else if (m(1, 1) > m(2, 2)) {
    const float s = std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2)) * 2.0f;
    w = (m(0, 2) - m(2, 0)) / s;
    x = (m(0, 1) + m(1, 0)) / s;
    y = 0.25f * s;
    z = (m(1, 2) + m(2, 1)) / s;
  } else {
    const float s = std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1)) * 2.0f;
    w = (m(1, 0) - m(0, 1)) / s;
    x = (m(0, 2) + m(2, 0)) / s;
    y = (m(1, 2) + m(2, 1)) / s;
    z = 0.25f * s;
  }
  // Takes out the rounding left in the matrix, because ConvertTo's formulas give a pure rotation
  // only for unit length.
  static_cast<UMQuaternion&>(*this) = UMQuaternionNormalize(*this);
}

void GEQuaternion::ConvertTo(GETransformation& outTransformation) const {
  UMMatrix m;
  m(0, 0) = 1.0f - 2.0f * (y * y + z * z);
  m(0, 1) = 2.0f * (x * y - z * w);
  m(0, 2) = 2.0f * (x * z + y * w);
  m(1, 0) = 2.0f * (x * y + z * w);
  m(1, 1) = 1.0f - 2.0f * (x * x + z * z);
  m(1, 2) = 2.0f * (y * z - x * w);
  m(2, 0) = 2.0f * (x * z - y * w);
  m(2, 1) = 2.0f * (y * z + x * w);
  m(2, 2) = 1.0f - 2.0f * (x * x + y * y);
  outTransformation.SetMatrix(m);
}

GEQuaternion GEQuaternion::Slerp(const GEQuaternion& inFrom, const GEQuaternion& inTo, float inT) {
  return UMQuaternionSlerp(inFrom, inTo, inT);
}
