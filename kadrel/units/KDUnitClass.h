// The unit class: the shared, read-only type object of every unit of one
// kind of thing on the map, built once from its object record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/u/UReferenceCounter.h"
#include "engine/u/UWideString.h"
#include "engine/ge/GETypes.h"
#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDBitArray.h"
#include "kadrel/units/KDUnitClassTypes.h"
#include "kadrel/units/KDUnitScript.h"
#include "kadrel/units/KDUnitTargetValues.h"

class KDRecord;
class KDButtonObject;
class KDGraphicObject;
class KDUCUpgradeTable;
class KDUnitBehavior;
class KDCivSpecificUnitDefine;
class KDPhysicsModel;
class KDUnit;
class KDComplexUnit;
class KDUnitGoal;
class KDPlayer;
class UResourceFile;
class RTSMap;
struct UMVector3;
struct UMMatrix;
struct KDOrientation;

/// A behaviour-script condition evaluated for a unit (script evaluation).
using KDUnitConditionFunction = bool (*)(KDUnit* inUnit, void* inGoal);

/// The counted link from one class to another: a reference is held while set.
class KDUnitClassRef {
 public:
  KDUnitClassRef() = default;
  KDUnitClassRef(const KDUnitClassRef&) = delete;
  KDUnitClassRef& operator=(const KDUnitClassRef&) = delete;
  ~KDUnitClassRef() { Reset(); }
  /// Takes a reference on inClass (may be null) and releases the old one.
  void Set(KDUnitClass* inClass);
  void Reset() { Set(nullptr); }
  KDUnitClass* Get() const { return mClass; }
  KDUnitClass* operator->() const { return mClass; }
  explicit operator bool() const { return mClass != nullptr; }

 private:
  KDUnitClass* mClass = nullptr;
};

/// The record offset sizes of the object record.
inline constexpr uint32_t kkdZoneBlockSize = 148;
inline constexpr uint32_t kkdMaxClassTechIDs = 200;
/// The role code of units whose group orders go to goal queue 1.
inline constexpr int32_t kkdRoleWeaponQueue = 15;

/// Members are public and read across the program; only the loader, the
/// media operations and the class itself write them.
class KDUnitClass : public UReferenceCounter {
 public:
  /// inRecord: the 1936-byte object record; inModel: the movement model the
  /// kind uses (kNone for ambient objects and resources).
  KDUnitClass(bool inIsActiveKind, const KDRecord& inRecord, KDMovementModelType inModel);
  ~KDUnitClass() override;
  KDUnitClass(const KDUnitClass&) = delete;
  KDUnitClass& operator=(const KDUnitClass&) = delete;

  /// The string tables the display names come from (the database table and
  /// the main table); not owned, null gives empty names.
  static void SetStringTables(const UResourceFile* inDatabaseStrings, const UResourceFile* inMainStrings);
  /// The main table's text of inID; empty without a table or such a text.
  static UWideString GetMainString(uint32_t inID);
  /// The database table's text of inID; empty without a table or such a text.
  static UWideString GetDatabaseString(uint32_t inID);

  // Plain operations
  UWideString GetNameString() const;
  UWideString GetFullNameString() const;
  /// The class that stands for this one in civilization inCivilization
  /// (1..11): the slot's class of the first civilization-specific define
  /// that lists this class in any slot; null when none names one.
  KDUnitClass* GetEquivalentForCivilization(int32_t inCivilization) const;
  /// The text told when a transport leaves passengers inside (main string
  /// table); empty without one.
  UWideString GetUnloadMessage() const;
  /// Passability of terrain class inCapability (0..16) for the class.
  bool HasCapability(uint32_t inCapability) const;
  /// The same for one unit: its owner's upgrade of the class decides, and a
  /// complex unit's own tree (14) and cliff (9) permissions add to it.
  bool HasCapability(const KDUnit* inUnit, uint32_t inCapability) const;
  /// 4 for capability 0, plus 1 for 9, plus 2 for 1.
  uint32_t GetTerrainMask() const;
  uint32_t GetTerrainMask(const KDUnit* inUnit) const;
  bool IsSameClassGroup(int32_t inOtherClassID) const;
  /// The centre of the footprint standing on tile (x, y).
  void GetTileCenter(int32_t inTileX, int32_t inTileY, float& outX, float& outY) const;
  /// Every existing class of the class table that belongs to set inSetID, in id order.
  static void CollectClassesInUnitSet(int32_t inSetID, std::vector<int32_t>& outClassIDs);
  bool TestFlag(uint32_t inBit) const { return mFlags.Test(inBit); }
  bool TestAbility(uint32_t inBit) const { return mAbilities.Test(inBit); }
  bool IsInUnitSet(uint32_t inSetIndex) const { return mUnitSetBits.Test(inSetIndex); }
  // Unit orders: whether the unit faces the target (within 2.5 degrees, or
  // half the firing arc with inArc); see IsFacingTarget.
  bool IsFacingUnit(const KDUnit* inUnit, const KDUnit* inTarget, bool inArc) const {
    return IsFacingTarget(inUnit, inTarget, inArc);
  }

  // Weapons, damage and conversion (KDUnitClassCombat.cpp,
  // KDUnitClassDamage.cpp). Called on the acting unit's class.
  /// Fires the unit's weapon: a shot unit, or a direct hit without a
  /// projectile class. inCalamity 0: the weapon's own.
  void FireWeapon(KDUnit* inUnit, int32_t inCalamity);
  /// Makes the shot unit of a firing and sends it towards the aim point or
  /// the target.
  void LaunchProjectile(const GE3DPoint& inAim, KDUnit* inUnit, KDUnit* inTarget, KDUnitClass* inProjectileClass,
                        int32_t inCalamity);
  /// A direct hit of the attacker (a unit or a shot) on the target (may be
  /// null: only the area damage).
  void DealDamage(KDUnit* inAttacker, KDUnit* inTarget);
  /// The beam's corridor from the attacker towards the target: the nearest
  /// units of the zone's set, up to its count, take inAmount, and each unit
  /// met is marked by the beam's calamity.
  void StrikeBeam(KDComplexUnit& ioAttacker, KDUnit* inTarget, int32_t inAmount);
  void CastBeamCalamity(KDComplexUnit& ioAttacker, KDUnit& ioUnit);
  /// Area damage around the attacker; the direct target takes none.
  void SplashDamage(KDUnit* inAttacker, float inRadius, float inDamage, int32_t inAttackType, int32_t inToHitRow,
                    KDUnit* inDirectTarget);
  /// The damage factor of a height difference between attacker and target.
  float GetElevationFactor(const KDUnit* inAttacker, const KDUnit* inTarget) const;
  /// The unit a shot struck on this tick's move, or null.
  KDUnit* FindShotCollision(KDUnit* inShot);
  /// The recoil of a unit of unit set 333 at the point, against inDirection.
  void ApplyImpact(KDUnit* inUnit, KDUnit* inOther, const GE3DPoint& inPoint, const UMVector3& inDirection);
  /// Throws a killed unit away from the blast centre.
  void FlingUnit(KDUnit* inUnit, const GE3DPoint& inCentre, float inRadius, bool inAnimate);
  /// Casts the calamity a shot carries at its order's target unit or point,
  /// by whoever fired it (the shot itself for calamity 43): 1 when the
  /// calamity manager started it; 0 when nothing was to be cast or it did
  /// not start; the cast test's refusal code; for a calamity of neither a
  /// place nor a unit, its target kind less 3.
  int32_t CastCarriedCalamity(KDUnit* inUnit);
  /// Casts the calamity the unit's class upgrade grants on the target: 1
  /// when started, 0 without one (or when it did not start), the cast
  /// test's refusal code, or the target kind of a calamity not aimed at units.
  int32_t CastUpgradeCalamity(KDUnit* inUnit, KDUnit* inTarget);
  bool IsFacingTarget(const KDUnit* inUnit, const KDUnit* inTarget, bool inArc) const;
  /// Within 2.5 degrees (half the firing arc with inArc); a class with the
  /// animation flag may face the point with its back.
  bool IsFacingPoint(const KDUnit* inUnit, const GE2DPoint& inPoint, bool inArc) const;
  /// Every turret of the unit's descriptor faces the point.
  bool AreTurretsFacingPoint(const KDUnit* inUnit, const GE2DPoint& inPoint, bool inArc) const;
  /// The target passes to the converter's owner; the converter pays.
  void CompleteConversion(KDUnit* inConverter, KDUnit* inTarget);

  // Turret shots, spawned units and scattered effects (KDUnitClassSpawns.cpp).
  void LaunchFromWeaponPoint(KDUnit* inLauncher, KDUnit* inTarget, const GE3DPoint& inAim, int32_t inCalamity);
  void SpawnDeathAttacker(KDUnit* inUnit);
  void SpawnUnitNear(KDUnit* inUnit, KDUnitClass* inClass);
  /// Starts effect event 98 at a scattered point near the target; the point
  /// and its tile are handed back.
  void StartScatteredEffects(KDUnit* inUnit, KDUnit* inTarget, GE3DPoint& outPoint, int32_t& outTileX, int32_t& outTileY);
  /// The world point and direction of the unit's current weapon point;
  /// false (nothing written) without a launch point.
  bool GetWeaponDirection(const KDUnit* inUnit, GE3DPoint& outPoint, UMVector3& outDirection) const;

  // Production and class predicates (KDUnitClassProduction.cpp). Called on
  // the producer's class.
  /// 0 when a unit of inClass was made; else the delay in ms before the
  /// next try.
  int32_t ProduceUnit(KDUnit* inProducer, KDUnitClass* inClass, bool inAvoidQueued, bool inCheckPopulation);
  /// The produced unit's first orders: the producer's rally goals.
  void SendProducedUnit(KDUnit* inProducer, KDUnit* inUnit);
  /// The work timer grows by inAmount (at least 1) while it runs.
  static void AddToWorkTimer(KDUnit* inUnit, int32_t inAmount);
  static int32_t GetPlacementMode(const KDPlayer* inPlayer);
  bool CanTargetSpecialKind(const KDUnitClass* inOther) const;
  bool IsBelowZoneThreshold(const KDUnit* inUnit, const KDUnit* inTarget) const;
  bool SharesArmourGroup(const KDUnitClass* inOther) const;

  // Per-tick steps (KDUnitClassTickSteps.cpp, KDUnitClassBuildingSteps.cpp).
  /// Fires on the fire frame of the attack animation.
  void UpdateAttackStep(KDUnit* inUnit, int32_t inFrameSteps, int32_t inPreviousFrame);
  void UpdateConversionStep(KDUnit* inUnit);
  void UpdateFade(KDUnit* inUnit);
  void UpdateRevealFlag(KDUnit* inUnit);
  void UpdateSound(KDUnit* inUnit);
  void StepGlowValue(KDUnit* inUnit, bool inUp);
  /// Turns each turret towards the current goal's target or point, at most
  /// the upgrade's turret rate per tick; without one they go to rest.
  void AimTurrets(KDUnit* inUnit);
  /// Turns each turret towards 0 at the same rate without crossing it.
  void ReturnTurretsToRest(KDUnit* inUnit);
  void UpdateHeldMissile(KDUnit* inUnit);
  void HealStep(KDUnit* inHealer, KDUnit* inTarget, int32_t inAmount, bool inThroughOwner);
  void HealPassengers(KDUnit* inUnit);
  void UpdateConstruction(KDUnit* inUnit);
  void UpdateWorkingBuilding(KDUnit* inUnit);
  void UpdateBuilding(KDUnit* inUnit);
  void UpdateOnHold(KDUnit* inUnit);
  /// The work timer runs down by a tick; see KDUnitClassTickSteps.cpp.
  static int32_t CountDownWorkTimer(KDUnit* inUnit);
  /// The class's movement model moves the unit when it is on the map.
  void RunMovementModel(KDUnit* inUnit);
  /// A unit of the class is gone: the live count falls.
  void OnUnitReleased();

  /// The second pass of the loader: flag bits from unit-set membership, and
  /// the ability bits by kind.
  void ComputeClassFlags();
  void ComputeAbilities();

  // Virtual operations, in slot order. Operations whose body comes with the
  // unit behaviour answer here as a class without that behaviour would:
  // nothing happens, and tests answer false or 0.
  virtual void AdjustPlacementHeight(UMVector3& ioPoint);
  virtual void AdjustTargetPoint(KDUnit* inUnit, UMVector3& ioPoint);
  virtual void RefinePath(KDUnit* inUnit);
  virtual void SnapPlacementYaw(float& ioYaw);
  virtual bool CanBeSeen(const KDUnit* inUnit);
  virtual bool CanAct(const KDUnit* inUnit);
  virtual void OnPassengerEnter(KDUnit* inUnit, KDUnit* inPassenger);
  virtual void OnPassengerLeave(KDUnit* inUnit, KDUnit* inPassenger);
  virtual void OnPassengerUpdate(KDUnit* inUnit, KDUnit* inPassenger);
  virtual void OnActionChanged(KDUnit* inUnit, int32_t inOldAction, int32_t inNewAction);
  /// A unit heading a chain of parts was replaced by inNewHead: the class
  /// of the old head rebuilds the other parts to match.
  virtual void CreateParts(KDUnit* inOldHead, KDUnit* inNewHead);
  virtual float GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits);
  virtual bool HasTechKind48(const KDUnit* inUnit);
  virtual bool CanUseSuperSiege(const KDUnit* inUnit);
  virtual void GetPassableTerrains(const KDUnit* inUnit, uint8_t* outPathTypes);
  virtual void ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch);
  virtual void ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch);
  virtual KDUnit* CreateUnitAtTile(KDPlayer* inOwner, int32_t inTileX, int32_t inTileY, float inYaw);
  virtual KDUnit* CreateUnitWithTransformation(KDPlayer* inOwner, const UMMatrix& inTransformation);
  virtual KDUnit* CreateUnitAt(KDPlayer* inOwner, const UMVector3& inPoint, float inYaw);
  virtual KDUnit* CreateComplexUnit(KDPlayer* inOwner);
  /// The periodic enemy search: true when it gave the unit an attack goal.
  virtual bool AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal);
  virtual bool ChoosePositionAwayFromThreat(KDUnit* inUnit, const KDUnit* inThreat);
  virtual void StopUnit(KDUnit* inUnit);
  virtual void CollectSurroundingTiles(const KDUnit* inUnit, std::vector<U2DPoint>& ioTiles, bool inKeep);
  virtual int32_t GetRecordWord812();
  virtual bool IsNotWallOrGate();
  virtual bool TestBuildingFlag();
  virtual bool ReturnsFalse29();
  virtual void EmptyHook30();
  virtual bool IsBuilding();
  /// Adds a builder's points to a building under construction or repair,
  /// up to its maximum hit points.
  virtual void ApplyBuildPoints(KDUnit* inBuilding, int32_t inPoints, bool inIsRepair);
  virtual bool CanOpenFor(const KDUnit* inUnit);
  virtual bool IsFlying(const KDUnit* inUnit);
  virtual bool CanBeConverted(const KDUnit* inUnit);
  virtual bool CanDoSpecial(const KDUnit* inUnit);
  virtual bool IsAttackable(const KDUnit* inUnit);
  virtual int32_t GetTargetCategory();
  virtual void DispatchAction(KDUnit* inUnit);
  virtual void InitUnit(KDUnit* inUnit);
  virtual void ResetHitPoints(KDUnit* inUnit);
  virtual void AddToSector(KDUnit* inUnit);
  virtual void AddToTile(KDUnit* inUnit);
  /// Whether the unit belongs in its tiles' lists and its sector: false
  /// for one its class took out of them while it stays in the world, which
  /// a unit entering the world (a loaded game's units too) must not undo.
  virtual bool IsListedOnTheMap(const KDUnit* inUnit);
  /// Waypoints every (2 × speed / turn rate) along the line; only inTo when
  /// the points meet or the step is not a finite positive length.
  virtual void AddWaypointsAlongLine(KDUnit* inUnit, const UMVector3& inFrom, const UMVector3& inTo, bool inClamp,
                                     bool inKeepHeights);
  /// Whether the unit may convert the target now; outZoneProtected (when
  /// given) tells whether a protecting zone refused it.
  virtual bool CanConvert(const KDUnit* inUnit, const KDUnit* inTarget, uint8_t* outZoneProtected = nullptr);
  /// Whether the unit has reached its current waypoint at the speed; the
  /// waypoint stays (StepToNextWaypoint takes it off).
  virtual bool HasReachedWaypoint(const KDUnit* inUnit, float inSpeed);
  virtual KDUnitConditionFunction GetConditionFunction(int32_t inConditionID);
  virtual bool TestTileForUnit(const KDUnit* inUnit, int32_t inTileX, int32_t inTileY);
  virtual void OnLoaded(KDUnit* inUnit);
  virtual void RemoveFromSector(KDUnit* inUnit);
  virtual void RemoveFromTile(KDUnit* inUnit);
  virtual bool ChoosePositionAwayFromAttacker(KDUnit* inUnit, const KDUnit* inAttacker);
  virtual int32_t ReturnsZero52();
  virtual void OnMiningTick(KDUnit* inUnit);
  virtual void RegenerateHitPoints(KDUnit* inUnit, uint32_t inElapsed);
  virtual void RegenerateEnergy(KDUnit* inUnit, uint32_t inElapsed);
  /// The number of frame steps completed.
  virtual int32_t AdvanceAnimation(KDUnit* inUnit, uint32_t inElapsed);
  virtual void AcquireTechMedia(KDPlayer* inPlayer);
  virtual void AcquireMedia(KDPlayer* inPlayer);
  virtual bool OnImpact(KDUnit* inUnit);
  virtual void ReleaseTechMedia(KDPlayer* inPlayer);
  virtual void ReleaseMedia(KDPlayer* inPlayer);
  virtual void UpdateUnit(KDUnit* inUnit);
  virtual void StartDying(KDUnit* inUnit);
  virtual bool FindSafeLocation(KDUnit* inUnit);
  virtual void StepToNextWaypoint(KDUnit* inUnit);
  virtual void StartGoalAnimation(KDUnit* inUnit);
  /// The nearest-last unit within the radius (0: the unit's line of sight)
  /// that the unit may heal and can reach; 1 when one was found.
  uint8_t FindHealTarget(KDUnit* inUnit, float inRadius, KDComplexUnit*& outTarget);
  /// A healer's search: a heal goal on a found patient goes to the front;
  /// the heal search timer starts again in every case.
  void LookForHealee(KDUnit* inUnit);
  virtual void PlanMove(KDUnit* inUnit);
  virtual void RepathAroundObstacle(KDUnit* inUnit);
  virtual void RetaliateAgainstAttacker(KDUnit* inUnit, KDUnit* inAttacker);
  /// Action 8022: a unit standing where it may not is put back on its tile.
  void MoveToValidMapLocation(KDUnit* inUnit);
  /// Appends a waypoint at (x, y) inHeight above the ground of its tile; a
  /// point off the map is dropped unless inClamp asks for the nearest tile.
  void AddWaypoint(KDUnit* inUnit, float inX, float inY, float inHeight, bool inClamp);
  /// A building's random yaw offset: a synchronized whole number of
  /// degrees within the class's range, in radians (0 without a range).
  float DrawBuildingYawOffset();
  /// The creation operations' shared steps: a complex unit on the ground
  /// at the point (at the point's own height without inOnGround) facing
  /// inYaw, set up, counted and queued for the world and its owner.
  KDUnit* MakeUnit(KDPlayer* inOwner, const GE3DPoint& inPoint, float inYaw, bool inOnGround = true);
  /// The facing of a new unit at the point: the yaw, with the ground's
  /// pitch and roll for classes that follow the terrain.
  KDOrientation GetGroundOrientation(const GE3DPoint& inPoint, float inYaw) const;
  /// Whether a unit of this class and owner already stands on the tile.
  bool HasOwnTwinOnTile(const KDPlayer* inOwner, int32_t inTileX, int32_t inTileY) const;
  // Building ground, gates, farm rings and zones (KDUnitClassGround.cpp).
  /// Levels the ground under a building of the class whose footprint's low
  /// tile is (x, y): the tiles from one before the footprint to its last
  /// take the footprint's lowest height (water kept), and ioHeight becomes
  /// that height plus 0.01. A single tile gives its own height; classes that
  /// fit their model instead, or never flatten, leave ioHeight as it is.
  void FlattenTerrainUnderBuilding(RTSMap& ioMap, const UMMatrix& inTransformation, int32_t inTileX, int32_t inTileY,
                                   float& ioHeight);
  /// Classes with flag bit 53: a footprint that is all level is, with
  /// inLevel, raised to its highest tile.
  void FitBuildingToTerrain(KDUnit* inUnit, bool inLevel);
  /// Every land tile of the s x s footprint from (x, y) takes inHeight.
  void LevelFootprint(KDUnit* inUnit, float inHeight, int32_t inTileX, int32_t inTileY);
  /// Three gate pieces (class 240) ahead of the building in its own frame.
  void CreateGateSegments(KDUnit* inBuilding, KDPlayer* inOwner, bool inLevel);
  /// The unit-set zone a new complete unit of the class carries.
  void CreateUnitZones(KDUnit* inUnit);
  /// Plants farms on a ring of up to eight sites around the building for
  /// the player; each new farm is appended to ioUnits when given.
  void PlantFarmRing(KDUnit* inBuilding, KDPlayer* inPlayer, std::vector<KDUnit*>* ioUnits);
  /// 5 for a listed building, 2 for ships and naval buildings of list 2,
  /// 1 for the others.
  int32_t GetUnitCategory();
  /// The class's role code: the first of the record's four words at 560.
  /// Groups hand a unit of role kkdRoleWeaponQueue its move and attack
  /// orders on goal queue 1, where its weapons act.
  int32_t GetRoleCode() const { return mRecordWords560[0]; }
  /// The low tile of the class's footprint for a unit centred at the point
  /// (the inverse of GetTileCenter).
  void GetFootprintOrigin(float inX, float inY, int32_t& outTileX, int32_t& outTileY) const;
  /// Footprint registration: the unit enters (leaves) the unit list of
  /// every tile of its class's square footprint, its own tile first.
  void AddFootprintToTiles(KDUnit* inUnit);
  void RemoveFootprintFromTiles(KDUnit* inUnit);
  /// Starts the unit's effects of an event (aimed at inOther when given),
  /// unless the event is cooling down on the unit.
  void StartUnitEffects(int32_t inEvent, int32_t inVariant, KDUnit* inUnit, KDUnit* inOther, bool inIgnoreCooldown);
  /// Ends the unit's effects of the event.
  void StopUnitEffects(int32_t inEvent, KDUnit* inUnit);
  /// The land kinds' per-tick steps, in their order (UpdateUnit).
  void RunLandUpdate(KDUnit* inUnit);

  /// A class-specific test that keeps the unit out of target and chain-part
  /// searches; no class excludes its units until the kinds say so.
  virtual bool IsExcludedFromSearch(const KDUnit* inUnit);
  /// The class's reaction to a unit's death (run by the unit's Kill) and to
  /// its activation by a scenario; the kinds add theirs, the base has none.
  virtual void OnUnitKilled(KDUnit* inUnit) { (void)inUnit; }
  virtual void OnUnitActivated(KDUnit* inUnit) { (void)inUnit; }
  /// Whether the unit can cast the calamity; the casting classes answer,
  /// the base casts none.
  virtual bool CanCastCalamity(const KDUnit* inUnit, int32_t inCalamity) {
    (void)inUnit;
    (void)inCalamity;
    return false;
  }

  // Identity and kind
  UWideString mName;
  UWideString mScriptName;
  int32_t mClassID = 0;
  int32_t mKind = 0;
  /// Combat values damage reads (defence record, moving-damage factor,
  /// instant kill, life steal, passive and attack-report bytes).
  KDUnitCombatRecord mCombat;
  /// Population, housing, ability, granting and marks the player reads.
  KDPlayerClassValues mPlayerValues;
  /// Values the target tests and the line of fire read.
  KDClassTargetValues mTargetValues;
  /// Passenger room, completion class, timed life and the special-ability
  /// record that containers, production and completion read.
  KDContainerClassValues mContainerValues;
  uint8_t mIsActiveKind = 0;
  uint8_t mUsesSpecialEnergy = 0;  ///< set while a power gives the class special energy
  int32_t mNameStringID = 0;
  int32_t mNameSuffixStringID = 0;
  int32_t mTechTreeID = 0;
  int32_t mEpoch = 0;
  uint8_t mIsEnabled = 0;
  /// Bits 0..2 sort the class onto the editor's unit-type buttons (bit 0
  /// the resources' button, 1 and 2 two of the unit buttons). The object
  /// record's field is not read yet, so every class starts without them.
  uint8_t mTypeFlags = 0;

  // Combat
  int32_t mBaseHitPoints = 0, mBaseAttack = 0, mAttackType = 0, mFamily = 0, mToHitRow = 0;
  float mMinRange = 0, mBaseRange = 0, mBaseAreaEffect = 0, mLineOfSight = 0;
  int32_t mBaseReloadTime = 0, mMissileDelayTime = 0, mAmmunition = 0;  ///< ms, ms, shots
  /// Bombs an airplane releases on one pass over its target.
  int32_t mBombsPerRun = 0;
  uint8_t mUsesAmmunition = 0, mHasLaunchPoint = 0, mShootsHigh = 0, mFireWhileMoving = 0;
  float mConversionRate = 0;  ///< fraction per second
  int32_t mBaseMaxEnergy = 0;
  float mInitialEnergyFraction = 0, mHealSearchInterval = 0, mHealThreshold = 0, mConversionResistance = 0;
  int32_t mBaseHealingPoints = 0, mTargetSearchInterval = 0, mDetectionRange = 0;  ///< -, ms, tiles
  int32_t mCombatReaction = 0;
  /// The rating auto-cast weighs a target's class by against the caster's;
  /// the object record does not place it, so every class starts at 0.
  int32_t mRating = 0;
  /// A unit turning into this class keeps its behaviour; not read from the
  /// object record yet, so every class takes its own default.
  uint8_t mKeepsBehavior = 0;
  std::array<float, 3> mUnitFactors{1.0f, 1.0f, 1.0f};
  int32_t mRecordWord892 = 0;
  KDUnitTechValues mTechBase;  ///< base values of the technology attributes

  // Movement and placement
  KDMovementModelType mMovementModelType = KDMovementModelType::kNone;
  float mMaxVelocity = 0, mBaseAcceleration = 0, mAngularAcceleration = 0, mMaxAngularVelocity = 0;
  float mTurretMaxAngularVelocity = 0, mCruiseAltitude = 0, mDepth = 0;
  float mAngleLimit = 0, mSwayAngle = 0, mRecordAngle536 = 0, mFacingOffset = 0;  ///< radians
  float mFlingImpulse = 0, mFriendlySplashFactor = 0;
  int32_t mImpactImpulse = 0;
  int32_t mFootprintSize = 0, mResourceType = 0, mResourceAmount = 0, mPlacementScatter = 0, mRandomYawRange = 0;
  int32_t mHullClass = 0;
  uint8_t mTerrainPlacementA = 0, mTerrainPlacementB = 0, mBuildOnElevation = 0;
  std::array<uint8_t, kkdTerrainClasses> mTerrainPassable{};
  uint8_t mMovementDomain = 0;  ///< KDMovementDomain bits, set by the loader
  std::array<float, 5> mExtent{};  ///< element 3 is the outer collision sphere
  /// The class's spacing: the inner collision sphere (element 0). The scaled
  /// form for a unit's size factor comes with the unit sizes; both forms
  /// answer the class value until then.
  float GetScaledRate(bool inScaled) const {
    (void)inScaled;
    return mExtent[0];
  }
  // Clearance bytes: units of a pass-through class never stand in another's
  // way; units of a blocking class keep others at their spacing. The object
  // record's bytes are not read yet, so every class starts without them.
  uint8_t mPassThrough = 0, mBlockingFlag = 0, mBlockingFlagB = 0;
  /// Units of the class may be placed on a continent their builder does not
  /// reach (not read from the record yet either).
  uint8_t mPlacesOnOtherContinents = 0;
  /// Builders wait for the units on a site of the class to make room before
  /// raising it. The object record's byte is not read yet, so every class
  /// keeps its sites clear.
  uint8_t mClearsBuildSite = 1;

  // Movement model: the entry of gPhysicsModels the kind uses and the class
  // values the models read. Those the object record holds are read from
  // its members above; the others the record does not name, so every class
  // starts with the values of a plain walking unit.
  /// gPhysicsModels[index] of the class's model type; null for ambient
  /// objects and resources, or while the models do not exist.
  KDPhysicsModel* GetPhysicsModel() const;
  /// Negative: units swim with their origin at this height (the record's
  /// depth).
  float GetSwimDepth() const { return mDepth; }
  /// Units pitch, and roll, with the terrain under them (the record's two
  /// terrain placement bytes).
  bool PitchFollowsTerrain() const { return mTerrainPlacementA != 0; }
  bool RollFollowsTerrain() const { return mTerrainPlacementB != 0; }
  /// Radians added to the yaw when a unit steers to face its target: the
  /// offset its facing test adds.
  float GetHeadingOffset() const { return mFacingOffset; }
  /// A unit may also turn its back to the target it steers to, as its facing
  /// test accepts.
  bool HasReverseHeading() const { return mAnimationFlag != 0; }
  /// The size units of the class are drawn at (the record's value at 236);
  /// 0 for classes that are never drawn.
  float GetModelScale() const { return mRecordFloat236; }
  int32_t mPhysicsModelIndex = -1;  ///< derived from mMovementModelType at construction; -1: none
  float mSlopeFactor = 1.0f;        ///< 1 or more: slopes never slow the units
  float mSwimSpeedFactor = 1.0f;    ///< share of the top speed under the water surface
  uint8_t mUsesCollisionRadius = 0;  ///< pushes use the units' own radii instead of radii capped at 1
  /// The mass impulses divide by; the object record does not name it, so
  /// every class starts at the inertia's floor.
  float mMass = 40.0f;
  /// Units may collide only with units answering both domain bits alike
  /// (the water bit may differ for kind 8).
  bool IsWaterClass() const { return (mMovementDomain & kkdmdWater) != 0; }
  uint8_t mOvertakes = 0, mTramplable = 0, mAmphibious = 0;
  int32_t mDrowningValue = 0;        ///< negative: units never drown
  int32_t mTrampleUnitSet = -1;      ///< -1: trampling hurts every class
  int32_t mTrampleDamage = 0;
  // Class values of the land, hovercraft and sinking steps; not named by the
  // object record either.
  float mBobAmplitude = 0.0f;  ///< radians: how far a hovercraft rocks on water
  float mBobDraught = 0.0f;    ///< how deep a ship dips at the low point of its bob
  float mSettleRate = 1.0f;    ///< radians per second of a wreck's tilt; its sinking speed is a tenth of it
  // Class values of the aircraft models; not named by the object record.
  float mMaxBankAngle = 0.0f;     ///< radians an aircraft banks at its highest turn rate
  float mWobbleAmplitude = 0.0f;  ///< radians: an airplane's wobble, a helicopter's sway
  uint8_t mMovementFlags = 0;     ///< bit 0: an aircraft keeps its speed into its last step

  // Economy and transport
  int32_t mBaseWorkRate = 0;
  std::array<int32_t, 7> mRates{};
  int32_t mBaseRepairRate = 0, mBaseCarryAmount = 0, mBaseMaxObjectCarry = 0, mResourceCarryCapacity = 0;
  /// Work-camp classes: the share a worker adds to a nearby delivery, for
  /// at most mBonusCap workers.
  float mBonusRate = 0.0f;
  int32_t mBonusCap = 0;
  /// Class values the zones read: the morale level a hero spreads, the
  /// economy level (0 to 10) a unit spreads, and the detection radius
  /// (tiles) of the detection auras 65 to 68.
  float mHeroMoraleValue = 0.0f;
  float mEconomyLevel = 0.0f;
  float mDetectionRadius = 0.0f;
  /// Class values the special powers read: the factor a caster's slowing
  /// power puts on speeds and attacks (1.0: none), and the distance scale
  /// of a caster's push.
  float mSlowFactor = 1.0f;
  float mPushValue = 0.0f;
  /// The unit-set bit that makes units of the class eligible as flagships
  /// (its linked flagship record); -1: the class has no flagship form.
  int32_t mFlagshipPropertyBit = -1;
  int32_t mPassengerSize = 0, mWeight = 0, mBaseFlightTime = 0, mRottingDuration = 0;  ///< -, -, ms, ms
  std::array<int32_t, 6> mStatusAttributes{};
  int32_t mPlayerListIndex = 0;

  // Links (not owned unless counted)
  KDButtonObject* mButtonObject = nullptr;
  KDGraphicObject* mGraphicObject = nullptr;
  KDUCUpgradeTable* mUpgradeTableEntry = nullptr;
  KDUnitBehavior* mUnitBehavior = nullptr;
  KDCivSpecificUnitDefine* mCivSpecificDefine = nullptr;
  KDUnitActionTable* mBehaviorScript = nullptr;  ///< owned by the script cache
  KDUnitClassRef mProjectileClass, mAttachedClass, mLinkedClassA, mDeathSpawnClass, mLinkedClassB, mPackedClass;
  KDUnitClassRef mAttachedBy;
  std::vector<std::unique_ptr<KDUnitClassRef>> mLinkedClasses;
  int32_t mAnimalValue = 1000;  ///< 1000: the class is no animal
  std::unique_ptr<std::array<uint8_t, kkdZoneBlockSize>> mZoneParameters;
  std::vector<int32_t> mTechIDs;
  std::array<int32_t, 9> mLinkedTechIDs{};
  std::array<int32_t, 4> mUpgradeEffectIDs{};
  KDBitArray mUnitSetBits;
  int32_t mLiveUnitCount = 0;
  uint32_t mLastUnitGoneTime = 0;  ///< absolute game clock, ms

  // Flags
  KDBitArray mFlags;
  KDBitArray mAbilities;
  /// Set on the travelling form of a pair that packs and unpacks.
  uint8_t mIsPackedForm = 0;
  uint8_t mIsPriest = 0, mIsTransport = 0, mIsProjectile = 0, mIsResourceType3 = 0;
  uint8_t mIsInUnitSet108 = 0, mHasTechKind29 = 0, mIsInUnitSet456 = 0, mMediaLoaded = 0;
  uint8_t mConvertBuildings = 0, mConvertPriests = 1;

  // Record values kept for the unit, graphics and computer-player code
  uint8_t mAnimationFlag = 0;
  int32_t mZoneValue = 0, mAnimationValueA = 0, mAnimationValueB = 0, mMinimapValue = 0;
  int32_t mRecordWord108 = 0, mRecordWord452 = 0, mRecordWord476 = 0, mRecordWord488 = 0, mRecordWord496 = 0;
  int32_t mRecordWord504 = 0, mRecordWord556 = 0, mRecordWord612 = 0, mRecordWord616 = 0;
  int32_t mRecordWord620 = 0, mRecordWord632 = 0, mRecordWord644 = 0, mRecordWord692 = 0, mRecordWord728 = 0;
  int32_t mRecordWord732 = 0, mRecordWord780 = 0, mRecordWord796 = 0, mRecordWord812 = 0, mRecordWord824 = 0;
  int32_t mRecordWord840 = 0, mRecordWord844 = 0, mRecordWord852 = 0, mRecordWord856 = 0, mRecordWord860 = 0;
  int32_t mRecordWord876 = 0, mRecordWord920 = 0, mRecordWord928 = 0, mRecordWord936 = 0, mRecordWord980 = 0;
  std::array<int32_t, 4> mRecordWords560{};
  float mRecordFloat236 = 0, mRecordFloat456 = 0, mRecordFloat464 = 0, mRecordFloat784 = 0, mRecordFloat788 = 0;
  float mRecordFloat864 = 0, mRecordFloat868 = 0, mRecordFloat880 = 0, mRecordFloat884 = 0, mRecordFloat948 = 0;
  float mRecordWord944 = 0;  ///< load range of transports
  uint8_t mRecordByte172 = 0, mRecordByte420 = 0, mRecordByte492 = 0, mRecordByte493 = 0, mRecordByte494 = 0;
  uint8_t mRecordByte528 = 0, mRecordByte548 = 0, mRecordByte576 = 0, mRecordByte592 = 0, mRecordByte593 = 0;
  uint8_t mRecordByte594 = 0, mRecordByte596 = 0, mRecordByte597 = 0, mRecordByte608 = 0, mRecordByte747 = 0;
  uint8_t mRecordByte751 = 0, mRecordByte752 = 0, mRecordByte754 = 0, mRecordByte758 = 0, mRecordByte805 = 0;
  uint8_t mRecordByte888 = 0, mRecordByte904 = 0, mRecordByte906 = 0, mRecordByte907 = 0, mRecordByte908 = 0;
  uint8_t mRecordByte909 = 0, mRecordByte961 = 0, mRecordByte962 = 0, mRecordByte985 = 0;

 private:
  void ReadRecord(const KDRecord& inRecord);
  void ReadFlags(const KDRecord& inRecord);
  /// The epoch and the flags that the template tech tree gives the class.
  void ReadTechnologies();
  /// The buttons and power media of the class's technologies in the
  /// player's tree.
  void ChangeTechMedia(KDPlayer* inPlayer, bool inAcquire);
  /// The classes and effects the class's units use, held or let go.
  void ChangeMedia(KDPlayer* inPlayer, bool inAcquire);
};

/// The facing stored with the unit's initial contact position (radians;
/// -10000 = none): kept in the z of the unit's stored point.
float KDStoredFacing(const KDComplexUnit& inUnit);
/// The smaller of the upgrade's maximum energy and the world table's cap;
/// 0 below 1.
int32_t KDGetUnitMaxEnergy(const KDUnit* inUnit);
/// The rally goal queue (1 to 4) of a unit of inClass made by the producer.
uint32_t KDGetRallyQueueIndex(const KDUnit* inProducer, const KDUnitClass* inClass);
/// A point and yaw on the tile that depend on the tile alone.
void KDGetTileScatterPoint(int32_t inTileX, int32_t inTileY, float& outX, float& outY, float& outYaw);
/// Whether unit events start their descriptor effects; scripted changes of
/// units (made, converted, turned) clear it while they run.
inline bool gUnitEventEffects = true;
/// A synchronized integer in [inLow, inHigh].
int32_t KDSynchronizedRandomInt(int32_t inLow, int32_t inHigh);
/// A synchronized index into a list of inSize entries (0 for an empty one).
int32_t KDRandomVectorIndex(size_t inSize);
/// The point of the line A-B nearest P by the projection from A (not
/// clipped at B); P itself when P is A or B or A is B; the nearer end when
/// the angle at A is above 90 degrees (B on a tie).
GE2DPoint KDClosestPointOnSegment(const GE2DPoint& inPoint, const GE2DPoint& inA, const GE2DPoint& inB);
/// The common condition table the kinds fall back to; null for ids it does
/// not hold.
KDUnitConditionFunction KDFindCommonCondition(int32_t inConditionID);
/// Installs the goal kinds' and the common condition tables.
void KDInstallUnitConditionTables();
/// The graphics quality setting (33, 66 or 100) the graphics settings
/// choose; it only spaces effect repeats, which change nothing in the game.
inline int32_t gGraphicsQuality = 100;
