// The build-and-repair order (goal type 4): a citizen raises a placed
// building or repairs a damaged one. The goal counts its citizen among the
// building's workers, adds build points every working tick, pays or reports
// missing resources, finishes the building, refunds a cancelled site, and
// afterwards finds the citizen its next task. Simulation thread, under the
// world write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kadrel/units/KDUnitGoal.h"

class KDPlayer;
class KDTechTreeNode;
class KDUnitClass;

class KDUGBuildRepair : public KDUnitGoal {
 public:
  /// The target is the root of the building's links (a reference is taken);
  /// repair when it stood complete on the map.
  KDUGBuildRepair(KDPlayer* inPlayer, KDComplexUnit* inBuilding, uint8_t inPlayerInitiated);
  /// The restore form: no target, technology id none.
  explicit KDUGBuildRepair(uint8_t inPlayerInitiated);
  /// A counted worker leaves the building's worker count.
  ~KDUGBuildRepair() override;
  KDUGBuildRepair(const KDUGBuildRepair&) = delete;

  std::unique_ptr<KDUnitGoal> Clone() const override;
  void ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) override;
  ESResult DumpOOSInformation(FSBasicFile& outFile) const override;
  uint32_t GetChecksumValue() const override;
  void AppendDebugText(std::string& ioText) const override;
  void GetDebugDetails(std::string& ioText) const override;
  bool IsEquivalent(const KDComplexUnit* inUnit, const KDComplexUnit* inOtherUnit,
                    const KDUnitGoal* inOtherGoal) const override;
  void GetTargetPoint(GE3DPoint& outPoint) const override { outPoint = mTargetLocation; }
  int32_t GetAuxLimit() const override { return 3; }
  /// MoveToRepairSite.
  int32_t GetCommandID() const override;
  void Update(KDComplexUnit* inUnit) override;
  /// The base record, then: target id 4, worker counted 1, first tick
  /// adjusted 1, first tick amount 4, is repair 1, report count 4.
  ESResult Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) override;
  ESResult Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const override;
  void EndOnUnit(KDComplexUnit* inUnit) override;
  /// kkdGoalUnitGone when the target is gone or its class has no technology.
  ESResult RepairPointers(uint32_t inMajor, uint32_t inMinor) override;
  void StartOnUnit(KDComplexUnit* inUnit) override;
  KDUnitConditionFunction GetConditionTest(int32_t inConditionID) const override;
  void ReplaceUnitReference(KDUnit* inOld, KDUnit* inNew, KDComplexUnit* inHolder) override;
  /// Land and naval citizens only.
  bool CanStartOnUnit(KDComplexUnit* inUnit) override;
  /// One tick of work while the unit repairs (action 4002).
  void PerformWork(KDComplexUnit* inUnit) override;
  KDUnit* GetWorkTarget() const override;
  KDUnit* GetTargetUnit() const override;

  static KDUnitConditionFunction FindConditionTest(int32_t inConditionID);

  /// The build points of one tick for the unit; a preview changes nothing.
  int32_t ComputeBuildAmount(KDComplexUnit& inUnit, bool inPreview);
  /// The finish test: the building at full hit points is completed; true
  /// when the goal is the unit's current goal.
  bool FinishIfComplete(KDComplexUnit& inUnit);
  /// Whether the site is clear for raising; a clear hidden building is
  /// brought onto the map, else the units on the site are asked to leave.
  bool TestSiteClear(KDComplexUnit& inUnit);
  /// A construction whose class keeps its site clear (farms never do): no
  /// unit on its tiles blocks it, and none that must give way stands there
  /// other than the worker and the units whose current work is raising the
  /// same building, unless every unit in the way is a part of the same
  /// gate. Repairs are always clear.
  bool IsSiteClear(const KDComplexUnit& inUnit) const;
  /// Tells the idle, waiting and gathering units on a construction site
  /// that keeps its site clear to make room.
  void AskUnitsToLeaveSite();
  /// Condition 4041: true at most four times.
  bool ReportBetterSite(KDComplexUnit& inUnit);
  KDComplexUnit* GetTarget() const { return mTarget; }
  KDPlayer* GetPlayer() const { return mPlayer; }
  KDTechTreeNode* GetTechnologyNode() const { return mNode; }

  // Saved with the record.
  uint8_t mWorkerCounted = 0;
  uint8_t mFirstTickAdjusted = 0;
  int32_t mFirstTickAmount = 0;
  uint8_t mIsRepair = 0;
  int32_t mReportCount = 0;
  // Derived from the target (rebuilt by RepairPointers), checksummed.
  GE3DPoint mTargetLocation;
  GE3DPoint mTargetCentre;
  int32_t mTechnologyID = 100000;
  int32_t mTargetType = 0;
  int32_t mTargetScale = 0;

 private:
  void TakeFromTarget();
  void SetLocation(const GE3DPoint& inPoint);
  void CountWorker();
  void UncountWorker();
  void StartWork(KDComplexUnit& inUnit);
  void WaitForSite(KDComplexUnit& inUnit);
  void Cancel(KDComplexUnit& inUnit);
  void ReportShortage(KDComplexUnit& inUnit);
  void TaskSmartCitizen(KDComplexUnit& inUnit);
  /// A construction of a class that keeps its site clear (never a farm).
  bool ClearsItsSite() const;

  KDPlayer* mPlayer = nullptr;
  KDComplexUnit* mTarget = nullptr;  ///< one reference
  KDUnitClass* mTargetClass = nullptr;
  KDTechTreeNode* mNode = nullptr;
  uint32_t mRestoredTargetID = 0xFFFFFFFFu;
};

/// The player event kind of a shortage code: 2 -> 9, 3 -> 13, 4 -> 12,
/// 5 -> 10, 8 -> 14, any other -> 8.
int32_t KDShortageEventKind(int32_t inCode);
