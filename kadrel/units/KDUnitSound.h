// Volume, pan and pitch of a sound from where it is: seen through the main
// camera while the local player has the point in sight, and the Doppler
// pitch of a moving unit. Presentation only: nothing here changes the game.
#pragma once

#include "engine/ge/GETypes.h"

class GEViewport;
class KDComplexUnit;

/// The camera sounds are heard through and the listener's place; the
/// camera code keeps them (presentation, interface thread).
struct KDSoundView {
  const GEViewport* mCamera = nullptr;  ///< not owned; null: nothing is heard
  GE3DPoint mListener{0.0f, 0.0f, 0.0f};
};
extern KDSoundView gSoundView;

/// The view rule: pan from the normalized x (mirrored behind the eye),
/// volume from how far x and y lie outside the view beyond 5 tiles of the
/// listener and from the depth z; pitch 1. The volume is clamped to
/// [0, 1] and to the maximum.
void KDComputeViewSoundParameters(float inX, float inY, float inZ, float inListenerDistanceSquared, float inMaxVolume,
                                  float& outVolume, float& outPan, float& outPitch);
/// The sound at the point through the camera.
float* KDComputeCameraSoundParameters(const GEViewport& inCamera, float inMaxVolume, const GE3DPoint& inPoint,
                                      float& outVolume, float& outPan, float& outPitch);
/// Null without a map; silent (volume 0, pan 0, pitch 1) unless the local
/// player sees the point's tile and a camera is set.
float* KDGetPositionalSoundParameters(float inMaxVolume, const GE3DPoint& inPoint, float& outVolume, float& outPan,
                                      float& outPitch);
/// The pitch factor of a unit moving relative to the listener; nothing is
/// written while the unit stands, without the sound's speed flag, or when
/// the factor would not be a finite number (at 20 tiles a second and
/// above).
void KDGetDopplerFactor(const KDComplexUnit& inUnit, const float& inSpeedFlag, float& ioFactor);
