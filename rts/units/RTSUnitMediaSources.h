// What a unit descriptor needs of the effect-definition and sound-definition
// caches while it acquires and releases its media. The effect and sound
// components answer these with their own managers, so that the descriptor
// needs nothing of their classes but the names.
#pragma once

#include "engine/u/UWideString.h"

class RTSEffect;
class RTSSound;

class RTSUnitEffectSource {
 public:
  virtual ~RTSUnitEffectSource() = default;
  /// The effect definition named inName with one reference for the caller
  /// and its data loaded, or null. inBloodFlag picks the no-blood variant.
  virtual RTSEffect* AcquireEffect(const UWideString& inName, bool inBloodFlag) = 0;
  /// Unloads the definition's data and gives the reference back.
  virtual void ReleaseEffect(RTSEffect* inEffect) = 0;
};

class RTSUnitSoundSource {
 public:
  virtual ~RTSUnitSoundSource() = default;
  /// The sound definition named inName with one reference for the caller and
  /// its data loaded, or null.
  virtual RTSSound* AcquireSound(const UWideString& inName) = 0;
  virtual void ReleaseSound(RTSSound* inSound) = 0;
};
