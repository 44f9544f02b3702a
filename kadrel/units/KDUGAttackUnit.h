// The attack orders: attack a unit (type 2) and attack a point on the
// ground (type 3). Shots are sent off with one of them, and a unit attacking
// fires through its class's attack step while its goal names the target.
// They carry their type and their target (a unit or a point); their own
// behaviour steps and conditions come with the targeting orders, so a unit
// given one starts in AttackEnemyUnit (2001) or AttackLocation (2002).
#pragma once

#include <cstdint>
#include <memory>

#include "kadrel/units/KDUnitGoal.h"

class KDUGAttackUnit : public KDUnitGoal {
 public:
  /// An attack on inTarget (a reference is kept); inValue is the order's
  /// priority value.
  KDUGAttackUnit(KDUnit* inTarget, int32_t inValue, uint8_t inPlayerInitiated);
  ~KDUGAttackUnit() override;
  KDUGAttackUnit(const KDUGAttackUnit&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  uint32_t GetChecksumValue() const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  /// The target's position; the origin without a target.
  void GetTargetPoint(GE3DPoint& outPoint) const override;
  int32_t GetCommandID() const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  /// A target that still lives.
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;
  KDUnit* GetTargetUnit() const override { return mTarget; }
  void SetTargetUnit(KDUnit* inUnit) override;

  int32_t mValue = 0;  ///< saved, checksummed

 private:
  KDUnit* mTarget = nullptr;  ///< one reference
};

class KDUGAttackGround : public KDUnitGoal {
 public:
  KDUGAttackGround(const GE3DPoint& inPoint, int32_t inValue, uint8_t inPlayerInitiated);

  std::unique_ptr<KDUnitGoal> Clone() const override;
  uint32_t GetChecksumValue() const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mPoint; }
  int32_t GetCommandID() const override;
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  bool CanStartOnUnit(KDComplexUnit*) override { return true; }

  GE3DPoint mPoint;    ///< saved, checksummed
  int32_t mValue = 0;  ///< saved, checksummed
};
