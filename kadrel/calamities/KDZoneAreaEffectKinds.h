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
  int32_t GetStrength() const override;
  bool Update(uint32_t inNow) override;
};

class KDZoneMorale : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kCategory = 1;
  static constexpr int32_t kNoChangeTemplate = 49;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetSourceEffectEvent(int32_t& outEvent) const override { outEvent = 95; return true; }
  bool GetUnitEffectEvent(int32_t& outEvent) const override;
  bool IsOfCategory(int32_t inCategory) const override { return inCategory == kCategory; }
  int32_t GetStrength() const override { return GetLevel(); }
  /// The morale level: P2 for the plain kind.
  virtual int32_t GetLevel() const;
  /// Whether the zone gives the unit no morale (it counts the unit).
  virtual bool ExcludesUnit(const KDComplexUnit* inUnit) const { (void)inUnit; return false; }
  /// Each level takes a tenth off the base value; level 10 takes it to 0.
  /// False (outValue untouched) for another category or an excluded unit;
  /// template 49 answers true and changes nothing.
  bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit* inUnit) const override;
};

/// Morale that grows with the owner's morale buildings standing inside,
/// one level a building up to a cap. The buildings it counts take no
/// morale from it.
class KDZoneMoraleFromBuildings : public KDZoneMorale {
 public:
  /// The civilization define that names the counted building class.
  static constexpr int32_t kBuildingDefine = 28;
  KDZoneMoraleFromBuildings(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                            std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer);
  int32_t GetLevel() const override { return mLevel < mCap ? mLevel : mCap; }
  bool ExcludesUnit(const KDComplexUnit* inUnit) const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  uint32_t ComputeChecksum() const override;

  int32_t GetBuildingCount() const { return mBuildingCount; }

 private:
  bool IsCountedBuilding(const KDComplexUnit* inUnit) const;
  void SetCount(int32_t inCount);
  // Derived from the members, rebuilt as they enter again after a load.
  int32_t mBuildingClassID = 0;
  int32_t mCap = 0;
  int32_t mLevel = 0;
  int32_t mBuildingCount = 0;
};

/// Morale around a military hero: the hero class's morale value.
class KDZoneMoraleFromMilitaryHeroes : public KDZoneMorale {
 public:
  using KDZoneMorale::KDZoneMorale;
  int32_t GetLevel() const override;
};

/// The economy family: category 2, the level scales a value.
class KDZoneEconomy : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kCategory = 2;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool IsOfCategory(int32_t inCategory) const override { return inCategory == kCategory; }
  int32_t GetStrength() const override;
  /// The economy level, 0 to 10.
  virtual float GetLevel() const { return 0.0f; }
  /// out = the base times the level, rounded half up.
  bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit* inUnit) const override;
};

/// Economy around a unit: its class's economy level.
class KDZoneEconomyFromUnits : public KDZoneEconomy {
 public:
  using KDZoneEconomy::KDZoneEconomy;
  float GetLevel() const override;
};

/// Mana regeneration: refills its members' mana by P2 every P3 ms through
/// the strongest such zone around each.
class KDZoneManaRegeneration : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kManaEvent = 153;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetSourceEffectEvent(int32_t& outEvent) const override { outEvent = 111; return false; }
  bool GetUnitEffectEvent(int32_t& outEvent) const override { outEvent = 112; return false; }
  int32_t GetStrength() const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  bool KeepsUnit(KDComplexUnit* inUnit) const override { return CanAffect(inUnit); }
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  bool Update(uint32_t inNow) override;
};

/// Weather: the first weather zone a unit enters sets its weather factor
/// (F1) until it has left all of them. Acts on the classes of civilization
/// power 86's unit set.
class KDZoneMeteorology : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kPower = 86;
  KDZoneMeteorology(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                    std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer);
  bool CanAffect(KDComplexUnit* inUnit) const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  float GetWeatherFactor() const { return mWeatherFactor; }

 private:
  float mWeatherFactor = 1.0f;  ///< game data (F1)
  int32_t mUnitSet = -1;        ///< -1: none, the zone acts on nobody
};

/// Cloaking: members are cloaked (category 3 of strength P1).
class KDZoneCloaking : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kCategory = 3;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool IsOfCategory(int32_t inCategory) const override { return inCategory == kCategory; }
  int32_t GetStrength() const override;
  bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit* inUnit) const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
};

/// Cloaking detection: follows its unit in its own update every P1 ms and
/// rescans where it stands; it retires when its unit dies.
class KDZCloakingDetection : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kRevealTemplate = 51;
  static constexpr int32_t kRevealEvent = 26;
  static constexpr int32_t kRevealSound = 1157;
  using KDZoneAreaEffect::KDZoneAreaEffect;
  bool GetUnitEffectEvent(int32_t& outEvent) const override;
  /// The detection radius.
  int32_t GetStrength() const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  /// Only the shape moves: the rescan is the update's.
  bool MoveTo(bool inCollectCells, float inX, float inY) override;
  bool Update(uint32_t inNow) override;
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
