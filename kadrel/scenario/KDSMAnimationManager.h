// The scenario's running animations and the units they hold. A held unit's
// own behaviour is off (frozen) and its model animation advances only while
// the manager updates. Simulation thread: the tick, effects, and the
// editor's idle update. Times are ms.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/es/ESResult.h"
#include "engine/u/UWideString.h"
#include "kadrel/scenario/KDSMEffect.h"

class FSBasicFile;
class KDSMAnimation;
class KDSMObject;
class KDUnit;

class KDSMAnimationManager {
 public:
  /// The slot units fall back to.
  static constexpr int32_t kRestSlot = 7;
  /// The sound class of animation sounds.
  static constexpr uint32_t kSoundClass = 49;

  KDSMAnimationManager();
  virtual ~KDSMAnimationManager();
  KDSMAnimationManager(const KDSMAnimationManager&) = delete;
  KDSMAnimationManager& operator=(const KDSMAnimationManager&) = delete;

  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  virtual ESResult RepairPointers();
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;

  /// Starts the steps on the object's units that stand on the map.
  void Start(KDSMObject& ioObject, const UWideString& inSound, const std::vector<KDSMEAnimationData>& inSteps);
  /// Starts the steps on the given units (those that exist and stand on
  /// the map); the object's form collects them first.
  void StartOnUnits(const std::vector<uint32_t>& inUnitIDs, const UWideString& inSound,
                    const std::vector<KDSMEAnimationData>& inSteps);
  /// The per-tick step with the tick's (or, in the editor, the real) time.
  virtual void Update(uint32_t inMilliseconds);
  bool IsAnimating(uint32_t inUnitID) const;
  bool IsUpdating() const { return mUpdating != 0; }
  void ReleaseUnit(KDUnit* inUnit);
  void DeleteAnimation(KDSMAnimation* inAnimation);
  /// Lets every unit go and deletes every animation.
  void Clear();

  struct Entry {
    uint8_t mDisabledBefore = 0;
    KDSMAnimation* mAnimation = nullptr;  ///< derived
  };
  // Saved
  std::map<uint32_t, Entry> mUnits;
  std::vector<std::unique_ptr<KDSMAnimation>> mAnimations;
  // Presentation: set while Update advances the held units.
  uint8_t mUpdating = 0;

 private:
  /// One unit's advance; false when it was let go.
  void AdvanceUnit(KDSMAnimation& ioAnimation, KDUnit* inUnit, uint32_t inMilliseconds, bool inFinished);
};

/// Whether the scenario's animations hold inUnit and are not advancing it
/// now: its class then leaves its model animation alone.
bool KDSMIsAnimationHeld(const KDUnit* inUnit);
