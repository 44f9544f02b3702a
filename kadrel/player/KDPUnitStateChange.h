// A change that unit, computer-player and scenario code want made to a unit
// at a safe point of the tick: the unit's player keeps the records and
// applies them all at once (KDPlayer::ApplyUnitStateChanges). Kinds: 1 puts
// the goal (when one is given) in front of the unit's goals and sets the
// action; 2 marks a computer player's busy unit; 3 kills the unit; 4 is for
// the computer player's controller. Simulation thread, world write lock.
#pragma once

#include <cstdint>
#include <memory>

class KDPlayer;
class KDUnit;
class KDUnitGoal;

/// The tests a change passes before it is applied.
class KDPUnitStateChangeBaseScreen {
 public:
  virtual ~KDPUnitStateChangeBaseScreen() = default;
  /// The unit lives, its owner is a computer player and it is not idle.
  virtual bool IsComputerControlledActive(const KDUnit* inUnit) const;
  /// The unit lives and an action is named.
  virtual bool CanApply(const KDUnit* inUnit, int32_t inActionID) const;
};

class KDPUnitStateChange : public KDPUnitStateChangeBaseScreen {
 public:
  KDPUnitStateChange() = default;
  /// Takes a reference on the unit and owns the goal. inUnused is a value
  /// the callers pass that no kind reads.
  KDPUnitStateChange(int32_t inKind, KDUnit* inUnit, int32_t inActionID, int32_t inUnused = 0);
  KDPUnitStateChange(int32_t inKind, KDUnit* inUnit, int32_t inActionID, int32_t inUnused,
                     std::unique_ptr<KDUnitGoal> inGoal, uint8_t inGoalFlag = 0, int32_t inGoalValue = 0);
  ~KDPUnitStateChange() override;
  /// Copies hold their own unit reference and their own copy of the goal,
  /// so that no goal ever has two owners.
  KDPUnitStateChange(const KDPUnitStateChange& inOther);
  KDPUnitStateChange& operator=(const KDPUnitStateChange& inOther);
  KDPUnitStateChange(KDPUnitStateChange&& inOther) noexcept;
  KDPUnitStateChange& operator=(KDPUnitStateChange&& inOther) noexcept;

  /// Makes the change on behalf of inPlayer; false when it did nothing.
  /// A goal it puts in front of the unit's goals leaves the record.
  virtual bool Apply(KDPlayer& inPlayer);

  KDUnit* GetUnit() const { return mUnit; }
  const KDUnitGoal* GetGoal() const { return mGoal.get(); }

  int32_t mActionID = 0;
  int32_t mKind = 0;
  int32_t mGoalValue = 0;  ///< the goal queue the goal goes to
  uint8_t mGoalFlag = 0;   ///< keep the current goal running under the new one
  uint8_t mRetryMark = 0;

 private:
  void SetUnit(KDUnit* inUnit);

  KDUnit* mUnit = nullptr;  ///< counted
  std::unique_ptr<KDUnitGoal> mGoal;
};
