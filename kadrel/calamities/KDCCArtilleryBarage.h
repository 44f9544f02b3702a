// The artillery barrage (kind 32): a location power that holds its caster,
// an artillery piece, busy preparing for the calamity's duration; if the
// piece is still alive and preparing at the end, the barrage itself (the
// type-79 calamity) is cast at the same point by the same piece and starts
// in the next tick. Killed or taken off the task, the barrage is called
// off. Game data once loaded; simulation thread, under the world write
// lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDCCArtilleryBarage : public KDLocationCalamityClass {
 public:
  /// The caster's state bit that marks a barrage in preparation.
  static constexpr uint32_t kPreparingBit = 11;
  /// The calamity type of the barrage itself.
  static constexpr int32_t kBarrageType = 79;

  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  /// The barrage's own radius (1 without its class).
  float GetAreaRadius() const override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  /// After a load the caster is held again.
  void RestoreEffects(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// Ends at the duration; a caster that died or left the task, or a cast
  /// without a caster, calls the barrage off.
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// Any tile: the piece fires where its player cannot see.
  bool IsTileTargetable(const RTSTile* inTile, const KDPlayer*) const override { return inTile != nullptr; }
  /// A tile the caster's player sees.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;

  /// Queues the type-79 calamity at the target for the caster; false when
  /// there is no caster or no such location class.
  bool LaunchBarrage(KDCalamity& ioCalamity);

  // Game data, from the record.
  int32_t mVisualEffect = -1;
  int32_t mRecordValue176 = 0;
  float mRecordValue100 = 0.0f;

 private:
  /// Holds the caster on the task (or lets it go).
  static void HoldCaster(KDCalamity& ioCalamity, bool inHold);
};
