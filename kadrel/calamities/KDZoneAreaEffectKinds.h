// The kinds of area-effect zone that act beyond the common membership:
// healing heals its members in pulses, morale gives a level that takes a
// share off its members' costs, the immunities protect, cloaking cloaks.
// The other kinds are the plain area-effect zone with their zone type.
// Simulation thread.
#pragma once

#include "kadrel/calamities/KDZoneAreaEffect.h"

class KDZoneHealing : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kPulse = 2000;  ///< ms between updates
  static constexpr int32_t kHealEvent = 8;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetSourceEffectEvent(int32_t& outEvent) const override { outEvent = 110; return false; }
  bool GetUnitEffectEvent(int32_t& outEvent) const override { outEvent = kHealEvent; return false; }
  /// Hit points above 0 and the template's acceptance (any class kind).
  bool CanAffect(KDComplexUnit* inUnit) const override;
  /// The heal rate P2: the strongest healing zone of a unit heals it.
  int32_t GetIntValue() const override;
  bool Update(uint32_t inNow) override;
};

class KDZoneMorale : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kCategory = 1;
  static constexpr int32_t kNoChangeTemplate = 49;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetSourceEffectEvent(int32_t& outEvent) const override { outEvent = 95; return true; }
  bool GetUnitEffectEvent(int32_t& outEvent) const override;
  /// The morale level P2.
  int32_t GetIntValue() const override;
  /// Each level takes a tenth off the base value; level 10 takes it to 0.
  /// False (outValue untouched) for another category; template 49 answers
  /// true and changes nothing.
  bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue) const;
};

/// The two protections the mode-0 area-effect query finds.
class KDZoneCalamityImmunity : public KDZoneAreaEffect {
 public:
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetSourceEffectEvent(int32_t& outEvent) const override { outEvent = 37; return true; }
  bool GetBlockedEffectEvent(int32_t& outEvent) const override { outEvent = 36; return true; }
  bool IsProtection() const override { return true; }
};

class KDZoneConversionImmunity : public KDZoneAreaEffect {
 public:
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool IsProtection() const override { return true; }
};
