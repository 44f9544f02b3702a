// The camera control's look-at point and the view it gives.
#include "kadrel/core/KDCameraControl.h"

#include <cmath>

#include "kadrel/graphics/KDRenderObject.h"

KDCameraControl gCameraControl;

namespace {
/// The camera looks down at this angle from the horizontal, radians, from
/// this far away at zoom 1.
constexpr float kkdCameraPitch = 0.9f;
constexpr float kkdCameraDistance = 24.0f;
}  // namespace

void KDCameraControl::CenterOnPoint(const GE3DPoint& inPoint) {
  mLookAt = inPoint;
  ApplyToView();
}

void KDCameraControl::Scroll(float inDX, float inDY) {
  mLookAt.x += inDX;
  mLookAt.y += inDY;
  ApplyToView();
}

void KDCameraControl::ApplyToView() const {
  const float theCos = std::cos(kkdCameraPitch);
  const float theSin = std::sin(kkdCameraPitch);
  const float theDistance = kkdCameraDistance * mZoom;
  UMMatrix theCamera;
  // Rows: right, up, forward (towards +y and down), then the eye.
  theCamera(1, 1) = theSin;
  theCamera(1, 2) = theCos;
  theCamera(2, 1) = theCos;
  theCamera(2, 2) = -theSin;
  theCamera(3, 0) = mLookAt.x;
  theCamera(3, 1) = mLookAt.y - theCos * theDistance;
  theCamera(3, 2) = mLookAt.z + theSin * theDistance;
  KDRenderObject::SetViewCamera(theCamera);
}
