// A placement in the world: a position and a yaw-pitch-roll rotation (radians),
// with the matrix they make, applied to points. Angles use UM's sine and
// cosine so that every machine computes alike.
#pragma once

#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"

class GETransformation {
 public:
  GETransformation() = default;
  /// Rotation about z (yaw), then y (pitch), then x (roll), then the move.
  void Set(const GE3DPoint& inPosition, float inYaw, float inPitch, float inRoll);
  void SetPosition(const GE3DPoint& inPosition);
  GE3DPoint GetPosition() const { return GE3DPoint(mMatrix(0, 3), mMatrix(1, 3), mMatrix(2, 3)); }
  const UMMatrix& GetMatrix() const { return mMatrix; }
  /// inPoint placed by this transformation.
  GE3DPoint Apply(const GE3DPoint& inPoint) const;
  bool operator==(const GETransformation&) const = default;

 private:
  UMMatrix mMatrix;  ///< rows act on column vectors; the last column is the position
};
