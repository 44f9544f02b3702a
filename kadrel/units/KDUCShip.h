// The water kinds: surface ships, converting ships, submarines and sea
// animals. Surface ships live on the water plane (height 0); submerged units
// between it and the sea floor. Simulation thread, world lock.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

/// Surface ships (kind code 4).
class KDUCNaval : public KDUnitClass {
 public:
  explicit KDUCNaval(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kNaval) {}
  /// A point below the water plane is raised to it.
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  /// A pick line meets the water plane.
  void AdjustTargetPoint(KDUnit* inUnit, UMVector3& ioPoint) override;
  bool CanAct(const KDUnit* inUnit) override;
  /// Made on the water plane at the transformation's (x, y).
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  /// A dying ship stops, turns no more and starts to sink.
  void DispatchAction(KDUnit* inUnit) override;
  /// The base set-up, then the ship sits on the water plane with the
  /// class's cargo.
  void InitUnit(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// Wrecks of the rotting-only type just rot; every other ship takes the
  /// moving kinds' steps.
  void UpdateUnit(KDUnit* inUnit) override;

  /// Keeps the first point, the last point and every k-th point of the
  /// unit's waypoints, k the class's scaled rate rounded (at least 1).
  static void ThinPath(const KDUnitClass& inClass, KDUnit* inUnit);
  /// The shared reached test of ships and submarines: blocked, or slow
  /// enough; otherwise on the waypoint's tile and no faster than the
  /// unit's arrival speed.
  static bool ShipHasReachedWaypoint(const KDUnitClass& inClass, const KDUnit* inUnit, float inSpeed);
  /// A ship's dying step: physics death, no turning, no speed, the dying
  /// animation, no waypoints.
  static void StartSinking(KDUnit* inUnit);

 protected:
  KDUCNaval(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

/// Ships that convert (kind code 14).
class KDUCNavalPriest : public KDUCNaval {
 public:
  explicit KDUCNavalPriest(const KDRecord& inRecord) : KDUCNaval(inRecord, KDMovementModelType::kNaval) {}
  /// The thinned path, then the base refinement.
  void RefinePath(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
};

/// Submarines (kind code 10): they keep their diving depth above the floor.
class KDUCSubmergedNaval : public KDUnitClass {
 public:
  explicit KDUCSubmergedNaval(const KDRecord& inRecord)
      : KDUnitClass(true, inRecord, KDMovementModelType::kSubmergedNaval) {}
  /// A point below the sea floor is raised to it.
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  /// The diving depth, or the sea floor where that is higher.
  void AdjustTargetPoint(KDUnit* inUnit, UMVector3& ioPoint) override;
  void RefinePath(KDUnit* inUnit) override;
  bool CanAct(const KDUnit* inUnit) override;
  /// Made at the requested point kept above the sea floor.
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  /// Made at the tile's ground height kept above the sea floor, facing pi.
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  void DispatchAction(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// The moving kinds' steps without the healer step.
  void UpdateUnit(KDUnit* inUnit) override;

  /// The sea-floor height under the point (the ground, negative under
  /// water; 0 off the map).
  static float GetFloorHeight(float inX, float inY);

 protected:
  KDUCSubmergedNaval(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

/// Sea animals (kind code 27): they swim at drawn depths and leap.
class KDUCSeaAnimal : public KDUCSubmergedNaval {
 public:
  explicit KDUCSeaAnimal(const KDRecord& inRecord) : KDUCSubmergedNaval(inRecord, KDMovementModelType::kSeaAnimal) {}
  /// Swimming depths drawn from the synchronized generator for every
  /// waypoint, last to first.
  void RefinePath(KDUnit* inUnit) override;
};

KDUnitConditionFunction KDFindNavalCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindNavalPriestCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindSubmergedCondition(int32_t inConditionID);
