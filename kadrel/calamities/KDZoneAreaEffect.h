// An area-effect zone: a zone made from an area-effect template around its
// source unit. Its members are the units the template accepts; they show
// the template's icon while inside. A unit's own aura (made from its class)
// is saved with the game with its times and members, in their order, so
// that a loaded game goes on pulsing and acting as the saved one would;
// the saved record is read into a KDZSavedAreaEffect, from which the zone
// manager makes the aura again at repair. Simulation thread.
#pragma once

#include <vector>

#include "kadrel/calamities/KDZoneBase.h"

class KDZoneAreaEffect : public KDZoneBase {
 public:
  KDZoneAreaEffect(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                   std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer);
  /// The restoring constructor.
  explicit KDZoneAreaEffect(int32_t inZoneType) : KDZoneBase(inZoneType) {}

  /// Centred at the point; half extents the source's aura radius times the
  /// template's radius factor.
  void BuildShapeDescriptor(KDZoneShapeDescriptor& outDescriptor, float inX, float inY) const override;
  bool CanAffect(KDComplexUnit* inUnit) const override;
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  void ReapplyToUnit(KDComplexUnit* inUnit) override;
  bool IsAreaEffect() const override { return true; }
  /// Whether the zone protects the units it covers (the immunities).
  virtual bool IsProtection() const { return false; }
  int32_t GetEffectEvent(const KDUnit* inUnit) const override;
  /// What the per-unit containers ask: the effect category the zone acts
  /// in (1 morale, 2 economy, 3 cloaking), its strength, and what it does to
  /// a value of a category (false and outValue untouched when nothing).
  virtual bool IsOfCategory(int32_t inCategory) const { (void)inCategory; return false; }
  virtual bool ApplyFloatModifier(int32_t inCategory, float inValue, float& outValue,
                                  const KDComplexUnit* inUnit) const;
  virtual bool ApplyModifier(int32_t inCategory, int32_t inBase, int32_t& outValue, const KDComplexUnit* inUnit) const;
  virtual bool ApplySecondModifier(int32_t inA, int32_t inB, int32_t inC, int32_t inD) const;
  const KDAreaEffectTemplate* GetTemplate() const override { return mTemplate; }
  void SetTemplate(const KDAreaEffectTemplate* inTemplate) override { mTemplate = inTemplate; }

  /// The aura radius of a source unit's class, tiles (1 without a class).
  static float AuraRadiusOf(const KDComplexUnit* inUnit);

  /// A unit's own aura and a special power's aura are saved with their
  /// members; the others are made again after a load by whatever made them
  /// (a kind that saves itself).
  bool IsSaved() const override { return mOwnAura != 0 || mCalamityAura != kNotCalamityAura; }
  bool SavesUnitLists() const override { return IsSaved(); }
  /// The base record, the template's index and, for each member in order,
  /// when a pulsed zone of this type last acted on it (its container's
  /// time); from 2.73 whether a special power gave it.
  ESResult Save(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;

  /// Set when the unit made the zone from its own class; such a zone is
  /// saved, and set again on the zone made from its saved record.
  uint8_t mOwnAura = 0;
  /// Whose a special power's aura is: none, the running power's, or (on a
  /// loaded game, until the power takes it back) a saved one waiting for
  /// its power. One still waiting once the load has settled has lost its
  /// power and is removed.
  static constexpr uint8_t kNotCalamityAura = 0;
  static constexpr uint8_t kCalamityAura = 1;
  static constexpr uint8_t kAwaitingCalamity = 2;
  uint8_t mCalamityAura = kNotCalamityAura;

 protected:
  const KDAreaEffectTemplate* mTemplate = nullptr;  ///< game data; not owned
};

/// The saved record of a unit's own aura, read before its kind can be made
/// (a kind's constructor needs its template and its unit). The repair finds
/// the template, the source unit and the members; the zone manager then
/// makes the aura from the template with the saved id and hands it the
/// saved state (MoveInto) and members.
class KDZSavedAreaEffect : public KDZoneBase {
 public:
  explicit KDZSavedAreaEffect(int32_t inZoneType) : KDZoneBase(inZoneType) {}

  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  /// Fails when the source unit is gone or the template is missing or of
  /// another zone type; members that are gone are left out.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  const KDAreaEffectTemplate* GetTemplate() const override { return mTemplate; }
  /// The zone's saved times, flags and shape go to the aura made again.
  void MoveInto(KDZoneAreaEffect& ioZone);
  /// The members and potential units, in their saved order, and each
  /// member's container time; valid after the repair.
  const std::vector<KDComplexUnit*>& GetSavedMembers() const { return mMembers; }
  const std::vector<KDComplexUnit*>& GetSavedPotentials() const { return mPotentials; }
  const std::vector<uint32_t>& GetSavedApplyTimes() const { return mApplyTimes; }

 private:
  const KDAreaEffectTemplate* mTemplate = nullptr;
  int32_t mTemplateIndex = 0;
  // Between Restore and RepairPointers the ids; after it the units (not
  // counted: the manager enters them at once).
  std::vector<int32_t> mMemberIDs;
  std::vector<int32_t> mPotentialIDs;
  std::vector<KDComplexUnit*> mMembers;
  std::vector<KDComplexUnit*> mPotentials;
  std::vector<uint32_t> mApplyTimes;
  uint8_t mCalamityAura = KDZoneAreaEffect::kNotCalamityAura;
};
