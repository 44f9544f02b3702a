// Shots: ballistic projectiles and bombs, missiles and torpedoes. A weapon
// that fires makes a unit of its shot class, which flies, strikes the
// ground, the water or a unit, and then dies. Simulation thread, world lock;
// times in game milliseconds.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

/// Ballistic shots (kind code 9).
class KDUCProjectile : public KDUnitClass {
 public:
  explicit KDUCProjectile(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kProjectile) {}
  /// Shots are in no sector.
  void AddToSector(KDUnit* inUnit) override;
  void RemoveFromSector(KDUnit* inUnit) override;
  /// The launch point is where the shot starts; it flies when it has a
  /// speed, else it waits.
  void InitUnit(KDUnit* inUnit) override;
  /// The ballistic launch toward the shot's goal point: the pitch that
  /// reaches it at the launch speed of the launcher's range (45 degrees
  /// when nothing reaches it), the yaw toward it, flight time 0.
  bool OnImpact(KDUnit* inUnit) override;
  /// HitTarget strikes: the shot stops, deals its damage and dies.
  void DispatchAction(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// The movement model, sound and rotting; the flight time runs on.
  void UpdateUnit(KDUnit* inUnit) override;

  /// The shot reached the ground (or the water surface) under it; a shot
  /// started 3 or more above the ground cannot do so in its first 1000 ms.
  /// A hit leaves an attack-ground goal at the point in front.
  virtual bool HasHitGround(KDUnit* inUnit);
  /// The shot went into water that does not take it, after 1000 ms of
  /// flight; an attack-ground goal at its (x, y) goes in front.
  virtual bool HasHitWater(KDUnit* inUnit);

  /// The pitch (radians) at which a shot at speed inSpeed under inGravity
  /// reaches a point inDistance away and inRise higher: the flatter of the
  /// two arcs. False, with 45 degrees, when no pitch reaches it.
  static bool SolveLaunchPitch(float inSpeed, float inGravity, float inDistance, float inRise, float& outPitch);

 protected:
  KDUCProjectile(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
  /// The ground test without the early-flight rule.
  bool HasReachedGround(KDUnit* inUnit);
  /// Flight time (ms) before which a shot cannot strike the ground or the
  /// water; 0 for bombs.
  virtual int32_t GetArmingTime() const { return 1000; }
};

/// Bombs (kind code 11): dropped by airplanes, they fall from the moment
/// they leave.
class KDUCBomb : public KDUCProjectile {
 public:
  explicit KDUCBomb(const KDRecord& inRecord) : KDUCProjectile(inRecord, KDMovementModelType::kProjectile) {}
  /// The bomb leaves along its own frame at its owner's speed of the
  /// launcher's class.
  bool OnImpact(KDUnit* inUnit) override;

 protected:
  int32_t GetArmingTime() const override { return 0; }
};

class KDUCMissile : public KDUnitClass {
 public:
  explicit KDUCMissile(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kMissile) {}
 protected:
  KDUCMissile(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCTorpedo : public KDUCMissile {
 public:
  explicit KDUCTorpedo(const KDRecord& inRecord) : KDUCMissile(inRecord, KDMovementModelType::kMissile) {}
};

KDUnitConditionFunction KDFindProjectileCondition(int32_t inConditionID);
