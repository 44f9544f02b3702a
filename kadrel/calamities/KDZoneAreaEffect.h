// An area-effect zone: a zone made from an area-effect template around its
// source unit. Its members are the units the template accepts; they show
// the template's icon while inside. Simulation thread.
#pragma once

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

 protected:
  const KDAreaEffectTemplate* mTemplate = nullptr;  ///< game data; not owned
};
