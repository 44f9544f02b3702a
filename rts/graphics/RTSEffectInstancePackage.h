// A package: the instances of one effect start (the root's instance and
// every particle its emitters started), found by the start's effect number.
// Packages come from a process-wide pool and go back to it at their last
// release. Used under the manager's lock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/u/UReferenceCounter.h"

class RTSEffectInstance;

class RTSEffectInstancePackage : public UReferenceCounter {
 public:
  RTSEffectInstancePackage() = default;
  ~RTSEffectInstancePackage() override;

  /// A package from the pool, reset, with one reference for the taker.
  static RTSEffectInstancePackage* Take();

  void Reset();
  /// Holds inInstance with one reference and files it here.
  void AddInstance(RTSEffectInstance* inInstance);
  /// Unfiles and releases the instance at inIndex; the last entry takes its
  /// place. An index past the list does nothing.
  void RemoveInstanceAt(uint32_t inIndex);
  /// The same by instance; false when it is not held here.
  bool RemoveInstance(RTSEffectInstance* inInstance);
  /// Unfiles and releases every instance, the last first.
  void ReleaseAll();
  virtual void Recycle();
  virtual void Clear();
  /// Gives back one reference; the last one recycles the package.
  void DropReference();

  uint32_t GetInstanceCount() const { return static_cast<uint32_t>(mInstances.size()); }
  RTSEffectInstance* GetInstance(uint32_t inIndex) const { return mInstances[inIndex]; }

  std::vector<RTSEffectInstance*> mInstances;  ///< one reference each
  int32_t mEffectNumber = -1;
  int32_t mTimeMode = 0;
  uint32_t mEndTime = 0xFFFFFFFFu;  ///< game clock, time mode 1 only

 private:
  bool mClearing = false;  ///< releasing every instance: no recycling meanwhile
  void Unfile(RTSEffectInstance* inInstance);
};

/// Gives back one reference on an instance; the last one runs its Release.
void RTSDropInstanceReference(RTSEffectInstance* inInstance);
