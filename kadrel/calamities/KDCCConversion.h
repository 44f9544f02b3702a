// The conversion (kind 6): the caster channels on an enemy unit for the
// duration, and when the time is up the target changes sides to the
// calamity's player. A caster or target that dies first ends it without a
// conversion. Game data once loaded; simulation thread, under the world
// write lock. Times are ms.
#pragma once

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCConversion : public KDUnitCalamityClass {
 public:
  /// Refused for a target without a complex part or a caster of the
  /// target's own player.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  /// The conversion happens in the update in which the elapsed time plus
  /// the tick reaches the duration; the calamity ends in that update.
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// A living enemy in the target set, not a building still being built.
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  // Game data, from the record.
  KDSoundObject* mSound = nullptr;
};
