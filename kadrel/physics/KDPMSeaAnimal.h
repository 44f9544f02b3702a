// The movement model of sea animals: they travel as submerged ships do, but
// climb or dive toward the height of their current waypoint, which their
// class draws when it refines the path.
#pragma once

#include "kadrel/physics/KDPMSubmergedNaval.h"

class KDPMSeaAnimal : public KDPMSubmergedNaval {
 public:
  KDPMSeaAnimal() = default;
  ~KDPMSeaAnimal() override;

  /// Toward the current waypoint's height by at most the unit's speed in a
  /// tick, never under the sea floor; without a waypoint the diving depth.
  float GetTravelHeight(const KDComplexUnit* inUnit, const GE3DPoint& inPoint) override;
};
