// The zones that serve a unit's own abilities: camouflage (a still unit
// hides once no enemy is near), capture (an undefended building goes to the
// attackers standing at it) and radar (the enemies in the unit's radar
// range, shown on the minimap). Made by the zone manager's unit-set factory
// and filed with their unit. Simulation thread; times are game clock, ms.
#pragma once

#include "kadrel/calamities/KDZoneBase.h"

/// Zone type 13: watches for enemies around its unit. Saved.
class KDZCamouflageUnits : public KDZoneBase {
 public:
  static constexpr int32_t kPower = 50;
  /// The actions during which a unit counts as still.
  static bool IsStillAction(int32_t inActionID) { return inActionID == 5000 || inActionID == 2025 || inActionID == 16000; }

  /// The creating constructor: the unit may hide after power 50's delay; off
  /// the map until the unit first stands still.
  KDZCamouflageUnits(uint32_t inZoneID, KDComplexUnit* inUnit);
  /// The restoring constructor.
  KDZCamouflageUnits();
  ~KDZCamouflageUnits() override;

  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  bool IsSaved() const override { return true; }
  bool CanAffect(KDComplexUnit* inUnit) const override;
  bool KeepsUnit(KDComplexUnit* inUnit) const override;
  void Initialize(bool) override { KDZoneBase::Initialize(true); }
  bool Update(uint32_t inNow) override;
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  uint32_t ComputeChecksum() const override;
  /// The unit is neither camouflaged nor able to be once the zone is gone.
  void OnSourceReleased(KDComplexUnit* inUnit) override;

  bool IsCamouflaged() const { return mCamouflaged != 0; }
  int32_t GetReadyTime() const { return mReadyTime; }

 private:
  void SetCamouflaged(bool inOn);

  int32_t mUnitSet = 0;      ///< power 50's enemies; derived from the power
  int32_t mReadyTime = -1;   ///< saved: when a still unit may hide
  uint8_t mCamouflaged = 0;  ///< saved; mirrored on the unit
};

/// Zone type 12: the attackers standing at a building. Not saved; retired
/// (the building captured) when an attacker stands at it undefended.
class KDZCapturableUnits : public KDZoneBase {
 public:
  static constexpr int32_t kPower = 70;
  static constexpr int32_t kPulse = 2000;  ///< ms between checks
  static constexpr uint32_t kCivFlagAttacker = 32;
  static constexpr uint32_t kStateBitCaptured = 5;

  KDZCapturableUnits(uint32_t inZoneID, KDComplexUnit* inUnit);
  KDZCapturableUnits();

  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  bool KeepsUnit(KDComplexUnit*) const override { return true; }
  void Initialize(bool) override { KDZoneBase::Initialize(true); }
  bool Update(uint32_t inNow) override;
  void OnExpire(bool inNotify) override;
  /// Whether a unit that defends the building stands within the range.
  bool IsDefended() const;
  int32_t GetCaptureRange() const { return mCaptureRange; }

 private:
  int32_t mCaptureRange = 0;  ///< tiles
};

/// Zone type 15: the enemies in the unit's radar range. Not saved, not
/// updated; the local player's radars show on the minimap.
class KDZRadarUnits : public KDZoneBase {
 public:
  static constexpr int32_t kPulse = 2000;
  static constexpr float kMostRange = 256.0f;  ///< tiles

  KDZRadarUnits(uint32_t inZoneID, KDComplexUnit* inUnit);
  ~KDZRadarUnits() override;

  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  bool KeepsUnit(KDComplexUnit* inUnit) const override;
  void Initialize(bool) override { KDZoneBase::Initialize(true); }
  bool Update(uint32_t inNow) override;
  void ReturnToMap() override;
  void SetOffMap(bool inRemoveUnits, bool inNotify) override;
  void OnUnitEnter(KDComplexUnit*) override {}
  void OnUnitLeave(KDComplexUnit*) override {}
  void OnSourceReleased(KDComplexUnit* inUnit) override;
  /// The radar range of a unit's class, tiles.
  static float RangeOf(const KDComplexUnit* inUnit);

 private:
  void ShowOnMiniMap(bool inOn);
  uint8_t mShown = 0;  ///< presentation: the minimap holds the circle
};
