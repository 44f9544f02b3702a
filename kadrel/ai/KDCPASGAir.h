// The attack subgroup of aircraft (kind 2), and the base of the air
// transport subgroup. Its aircraft fly straight from their bases (a carrier
// or an airfield) to the task location and strike there; the subgroup
// judges reach by their flight time, leaves aircraft alone while their
// flight logic takes off, lands or refuels, and sends them home by emptying
// their remaining flight time when it stands down.
//
// Reference counted; simulation thread, inside the tick; times are absolute
// game clock, ms. Saved with its group in the base record.
#pragma once

#include <vector>

#include "kadrel/ai/KDCPAttackSubGroup.h"
#include "kadrel/ai/KDCPILocation.h"

class KDAutoPathRequest;

class KDCPASGAir : public KDCPAttackSubGroup {
 public:
  static constexpr uint32_t kThinkDelay = 3000;  ///< ms
  static constexpr int32_t kAttackAction = 2016;
  static constexpr int32_t kFlightAction = 1000;
  static constexpr int32_t kMoveAction = 8000;
  /// The movement types the air kind tells apart: airborne on wings, and
  /// hovering, which is never bound to a base.
  static constexpr int32_t kMovementAirborne = 3;
  static constexpr int32_t kMovementHovering = 7;

  KDCPASGAir(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPAttackSubGroup(inGroup, inKind) {}

  void AssignTask(const KDCPAGTask& inTask) override;
  void RetreatToNearestTown() override {}
  void OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget, const U2DPoint& inPoint,
                         bool inForced) override;
  void Disband() override;
  /// True without units or for a location off the map; else whether some
  /// unit reaches it from its base within its whole seconds of flight.
  virtual bool IsLocationInReach(const KDCPILocation& inLocation);
  bool IssueGoal(KDComplexUnit* inUnit, std::unique_ptr<KDUnitGoal> inGoal, uint32_t inQueue, int32_t inAction) override;
  void SetState(int32_t inState, uint32_t inNow) override;
  void MoveTo(const KDCPILocation& inLocation, uint32_t inNow) override;
  bool OrderUnitToLocation(KDCPAttackSubGroupUnit* inController, const KDCPILocation& inLocation, bool inFlag) override;
  bool IsAwayFromTowns() override { return false; }
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  bool Regroup() override;
  bool GatherRequestedUnits() override;
  void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) override;
  void RequestDisband() override;
  void Think(uint32_t inNow) override;
  bool ConsiderSplit() override { return false; }
  void GoToDestination(uint32_t inNow) override;
  void PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) override;
  void AssignPrejudices() override { AssignAirPrejudices(); }
  bool IsTaskKind1Valid(uint32_t inNow) override;
  bool IsTaskKind2Valid(uint32_t inNow) override;

  float GetGuardChokePointsChance() const;
  float GetGuardForeignContinentChance() const { return 1.0f; }
  float GetGuardTownChance() const;

  // Appended operations -------------------------------------------------------
  bool IsAnyUnitOffGrid() const;
  /// The units less those whose base lies beyond their exact flight reach.
  int32_t CountUnitsAbleToReach(const KDCPILocation& inLocation) const;
  bool CanSomeUnitReach(const KDCPILocation& inLocation) const { return CountUnitsAbleToReach(inLocation) > 0; }
  /// From the last, the locations under the task player's influence that
  /// some unit can reach.
  void FilterReachableLocations(const std::vector<KDCPILocation>& inLocations, std::vector<KDCPILocation>& outLocations) const;
  virtual void LaunchStrike(uint32_t inNow);
  virtual void StandDown();
  /// Counts the engagers of each target from the last; with inAllTargets
  /// and inPrune the targets no unit can attack go. True when one can be.
  bool AssignTargetsToUnits(bool inAllTargets, bool inStopAtFirst, bool inPrune);

  /// The unit's movement type as the air kind reads it (0 for others).
  static int32_t GetMovementType(const KDComplexUnit& inUnit);
  /// Where the aircraft is based: its carrier, else its airfield.
  static const KDComplexUnit* GetBase(const KDComplexUnit& inUnit);
  /// Whether the aircraft flies normally (not off the grid on wings, and
  /// not changing height).
  static bool IsInNormalFlight(const KDComplexUnit& inUnit);
  /// The flight actions during which the air kind leaves a unit alone.
  static bool IsFlightAction(int32_t inActionID);
  static bool IsOffGrid(const KDComplexUnit& inUnit);

 protected:
  void Transition(uint32_t inNow);
  /// The location goal of a move for one aircraft; false when it was left alone.
  bool SendUnitTo(KDComplexUnit& ioUnit, const U2DPoint& inPoint, bool inSecondFlag);
};
