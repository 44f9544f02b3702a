// The night fall (kind 30): a global power. For its duration every side but
// the caster's own sees only a short distance and the map darkens: two
// seconds of dusk, the night, two seconds of dawn. One night at a time: a
// new one cancels the running one (whose timed messages expire) and starts
// from the darkness that one started from. Game data once loaded;
// simulation thread, under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "engine/u/UWideString.h"
#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

/// The text of a string of the second string table (a power's name), which
/// the announcements of powers carry; installed with the string tables.
/// Unset: no text, and no timed message is matched.
using KDCalamityTextLookup = UWideString (*)(int32_t inStringID);
inline KDCalamityTextLookup gCalamityTextLookup = nullptr;

class KDCCNightFall : public KDGlobalCalamityClass {
 public:
  /// The dusk and the dawn, ms each.
  static constexpr float kFadeTime = 2000.0f;

  bool Start(KDCalamity& ioCalamity) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  void Finish(KDCalamity& ioCalamity) override;
  /// After a load: the short sight again, unless the night was cancelled.
  void RestoreEffects(KDCalamity& ioCalamity) override;
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity&) override {}
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;

  /// The world's night sight and favoured player, under a full rebuild of
  /// every side's vision.
  void ApplyNight(KDCalamity& ioCalamity) const;
  /// No night sight again; unless cancelled, the map's darkness returns to
  /// the one the night started from.
  void LiftNight(KDCalamity& ioCalamity) const;

  // Game data, from the record.
  KDSoundObject* mStartSound = nullptr;
  KDSoundObject* mEndSound = nullptr;
  float mNightSight = 0.0f;  ///< tiles

 private:
  /// Cancels the other running nights; the darkness the first of them
  /// started from (inDarkness when there is none).
  float CancelOtherNights(const KDCalamity& inCalamity, float inDarkness) const;
};
