// Positional sound parameters and the Doppler factor.
#include "kadrel/units/KDUnitSound.h"

#include <algorithm>
#include <cmath>

#include "engine/ge/GEViewport.h"
#include "kadrel/map/KDMap.h"
#include "kadrel/map/KDTileVisibility.h"
#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/world/KDWorld.h"

// Turns a point in the world into the volume, pan and pitch of a sound.
// KDGetPositionalSoundParameters decides whether the local player can hear the point at all,
// KDComputeCameraSoundParameters projects it through the camera and measures its distance to the
// listener, and KDComputeViewSoundParameters applies the rules to those numbers.
// KDGetDopplerFactor stands apart and shares only the listener's place in gSoundView, which must
// be kept current for both.
KDSoundView gSoundView;

namespace {

// Stretches the range 0.25 to 1 over a pan of 0 to 1: an x of 0.625 gives 0.375 / 0.75 = 0.5.
constexpr float kPanFactor = 1.0f / (1.0f - 0.25f);
constexpr float kEdgeFactor = 1.0f / 0.25f;
constexpr float kBehindFactor = 1.0f / 4.0f;

/// Normalised, or zero when every component lies within ±0.0001.
GE3DPoint NormalOrZero(const GE3DPoint& inV) {
  // The test keeps the division below away from a zero length.
  if (std::fabs(inV.x) <= 0.0001f && std::fabs(inV.y) <= 0.0001f && std::fabs(inV.z) <= 0.0001f) {
    return GE3DPoint{0.0f, 0.0f, 0.0f};
  }
  const float theLength = std::sqrt(inV.x * inV.x + inV.y * inV.y + inV.z * inV.z);
  return GE3DPoint{inV.x / theLength, inV.y / theLength, inV.z / theLength};
}

/// How much of the volume is left past an edge of the view.
float EdgeVolume(float inCoordinate) {
  // The volume reaches 0 a quarter past the edge: 1.125 gives 0.5 and 1.25 gives 0. Beyond that it
  // is negative until the caller clamps it.
  if (inCoordinate < -1.0f) return 1.0f - kEdgeFactor * (-inCoordinate - 1.0f);
  if (inCoordinate > 1.0f) return 1.0f - kEdgeFactor * (inCoordinate - 1.0f);
  return 1.0f;
}

}  // namespace

void KDComputeViewSoundParameters(float inX, float inY, float inZ, float inListenerDistanceSquared, float inMaxVolume,
                                  float& outVolume, float& outPan, float& outPitch) {
  const float b = inZ < 0.0f ? -inX : inX;
  float thePan = 0.0f;
  if (b < -0.25f) thePan = -kPanFactor * (-b - 0.25f);
  if (b > 0.25f) thePan = kPanFactor * (b - 0.25f);
  float v = 1.0f, c = 1.0f;
  // The distance is squared, so 25 stands for 5 tiles. Nearer than that v and c stay 1 and only
  // the depth can lower the volume.
  if (inListenerDistanceSquared > 25.0f) {
    v = EdgeVolume(inX);
    c = EdgeVolume(inY);
    v = std::min(v, c);
  }
  // Behind the eye the volume fades over 4 units, so a z of -2 gives 0.5. In front it is untouched
  // up to 27, then falls to 0.5 at 31 and 0 at 35.
  if (inZ < 0.0f) {
    c = -inZ > 4.0f ? 0.0f : 1.0f - (-inZ) * kBehindFactor;
  } else if (inZ >= 27.0f) {
    c = (35.0f - inZ) * 0.125f;
  }
  v = std::min(v, c);
  outPitch = 1.0f;
  outPan = std::clamp(thePan, -1.0f, 1.0f);
  // The maximum is a cap and not a scale: with a maximum of 0.5, 0.8 becomes 0.5 and 0.3 stays
  // 0.3.
  outVolume = std::min(std::clamp(v, 0.0f, 1.0f), inMaxVolume);
}

float* KDComputeCameraSoundParameters(const GEViewport& inCamera, float inMaxVolume, const GE3DPoint& inPoint,
                                      float& outVolume, float& outPan, float& outPitch) {
  const GE3DPoint theView = inCamera.ConvertCameraToNormalized(inCamera.ConvertWorldToCamera(inPoint));
  const GE3DPoint& l = gSoundView.mListener;
  const float theDistance = (inPoint.x - l.x) * (inPoint.x - l.x) + (inPoint.y - l.y) * (inPoint.y - l.y) +
                            (inPoint.z - l.z) * (inPoint.z - l.z);
  KDComputeViewSoundParameters(theView.x, theView.y, theView.z, theDistance, inMaxVolume, outVolume, outPan, outPitch);
  return &outVolume;
}

float* KDGetPositionalSoundParameters(float inMaxVolume, const GE3DPoint& inPoint, float& outVolume, float& outPan,
                                      float& outPitch) {
  const KDMap* theMap = static_cast<const KDMap*>(gWorld.mMap);
  // The outputs are not written on this path, so test the pointer before reading them.
  if (theMap == nullptr) return nullptr;
  int32_t theX = 0, theY = 0;
  const RTSTile* theTile = gWorld.mMap->GetClosestTile(inPoint, theX, theY);
  const KDPlayer* theLocal = gWorld.GetLocalPlayer();
  if (theTile != nullptr && theLocal != nullptr && gSoundView.mCamera != nullptr &&
      KDTileIsVisibleTo(*theMap, theTile, *theLocal)) {
    return KDComputeCameraSoundParameters(*gSoundView.mCamera, inMaxVolume, inPoint, outVolume, outPan, outPitch);
  }
  outVolume = 0.0f;
  outPan = 0.0f;
  outPitch = 1.0f;
  return &outVolume;
}

void KDGetDopplerFactor(const KDComplexUnit& inUnit, const float& inSpeedFlag, float& ioFactor) {
  const float v = inUnit.mCurrentSpeed;
  // Written as negated comparisons so that a NaN speed or flag also leaves here.
  if (!(inSpeedFlag > 0.0f) || !(v > 0.0f)) return;
  const GE3DPoint p = inUnit.GetPosition();
  const GE3DPoint& l = gSoundView.mListener;
  const GE3DPoint L = NormalOrZero(GE3DPoint{l.x - p.x, l.y - p.y, l.z - p.z});
  const UMVector3 theMove = UMVec3TransformNormal(UMVector3{0.0f, v, 0.0f}, inUnit.mModelTransformation);
  const GE3DPoint V = NormalOrZero(GE3DPoint{theMove.x, theMove.y, theMove.z});
  // The cosine between the movement and the direction to the listener: 1 straight towards it, -1
  // straight away.
  const float D = L.x * V.x + L.y * V.y + L.z * V.z;
  // The speed as a share of 20 tiles a second; 0.0025 below is 0.05 squared. At a speed of 2, B is
  // 0.1 and C about 0.995, which gives a factor of about 1.13 for D = 1 and 0.92 for D = -1.
  const float B = v * 0.05f;
  const float C = std::sqrt(1.0f - v * v * 0.0025f);
  // Above 20 tiles a second the root is of a negative number, and at 20
  // the divisor can be 0: the pitch then stays as it is.
  const float theShift = (B + D) / (1.0f - B * D);
  if (!std::isfinite(theShift)) return;
  const float theFactor = C / (1.0f - B * theShift);
  if (std::isfinite(theFactor)) ioFactor = theFactor;
}
