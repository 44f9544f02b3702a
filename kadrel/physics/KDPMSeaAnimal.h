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
  /// The base's speed modes with the leap boost: top speed and
  /// acceleration times GetLeapBoost for this step.
  float ComputeSpeed(KDComplexUnit* inUnit, float inDistance, float inHeadingError) override;

  /// 2f when the animal, below 0.3 with at least two waypoints, heads for a
  /// waypoint above the water, f = max(1, 1.15 x (waypoint height -
  /// height)); else 1.
  static float GetLeapBoost(const KDComplexUnit* inUnit);
};
