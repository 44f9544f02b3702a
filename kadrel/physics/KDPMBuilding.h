// The movement model of buildings: they never move and never collide, and
// when destroyed they collapse into the ground where they stand.
// Stateless shared instance; simulation thread, world lock.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMBuilding : public KDPhysicsModel {
 public:
  KDPMBuilding() = default;
  ~KDPMBuilding() override;
  void MoveStep(KDComplexUnit*) override {}
  /// The collapse: a tilt for classes that are no finished building, a
  /// synchronized shake that never leaves the tile, and a sinking by the
  /// square root of the model size × 0.12 per game second.
  void DeathStep(KDComplexUnit* inUnit) override;
};
