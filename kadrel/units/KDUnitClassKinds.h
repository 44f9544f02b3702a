// The thirty-two kind classes of unit classes: the class tree that the
// loader picks from by kind code. The kinds' own behaviour comes with the
// unit behaviour; here each kind has its constructor, its movement model
// and the one-line answers that the loader and the class tests read.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUCAirplane.h"
#include "kadrel/units/KDUCHelicopter.h"
#include "kadrel/units/KDUCProjectile.h"
#include "kadrel/units/KDUCShip.h"
#include "kadrel/units/KDUCTransport.h"
#include "kadrel/units/KDUnitClass.h"

class KDComplexUnit;

/// Scenery: simple units that stand on their footprint and may rot away
/// (KDUCLandKinds.cpp).
class KDUCAmbient : public KDUnitClass {
 public:
  explicit KDUCAmbient(const KDRecord& inRecord) : KDUnitClass(false, inRecord, KDMovementModelType::kNone) {}
  bool CanBeConverted(const KDUnit* inUnit) override;
  bool CanDoSpecial(const KDUnit* inUnit) override;
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  void AddToTile(KDUnit* inUnit) override;
  void RemoveFromTile(KDUnit* inUnit) override;
  void UpdateUnit(KDUnit* inUnit) override;
};

/// Resource deposits: simple units that hold an amount of one resource.
class KDUCResource : public KDUnitClass {
 public:
  explicit KDUCResource(const KDRecord& inRecord) : KDUnitClass(false, inRecord, KDMovementModelType::kNone) {}
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  int32_t GetTargetCategory() override;
  void ResetHitPoints(KDUnit* inUnit) override;
  void AddToTile(KDUnit* inUnit) override;
  void RemoveFromTile(KDUnit* inUnit) override;
};

class KDUCLand : public KDUnitClass {
 public:
  explicit KDUCLand(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kLand) {}
  bool CanAct(const KDUnit* inUnit) override;
  bool CanBeConverted(const KDUnit* inUnit) override;
  bool CanDoSpecial(const KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  void UpdateUnit(KDUnit* inUnit) override;
 protected:
  KDUCLand(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCHovercraft : public KDUCLand {
 public:
  explicit KDUCHovercraft(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kHovercraft) {}
};

class KDUCLandPriest : public KDUCLand {
 public:
  explicit KDUCLandPriest(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kLand) {}
  void ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  /// The priest value: the class's carry value.
  virtual int32_t GetPriestValue() const { return mBaseCarryAmount; }
};

class KDUCLandMilitaryHero : public KDUCLand {
 public:
  explicit KDUCLandMilitaryHero(const KDRecord& inRecord) : KDUCLand(inRecord, KDMovementModelType::kLand) {}
};

/// Citizens: gatherers, builders and repairers (KDUCCitizen.cpp).
class KDUCBasicCitizen : public KDUnitClass {
 public:
  void OnActionChanged(KDUnit* inUnit, int32_t inOldAction, int32_t inNewAction) override;
  void DispatchAction(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
  /// Whether a citizen of the class counts toward its owner's idle citizens
  /// in the action.
  bool CountsAsIdle(int32_t inAction) const;
  /// The nearest resource of the type (1: any) that the citizen can gather
  /// from and reach, searched in square rings around inCentre out to five
  /// times the citizen's sight; null when none lies that near.
  KDUnit* FindNewResource(const KDComplexUnit& inCitizen, const KDUnit& inCentre, int32_t inResourceType,
                          const std::vector<KDUnit*>& inSkip) const;
  /// The free tile beside the target's footprint nearest the citizen (the
  /// next ring out when the first is full and inNextRing); the target's own
  /// tile when none is free.
  static U2DPoint FindWorkingPlace(const KDComplexUnit& inCitizen, const KDUnit& inTarget, bool inNextRing);
  /// Whether a free working place lies beside the target's footprint, off
  /// the target's own tiles.
  bool HasSpotNextTo(const KDComplexUnit& inCitizen, const KDUnit& inTarget) const;
  /// The nearest storage of the citizen's owner that takes its load (its
  /// carried kind, else its gather target's), within its sight x 5, or
  /// anywhere with inFurther; null when none.
  KDUnit* FindStorage(const KDComplexUnit& inCitizen, bool inFurther) const;
 protected:
  KDUCBasicCitizen(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
};

class KDUCLandCitizen : public KDUCBasicCitizen {
 public:
  explicit KDUCLandCitizen(const KDRecord& inRecord) : KDUCBasicCitizen(inRecord, KDMovementModelType::kLand) {}
  void UpdateUnit(KDUnit* inUnit) override;
};

class KDUCNavalCitizen : public KDUCBasicCitizen {
 public:
  explicit KDUCNavalCitizen(const KDRecord& inRecord) : KDUCBasicCitizen(inRecord, KDMovementModelType::kNaval) {}
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
};

/// Buildings: units that stand on a square footprint (KDUCBuilding.cpp).
class KDUCBuilding : public KDUnitClass {
 public:
  explicit KDUCBuilding(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kBuilding) {}
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  void SnapPlacementYaw(float& ioYaw) override;
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  bool AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal) override;
  bool IsNotWallOrGate() override;
  bool TestBuildingFlag() override;
  bool IsBuilding() override;
  bool CanBeConverted(const KDUnit* inUnit) override;
  int32_t GetTargetCategory() override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  void AddToTile(KDUnit* inUnit) override;
  void RemoveFromTile(KDUnit* inUnit) override;
  /// A building stands in every cell of the unit table its footprint
  /// covers; entering them clears the ground under its footprint (and its
  /// linked parts'): scenery goes and carcasses rot away at once. Not while
  /// a saved game is read, not for a naval building, nor for a class of
  /// flag 29.
  void AddToSector(KDUnit* inUnit) override;
  void RemoveFromSector(KDUnit* inUnit) override;
  /// A building felled or dying left its tiles and sector as it fell.
  bool IsListedOnTheMap(const KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  /// Working buildings (unit set 108) take the working update, every other
  /// building the building update with production (KDUnitClassBuildingSteps.cpp).
  void UpdateUnit(KDUnit* inUnit) override;
  /// The first held aircraft that may leave takes the launch slot; true
  /// when one did (KDUCBuildingAirfield.cpp).
  virtual bool ReleaseHeldUnit(KDUnit* inUnit);
  /// The aircraft in the launch slot asks its control for take-off.
  void RequestTakeoffClearance(KDComplexUnit* inAirfield);
  /// Brings the aircraft in the launch slot out with its orders and sends
  /// it off; one without orders stays in. The slot is cleared.
  void LaunchNextAirplane(KDComplexUnit* inAirfield);
  /// A finished airfield standing in the world joins its owner's control
  /// (one placed finished never passes through completion).
  static void JoinAirTrafficControl(KDComplexUnit* inAirfield);
 protected:
  KDUCBuilding(const KDRecord& inRecord, KDMovementModelType inModel) : KDUnitClass(true, inRecord, inModel) {}
  /// The building set-up: footprint, base set-up, resource, production
  /// countdown.
  void SetUpBuilding(KDUnit* inUnit);
  /// The height a building made at the point stands at.
  float GetPlacedHeight(const UMVector3& inPoint) const;
};

/// A gate: five parts in a straight wall, a body, two leaves and two towers
/// linked in a chain (KDUCGate.cpp; placement in KDGatePlacement.cpp).
class KDUCGate : public KDUCBuilding {
 public:
  explicit KDUCGate(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kBuilding) {}
  void CreateParts(KDUnit* inOldHead, KDUnit* inNewHead) override;
  void StopUnit(KDUnit* inUnit) override;
  void CollectSurroundingTiles(const KDUnit* inUnit, std::vector<U2DPoint>& ioTiles, bool inKeep) override;
  bool CanOpenFor(const KDUnit* inUnit) override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
  /// Part inIndex (0..4) of the gate headed by inHead; null for another
  /// index or a chain too short.
  static KDComplexUnit* GetPart(KDComplexUnit* inHead, int32_t inIndex);
  static bool IsUnitInOpeningRange(const KDComplexUnit& inUnit);
  static bool IsSpecialUnitInOpeningRange(const KDComplexUnit& inUnit);
};

class KDUCMiningBuilding : public KDUCBuilding {
 public:
  explicit KDUCMiningBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kBuilding) {}
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  void DispatchAction(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void OnMiningTick(KDUnit* inUnit) override;
  void UpdateUnit(KDUnit* inUnit) override;
  /// The mined unit under a new mine of type 264 or 1511; the carried
  /// amount starts at 0.
  void AttachMinedResource(KDUnit* inUnit);
};

class KDUCMobileBuilding : public KDUCBuilding {
 public:
  explicit KDUCMobileBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kLand) {}
  void AdjustPlacementHeight(UMVector3& ioPoint) override { KDUnitClass::AdjustPlacementHeight(ioPoint); }
  void SnapPlacementYaw(float&) override {}
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  bool CanBeConverted(const KDUnit* inUnit) override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
  /// The top of the unit's transformed model box lies below height 0.
  virtual bool IsSunk(const KDUnit* inUnit) const;
};

class KDUCNavalBuilding : public KDUCBuilding {
 public:
  explicit KDUCNavalBuilding(const KDRecord& inRecord) : KDUCBuilding(inRecord, KDMovementModelType::kNaval) {}
  void AdjustPlacementHeight(UMVector3& ioPoint) override;
  void SnapPlacementYaw(float&) override {}
  KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw) override;
  KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation) override;
  bool IsBuilding() override;
  void InitUnit(KDUnit* inUnit) override;
  bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
  virtual bool IsSunk(const KDUnit* inUnit) const;
};

/// The kinds' own condition tables; each falls through to its base kind's
/// table and answers null for ids it leaves to the common table.
KDUnitConditionFunction KDFindBuildingCondition(int32_t inConditionID);
/// Conditions 13000 to 13003 of airfields; null for other ids.
KDUnitConditionFunction KDFindAirfieldCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindGateCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindMiningBuildingCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindMobileBuildingCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindNavalBuildingCondition(int32_t inConditionID);
KDUnitConditionFunction KDFindCitizenCondition(int32_t inConditionID);
/// The height of the highest corner of the unit's model box as it stands
/// (its class's extents, scaled, through its transformation).
float KDGetModelBoxTop(const KDComplexUnit& inUnit);
/// The player's living citizens that count as idle in their current action:
/// the idle-citizen count as the citizens' actions give it (a loaded game
/// takes it again from them).
int32_t KDCountIdleCitizens(const KDPlayer& inPlayer);
/// Installs the kinds' tables as the script evaluation's lookups by kind code.
void KDInstallUnitKindConditionTables();
