// The morale power (kind 13): one second after the cast one of the target
// unit's two morale counters (the record says which) goes up by one, and
// its effects start; the count is taken back when the power ends. Only a
// raised count is ever lowered or moved to a replacement, so an end before
// the second has passed leaves the counters as they were. Game data once
// loaded; simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCMorale : public KDUnitCalamityClass {
 public:
  /// How long after the cast the counter goes up, ms.
  static constexpr float kDelay = 1000.0f;

  /// Refused without a target unit.
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  /// A replaced target carries a raised count over.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// The counters are not in the unit's saved record: a loaded game's
  /// raised powers count again.
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  bool IsValidTargetUnit(KDComplexUnit* inCaster, KDUnit* inTarget) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  /// The chosen counter of the unit up (down) by one, with the type's
  /// affected effect started (stopped); nothing without a unit.
  void RaiseMoraleCounter(KDCalamity& ioCalamity, KDUnit* inUnit, bool inWithEffects = true);
  void LowerMoraleCounter(KDCalamity& ioCalamity, KDUnit* inUnit);

  // Game data, from the record.
  int32_t mVisualEffect = -1;  ///< index of the new-graphic-effect table
  KDSoundObject* mCastSound = nullptr;
  KDSoundObject* mEffectSound = nullptr;
  uint8_t mFirstCounter = 0;  ///< set: the first counter, else the second
};
