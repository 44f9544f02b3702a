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

/// Powered shots (kind code 12): they wait out their launch delay flying
/// straight, then home on their target (KDUCMissile.cpp).
class KDUCMissile : public KDUnitClass {
 public:
  explicit KDUCMissile(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kMissile) {}
  /// Only rising missiles (weapon kind 55) enter the sectors.
  void AddToSector(KDUnit* inUnit) override;
  void RemoveFromSector(KDUnit* inUnit) override;
  /// The launch point is where the missile starts; it advances from rest.
  void InitUnit(KDUnit* inUnit) override;
  /// The launch: turned up by the class's launch pitch, the delay set, at
  /// rest.
  bool OnImpact(KDUnit* inUnit) override;
  /// HitTarget strikes and SelectNewTarget retargets or ends the missile.
  void DispatchAction(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// The movement model (unless held in its launcher), sound, rotting; the
  /// launch delay runs down.
  void UpdateUnit(KDUnit* inUnit) override;

  /// The nose came down on the ground (raised by 0.3 off an attacked
  /// unit's footprint) once the delay ran out; true only for an
  /// attack-ground goal, the missile moved onto the hit point.
  virtual bool HasHitGround(KDUnit* inUnit);
  /// The nose at or below the water plane over water that does not take it.
  virtual bool HasHitWater(KDUnit* inUnit);

  /// The class weapon kind: 55 for rising missiles. Not in the object
  /// record the loader reads; 0 unless set.
  int32_t mWeaponKind = 0;

 protected:
  KDUCMissile(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

/// Shots that run under water (kind code 20): they never rise above the
/// water plane and strike where the sea floor meets them.
class KDUCTorpedo : public KDUCMissile {
 public:
  explicit KDUCTorpedo(const KDRecord& inRecord) : KDUCMissile(inRecord, KDMovementModelType::kMissile) {}
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// The missile's launch, from at most height 0: a launcher's weapon
  /// point may stand above the water.
  bool OnImpact(KDUnit* inUnit) override;
  /// The missile's update, then kept at or below height 0.
  void UpdateUnit(KDUnit* inUnit) override;
  /// The ground or sea floor under it reaches it and is at least 0.
  bool HasHitGround(KDUnit* inUnit) override;
  bool HasHitWater(KDUnit*) override { return false; }
};

KDUnitConditionFunction KDFindMissileCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindTorpedoCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindProjectileCondition(int32_t inConditionID);
