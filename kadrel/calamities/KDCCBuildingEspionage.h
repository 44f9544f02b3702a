// The espionage powers: global powers that give the casting player a
// counted player status for the calamity's duration and take it back at
// the end: the building espionage (kind 26, status 5) and the unit
// espionage (kind 27, status 7), which shares its record reading and
// media. Overlapping casts for one player hold one count each. Game data
// once loaded; simulation thread, under the world write lock.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCBuildingEspionage : public KDGlobalCalamityClass {
 public:
  /// Refused without the calamity's player.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  /// After a load: the count the calamity held (statuses are not saved).
  void RestoreEffects(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override { return AdvanceTime(ioCalamity, inElapsed, -1); }
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  void ReplaceUnit(KDCalamity&, KDUnit*, KDUnit*) override {}

  /// The status the kind gives.
  virtual int32_t GetStatusCode() const { return 5; }

  // Game data, from the record.
  KDSoundObject* mSound = nullptr;
};

class KDCCUnitEspionage : public KDCCBuildingEspionage {
 public:
  /// Refused without the calamity's player; the sound is heard either way.
  bool Start(KDCalamity& ioCalamity) override;
  int32_t GetStatusCode() const override { return 7; }
};
