// The apply-area-effect kind (kind 18): a global power that gives its
// caster an aura for a while, an area-effect zone made from a template
// around the caster after an optional delay (3000 ms for type 75, which
// also shows unit effect 27 on the caster), kept while the calamity runs
// and removed at its end; near the end its sound changes. Game data once
// loaded; simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;
class KDZoneBase;

class KDCCApplyAreaEffect : public KDGlobalCalamityClass {
 public:
  /// Refused without a caster.
  bool Start(KDCalamity& ioCalamity) override;
  /// Makes the zone around a living caster and keeps it as the calamity's
  /// linked object.
  void ApplyEffect(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  /// The template's radius around a unit of no aura of its own.
  float GetAreaRadius() const override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  /// After a load: the zone again, once it had been made.
  void RestoreEffects(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// A replaced caster hands its aura to its replacement.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;

  // Game data, from the record.
  KDSoundObject* mStartSound = nullptr;
  KDSoundObject* mEndSound = nullptr;
  int32_t mTemplateIndex = 0;
  int32_t mEndSoundTime = 0;  ///< ms
  int32_t mZoneDelay = 0;     ///< ms

 private:
  /// Takes the calamity's zone off the unit (and type 75's effect).
  void DropZone(KDCalamity& ioCalamity, KDUnit* inUnit);
};
