// The goal base's default operations and the move goal.
#include "kadrel/units/KDUnitGoal.h"

#include <array>
#include <bit>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "rts/map/RTSTile.h"

namespace {
/// The action a move goal starts in ("PrepareToMove").
constexpr int32_t kkdPrepareToMoveActionID = 8000;

std::array<KDUnitGoalMaker, 256>& GoalMakers() {
  static std::array<KDUnitGoalMaker, 256> sMakers{};
  return sMakers;
}
}  // namespace

void KDRegisterUnitGoalType(uint8_t inGoalType, KDUnitGoalMaker inMaker) { GoalMakers()[inGoalType] = inMaker; }

std::unique_ptr<KDUnitGoal> KDCreateUnitGoalByType(uint8_t inGoalType) {
  const KDUnitGoalMaker theMaker = GoalMakers()[inGoalType];
  if (theMaker == nullptr) return nullptr;
  std::unique_ptr<KDUnitGoal> theGoal = theMaker();
  // A maker that gives another kind would read the record with the wrong
  // layout.
  if (theGoal != nullptr && theGoal->mGoalType != inGoalType) return nullptr;
  return theGoal;
}

bool KDUnitGoal::GetTargetPoint(GE3DPoint&) const { return false; }

void KDUnitGoal::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  inUnit->SetAction(GetStartActionID());
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

uint32_t KDUnitGoal::GetChecksumValue() const {
  return uint32_t{mGoalType} + uint32_t{mGoalValue} + static_cast<uint32_t>(mResumeActionID) +
         static_cast<uint32_t>(mAuxValue);
}

ESResult KDUnitGoal::DumpOOSInformation(FSBasicFile& outFile) const {
  return RTSDumpPrintf(outFile, "OUT OF SYNCH DUMP:  Goal Value: %d Resume Action: %d Aux: %d\n", mGoalValue,
                       mResumeActionID, mAuxValue);
}

ESResult KDUnitGoal::Persist(uint32_t, uint32_t, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mResumeActionID);
  if (theResult == keseOK) theResult = outFile.Write(mGoalValue);
  return theResult;
}

ESResult KDUnitGoal::Restore(uint32_t, uint32_t, FSBasicFile& inFile) {
  ESResult theResult = inFile.Read(mResumeActionID);
  if (theResult == keseOK) theResult = inFile.Read(mGoalValue);
  return theResult;
}

bool KDUnitGoal::IsAutoWaypointMove() const {
  const KDUGLocation* theMove = AsLocation();
  return theMove != nullptr && theMove->mAutoWaypoint != 0;
}

bool KDUnitGoal::IsPatrolMove() const {
  const KDUGLocation* theMove = AsLocation();
  return theMove != nullptr && theMove->mPatrol != 0;
}

int32_t KDUGLocation::GetStartActionID() const { return kkdPrepareToMoveActionID; }

uint32_t KDUGLocation::GetChecksumValue() const {
  return KDUnitGoal::GetChecksumValue() + std::bit_cast<uint32_t>(mTargetPoint.x) +
         std::bit_cast<uint32_t>(mTargetPoint.y) + std::bit_cast<uint32_t>(mTargetPoint.z) + mForcedMove +
         mAutoWaypoint + mPatrol + mShouldFace + static_cast<uint32_t>(mGroupPathState);
}
