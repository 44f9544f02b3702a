// Helpers of the goal tests: move goals made from named flags, and a base
// for the tests' own goal kinds.
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/units/KDUGLocation.h"

/// The settings of a move goal; all 0 unless named.
struct KDTestMoveFlags {
  uint8_t mPlayerInitiated = 0;
  uint8_t mForcedMove = 0;
  uint8_t mShouldFace = 0;
  float mYaw = 0.0f;
  uint8_t mAutoWaypoint = 0;
  uint8_t mGroupPathState = 0;
  uint8_t mPatrol = 0;
  uint8_t mMovingIntoRange = 0;
  uint8_t mRetaliation = 0;
};

inline std::unique_ptr<KDUGLocation> KDTestMove(const GE3DPoint& inPoint, const KDTestMoveFlags& inFlags = {}) {
  return std::make_unique<KDUGLocation>(inPoint, inFlags.mPlayerInitiated, inFlags.mForcedMove, inFlags.mShouldFace,
                                        inFlags.mYaw, inFlags.mAutoWaypoint, inFlags.mGroupPathState, inFlags.mPatrol,
                                        inFlags.mMovingIntoRange, inFlags.mRetaliation);
}

/// A goal kind of the tests: equivalent to nothing, aimed at the origin,
/// refers to no unit, always startable.
class KDTestGoalBase : public KDUnitGoal {
 public:
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint{}; }
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }

 protected:
  using KDUnitGoal::KDUnitGoal;
};
