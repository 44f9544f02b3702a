// The create-unit power (kind 11): a location power that raises a unit of
// a fixed class at the target tile for nature (player 0) and pushes the
// units that stood on its footprint aside. The calamity lasts its duration;
// the unit stays. Game data once loaded; simulation thread, under the
// world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCCreateUnit : public KDLocationCalamityClass {
 public:
  bool Start(KDCalamity&) override { return true; }
  /// Makes the unit at the first update; ends once the duration has passed
  /// (strictly).
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  void Finish(KDCalamity&) override {}
  /// Every footprint tile exists, is no edge of the mesh, is no water,
  /// cliff or shallows, is level and takes the class.
  bool IsValidTargetTile(KDComplexUnit* inCaster, KDUnit* inTarget, int32_t inTileX, int32_t inTileY) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  /// Before the cast, every unit standing on the created class's footprint
  /// at the tile is told to make way for the caster's player.
  void PrepareCast(KDComplexUnit* inCaster, int32_t inTileX, int32_t inTileY) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}

  // Game data, from the record.
  int32_t mCreatedClass = 0;
  KDSoundObject* mSound = nullptr;

 private:
  void CreateUnit(KDCalamity& ioCalamity) const;
};
