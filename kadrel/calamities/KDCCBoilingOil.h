// The boiling oil (kind 22): a carrier unit walks from the caster to the
// target point, or, when a building stands there, to the building's tile
// nearest to it; on arrival every unit around it that the power may affect
// receives a type-37 calamity (queued, so it starts at the next update, in
// the order of unit ids), and the carrier is removed. Until a carrier
// exists the walk waits, and the carrier is tried again at each update.
// Per calamity: mTargetUnit the carrier, mBool1 it heads for a building
// tile. Game data once loaded; simulation thread, under the world write
// lock. Times are ms; distances are tiles.
#pragma once

#include <cstdint>
#include <vector>

#include "kadrel/calamities/KDCalamityClass.h"

class KDCCBoilingOil : public KDLocationCalamityClass {
 public:
  /// The calamity type the pour gives each unit around the carrier.
  static constexpr int32_t kPourType = 37;
  /// How near the carrier must come: to an open point, to a building tile.
  static constexpr float kOpenArrival = 0.2f;
  static constexpr float kBuildingArrival = 1.4f;

  bool Start(KDCalamity&) override { return true; }
  /// At the target the oil is poured; the carrier goes in every case.
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  /// Whether the carrier stands within the arrival distance of the target.
  bool HasArrived(const KDCalamity& inCalamity, const KDUnit& inCarrier) const;
  /// The units the pour reaches around the carrier, each once, by unit id.
  void CollectPourTargets(const KDCalamity& inCalamity, const KDUnit& inCarrier, int32_t inRelation,
                          std::vector<KDUnit*>& outUnits) const;

  // Game data, from the record.
  int32_t mCarrierClass = 0;
  float mPourRadius = 0.0f;

 private:
  void MakeCarrier(KDCalamity& ioCalamity);
  void SendCarrier(KDCalamity& ioCalamity, KDComplexUnit& ioCarrier);
  void Pour(KDCalamity& ioCalamity, KDUnit& ioCarrier);
};
