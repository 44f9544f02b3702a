// The resource rubble (kind 23): a unit power aimed at a resource site.
// After its duration (at once when cast from the air) it puts its marker
// on the site in the world's unit markers; the site is rubble until the
// marker is cleared again, and the calamity lives until then. Game data
// once loaded; simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCResourceRubble : public KDUnitCalamityClass {
 public:
  /// The update status while the site is waiting or rubble.
  static constexpr int32_t kRunning = 3;

  /// Refused without a target unit.
  bool Start(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  void Finish(KDCalamity& ioCalamity) override;
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;

  // Game data, from the record.
  KDSoundObject* mFirstSound = nullptr;
  KDSoundObject* mSecondSound = nullptr;
  int32_t mMarkerValue = 0;
};
