// The movement model of missiles and torpedoes: powered shots that boost
// straight ahead while their launch delay runs, then home on their target;
// rising missiles climb, arc over at their flying height and dive. They
// neither collide nor push. Simulation thread, world lock; dt in game
// seconds.
#pragma once

#include <cstdint>

#include "kadrel/physics/KDPhysicsModel.h"

class KDPMMissile : public KDPhysicsModel {
 public:
  /// The class weapon kind of rising missiles.
  static constexpr int32_t kRisingKind = 55;
  /// Within this squared horizontal distance of its aim point a rising
  /// missile dives straight down.
  static constexpr float kDiveDistanceSquared = 12.0f;
  /// A homing missile never flies slower than this share of its top speed.
  static constexpr float kLeastSpeedShare = 0.25f;

  KDPMMissile() = default;
  ~KDPMMissile() override;

  /// Only the flight: a missile takes no forces.
  void UpdateMotion(KDComplexUnit* inUnit) override;
  /// Boost, homing, or the rising missile's climb and dive, by the class
  /// weapon kind and the flight time.
  void MoveStep(KDComplexUnit* inUnit) override;
  void HandleCollision(KDComplexUnit* inUnit) override;
  void DetectCollisions(KDComplexUnit* inUnit) override;
  void ResolveCollisions(KDComplexUnit* inUnit) override;

  /// The speed a homing missile wants: max(0.25, 1 - (a / pi)^2) of its top
  /// speed, a the angle (radians) between its axis and the target.
  static float GetHomingSpeed(float inAngle, float inTopSpeed);
  /// The slerp factor that keeps a turn within inMostTurn: 1 when the
  /// largest component difference of the two rotations is within it.
  static float GetTurnFactor(const UMQuaternion& inFrom, const UMQuaternion& inTo, float inMostTurn);

 private:
  void Boost(KDComplexUnit* inUnit, float inDt);
  void Home(KDComplexUnit* inUnit, float inDt);
  void Climb(KDComplexUnit* inUnit, float inDt);
  void Dive(KDComplexUnit* inUnit, float inDt);
};
