// Conversions of the viewport between pixels, normalized coordinates and
// the world.
#include "engine/ge/GEViewport.h"

#include <algorithm>

#include "engine/ge/GE3DPlane.h"

// Keeps the inverted camera matrix, the projection and the pixel rectangle, and chains them to
// carry points between world, camera, normalized and pixel space. Vectors are rows, so
// world-to-camera stands left of the projection in each product. Setters of the lens values
// rebuild the projection at once, so conversions need no separate update call. The view volume's
// planes are found by carrying rectangle corners back into the world.
GEViewport::GEViewport() { UpdateProjection(); }

void GEViewport::SetCamera(const UMMatrix& inCameraToWorld) {
  UMMatrix theInverse;
  // A matrix without an inverse leaves both the old camera and the old eye in place, so the two
  // keep matching.
  if (UMMatrixInverse(inCameraToWorld, theInverse)) {
    mWorldToCamera = theInverse;
    mEye = GE3DPoint(inCameraToWorld(3, 0), inCameraToWorld(3, 1), inCameraToWorld(3, 2));
  }
}

// Does not touch the aspect ratio: a caller that changes the rectangle's shape sets that
// separately.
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
  // Plain difference of the edges, without adding one: with the default 0 to 639, pixel 0 gives -1
  // and pixel 639 gives exactly 1.
  const float theWidth = static_cast<float>(mRectangle.mRight - mRectangle.mLeft);
  const float theHeight = static_cast<float>(mRectangle.mBottom - mRectangle.mTop);
  if (theWidth <= 0.0f || theHeight <= 0.0f) return false;
  outNormalized.x = (inPixel.x - static_cast<float>(mRectangle.mLeft)) / theWidth * 2.0f - 1.0f;
  // Pixel y grows downwards and normalized y upwards, so the top edge maps to 1.
  outNormalized.y = 1.0f - (inPixel.y - static_cast<float>(mRectangle.mTop)) / theHeight * 2.0f;
  return true;
}

bool GEViewport::ConvertNormalizedToWorld(const GE3DPoint& inNormalized, GE3DPoint& outWorld) const {
  UMMatrix theInverse;
  // Inverts the combined matrix on each call, undoing projection and camera in one step.
  if (!UMMatrixInverse(mWorldToCamera * mProjection, theInverse)) return false;
  outWorld = UMVec3TransformCoord(inNormalized, theInverse);
  return true;
}

bool GEViewport::ConvertWorldToPixel(const GE3DPoint& inWorld, GE2DPoint& outPixel) const {
  const UMVector4 theClip = UMVec3Transform(inWorld, mWorldToCamera * mProjection);
  // For this projection w is the depth ahead of the eye; dividing by a negative one would mirror
  // the point onto the screen. The clipping distances and the rectangle's edges are not tested, so
  // the pixel may lie outside the view.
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
  // Guards the division at the eye's plane. Either way z stays the camera depth, not the projected
  // 0 to 1 value.
  if (theClip.w == 0.0f) return GE3DPoint{0.0f, 0.0f, inCamera.z};
  return GE3DPoint{theClip.x / theClip.w, theClip.y / theClip.w, inCamera.z};
}

bool GEViewport::GetFrustrumWorldPlanes(const GERectangle& inRectangle, GE3DPlane (&outPlanes)[6]) const {
  const float theLeft = static_cast<float>(std::min(inRectangle.mLeft, inRectangle.mRight));
  const float theRight = static_cast<float>(std::max(inRectangle.mLeft, inRectangle.mRight));
  const float theTop = static_cast<float>(std::min(inRectangle.mTop, inRectangle.mBottom));
  const float theBottom = static_cast<float>(std::max(inRectangle.mTop, inRectangle.mBottom));
  // Corners in screen order: top left, top right, bottom right, bottom left.
  const GE2DPoint thePixels[4] = {{theLeft, theTop}, {theRight, theTop}, {theRight, theBottom}, {theLeft, theBottom}};
  GE3DPoint theNear[4], theFar[4];
  for (int i = 0; i < 4; ++i) {
    GE2DPoint theNormalized;
    // Pixels are measured against the viewport's own rectangle, so inRectangle may be just a part
    // of the view. A failure returns before any plane is written.
    if (!ConvertPixelToNormalizedXY(thePixels[i], theNormalized) ||
        !ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 0.0f}, theNear[i]) ||
        !ConvertNormalizedToWorld({theNormalized.x, theNormalized.y, 1.0f}, theFar[i])) {
      return false;
    }
  }
  UMVector3 theCentre{0.0f, 0.0f, 0.0f};
  // One eighth of each of the eight corners, summed, is their mean, a reference point for the
  // inside.
  for (int i = 0; i < 4; ++i) theCentre = theCentre + (GEAsUM(theNear[i]) + GEAsUM(theFar[i])) * 0.125f;
  // Each plane through three of the corners, turned so that the volume's
  // centre lies on its kept side; a degenerate plane keeps everything.
  const auto Through = [&theCentre](const GE3DPoint& inA, const GE3DPoint& inB, const GE3DPoint& inC) {
    UMVector3 theNormal = UMVec3Cross(GEAsUM(inB) - GEAsUM(inA), GEAsUM(inC) - GEAsUM(inA));
    const float theLength = UMVec3Length(theNormal);
    // Coinciding corners, as in a rectangle of no width, give a zero cross product, which must not
    // be divided by.
    if (theLength == 0.0f) return GE3DPlane(inA, GEVector(0.0f, 0.0f, 0.0f));
    theNormal = theNormal / theLength;
    GE3DPlane thePlane(inA, GEVector(theNormal));
    // The sign of the cross product depends on the order of the corners, so the side is settled by
    // testing the centre and not by careful ordering.
    if (thePlane.GetDistance(GE3DPoint(theCentre)) < 0.0f) thePlane = GE3DPlane(inA, GEVector(theNormal * -1.0f));
    return thePlane;
  };
  outPlanes[0] = Through(theNear[0], theNear[1], theNear[2]);
  outPlanes[1] = Through(theFar[0], theFar[1], theFar[2]);
  // Each side plane takes two near corners of its edge and one far corner; the index order is the
  // one callers rely on.
  outPlanes[2] = Through(theNear[3], theNear[0], theFar[0]);  // left
  outPlanes[3] = Through(theNear[1], theNear[2], theFar[2]);  // right
  outPlanes[4] = Through(theNear[0], theNear[1], theFar[1]);  // top
  outPlanes[5] = Through(theNear[2], theNear[3], theFar[3]);  // bottom
  return true;
}
