// The screen that picks the effect instances a dying unit owns, so that a
// building's lasting effects leave with it. Simulation thread.
#pragma once

#include <cstdint>

class KDUnit;

class KDCUFORemoveDurationEffects {
 public:
  explicit KDCUFORemoveDurationEffects(const KDUnit* inUnit) : mUnit(inUnit) {}
  virtual ~KDCUFORemoveDurationEffects() = default;
  /// True for an instance whose owner unit is the screen's unit.
  virtual bool ScreenInstance(const KDUnit* inInstanceOwner) const { return inInstanceOwner != nullptr && inInstanceOwner == mUnit; }
  /// A package passes when its first instance does.
  virtual bool ScreenPackage(const KDUnit* inFirstInstanceOwner) const { return ScreenInstance(inFirstInstanceOwner); }
  /// Removes every instance the unit owns. The world's effect instances are
  /// kept on the unit as its running effect events, so the unit's own list
  /// names them all.
  void Apply(KDUnit& ioUnit) const;

  // The effect manager's three scans: only the second one runs.
  uint8_t mFirstScan = 0;
  uint8_t mSecondScan = 1;
  uint8_t mThirdScan = 0;

 private:
  const KDUnit* mUnit;
};
