// The direct damage (kind 19): an enemy unit is marked for the duration,
// then takes a share of its maximum hit points in one blow. A target or
// caster that dies first, or a target that is no longer hostile, ends it
// without damage; type 1 strikes whatever the relation. Game data once
// loaded; simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCDirectDamage : public KDUnitCalamityClass {
 public:
  /// Refused without a target that has a complex part.
  bool Start(KDCalamity& ioCalamity) override;
  /// Removes the mark the start gave.
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// floor(maximum x percent x 0.01 + 0.5).
  int32_t GetBlow(int32_t inMaxHitPoints) const;

  // Game data, from the record.
  KDSoundObject* mChannelSound = nullptr;
  KDSoundObject* mImpactSound = nullptr;
  int32_t mDamagePercent = 0;
};
