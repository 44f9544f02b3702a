// The teleport (kind 15): the caster is disabled, leaves the map after two
// seconds and comes back near the target point two seconds before the end,
// with a share of its hit points. The return runs only once the caster has
// left (in the same update when both are due), so a short power never
// leaves it off the map. Game data once loaded; simulation thread, under the
// world write lock. Times are ms; distances are tiles.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCTeleport : public KDLocationCalamityClass {
 public:
  static constexpr float kPhaseTime = 2000.0f;

  /// Refused without a living caster.
  bool Start(KDCalamity& ioCalamity) override;
  /// A caster still away (the power removed early) comes back first.
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// Dry land at least two tiles inside the map.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  void Depart(KDCalamity& ioCalamity);
  /// Near the target, else near where it left; with neither it is removed.
  void Arrive(KDCalamity& ioCalamity);
  /// floor(hit points x factor + 0.5), at least 1.
  int32_t GetArrivalHitPoints(int32_t inHitPoints) const;

  // Game data, from the record.
  KDSoundObject* mDepartureSound = nullptr;
  KDSoundObject* mArrivalSound = nullptr;
  float mHitPointFactor = 0.0f;
  int32_t mSearchRadius = 0;
};
