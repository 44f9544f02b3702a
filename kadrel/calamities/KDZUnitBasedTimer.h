// A timed unit state held as a zone: it never has members, stays off the
// map, and ends at its first update, at the time the factory set; its
// expiry ends the unit's state of its zone type. Simulation thread.
#pragma once

#include "kadrel/calamities/KDZoneBase.h"

/// Called after any timer has ended its unit's state, so that the game
/// screen rebuilds its command panel (the interface sets it; null without
/// one). Simulation thread.
inline void (*gKDUnitTimerEndedHook)() = nullptr;

class KDZUnitBasedTimer : public KDZoneBase {
 public:
  /// The type of a timer made for restoring, before its record gives its own.
  static constexpr int32_t kRestoredTimerType = 17;

  /// The creating constructor: the timer ends at inEndTime.
  KDZUnitBasedTimer(uint32_t inZoneID, int32_t inZoneType, KDComplexUnit* inUnit, int32_t inOwningPlayer,
                    uint32_t inEndTime);
  /// The restoring constructor: the type comes from the record.
  KDZUnitBasedTimer();

  bool IsSaved() const override { return true; }
  bool CanAffect(KDComplexUnit*) const override { return false; }
  bool KeepsUnit(KDComplexUnit*) const override { return true; }
  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  /// The timer ends at its first update.
  bool Update(uint32_t) override { return false; }
  void OnExpire(bool inNotify) override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;

  // Kept for the unit code and saved.
  float mFloatValue = 0.0f;
  int32_t mIntValue = 0;
  uint8_t mByteValue = 0;
};
