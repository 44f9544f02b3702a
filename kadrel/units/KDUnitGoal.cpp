// The goal base's operations, the restore factory and the installation of
// the goal kinds' condition tables.
#include "kadrel/units/KDUnitGoal.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>

#include "engine/fs/FSBasicFile.h"
#include "kadrel/units/KDActiveGroup.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUGAttackGround.h"
#include "kadrel/units/KDUGAttackUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUGBuildRepair.h"
#include "kadrel/units/KDUGCastCalamity.h"
#include "kadrel/units/KDUGExplore.h"
#include "kadrel/units/KDUGGather.h"
#include "kadrel/units/KDUGLoadContainer.h"
#include "kadrel/units/KDUGLocation.h"
#include "kadrel/units/KDUGUnloadTransport.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitScriptEvaluation.h"
#include "kadrel/world/KDSimulationSeam.h"

// Supplies the state, neutral default behaviour and save record that the unit orders share, and
// makes empty orders by type byte for loading. Serial numbers come from one global counter that
// the constructor raises. Loading needs a fixed order: KDCreateUnitGoalByType makes the object and
// takes its count back, Restore fills it, and RepairPointers rebuilds the combat flag, which the
// record lacks. StartOnUnit asks the virtual GetCommandID for an action and passes the unit to its
// class's dispatcher. Script conditions are found by number, either through a goal's
// GetConditionTest or through a table indexed by goal type.
uint32_t gGoalSerialCounter = 0;

namespace {
/// UnitFacingNotRequired.
constexpr int32_t kkdConditionFacingNotRequired = 9014;

// Reads neither argument, so it also holds for a null unit or goal.
bool AlwaysTrue(KDUnit*, void*) { return true; }

// Both the constructor and RepairPointers take the combat flag from this list, so a new combat
// kind added here is flagged when made and after a load.
bool IsCombatType(uint8_t inGoalType) {
  return inGoalType == kkdugtAttackUnit || inGoalType == kkdugtAttackGround || inGoalType == kkdugtCastCalamity;
}

// Null means the goal is not a move; both callers turn that into false.
const KDUGLocation* AsMoveGoal(const KDUnitGoal& inGoal) {
  return inGoal.mGoalType == kkdugtLocation ? dynamic_cast<const KDUGLocation*>(&inGoal) : nullptr;
}
}  // namespace

// The counter is raised before it is read, so with the counter at 0 the first goal gets 1. The
// copy constructor delegates here, which is why a clone has its own serial number and creation
// time.
KDUnitGoal::KDUnitGoal(uint8_t inGoalType, uint8_t inPlayerInitiated)
    : mGoalType(inGoalType),
      mCreationTime(KDGetGameClock()),
      mSerialNumber(++gGoalSerialCounter),
      mPlayerInitiated(inPlayerInitiated),
      mCombat(IsCombatType(inGoalType) ? 1 : 0) {}

void KDUnitGoal::AddUnit(KDComplexUnit*) {}

// The point is filled before the unit is checked, so a null unit or one without a group still
// yields the target.
void KDUnitGoal::ReportTargetToGroup(KDComplexUnit* inUnit, GE3DPoint& outPoint) {
  GetTargetPoint(outPoint);
  if (inUnit != nullptr && inUnit->mActiveGroup != nullptr) inUnit->mActiveGroup->ReservePosition(inUnit, outPoint);
}

uint8_t KDUnitGoal::GetActiveFlag(int32_t&) { return mActive; }

ESResult KDUnitGoal::DumpOOSInformation(FSBasicFile&) const { return keseOK; }

uint32_t KDUnitGoal::GetChecksumValue() const { return 0; }

void KDUnitGoal::AppendDebugText(std::string&) const {}

void KDUnitGoal::GetDebugDetails(std::string&) const {}

bool KDUnitGoal::AcceptsUnits() const { return false; }

int32_t KDUnitGoal::GetAuxLimit() const { return 3; }

int32_t KDUnitGoal::GetCommandID() const { return 0; }

uint32_t KDUnitGoal::GetParameter() const { return mLastDispatchTime; }

uint32_t KDUnitGoal::GetCreationTime() const { return mCreationTime; }

void KDUnitGoal::AttachToUnit(KDComplexUnit*) {}

void KDUnitGoal::Update(KDComplexUnit*) {}

// Reads the fields in exactly the order Persist writes them; the record has no field tags, so the
// two must change together. After a failed read the later fields keep their values, except the try
// counter, which becomes 0.
ESResult KDUnitGoal::Restore(uint32_t inMajor, uint32_t inMinor, FSBasicFile& inFile) {
  ESResult theResult = inFile.Read(mSuspendedAction);
  if (theResult == keseOK) theResult = inFile.Read(mPlayerInitiated);
  if (theResult == keseOK) theResult = inFile.Read(mSerialNumber);
  if (theResult == keseOK) theResult = inFile.Read(mPathRequested);
  if (theResult == keseOK) theResult = inFile.Read(mLastDispatchTime);
  if (theResult == keseOK) theResult = inFile.Read(mCreationTime);
  // Older files start the tries afresh.
  mAuxValue = 0;
  // The base part is 18 bytes before 2.30 and 22 from then on. Reading the counter from an older
  // record would consume 4 bytes of whatever follows.
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kkdsvGoalTryCounterMinor)) {
    theResult = inFile.Read(mAuxValue);
  }
  return theResult;
}

void KDUnitGoal::OnPathReady(KDComplexUnit*) {}

void KDUnitGoal::EndOnUnit(KDComplexUnit*) {}

// The flag follows from the type byte alone, so the base needs no version and cannot fail.
ESResult KDUnitGoal::RepairPointers(uint32_t, uint32_t) {
  mCombat = IsCombatType(mGoalType) ? 1 : 0;
  return keseOK;
}

void KDUnitGoal::StartOnUnit(KDComplexUnit* inUnit) {
  if (inUnit == nullptr) return;
  // The action is stored first because the dispatcher is handed only the unit. A unit without a
  // class keeps the action but nothing is dispatched.
  inUnit->SetAction(GetCommandID());
  if (inUnit->mUnitClass != nullptr) inUnit->mUnitClass->DispatchAction(inUnit);
}

ESResult KDUnitGoal::Persist(uint32_t inMajor, uint32_t inMinor, FSBasicFile& outFile) const {
  ESResult theResult = outFile.Write(mSuspendedAction);
  if (theResult == keseOK) theResult = outFile.Write(mPlayerInitiated);
  if (theResult == keseOK) theResult = outFile.Write(mSerialNumber);
  if (theResult == keseOK) theResult = outFile.Write(mPathRequested);
  if (theResult == keseOK) theResult = outFile.Write(mLastDispatchTime);
  if (theResult == keseOK) theResult = outFile.Write(mCreationTime);
  // Must be the same test as in Restore, or the fields after the base record are read from the
  // wrong offset.
  if (theResult == keseOK && KDUnitVersionAtLeast(inMajor, inMinor, kkdsvGoalTryCounterMinor)) {
    theResult = outFile.Write(mAuxValue);
  }
  return theResult;
}

void KDUnitGoal::SetAuxValue(int32_t inValue) { mAuxValue = inValue; }

void KDUnitGoal::SetParameter(uint32_t inTime) { mLastDispatchTime = inTime; }

// FindConditionTest is static, so this call reaches the base's table whatever the goal's kind; a
// kind with its own conditions has to override this method.
KDUnitConditionFunction KDUnitGoal::GetConditionTest(int32_t inConditionID) const { return FindConditionTest(inConditionID); }

void KDUnitGoal::OnDropped(KDComplexUnit*) {}

void KDUnitGoal::PerformWork(KDComplexUnit*) {}

KDUnit* KDUnitGoal::GetWorkTarget() const { return nullptr; }
KDUnit* KDUnitGoal::GetTargetUnit() const { return nullptr; }
void KDUnitGoal::SetTargetUnit(KDUnit*) {}

void KDAppendGoalText(std::string& ioText, const char* inFormat, ...) {
  char theBuffer[512];
  va_list theArguments;
  va_start(theArguments, inFormat);
  const int theLength = std::vsnprintf(theBuffer, sizeof(theBuffer), inFormat, theArguments);
  va_end(theArguments);
  // vsnprintf returns the length the full text would have had, not what fitted: for 600 characters
  // the buffer holds 511 and the terminator, so 511 are appended. An error (negative) or empty
  // text appends nothing.
  if (theLength > 0) ioText.append(theBuffer, std::min(static_cast<size_t>(theLength), sizeof(theBuffer) - 1));
}

// Copies the bits rather than converting the value, so fractions count in a checksum: 1.0f gives
// 0x3F800000. 0.0f and -0.0f compare equal but give different bits.
uint32_t KDGoalFloatBits(float inValue) { return std::bit_cast<uint32_t>(inValue); }

void KDAttackGoalSetTarget(KDComplexUnit*, KDUnitGoal* inGoal, KDUnit* inTarget) {
  if (inGoal != nullptr) inGoal->SetTargetUnit(inTarget);
}

bool KDGoalAimsAt(const KDUnitGoal* inGoal, uint8_t inGoalType, const KDUnit* inUnit) {
  // The null test on the unit matters: kinds without a target answer null, which would otherwise
  // match a null unit.
  return inGoal != nullptr && inUnit != nullptr && inGoal->mGoalType == inGoalType && inGoal->GetTargetUnit() == inUnit;
}

KDUnitConditionFunction KDUnitGoal::FindConditionTest(int32_t inConditionID) {
  return inConditionID == kkdConditionFacingNotRequired ? &AlwaysTrue : nullptr;
}

bool KDUnitGoal::IsAutoWaypointMove() const {
  const KDUGLocation* theMove = AsMoveGoal(*this);
  return theMove != nullptr && theMove->mAutoWaypoint != 0;
}

bool KDUnitGoal::IsPatrolMove() const {
  const KDUGLocation* theMove = AsMoveGoal(*this);
  return theMove != nullptr && theMove->mPatrol != 0;
}

// With the counter at 41, the constructor raises it to 42 and the decrement returns it to 41,
// which is also the goal's provisional serial number. An unknown type returns before that, as no
// goal was counted.
std::unique_ptr<KDUnitGoal> KDCreateUnitGoalByType(uint8_t inGoalType) {
  std::unique_ptr<KDUnitGoal> theGoal;
  switch (inGoalType) {
    case kkdugtLocation: theGoal = std::make_unique<KDUGLocation>(0, 0, 0, 0, 0, 0, 0); break;
    case kkdugtHealUnit: theGoal = std::make_unique<KDUGHealUnit>(0); break;
    case kkdugtAttackUnit: theGoal = std::make_unique<KDUGAttackUnit>(nullptr, nullptr, 0); break;
    case kkdugtAttackGround: theGoal = std::make_unique<KDUGAttackGround>(GE3DPoint{}, 0); break;
    case kkdugtCastCalamity: theGoal = std::make_unique<KDUGCastCalamity>(0); break;
    case kkdugtExplore: theGoal = std::make_unique<KDUGExplore>(0); break;
    case kkdugtUnloadTransport: theGoal = std::make_unique<KDUGUnloadTransport>(0); break;
    case kkdugtBuildRepair: theGoal = std::make_unique<KDUGBuildRepair>(0); break;
    case kkdugtGather: theGoal = std::make_unique<KDUGGather>(nullptr, nullptr, 0, 0); break;
    case kkdugtLoadTransport: theGoal = std::make_unique<KDUGLoadTransport>(0); break;
    case kkdugtLoadGarrison: theGoal = std::make_unique<KDUGLoadGarrison>(0); break;
    // The other goal kinds of the table come with their orders.
    default: return nullptr;
  }
  // A goal to be restored does not count: its record brings its serial
  // number, and RepairPointers its combat flag.
  theGoal->mSerialNumber = --gGoalSerialCounter;
  theGoal->mCombat = 0;
  return theGoal;
}

// Covers the same kinds as KDCreateUnitGoalByType; a new kind needs an entry in both places.
void KDInstallUnitGoalConditionTables() {
  // Every goal kind answers its own conditions, then the base's.
  gUnitConditionTables.mGoals[kkdugtLocation] = &KDUGLocation::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtHealUnit] = &KDUGHealUnit::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtAttackUnit] = &KDUGAttackUnit::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtAttackGround] = &KDUGAttackGround::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtCastCalamity] = &KDUGCastCalamity::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtExplore] = &KDUGExplore::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtUnloadTransport] = &KDUGUnloadTransport::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtBuildRepair] = &KDUGBuildRepair::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtGather] = &KDUGGather::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtLoadTransport] = &KDUGLoadTransport::FindConditionTest;
  gUnitConditionTables.mGoals[kkdugtLoadGarrison] = &KDUGLoadGarrison::FindConditionTest;
}
