// The base of the unit orders (goals): the goal type byte, the goal value,
// the action a suspended goal resumes with and an aux value, with the
// operations the unit's goal queues call. The order kinds derive from it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/es/ESResult.h"
#include "engine/ge/GETypes.h"

class FSBasicFile;
class KDComplexUnit;
class KDUGLocation;
class KDUnit;

/// Goal type bytes.
enum KDUnitGoalType : uint8_t {
  kkdugtNone = 0,
  kkdugtLocation = 1,
  kkdugtAttackUnit = 2,
  kkdugtAttackGround = 3,
  kkdugtBuildRepair = 4,
  kkdugtGather = 6,
  kkdugtLoadTransport = 7,
  kkdugtUnloadTransport = 8,
  kkdugtExplore = 10,
  kkdugtCastCalamity = 11,
  kkdugtLoadGarrison = 12,
  kkdugtHealUnit = 15,
};

/// The action a goal starts its unit in unless a kind says otherwise (Idle).
inline constexpr int32_t kkdIdleActionID = 5000;

class KDUnitGoal {
 public:
  explicit KDUnitGoal(uint8_t inGoalType, uint8_t inGoalValue = 0) : mGoalType(inGoalType), mGoalValue(inGoalValue) {}
  virtual ~KDUnitGoal() = default;
  KDUnitGoal(const KDUnitGoal&) = default;
  KDUnitGoal& operator=(const KDUnitGoal&) = delete;

  virtual std::unique_ptr<KDUnitGoal> Clone() const = 0;
  /// The point the goal aims at; false (point unchanged) when it has none.
  virtual bool GetTargetPoint(GE3DPoint& ioPoint) const;
  /// The action the unit enters when the goal starts.
  virtual int32_t GetStartActionID() const { return kkdIdleActionID; }
  virtual void AttachToUnit(KDComplexUnit* inUnit) { mUnit = inUnit; }
  virtual void FinishOnUnit(KDComplexUnit*) {}
  virtual ESResult RepairPointers(uint32_t, uint32_t) { return keseOK; }
  /// Sets the unit's action to the start action and runs it.
  virtual void StartOnUnit(KDComplexUnit* inUnit);
  virtual void SetAuxValue(int32_t inValue) { mAuxValue = inValue; }
  virtual void OnDropped(KDComplexUnit*) {}
  virtual void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) {}
  virtual bool CanStartOnUnit(KDComplexUnit*) { return true; }
  /// The building of a build or repair goal, the resource or storage of a
  /// gather goal; null for other kinds.
  virtual KDUnit* GetWorkTarget() const { return nullptr; }
  /// The goal's part of the unit's sync checksum.
  virtual uint32_t GetChecksumValue() const;
  virtual ESResult DumpOOSInformation(FSBasicFile& outFile) const;
  /// Writes the goal's saved record: the base part (resume action id, 4
  /// bytes; goal value, 1 byte), then a kind's own fields after it. The goal
  /// type byte is written ahead of the record by the queue. The first file
  /// error is returned.
  virtual ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const;
  /// Reads what Persist wrote for the given file version; stops at the first
  /// file error and returns it.
  virtual ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile);
  /// Non-null for a move goal.
  virtual KDUGLocation* AsLocation() { return nullptr; }
  const KDUGLocation* AsLocation() const { return const_cast<KDUnitGoal*>(this)->AsLocation(); }

  bool IsAutoWaypointMove() const;
  bool IsPatrolMove() const;

  // Saved by the goal's record; checksummed.
  uint8_t mGoalType;
  uint8_t mGoalValue;
  int32_t mResumeActionID = kkdIdleActionID;  ///< the action a suspended goal resumes with
  int32_t mAuxValue = 0;
  // Derived: the unit of the queue holding the goal; set by AttachToUnit.
  KDComplexUnit* mUnit = nullptr;
};

/// Makes an empty goal of one kind for a saved record to be read into.
using KDUnitGoalMaker = std::unique_ptr<KDUnitGoal> (*)();
/// Registers the maker of a goal type; a null maker removes it. Goal kinds
/// register at start-up, before any game is loaded.
void KDRegisterUnitGoalType(uint8_t inGoalType, KDUnitGoalMaker inMaker);
/// A new empty goal of the type (to be restored), or null when no kind is
/// registered for it.
std::unique_ptr<KDUnitGoal> KDCreateUnitGoalByType(uint8_t inGoalType);

/// A move to a point.
class KDUGLocation : public KDUnitGoal {
 public:
  /// Flag bits of the constructor.
  static constexpr uint32_t kForcedMove = 1, kAutoWaypoint = 2, kPatrol = 4, kShouldFace = 8;

  KDUGLocation(const GE3DPoint& inPoint, uint8_t inGoalValue, uint32_t inFlags)
      : KDUnitGoal(kkdugtLocation, inGoalValue),
        mTargetPoint(inPoint),
        mForcedMove((inFlags & kForcedMove) != 0),
        mAutoWaypoint((inFlags & kAutoWaypoint) != 0),
        mPatrol((inFlags & kPatrol) != 0),
        mShouldFace((inFlags & kShouldFace) != 0) {}

  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<KDUGLocation>(*this); }
  bool GetTargetPoint(GE3DPoint& ioPoint) const override {
    ioPoint = mTargetPoint;
    return true;
  }
  int32_t GetStartActionID() const override;
  uint32_t GetChecksumValue() const override;
  KDUGLocation* AsLocation() override { return this; }

  // Saved, checksummed.
  GE3DPoint mTargetPoint;
  uint8_t mForcedMove;
  uint8_t mAutoWaypoint;  ///< a move inserted on the way, not an order of the player
  uint8_t mPatrol;
  uint8_t mShouldFace;
  int32_t mGroupPathState = 0;
};
