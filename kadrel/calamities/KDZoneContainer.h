// The zones of one type that act on one unit at once (two healing auras,
// three morale auras), held together so that they answer as one: which zone
// is active (the strongest), whether an effect category is active and what
// the effect does to a value. A unit keeps one container per zone type; the
// unit side of membership fills them, the pulsed zones and the unit code
// read them. Simulation thread, world lock held; times are game clock, ms.
#pragma once

#include <cstdint>
#include <vector>

class KDComplexUnit;
class KDUnit;
class KDZoneBase;

class KDZoneContainer {
 public:
  static constexpr int32_t kKindPlain = 1;
  static constexpr int32_t kKindAreaEffect = 2;
  static constexpr int32_t kKindMoraleAreaEffect = 3;
  static constexpr int32_t kAdded = 0;
  static constexpr int32_t kAlreadyHeld = 2;
  static constexpr int32_t kNotHeld = 3;

  KDZoneContainer(int32_t inZoneType, KDComplexUnit* inUnit, int32_t inKind = kKindPlain);
  /// Releases every zone.
  virtual ~KDZoneContainer();
  KDZoneContainer(const KDZoneContainer&) = delete;
  KDZoneContainer& operator=(const KDZoneContainer&) = delete;

  /// Enters the zone with a reference, in id order: kAdded, or
  /// kAlreadyHeld. The order follows the zones held, not the order they
  /// came in, so a loaded game's units hold theirs as the saved game's did.
  virtual int32_t Add(KDZoneBase* inZone);
  virtual void Clear();
  /// kAdded, or kNotHeld. Always in place (inUnordered is not followed), so
  /// the order stays.
  int32_t Remove(KDZoneBase* inZone, bool inUnordered);

  /// The unit the container belongs to. Not counted: the unit owns the
  /// container and deletes it when it lets go of its zones.
  void SetUnit(KDComplexUnit* inUnit) { mUnit = inUnit; }
  KDComplexUnit* GetUnit() const { return mUnit; }
  int32_t GetZoneType() const { return mZoneType; }
  int32_t GetContainerKind() const { return mContainerKind; }
  bool IsEmpty() const { return mZones.empty(); }
  const std::vector<KDZoneBase*>& GetZones() const { return mZones; }

  // The unit side's own uses.
  /// Every zone enters the unit again.
  void Reapply();
  /// Whether one of the zones names the event for the unit.
  bool ReportsEvent(int32_t inEvent) const;
  /// Starts the event on the unit, aimed at inSource.
  void StartEffectEvent(int32_t inEvent, int32_t inValueA, KDUnit* inSource);

  /// When a pulsed zone last acted on the unit through this container; not
  /// saved (the zones are made again after a load).
  uint32_t mLastApplyTime = 0;

 protected:
  std::vector<KDZoneBase*> mZones;  ///< counted
  KDComplexUnit* mUnit = nullptr;
  int32_t mZoneType = 0;
  int32_t mContainerKind = kKindPlain;
};

/// Area-effect zones: kept strongest first, the first one active.
class KDZoneAreaEffectContainer : public KDZoneContainer {
 public:
  KDZoneAreaEffectContainer(int32_t inZoneType, KDComplexUnit* inUnit, int32_t inKind = kKindAreaEffect)
      : KDZoneContainer(inZoneType, inUnit, inKind) {}

  /// As the base, then sorted.
  int32_t Add(KDZoneBase* inZone) override;
  bool IsActiveForCategory(int32_t inCategory) const;
  virtual KDZoneBase* GetActiveZone() const;
  /// With inActiveOnly the active zone's modifier, else every zone's in
  /// order; true when one applied.
  bool ApplyFloatModifier(int32_t inCategory, float inValue, float& outValue, const KDComplexUnit* inUnit,
                          bool inActiveOnly) const;
  bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit* inUnit,
                     bool inActiveOnly) const;
  bool ApplySecondModifier(int32_t inA, int32_t inB, int32_t inC, int32_t inD, bool inActiveOnly) const;
  /// Largest strength first, equal strengths by id: which of two equal
  /// zones acts is the older one, the same on every machine and whether
  /// the unit joined them in play or they were given back by a load.
  virtual void Sort();
  virtual float GetActiveStrengthFactor() const;
  virtual int32_t GetActiveStrength() const;
  float GetActiveStrengthFactorAgain() const;
  /// The zone of the largest strength (the first of equal ones); null when empty.
  KDZoneBase* GetStrongestZone() const;

 private:
  /// inApply on the active zone, or on every zone in order.
  template <typename Apply>
  bool ApplyThrough(const Apply& inApply, bool inActiveOnly) const;
};

/// Morale zones: a building counted by one of its morale zones takes no
/// morale from that zone.
class KDZoneMoraleAreaEffectContainer : public KDZoneAreaEffectContainer {
 public:
  KDZoneMoraleAreaEffectContainer(int32_t inZoneType, KDComplexUnit* inUnit)
      : KDZoneAreaEffectContainer(inZoneType, inUnit, kKindMoraleAreaEffect) {}

  /// The strongest zone that does not exclude the unit; the first zone when
  /// none qualifies.
  KDZoneBase* GetActiveZone() const override;
  void Sort() override;
  /// 0 when the active zone excludes the unit.
  int32_t GetActiveStrength() const override;
  float GetActiveStrengthFactor() const override;
};

/// The container for the zone's type: plain, area effect or morale. Empty:
/// the caller adds the zone.
KDZoneContainer* KDCreateZoneContainer(const KDZoneBase* inZone, KDComplexUnit* inUnit);
