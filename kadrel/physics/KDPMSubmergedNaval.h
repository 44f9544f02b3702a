// The movement model of submerged ships: they move like ships, without
// bobbing or levelling, and keep their diving depth above the sea floor.
#pragma once

#include "kadrel/physics/KDPMNaval.h"

class KDPMSubmergedNaval : public KDPMNaval {
 public:
  KDPMSubmergedNaval() = default;
  ~KDPMSubmergedNaval() override;

  /// No bobbing under water.
  void ApplyAppearance(KDComplexUnit* inUnit, const KDOrientation& inOrientation) override;
  /// Standing still the unit keeps working toward its depth.
  void UpdateIfMoving(KDComplexUnit* inUnit) override;
  void Settle(KDComplexUnit* inUnit, int32_t inArgument) override;
  /// The diving depth (the class's cruise altitude below the water plane),
  /// kept clear of the sea floor and approached by a fixed step a tick
  /// (KDStepSubmergedDepth); never under the floor.
  float GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) override;
};
