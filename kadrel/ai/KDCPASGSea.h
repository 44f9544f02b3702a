// The attack subgroup of warships (kinds 1 and 7), and the base of the
// submarine subgroup. It keeps the base's task states and goes from its
// task straight to them; it thinks at every update of its attack group and
// plans its routes with the sea route planner.
//
// Reference counted; simulation thread, inside the tick; times are absolute
// game clock, ms. Saved with its group in the base record.
#pragma once

#include "kadrel/ai/KDCPAttackSubGroup.h"

class KDAutoPathRequest;

class KDCPASGSea : public KDCPAttackSubGroup {
 public:
  KDCPASGSea(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPAttackSubGroup(inGroup, inKind) {}

  void RetreatToNearestTown() override {}
  int32_t GetTargetCount() const override {
    return static_cast<int32_t>(mTargets.size() + mSecondaryTargets.size());
  }
  void ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) override;
  /// Whether the location lies in the path area of the first unit.
  virtual bool IsLocationInReach(const KDCPILocation& inLocation);
  bool IsAtLocation(const KDCPILocation& inLocation) override;
  void SetState(int32_t inState, uint32_t inNow) override;
  bool AcceptsTask(const KDCPAGTask& inTask) const override;
  bool IsAwayFromTowns() override { return false; }
  bool TestCondition(int32_t inCode, uint32_t inNow) override;
  void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) override;
  void Think(uint32_t inNow) override;
  bool ConsiderSplit() override;
  void PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) override;
  bool IsTaskKind1Valid(uint32_t inNow) override;
  bool IsTaskKind7Valid(uint32_t inNow) override;

  /// Units of class category 21.
  int32_t CountCategory21Units() const;
  /// Stores the state without entry actions (tests set a fleet up in a state).
  void SetStateQuietly(int32_t inState) { mState = inState; }

 protected:
  void Transition(uint32_t inNow);
};

/// Submarines: every target in one list; they never ask to split.
class KDCPASGSubmarine : public KDCPASGSea {
 public:
  KDCPASGSubmarine(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPASGSea(inGroup, inKind) {}
  void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) override;
  bool ConsiderSplit() override { return false; }
};
