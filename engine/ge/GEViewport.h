// A viewport: the camera, the projection and the pixel rectangle it draws
// into, with the conversions between pixels, normalized device coordinates
// and the world. Normalized x and y run from -1 to 1 (y up), depth from 0 at
// the front clipping plane to 1 at the rear one.
#pragma once

#include "engine/ge/GETypes.h"
#include "engine/um/UMTypes.h"

struct GE3DPlane;

class GEViewport {
 public:
  GEViewport();

  /// The camera's world transformation (its position in the fourth row).
  void SetCamera(const UMMatrix& inCameraToWorld);
  void SetViewRectangle(const GERectangle& inRectangle);
  const GERectangle& GetViewRectangle() const { return mRectangle; }
  /// Full vertical angle, radians.
  void SetFieldOfView(float inAngle);
  float GetFieldOfView() const { return mFieldOfView; }
  void SetAspectRatio(float inAspect);
  void SetFrontClippingDistance(float inDistance);
  void SetRearClippingDistance(float inDistance);
  float GetFrontClippingDistance() const { return mFront; }
  /// The far distance: depths are measured against it.
  float GetRearClippingDistance() const { return mRear; }
  float GetAspectRatio() const { return mAspect; }
  const UMMatrix& GetWorldToCamera() const { return mWorldToCamera; }
  /// Camera space to clip space (row vectors, as the world-to-camera matrix).
  const UMMatrix& GetProjection() const { return mProjection; }
  /// The camera's position in the world.
  const GE3DPoint& GetEyePosition() const { return mEye; }

  /// Pixel to normalized x and y; false when the rectangle is empty.
  bool ConvertPixelToNormalizedXY(const GE2DPoint& inPixel, GE2DPoint& outNormalized) const;
  /// The world point at normalized (x, y) and depth; false when the
  /// transformation cannot be inverted.
  bool ConvertNormalizedToWorld(const GE3DPoint& inNormalized, GE3DPoint& outWorld) const;
  /// The pixel where a world point shows; false when it lies behind the eye.
  bool ConvertWorldToPixel(const GE3DPoint& inWorld, GE2DPoint& outPixel) const;
  /// The world point in the camera's space (z: the distance ahead of the eye).
  GE3DPoint ConvertWorldToCamera(const GE3DPoint& inWorld) const;
  /// A camera-space point to normalized x and y (mirrored for a point
  /// behind the eye, as the projection divides by its depth) and its depth
  /// in camera units; x and y are 0 at the eye's plane.
  GE3DPoint ConvertCameraToNormalized(const GE3DPoint& inCamera) const;
  /// The six planes of the view volume through the pixel rectangle (its
  /// corners in either order), each keeping the volume's inside: 0 the
  /// front clipping plane, 1 the rear one, 2 to 5 the left, right, top and
  /// bottom sides. False when the rectangle or the camera cannot be
  /// converted.
  bool GetFrustrumWorldPlanes(const GERectangle& inRectangle, GE3DPlane (&outPlanes)[6]) const;

 private:
  void UpdateProjection();

  UMMatrix mWorldToCamera;
  UMMatrix mProjection;
  GE3DPoint mEye{0.0f, 0.0f, 0.0f};
  GERectangle mRectangle{0, 0, 639, 479};
  float mFieldOfView = 0.785398f;
  float mAspect = 4.0f / 3.0f;
  float mFront = 1.0f;
  float mRear = 1000.0f;
};
