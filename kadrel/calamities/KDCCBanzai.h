// The frenzy (kind 21): the casting unit's reload rate and speed rise for
// the duration; for its last share they fall below normal (exhaustion)
// until the end, when both return to what they were. A second cast on a
// frenzied unit refreshes the running frenzy and costs mana again instead
// of making a second one. Per calamity: mInteger1 -1 frenzy, 0 exhaustion;
// mInteger2 -1 asks for the end. Game data once loaded; simulation thread,
// under the world write lock. Times are ms.
#pragma once

#include <cstdint>

#include "kadrel/calamities/KDCalamityClass.h"

class KDSoundObject;

class KDCCBanzai : public KDGlobalCalamityClass {
 public:
  /// The state bit of a frenzied unit, and the effect event of exhaustion.
  static constexpr uint32_t kFrenzyBit = 16;
  static constexpr int32_t kExhaustionEffect = 163;

  /// Refused without a living caster, and for a caster already frenzied
  /// (whose running frenzy is refreshed instead).
  bool Start(KDCalamity& ioCalamity) override;
  void Finish(KDCalamity& ioCalamity) override;
  void InitFromDatabaseRecord(const KDRecord& inRecord) override;
  void PrepareCalamity(KDCalamity& ioCalamity) override;
  /// The frenzy moves to a replacement of the same player.
  void ReplaceUnit(KDCalamity& ioCalamity, KDUnit* inOld, KDUnit* inNew) override;
  int32_t Update(KDCalamity& ioCalamity, float inElapsed) override;
  /// The unit is the calamity's caster.
  bool AffectsUnit(const KDCalamity& inCalamity, const KDUnit& inUnit) const override;
  /// The frenzy's state bit is not in the unit's saved record, nor was the
  /// reload rate before 2.28: the loaded game's frenzy puts them back. A
  /// newer record already holds the frenzied rate, which must not be raised
  /// again.
  void OnCalamityLoaded(KDCalamity& ioCalamity) override;
  void AddMediaReference(KDPlayer* inPlayer, bool inFlag) override;
  void RemoveMediaReference(KDPlayer* inPlayer) override;
  /// A running frenzy starts over: back to the frenzy phase, elapsed 0.
  void Refresh(KDCalamity& ioCalamity);
  /// The time at which exhaustion begins, ms.
  float GetExhaustionTime() const;

  // Game data, from the record.
  int32_t mVisualEffect = -1;
  KDSoundObject* mSound1 = nullptr;
  KDSoundObject* mSound2 = nullptr;
  int32_t mDurationMs = 0;
  float mExhaustionShare = 0.0f;
  float mRateBonus = 0.0f;
  float mSpeedBonus = 0.0f;
  float mRatePenalty = 0.0f;
  float mSpeedPenalty = 0.0f;

 private:
  bool BeginFrenzy(KDCalamity& ioCalamity, KDComplexUnit& ioUnit, bool inReplacement);
  void EndFrenzy(KDCalamity& ioCalamity, KDComplexUnit& ioUnit);
  static void AddToUnit(KDComplexUnit& ioUnit, float inRate, float inSpeed);
};
