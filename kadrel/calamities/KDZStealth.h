// The stealth aura: it gathers the enemies near its source unit; the unit
// becomes stealthed one stealth delay after the last of them has left, and
// stops being so as soon as one comes near. Saved with the game. Simulation
// thread; times are game clock, ms (-1: never).
#pragma once

#include "kadrel/calamities/KDZoneAreaEffect.h"

class KDZStealth : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kZoneType = 21;
  /// The world constants entry whose integer value is the stealth delay.
  static constexpr int32_t kDelayEntry = 88;

  KDZStealth(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
             std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer);
  /// The restoring constructor: no template until the record names one.
  KDZStealth();

  /// Half extents the template's radius factor itself.
  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  void RemoveAllUnits(bool inNotify, bool inCallLeave) override;
  bool Update(uint32_t inNow) override;
  void Initialize(bool) override { KDZoneAreaEffect::Initialize(true); }
  bool IsSaved() const override { return true; }
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// Fails when no template is left to act with: the zone is dropped.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  uint32_t ComputeChecksum() const override;

  bool IsStealthed() const { return mStealthed != 0; }
  /// How visible the source unit is to its enemies, 0..1: the template's
  /// value once stealthed, 1 while an enemy stands near.
  float GetStealthValue() const;
  /// The stealth aura the unit spreads, or null. Read by the graphics
  /// thread under the world lock.
  static const KDZStealth* FindOn(const KDComplexUnit& inUnit);
  int32_t GetReadyTime() const { return mReadyTime; }
  static int32_t GetDelay();

 private:
  /// Saved and checksummed.
  int32_t mReadyTime = 0;
  uint8_t mStealthed = 0;
};
