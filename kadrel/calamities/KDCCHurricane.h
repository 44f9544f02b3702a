// The storms: the hurricane (kind 4), a location power that raises a storm
// unit at the target; the storm moves by its own class, the calamity
// follows it and at each interval strikes the hostile units around it, each
// with a chance, with a bolt, a hit sound and damage. The meteorology
// (kind 24) is the same storm carrying a weather aura: an area-effect zone
// of its template on the storm unit. Game data once loaded; simulation
// thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCHurricane : public KDLocationCalamityClass {
 public:
  bool Start(KDCalamity&) override { return true; }
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override { return mStrikeRadius * 2.0f; }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// Water only: a tile under water; the storm's area inside the map; no
  /// living storm-blocking unit near.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}

  /// The bolt, the sound and (unless the unit is nature's or immune) the
  /// damage for one unit within the storm's reach.
  virtual void StrikeUnit(KDCalamity& ioCalamity, KDUnit& ioUnit, KDUnit& inStorm, int32_t inAmount);
  /// Raises the storm unit; false when none could be made.
  virtual bool CreateStormUnit(KDCalamity& ioCalamity);
  /// The strikes gathered in the calamity: how many intervals' worth of
  /// damage strike now (0 for none); the rest stays gathered and may be
  /// negative. An interval of 0 or less strikes nothing.
  int32_t TakeStrikes(KDCalamity& ioCalamity, float inElapsed) const;

  // Game data, from the record.
  KDSoundObject* mStormSound = nullptr;
  int32_t mHitEffect = -1;
  KDSoundObject* mHitSound = nullptr;
  float mStrikeRadius = 0.0f;
  float mHitChance = 0.0f;
  int32_t mDamagePerInterval = 0;
  int32_t mInterval = 0;  ///< ms
  int32_t mTargetAreaRadius = 0;  ///< tiles
  int32_t mStormClass = 0;
  uint8_t mWaterOnly = 0;

 private:
  /// Whether the calamity's type strikes the unit (where it swims).
  bool StrikesWhere(const KDUnit& inUnit) const;
  void Strike(KDCalamity& ioCalamity, KDUnit& inStorm, int32_t inAmount);
};

class KDCCMeteorology : public KDCCHurricane {
 public:
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  bool CreateStormUnit(KDCalamity& ioCalamity) override;
  /// The aura on the storm unit (also after a load).
  void ApplyEffect(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  float GetAreaRadius() const override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;

  int32_t mTemplateIndex = -1;
};
