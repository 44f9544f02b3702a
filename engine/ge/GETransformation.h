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
  // Rotations without a move, the matrix as a whole and a spin in the
  // placement's own frame, for effect drawing.
  void SetFastOrientationYPR(float inYaw, float inPitch, float inRoll) { Set(GE3DPoint(), inYaw, inPitch, inRoll); }
  void SetMatrix(const UMMatrix& inMatrix) { mMatrix = inMatrix; }
  /// Turns the placement by inRoll about its own y axis (the axis a sprite
  /// faces along), keeping its position.
  void ApplyRoll(float inRoll);
  /// inVector turned by the rotation alone.
  GEVector Rotate(const GEVector& inVector) const;

  // Viewer orientations: forward is the local +y axis, x points right and z
  // up. Yaw turns about the world's z axis, pitch about the local x axis
  // (negative looks down), roll about the forward axis.
  /// Sets the rotation (the position is kept).
  void SetOrientationYPR(float inYaw, float inPitch, float inRoll);
  /// Turns the rotation by yaw, pitch and roll in the placement's own frame
  /// (the position is kept).
  void Rotate(float inYaw, float inPitch, float inRoll);
  /// The local axis inIndex (0 x, 1 forward, 2 up) in world space.
  GEVector GetAxis(int inIndex) const { return GEVector(mMatrix(0, inIndex), mMatrix(1, inIndex), mMatrix(2, inIndex)); }
  /// The yaw and pitch of the forward axis and the roll about it.
  void ConvertToOrientation(float& outYaw, float& outPitch, float& outRoll) const;
  /// This placement's rotation applied after inFirst's: the product whose
  /// rotation turns by inFirst, then by this; the position is this one's
  /// plus inFirst's turned by this rotation.
  GETransformation operator*(const GETransformation& inFirst) const;

 private:
  UMMatrix mMatrix;  ///< rows act on column vectors; the last column is the position
};
