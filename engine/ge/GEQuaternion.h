// A rotation as a unit quaternion, for easing between two orientations.
// It converts to and from the rotation of a GETransformation (whose
// columns are the turned axes); positions are not carried.
#pragma once

#include "engine/um/UMTypes.h"

class GETransformation;

struct GEQuaternion : UMQuaternion {
  GEQuaternion() = default;
  GEQuaternion(const UMQuaternion& inQ) : UMQuaternion(inQ) {}  // NOLINT: the maths returns UMQuaternion

  /// The rotation of inTransformation (its position ignored).
  void ConvertFrom(const GETransformation& inTransformation);
  /// Writes the rotation into outTransformation; its position becomes 0.
  void ConvertTo(GETransformation& outTransformation) const;
  /// The rotation a fraction inT of the way from inFrom to inTo along the
  /// shorter arc.
  static GEQuaternion Slerp(const GEQuaternion& inFrom, const GEQuaternion& inTo, float inT);
};
