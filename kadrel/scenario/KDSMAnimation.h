// One running scenario animation: the units it holds, the timed steps of
// model animation slots they play, and its sound. Owned by the scenario's
// animation manager; simulation thread. Times are ms since the start.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/scenario/KDSMEffect.h"

class FSBasicFile;
class KDUnit;

class KDSMAnimation {
 public:
  KDSMAnimation() = default;
  virtual ~KDSMAnimation();
  KDSMAnimation(const KDSMAnimation&) = delete;
  KDSMAnimation& operator=(const KDSMAnimation&) = delete;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Turns the read unit ids into units (a reference each, the hold count
  /// raised); ids whose unit is gone are dropped.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  /// Takes inUnit: a reference on it, and its hold count raised.
  void AddUnit(KDUnit* inUnit);
  /// Lets inUnit go: the hold count lowered, the reference released.
  bool RemoveUnit(KDUnit* inUnit);
  /// Stops the sound instance.
  void StopSound();

  // Saved
  std::vector<KDUnit*> mUnits;        ///< derived from mUnitIDs by RepairPointers; each holds a reference
  std::vector<int32_t> mUnitIDs;      ///< as read, until RepairPointers
  std::vector<KDSMEAnimationData> mSteps;
  UWideString mSound;
  int32_t mSoundInstance = -1;  ///< presentation
  int32_t mSoundID = -1;        ///< presentation
  uint32_t mElapsed = 0;        ///< ms
  int32_t mStep = 0;            ///< the next step to begin
  int32_t mSoundOffset = 0;     ///< ms into the sound where it starts
  uint8_t mStartPending = 1;    ///< the sound is still to be started
};
