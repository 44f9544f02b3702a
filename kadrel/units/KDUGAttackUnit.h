// The attack-unit order (goal type 2). A unit given one checks its range,
// walks into range, turns and fires through its class's steps while its
// behaviour script asks the goal's conditions; the goal counts itself on its
// target (how many units attack it), keeps the player's count of attacks
// and finds a new target when the old one is lost. Simulation thread, under
// the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/u/U2DPoint.h"
#include "kadrel/units/KDUnitGoal.h"

class KDPlayer;

class KDUGAttackUnit : public KDUnitGoal {
 public:
  /// An attack of inAttacker on inTarget (a reference is taken). A wall's
  /// first segment is replaced by the segment nearest to the attacker.
  KDUGAttackUnit(KDComplexUnit* inAttacker, KDUnit* inTarget, uint8_t inPlayerInitiated);
  /// Gives back the counts and the reference the goal holds.
  ~KDUGAttackUnit() override;
  KDUGAttackUnit(const KDUGAttackUnit&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  /// The destination: the target's tile when the goal was made, later the
  /// approach point ReportTargetToGroup computed.
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mDestination; }
  /// The reposition point or the approach point becomes the destination.
  void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) override;
  /// The aux value + 1: an attack is never given up for its tries.
  int32_t GetAuxLimit() const override { return mAuxValue + 1; }
  int32_t GetCommandID() const override;
  void AttachToUnit(KDComplexUnit* inUnit) override;
  /// The attack actions: firing (2001), facing (2012), the start (2016), the
  /// gate switch (2031), a lost target (5002) and the back-off (8023).
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: target id 4 (-1 without a living target),
  /// attacker id 4, last known tile x 4 and y 4, target effect shown 1, the
  /// target's goal point 12.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// Looks the two ids up; kkdGoalUnitGone when the target is gone.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  /// InitialAttackState (2016) and dispatch.
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  /// A target that the unit may attack: hostile (or the unit attacks
  /// everyone), and attackable by its attack index.
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;
  KDUnit* GetTargetUnit() const override { return mTarget; }
  /// SetTarget.
  void SetTargetUnit(KDUnit* inUnit) override { SetTarget(inUnit); }

  /// The attack goal's condition table, then the base's.
  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);

  /// Re-targeting: the reference and the target's attacker counts move to
  /// the new target; the last known tile and goal point are refreshed.
  void SetTarget(KDUnit* inTarget);
  const GE3DPoint& GetDestination() const { return mDestination; }
  void SetDestination(const GE3DPoint& inPoint) { mDestination = inPoint; }
  KDComplexUnit* GetAttacker() const { return mAttacker; }

  // Saved, checksummed.
  GE3DPoint mDestination;
  GE3DPoint mTargetGoalPoint;     ///< the target's own goal point when last taken
  int32_t mLastTileX = -10000;    ///< the target's tile when last seen; -10000 without target
  int32_t mLastTileY = -10000;
  uint8_t mTargetEffectShown = 0; ///< the target shows effect event 3 while attacked
  // Not saved: set by ShouldRepositionForCombat for the next report.
  uint8_t mComputeReposition = 0;

 private:
  /// What the goal added to its target's and its player's counts, so that
  /// exactly that is taken back. Derived: rebuilt by RepairPointers.
  enum : uint8_t { kCountedAttacker = 1, kCountedComputer = 2, kCountedPlayer = 4 };
  void AddCounts(KDUnit* inTarget);
  void RemoveCounts(KDUnit* inTarget);
  /// The counts the attacker would add to the target.
  uint8_t CountsFor(const KDUnit* inTarget) const;
  void RememberTarget();

  KDComplexUnit* mAttacker = nullptr;  ///< no reference
  KDUnit* mTarget = nullptr;           ///< one reference
  uint8_t mCounted = 0;
  // Derived: the ids read from a saved game, until RepairPointers.
  uint32_t mRestoredTargetID = 0xFFFFFFFFu;
  uint32_t mRestoredAttackerID = 0xFFFFFFFFu;
};

/// The reach test of the attack orders: the unit can damage the target (or
/// its class attacks anything) and the target is in range, or state bit 9
/// says the unit fires from where it stands.
bool KDAttackGoalReachTest(KDComplexUnit& inUnit, KDUnit& inTarget);

/// MoveOutOfMinimumRange of both attack orders: a forced move pushed in
/// front, ceil(minimum range) + 1 tiles from the target's tile towards the
/// unit; the unit prepares to move.
void KDAttackGoalBackOff(KDComplexUnit& ioUnit, const U2DPoint& inTargetTile);

/// The attack animation slot against the unit's current target (the
/// attack slot 11; the slot tables by target kind come with the unit's
/// media).
int32_t KDChooseAttackAnimation(const KDComplexUnit& inUnit);

/// The players' combat state that the attack count gives: 2 while the
/// player's units attack, else 1.
int32_t KDGetPlayerCombatState(const KDPlayer& inPlayer);
