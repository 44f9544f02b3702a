// The flying kinds on wings: airplanes, which take off from and land on
// their owner's airfields under its air traffic control, burn flight time,
// circle when idle and crash; and flying animals, which fly without
// airfields, wander and dive. Simulation thread; times in game ms.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

class KDComplexUnit;

class KDUCAirplane : public KDUnitClass {
 public:
  explicit KDUCAirplane(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kAirplane) {}

  bool CanAct(const KDUnit* inUnit) override;
  /// The height to fly at toward a point: over the terrain (and with
  /// inAvoidUnits the units) under the way there, at most 12.
  float GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) override;
  void ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  void ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  void StopUnit(KDUnit* inUnit) override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;

  /// The turn toward the current target: 5 fly straight, 0 or 1 circle
  /// toward it.
  int32_t ChooseTurnDirection(const KDComplexUnit* inUnit) const;
  /// The turning radius: speed over the turn rate; 0 without a turn rate.
  static float GetTurnRadius(const KDComplexUnit* inUnit);
  /// The pitch a sound of the unit is heard at, moving at its speed past
  /// the listener; the pitch unchanged while silent, standing, or where the
  /// shift is not defined.
  static float ComputeDopplerPitch(const KDComplexUnit* inUnit, float inVolume, float inPitch);
  /// The air traffic control of the unit's class kind; null without one.
  static class KDAirTrafficControl* GetControl(const KDComplexUnit* inUnit);

  void LaunchFromRunway(KDComplexUnit* inUnit);
  void LaunchFromPad(KDComplexUnit* inUnit, bool inTakeoff);
  virtual void LaunchInPlace(KDComplexUnit* inUnit);
  void PlanRunwayApproach(KDComplexUnit* inUnit);
  void PlanPadApproach(KDComplexUnit* inUnit, bool inBrake);
  void SteerToGoalTarget(KDComplexUnit* inUnit, const GE3DPoint& inFrom);
  void SendOffMap(KDComplexUnit* inUnit);
  /// The lost target's successor near it; else a move to where a living
  /// target was; else the order ends and the aircraft circles.
  void SearchForSecondaryTarget(KDComplexUnit* inUnit);
  /// One bomb of a run: the run's ground order at the target's aim point
  /// in front, the bomb counted; it leaves on the attack slot's fire frame
  /// while the bomber loads the next.
  void DropBomb(KDComplexUnit* inUnit);
  /// The run is over: the count starts again, the next run waits its
  /// reload, and the attack order behind the run's ground order goes on.
  void BombingRunComplete(KDComplexUnit* inUnit);

 protected:
  KDUCAirplane(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
  /// The flight-time countdown and the turn decision of one tick.
  void UpdateFlightTime(KDComplexUnit* inUnit);
  /// Steers to a point at a height, as a waypoint line from the unit.
  void SteerTo(KDComplexUnit* inUnit, const GE3DPoint& inFrom, float inX, float inY, float inHeight, bool inClamp);
  /// Sets the cruise altitude from the current waypoint's flight height.
  void CruiseAtWaypoint(KDComplexUnit* inUnit);
  void Takeoff(KDComplexUnit* inUnit);
  void RequestLanding(KDComplexUnit* inUnit);
  void Circle(KDComplexUnit* inUnit);
  void BoardAirfield(KDComplexUnit* inUnit);
  /// The attack actions (1017, 2013, 2016, 2024); false for any other.
  bool DispatchAttackAction(KDComplexUnit* inUnit);
  /// Where an attack pass flies: over the target. The order's own route is
  /// laid again only for a target that moved out of reach. False without a
  /// target.
  bool RouteToAttackTarget(KDComplexUnit* inUnit, KDUnitGoal& inGoal, GE3DPoint& outPoint);
};

class KDUCAirAnimal : public KDUCAirplane {
 public:
  explicit KDUCAirAnimal(const KDRecord& inRecord) : KDUCAirplane(inRecord, KDMovementModelType::kAirAnimal) {}

  bool CanAct(const KDUnit* inUnit) override;
  float GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  void UpdateUnit(KDUnit* inUnit) override;
  void LaunchInPlace(KDComplexUnit* inUnit) override;
  /// Waypoints from a point to a point at the class cruise altitude.
  void AddFlightPath(KDComplexUnit* inUnit, const GE3DPoint& inFrom, const GE3DPoint& inTo);

  /// The animal that cruises at its class altitude from birth and dives.
  static constexpr int32_t kDivingClassID = 781;
};

/// The conditions airplanes and flying animals answer themselves; null for
/// the ids they leave to the common table.
KDUnitConditionFunction KDFindAirplaneCondition(int32_t inConditionID);
/// The conditions of attacks, bombing runs and moved pads, and the one that
/// ends a flight leg; null for others.
KDUnitConditionFunction KDFindAirplaneAttackCondition(int32_t inConditionID);
