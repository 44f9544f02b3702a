// The base of the unit orders (goals). A goal does not move its unit: it
// names the action the unit starts with, answers the behaviour-script
// conditions that concern it, carries the order's target and state, and
// handles the few actions only the goal can. The unit's goal queues own the
// goals (KDGoalQueueContainer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDComplexUnit;
class KDUnit;

/// A behaviour-script condition evaluated for a unit and its goal (the same
/// type as the unit class's condition functions).
using KDUnitConditionFunction = bool (*)(KDUnit* inUnit, void* inGoal);

/// Goal type bytes, written before every goal record of a saved queue.
enum KDUnitGoalType : uint8_t {
  kkdugtNone = 0,
  kkdugtLocation = 1,
  kkdugtAttackUnit = 2,
  kkdugtAttackGround = 3,
  kkdugtBuildRepair = 4,
  kkdugtGather = 6,
  kkdugtLoadTransport = 7,
  kkdugtUnloadTransport = 8,
  kkdugtSkippedEntry = 9,  ///< names no goal: a saved queue entry of this type carries no record
  kkdugtExplore = 10,
  kkdugtCastCalamity = 11,
  kkdugtLoadGarrison = 12,
  kkdugtHealUnit = 15,
};

/// The unit's idle action; a new goal's suspended action.
inline constexpr int32_t kkdIdleActionID = 5000;
/// RepairPointers: a unit the goal refers to no longer exists.
inline constexpr ESResult kkdGoalUnitGone = static_cast<ESResult>(3);
/// The goal record holds the try counter from 2.30.
inline constexpr uint32_t kkdsvGoalTryCounterMinor = 30;
/// The gather goal's record keeps a spent resource it still holds from 2.85.
inline constexpr uint32_t kkdsvGatherSpentResourceMinor = 85;
inline bool KDGatherHasSpentResource(uint32_t inMajor, uint32_t inMinor) {
  return inMajor > 2 || (inMajor == 2 && inMinor >= kkdsvGatherSpentResourceMinor);
}

/// Counts every goal made in a game; a new goal takes the incremented value
/// as its serial number. Not saved; each new game starts it from 0.
extern uint32_t gGoalSerialCounter;

class KDUnitGoal {
 public:
  KDUnitGoal& operator=(const KDUnitGoal&) = delete;

  // Virtual operations, in slot order.
  virtual ~KDUnitGoal() = default;
  /// Adds a unit to the goal (the loading goals); nothing here.
  virtual void AddUnit(KDComplexUnit* inUnit);
  /// Fills the point with the target point; a member of an active group
  /// keeps it there as its destination (the group's reservations).
  virtual void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint);
  /// The active flag; the argument is the fallback action of kinds that set one.
  virtual uint8_t GetActiveFlag(int32_t& ioFallbackAction);
  /// A new goal of the same kind and settings; its base fields are those of
  /// a new goal (new serial number, creation time now).
  virtual std::unique_ptr<KDUnitGoal> Clone() const = 0;
  /// The goal's out-of-sync dump lines; none here.
  virtual ESResult DumpOOSInformation(FSBasicFile& outFile) const;
  /// Wrapping sum of the goal's fields; 0 here.
  virtual uint32_t GetChecksumValue() const;
  virtual void AppendDebugText(std::string& ioText) const;
  virtual void GetDebugDetails(std::string& ioText) const;
  virtual bool AcceptsUnits() const;
  /// Whether the other goal, given to the other unit, orders the same thing
  /// as this goal given to the unit.
  virtual bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                            const KDUnitGoal* inOtherGoal) const = 0;
  /// The map point the goal leads to.
  virtual void GetTargetPoint(GE3DPoint& outPoint) const = 0;
  /// The aux value above which a unit preparing a move gives up (3).
  virtual int32_t GetAuxLimit() const;
  /// The unit action the goal starts with; 0 here.
  virtual int32_t GetCommandID() const;
  /// The last dispatch time, absolute game clock, ms.
  virtual uint32_t GetParameter() const;
  virtual uint32_t GetCreationTime() const;
  /// Called whenever the goal is put into a queue, with the queue's unit.
  virtual void AttachToUnit(KDComplexUnit* inUnit);
  /// Called by the unit class's dispatcher for the goal's own actions.
  virtual void Update(KDComplexUnit* inUnit);
  /// Reads the base record (see Persist); the first file error is returned.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Called on the unit's current goal after the path manager handed the
  /// unit a new path.
  virtual void OnPathReady(KDComplexUnit* inUnit);
  /// Called on a finished or cancelled goal before it leaves the queue.
  virtual void EndOnUnit(KDComplexUnit* inUnit);
  /// After a load: recomputes the combat flag; kinds that refer to units look
  /// them up and answer kkdGoalUnitGone when one is gone.
  virtual ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor);
  /// Sets the unit's action to GetCommandID and dispatches it.
  virtual void StartOnUnit(KDComplexUnit* inUnit);
  /// The base record: suspended action 4, player-initiated 1, serial number 4,
  /// path-requested 1, last dispatch time 4, creation time 4 (18 bytes); a
  /// kind's own fields follow. The type byte is the queue's. The first file
  /// error is returned.
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  virtual void SetAuxValue(int32_t inValue);
  virtual void SetParameter(uint32_t inTime);
  /// The goal's test of a behaviour-script condition, or null when the goal
  /// does not answer it. The base answers 9014 (UnitFacingNotRequired).
  virtual KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const;
  /// Called for every goal a queue removes.
  virtual void OnDropped(KDComplexUnit* inUnit);
  /// A unit the goal refers to was replaced by another; inHolder is the unit
  /// whose queue holds the goal where the caller knows it, else null.
  virtual void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) = 0;
  /// Whether the goal can start on the unit at the front of queue 0.
  virtual bool CanStartOnUnit(KDComplexUnit* inUnit) = 0;
  /// The per-tick work of the repair, gather and heal goals.
  virtual void PerformWork(KDComplexUnit* inUnit);
  /// The building of a build or repair goal, the resource or storage of a
  /// gather goal, while it is one; null for other kinds. The unit remembers
  /// it as its work target.
  virtual KDUnit* GetWorkTarget() const;
  /// The unit the goal is aimed at: the target of an attack or cast goal,
  /// the resource of a gather goal; null for kinds without one.
  virtual KDUnit* GetTargetUnit() const;
  /// Hands the goal a new target unit; kinds without one ignore it.
  virtual void SetTargetUnit(KDUnit* inUnit);

  /// The base's condition table: 9014 only.
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// A move goal (type 1) with its auto-waypoint flag: an intermediate move.
  bool IsAutoWaypointMove() const;
  /// A move goal (type 1) that is a patrol point.
  bool IsPatrolMove() const;

  // Not saved: the active flag (the gather goal's path test) and the type
  // (written ahead of the record by the queue).
  uint8_t mActive = 1;
  uint8_t mGoalType;
  // Saved, in record order.
  uint32_t mSuspendedAction = kkdIdleActionID;  ///< the unit's action when a goal was pushed in front
  uint32_t mLastDispatchTime = 0;               ///< absolute game clock, ms
  uint32_t mCreationTime;                       ///< absolute game clock, ms
  uint32_t mSerialNumber;
  /// The dispatcher's try counter: saved after the creation time from
  /// 2.30 (a loaded goal gives up after as many tries as the saved one).
  int32_t mAuxValue = 0;
  uint8_t mPlayerInitiated;
  uint8_t mPathRequested = 0;  ///< set by the path manager when it delivers a route
  // Derived: 1 for the attack and cast goals; rebuilt by RepairPointers.
  uint8_t mCombat;

 protected:
  /// A new goal: creation time the game clock, the next serial number, the
  /// combat flag by type.
  KDUnitGoal(uint8_t inGoalType, uint8_t inPlayerInitiated);
  /// A new goal of the same type and player-initiated flag (see Clone).
  KDUnitGoal(const KDUnitGoal& inOther) : KDUnitGoal(inOther.mGoalType, inOther.mPlayerInitiated) {}
};

/// Appends printf-style text to a goal's debug text (cut at 511 bytes).
void KDAppendGoalText(std::string& ioText, const char* inFormat, ...) __attribute__((format(printf, 2, 3)));
/// The bit pattern of a float, as goal checksums add it.
uint32_t KDGoalFloatBits(float inValue);

/// Whether the goal is of the type and aimed at the unit: how searches ask
/// whether a unit's current goal attacks or gathers another.
bool KDGoalAimsAt(const KDUnitGoal* inGoal, uint8_t inGoalType, const KDUnit* inUnit);

/// Hands an attack goal its new target, as target searches do.
void KDAttackGoalSetTarget(KDComplexUnit* inAttacker, KDUnitGoal* inGoal, KDUnit* inTarget);

/// The restore factory: an empty goal of the type (no targets,
/// player-initiated 0) for its record to be read into, or null for a type
/// that names no goal kind. The goal leaves gGoalSerialCounter as it was: its
/// serial number is the counter's value and its combat flag 0 until its
/// record and RepairPointers set them.
std::unique_ptr<KDUnitGoal> KDCreateUnitGoalByType(uint8_t inGoalType);

/// Installs the goal kinds' condition tables into the script evaluation's
/// tables by goal type; run at start-up before the scripts register.
void KDInstallUnitGoalConditionTables();
