// Helicopters: they rise to their travel height at creation, fly to their
// goals at it, hover when they stop and fall when they die. The priest kind
// converts or heals as a priest does. Simulation thread.
#pragma once

#include <cstdint>

#include "kadrel/units/KDUnitClass.h"

class KDUCHelicopter : public KDUnitClass {
 public:
  explicit KDUCHelicopter(const KDRecord& inRecord) : KDUnitClass(true, inRecord, KDMovementModelType::kHelicopter) {}

  bool CanAct(const KDUnit* inUnit) override;
  /// Over the terrain under the way there by the class cruise altitude (and
  /// with inAvoidUnits the standing units), at most 12; the plain helicopter
  /// never below its cruise altitude.
  float GetTravelHeight(const KDUnit* inUnit, const UMVector3& inPoint, bool inAvoidUnits) override;
  void ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  void ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  bool IsFlying(const KDUnit* inUnit) override;
  void DispatchAction(KDUnit* inUnit) override;
  void InitUnit(KDUnit* inUnit) override;
  KDUnitConditionFunction GetConditionFunction(int32_t inConditionID) override;
  void UpdateUnit(KDUnit* inUnit) override;
  void PlanMove(KDUnit* inUnit) override;
  /// Only while the unit stands on a map tile.
  void RepathAroundObstacle(KDUnit* inUnit) override;
  bool AutoAcquireTarget(KDUnit* inUnit, KDUnitGoal* inGoal) override;

 protected:
  KDUCHelicopter(const KDRecord& inRecord, bool inRaisesToCruise)
      : KDUnitClass(true, inRecord, KDMovementModelType::kHelicopter), mRaisesToCruise(inRaisesToCruise) {}
  /// The dying action's animation slot of the kind.
  virtual int32_t GetDyingAnimation() const;

 private:
  bool mRaisesToCruise = true;
};

class KDUCHelicopterPriest : public KDUCHelicopter {
 public:
  explicit KDUCHelicopterPriest(const KDRecord& inRecord) : KDUCHelicopter(inRecord, false) {}

  void ComputeSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  void ComputeLoopSoundParameters(const KDUnit* inUnit, float& ioVolume, float& ioPan, float& ioPitch) override;
  void InitUnit(KDUnit* inUnit) override;
  void UpdateUnit(KDUnit* inUnit) override;
  /// The priest value: the class's carry value.
  virtual int32_t GetPriestValue() const { return mBaseCarryAmount; }

 protected:
  int32_t GetDyingAnimation() const override;
};
