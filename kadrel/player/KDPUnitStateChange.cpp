// The unit state-change record and its screen.
#include "kadrel/player/KDPUnitStateChange.h"

#include "kadrel/player/KDPlayer.h"
#include "kadrel/units/KDComplexUnit.h"
#include "kadrel/units/KDUnit.h"
#include "kadrel/units/KDUnitClass.h"
#include "kadrel/units/KDUnitGoal.h"

// Holds one deferred change to a unit, together with a counted reference on that unit and sole
// ownership of an optional goal. SetUnit does the counting for construction, copying and
// destruction, while moves hand the reference over uncounted. Apply switches on mKind: kinds 1 and
// 2 first pass the base screen's tests of hit points, owner and action, kind 3 needs only a unit.
// Because time passes between queuing and applying, the tests read the unit's state at the moment
// of Apply.
bool KDPUnitStateChangeBaseScreen::IsComputerControlledActive(const KDUnit* inUnit) const {
  if (inUnit == nullptr || inUnit->mHitPoints <= 0) return false;
  const KDPlayer* theOwner = inUnit->GetOwner();
  // A unit without a complex part has no action to compare with idle, so it counts as active.
  return theOwner != nullptr && theOwner->mComputerPlayer != nullptr &&
         (inUnit->mComplexUnit == nullptr || inUnit->mComplexUnit->mActionID != kkdaidIdle);
}

bool KDPUnitStateChangeBaseScreen::CanApply(const KDUnit* inUnit, int32_t inActionID) const {
  return inUnit != nullptr && inUnit->mHitPoints > 0 && inActionID != 0;
}

KDPUnitStateChange::KDPUnitStateChange(int32_t inKind, KDUnit* inUnit, int32_t inActionID, int32_t inUnused)
    : KDPUnitStateChange(inKind, inUnit, inActionID, inUnused, nullptr) {}

KDPUnitStateChange::KDPUnitStateChange(int32_t inKind, KDUnit* inUnit, int32_t inActionID, int32_t /*inUnused*/,
                                       std::unique_ptr<KDUnitGoal> inGoal, uint8_t inGoalFlag, int32_t inGoalValue)
    : mActionID(inActionID), mKind(inKind), mGoalValue(inGoalValue), mGoalFlag(inGoalFlag), mGoal(std::move(inGoal)) {
  // mUnit is still null from its member initializer here, so this only takes the new reference and
  // releases nothing.
  SetUnit(inUnit);
}

KDPUnitStateChange::~KDPUnitStateChange() { SetUnit(nullptr); }

KDPUnitStateChange::KDPUnitStateChange(const KDPUnitStateChange& inOther)
    : KDPUnitStateChangeBaseScreen(inOther),
      mActionID(inOther.mActionID),
      mKind(inOther.mKind),
      mGoalValue(inOther.mGoalValue),
      mGoalFlag(inOther.mGoalFlag),
      mRetryMark(inOther.mRetryMark),
      mGoal(inOther.mGoal != nullptr ? inOther.mGoal->Clone() : nullptr) {
  SetUnit(inOther.mUnit);
}

// The copy is finished before this record gives anything up, so a throw while cloning the goal
// leaves the record as it was.
KDPUnitStateChange& KDPUnitStateChange::operator=(const KDPUnitStateChange& inOther) {
  if (this == &inOther) return *this;
  KDPUnitStateChange theCopy(inOther);
  return *this = std::move(theCopy);
}

KDPUnitStateChange::KDPUnitStateChange(KDPUnitStateChange&& inOther) noexcept
    : mActionID(inOther.mActionID),
      mKind(inOther.mKind),
      mGoalValue(inOther.mGoalValue),
      mGoalFlag(inOther.mGoalFlag),
      mRetryMark(inOther.mRetryMark),
      mUnit(inOther.mUnit),
      mGoal(std::move(inOther.mGoal)) {
  // The reference travels with the pointer; clearing the source keeps its destructor from giving
  // the same reference back a second time.
  inOther.mUnit = nullptr;
}

KDPUnitStateChange& KDPUnitStateChange::operator=(KDPUnitStateChange&& inOther) noexcept {
  if (this == &inOther) return *this;
  // The old unit's reference must go before mUnit is overwritten below, since that plain
  // assignment does no counting.
  SetUnit(nullptr);
  mActionID = inOther.mActionID;
  mKind = inOther.mKind;
  mGoalValue = inOther.mGoalValue;
  mGoalFlag = inOther.mGoalFlag;
  mRetryMark = inOther.mRetryMark;
  mUnit = inOther.mUnit;
  inOther.mUnit = nullptr;
  mGoal = std::move(inOther.mGoal);
  return *this;
}

void KDPUnitStateChange::SetUnit(KDUnit* inUnit) {
  if (inUnit == mUnit) return;
  // The new unit is counted before the old one is released, and mUnit is already switched by then,
  // so anything the release sets off finds the record consistent.
  if (inUnit != nullptr) inUnit->Reference();
  KDUnit* const theOld = mUnit;
  mUnit = inUnit;
  if (theOld != nullptr) theOld->Dereference();
}

bool KDPUnitStateChange::Apply(KDPlayer& inPlayer) {
  KDComplexUnit* const theComplex = mUnit != nullptr ? mUnit->mComplexUnit : nullptr;
  switch (mKind) {
    case 1:
      if (!CanApply(mUnit, mActionID) || theComplex == nullptr) return false;
      // The goal moves out of the record, so a second Apply of the same record would set the
      // action but push no goal.
      if (mGoal != nullptr) theComplex->PushGoalFront(std::move(mGoal), mGoalFlag != 0, static_cast<uint32_t>(mGoalValue));
      theComplex->SetAction(mActionID);
      if (theComplex->mUnitClass != nullptr) theComplex->mUnitClass->DispatchAction(theComplex);
      // Read after the action was set and dispatched, so a unit that has gone idle or died by now
      // is not flagged.
      if (mRetryMark == 1 && IsComputerControlledActive(mUnit)) inPlayer.SetUnitGoalFlag(mUnit);
      return true;
    case 2:
      if (!IsComputerControlledActive(mUnit)) return false;
      inPlayer.SetUnitGoalFlag(mUnit);
      return true;
    case 3:
      if (mUnit == nullptr) return false;
      mUnit->Kill(true, false, false, false, nullptr);
      return true;
    default:
      // Kind 4 speaks to the computer player's controller, which has no
      // such message yet.
      return false;
  }
}
