// The zone of a kind-14 area effect (a speed effect, zone kind 26): an
// area-effect zone that hands its unit questions to its functor.
#pragma once

#include <memory>

#include "kadrel/calamities/KDZUnitFunctor.h"
#include "kadrel/calamities/KDZoneAreaEffect.h"

class KDZGenericUnitAttribute : public KDZoneAreaEffect {
 public:
  static constexpr int32_t kSpeedTemplateKind = 14;

  KDZGenericUnitAttribute(uint32_t inZoneID, const KDAreaEffectTemplate* inTemplate, KDComplexUnit* inSourceUnit,
                          std::unique_ptr<KDZoneShapeBase> inShape, int32_t inZoneType, int32_t inOwningPlayer);
  void OnUnitEnter(KDComplexUnit* inUnit) override;
  void OnUnitLeave(KDComplexUnit* inUnit) override;
  // Only kind-14 templates make this zone, so the functor is there in use;
  // without one the zone answers as a plain area effect's base.
  bool Update(uint32_t inTime) override { return mFunctor == nullptr || mFunctor->Update(inTime); }
  int32_t GetStrength() const override { return mFunctor != nullptr ? mFunctor->GetIntValue() : 0; }
  float GetStrengthFactor() const override { return mFunctor != nullptr ? mFunctor->GetFloatValue() : 0.0f; }

  std::unique_ptr<KDZUnitFunctor> mFunctor;  ///< a speed functor for a kind-14 template
};
