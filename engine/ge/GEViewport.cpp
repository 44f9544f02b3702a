// Conversions of the viewport between pixels, normalized coordinates and
// the world.
#include "engine/ge/GEViewport.h"

GEViewport::GEViewport() { UpdateProjection(); }

void GEViewport::SetCamera(const UMMatrix& inCameraToWorld) {
  UMMatrix theInverse;
  if (UMMatrixInverse(inCameraToWorld, theInverse)) {
    mWorldToCamera = theInverse;
    mEye = GE3DPoint(inCameraToWorld(3, 0), inCameraToWorld(3, 1), inCameraToWorld(3, 2));
  }
}

void GEViewport::SetViewRectangle(const GERectangle& inRectangle) { mRectangle = inRectangle; }

void GEViewport::SetFieldOfView(float inAngle) {
  mFieldOfView = inAngle;
  UpdateProjection();
}

void GEViewport::SetAspectRatio(float inAspect) {
  mAspect = inAspect;
  UpdateProjection();
}

void GEViewport::SetFrontClippingDistance(float inDistance) {
  mFront = inDistance;
  UpdateProjection();
}

void GEViewport::SetRearClippingDistance(float inDistance) {
  mRear = inDistance;
  UpdateProjection();
}

void GEViewport::UpdateProjection() { mProjection = UMMatrixPerspectiveFovLH(mFieldOfView, mAspect, mFront, mRear); }

bool GEViewport::ConvertPixelToNormalizedXY(const GE2DPoint& inPixel, GE2DPoint& outNormalized) const {
  const float theWidth = static_cast<float>(mRectangle.mRight - mRectangle.mLeft);
  const float theHeight = static_cast<float>(mRectangle.mBottom - mRectangle.mTop);
  if (theWidth <= 0.0f || theHeight <= 0.0f) return false;
  outNormalized.x = (inPixel.x - static_cast<float>(mRectangle.mLeft)) / theWidth * 2.0f - 1.0f;
  outNormalized.y = 1.0f - (inPixel.y - static_cast<float>(mRectangle.mTop)) / theHeight * 2.0f;
  return true;
}

bool GEViewport::ConvertNormalizedToWorld(const GE3DPoint& inNormalized, GE3DPoint& outWorld) const {
  UMMatrix theInverse;
  if (!UMMatrixInverse(mWorldToCamera * mProjection, theInverse)) return false;
  outWorld = UMVec3TransformCoord(inNormalized, theInverse);
  return true;
}

bool GEViewport::ConvertWorldToPixel(const GE3DPoint& inWorld, GE2DPoint& outPixel) const {
  const UMVector4 theClip = UMVec3Transform(inWorld, mWorldToCamera * mProjection);
  if (theClip.w <= 0.0f) return false;
  const float theX = theClip.x / theClip.w;
  const float theY = theClip.y / theClip.w;
  outPixel.x = static_cast<float>(mRectangle.mLeft) +
               (theX + 1.0f) * 0.5f * static_cast<float>(mRectangle.mRight - mRectangle.mLeft);
  outPixel.y = static_cast<float>(mRectangle.mTop) +
               (1.0f - theY) * 0.5f * static_cast<float>(mRectangle.mBottom - mRectangle.mTop);
  return true;
}

GE3DPoint GEViewport::ConvertWorldToCamera(const GE3DPoint& inWorld) const {
  return UMVec3TransformCoord(inWorld, mWorldToCamera);
}

GE3DPoint GEViewport::ConvertCameraToNormalized(const GE3DPoint& inCamera) const {
  const UMVector4 theClip = UMVec3Transform(inCamera, mProjection);
  if (theClip.w == 0.0f) return GE3DPoint{0.0f, 0.0f, inCamera.z};
  return GE3DPoint{theClip.x / theClip.w, theClip.y / theClip.w, inCamera.z};
}
