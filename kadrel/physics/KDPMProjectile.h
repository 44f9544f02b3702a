// The movement model of ballistic shots and bombs: they follow the arc of
// their launch from their launch point, and in water they sink. Shots
// neither collide nor push.
#pragma once

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMProjectile : public KDPhysicsModel {
 public:
  KDPMProjectile() = default;
  ~KDPMProjectile() override;

  /// The flight or the sinking; a shot takes no forces.
  void UpdateMotion(KDComplexUnit* inUnit) override;
  /// The point of the arc at the unit's flight time, the nose along the
  /// direction of flight.
  void MoveStep(KDComplexUnit* inUnit) override;
  /// A shot in water sinks along its axis, tipping down, until the ground.
  void DeathStep(KDComplexUnit* inUnit) override;
  void HandleCollision(KDComplexUnit* inUnit) override;
  void DetectCollisions(KDComplexUnit* inUnit) override;
  void ResolveCollisions(KDComplexUnit* inUnit) override;

  /// The launch speed of the unit's arc: its forward speed over the cosine
  /// of its launch pitch (1 where the cosine is 0); when it has none, the
  /// speed that reaches its attack range at 45 degrees.
  static float GetLaunchSpeed(const KDComplexUnit* inUnit);
  /// The class's gravity (its base acceleration).
  static float GetGravity(const KDComplexUnit* inUnit);
};
