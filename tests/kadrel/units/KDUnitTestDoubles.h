// Stand-ins the unit tests share: an effect service that records what was
// started, and a goal of a given type aimed at a unit.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "kadrel/units/KDUnitEffectEvents.h"
#include "kadrel/units/KDUnitGoal.h"

/// Hands out instance ids and records every start.
class KDRecordingEffectService : public KDUnitEffectService {
 public:
  std::vector<int32_t> StartInstances(KDUnit&, int32_t inEvent, int32_t, KDUnit*) override {
    mStarted.push_back(inEvent);
    return {++mNextID};
  }
  void RemoveInstance(int32_t) override {}
  void EndInstance(int32_t) override {}
  bool Started(int32_t inEvent) const { return Count(inEvent) != 0; }
  int32_t Count(int32_t inEvent) const {
    return static_cast<int32_t>(std::count(mStarted.begin(), mStarted.end(), inEvent));
  }
  std::vector<int32_t> mStarted;
  int32_t mNextID = 0;
};

/// A goal kind of the tests' own, aimed at a unit.
class KDAimedTestGoal : public KDUnitGoal {
 public:
  KDAimedTestGoal(uint8_t inType, KDUnit* inTarget) : KDUnitGoal(inType, 0), mTarget(inTarget) {}
  std::unique_ptr<KDUnitGoal> Clone() const override { return std::make_unique<KDAimedTestGoal>(mGoalType, mTarget); }
  bool IsEquivalent(const KDComplexUnit*, const KDComplexUnit*, const KDUnitGoal*) const override { return false; }
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = GE3DPoint{}; }
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }
  KDUnit* GetTargetUnit() const override { return mTarget; }
  KDUnit* mTarget;
};
