// An area-effect zone: a zone made from an area-effect template, whose
// members show the template's icon and take its effect event.
#pragma once

#include "kadrel/calamities/KDZoneBase.h"

class KDZoneAreaEffect : public KDZoneBase {
 public:
  using KDZoneBase::KDZoneBase;
  void OnUnitEntered(KDUnit* inUnit) override;
  void OnUnitLeft(KDUnit* inUnit) override;
  bool IsAreaEffect() const override { return true; }
  int32_t GetEffectEvent(const KDUnit* inUnit) const override;
  /// The template's value as the zone's level (rounded) and factor.
  int32_t GetIntValue() const override;
  float GetFloatValue() const override;
};
