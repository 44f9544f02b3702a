// The attack subgroup of helicopters: a land subgroup that flies. It plans
// its routes with the helicopter planner and the air strike weights, keeps
// every target in one list, reaches every place and never splits or
// merges on its own.
//
// Reference counted; simulation thread, inside the tick. Saved with its
// group in the land subgroup's record.
#pragma once

#include "kadrel/ai/KDCPASGLand.h"

class KDCPASGHelicopter : public KDCPASGLand {
 public:
  KDCPASGHelicopter(KDCPAttackGroup* inGroup, int32_t inKind) : KDCPASGLand(inGroup, inKind) {}

  bool IsGreatlyOutnumbered() override { return false; }
  void OrderUnitToAttack(KDCPAttackSubGroupUnit* inController, KDComplexUnit* inTarget, const U2DPoint& inPoint,
                         bool inForced) override;
  void FillRoutePlannerParams(const U2DPoint& inFrom, const U2DPoint& inTo, Weights& outWeights) override;
  void ChooseUnitsToSplit(std::vector<KDComplexUnit*>& outUnits) override;
  bool IsLocationInReach(const KDCPILocation&) override { return true; }
  bool GatherRequestedUnits() override;
  void GatherTargetsInRect(int32_t inLeft, int32_t inBottom, int32_t inRight, int32_t inTop, bool inSort) override;
  bool ConsiderSplit() override { return false; }
  void PlanRoute(const U2DPoint& inFrom, const U2DPoint& inTo) override;
  void ReviewRoute() override {}
};
