// The attack-ground order (goal type 3): a unit fires at a point of the
// ground; shots fly to their aim point with one. Simulation thread, under
// the world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/units/KDUnitGoal.h"

class KDUGAttackGround : public KDUnitGoal {
 public:
  KDUGAttackGround(const GE3DPoint& inPoint, uint8_t inPlayerInitiated);

  std::unique_ptr<KDUnitGoal> Clone() const override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  /// The same point exactly.
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mPoint; }
  /// The unit's own position when it can already fire at the point's tile,
  /// else the point.
  void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) override;
  int32_t GetCommandID() const override;
  /// Firing (2001, 2002, 2035), facing the point (2027), backing off (8023).
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then the point (12 bytes).
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  /// InitialAttackState (2016) and dispatch.
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit*, KDUnit*, KDComplexUnit*) override {}
  /// Classes that may fire at the ground, and shots.
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);
  /// Whether the unit can fire at the point's tile from where it stands.
  static bool IsTileInAttackRange(const KDComplexUnit& inUnit, const GE3DPoint& inPoint);

  GE3DPoint mPoint;  ///< saved, checksummed
};
